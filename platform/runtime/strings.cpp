// Built-in string functions: parts and searches, case and blanks, padding,
// number text (Str, Val, Transform), replacement, characters and memo lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/runtime/code_page_tables.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

constexpr int64_t kMax = static_cast<int64_t>(kMaxStringSize);

Value overflow(std::string_view op, const Call& c) { return raise_args_of(op, c, err::str_overflow); }

// A whole-number argument: NIL (or missing) gives `def`, a number is truncated
// (NaN reads as 0), anything else is a type error (false).
bool opt_int(const Call& c, int i, int64_t def, int64_t& out) {
  Value v = c.arg(i);
  if (v.is_nil()) {
    out = def;
    return true;
  }
  if (!v.is_num()) return false;
  out = std::isnan(v.as_num()) ? 0 : v.as_int();
  return true;
}

bool req_int(const Call& c, int i, int64_t& out) { return c.arg(i).is_num() && opt_int(c, i, 0, out); }

char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char down(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// SubStr(c, nStart[, nCount]): a negative start counts from the end.
Value fn_substr(Call& c) {
  Value s = c.arg(1);
  int64_t start = 0, count = 0;
  if (!s.is_str() || !req_int(c, 2, start) || !opt_int(c, 3, std::numeric_limits<int64_t>::max(), count))
    return raise_args_of("SUBSTR", c);
  const std::string& t = s.as_str();
  int64_t len = static_cast<int64_t>(t.size());
  if (start < 0) start = std::max<int64_t>(1, len + start + 1);
  if (start == 0) start = 1;
  if (start > len || count <= 0) return Value::str("");
  int64_t n = std::min(count, len - start + 1);
  return Value::str(t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

Value fn_left(Call& c) {
  Value s = c.arg(1);
  int64_t n = 0;
  if (!s.is_str() || !req_int(c, 2, n)) return raise_args_of("LEFT", c);
  if (n <= 0) return Value::str("");
  if (static_cast<uint64_t>(n) >= s.len()) return s;
  return Value::str(s.as_str().substr(0, static_cast<size_t>(n)));
}

Value fn_right(Call& c) {
  Value s = c.arg(1);
  int64_t n = 0;
  if (!s.is_str() || !req_int(c, 2, n)) return raise_args_of("RIGHT", c);
  if (n <= 0) return Value::str("");
  if (static_cast<uint64_t>(n) >= s.len()) return s;
  return Value::str(s.as_str().substr(s.len() - static_cast<size_t>(n)));
}

// At(cSearch, cTarget[, nStart]): the position in cTarget, 0 when absent or
// when cSearch is empty.
Value fn_at(Call& c) {
  Value a = c.arg(1), b = c.arg(2);
  int64_t start = 1;
  if (!a.is_str() || !b.is_str() || !opt_int(c, 3, 1, start)) return raise_args_of("AT", c);
  const std::string& what = a.as_str();
  const std::string& in = b.as_str();
  if (start < 1) start = 1;
  if (what.empty() || static_cast<uint64_t>(start) > in.size()) return Value::integer(0);
  size_t p = in.find(what, static_cast<size_t>(start - 1));
  return Value::integer(p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}

Value fn_rat(Call& c) {
  Value a = c.arg(1), b = c.arg(2);
  if (!a.is_str() || !b.is_str()) return raise_args_of("RAT", c);
  if (a.as_str().empty()) return Value::integer(0);
  size_t p = b.as_str().rfind(a.as_str());
  return Value::integer(p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}

Value fn_upper(Call& c) {
  Value s = c.arg(1);
  if (!s.is_str()) return raise_args_of("UPPER", c);
  std::string t = s.as_str();
  for (char& ch : t) ch = up(ch);
  return Value::str(std::move(t));
}

Value fn_lower(Call& c) {
  Value s = c.arg(1);
  if (!s.is_str()) return raise_args_of("LOWER", c);
  std::string t = s.as_str();
  for (char& ch : t) ch = down(ch);
  return Value::str(std::move(t));
}

// Blanks are spaces only: tabs and line ends are kept, as stored texts need.
Value trimmed(const Value& s, bool lead, bool trail) {
  const std::string& t = s.as_str();
  size_t b = 0, e = t.size();
  if (lead)
    while (b < e && t[b] == ' ') ++b;
  if (trail)
    while (e > b && t[e - 1] == ' ') --e;
  if (b == 0 && e == t.size()) return s;
  return Value::str(t.substr(b, e - b));
}

Value fn_trim(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("TRIM", c);
  return trimmed(c.arg(1), false, true);
}

Value fn_rtrim(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("RTRIM", c);
  return trimmed(c.arg(1), false, true);
}

Value fn_ltrim(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("LTRIM", c);
  return trimmed(c.arg(1), true, false);
}

Value fn_alltrim(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("ALLTRIM", c);
  return trimmed(c.arg(1), true, true);
}

Value fn_space(Call& c) {
  int64_t n = 0;
  if (!req_int(c, 1, n)) return raise_args_of("SPACE", c);
  if (n <= 0) return Value::str("");
  if (n > kMax) return overflow("SPACE", c);
  return Value::str(std::string(static_cast<size_t>(n), ' '));
}

Value fn_replicate(Call& c) {
  Value s = c.arg(1);
  int64_t n = 0;
  if (!s.is_str() || !req_int(c, 2, n)) return raise_args_of("REPLICATE", c);
  const std::string& t = s.as_str();
  if (n <= 0 || t.empty()) return Value::str("");
  if (n > kMax / static_cast<int64_t>(t.size())) return overflow("REPLICATE", c);
  std::string out;
  out.reserve(t.size() * static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) out += t;
  return Value::str(std::move(out));
}

enum class Pad { Left, Right, Centre };

// PadL/PadR/PadC(x, n[, cFill]): numbers pad their text without the leading
// blanks, dates their DToC text. A longer text is cut to its first n characters.
Value pad(Call& c, std::string_view op, Pad how) {
  Value x = c.arg(1), f = c.arg(3);
  int64_t n = 0;
  if (!req_int(c, 2, n) || !(f.is_nil() || f.is_str())) return raise_args_of(op, c);
  std::string t;
  if (x.is_str()) {
    t = x.as_str();
  } else if (x.is_num()) {
    t = number_text(x);
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
  } else if (x.is_date()) {
    t = date_text(x.as_date());
  } else {
    return raise_args_of(op, c);
  }
  if (n <= 0) return Value::str("");
  if (n > kMax) return overflow(op, c);
  size_t w = static_cast<size_t>(n);
  if (t.size() >= w) return Value::str(t.substr(0, w));
  char fill = f.is_str() && !f.as_str().empty() ? f.as_str()[0] : ' ';
  size_t gap = w - t.size();
  size_t before = how == Pad::Left ? gap : how == Pad::Right ? 0 : gap / 2;
  std::string out;
  out.reserve(w);
  out.append(before, fill);
  out += t;
  out.append(gap - before, fill);
  return Value::str(std::move(out));
}

Value fn_padl(Call& c) { return pad(c, "PADL", Pad::Left); }
Value fn_padr(Call& c) { return pad(c, "PADR", Pad::Right); }
Value fn_padc(Call& c) { return pad(c, "PADC", Pad::Centre); }

// Str(n[, nLen[, nDec]]): a length without decimals shows no decimals.
Value fn_str(Call& c) {
  Value n = c.arg(1);
  int64_t len = 0, dec = 0;
  if (!n.is_num() || !opt_int(c, 2, -1, len) || !opt_int(c, 3, -1, dec)) return raise_args_of("STR", c);
  if (len > kMax || dec > kMax) return overflow("STR", c);
  if (c.arg(3).is_nil() && !c.arg(2).is_nil()) dec = 0;
  if (len < 1) len = -1;
  if (c.arg(3).is_num() && dec < 0) dec = 0;
  return Value::str(number_text(n, static_cast<int>(len), static_cast<int>(dec)));
}

// Val(c): leading blanks, a sign, digits and one point; anything after that
// ends the number. The digits after the point become the decimals.
Value fn_val(Call& c) {
  Value s = c.arg(1);
  if (!s.is_str()) return raise_args_of("VAL", c);
  const std::string& t = s.as_str();
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  size_t begin = i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  size_t int_begin = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  size_t int_end = i;
  int dec = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      ++i;
      ++dec;
    }
  }
  if (int_end == int_begin && dec == 0) return Value::integer(0);
  if (dec == 0) {
    int64_t v = 0;
    auto r = std::from_chars(t.data() + int_begin, t.data() + int_end, v);
    if (r.ec == std::errc()) return Value::integer(neg ? -v : v);
  }
  // Only the sign, digits and point are left for from_chars to read.
  std::string text = t.substr(begin, i - begin);
  if (text[0] == '+') text.erase(0, 1);
  if (text.size() > 1 && text.back() == '.') text.pop_back();
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return Value::number(d, dec);
}

Value fn_transform(Call& c) {
  Value x = c.arg(1), p = c.arg(2);
  if (!(p.is_nil() || p.is_str()) || x.is_array() || x.is_block() || x.is_object())
    return raise_args_of("TRANSFORM", c);
  if (x.is_nil()) return Value::str("");
  return Value::str(transform_text(x, p.as_str()));
}

// StrTran(c, cSearch[, cReplace[, nStart[, nCount]]]): replaces occurrences
// nStart, nStart + 1, ... (nCount of them; all by default).
Value fn_strtran(Call& c) {
  Value s = c.arg(1), what = c.arg(2), with = c.arg(3);
  int64_t start = 1, count = std::numeric_limits<int64_t>::max();
  if (!s.is_str() || !what.is_str() || !(with.is_nil() || with.is_str()) || !opt_int(c, 4, 1, start) ||
      !opt_int(c, 5, count, count))
    return raise_args_of("STRTRAN", c);
  const std::string& t = s.as_str();
  const std::string& w = what.as_str();
  const std::string& r = with.as_str();
  if (w.empty() || start < 1 || count < 1 || w.size() > t.size()) return s;
  // First the positions, so that the size is known (and checked) before building.
  std::vector<size_t> hits;
  int64_t seen = 0;
  for (size_t p = t.find(w); p != std::string::npos; p = t.find(w, p + w.size())) {
    if (++seen >= start) {
      hits.push_back(p);
      if (static_cast<int64_t>(hits.size()) >= count) break;
    }
  }
  if (hits.empty()) return s;
  int64_t size = static_cast<int64_t>(t.size()) +
                 static_cast<int64_t>(hits.size()) * (static_cast<int64_t>(r.size()) - static_cast<int64_t>(w.size()));
  if (r.size() > w.size() && (static_cast<int64_t>(r.size() - w.size()) > kMax / static_cast<int64_t>(hits.size()) ||
                              size > kMax))
    return overflow("STRTRAN", c);
  std::string out;
  out.reserve(static_cast<size_t>(size));
  size_t from = 0;
  for (size_t p : hits) {
    out.append(t, from, p - from);
    out += r;
    from = p + w.size();
  }
  out.append(t, from, std::string::npos);
  return Value::str(std::move(out));
}

// Stuff(c, nStart, nDelete, cInsert).
Value fn_stuff(Call& c) {
  Value s = c.arg(1), ins = c.arg(4);
  int64_t start = 0, del = 0;
  if (!s.is_str() || !req_int(c, 2, start) || !req_int(c, 3, del) || !(ins.is_nil() || ins.is_str()))
    return raise_args_of("STUFF", c);
  const std::string& t = s.as_str();
  int64_t len = static_cast<int64_t>(t.size());
  start = std::clamp<int64_t>(start, 1, len + 1);
  del = std::clamp<int64_t>(del, 0, len - start + 1);
  const std::string& add = ins.as_str();
  if (len - del + static_cast<int64_t>(add.size()) > kMax) return overflow("STUFF", c);
  std::string out = t.substr(0, static_cast<size_t>(start - 1));
  out += add;
  out.append(t, static_cast<size_t>(start - 1 + del), std::string::npos);
  return Value::str(std::move(out));
}

Value fn_chr(Call& c) {
  int64_t n = 0;
  if (!req_int(c, 1, n)) return raise_args_of("CHR", c);
  return Value::str(std::string(1, static_cast<char>(((n % 256) + 256) % 256)));
}

Value fn_asc(Call& c) {
  Value s = c.arg(1);
  if (!s.is_str()) return raise_args_of("ASC", c);
  return Value::integer(s.as_str().empty() ? 0 : static_cast<unsigned char>(s.as_str()[0]));
}

// ---- memo lines ----

struct MemoLayout {
  size_t width = 79;
  size_t tab = 4;
  bool wrap = true;
};

// The end of line at `i`: CR LF, LF or a soft CR (141 LF); its length, or 0.
size_t eol_at(const std::string& s, size_t i) {
  unsigned char ch = static_cast<unsigned char>(s[i]);
  if (ch == '\n') return 1;
  if ((ch == '\r' || ch == 141) && i + 1 < s.size() && s[i + 1] == '\n') return 2;
  return 0;
}

// Lays out the line starting at `pos` and moves `pos` past it; false when the
// text has no more lines. With `out`, the line's text (tabs expanded) goes there.
// Word wrap: a word that does not fit starts the next line, blanks where the
// line breaks are dropped, and a word longer than the width is split.
bool next_line(const std::string& s, size_t& pos, const MemoLayout& L, std::string* out) {
  if (pos >= s.size()) return false;
  size_t i = pos, col = 0;
  size_t blank_at = std::string::npos, out_at_blank = 0;
  bool text_seen = false;
  if (out) out->clear();
  while (i < s.size()) {
    if (size_t e = eol_at(s, i)) {
      i += e;
      break;
    }
    char ch = s[i];
    bool blank = ch == ' ' || ch == '\t';
    size_t next = ch == '\t' ? (col / L.tab + 1) * L.tab : col + 1;
    if (next > L.width) {
      if (!L.wrap) {
        // Without wrap the rest of the line is not shown.
        while (i < s.size() && !eol_at(s, i)) ++i;
        if (i < s.size()) i += eol_at(s, i);
      } else if (blank) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size()) i += eol_at(s, i);
      } else if (blank_at != std::string::npos) {
        if (out) out->resize(out_at_blank);
        i = blank_at + 1;
      }
      break;
    }
    if (blank && text_seen) {
      blank_at = i;
      out_at_blank = out ? out->size() : 0;
    }
    if (!blank) text_seen = true;
    if (out) {
      if (ch == '\t') out->append(next - col, ' ');
      else *out += ch;
    }
    col = next;
    ++i;
  }
  pos = i;
  return true;
}

// Reads (cText, nWidth, ...) with the tab size and wrap flag at positions tab_i, wrap_i.
bool memo_args(const Call& c, int tab_i, int wrap_i, MemoLayout& L, bool& empty_width) {
  int64_t width = 79, tab = 4;
  Value w = c.arg(wrap_i);
  if (!c.arg(1).is_str() || !opt_int(c, 2, 79, width) || !opt_int(c, tab_i, 4, tab) || !(w.is_nil() || w.is_log()))
    return false;
  empty_width = width < 1;
  L.width = static_cast<size_t>(std::clamp<int64_t>(width, 1, kMax + 1));
  L.tab = static_cast<size_t>(std::clamp<int64_t>(tab, 1, static_cast<int64_t>(L.width)));
  L.wrap = w.is_nil() || w.as_log();
  return true;
}

// MemoLine(cText, nWidth = 79, nLine = 1, nTabSize = 4, lWrap = .T.): the line
// padded with blanks to nWidth; "" beyond the last line.
Value fn_memoline(Call& c) {
  MemoLayout L;
  bool no_width = false;
  int64_t line = 1;
  if (!memo_args(c, 4, 5, L, no_width) || !opt_int(c, 3, 1, line)) return raise_args_of("MEMOLINE", c);
  if (no_width || line < 1) return Value::str("");
  if (L.width > kMaxStringSize) return overflow("MEMOLINE", c);
  const std::string& t = c.arg(1).as_str();
  size_t pos = 0;
  for (int64_t n = 1; n < line; ++n) {
    if (!next_line(t, pos, L, nullptr)) return Value::str("");
  }
  std::string out;
  if (!next_line(t, pos, L, &out)) return Value::str("");
  out.append(L.width - out.size(), ' ');
  return Value::str(std::move(out));
}

// MLCount(cText, nWidth = 79, nTabSize = 4, lWrap = .T.).
Value fn_mlcount(Call& c) {
  MemoLayout L;
  bool no_width = false;
  if (!memo_args(c, 3, 4, L, no_width)) return raise_args_of("MLCOUNT", c);
  if (no_width) return Value::integer(0);
  const std::string& t = c.arg(1).as_str();
  size_t pos = 0;
  int64_t n = 0;
  while (next_line(t, pos, L, nullptr)) ++n;
  return Value::integer(n);
}

// ConvToAnsiCP(c) and ConvToOemCP(c): the text in the other code page (OEM
// 850, ANSI 1252), byte for byte, so the length stays; a character the target
// page has not becomes "?".
constexpr std::array<uint8_t, 256> conversion(bool to_ansi) {
  std::array<uint8_t, 256> t{};
  for (size_t b = 0; b < t.size(); ++b)
    t[b] = to_ansi ? convert_code_page(static_cast<uint8_t>(b), kCp850High, kCp1252High)
                   : convert_code_page(static_cast<uint8_t>(b), kCp1252High, kCp850High);
  return t;
}

Value convert_text(Call& c, std::string_view operation, const std::array<uint8_t, 256>& table) {
  const Value s = c.arg(1);
  if (!s.is_str()) return raise_args_of(operation, c);
  std::string out = s.as_str();
  for (char& ch : out) ch = static_cast<char>(table[static_cast<uint8_t>(ch)]);
  return Value::str(std::move(out));
}

Value fn_convtoansicp(Call& c) {
  static constexpr std::array<uint8_t, 256> table = conversion(true);
  return convert_text(c, "CONVTOANSICP", table);
}

Value fn_convtooemcp(Call& c) {
  static constexpr std::array<uint8_t, 256> table = conversion(false);
  return convert_text(c, "CONVTOOEMCP", table);
}

}  // namespace

void register_string_functions() {
  define_builtin("SUBSTR", fn_substr, 3);
  define_builtin("LEFT", fn_left, 2);
  define_builtin("RIGHT", fn_right, 2);
  define_builtin("AT", fn_at, 3);
  define_builtin("RAT", fn_rat, 2);
  define_builtin("UPPER", fn_upper, 1);
  define_builtin("LOWER", fn_lower, 1);
  define_builtin("TRIM", fn_trim, 1);
  define_builtin("RTRIM", fn_rtrim, 1);
  define_builtin("LTRIM", fn_ltrim, 1);
  define_builtin("ALLTRIM", fn_alltrim, 1);
  define_builtin("SPACE", fn_space, 1);
  define_builtin("REPLICATE", fn_replicate, 2);
  define_builtin("PADL", fn_padl, 3);
  define_builtin("PADR", fn_padr, 3);
  define_builtin("PADC", fn_padc, 3);
  define_builtin("STR", fn_str, 3);
  define_builtin("VAL", fn_val, 1);
  define_builtin("TRANSFORM", fn_transform, 2);
  define_builtin("STRTRAN", fn_strtran, 5);
  define_builtin("STUFF", fn_stuff, 4);
  define_builtin("CHR", fn_chr, 1);
  define_builtin("ASC", fn_asc, 1);
  define_builtin("CONVTOANSICP", fn_convtoansicp, 1);
  define_builtin("CONVTOOEMCP", fn_convtooemcp, 1);
  define_builtin("MEMOLINE", fn_memoline, 5);
  define_builtin("MLCOUNT", fn_mlcount, 4);
}

}  // namespace cvn
