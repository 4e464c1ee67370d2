// The entry fields: CvpBaseSLE (one line), CvpBaseMLE (several lines),
// CvpBaseSpinbutton (an SLE holding a number between limits, with arrows) and
// CvpBaseCombobox (an edit child over a drop-down list).
//
// Positions in the buffer are caret positions, 0 before the first character:
// QueryMarked() answers {c1, c2} with c1 <= c2 (an empty selection has c1 = c2
// at the caret), SetMarked({c1, c2}) selects and puts the caret at c2, and
// Insert(nPos, c) inserts at caret position nPos (NIL: the caret).
#include <algorithm>
#include <cmath>

#include "platform/gui/controls.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/look.h"
#include "platform/runtime/lifetime.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace controls {

// Text can shrink while caret and anchor stay put, so methods that index with them call this
// first. With the text "abc", a caret of 7 becomes 3 and one of -1 becomes 0; if both ends lie
// past the text the selection becomes empty.
void EditState::clamp() {
  const int n = static_cast<int>(text.size());
  caret = std::clamp(caret, 0, n);
  anchor = std::clamp(anchor, 0, n);
}

// Typing, erasing and Insert change the text through here. The limit counts what stays after the
// selection goes: "hello" with 1..3 selected keeps 3 characters, so a limit of 6 leaves room for
// 3, and "abcd" goes in as "abc", giving "habclo" with the caret at 4.
bool EditState::replace_selection(std::string_view s, size_t limit) {
  clamp();
  const size_t lo = static_cast<size_t>(low()), hi = static_cast<size_t>(high());
  // The comparison comes before the subtraction because size_t wraps below zero: a text already
  // longer than the limit must give room 0, not a huge number.
  const size_t room = limit > text.size() - (hi - lo) ? limit - (text.size() - (hi - lo)) : 0;
  const std::string_view put = s.substr(0, std::min(s.size(), room));
  // Nothing to put in and nothing selected means no change. With a selection the call goes on even
  // when nothing fits, so the selected text is still erased.
  if (put.empty() && lo == hi) return false;
  text.replace(lo, hi - lo, put);
  caret = anchor = static_cast<int>(lo + put.size());
  return true;
}

// Both kinds of entry field use this; multi_line adds Enter and makes CR LF count as one step when
// erasing. In a single-line field Enter matches no case and answers -1, as the up and down arrows
// do in either kind, so the caller can pass the key on.
int EditState::key(int64_t code, bool multi_line, size_t limit) {
  clamp();
  const int n = static_cast<int>(text.size());
  // Moving sets both ends, so it drops the selection; the clamp makes Left at 0 and Right at the
  // end harmless.
  auto move = [&](int to) {
    caret = anchor = std::clamp(to, 0, n);
    return 0;
  };
  if (code == key::enter && multi_line) return replace_selection("\r\n", limit) ? 1 : 0;
  // Codes 32 to 255 are typed as one byte. Virtual keys start at 65536, so an arrow or Delete
  // cannot be taken for a character.
  if (code >= key::space && code < 256) {
    const char ch = static_cast<char>(code);
    return replace_selection(std::string_view(&ch, 1), limit) ? 1 : 0;
  }
  if (code == key::backspace) {
    // With no selection, Backspace first selects what lies before the caret and then erases it as
    // a selection. In a multi-line "ab\r\n" with the caret at 4 the anchor goes to 2, so the whole
    // line break goes and "ab" is left. At position 0 nothing is selected and the answer is 0.
    if (low() == high() && caret > 0) anchor = caret - (multi_line && caret >= 2 && text.compare(caret - 2, 2, "\r\n") == 0 ? 2 : 1);
    return replace_selection("", limit) ? 1 : 0;
  }
  if (code == key::del) {
    // The mirror of Backspace: the anchor moves forward by one, or by two over a CR LF. At the end
    // of the text nothing is selected, so the text stays as it is.
    if (low() == high() && caret < n) anchor = caret + (multi_line && text.compare(caret, 2, "\r\n") == 0 ? 2 : 1);
    return replace_selection("", limit) ? 1 : 0;
  }
  // With a selection the arrow goes to its edge and not one step further: for 2..5, Left gives 2
  // and Right gives 5.
  if (code == key::left) return move(low() != high() ? low() : caret - 1);
  if (code == key::right) return move(low() != high() ? high() : caret + 1);
  // Home and End go to the ends of the whole text, in a multi-line field too, not to the ends of
  // the caret's line.
  if (code == key::home) return move(0);
  if (code == key::end) return move(n);
  return -1;
}

}  // namespace controls

namespace {

using namespace controls;

constexpr int kTextLeft = 3;      // the sunken edge's two pixels and the margin
// Width of the arrow column. Painting and the click test of the spin button both use it, so they
// must keep sharing it for a click to hit the arrow that is drawn.
constexpr int kSpinArrows = raster::kScrollBarSide;
constexpr int kComboBoxHeight = 22;  // the closed box: edit and drop button

// The font is looked up once and held by the static for later calls. The answer can be null, which
// callers test before they measure with it.
const raster::Font* control_font() {
  static const auto f = raster::Font::at(raster::kControlFontPixels);
  return f.get();
}

// The test for a nonzero focus window matters: a part with no window yet has 0 in its handles, and
// 0 == 0 would count as having the focus.
bool has_focus(const PartState& s) {
  const uint32_t f = windows::focus_window();
  return f && (f == s.hwnd || f == s.client);
}

// The member is read at each use, so a new BufferLength counts from the next edit on. A missing,
// non-numeric or negative value gives the fallback; 0 is a valid limit that lets no character in.
// The cap of 1e9 keeps the conversion to size_t in range.
size_t buffer_limit(const Value& part, size_t fallback) {
  const Value n = member(part, msg::BufferLength);
  return n.is_num() && n.as_num() >= 0 ? static_cast<size_t>(std::min(n.as_num(), 1e9)) : fallback;
}

// Only a logical .F. makes the field read-only; a missing member or a value of another type counts
// as editable.
bool editable(const Value& part) {
  const Value e = member(part, msg::Editable);
  return !e.is_log() || e.as_log();
}

// The cue banner of EM_SETCUEBANNER: a UTF-16LE text up to its NUL, none for lParam 0.
void take_cue_banner(EditState& st, const windows::Message& m) {
  // The old banner is cleared before the lParam text is looked at, so a message that carries none
  // removes the banner.
  st.cue.clear();
  st.cue_when_focused = m.wparam != 0;
  if (!m.lparam_bytes) return;
  const std::string& b = *m.lparam_bytes;
  // Reads two bytes per unit, low byte first: 0x41 0x00 gives U+0041. The bound i + 1 drops an odd
  // last byte, and the unsigned casts keep bytes above 0x7F from spreading their sign bit.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    const char32_t u = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (u == 0) break;
    st.cue.push_back(u);
  }
}

// The caret position nearest to a click at `at` (client pixels) in a field
// whose text starts at kTextLeft; `line_top` is the first line's top.
int caret_at(const EditState& st, raster::Point at, bool multi_line, int line_top) {
  const raster::Font* f = control_font();
  if (!f) return st.caret;
  // Adding half a character's width rounds to the nearest gap between characters. With a width of
  // 8, x = 14 is 11 pixels into the text and gives column 1, x = 15 gives column 2. Clicks left of
  // the text give column 0.
  const int col = std::max(0, (at.x - kTextLeft + f->advance() / 2) / f->advance());
  size_t start = 0;
  if (multi_line) {
    // Turns the click into a line number of the whole text, then walks that many line breaks from
    // the start. A click below the last line runs out of breaks and stays on the last line.
    int line = st.first_line + std::max(0, (at.y - line_top) / f->height());
    for (; line > 0; --line) {
      const size_t nl = st.text.find('\n', start);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  // The line ends before its CR LF, so a click to the right of the text puts the caret after the
  // last visible character and not inside the line break.
  size_t stop = st.text.find('\n', start);
  if (stop == std::string::npos) stop = st.text.size();
  if (stop > start && st.text[stop - 1] == '\r') --stop;
  return static_cast<int>(std::min(start + static_cast<size_t>(col), stop));
}

// What every entry field does with its window's messages before the core.
std::optional<int32_t> edit_message(PartState& s, EditState& st, const windows::Message& m, bool multi_line) {
  // An empty answer lets the message go on to the core, which is why a click and a focus change
  // still get their usual handling; the cue banner message is finished here and answers 1.
  switch (m.msg) {
    case wm::lbuttondown: {
      const Value part = s.self();
      set_app_focus(part);
      // A click empties the selection, since both ends get the same position. The 3 is the top of
      // the first text line below the field's edge; the combo box's edit child passes 0 because it
      // is drawn without an edge.
      st.caret = st.anchor = caret_at(st, lparam_point(m.lparam), multi_line, 3);
      repaint(part);
      return std::nullopt;
    }
    case wm::setfocus:
    case wm::killfocus:
      invalidate_part(s);
      return std::nullopt;
    case wmc::cuebanner:
      take_cue_banner(st, m);
      invalidate_part(s);
      return 1;
    default: return std::nullopt;
  }
}

// The selection is handed over as it was made, from anchor to caret, so sel_begin is greater than
// sel_end after SetMarked({5, 2}).
raster::EditLook edit_look(const PartState& s, const EditState& st, const std::u32string& text) {
  raster::EditLook look;
  look.text = text;
  look.cue_banner = st.cue;
  look.cue_when_focused = st.cue_when_focused;
  look.caret = st.caret;
  look.sel_begin = st.anchor;
  look.sel_end = st.caret;
  look.focused = has_focus(s);
  look.read_only = !editable(s.self());
  return look;
}

// --- methods the entry fields share -----------------------------------------------

EditState* edit_of(const Call& c, std::string_view operation) {
  // extra<EditState> finds the state by dynamic_cast, so for a spin button or combo box this
  // answers the EditState part of their larger state, and the shared methods work on those kinds
  // too.
  PartState* s = state_of(c, operation);
  return s ? &extra<EditState>(*s) : nullptr;
}

// The one way a whole new text is put in by SetData. Caret, selection and top line go back to the
// start because the old positions mean nothing in the new text.
void set_text(const Value& part, EditState& st, std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  st.text = std::move(text);
  st.caret = st.anchor = 0;
  st.first_line = 0;
  // The class is asked first whether it declares Changed, so a part without that member is not
  // written to.
  if (const ObjectData* o = part.as_object(); o && o->cls->find_member(msg::changed, false))
    slot(part, msg::changed) = Value::logical(false);
  repaint(part);
}

// Serves both EditBuffer and GetData. When Init has not run, state_of raises the error and the
// answer is an empty text.
Value m_edit_buffer(Call& c) {
  const EditState* st = edit_of(c, "CvpBaseSLE:EditBuffer");
  return Value::str(st ? st->text : std::string());
}

// SetData(cText): the buffer becomes cText (cut to BufferLength), Changed .F.;
// SetData() keeps it. Answers .T., .F. for a value that is no text.
Value set_data_text(Call& c, std::string_view operation, size_t fallback_limit) {
  EditState* st = edit_of(c, operation);
  if (!st) return Value::logical(false);
  const Value v = c.arg(1);
  // NIL leaves before set_text, so the text, the caret, the selection and Changed all keep their
  // values.
  if (v.is_nil()) return Value::logical(true);
  if (!v.is_str()) {
    raise_arg(operation, c.args());
    return Value::logical(false);
  }
  set_text(c.self(), *st, v.as_str(), buffer_limit(c.self(), fallback_limit));
  return Value::logical(true);
}

Value m_query_marked(Call& c) {
  EditState* st = edit_of(c, "CvpBaseSLE:QueryMarked");
  if (!st) return point_value(0, 0);
  // Clamped before answering, so the positions lie within the current text even if it was replaced
  // by a shorter one since the selection was made.
  st->clamp();
  return point_value(st->low(), st->high());
}

Value m_set_marked(Call& c) {
  EditState* st = edit_of(c, "CvpBaseSLE:SetMarked");
  if (!st) return Value::logical(false);
  const ArrayData* a = c.arg(1).as_array();
  if (!a || a->items.size() < 2 || !a->items[0].is_num() || !a->items[1].is_num()) {
    raise_arg("CvpBaseSLE:SetMarked", c.args());
    return Value::logical(false);
  }
  // The numbers are bounded as doubles first, because converting one outside int's range is
  // undefined; clamp() then fits them to the text. In a 5-character field {0, 1e12} selects
  // everything. A pair in falling order is kept as given, and QueryMarked still answers it sorted.
  st->anchor = static_cast<int>(std::clamp(a->items[0].as_num(), -1.0, 1e9));
  st->caret = static_cast<int>(std::clamp(a->items[1].as_num(), -1.0, 1e9));
  st->clamp();
  repaint(c.self());
  return Value::logical(true);
}

// Keyboard(nKey): editing keys edit (Changed becomes .T. when the text
// changes); any other key goes to CvpWindow's Keyboard.
Value edit_keyboard(Call& c, bool multi_line, size_t fallback_limit) {
  // In a read-only field the caret keys too go to CvpWindow, as does a value that is no number.
  // For the other cases EditState::key decides, and its answer tells a change (1) from a mere
  // caret move (0) and a foreign key (-1).
  PartState* s = part_state(c.self());
  if (!s || !c.arg(1).is_num() || !editable(c.self()))
    return send_super(c.self(), "CvpWindow", msg::Keyboard, c.arg(1));
  EditState& st = extra<EditState>(*s);
  const int r = st.key(c.arg(1).as_int(), multi_line, buffer_limit(c.self(), fallback_limit));
  if (r < 0) return send_super(c.self(), "CvpWindow", msg::Keyboard, c.arg(1));
  // Changed is set here only for a real change of the text, so moving the caret leaves it alone;
  // it goes back to .F. when SetData puts in a new text.
  if (r == 1) slot(c.self(), msg::changed) = Value::logical(true);
  invalidate_part(*s);
  return c.self();
}

// DragEnter and DragDrop of a base field: nothing can be dropped.
Value m_refuse_drop(Call&) { return Value::integer(0); }

// --- CvpBaseSLE ---------------------------------------------------------------------

constexpr size_t kSleLimit = 32;

// The static registers the kind on the first call and hands out the same reference afterwards. The
// kinds below follow the same pattern, and their class functions ask for the kind before they make
// the class.
const PartKind& sle_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseSLE",
      .window_class = "Edit",
      .width = 100,
      .height = 22,
      .paint = [](PartState& s, raster::Surface& surface) {
        const EditState& st = extra<EditState>(s);
        const std::u32string text = text_of(st.text);
        raster::paint_edit(surface, surface.bounds(), edit_look(s, st, text), colors());
      },
      .message = [](PartState& s, const windows::Message& m) {
        return edit_message(s, extra<EditState>(s), m, false);
      },
  });
  return kind;
}

// Sets the members every entry field starts with. Since BufferLength holds the kind's own default
// from here on, the fallback in buffer_limit counts only when a program stores something unusable
// there.
void init_entry_members(const Value& self, size_t limit) {
  slot(self, msg::changed) = Value::logical(false);
  slot(self, msg::BufferLength) = Value::integer(static_cast<int64_t>(limit));
  slot(self, msg::Editable) = Value::logical(true);
}

Value m_sle_init(Call& c) {
  init_entry_members(c.self(), kSleLimit);
  extra<EditState>(init_part(c, sle_kind()));
  return c.self();
}

Value m_sle_set_data(Call& c) { return set_data_text(c, "CvpBaseSLE:SetData", kSleLimit); }
Value m_sle_keyboard(Call& c) { return edit_keyboard(c, false, kSleLimit); }

// What every entry field has: its members, the buffer's methods and the
// field's own Init, SetData and Keyboard.
void define_entry(ClassBuilder& b, Native init, Native set_data, Native keyboard) {
  // EditBuffer and GetData share one function, so a kind that answers something else has to
  // replace both, as the spin button does.
  b.inherit(window_class());
  b.var("Changed");
  b.var("BufferLength");
  b.var("Editable");
  b.method("Init", init);
  b.method("EditBuffer", m_edit_buffer);
  b.method("SetData", set_data);
  b.method("GetData", m_edit_buffer);
  b.method("QueryMarked", m_query_marked);
  b.method("SetMarked", m_set_marked);
  b.method("Keyboard", keyboard);
}

void define_sle(ClassBuilder& b) {
  define_entry(b, m_sle_init, m_sle_set_data, m_sle_keyboard);
  // DragEnter answers 0, and the drop protocol goes on to DragDrop only after a 1, so a base field
  // takes no drop unless a subclass declares its own methods.
  b.method("DragEnter", m_refuse_drop);
  b.method("DragDrop", m_refuse_drop);
}

// --- CvpBaseMLE ---------------------------------------------------------------------

constexpr size_t kMleLimit = 32767;

// The top line that keeps the caret's line in a field `rows` lines high.
void scroll_to_caret(EditState& st, int rows) {
  // Counts the line breaks before the caret, which gives its line from 0. The caret must lie
  // within the text, or the end of the counted range would run past the string.
  const int line = static_cast<int>(std::count(st.text.begin(), st.text.begin() + st.caret, '\n'));
  // At least one row is assumed: with 0 rows the last test would set the top line to line + 1 and
  // push the caret's own line out of view.
  rows = std::max(1, rows);
  if (line < st.first_line) st.first_line = line;
  if (line >= st.first_line + rows) st.first_line = line - rows + 1;
}

const PartKind& mle_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseMLE",
      .window_class = "Edit",
      .style = 0x4,  // ES_MULTILINE
      .width = 200,
      .height = 100,
      .paint = [](PartState& s, raster::Surface& surface) {
        EditState& st = extra<EditState>(s);
        // The clamp must come before scroll_to_caret, which walks the text up to the caret.
        // Scrolling is settled here because the row count depends on the height being painted;
        // clicks then use the first_line this paint left behind.
        st.clamp();
        const raster::Font* f = control_font();
        // Counts whole rows only, after taking 6 pixels off the height for the edges. Without a
        // font one row is assumed.
        scroll_to_caret(st, f ? (surface.height() - 6) / f->height() : 1);
        const std::u32string text = text_of(st.text);
        raster::MultiLineEditLook look;
        look.text = text;
        look.caret = st.caret;
        look.sel_begin = st.anchor;
        look.sel_end = st.caret;
        look.first_line = st.first_line;
        look.focused = has_focus(s);
        look.read_only = !editable(s.self());
        raster::paint_multi_line_edit(surface, surface.bounds(), look, colors());
      },
      .message = [](PartState& s, const windows::Message& m) {
        return edit_message(s, extra<EditState>(s), m, true);
      },
  });
  return kind;
}

Value m_mle_init(Call& c) {
  init_entry_members(c.self(), kMleLimit);
  extra<EditState>(init_part(c, mle_kind()));
  return c.self();
}

Value m_mle_set_data(Call& c) { return set_data_text(c, "CvpBaseMLE:SetData", kMleLimit); }
Value m_mle_keyboard(Call& c) { return edit_keyboard(c, true, kMleLimit); }

// Insert(nPos, cText): cText at caret position nPos (NIL: the caret); the caret
// ends after it. Answers .T., .F. for bad arguments.
Value m_mle_insert(Call& c) {
  EditState* st = edit_of(c, "CvpBaseMLE:Insert");
  if (!st) return Value::logical(false);
  const Value pos = c.arg(1), text = c.arg(2);
  if (!(pos.is_nil() || pos.is_num()) || !text.is_str()) {
    raise_arg("CvpBaseMLE:Insert", c.args());
    return Value::logical(false);
  }
  // The clamp here serves the NIL case, where the stored caret is used as it is.
  st->clamp();
  if (pos.is_num()) st->caret = static_cast<int>(std::clamp(pos.as_num(), 0.0, 1e9));
  // Emptying the selection makes this a pure insertion: selected text stays instead of being
  // replaced. The clamp that follows turns a position past the end into the end, so nPos 10 in
  // "abc" appends.
  st->anchor = st->caret;
  st->clamp();
  // Changed is set only if something went in. When the buffer is full nothing is inserted, yet the
  // answer is .T., for the arguments were good.
  if (st->replace_selection(text.as_str(), buffer_limit(c.self(), kMleLimit)))
    slot(c.self(), msg::changed) = Value::logical(true);
  repaint(c.self());
  return Value::logical(true);
}

void define_mle(ClassBuilder& b) {
  define_entry(b, m_mle_init, m_mle_set_data, m_mle_keyboard);
  b.method("Insert", m_mle_insert);
  b.method("DragEnter", m_refuse_drop);
  b.method("DragDrop", m_refuse_drop);
}

// --- CvpBaseSpinbutton ----------------------------------------------------------------

struct SpinState : EditState {
  // The range until SetNumLimits sets another; both limits belong to it.
  int64_t min = 0, max = 100;
};

// The first ask for a part's state must be for SpinState. Asking for the plain EditState first
// would create that smaller state, and a later ask for SpinState would replace it and lose its
// text.
SpinState& spin_of(PartState& s) { return extra<SpinState>(s); }

// The number a spin button's text shows, within its limits.
int64_t spin_value(const SpinState& st) {
  // strtod reads the leading number and ignores the rest: "12abc" gives 12, "1.9" is cut to 1 and
  // a text without a number gives 0. Infinite and NaN readings also count as 0, and the bound of
  // 9e15 keeps the conversion to int64_t in range.
  const double v = std::strtod(st.text.c_str(), nullptr);
  const int64_t n = std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, -9e15, 9e15)) : 0;
  // The number is fitted to the limits but the text is not touched: "250" in a range of 0 to 100
  // answers 100. The inner max keeps the upper bound from lying below the lower one, which
  // std::clamp requires.
  return std::clamp(n, st.min, std::max(st.min, st.max));
}

// The text of `n`: padded with zeros to the width of the larger limit when PadWithZeros is .T.
std::string spin_text(const Value& part, const SpinState& st, int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (member_true(part, msg::PadWithZeros)) {
    // The width counts digits without the sign, and the sign goes in front of the zeros at the
    // end: with limits -100 and 50 the width is 3, so 7 becomes "007" and -7 becomes "-007".
    const size_t width = std::max(std::to_string(std::llabs(st.max)).size(), std::to_string(std::llabs(st.min)).size());
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  }
  return n < 0 ? "-" + digits : digits;
}

const PartKind& spin_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseSpinbutton",
      .window_class = "Edit",
      .width = 80,
      .height = 22,
      .paint = [](PartState& s, raster::Surface& surface) {
        SpinState& st = spin_of(s);
        const std::u32string text = text_of(st.text);
        const raster::Rect all = surface.bounds();
        raster::paint_edit(surface, {0, 0, all.right - kSpinArrows, all.bottom}, edit_look(s, st, text), colors());
        raster::paint_spin_arrows(surface, {all.right - kSpinArrows, 0, all.right, all.bottom}, 0, false, colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        // A click in the arrow column is handled here and does not reach edit_message, so it sets
        // no caret from the click. The upper half steps up and the lower half down: in a client
        // area 22 high, y = 10 is up and y = 11 is down.
        if (m.msg == wm::lbuttondown) {
          const raster::Point at = lparam_point(m.lparam);
          const raster::Rect all = client_bounds(s);
          if (at.x >= all.right - kSpinArrows) {
            const Value part = s.self();
            set_app_focus(part);
            send(part, at.y < all.bottom / 2 ? msg::SpinUp : msg::SpinDown);
            return std::nullopt;
          }
        }
        return edit_message(s, spin_of(s), m, false);
      },
  });
  return kind;
}

Value m_spin_init(Call& c) {
  init_entry_members(c.self(), kSleLimit);
  slot(c.self(), msg::PadWithZeros) = Value::logical(false);
  // spin_of creates the state with its default range, and the first text is the lower limit.
  // PadWithZeros has to be set before this, because spin_text reads it.
  SpinState& st = spin_of(init_part(c, spin_kind()));
  st.text = spin_text(c.self(), st, st.min);
  return c.self();
}

// EditBuffer(): the number shown, within the limits.
Value m_spin_edit_buffer(Call& c) {
  // The answer is a number, not the text, and may differ from what is displayed while a typed
  // value is outside the limits.
  PartState* s = state_of(c, "CvpBaseSpinbutton:EditBuffer");
  return Value::integer(s ? spin_value(spin_of(*s)) : 0);
}

// SetData(n): shows n (within the limits; padded when PadWithZeros); a text
// is taken as the SLE takes it. Changed becomes .F.
Value m_spin_set_data(Call& c) {
  PartState* s = state_of(c, "CvpBaseSpinbutton:SetData");
  if (!s) return Value::logical(false);
  // Anything but a number takes the SLE's way, so a text is stored as given and is fitted to the
  // limits only when the number is read.
  if (!c.arg(1).is_num()) return set_data_text(c, "CvpBaseSpinbutton:SetData", kSleLimit);
  SpinState& st = spin_of(*s);
  const double v = c.arg(1).as_num();
  const int64_t n = std::clamp(static_cast<int64_t>(std::isfinite(v) ? std::clamp(v, -9e15, 9e15) : 0), st.min,
                               std::max(st.min, st.max));
  // The fixed 64 replaces BufferLength here, so a short BufferLength cannot cut digits off. The
  // longest unpadded text is 17 characters, a sign and 16 digits.
  set_text(c.self(), st, spin_text(c.self(), st, n), 64);
  return Value::logical(true);
}

// SetNumLimits(nMin, nMax): the range of the number; answers .T.
Value m_spin_set_limits(Call& c) {
  PartState* s = state_of(c, "CvpBaseSpinbutton:SetNumLimits");
  if (!s) return Value::logical(false);
  // Equal limits are allowed and pin the number to one value; a lower limit above the upper one is
  // refused, and the old range stays.
  if (!c.arg(1).is_num() || !c.arg(2).is_num() || c.arg(1).as_num() > c.arg(2).as_num()) {
    raise_arg("CvpBaseSpinbutton:SetNumLimits", c.args(), err::arg_value);
    return Value::logical(false);
  }
  SpinState& st = spin_of(*s);
  st.min = static_cast<int64_t>(std::clamp(c.arg(1).as_num(), -9e15, 9e15));
  st.max = static_cast<int64_t>(std::clamp(c.arg(2).as_num(), -9e15, 9e15));
  // Must come after both limits are stored, since spin_value and spin_text read them. A field
  // showing "80" that gets the range 0 to 50 shows "50" from here on.
  st.text = spin_text(c.self(), st, spin_value(st));
  repaint(c.self());
  return Value::logical(true);
}

// One step up or down; past a limit the number wraps to the other one and the
// Master spin button (when there is one) takes a step the same way, else it stops.
Value spin_step(Call& c, int step, std::string_view operation) {
  // The step starts from the fitted number: a typed "250" with an upper limit of 100 counts as
  // 100, so a step up gives 101 and runs past the limit.
  PartState* s = state_of(c, operation);
  if (!s) return c.self();
  SpinState& st = spin_of(*s);
  int64_t n = spin_value(st) + step;
  const Value master = member(c.self(), msg::Master);
  if (n > st.max || n < st.min) {
    // This is a carry, as on a counter. With a range of 0 to 59 at 59, a step up shows 0 and sends
    // SpinUp to the Master, which may carry on to a Master of its own. A Master that is no
    // initialised part, or lacks the method, is passed over and the number stays at the limit.
    if (part_state(master) && is_method(master, step > 0 ? msg::SpinUp : msg::SpinDown)) {
      n = step > 0 ? st.min : st.max;
      send(master, step > 0 ? msg::SpinUp : msg::SpinDown);
    } else {
      n = std::clamp(n, st.min, st.max);
    }
  }
  st.text = spin_text(c.self(), st, n);
  st.caret = st.anchor = static_cast<int>(st.text.size());
  slot(c.self(), msg::changed) = Value::logical(true);
  repaint(c.self());
  return c.self();
}

Value m_spin_up(Call& c) { return spin_step(c, 1, "CvpBaseSpinbutton:SpinUp"); }
Value m_spin_down(Call& c) { return spin_step(c, -1, "CvpBaseSpinbutton:SpinDown"); }

// Keyboard(nKey): the up and down arrows spin; the rest as the SLE takes it.
Value m_spin_keyboard(Call& c) {
  // The arrows are tested before the SLE's keyboard code, which leaves them to CvpWindow; both
  // send the part the same messages as a click on its arrows.
  const int64_t k = c.arg(1).as_int();
  if (k == key::up) return send(c.self(), msg::SpinUp);
  if (k == key::down) return send(c.self(), msg::SpinDown);
  return m_sle_keyboard(c);
}

// KillInputFocus(): the runtime sends it when the field loses the focus; the
// text shows the number it stands for again (within the limits).
Value m_spin_kill_input_focus(Call& c) {
  if (PartState* s = part_state(c.self())) invalidate_part(*s);
  return c.self();
}

void define_spin(ClassBuilder& b) {
  // Deriving from the SLE brings in its marking methods, members and drop refusal; the methods
  // below with the same names take the place of the SLE's.
  b.inherit(sle_class());
  b.var("PadWithZeros");
  b.var("Master");
  b.method("Init", m_spin_init);
  b.method("EditBuffer", m_spin_edit_buffer);
  b.method("SetData", m_spin_set_data);
  b.method("GetData", m_spin_edit_buffer);
  b.method("SetNumLimits", m_spin_set_limits);
  b.method("SpinUp", m_spin_up);
  b.method("SpinDown", m_spin_down);
  b.method("Keyboard", m_spin_keyboard);
  b.method("KillInputFocus", m_spin_kill_input_focus);
}

// --- CvpBaseCombobox ------------------------------------------------------------------

struct ComboState : EditState {
  std::vector<std::string> items;
  // -1 while nothing has been chosen. Typing or setting a text leaves it as it is, so the text
  // shown need not be that of the selected item.
  int selected = -1;  // 0-based
  bool dropped = false;
  // Stays 0 until the window is created, and also if creating the child fails, so it is tested
  // before use.
  uint32_t edit = 0;  // the edit child window
};

ComboState& combo_of(PartState& s) { return extra<ComboState>(s); }

// The part's rectangle covers the closed box and the list together. At 120 x 120 the box takes y 0
// to 22 and the list 22 to 120; a part lower than 22 pixels is all box.
raster::Rect combo_box_rect(const raster::Rect& all) {
  return {all.left, all.top, all.right, std::min(all.bottom, all.top + kComboBoxHeight)};
}
raster::Rect combo_list_rect(const raster::Rect& all) { return {all.left, all.top + kComboBoxHeight, all.right, all.bottom}; }

// Used for painting the list and for finding the clicked item, so both work from the same layout
// settings.
raster::ListLook combo_list_look(const ComboState& st, const std::vector<std::u32string>& items,
                                 const std::vector<int>& sel) {
  raster::ListLook look;
  look.items = items;
  look.selected = sel;
  look.caret = st.selected;
  return look;
}

void select_combo_item(const Value& part, ComboState& st, int i) {
  // A position outside the list is ignored before anything changes, so no event is posted for it.
  if (i < 0 || i >= static_cast<int>(st.items.size())) return;
  st.selected = i;
  st.text = st.items[static_cast<size_t>(i)];
  st.caret = st.anchor = static_cast<int>(st.text.size());
  // The edit child is a window of its own, so marking the part dirty is not enough to redraw the
  // text.
  if (st.edit) windows::invalidate(st.edit);
  repaint(part);
  // The event carries the position counted from 1, as AddItem and GetItem count. It is posted even
  // when the item was already the selected one.
  post_part_event(event::item_selected, Value::integer(i + 1), Value(), part);
}

const PartKind& combo_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseCombobox",
      .window_class = "ComboBox",
      .width = 120,
      .height = 120,
      .paint = [](PartState& s, raster::Surface& surface) {
        ComboState& st = combo_of(s);
        const raster::Rect all = surface.bounds();
        raster::fill_rect(surface, all, face_pixel(s));
        raster::ComboLook look;
        look.edit.text = {};  // the edit child shows the text
        raster::paint_combo_box(surface, combo_box_rect(all), look, colors());
        if (st.dropped) {
          std::vector<std::u32string> items;
          for (const std::string& t : st.items) items.push_back(text_of(t));
          const std::vector<int> sel = st.selected >= 0 ? std::vector<int>{st.selected} : std::vector<int>{};
          raster::paint_list_box(surface, combo_list_rect(all), combo_list_look(st, items, sel), colors());
        }
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        if (m.msg != wm::lbuttondown) return std::nullopt;
        ComboState& st = combo_of(s);
        const Value part = s.self();
        const raster::Point at = lparam_point(m.lparam);
        const raster::Rect all = client_bounds(s);
        set_app_focus(part);
        // In the closed box only the drop button toggles the list; elsewhere a click just takes
        // the focus. Clicks on the edit child go to that window's own procedure below.
        if (at.y < kComboBoxHeight) {
          if (at.x >= raster::combo_button_rect(combo_box_rect(all)).left) st.dropped = !st.dropped;
        } else if (st.dropped) {
          // Blank strings of the right count stand in for the items here, as the lookup is given
          // their number but not their texts. A click in the open list closes it whether or not it
          // hit an item.
          std::vector<std::u32string> items(st.items.size());
          const raster::ListLook look = combo_list_look(st, items, {});
          select_combo_item(part, st, raster::list_item_at(combo_list_rect(all), look, at.y));
          st.dropped = false;
        }
        repaint(part);
        return std::nullopt;
      },
      .created = [](PartState& s) {
        ComboState& st = combo_of(s);
        const raster::Rect all = client_bounds(s);
        const raster::Rect box = combo_box_rect(all);
        const raster::Rect button = raster::combo_button_rect(box);
        windows::WindowParams p;
        p.class_name = "Edit";
        p.style = windows::kWsChild | windows::kWsVisible;
        // The child sits 2 pixels inside the box and ends where the drop button begins; for the
        // 22-pixel box it runs from y 2 to 20. The max calls keep its rectangle from turning
        // inside out in a very small part.
        p.rect = {2, 2, std::max(2, button.left), std::max(2, box.bottom - 2)};
        p.parent = s.hwnd;
        st.edit = windows::create_window(p);
        if (!st.edit) return;
        ObjectData* object = s.object;
        // The child keeps no text of its own: the procedure looks up the combo's state at each
        // message and draws or edits that. It holds a bare pointer to the object, so the object
        // must still exist whenever the child gets a message; if the part has no state, the
        // message is passed on.
        windows::push_message_proc(st.edit, [object](const windows::Message& m, const windows::NextProc& next) {
          const Value part = Value::object(Rc<ObjectData>(object));
          PartState* ps = part_state(part);
          if (!ps) return next(m);
          ComboState& cs = combo_of(*ps);
          if (m.msg == wm::paint) {
            if (auto surface = windows::window_surface(m.hwnd)) {
              const std::u32string text = text_of(cs.text);
              raster::EditLook look = edit_look(*ps, cs, text);
              // The child counts as focused when the focus is on it or on the combo itself, since
              // keys sent to the combo edit this text.
              look.focused = windows::focus_window() == m.hwnd || has_focus(*ps);
              look.sunken = false;
              raster::paint_edit(*surface, surface->bounds(), look, colors());
            }
            // Done even when there was no surface to draw on, because a window left dirty is asked
            // to paint again.
            windows::validate(m.hwnd);
            return 0;
          }
          if (m.msg == wm::lbuttondown) {
            set_app_focus(part);
            cs.caret = cs.anchor = caret_at(cs, lparam_point(m.lparam), false, 0);
            windows::invalidate(m.hwnd);
            return 0;
          }
          if (m.msg == wmc::cuebanner) {
            take_cue_banner(cs, m);
            windows::invalidate(m.hwnd);
            return 1;
          }
          return next(m);
        });
      },
      .sub_hwnd = [](PartState& s, int n) -> uint32_t { return n == 1 ? combo_of(s).edit : s.hwnd; },
  });
  return kind;
}

Value m_combo_init(Call& c) {
  slot(c.self(), msg::CueBanner) = Value::str("");
  init_entry_members(c.self(), 256);
  // If the created hook has already run, the state exists and this only finds it, so the edit
  // child's handle is kept.
  combo_of(init_part(c, combo_kind()));
  return c.self();
}

ComboState* combo_state(const Call& c, std::string_view operation) {
  PartState* s = state_of(c, operation);
  return s ? &combo_of(*s) : nullptr;
}

// The text is drawn by the child and the box and list by the part, so a change of the text has to
// mark both windows dirty.
void combo_changed(const Value& part, const ComboState& st) {
  if (st.edit) windows::invalidate(st.edit);
  repaint(part);
}

// AddItem(cText): appends an item; answers its position (0 for no text).
Value m_combo_add_item(Call& c) {
  ComboState* st = combo_state(c, "CvpBaseCombobox:AddItem");
  if (!st) return Value::integer(0);
  if (!c.arg(1).is_str()) {
    raise_arg("CvpBaseCombobox:AddItem", c.args());
    return Value::integer(0);
  }
  // The item goes to the end, so the positions handed out before and the selected index stay
  // valid. Equal texts are kept as separate items.
  st->items.push_back(c.arg(1).as_str());
  repaint(c.self());
  return Value::integer(static_cast<int64_t>(st->items.size()));
}

Value m_combo_num_items(Call& c) {
  ComboState* st = combo_state(c, "CvpBaseCombobox:NumItems");
  return Value::integer(st ? static_cast<int64_t>(st->items.size()) : 0);
}

Value m_combo_get_item(Call& c) {
  ComboState* st = combo_state(c, "CvpBaseCombobox:GetItem");
  const int64_t i = c.arg(1).as_int();
  // Positions count from 1. A value that is no number or lies out of range gives NIL and raises no
  // error.
  if (!st || !c.arg(1).is_num() || i < 1 || i > static_cast<int64_t>(st->items.size())) return Value();
  return Value::str(st->items[static_cast<size_t>(i - 1)]);
}

// SetData(x): a number selects that item (its text shown), a text is shown as it is.
Value m_combo_set_data(Call& c) {
  ComboState* st = combo_state(c, "CvpBaseCombobox:SetData");
  if (!st) return Value::logical(false);
  const Value v = c.arg(1);
  if (v.is_num()) {
    const int64_t i = v.as_int();
    if (i < 1 || i > static_cast<int64_t>(st->items.size())) {
      raise_arg("CvpBaseCombobox:SetData", c.args(), err::arg_value);
      return Value::logical(false);
    }
    // Selecting by number posts no event, unlike a click or an arrow key, and set_text leaves the
    // caret at the start and not at the end.
    st->selected = static_cast<int>(i - 1);
    // The item's text is not cut to BufferLength. If it is longer, it is shown whole and typing
    // adds nothing until enough has been erased.
    set_text(c.self(), *st, st->items[static_cast<size_t>(i - 1)], 1 << 20);
  } else if (v.is_str()) {
    set_text(c.self(), *st, v.as_str(), buffer_limit(c.self(), 256));
  } else if (!v.is_nil()) {
    raise_arg("CvpBaseCombobox:SetData", c.args());
    return Value::logical(false);
  }
  combo_changed(c.self(), *st);
  return Value::logical(true);
}

// Keyboard(nKey): the up and down arrows select the previous or next item;
// editing keys edit the text.
Value m_combo_keyboard(Call& c) {
  PartState* s = part_state(c.self());
  if (!s) return c.self();
  ComboState& st = combo_of(*s);
  const int64_t k = c.arg(1).as_int();
  if (k == key::down || k == key::up) {
    // With nothing selected the index is -1, so Down gives 0 and Up gives -2, raised to 0: either
    // key picks the first item. At the last item Down stays there and posts the event again.
    select_combo_item(c.self(), st, std::clamp(st.selected + (k == key::down ? 1 : -1), 0,
                                               static_cast<int>(st.items.size()) - 1));
    combo_changed(c.self(), st);
    return c.self();
  }
  const Value r = edit_keyboard(c, false, 256);
  // edit_keyboard marks only the part dirty; this also redraws the edit child, where the typed
  // text appears.
  combo_changed(c.self(), st);
  return r;
}

void define_combo(ClassBuilder& b) {
  define_entry(b, m_combo_init, m_combo_set_data, m_combo_keyboard);
  b.var("CueBanner");
  b.method("AddItem", m_combo_add_item);
  b.method("NumItems", m_combo_num_items);
  b.method("GetItem", m_combo_get_item);
}

}  // namespace

Value sle_class() {
  sle_kind();
  return class_function("CvpBaseSLE", define_sle);
}
Value mle_class() {
  mle_kind();
  return class_function("CvpBaseMLE", define_mle);
}
Value spinbutton_class() {
  // The kind is registered first; define_spin then asks for the SLE's class, so the base class is
  // there when this one is built.
  spin_kind();
  return class_function("CvpBaseSpinbutton", define_spin);
}
Value combobox_class() {
  combo_kind();
  return class_function("CvpBaseCombobox", define_combo);
}

}  // namespace cvn::gui
