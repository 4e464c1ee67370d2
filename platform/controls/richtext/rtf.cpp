// The RTF reader (tokenizer -> group stack -> one table of control words) and
// the writer of the same subset.
#include "platform/controls/richtext/rtf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/windows/code_pages.h"

namespace cvn::controls::richtext {

namespace {

// --- tokenizer ---

enum class Tok { open, close, word, symbol, text, hex, bad_hex, bin, end };

// The name is a view, not a copy: it points into the reader's input (or at the literal "par"), so
// a token is usable only while that input lives.
struct Token {
  Tok kind = Tok::end;
  std::string_view name;   // word: its letters; text, bin: the bytes
  bool has_param = false;
  int32_t param = 0;
  uint8_t byte = 0;        // hex
  char symbol = 0;         // symbol
};

Token token(Tok kind, std::string_view name = {}) {
  Token t;
  t.kind = kind;
  t.name = name;
  return t;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view in) : in_(in) {}
  bool truncated() const { return truncated_; }

  // Line ends between tokens are layout of the source, not text, so they are skipped here and also
  // end a text token: "ab", CR LF, "cd" comes out as two text tokens. The end of input gives a
  // default Token, whose kind is Tok::end, and further calls give the same again.
  Token next() {
    while (pos_ < in_.size() && (in_[pos_] == '\r' || in_[pos_] == '\n')) ++pos_;
    if (pos_ >= in_.size()) return {};
    const char c = in_[pos_];
    if (c == '{') return ++pos_, token(Tok::open);
    if (c == '}') return ++pos_, token(Tok::close);
    if (c != '\\') {
      const size_t from = pos_;
      while (pos_ < in_.size() && in_[pos_] != '\\' && in_[pos_] != '{' && in_[pos_] != '}' && in_[pos_] != '\r' &&
             in_[pos_] != '\n')
        ++pos_;
      return token(Tok::text, in_.substr(from, pos_ - from));
    }
    ++pos_;
    // A lone backslash as the last byte starts something that never came, so the input counts as
    // truncated rather than as finished.
    if (pos_ >= in_.size()) return truncated_ = true, token(Tok::end);
    const char d = in_[pos_];
    if (is_letter(d)) return word();
    ++pos_;
    if (d == '\'') return hex();
    // A backslash before a line end means \par. For CR LF only the CR is taken here; the LF goes
    // with the line ends skipped by the next call.
    if (d == '\r' || d == '\n') return token(Tok::word, "par");
    Token t = token(Tok::symbol);
    t.symbol = d;
    return t;
  }

 private:
  Token word() {
    const size_t from = pos_;
    while (pos_ < in_.size() && is_letter(in_[pos_])) ++pos_;
    Token t = token(Tok::word, in_.substr(from, pos_ - from));
    bool negative = false;
    // The minus is a sign only when a digit follows; in "\b-x" the word ends at the b and "-x"
    // stays text.
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && is_digit(in_[pos_ + 1])) negative = true, ++pos_;
    if (pos_ < in_.size() && is_digit(in_[pos_])) {
      // Any number of digits is read; the value saturates at the 32-bit range.
      int64_t v = 0;
      while (pos_ < in_.size() && is_digit(in_[pos_])) {
        // The cap is one above INT32_MAX so that -2147483648 can still be reached after negation.
        // It also keeps v * 10 far inside 64 bits however many digits follow; "\fs99999999999"
        // ends as 2147483647.
        v = std::min<int64_t>(v * 10 + (in_[pos_] - '0'), int64_t{1} << 31);
        ++pos_;
      }
      if (negative) v = -v;
      t.has_param = true;
      t.param = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    // One space after a word is its delimiter and is swallowed; a second one is text. This must
    // come before the \bin case, whose data starts right after the delimiter.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    // The bytes are taken raw, so braces and backslashes among them are not read as RTF: "\bin3
    // {}x" gives the three bytes "{}x". A missing, zero or negative length gives no bytes.
    if (t.name == "bin") {
      // Binary data follows; its length may claim more than the input holds.
      const size_t want = t.has_param && t.param > 0 ? static_cast<size_t>(t.param) : 0;
      const size_t have = std::min(want, in_.size() - pos_);
      if (have < want) truncated_ = true;
      t.kind = Tok::bin;
      t.name = in_.substr(pos_, have);
      pos_ += have;
    }
    return t;
  }

  Token hex() {
    // With fewer than two characters left the escape is cut off; what remains is dropped and
    // reading ends.
    if (pos_ + 2 > in_.size()) {
      pos_ = in_.size();
      return truncated_ = true, token(Tok::end);
    }
    const int hi = hex_value(in_[pos_]), lo = hex_value(in_[pos_ + 1]);
    if (hi < 0 || lo < 0) return token(Tok::bad_hex);  // the digits stay text
    pos_ += 2;
    Token t = token(Tok::hex);
    // For example \'e9 gives 14 * 16 + 9 = 233.
    t.byte = static_cast<uint8_t>(hi * 16 + lo);
    return t;
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool truncated_ = false;
};

// --- the control words ---

enum class Dest { text, font_table, color_table, pn, skip };

// What the reader does for a word, not its spelling: several words of the table below share one
// value, as \sect and \page do with \par.
enum class Word {
  // destinations
  fonttbl, colortbl, pntext, pn, skip_dest,
  // document
  ansicpg, deff, uc,
  // characters
  par, line, tab, u, special_char,
  // character formats
  plain, f, fs, b, i, ul, ulnone, strike, cf, up, dn, protect,
  // paragraph formats
  pard, ql, qr, qc, li, fi, ri, tx, pnlvlblt,
  // colour table
  red, green, blue,
};

struct WordEntry {
  std::string_view name;
  Word word;
  char16_t ch = 0;  // special_char: the character it stands for
};

// The one table of control words the reader knows; every other word is
// ignored (and an unknown destination after \* skipped with its group).
constexpr std::array kWords = {
    WordEntry{"fonttbl", Word::fonttbl}, WordEntry{"colortbl", Word::colortbl},
    WordEntry{"pntext", Word::pntext}, WordEntry{"pn", Word::pn},
    WordEntry{"info", Word::skip_dest}, WordEntry{"stylesheet", Word::skip_dest},
    WordEntry{"pict", Word::skip_dest}, WordEntry{"object", Word::skip_dest},
    WordEntry{"header", Word::skip_dest}, WordEntry{"footer", Word::skip_dest},
    WordEntry{"headerl", Word::skip_dest}, WordEntry{"headerr", Word::skip_dest},
    WordEntry{"footerl", Word::skip_dest}, WordEntry{"footerr", Word::skip_dest},
    WordEntry{"footnote", Word::skip_dest}, WordEntry{"fldinst", Word::skip_dest},
    WordEntry{"listtable", Word::skip_dest}, WordEntry{"listoverridetable", Word::skip_dest},
    WordEntry{"pnseclvl", Word::skip_dest}, WordEntry{"xmlnstbl", Word::skip_dest},
    WordEntry{"ansicpg", Word::ansicpg}, WordEntry{"deff", Word::deff}, WordEntry{"uc", Word::uc},
    WordEntry{"par", Word::par}, WordEntry{"sect", Word::par}, WordEntry{"page", Word::par},
    WordEntry{"line", Word::line}, WordEntry{"tab", Word::tab}, WordEntry{"u", Word::u},
    WordEntry{"emdash", Word::special_char, u'\u2014'}, WordEntry{"endash", Word::special_char, u'\u2013'},
    WordEntry{"lquote", Word::special_char, u'\u2018'}, WordEntry{"rquote", Word::special_char, u'\u2019'},
    WordEntry{"ldblquote", Word::special_char, u'\u201C'}, WordEntry{"rdblquote", Word::special_char, u'\u201D'},
    WordEntry{"bullet", Word::special_char, u'\u2022'},
    WordEntry{"plain", Word::plain}, WordEntry{"f", Word::f}, WordEntry{"fs", Word::fs},
    WordEntry{"b", Word::b}, WordEntry{"i", Word::i}, WordEntry{"ul", Word::ul}, WordEntry{"uld", Word::ul},
    WordEntry{"uldb", Word::ul}, WordEntry{"ulw", Word::ul}, WordEntry{"ulnone", Word::ulnone},
    WordEntry{"strike", Word::strike}, WordEntry{"cf", Word::cf}, WordEntry{"up", Word::up},
    WordEntry{"dn", Word::dn}, WordEntry{"protect", Word::protect},
    WordEntry{"pard", Word::pard}, WordEntry{"ql", Word::ql}, WordEntry{"qj", Word::ql},
    WordEntry{"qr", Word::qr}, WordEntry{"qc", Word::qc}, WordEntry{"li", Word::li}, WordEntry{"fi", Word::fi},
    WordEntry{"ri", Word::ri}, WordEntry{"tx", Word::tx}, WordEntry{"pnlvlblt", Word::pnlvlblt},
    WordEntry{"red", Word::red}, WordEntry{"green", Word::green}, WordEntry{"blue", Word::blue},
};

// A linear, case-sensitive search. The result points into the constant table and is null for a
// word that is not there.
const WordEntry* find_word(std::string_view name) {
  for (const auto& w : kWords) {
    if (w.name == name) return &w;
  }
  return nullptr;
}

// Further \tx stops in the same paragraph format are ignored once this many are held.
inline constexpr size_t kMaxTabs = 32;
inline constexpr int kMaxTwips = 31680;  // 22 inches: the widest indent or tab kept

// Paragraph formats as RTF states them; turned into the property view at \par.
struct ParaState {
  // RTF measures the first line relative to the left indent, while the property view measures the
  // other lines relative to the first. With \li720\fi-360, format() gives indent 360 and hanging
  // 360; Writer::put_paragraph does the reverse. The indent and hanging inside pf itself are
  // overwritten, so set li and fi instead.
  ParaFormat pf;
  int li = 0, fi = 0;
  ParaFormat format() const {
    ParaFormat p = pf;
    p.indent = li + fi;
    p.hanging = -fi;
    return p;
  }
};

// What a group owns: an opening brace copies it and the closing brace throws the copy away, which
// is how formats set inside a group end with it. Anything that must outlive its group belongs in
// Reader's own fields, as the font and colour tables do.
struct State {
  Dest dest = Dest::text;
  CharFormat cf;
  ParaState para;
  int uc = 1;
};

// Turns tokens into a Document. run() feeds step(), which sends words, symbols and bytes to their
// handlers; these change the top State or add characters through emit() and paragraph_end(). Input
// cut short still yields what was read, marked truncated, whereas a bad start or too deep nesting
// yields only an error.
class Reader {
 public:
  explicit Reader(std::string_view in) : tokens_(in) {}

  RtfRead run() {
    RtfRead out;
    Token t = tokens_.next();
    if (t.kind != Tok::open) return fail("not a rich-text file");
    // This state stands for the outermost brace just read. When its closing brace empties the
    // stack the loop ends, so bytes after it are never looked at.
    stack_.push_back(State{});
    stack_.back().cf = default_format();
    while (!stack_.empty()) {
      t = tokens_.next();
      if (t.kind == Tok::end) break;
      if (!step(t)) return fail("groups nested deeper than " + std::to_string(kMaxRtfDepth));
    }
    // Groups are still open, so the closing brace that would have set the last paragraph's format
    // never came; the innermost open group supplies it instead.
    if (!stack_.empty()) {
      out.truncated = true;
      doc_.last_paragraph() = para_for_end();
    }
    out.truncated = out.truncated || tokens_.truncated();
    out.document = std::move(doc_);
    return out;
  }

 private:
  RtfRead fail(std::string why) {
    RtfRead r;
    r.error = std::move(why);
    return r;
  }

  // Needs a non-empty stack, which run() checks before every step. The reference dies with the
  // next push or pop, so handlers that keep one must not open or close groups meanwhile.
  State& top() { return stack_.back(); }

  // Falls back to CharFormat's own font while \deff names no entry, which is also the case at the
  // start, before any font table has been read.
  CharFormat default_format() const {
    CharFormat f;
    if (auto it = fonts_.find(deff_); it != fonts_.end()) f.font = it->second;
    return f;
  }

  ParaFormat para_for_end() { return stack_.empty() ? ParaFormat{} : top().para.format(); }

  bool step(const Token& t) {
    switch (t.kind) {
      case Tok::open:
        // The size counts the outermost group too, so the limit is on braces open at once, not on
        // groups in the whole input.
        if (stack_.size() >= kMaxRtfDepth) return false;
        // The copy includes the destination, so groups nested in a skipped or table destination
        // stay in it without further checks.
        stack_.push_back(top());
        skip_ = 0;
        ignorable_ = false;
        return true;
      case Tok::close:
        close_group();
        return true;
      case Tok::word:
        on_word(t);
        return true;
      case Tok::symbol:
        on_symbol(t.symbol);
        return true;
      case Tok::text:
        for (char c : t.name) on_byte(static_cast<uint8_t>(c));
        return true;
      case Tok::hex:
        on_byte(t.byte, true);
        return true;
      case Tok::bad_hex:
      case Tok::bin:
        // An undecodable \' escape and a block of binary data each stand for one fallback
        // character; neither adds anything to the document.
        if (skip_ > 0) --skip_;
        return true;
      case Tok::end:
        return true;
    }
    return true;
  }

  void close_group() {
    // Copied before the pop, which destroys the state that top() refers to; the destination and
    // paragraph format are still needed below.
    const State closed = top();
    stack_.pop_back();
    skip_ = 0;
    if (closed.dest == Dest::font_table) {
      // Files a last name that had no closing semicolon. The groups around single fonts inherit
      // the destination and pass here as well; after a semicolon the pending name is empty and
      // nothing happens.
      flush_font();
      // The default font is known only now; text outside any \f uses it.
      if (!stack_.empty() && top().dest == Dest::text) {
        if (auto it = fonts_.find(deff_); it != fonts_.end()) top().cf.font = it->second;
      }
    }
    // The last paragraph has no \par to record its format, so the outermost group's closing brace
    // does it.
    if (stack_.empty()) doc_.last_paragraph() = closed.para.format();
  }

  // In a destination of its own, \* makes an unknown word skip the group.
  void enter(Dest d) { top().dest = d; }

  void on_word(const Token& t) {
    State& s = top();
    if (s.dest == Dest::skip) return;
    if (skip_ > 0) {  // a word stands for one character of \u's fallback too
      --skip_;
      return;
    }
    const WordEntry* w = find_word(t.name);
    const bool ignorable = ignorable_;
    ignorable_ = false;
    if (!w) {
      if (ignorable) enter(Dest::skip);
      // Without \* only the word itself is ignored; text after it in the group still goes to the
      // current destination.
      return;
    }
    const int p = t.param;
    // A toggle is on when bare or non-zero: \b and \b1 switch bold on, \b0 switches it off.
    const bool on = !t.has_param || p != 0;
    switch (w->word) {
      case Word::fonttbl: enter(Dest::font_table); break;
      case Word::colortbl: enter(Dest::color_table); break;
      case Word::pntext:
        // The bullet's text would otherwise land in the document as characters; it is dropped and
        // the paragraph gets a bullet flag instead.
        enter(Dest::skip);
        mark_bullet();
        break;
      case Word::pn: enter(Dest::pn); break;
      case Word::skip_dest: enter(Dest::skip); break;
      case Word::ansicpg:
        if (t.has_param && p >= 0) {
          // An unknown code page number leaves the current one in force.
          if (auto cp = windows::code_page_of(static_cast<uint32_t>(p))) code_page_ = *cp;
        }
        break;
      case Word::deff: deff_ = p; break;
      case Word::uc: s.uc = std::clamp(p, 0, 10); break;
      case Word::par: paragraph_end(); break;
      case Word::line: emit(kLineBreak); break;
      case Word::tab:
        if (s.dest == Dest::text) emit(kTab);
        break;
      case Word::u:
        emit(static_cast<char16_t>(static_cast<uint16_t>(p)));
        skip_ = s.uc;
        break;
      case Word::special_char: emit(w->ch); break;
      case Word::plain: s.cf = default_format(); break;
      case Word::f:
        if (s.dest == Dest::font_table) {
          // A new number starts a new entry, so a pending name must be filed under the old number
          // before it changes.
          flush_font();
          font_number_ = p;
        } else if (auto it = fonts_.find(p); it != fonts_.end()) {
          s.cf.font = it->second;
        }
        break;
      case Word::fs:
        // The size is in half points, so \fs24 is 12 points. Zero, negative and missing sizes
        // leave the current one.
        if (t.has_param && p > 0) s.cf.half_points = std::min(p, 3276);
        break;
      case Word::b: s.cf.bold = on; break;
      case Word::i: s.cf.italic = on; break;
      case Word::ul: s.cf.underline = on; break;
      case Word::ulnone: s.cf.underline = false; break;
      case Word::strike: s.cf.strike = on; break;
      case Word::protect: s.cf.protect = on; break;
      case Word::cf:
        // An index outside the table gives colour 0, the same value as the table's automatic
        // entry.
        s.cf.color = p >= 0 && static_cast<size_t>(p) < colors_.size() ? colors_[static_cast<size_t>(p)] : 0;
        break;
      case Word::up: s.cf.offset = std::clamp(t.has_param ? p : 6, 0, 3276) * 10; break;
      case Word::dn: s.cf.offset = -std::clamp(t.has_param ? p : 6, 0, 3276) * 10; break;
      // Clears indents, tabs, alignment and bullet together, so a bullet must be marked after
      // \pard, not before it.
      case Word::pard: s.para = ParaState{}; break;
      case Word::ql: s.para.pf.alignment = 0; break;
      case Word::qr: s.para.pf.alignment = 1; break;
      case Word::qc: s.para.pf.alignment = 2; break;
      case Word::li: s.para.li = std::clamp(p, -kMaxTwips, kMaxTwips); break;
      case Word::fi: s.para.fi = std::clamp(p, -kMaxTwips, kMaxTwips); break;
      case Word::ri: s.para.pf.right_indent = std::clamp(p, -kMaxTwips, kMaxTwips); break;
      case Word::tx:
        // Stops are kept ascending and without duplicates whatever their order in the input:
        // \tx1440\tx720\tx1440 leaves 720 and 1440.
        if (p > 0 && p <= kMaxTwips && s.para.pf.tabs.size() < kMaxTabs) {
          auto& tabs = s.para.pf.tabs;
          auto at = std::lower_bound(tabs.begin(), tabs.end(), p);
          if (at == tabs.end() || *at != p) tabs.insert(at, p);
        }
        break;
      case Word::pnlvlblt:
        if (s.dest == Dest::pn) mark_bullet();
        break;
      // Red sits in the low byte, green in the next and blue above it: \red255\green128\blue0
      // gives 0x0080FF. Each word replaces its own byte only, so they may come in any order.
      case Word::red: color_ = (color_ & 0xFFFF00u) | static_cast<uint32_t>(std::clamp(p, 0, 255)); break;
      case Word::green: color_ = (color_ & 0xFF00FFu) | static_cast<uint32_t>(std::clamp(p, 0, 255)) << 8; break;
      case Word::blue: color_ = (color_ & 0x00FFFFu) | static_cast<uint32_t>(std::clamp(p, 0, 255)) << 16; break;
    }
  }

  void on_symbol(char c) {
    if (top().dest == Dest::skip) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (c) {
      case '*': ignorable_ = true; return;
      // Sent on as a byte rather than straight to emit(), so an escaped brace can be part of a
      // font name as well.
      case '\\': case '{': case '}': on_byte(static_cast<uint8_t>(c)); return;
      case '~': emit(u'\u00A0'); return;
      case '_': emit(u'-'); return;
      default: return;  // \- and unknown symbols
    }
  }

  // A byte of text: a character in the document, part of a font name, a
  // table's separator (unless written as \'hh).
  void on_byte(uint8_t b, bool escaped = false) {
    State& s = top();
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (s.dest) {
      case Dest::text:
        if (b == '\t') {
          emit(kTab);
        } else if (b >= 0x20) {
          emit(windows::to_utf16(code_page_, b));
        }
        break;
      case Dest::font_table:
        // Only a bare semicolon ends a name; one written as \'3b is part of it, and the writer
        // relies on this.
        if (b == ';' && !escaped) flush_font();
        else if (font_name_.size() < 256) font_name_.push_back(static_cast<char>(b));
        break;
      case Dest::color_table:
        if (b == ';' && !escaped) {
          // Each bare semicolon closes an entry, even an empty one. In "{\colortbl ;\red255;}" the
          // first pushes 0 as entry 0 and the second pushes 0x0000FF, which \cf1 then picks.
          if (colors_.size() < 4096) colors_.push_back(color_);
          color_ = 0;
        }
        break;
      case Dest::pn:
      case Dest::skip:
        break;
    }
  }

  // Files the collected name, without its outer spaces, under font_number_. An empty name is
  // ignored, so repeated calls do no harm; a number used twice keeps the later name.
  void flush_font() {
    std::string name = font_name_;
    font_name_.clear();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty() && fonts_.size() < 4096) fonts_[font_number_] = name;
  }

  void mark_bullet() {
    // The bullet belongs to the paragraph of the group around the destination.
    if (stack_.size() >= 2) stack_[stack_.size() - 2].para.pf.bullet = true;
  }

  void emit(char16_t c) {
    if (top().dest != Dest::text) return;
    if (c == kParagraphEnd) return paragraph_end();
    if (c < 0x20 && c != kTab && c != kLineBreak) return;  // no other control characters are kept
    doc_.append(c, top().cf);
  }

  void paragraph_end() {
    if (top().dest != Dest::text) return;
    // RTF applies the format in force at \par to the whole paragraph before it. It is stored
    // before the break is appended, while last_paragraph() is still the one being ended.
    doc_.last_paragraph() = top().para.format();
    doc_.append(kParagraphEnd, top().cf);
  }

  Tokenizer tokens_;
  std::vector<State> stack_;
  Document doc_;
  std::map<int, std::string> fonts_;
  std::vector<uint32_t> colors_;
  std::string font_name_;
  // The number that the name being collected in font_name_ will be filed under.
  int font_number_ = 0;
  int deff_ = 0;
  uint32_t color_ = 0;
  int skip_ = 0;           // characters still to skip after \u
  bool ignorable_ = false;  // \* seen: an unknown destination word skips its group
  windows::CodePage code_page_ = windows::CodePage::Ansi1252;
};

// --- writer ---

void put_number(std::string& out, long long v) { out += std::to_string(v); }

void put_text_byte(std::string& out, uint8_t b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\'";
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

void put_char(std::string& out, char16_t u) {
  switch (u) {
    case u'\\': out += "\\\\"; return;
    case u'{': out += "\\{"; return;
    case u'}': out += "\\}"; return;
    case kTab: out += "\\tab "; return;
    case kLineBreak: out += "\\line "; return;
    default: break;
  }
  if (u >= 0x20 && u < 0x80) {
    out.push_back(static_cast<char>(u));
    return;
  }
  if (u < 0x20) return;  // other control characters are not kept
  if (auto b = windows::from_utf16(windows::CodePage::Ansi1252, u)) {
    put_text_byte(out, *b);
    return;
  }
  out += "\\u";
  put_number(out, static_cast<int16_t>(u));
  out.push_back('?');
}

// Writes a range of the document in two parts: the body first, into its own string, then the
// header with the font and colour tables, and the body after it. Fonts and colours are numbered by
// first use, and the body refers to them by those numbers.
class Writer {
 public:
  explicit Writer(const Document& doc) : doc_(doc) {}

  std::string run(size_t from, size_t to) {
    // The end is clamped first and the start then to the end, so a range past the document or with
    // its ends swapped becomes empty.
    to = std::min(to, doc_.size());
    from = std::min(from, to);
    const std::vector<Run> runs = doc_.runs(from, to);
    for (const Run& r : runs) {
      // This test and the one in the body loop look at a run's first character only, so they count
      // on runs() giving each paragraph end a run of its own.
      if (doc_.text()[r.from] == kParagraphEnd) continue;  // \par states no format
      font_index(r.format->font);
      color_index(r.format->color);
    }
    // An empty range, or one of bare paragraph ends, names no font, yet \deff0 needs an entry 0 to
    // refer to.
    if (fonts_.empty()) font_index(CharFormat{}.font);
    std::string body;
    body.reserve((to - from) + (to - from) / 4 + 64);
    size_t para = doc_.paragraph_of(from);
    // Also true when the range starts inside a paragraph, so the first piece of text still gets
    // its paragraph's format.
    bool at_para_start = true;
    for (const Run& r : runs) {
      if (at_para_start) {
        put_paragraph(body, doc_.paragraph(para));
        at_para_start = false;
      }
      if (doc_.text()[r.from] == kParagraphEnd) {
        body += "\\par\r\n";
        ++para;
        at_para_start = true;
        continue;
      }
      put_run(body, r);
    }
    // An empty last paragraph still states its format.
    if (at_para_start && para < doc_.paragraph_count()) put_paragraph(body, doc_.paragraph(para));
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      out += "{\\f";
      put_number(out, static_cast<long long>(i));
      out += "\\fnil\\fcharset0 ";
      for (char c : fonts_[i]) {
        // A bare semicolon would end the name, and braces or backslashes would be read as RTF, so
        // these go out as \'hh, as do bytes outside printable ASCII.
        if (c == ';' || c == '\\' || c == '{' || c == '}' || static_cast<uint8_t>(c) < 0x20 ||
            static_cast<uint8_t>(c) >= 0x80)
          put_text_byte(out, static_cast<uint8_t>(c));
        else
          out.push_back(c);
      }
      out += ";}";
    }
    // The semicolon right after \colortbl is the empty automatic entry 0, which makes colors_[0]
    // entry 1.
    out += "}\r\n{\\colortbl ;";
    for (uint32_t c : colors_) {
      out += "\\red";
      put_number(out, c & 0xFF);
      out += "\\green";
      put_number(out, (c >> 8) & 0xFF);
      out += "\\blue";
      put_number(out, (c >> 16) & 0xFF);
      out += ";";
    }
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
  }

 private:
  // try_emplace leaves a known name's number alone; a new name gets the current count, which is
  // the place it is then pushed to.
  size_t font_index(const std::string& name) {
    auto [it, added] = font_numbers_.try_emplace(name, fonts_.size());
    if (added) fonts_.push_back(name);
    return it->second;
  }
  // Colour 0 (black) is the table's automatic entry 0.
  size_t color_index(uint32_t color) {
    if (color == 0) return 0;
    // The one added makes room for entry 0, so the first colour other than black gets number 1.
    auto [it, added] = color_numbers_.try_emplace(color, colors_.size() + 1);
    if (added) colors_.push_back(color);
    return it->second;
  }

  // \pard comes first so that nothing carries over from the paragraph before; left alignment and
  // zero values then need no words of their own.
  void put_paragraph(std::string& out, const ParaFormat& p) {
    out += "\\pard";
    if (p.alignment == 1) out += "\\qr";
    if (p.alignment == 2) out += "\\qc";
    // The reverse of ParaState::format(): indent 360 with hanging 360 gives \li720\fi-360.
    const int li = p.indent + p.hanging, fi = -p.hanging;
    if (li) out += "\\li", put_number(out, li);
    if (fi) out += "\\fi", put_number(out, fi);
    if (p.right_indent) out += "\\ri", put_number(out, p.right_indent);
    for (int t : p.tabs) out += "\\tx", put_number(out, t);
    // The reader takes either group as the sign of a bullet and keeps none of their text, so the
    // bullet character does not pile up in the document on repeated saving and loading.
    if (p.bullet) out += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
    // What follows is a group or \par, so the last word needs no delimiter.
  }

  // Each run is a group of its own, so its formats end at the closing brace and only the
  // attributes that are on need stating.
  void put_run(std::string& out, const Run& r) {
    const CharFormat& f = *r.format;
    out += "{\\f";
    put_number(out, static_cast<long long>(font_index(f.font)));
    out += "\\fs";
    put_number(out, f.half_points);
    if (f.bold) out += "\\b";
    if (f.italic) out += "\\i";
    if (f.underline) out += "\\ul";
    if (f.strike) out += "\\strike";
    if (f.protect) out += "\\protect";
    if (f.color) out += "\\cf", put_number(out, static_cast<long long>(color_index(f.color)));
    // Rounds twips to the nearest half point: 64 becomes (64 + 5) / 10 = 6, which is read back as
    // 60. A negative offset is negated before the division, so both directions round alike.
    if (f.offset > 0) out += "\\up", put_number(out, (f.offset + 5) / 10);
    if (f.offset < 0) out += "\\dn", put_number(out, (-f.offset + 5) / 10);
    // The delimiter keeps the text apart from the last word: without it, "5" after \fs24 would be
    // read as \fs245.
    out += ' ';
    for (char16_t u : doc_.text(r.from, r.to)) put_char(out, u);
    out += '}';
  }

  const Document& doc_;
  std::vector<std::string> fonts_;
  std::map<std::string, size_t> font_numbers_;
  std::vector<uint32_t> colors_;
  std::map<uint32_t, size_t> color_numbers_;
};

}  // namespace

// Looks past leading blanks for the opening characters only; the version number and the rest are
// not checked. Empty or all-blank input gives false.
bool looks_like_rtf(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return bytes.substr(i, 5) == "{\\rtf";
}

RtfRead read_rtf(std::string_view bytes) {
  if (bytes.size() > kMaxRtfBytes) {
    RtfRead r;
    r.error = "rich-text input larger than " + std::to_string(kMaxRtfBytes >> 20) + " MB";
    return r;
  }
  if (!looks_like_rtf(bytes)) {
    RtfRead r;
    r.error = "not a rich-text file";
    return r;
  }
  // The check above found only blanks before the brace, so this search is sure to stop at it. The
  // reader's first token must be that brace.
  size_t i = 0;
  while (bytes[i] != '{') ++i;
  return Reader(bytes.substr(i)).run();
}

// A new Writer for each call, so font and colour numbers start afresh and the tables list only
// what this range uses.
std::string write_rtf(const Document& doc, size_t from, size_t to) { return Writer(doc).run(from, to); }

}  // namespace cvn::controls::richtext
