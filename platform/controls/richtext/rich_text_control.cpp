// The simulated rich-text control: members, editing, the window's messages,
// painting and printing.
#include "platform/controls/richtext/rich_text_control.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/controls/controls.h"
#include "platform/controls/richtext/rtf.h"
#include "platform/runtime/paths.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/gdi.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

using windows::ComError;
using windows::Variant;
namespace hresult = windows::hresult;
namespace raster = windows::raster;
using namespace richtext;

namespace {

// What the control answers for a design-time property written at run time.
constexpr int32_t kSetNotAtRunTime = static_cast<int32_t>(0x800A017Fu);
constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002u);
constexpr int32_t kPathNotFound = static_cast<int32_t>(0x80070003u);
constexpr int32_t kDiskFull = static_cast<int32_t>(0x80070070u);
constexpr int kMaxTabStops = 32;
// 22 inches, at 1440 twips to the inch.
constexpr int kMaxTwips = 31680;
constexpr int kScrollBar = 16;  // pixels of a scroll bar's width

[[noreturn]] void type_mismatch(std::string_view what) {
  throw ComError{hresult::kTypeMismatch, std::string(what) + ": a value of the wrong type"};
}
[[noreturn]] void invalid_value(std::string_view what) {
  throw ComError{hresult::kInvalidArg, std::string(what) + ": value out of range"};
}

// A logical counts as a number here, -1 for true and 0 for false; number_of() does not accept
// logicals.
int64_t int_of(const Variant& v, std::string_view what) {
  if (v.value.is_num()) return v.value.as_int();
  if (v.value.is_log()) return v.value.as_log() ? -1 : 0;
  type_mismatch(what);
}
double number_of(const Variant& v, std::string_view what) {
  if (v.value.is_num()) return v.value.as_num();
  type_mismatch(what);
}
bool bool_of(const Variant& v, std::string_view what) {
  if (v.value.is_log()) return v.value.as_log();
  if (v.value.is_num()) return v.value.as_num() != 0;
  type_mismatch(what);
}
std::string string_of(const Variant& v, std::string_view what) {
  if (v.value.is_str()) return v.value.as_str();
  type_mismatch(what);
}
// A missing argument reads as one shared nil value, which is static so that the returned reference
// stays valid. Callers pass it on to the converters above, which decide whether the type will do.
const Variant& arg(std::span<const Variant> args, size_t i) {
  static const Variant nil;
  return i < args.size() ? args[i] : nil;
}
// An argument passed as nil counts as left out, so a caller can skip one and still give a later
// one.
bool given(std::span<const Variant> args, size_t i) { return i < args.size() && !args[i].is_nil(); }

Variant integer(int64_t n) { return Variant(Value::integer(n)); }
Variant logical(bool b) { return Variant(Value::logical(b)); }
// An empty optional, which is how a mixed selection is reported, becomes a nil value. The branches
// are chosen at compile time because each conversion suits only its own type.
template <class T>
Variant maybe(const std::optional<T>& v) {
  if (!v) return Variant();
  if constexpr (std::is_same_v<T, bool>) {
    return logical(*v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Variant(Value::str(*v));
  } else {
    return integer(static_cast<int64_t>(*v));
  }
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower() is undefined for negative values, so the characters go through unsigned
           // char first.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Plain text as a document: CR LF, CR and LF each end a paragraph; other
// control characters than tab and the line break are dropped.
Document plain_document(std::string_view ansi, const CharFormat& format) {
  Document d;
  std::u16string units;
  units.reserve(ansi.size());
  const std::u16string all = from_ansi(ansi);
  for (size_t i = 0; i < all.size(); ++i) {
    const char16_t c = all[i];
    if (c == u'\r' || c == u'\n') {
      units.push_back(kParagraphEnd);
      // The LF of a CR LF pair is skipped, so "a\r\nb\nc" gives three paragraphs and not four.
      if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
    } else if (c >= 0x20 || c == kTab || c == kLineBreak) {
      units.push_back(c);
    }
  }
  d.insert(0, units, format);
  return d;
}

char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // The accented capitals lie 32 below their small letters, as in ASCII: 0xC9 becomes 0xE9. 0xD7
  // is the multiplication sign and is left alone.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}
// From 0xC0 up, everything except the multiplication and division signs counts as part of a word,
// including units beyond Latin-1.
bool is_word_char(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// *ok tells whether the file could be opened. A file over the size limit raises an error instead,
// before any memory is taken for its bytes.
std::string read_file(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  if (!*ok) return {};
  in.seekg(0, std::ios::end);
  const auto size = static_cast<size_t>(std::max<std::streamoff>(0, in.tellg()));
  if (size > kMaxRtfBytes) throw ComError{hresult::kInvalidArg, "file larger than the control reads: " + path};
  in.seekg(0);
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

}  // namespace

// One clipboard for the whole process, made on first use, so text copied in one control can be
// pasted in another.
RichTextClipboard& rich_text_clipboard() {
  static RichTextClipboard clipboard;
  return clipboard;
}

RichTextControl::RichTextControl() { declare_members(); }

RichTextControl::~RichTextControl() {
  // The message handler captures this object, so it must not stay on the window after the object
  // is gone.
  if (hwnd()) windows::remove_message_proc(hwnd(), proc_id_);
}

// --- positions ---

void RichTextControl::set_break_positions(int count) {
  // Any count other than 1 is taken as 2, where a paragraph end is counted as CR LF in the
  // positions callers see.
  break_positions_ = count == 1 ? 1 : 2;
  layout_.reset();
}

// Inside, a paragraph end is one unit; outside it may be two, so one is added for each end before
// the position. In "ab\rcd" internal 3 is public 4, while internal 2 stays 2.
size_t RichTextControl::to_public(size_t internal) const {
  if (break_positions_ == 1) return internal;
  const auto& ends = doc_.paragraph_ends();
  return internal + static_cast<size_t>(std::lower_bound(ends.begin(), ends.end(), internal) - ends.begin());
}

// The inverse of to_public(). Zero and negative positions give 0, and positions past the end give
// the document's size.
size_t RichTextControl::to_internal(int64_t pub, bool after) const {
  if (pub <= 0) return 0;
  const auto p = static_cast<size_t>(pub);
  if (break_positions_ == 1) return std::min(p, doc_.size());
  const auto& ends = doc_.paragraph_ends();
  // k: the breaks wholly before p (each two positions).
  size_t lo = 0, hi = ends.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    // Break number mid ends at public position ends[mid] + mid + 2, which grows with mid, so a
    // binary search works. In "ab\rcd" the break ends at 4: public 4 counts it and gives 3, public
    // 3 does not.
    if (ends[mid] + mid + 2 <= p) lo = mid + 1;
    else hi = mid;
  }
  size_t internal = p - lo;
  // `after` decides the side: the end of a range passes true and takes in the whole break, a start
  // stays before it.
  if (lo < ends.size() && internal > ends[lo]) internal = after ? ends[lo] + 1 : ends[lo];  // between CR and LF
  return std::min(internal, doc_.size());
}

// Writes each paragraph end as CR LF, so with two positions per break the length equals the
// difference of the public positions. A line break stays a single character.
std::string RichTextControl::ansi_text(size_t from, size_t to) const {
  std::string out;
  const std::string bytes = to_ansi(doc_.text(from, to));
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\r') out += "\r\n";
    else out.push_back(c);
  }
  return out;
}

void RichTextControl::select(size_t anchor, size_t caret, bool scroll) {
  anchor = std::min(anchor, doc_.size());
  caret = std::min(caret, doc_.size());
  // Setting the selection it already has does nothing: no repaint, no event, and a format chosen
  // for the next typing is kept.
  if (anchor == anchor_ && caret == caret_) return;
  anchor_ = anchor;
  caret_ = caret;
  pending_format_.reset();
  if (scroll && hwnd()) scroll_to_caret();
  repaint();
  fire(2);
}

// --- editing ---

CharFormat RichTextControl::caret_format() const {
  // What the Sel properties report at a bare caret. It keeps the protect flag of the character
  // before, unlike typing_format() below.
  return pending_format_ ? *pending_format_ : doc_.typing_format(sel_low());
}

CharFormat RichTextControl::typing_format() const {
  if (pending_format_) return *pending_format_;
  CharFormat f = doc_.typing_format(sel_low());
  // Text typed right after a protected stretch must not become protected itself. A pending format
  // is returned unchanged, so protection asked for explicitly does apply.
  f.protect = false;
  return f;
}

bool RichTextControl::editable(size_t from, size_t to) const {
  const auto text = doc_.text();
  if (from == to) {
    // Typing inside a protected stretch is refused; at its edges it is not.
    return !(from > 0 && from < doc_.size() && doc_.format_at(from - 1).protect && doc_.format_at(from).protect &&
             text[from - 1] != kParagraphEnd);
  }
  // One protected run is enough to refuse the whole range; nothing is edited in part.
  for (const Run& r : doc_.runs(from, to)) {
    if (r.format->protect) return false;
  }
  return true;
}

// The one path for edits that keep an undo step. By::whole skips the protection check, and
// MaxLength binds only By::user. Returns false when nothing was changed.
bool RichTextControl::replace(size_t from, size_t to, const Document& with, By by) {
  if (by != By::whole && !editable(from, to)) return false;
  const Document* insert = &with;
  Document fitted;
  if (by == By::user && max_length_ > 0) {
    // Only what fits under MaxLength goes in.
    const size_t removed = to_public(to) - to_public(from);
    // Compared before subtracting, as the sizes are unsigned and the text may already be over the
    // limit. With MaxLength 10, a size of 9 and 3 removed, the room is 10 - 6 = 4.
    const size_t room = static_cast<size_t>(max_length_) > public_size() - removed
                            ? static_cast<size_t>(max_length_) - (public_size() - removed)
                            : 0;
    size_t n = 0, length = 0;
    // A paragraph end costs as many positions as callers see, so a two-position break does not go
    // in when one position is left.
    while (n < with.size() && length + (with.text()[n] == kParagraphEnd ? break_positions_ : 1) <= room) {
      length += with.text()[n] == kParagraphEnd ? break_positions_ : 1;
      ++n;
    }
    if (n < with.size()) {
      // With a selection the edit goes on even if nothing fits, and the selected text is still
      // removed.
      if (n == 0 && from == to) return false;
      fitted = with.slice(0, n);
      insert = &fitted;
    }
  }
  undo_.valid = true;
  undo_.pos = from;
  // Copied before the erase below, while the positions still refer to the old text.
  undo_.removed = doc_.slice(from, to);
  undo_.inserted = insert->size();
  doc_.erase(from, to);
  doc_.insert(from, *insert);
  const size_t end = from + insert->size();
  anchor_ = caret_ = end;
  pending_format_.reset();
  // Drops the old layout first, so that scroll_to_caret() works on lines laid out from the new
  // text.
  changed();
  if (hwnd()) scroll_to_caret();
  fire(2);
  return true;
}

bool RichTextControl::replace_text(size_t from, size_t to, std::string_view ansi, By by) {
  // The format is taken before the edit, from the pending one or the character before the
  // selection, and covers the whole new text.
  return replace(from, to, plain_document(ansi, typing_format()), by);
}

// Swaps in a whole document without asking about protection or MaxLength, and goes back to the
// top. The undo step is cleared because its positions refer to the old text.
void RichTextControl::replace_all(Document doc) {
  doc_ = std::move(doc);
  anchor_ = caret_ = 0;
  undo_ = Undo{};
  pending_format_.reset();
  first_line_ = 0;
  changed();
  fire(2);
}

void RichTextControl::changed() {
  layout_.reset();
  repaint();
  fire(1);
}

void RichTextControl::copy_selection() {
  // Copying nothing leaves the clipboard as it was.
  if (sel_low() == sel_high()) return;
  rich_text_clipboard() = {ansi_text(sel_low(), sel_high()), write_rtf(doc_, sel_low(), sel_high())};
}

// Swaps the recorded text with what stands there now and records the reverse. After typing "abc"
// over "x" at 5, undo takes out 5 to 8, puts "x" back, and keeps "abc" with a length of 1 for the
// next call. There is one step, not a history.
void RichTextControl::do_undo() {
  if (!undo_.valid) return;
  Undo redo;
  redo.valid = true;
  redo.pos = undo_.pos;
  // Must be read before the erase, or there would be nothing to redo.
  redo.removed = doc_.slice(undo_.pos, undo_.pos + undo_.inserted);
  redo.inserted = undo_.removed.size();
  doc_.erase(undo_.pos, undo_.pos + undo_.inserted);
  doc_.insert(undo_.pos, undo_.removed);
  // The text brought back is left selected.
  anchor_ = undo_.pos;
  caret_ = undo_.pos + undo_.removed.size();
  undo_ = std::move(redo);  // undoing again redoes
  pending_format_.reset();
  changed();
  fire(2);
}

// With a selection, reformats its characters; at a bare caret it only stores a pending format,
// which the next move of the selection or edit drops.
template <class Change>
void RichTextControl::change_chars(Change change) {
  const size_t a = sel_low(), b = sel_high();
  if (a == b) {
    CharFormat f = typing_format();
    change(f);
    pending_format_ = f;
    return;
  }
  undo_.valid = true;
  undo_.pos = a;
  // The old characters are stored with their formats and the length stays the same, so do_undo()
  // restores formats by putting the same text back.
  undo_.removed = doc_.slice(a, b);
  undo_.inserted = b - a;
  doc_.change_format(a, b, change);
  layout_.reset();
  repaint();
}

template <class Change>
void RichTextControl::change_paragraphs(Change change) {
  const size_t a = sel_low(), b = sel_high();
  // Uses the last selected character, not the position after it. In "ab\rcd" a selection from 0 to
  // 3 ends with the break, and paragraph 1 is left alone.
  const size_t last = doc_.paragraph_of(b > a ? b - 1 : a);
  for (size_t p = doc_.paragraph_of(a); p <= last; ++p) change(doc_.paragraph(p));
  undo_ = Undo{};  // paragraph formats are not undone
  layout_.reset();
  repaint();
}

// --- members ---

namespace {

// The value all characters of [from, to) share (paragraph ends aside, unless
// they are all there is), nothing when they differ.
template <class T, class Get>
std::optional<T> common_char(const Document& d, size_t from, size_t to, const CharFormat& at_caret, Get get) {
  if (from == to) return get(at_caret);
  std::optional<T> v;
  for (const Run& r : d.runs(from, to)) {
    // A break's own format is not visible, so it must not make a uniform selection look mixed.
    if (d.text()[r.from] == kParagraphEnd) continue;
    const T x = get(*r.format);
    if (!v) v = x;
    else if (*v != x) return std::nullopt;
  }
  // Reached when the range holds nothing but paragraph ends; the first one then answers.
  if (!v) v = get(d.format_at(from));
  return v;
}

// The paragraph counterpart, with the same rule that a selection ending just after a break does
// not reach the next paragraph.
template <class T, class Get>
std::optional<T> common_paragraph(const Document& d, size_t from, size_t to, Get get) {
  const size_t last = d.paragraph_of(to > from ? to - 1 : from);
  std::optional<T> v;
  for (size_t p = d.paragraph_of(from); p <= last; ++p) {
    const T x = get(d.paragraph(p));
    if (!v) v = x;
    else if (*v != x) return std::nullopt;
  }
  return v;
}

}  // namespace

// Binds each member name to lambdas that capture this object, so they hold no state of their own.
// The two helpers below let the getter's return type decide which kind of value a property
// answers.
void RichTextControl::declare_members() {
  auto chars = [this](auto get) {
    using T = decltype(get(CharFormat{}));
    return maybe(common_char<T>(doc_, sel_low(), sel_high(), caret_format(), get));
  };
  auto paras = [this](auto get) {
    using T = decltype(get(ParaFormat{}));
    return maybe(common_paragraph<T>(doc_, sel_low(), sel_high(), get));
  };

  // Reading gives CR LF between paragraphs; writing replaces the document in the default format
  // and clears undo.
  computed("Text", [this](auto) { return Variant(Value::str(ansi_text(0, doc_.size()))); },
           [this](auto, const Variant& v) { replace_all(plain_document(string_of(v, "Text"), CharFormat{})); });
  computed("TextRTF", [this](auto) { return Variant(Value::str(write_rtf(doc_))); },
           [this](auto, const Variant& v) {
             // A nil value empties the control, and text that is not RTF is taken as plain. RTF
             // that cannot be read raises before replace_all(), so the old document stays.
             const std::string bytes = v.is_nil() ? std::string() : string_of(v, "TextRTF");
             if (!looks_like_rtf(bytes)) return replace_all(plain_document(bytes, CharFormat{}));
             RtfRead r = read_rtf(bytes);
             if (!r.ok()) throw ComError{hresult::kInvalidArg, "rich text refused: " + r.error};
             replace_all(std::move(r.document));
           });
  computed("SelStart", [this](auto) { return integer(static_cast<int64_t>(to_public(sel_low()))); },
           [this](auto, const Variant& v) {
             const size_t p = to_internal(int_of(v, "SelStart"));
             // Setting the start always collapses the selection to that point, so SelLength has to
             // be set afterwards.
             select(p, p);
           });
  computed("SelLength",
           [this](auto) { return integer(static_cast<int64_t>(to_public(sel_high()) - to_public(sel_low()))); },
           [this](auto, const Variant& v) {
             const int64_t n = std::max<int64_t>(0, int_of(v, "SelLength"));
             const size_t start = sel_low();
             // The end is worked out in public positions and rounded outward. For "ab\rcd" from 0
             // with two positions per break, a length of 3 falls between CR and LF, takes in the
             // whole break, and reads back as 4.
             select(start, to_internal(static_cast<int64_t>(to_public(start)) + n, true));
           });
  computed("SelText", [this](auto) { return Variant(Value::str(ansi_text(sel_low(), sel_high()))); },
           [this](auto, const Variant& v) { replace_text(sel_low(), sel_high(), string_of(v, "SelText"), By::program); });

  // The character formats that are on or off.
  static constexpr struct {
    // Pairing a name with a pointer to the field lets one getter and one setter serve all the
    // flags.
    const char* name;
    bool CharFormat::*flag;
  } kCharFlags[] = {{"SelBold", &CharFormat::bold},
                    {"SelItalic", &CharFormat::italic},
                    {"SelUnderline", &CharFormat::underline},
                    {"SelStrikeThru", &CharFormat::strike},
                    {"SelProtected", &CharFormat::protect}};
  for (const auto& k : kCharFlags)
    computed(k.name, [chars, flag = k.flag](auto) { return chars([flag](const CharFormat& f) { return f.*flag; }); },
             [this, name = k.name, flag = k.flag](auto, const Variant& v) {
               const bool on = bool_of(v, name);
               change_chars([on, flag](CharFormat& f) { f.*flag = on; });
             });
  computed("SelFontName", [chars](auto) { return chars([](const CharFormat& f) { return f.font; }); },
           [this](auto, const Variant& v) {
             std::string name = string_of(v, "SelFontName");
             // Checked before any character is touched, so a refused name changes nothing.
             if (name.empty() || name.size() > 31) invalid_value("SelFontName");
             change_chars([&name](CharFormat& f) { f.font = name; });
           });
  computed("SelFontSize",
           [this](auto) {
             auto half = common_char<int>(doc_, sel_low(), sel_high(), caret_format(),
                                          [](const CharFormat& f) { return f.half_points; });
             if (!half) return Variant();
             // Sizes are kept in half points, so 20 answers the integer 10 and 21 answers 10.5.
             return *half % 2 ? Variant(Value::number(*half / 2.0)) : integer(*half / 2);
           },
           [this](auto, const Variant& v) {
             const double points = number_of(v, "SelFontSize");
             // Written as a negated range so that a NaN, for which each comparison is false, is
             // refused as well.
             if (!(points >= 1 && points <= 1638)) invalid_value("SelFontSize");
             // Rounds to the nearest half point: 10.25 becomes 21 half points, which reads back as
             // 10.5.
             const int half = static_cast<int>(std::lround(points * 2));
             change_chars([half](CharFormat& f) { f.half_points = half; });
           });
  computed("SelColor", [chars](auto) { return chars([](const CharFormat& f) { return static_cast<int64_t>(f.color); }); },
           [this](auto, const Variant& v) {
             const auto color = static_cast<uint32_t>(int_of(v, "SelColor"));
             change_chars([color](CharFormat& f) { f.color = color; });
           });
  computed("SelCharOffset", [chars](auto) { return chars([](const CharFormat& f) { return f.offset; }); },
           [this](auto, const Variant& v) {
             const auto offset = static_cast<int>(std::clamp<int64_t>(int_of(v, "SelCharOffset"), -32760, 32760));
             change_chars([offset](CharFormat& f) { f.offset = offset; });
           });

  computed("SelAlignment", [paras](auto) { return paras([](const ParaFormat& p) { return p.alignment; }); },
           [this](auto, const Variant& v) {
             const int64_t a = int_of(v, "SelAlignment");
             if (a < 0 || a > 2) invalid_value("SelAlignment");
             change_paragraphs([a](ParaFormat& p) { p.alignment = static_cast<int>(a); });
           });
  // Distances out of range are pulled to the nearest limit, whereas alignment and tab count raise
  // an error.
  auto twips = [](const Variant& v, std::string_view what) {
    return static_cast<int>(std::clamp<int64_t>(int_of(v, what), -kMaxTwips, kMaxTwips));
  };
  // The paragraph indents, in twips.
  static constexpr struct {
    const char* name;
    int ParaFormat::*field;
  } kIndents[] = {{"SelIndent", &ParaFormat::indent},
                  {"SelHangingIndent", &ParaFormat::hanging},
                  {"SelRightIndent", &ParaFormat::right_indent}};
  for (const auto& k : kIndents)
    computed(k.name, [paras, field = k.field](auto) { return paras([field](const ParaFormat& p) { return p.*field; }); },
             [this, twips, name = k.name, field = k.field](auto, const Variant& v) {
               const int t = twips(v, name);
               change_paragraphs([t, field](ParaFormat& p) { p.*field = t; });
             });
  computed("SelBullet", [paras](auto) { return paras([](const ParaFormat& p) { return p.bullet; }); },
           [this](auto, const Variant& v) {
             const bool on = bool_of(v, "SelBullet");
             change_paragraphs([on](ParaFormat& p) { p.bullet = on; });
           });
  computed("SelTabCount",
           [paras](auto) { return paras([](const ParaFormat& p) { return static_cast<int64_t>(p.tabs.size()); }); },
           [this](auto, const Variant& v) {
             const int64_t n = int_of(v, "SelTabCount");
             if (n < 0 || n > kMaxTabStops) invalid_value("SelTabCount");
             // Shrinking drops stops from the end and growing adds them 720 twips apart, so a
             // single stop at 1000 grown to three gives 1000, 1720 and 2440. The list stays
             // ascending, which next_tab() depends on.
             change_paragraphs([n](ParaFormat& p) {
               while (p.tabs.size() > static_cast<size_t>(n)) p.tabs.pop_back();
               while (p.tabs.size() < static_cast<size_t>(n)) p.tabs.push_back((p.tabs.empty() ? 0 : p.tabs.back()) + 720);
             });
           });
  // Indexed reading and writing go through get() and put() below; this covers the call form.
  method("SelTabs", [this](std::span<Variant> args) { return sel_tab(args); });

  // Control-wide settings.
  computed("MaxLength", [this](auto) { return integer(max_length_); },
           [this](auto, const Variant& v) { max_length_ = std::max<int64_t>(0, int_of(v, "MaxLength")); });
  computed("RightMargin", [this](auto) { return integer(right_margin_); },
           [this](auto, const Variant& v) {
             // 0 turns the margin off, and the lines then wrap at the window's text area. The
             // cached layout is dropped as its lines may no longer be right.
             right_margin_ = std::clamp<int64_t>(int_of(v, "RightMargin"), 0, kMaxTwips * 10);
             layout_.reset();
             repaint();
           });
  computed("BulletIndent", [this](auto) { return integer(bullet_indent_); },
           [this](auto, const Variant& v) {
             // 0 makes lay_out() use its own default of 360 twips.
             bullet_indent_ = std::clamp<int64_t>(int_of(v, "BulletIndent"), 0, kMaxTwips);
             layout_.reset();
             repaint();
           });
  computed("Locked", [this](auto) { return logical(locked_); },
           [this](auto, const Variant& v) { locked_ = bool_of(v, "Locked"); });
  computed("HideSelection", [this](auto) { return logical(hide_selection_); },
           [this](auto, const Variant& v) {
             // Changes what is painted while the control lacks the focus; the selection itself
             // stays.
             hide_selection_ = bool_of(v, "HideSelection");
             repaint();
           });
  computed("AutoVerbMenu", [this](auto) { return logical(auto_verb_menu_); },
           [this](auto, const Variant& v) { auto_verb_menu_ = bool_of(v, "AutoVerbMenu"); });
  computed("Appearance", [this](auto) { return integer(appearance_); },
           [this](auto, const Variant& v) { design_time_put("Appearance", v); });
  computed("ScrollBars", [this](auto) { return integer(scrollbars_); },
           [this](auto, const Variant& v) { design_time_put("ScrollBars", v); });
  computed("MultiLine", [this](auto) { return logical(multi_line_); },
           [this](auto, const Variant& v) { design_time_put("MultiLine", v); });

  method("Find", [this](std::span<Variant> args) { return find(args); });
  method("Span", [this](std::span<Variant> args) {
    span(args);
    return Variant();
  });
  method("GetLineFromChar", [this](std::span<Variant> args) {
    const size_t pos = to_internal(int_of(arg(args, 0), "GetLineFromChar"));
    // Counts lines as wrapped on the screen, from 0, not paragraphs.
    return integer(static_cast<int64_t>(screen_layout().line_of(pos)));
  });
  method("LoadFile", [this](std::span<Variant> args) {
    load_file(args);
    return Variant();
  });
  method("SaveFile", [this](std::span<Variant> args) {
    save_file(args);
    return Variant();
  });
  method("SelPrint", [this](std::span<Variant> args) {
    sel_print(args);
    return Variant();
  });
}

// Appearance 0 flat / 1 sunken, ScrollBars 0 none / 1 horizontal / 2 vertical /
// 3 both, MultiLine: written only in design mode, and kept in range.
void RichTextControl::design_time_put(std::string_view name, const Variant& v) {
  // Refused before the value is looked at, so outside design mode even a wrong type gets this
  // error.
  if (!design_mode()) throw ComError{kSetNotAtRunTime, std::string(name) + " can be set only in design mode"};
  if (name == "Appearance") appearance_ = std::clamp<int64_t>(int_of(v, name), 0, 1);
  else if (name == "ScrollBars") scrollbars_ = std::clamp<int64_t>(int_of(v, name), 0, 3);
  else multi_line_ = bool_of(v, name);
  // Border, scroll bars and line mode all affect the text area or the wrapping, so the layout
  // cannot be kept.
  layout_.reset();
  repaint();
}

std::optional<Variant> RichTextControl::get(windows::MemberName name, std::span<const Variant> args) {
  // Only a read with an index is taken here; without one the base class handles the name.
  if (same_name(name.text(), "SelTabs") && !args.empty()) return sel_tab(args);
  return DispatchObject::get(name, args);
}

bool RichTextControl::put(windows::MemberName name, std::span<const Variant> args, const Variant& value) {
  if (same_name(name.text(), "SelTabs")) {
    set_sel_tab(args, value);
    return true;
  }
  return DispatchObject::put(name, args, value);
}

// Tab stops are numbered from 1.
Variant RichTextControl::sel_tab(std::span<const Variant> args) const {
  const int64_t i = int_of(arg(args, 0), "SelTabs");
  // The whole lists are compared, so paragraphs with the same number of stops but different
  // positions answer nil, and the index is then not checked.
  auto tabs = common_paragraph<std::vector<int>>(doc_, sel_low(), sel_high(), [](const ParaFormat& p) { return p.tabs; });
  if (!tabs) return Variant();
  if (i < 1 || i > static_cast<int64_t>(tabs->size())) throw ComError{hresult::kBadIndex, "no such tab stop"};
  return integer((*tabs)[static_cast<size_t>(i - 1)]);
}

void RichTextControl::set_sel_tab(std::span<const Variant> args, const Variant& value) {
  const int64_t i = int_of(arg(args, 0), "SelTabs");
  const int pos = static_cast<int>(std::clamp<int64_t>(int_of(value, "SelTabs"), 0, kMaxTwips));
  // Checks the index against each selected paragraph before any is changed, so an error cannot
  // leave some of them altered.
  const size_t last = doc_.paragraph_of(sel_high() > sel_low() ? sel_high() - 1 : sel_low());
  for (size_t p = doc_.paragraph_of(sel_low()); p <= last; ++p) {
    if (i < 1 || i > static_cast<int64_t>(doc_.paragraph(p).tabs.size()))
      throw ComError{hresult::kBadIndex, "no such tab stop"};
  }
  change_paragraphs([i, pos](ParaFormat& p) {
    p.tabs[static_cast<size_t>(i - 1)] = pos;
    // Keeps the stops ascending, which can renumber them: with 100, 200 and 300, setting stop 1 to
    // 250 gives 200, 250 and 300.
    std::sort(p.tabs.begin(), p.tabs.end());
  });
}

// Find(text, start = 0, end = the text's end, options): the first match in
// [start, end), answered as its position and selected (unless no_highlight);
// -1 when there is none or end < start. A negative end is the text's end.
Variant RichTextControl::find(std::span<Variant> args) {
  const std::string wanted = string_of(arg(args, 0), "Find");
  const int64_t start = given(args, 1) ? int_of(args[1], "Find") : 0;
  const int64_t end = given(args, 2) ? int_of(args[2], "Find") : -1;
  const int64_t options = given(args, 3) ? int_of(args[3], "Find") : 0;
  // The wanted text gets the same conversion as the document, so a CR LF in it matches a single
  // paragraph end.
  const Document needle_doc = plain_document(wanted, CharFormat{});
  const std::u16string_view needle = needle_doc.text();
  // An empty text would match at every position, so it counts as not found.
  if (needle.empty() || (end >= 0 && end < start)) return integer(-1);
  // Public positions are converted once here, and the search itself runs on internal ones.
  const size_t from = to_internal(std::max<int64_t>(0, start));
  const size_t to = end < 0 ? doc_.size() : to_internal(end);
  const bool match_case = options & find_option::match_case, whole = options & find_option::whole_word;
  const std::u16string_view hay = doc_.text();
  // A match must lie wholly before the end; one that would reach past it does not count.
  for (size_t i = from; i + needle.size() <= to; ++i) {
    size_t k = 0;
    while (k < needle.size() &&
           (match_case ? hay[i + k] == needle[k] : fold(hay[i + k]) == fold(needle[k])))
      ++k;
    if (k < needle.size()) continue;
    const size_t j = i + needle.size();
    // Looks at the neighbours in the whole text, also outside the searched range. The edges of the
    // text count as word boundaries.
    if (whole && ((i > 0 && is_word_char(hay[i - 1])) || (j < hay.size() && is_word_char(hay[j])))) continue;
    if (!(options & find_option::no_highlight)) select(i, j);
    return integer(static_cast<int64_t>(to_public(i)));
  }
  return integer(-1);
}

// Span(chars, forward = .T., negate = .F.): moves the selection's end forward
// (or its start backward) over characters in the set (not in it, negated).
void RichTextControl::span(std::span<Variant> args) {
  const std::u16string set = from_ansi(string_of(arg(args, 0), "Span"));
  const bool forward = given(args, 1) ? bool_of(args[1], "Span") : true;
  const bool negate = given(args, 2) ? bool_of(args[2], "Span") : false;
  const std::u16string_view text = doc_.text();
  auto in_set = [&](char16_t c) {
    // A paragraph end is a single CR inside, but the set may name it by CR or by LF.
    const bool in = c == kParagraphEnd ? set.find_first_of(u"\r\n") != std::u16string::npos
                                       : set.find(c) != std::u16string::npos;
    return in != negate;
  };
  if (forward) {
    size_t e = sel_high();
    while (e < text.size() && in_set(text[e])) ++e;
    select(sel_low(), e);
  } else {
    size_t s = sel_low();
    while (s > 0 && in_set(text[s - 1])) --s;
    // The anchor goes to the far end and the caret to the moved start, so the selection runs
    // backward.
    select(sel_high(), s);
  }
}

// LoadFile(name, type = 0): 0 rich text (a file that is no RTF is read as
// plain text), 1 plain text. A file that cannot be read raises.
void RichTextControl::load_file(std::span<Variant> args) {
  const std::string name = string_of(arg(args, 0), "LoadFile");
  const int64_t type = given(args, 1) ? int_of(args[1], "LoadFile") : 0;
  const std::string path = resolve_path(name);
  bool ok = false;
  // A name that does not resolve leaves ok false and raises the same error as a file that cannot
  // be opened.
  const std::string bytes = path.empty() ? std::string() : read_file(path, &ok);
  if (!ok) throw ComError{kFileNotFound, "cannot open file: " + name};
  if (type == 1 || !looks_like_rtf(bytes)) return replace_all(plain_document(bytes, CharFormat{}));
  RtfRead r = read_rtf(bytes);
  // Raised before replace_all(), so a file that cannot be read as RTF leaves the document as it
  // was.
  if (!r.ok()) throw ComError{hresult::kInvalidArg, name + ": " + r.error};
  replace_all(std::move(r.document));
}

// SaveFile(name, type = 0): 0 rich text, 1 plain text.
void RichTextControl::save_file(std::span<Variant> args) {
  const std::string name = string_of(arg(args, 0), "SaveFile");
  const int64_t type = given(args, 1) ? int_of(args[1], "SaveFile") : 0;
  const std::string path = resolve_path(name, "", true);
  // The content is built in full before the file is opened, because opening truncates it.
  const std::string bytes = type == 1 ? ansi_text(0, doc_.size()) : write_rtf(doc_);
  // An unresolved name is given a path that cannot be created, so both cases end in the error
  // below.
  std::ofstream out(path.empty() ? std::string("/nonexistent/") : path, std::ios::binary | std::ios::trunc);
  if (!out) throw ComError{kPathNotFound, "cannot create file: " + name};
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a failed write may show only in the check after
  // it.
  out.close();
  if (!out) throw ComError{kDiskFull, "cannot write file: " + name};
}

// --- the window ---

void RichTextControl::attach(uint32_t hwnd, windows::ControlSite* site) {
  HostedControl::attach(hwnd, site);
  // The id is kept because the handler has to be taken off the window again in detach() or the
  // destructor.
  proc_id_ = windows::push_message_proc(
      hwnd, [this](const windows::Message& m, const windows::NextProc& next) { return on_message(m, next); });
  layout_.reset();
  repaint();
}

void RichTextControl::detach() {
  // Done while hwnd() still names the window, before the base class detaches.
  if (hwnd()) windows::remove_message_proc(hwnd(), proc_id_);
  HostedControl::detach();
}

raster::Rect RichTextControl::text_area() const {
  // Without a window the control lays out at its natural size.
  auto params = hwnd() ? windows::window_params(hwnd()) : std::nullopt;
  const windows::ControlSize natural = natural_size();
  raster::Rect r{0, 0, params ? params->rect.width() : natural.width, params ? params->rect.height() : natural.height};
  // The sunken edge takes 2 pixels and the flat frame 1, with one more as a gap. A sunken 200 by
  // 100 window with a vertical bar leaves 3 to 181 across and 3 to 97 down.
  const int border = appearance_ == 1 ? 2 : 1;
  r = {r.left + border + 1, r.top + border + 1, r.right - border - 1, r.bottom - border - 1};
  if (multi_line_ && (scrollbars_ & 2)) r.right -= kScrollBar;
  if (scrollbars_ & 1) r.bottom -= kScrollBar;
  // A window smaller than its borders and bars gives an empty area, not a negative one.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

// The window's layout wraps at the target device's line width, else at the
// right margin, else at the window's text area.
const Layout& RichTextControl::screen_layout() {
  int width = text_area().width();
  if (target_width_ > 0) width = twips_to_pixels(target_width_, 96);
  else if (right_margin_ > 0) width = twips_to_pixels(right_margin_, 96);
  // Rebuilt when an edit or a setting dropped it or the width changed. The reference returned dies
  // with the next reset, so it must not be used after an edit.
  if (!layout_ || layout_width_ != width) {
    LayoutParams p;
    // lay_out() takes 0 as "do not wrap", so an empty text area has to pass 1.
    p.width = std::max(width, 1);
    p.single_line = !multi_line_;
    p.bullet_indent = static_cast<int>(bullet_indent_);
    layout_ = lay_out(doc_, 0, doc_.size(), p);
    layout_width_ = width;
    // The new layout may have fewer lines, and scroll_y() indexes with first_line_ unchecked.
    first_line_ = std::clamp(first_line_, 0, std::max(0, static_cast<int>(layout_->lines.size()) - 1));
  }
  return *layout_;
}

// The view moves by whole lines: the offset is the top of the first visible one. The layout is
// fetched first because doing so can correct first_line_.
int RichTextControl::scroll_y() {
  const Layout& l = screen_layout();
  return l.lines.empty() ? 0 : l.lines[static_cast<size_t>(first_line_)].y;
}

void RichTextControl::scroll_to_caret() {
  const Layout& l = screen_layout();
  if (l.lines.empty()) return;
  const int line = static_cast<int>(l.line_of(caret_));
  const int height = text_area().height();
  if (line < first_line_) first_line_ = line;
  // Scrolls down a line at a time until the caret's line fits, stopping at that line even if it is
  // taller than the view.
  const Line& c = l.lines[static_cast<size_t>(line)];
  while (first_line_ < line && c.y + c.height - l.lines[static_cast<size_t>(first_line_)].y > height) ++first_line_;
}

void RichTextControl::paint() {
  auto surface = windows::window_surface(hwnd());
  if (!surface) return;
  raster::Surface& s = *surface;
  const auto& colors = windows::sys_colors();
  // The background and frame go first, then the scroll bars, and the text last, clipped to the
  // area inside them.
  raster::fill_rect(s, s.bounds(), raster::pixel_of(colors[raster::sys::window]));
  if (appearance_ == 1) {
    raster::draw_edge(s, s.bounds(), raster::edge::sunken_outer | raster::edge::sunken_inner, 0xF, colors);
  } else {
    const uint32_t frame = raster::pixel_of(colors[raster::sys::window_frame]);
    const raster::Rect b = s.bounds();
    raster::fill_rect(s, {b.left, b.top, b.right, b.top + 1}, frame);
    raster::fill_rect(s, {b.left, b.bottom - 1, b.right, b.bottom}, frame);
    raster::fill_rect(s, {b.left, b.top, b.left + 1, b.bottom}, frame);
    raster::fill_rect(s, {b.right - 1, b.top, b.right, b.bottom}, frame);
  }
  const raster::Rect area = text_area();
  const Layout& layout = screen_layout();
  const int lines = static_cast<int>(layout.lines.size());
  if (multi_line_ && (scrollbars_ & 2)) {
    raster::ScrollLook look;
    look.max = std::max(0, lines - 1);
    look.pos = first_line_;
    look.page = 1;
    raster::paint_scroll_bar(s, {area.right + 1, area.top - 1, area.right + 1 + kScrollBar, area.bottom + 1}, look, colors);
  }
  if (scrollbars_ & 1) {
    raster::ScrollLook look;
    look.vertical = false;
    raster::paint_scroll_bar(s, {area.left - 1, area.bottom + 1, area.right + 1, area.bottom + 1 + kScrollBar}, look,
                             colors);
  }
  PaintStyle style;
  // With nothing set here the selection stays empty in the style, and paint_layout() draws all
  // text in its own colours.
  if (!(hide_selection_ && !focused_)) {
    style.sel_from = sel_low();
    style.sel_to = sel_high();
  }
  style.selection_back = raster::pixel_of(colors[raster::sys::highlight]);
  style.selection_text = raster::pixel_of(colors[raster::sys::highlight_text]);
  if (focused_ && sel_low() == sel_high()) style.caret = static_cast<int>(caret_);
  // Moving the origin up by the scrolled height puts the first visible line at the top of the
  // area; the clip cuts off the lines above.
  paint_layout(s, doc_, layout, area.left, area.top - scroll_y(), area, style);
}

// Messages handled here return straight away and go no further; focus and pointer messages are
// acted on and then passed along.
int32_t RichTextControl::on_message(const windows::Message& m, const windows::NextProc& next) {
  switch (m.msg) {
    case windows::wm::paint:
      paint();
      return 0;
    case windows::wm::setfocus:
    case windows::wm::killfocus:
      focused_ = m.msg == windows::wm::setfocus;
      repaint();
      return next(m);
    case 0x0100:  // WM_KEYDOWN
      return on_key(m.wparam);
    case 0x0102:  // WM_CHAR
      return on_char(m.wparam);
    case windows::wm::lbuttondown:
    case windows::wm::mousemove:
    case windows::wm::lbuttonup:
    case windows::wm::rbuttonup:
      on_pointer(m);
      return next(m);  // the host sees the pointer too
    case em::copy:
      copy_selection();
      return 0;
    case em::cut:
      // Protection is checked before copying, so a cut that would be refused does not overwrite
      // the clipboard.
      if (!locked_ && sel_low() != sel_high() && editable(sel_low(), sel_high())) {
        copy_selection();
        replace(sel_low(), sel_high(), Document{}, By::user);
      }
      return 0;
    case em::paste: {
      if (locked_) return 0;
      const RichTextClipboard& clip = rich_text_clipboard();
      // Rich text is preferred; plain text is the fallback when there is none or it cannot be
      // read.
      RtfRead r = clip.rtf.empty() ? RtfRead{} : read_rtf(clip.rtf);
      if (!clip.rtf.empty() && r.ok()) replace(sel_low(), sel_high(), r.document, By::user);
      else replace_text(sel_low(), sel_high(), clip.text, By::user);
      return 0;
    }
    case em::clear:
      if (!locked_ && sel_low() != sel_high()) replace(sel_low(), sel_high(), Document{}, By::user);
      return 0;
    case em::undo:
      if (!locked_) do_undo();
      return 0;
    case em::line_index: {
      const Layout& l = screen_layout();
      const auto line = static_cast<int32_t>(m.wparam);
      // -1 asks for the caret's line. Any other number without a line answers -1.
      const int64_t n = line == -1 ? static_cast<int64_t>(l.line_of(caret_)) : line;
      if (n < 0 || n >= static_cast<int64_t>(l.lines.size())) return -1;
      return static_cast<int32_t>(to_public(l.lines[static_cast<size_t>(n)].from));
    }
    case em::line_from_char: {
      const auto pos = static_cast<int32_t>(m.wparam);
      return static_cast<int32_t>(screen_layout().line_of(pos == -1 ? caret_ : to_internal(pos)));
    }
    case em::pos_from_char: {
      // wParam the position; the answer x | y << 16 in client pixels, each a
      // 16-bit half (y negative above the view).
      const raster::Rect area = text_area();
      const raster::Point p = screen_layout().point_of(to_internal(static_cast<int32_t>(m.wparam)));
      const int x = area.left + p.x, y = area.top + p.y - scroll_y();
      // The mask keeps a negative x from spilling into the upper half. x = 10 and y = -5 pack to
      // 0xFFFB000A.
      return static_cast<int32_t>((static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) & 0xFFFFu) << 16);
    }
    case em::line_scroll: {
      const int lines = static_cast<int>(screen_layout().lines.size());
      // lParam is a number of lines, signed, and the result is held within the lines there are.
      first_line_ = std::clamp(first_line_ + static_cast<int32_t>(m.lparam), 0, std::max(0, lines - 1));
      repaint();
      return 1;
    }
    case em::first_visible_line:
      // Called for its effect: a fresh layout may pull first_line_ back into range.
      screen_layout();
      return first_line_;
    case em::set_target_device: {
      // A width above 0 takes precedence over the right margin and the window; 0 gives wrapping
      // back to those.
      target_width_ = static_cast<int32_t>(m.lparam);
      RichTextPrint p;
      p.kind = RichTextPrint::Kind::target_device;
      p.hdc = m.wparam;
      p.line_width = target_width_;
      p.answer = 1;
      prints_.push_back(p);
      layout_.reset();
      repaint();
      return 1;
    }
    case em::format_range:
      return format_range(m);
    default:
      return next(m);
  }
}

int32_t RichTextControl::on_key(uint32_t vk) {
  constexpr uint32_t kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kDelete = 0x2E;
  const bool shift = windows::key_down(16), ctrl = windows::key_down(17);
  // This refers to the cached layout, which replace() drops, so the cases that edit return at
  // once.
  const Layout& l = screen_layout();
  size_t to = caret_;
  switch (vk) {
    case kLeft:
      // Without Shift, a selection first collapses to its near edge instead of moving the caret by
      // one.
      to = !shift && sel_low() != sel_high() ? sel_low() : (caret_ > 0 ? caret_ - 1 : 0);
      break;
    case kRight:
      to = !shift && sel_low() != sel_high() ? sel_high() : std::min(caret_ + 1, doc_.size());
      break;
    case kUp:
    case kDown: {
      if (l.lines.empty()) break;
      const size_t line = l.line_of(caret_);
      if ((vk == kUp && line == 0) || (vk == kDown && line + 1 >= l.lines.size())) break;
      const Line& target = l.lines[vk == kUp ? line - 1 : line + 1];
      // Aims at the caret's present x on the target line, so the column is worked out anew with
      // each press.
      to = l.position_at(l.point_of(caret_).x, target.y);
      break;
    }
    case kHome:
      to = ctrl || l.lines.empty() ? 0 : l.lines[l.line_of(caret_)].from;
      break;
    case kEnd: {
      if (ctrl || l.lines.empty()) {
        to = doc_.size();
        break;
      }
      const Line& line = l.lines[l.line_of(caret_)];
      to = line.to;
      // End stops before the break, since the position after it belongs to the next line.
      if (to > line.from && (doc_.text()[to - 1] == kParagraphEnd || doc_.text()[to - 1] == kLineBreak)) --to;
      break;
    }
    case kDelete:
      if (locked_) return 0;
      // replace() checks protection itself, so nothing is tested here.
      if (sel_low() != sel_high()) replace(sel_low(), sel_high(), Document{}, By::user);
      else if (caret_ < doc_.size()) replace(caret_, caret_ + 1, Document{}, By::user);
      return 0;
    default:
      return 0;
  }
  // With Shift the anchor stays and the selection stretches to the new caret; otherwise both move.
  select(shift ? anchor_ : to, to);
  return 0;
}

int32_t RichTextControl::on_char(uint32_t ch) {
  switch (ch) {
    case 1:  // Ctrl+A
      select(0, doc_.size());
      return 0;
    case 3:  // Ctrl+C
      copy_selection();
      return 0;
    case 22:  // Ctrl+V
    case 24:  // Ctrl+X
    case 26: {  // Ctrl+Z
      // Sent through on_message() so that the keys obey the same locking and protection rules as
      // the messages. The empty follow-up ends the chain here.
      windows::Message m;
      m.hwnd = hwnd();
      m.msg = ch == 22 ? em::paste : ch == 24 ? em::cut : em::undo;
      return on_message(m, [](const windows::Message&) { return 0; });
    }
    default:
      break;
  }
  if (locked_) return 0;
  if (ch == 8) {  // Backspace
    if (sel_low() != sel_high()) replace(sel_low(), sel_high(), Document{}, By::user);
    else if (caret_ > 0) replace(caret_ - 1, caret_, Document{}, By::user);
    return 0;
  }
  char16_t unit = 0;
  if (ch == 13) {
    // Enter is swallowed in a single-line control.
    if (!multi_line_) return 0;
    unit = kParagraphEnd;
  } else if (ch == 9) {
    unit = kTab;
  } else if (ch >= 0x20 && ch < 0x100) {
    // Codes below 0x100 are bytes of the code page: 0x80 becomes the euro sign, U+20AC. Higher
    // ones are taken as UTF-16 units.
    unit = windows::to_utf16(windows::CodePage::Ansi1252, static_cast<uint8_t>(ch));
  } else if (ch >= 0x100 && ch < 0x10000) {
    unit = static_cast<char16_t>(ch);
  } else {
    return 0;
  }
  Document typed;
  typed.insert(0, std::u16string_view(&unit, 1), typing_format());
  replace(sel_low(), sel_high(), typed, By::user);
  return 0;
}

void RichTextControl::on_pointer(const windows::Message& m) {
  // The halves are signed, since a drag can leave the window to the left or above and give
  // negative coordinates.
  const int x = static_cast<int16_t>(m.lparam & 0xFFFF), y = static_cast<int16_t>(m.lparam >> 16);
  const raster::Rect area = text_area();
  auto hit = [&] { return screen_layout().position_at(x - area.left, y - area.top + scroll_y()); };
  switch (m.msg) {
    case windows::wm::lbuttondown: {
      focused_ = true;
      const size_t p = hit();
      // Not scrolled to the caret, so the text does not move under the pointer.
      select((m.wparam & windows::kMkShift) ? anchor_ : p, p, false);
      dragging_ = true;
      // Needed because select() does not repaint when the selection is unchanged, though the focus
      // may have been gained.
      repaint();
      break;
    }
    case windows::wm::mousemove:
      // Checks the button state too, so a release that was never seen does not keep the drag
      // going.
      if (dragging_ && (m.wparam & windows::kMkLButton)) select(anchor_, hit(), false);
      break;
    case windows::wm::lbuttonup:
      dragging_ = false;
      break;
    case windows::wm::rbuttonup:
      if (auto_verb_menu_) ++context_menus_;
      break;
    default:
      break;
  }
}

// --- printing ---

void RichTextControl::print_lines(uint32_t hdc, const Layout& layout, int x0, int y0, const raster::Rect& clip) {
  auto surface = windows::dc_surface(hdc);
  if (!surface) return;
  PaintStyle style;
  // Baseline offsets must be scaled by the device's resolution, not the screen's 96.
  style.dpi = windows::dc_dpi(hdc);
  paint_layout(*surface, doc_, layout, x0, y0, clip, style);
  const size_t pages = windows::printer_page_count(hdc);
  for (const Line& line : layout.lines) {
    RichTextDrawn d;
    d.hdc = hdc;
    d.page = pages;
    d.x = x0 + (line.segments.empty() ? 0 : line.segments.front().x);
    d.y = y0 + line.y;
    for (const Segment& s : line.segments) {
      const auto text = doc_.text(s.from, s.to);
      // The empty test comes first, because text[0] may not be read for the zero-length segment of
      // the caret's line.
      if (s.from == s.to || text[0] == kParagraphEnd || text[0] == kLineBreak) continue;
      d.text += to_ansi(text);
      // A format is listed again only when it differs from the one just before it.
      if (d.formats.empty() || !(d.formats.back() == *s.format)) d.formats.push_back(*s.format);
      // The page keeps its text beside its pixels, for readers of the printed document.
      if (s.advance && s.font) {
        // The same sum paint_layout() uses for the top of the text, so the noted text and the
        // pixels agree.
        const int top = y0 + line.y + line.ascent - s.font->ascent() - twips_to_pixels(s.format->offset, style.dpi);
        windows::printer_note_text(hdc, x0 + s.x, top, s.font->pixels(), std::u32string(text.begin(), text.end()));
      }
    }
    drawn_.push_back(std::move(d));
  }
}

namespace {

// Reads four bytes, lowest first: 01 02 00 00 gives 513. It does no bounds check, so the caller
// must make sure the bytes are there.
int32_t int32_at(const std::string& b, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[offset + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

}  // namespace

// EM_FORMATRANGE: wParam 1 draws, 0 only measures; lParam the 48-byte record
// (hdc, hdcTarget, rc, rcPage in twips, cpMin, cpMax with -1 the end), or 0
// to free the formatting kept. Answers the position of the first character
// that did not fit; cpMin itself when not one line fits.
int32_t RichTextControl::format_range(const windows::Message& m) {
  RichTextPrint p;
  p.kind = RichTextPrint::Kind::format_range;
  p.render = m.wparam != 0;
  // Every way out of this method adds a record to prints_, including refusals and the call that
  // frees the cache.
  if (!m.lparam_bytes) {
    p.kind = m.lparam == 0 ? RichTextPrint::Kind::cache_freed : RichTextPrint::Kind::refused;
    prints_.push_back(p);
    return 0;
  }
  const std::string& b = *m.lparam_bytes;
  if (b.size() < 48) {
    p.kind = RichTextPrint::Kind::refused;
    prints_.push_back(p);
    return 0;
  }
  p.hdc = static_cast<uint32_t>(int32_at(b, 0));
  p.target = static_cast<uint32_t>(int32_at(b, 4));
  p.rc = {int32_at(b, 8), int32_at(b, 12), int32_at(b, 16), int32_at(b, 20)};
  p.page = {int32_at(b, 24), int32_at(b, 28), int32_at(b, 32), int32_at(b, 36)};
  p.cp_min = int32_at(b, 40);
  p.cp_max = int32_at(b, 44);
  const size_t from = to_internal(p.cp_min);
  // Rounded outward like a selection's end, and never before the start, so a reversed range is
  // empty.
  const size_t to = p.cp_max < 0 ? doc_.size() : std::max(from, to_internal(p.cp_max, true));
  // Stands as the answer whenever nothing is laid out.
  p.answer = p.cp_min;
  const int dpi = windows::dc_dpi(p.hdc);
  if (dpi == 0) {  // not a device context
    p.kind = RichTextPrint::Kind::refused;
    prints_.push_back(p);
    return p.answer;
  }
  const raster::Rect rc{twips_to_pixels(p.rc.left, dpi), twips_to_pixels(p.rc.top, dpi),
                        twips_to_pixels(p.rc.right, dpi), twips_to_pixels(p.rc.bottom, dpi)};
  if (from < to && !rc.empty()) {
    LayoutParams params;
    params.dpi = dpi;
    params.width = rc.width();
    params.bullet_indent = static_cast<int>(bullet_indent_);
    // Only lines that fit whole are taken, so a caller can go on from the answer as the next
    // cpMin.
    params.max_height = static_cast<size_t>(rc.height());
    const Layout layout = lay_out(doc_, from, to, params);
    if (!layout.lines.empty()) {
      if (p.render) print_lines(p.hdc, layout, rc.left, rc.top, rc);
      // Measuring and drawing share one layout, so both give the same answer for the same record.
      p.answer = static_cast<int32_t>(to_public(layout.end));
    }
  }
  prints_.push_back(p);
  return p.answer;
}

// SelPrint(hDC): the selection, or the whole text when nothing is selected,
// on pages half an inch inside the page's edges, all of them in the printer
// DC's document: one of its own when none runs (which the DC's printer writes
// out), else the one running, from the page open there on (a page this call
// starts it ends). Any other DC shows the first page.
void RichTextControl::sel_print(std::span<Variant> args) {
  const auto hdc = static_cast<uint32_t>(int_of(arg(args, 0), "SelPrint"));
  const int dpi = windows::dc_dpi(hdc);
  if (dpi == 0) throw ComError{hresult::kInvalidArg, "SelPrint: not a device context"};
  size_t from = sel_low(), to = sel_high();
  if (from == to) from = 0, to = doc_.size();
  RichTextPrint record;
  record.kind = RichTextPrint::Kind::sel_print;
  record.hdc = hdc;
  record.cp_min = static_cast<int32_t>(to_public(from));
  record.cp_max = static_cast<int32_t>(to_public(to));
  const bool own_document = windows::printer_start_doc(hdc);
  const bool callers_page = !windows::printer_start_page(hdc);
  // Half the dots of an inch, so half an inch at any resolution.
  const int margin = dpi / 2;
  for (;;) {
    // Fetched anew for each page, and the margins are worked out from its size.
    auto surface = windows::dc_surface(hdc);
    if (!surface) break;
    const raster::Rect rc{margin, margin, surface->width() - margin, surface->height() - margin};
    if (rc.empty()) break;
    LayoutParams params;
    params.dpi = dpi;
    params.width = rc.width();
    params.bullet_indent = static_cast<int>(bullet_indent_);
    params.max_height = static_cast<size_t>(rc.height());
    const Layout layout = lay_out(doc_, from, to, params);
    if (!layout.lines.empty()) print_lines(hdc, layout, rc.left, rc.top, rc);
    ++record.pages;
    // Without this, a line taller than the page would be tried again on page after page.
    if (layout.lines.empty() || layout.end <= from) break;  // nothing fits: no endless pages
    from = layout.end;
    // The next page where the DC is a printer's and its document has room.
    if (from >= to || !windows::printer_end_page(hdc) || !windows::printer_start_page(hdc)) break;
  }
  // Closes only what this call opened: its own document, or else just its own page, leaving a page
  // the caller had open alone.
  if (own_document) windows::printer_end_doc(hdc);
  else if (!callers_page) windows::printer_end_page(hdc);
  // The position of the first character not printed; it equals cp_max when everything went out.
  record.answer = static_cast<int32_t>(to_public(from));
  prints_.push_back(record);
}

void install_rich_text() {
  // Registers a factory, so each object asked for under this name is a control of its own.
  windows::register_progid("RICHTEXT.RichtextCtrl", [] { return std::make_shared<RichTextControl>(); });
}

}  // namespace cvn::controls
