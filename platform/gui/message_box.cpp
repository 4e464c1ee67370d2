// The dialog driver of ConfirmBox and MsgBox (scripted answers, the record of
// every box) and the boxes on the desktop of a GUI program, Alert's too.
#include "platform/gui/message_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/observation_log.h"
#include "platform/runtime/object.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/key_codes.h"
#include "platform/runtime/no_input.h"
#include "platform/screen/alert.h"
#include "platform/screen/keyboard.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

// Answers message boxes in one of three ways: from a queue of scripted answers, with a real box on
// the desktop of a GUI program, or, with neither, by recording the box and raising the no-input
// error. show_dialog picks the way for CONFIRMBOX and MSGBOX, while desktop_alert goes straight to
// show_on_desktop and uses no scripted answer. A shown box is one OpenBox shared by its window
// procedures and the wait loop, which normally ends once an answer is set. A box whose wait broke
// off stays listed until reset_dialogs destroys its window.
struct Driver {
  std::mutex mutex;
  // Consumed from the front in the order pushed, one for each box that show_dialog handles;
  // guarded by mutex.
  std::deque<int> answers;
  ObservationLog<DialogBox> boxes;  // its own lock
};

Driver& driver() {
  static auto* d = new Driver;  // never destroyed: owners in the record may outlive static teardown
  return *d;
}

void record(const DialogBox& box) { driver().boxes.add(box); }

const char* set_name(int set) {
  switch (set) {
    case buttons::ok: return "OK";
    case buttons::ok_cancel: return "OK, Cancel";
    case buttons::abort_retry_ignore: return "Abort, Retry, Ignore";
    case buttons::yes_no_cancel: return "Yes, No, Cancel";
    case buttons::yes_no: return "Yes, No";
    case buttons::retry_cancel: return "Retry, Cancel";
    default: return "?";
  }
}

// Reports a scripted answer that is no button of the box's set. The error carries both numbers as
// arguments, and the button names for its message.
void refuse_answer(const DialogBox& box, int a) {
  raise({err::box_answer_no_button, a, set_name(box.buttons)},
        {.operation = box.routine,
         .args = Value::array({Value::integer(a), Value::integer(box.buttons)}),
         .can_default = true});

}

// NIL passes as an omitted argument; any other wrong type is refused before a conversion is tried.
bool optional_str(const Value& v) { return v.is_nil() || v.is_str(); }
bool optional_num(const Value& v) { return v.is_nil() || v.is_num(); }

Value fn_confirmbox(Call& c) {
  Value owner = c.arg(1), text = c.arg(2), title = c.arg(3), set = c.arg(4), style = c.arg(5);
  if (!(owner.is_nil() || owner.is_object()) || !optional_str(text) || !optional_str(title) || !optional_num(set) ||
      !optional_num(style)) {
    raise_args_of("CONFIRMBOX", c);
    return Value::integer(answer::none);
  }
  const int64_t n = set.as_int();
  // The range is tested on the 64-bit value, before the cast to int: 4294967297 would otherwise
  // narrow to 1 and pass as a button set.
  if (n < buttons::ok || n > buttons::retry_cancel) {
    raise_args_of("CONFIRMBOX", c, err::arg_value);
    return Value::integer(answer::none);
  }
  return Value::integer(confirm_box(owner, text.as_str(), title.as_str(), static_cast<int>(n),
                                    static_cast<int>(std::clamp<int64_t>(style.as_int(), INT32_MIN, INT32_MAX))));
}

Value fn_msgbox(Call& c) {
  Value text = c.arg(1), title = c.arg(2);
  // Unlike in CONFIRMBOX, the text is required here: NIL raises the argument error.
  if (!text.is_str() || !optional_str(title)) return raise_args_of("MSGBOX", c);
  msg_box(text.as_str(), title.as_str());
  return Value();
}

// ---- boxes on the desktop -------------------------------------------------------

namespace r = windows::raster;

constexpr int kAppTypeGui = 3;
bool gui_program() { return environment().app_type == kAppTypeGui; }

constexpr uint32_t kBmClick = 0x00F5;  // a button's click, sent
constexpr uint32_t kWsPopup = 0x80000000u, kWsCaption = 0x00C00000u, kBsDefPushButton = 0x1;

// Metrics of lay_out_box (message_box.h).
constexpr int kFontPixels = 13, kFrame = 2, kMargin = 12, kIconSide = 32, kButtonWidth = 75, kButtonHeight = 23,
              kButtonGap = 6, kButtonPad = 16, kBottomMargin = 10, kMinWidth = 160;
constexpr uint32_t kTextFlags = windows::dt::wordbreak | windows::dt::noprefix | windows::dt::expandtabs;
constexpr uint32_t kCaptionFlags = windows::dt::center | windows::dt::vcenter | windows::dt::singleline;
// System colours by COLOR_* index.
constexpr int kActiveCaption = 2, kInactiveCaption = 3, kCaptionText = 9, kInactiveCaptionText = 19;

uint32_t sys_pixel(int index) { return r::pixel_of(windows::sys_colors()[static_cast<size_t>(index)]); }

// The program's 8-bit texts are code page 850, as the library's own are.
std::u32string text_of(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // The cast keeps a byte such as 0x81 from becoming negative where char is signed.
  for (char ch : bytes) out.push_back(windows::to_utf16(windows::CodePage::Oem850, static_cast<uint8_t>(ch)));
  return out;
}

std::shared_ptr<const r::Font> box_font() { return r::Font::at(kFontPixels); }

// A caption's width without its mnemonic marks.
int caption_width(const r::Font& font, const std::string& caption) {
  // With calcrect the text is only measured, so a 1 x 1 surface is enough. Leaving out noprefix is
  // what makes "&" count as a mark and not as a character.
  std::optional<r::Surface> s = r::Surface::create(1, 1);
  const auto m = windows::draw_text(*s, font, text_of(caption), {0, 0, 4096, 64},
                                    windows::dt::singleline | windows::dt::calcrect, {});
  return m.rect ? m.rect->width() : 0;
}

// The letter after a single "&", upper case; 0 when none.
unsigned char mnemonic_of(const std::string& caption) {
  // The loop stops one short of the end, so a trailing "&" marks nothing, and "&&" is skipped as a
  // literal ampersand: "R&&D &Now" gives 'N'.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
  }
  return 0;
}

// What Esc answers for a button set: Cancel where the set has it, OK for a lone OK.
std::optional<int> escape_of(int set) {
  if (is_button_of(set, answer::cancel)) return answer::cancel;
  if (set == buttons::ok) return answer::ok;
  // Sets such as Yes/No have no escape answer, so Esc leaves their box waiting.
  return std::nullopt;
}

// One box while it is shown: what painting and the buttons' procedures share.
struct OpenBox {
  DesktopBox box;
  BoxLayout layout;
  uint32_t window = 0;
  uint32_t previous_foreground = 0;  // active again when the box goes
  uint32_t disabled_owner = 0;       // the top-level window the box disabled
  std::vector<uint32_t> button_windows;
  // Index of the button that Enter and the space bar answer with; it starts at the first one.
  int focused = 0;
  // Index of the button held down by the pointer, -1 when none.
  int pressed = -1;
  // Set by a button, a key or the timeout. Empty means still waiting, which differs from 0, the
  // answer an Alert gets for Esc or a timeout.
  std::optional<int> answer;
};

// Boxes left on the desktop unanswered, oldest first (a new box goes below them).
struct OpenBoxes {
  std::mutex mutex;
  // A box is listed as soon as it is shown, so one still waiting counts here too, and place()
  // keeps clear of it.
  std::vector<std::shared_ptr<OpenBox>> boxes;
};
OpenBoxes& open_boxes() {
  static auto* o = new OpenBoxes;  // never destroyed: boxes may be open at exit
  return *o;
}

void paint_icon(r::Surface& s, const r::Rect& at, int icon) {
  if (icon == 0) return;
  const int cx = at.left + kIconSide / 2, cy = at.top + kIconSide / 2;
  std::vector<r::Point> shape;
  uint32_t fill = 0, ink = 0xFFFFFF;
  char32_t glyph = U'i';
  if (icon == icon::warning) {
    shape = {{cx, at.top + 1}, {at.right - 1, at.bottom - 2}, {at.left + 1, at.bottom - 2}};
    fill = r::rgb_pixel(255, 204, 0);
    ink = 0;
    glyph = U'!';
  } else {
    // Thirty-two points in steps of a sixteenth of pi at radius 15.5 make a disc that fills the
    // icon square.
    for (int i = 0; i < 32; ++i) {
      const double a = i * 3.14159265358979 / 16;
      shape.push_back({cx + static_cast<int>(std::lround(15.5 * std::cos(a))),
                       cy + static_cast<int>(std::lround(15.5 * std::sin(a)))});
    }
    // An icon number other than 0, warning, stop or question gets the blue disc with an "i".
    fill = icon == icon::stop ? r::rgb_pixel(204, 0, 0) : r::rgb_pixel(0, 64, 192);
    glyph = icon == icon::stop ? U'X' : icon == icon::question ? U'?' : U'i';
  }
  r::fill_polygon(s, shape, fill);
  if (auto big = r::Font::at(22)) {
    const std::u32string g(1, glyph);
    const int top = icon == icon::warning ? at.top + 8 : cy - big->height() / 2;
    big->draw(s, cx - big->measure(g) / 2, top, g, ink, at);
  }
}

// Runs directly from open() and on every WM_PAINT. The active state is read at paint time, so the
// title bar changes colour only when the box is painted again.
void paint_box(const OpenBox& b) {
  std::shared_ptr<r::Surface> s = windows::window_surface(b.window);
  std::shared_ptr<const r::Font> font = box_font();
  if (!s || !font) return;
  const r::SysColors& colors = windows::sys_colors();
  r::fill_rect(*s, s->bounds(), sys_pixel(r::sys::btn_face));
  r::draw_edge(*s, s->bounds(), r::edge::raised_outer | r::edge::raised_inner,
               r::edge::left | r::edge::top | r::edge::right | r::edge::bottom, colors);
  const BoxLayout& l = b.layout;
  const bool active = windows::foreground_window() == b.window;
  r::fill_rect(*s, l.title_bar, sys_pixel(active ? kActiveCaption : kInactiveCaption));
  const r::Rect title_text{l.title_bar.left + 4, l.title_bar.top, l.title_bar.right - 4, l.title_bar.bottom};
  windows::draw_text(*s, *font, text_of(b.box.title), title_text,
                     windows::dt::vcenter | windows::dt::singleline | windows::dt::noprefix,
                     {sys_pixel(active ? kCaptionText : kInactiveCaptionText), 0, false});
  paint_icon(*s, l.icon, b.box.icon);
  windows::draw_text(*s, *font, text_of(b.box.text), l.text, kTextFlags, {sys_pixel(r::sys::window_text), 0, false});
}

void paint_button(const OpenBox& b, int i) {
  std::shared_ptr<r::Surface> s = windows::window_surface(b.button_windows[static_cast<size_t>(i)]);
  std::shared_ptr<const r::Font> font = box_font();
  if (!s || !font) return;
  const r::SysColors& colors = windows::sys_colors();
  const bool focused = b.focused == i, pressed = b.pressed == i;
  r::fill_rect(*s, s->bounds(), sys_pixel(r::sys::btn_face));
  r::Rect face = s->bounds();
  if (focused) {  // the default button: a frame around the edge
    r::draw_edge(*s, face, r::edge::raised_outer, r::edge::left | r::edge::top | r::edge::right | r::edge::bottom |
                                                      r::edge::mono, colors);
    // The face shrinks by one pixel so that its own edge does not overwrite the frame just drawn.
    face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  }
  const uint32_t sides = r::edge::left | r::edge::top | r::edge::right | r::edge::bottom;
  r::draw_edge(*s, face, pressed ? r::edge::sunken_outer | r::edge::sunken_inner : r::edge::raised_outer | r::edge::raised_inner,
               sides, colors);
  r::Rect caption = s->bounds();
  // The caption moves one pixel right and down with the sunken face.
  if (pressed) caption = {caption.left + 1, caption.top + 1, caption.right + 1, caption.bottom + 1};
  windows::draw_text(*s, *font, text_of(b.box.buttons[static_cast<size_t>(i)].caption), caption, kCaptionFlags,
                     {sys_pixel(r::sys::btn_text), 0, false});
  if (focused) r::draw_focus_rect(*s, {4, 4, s->width() - 4, s->height() - 4});
}

void set_focus(OpenBox& b, int i) {
  const int old = b.focused;
  // The index must change before the painting, because paint_button compares against it: the first
  // call then removes the old focus frame and the second draws the new one.
  b.focused = i;
  paint_button(b, old);
  paint_button(b, i);
}

r::Point client_point(uint32_t lparam) {
  // The casts to int16_t restore the sign of points left of or above the window: 0x0005FFFF gives
  // {-1, 5}.
  return {static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>(lparam >> 16)};
}

// A button's procedure: a press and a release inside it (or BM_CLICK) answer.
int32_t button_proc(const std::shared_ptr<OpenBox>& b, int i, const windows::Message& m,
                    const windows::NextProc& next) {
  // The procedure only stores the answer. Closing the window is left to the loop in
  // show_on_desktop, which looks at the answer after each wait.
  switch (m.msg) {
    case windows::wm::paint:
      paint_button(*b, i);
      // Clears the dirty rectangle; without this the window would be sent WM_PAINT again before
      // the next wait.
      windows::validate(m.hwnd);
      return 0;
    case windows::wm::lbuttondown:
    // The second press of a quick pair arrives as a double click and has to count as a press too.
    case windows::wm::lbuttondblclk:
      b->pressed = i;
      paint_button(*b, i);
      return 0;
    case windows::wm::lbuttonup: {
      // Read before pressed is cleared. A release answers only if the press began on this button
      // and the point is still inside: on a 75 x 23 button, x 0..74 and y 0..22.
      const bool was = b->pressed == i;
      b->pressed = -1;
      const r::Point p = client_point(m.lparam);
      const r::Rect& at = b->layout.buttons[static_cast<size_t>(i)];
      if (was && p.x >= 0 && p.y >= 0 && p.x < at.width() && p.y < at.height())
        b->answer = b->box.buttons[static_cast<size_t>(i)].answer;
      paint_button(*b, i);
      return 0;
    }
    case kBmClick:
      b->answer = b->box.buttons[static_cast<size_t>(i)].answer;
      return 0;
    default: return next(m);
  }
}

// Moves a new box below the lowest box still open where the desktop has room.
void place(BoxLayout& l, const r::Rect& desktop) {
  OpenBoxes& o = open_boxes();
  std::lock_guard lock(o.mutex);
  // Only boxes that overlap the new one's centred position count; -1 means that none does.
  int below = -1;
  for (const auto& b : o.boxes)
    if (!r::intersect(b->layout.window, l.window).empty()) below = std::max(below, b->layout.window.bottom);
  if (below < 0) return;
  const int top = below + kMargin, h = l.window.height();
  // Without room below, the box keeps its centred place and covers the others. With an open box
  // ending at 300, a new one 100 high goes to 312..412 if the desktop reaches that far.
  if (top + h > desktop.bottom) return;
  // Only the window rectangle moves; the rest of the layout is relative to the window and stays
  // valid.
  l.window = {l.window.left, top, l.window.right, top + h};
}

// Makes the box's windows and paints them; false when the window system refuses.
bool open(const std::shared_ptr<OpenBox>& b) {
  uint32_t owner = b->box.owner;  // its top-level window owns the box
  // Climbs from a child part to its top-level window. An unknown handle ends the loop at once and
  // is dropped by the is_window test below.
  while (const auto p = windows::window_params(owner)) {
    if (!p->parent) break;
    owner = p->parent;
  }
  if (!windows::is_window(owner)) owner = 0;
  b->window = windows::create_window({"#32770", b->box.title, kWsPopup | kWsCaption | windows::kWsVisible, 0,
                                      b->layout.window, 0, owner, 0});
  if (!b->window) return false;
  // The owner takes no input while the box waits.
  if (owner && windows::is_window_enabled(owner)) {
    windows::enable_window(owner, false);
    // Noted only when this box did the disabling. An owner already disabled, for example by an
    // earlier box, is therefore not enabled when this one closes.
    b->disabled_owner = owner;
  }
  // The box is the active window while it waits; the one before shows inactive.
  b->previous_foreground = windows::foreground_window();
  // The previous foreground window has to be read before this call replaces it.
  windows::set_foreground_window(b->window);
  if (b->previous_foreground) windows::invalidate(b->previous_foreground);
  // The procedure holds its own shared pointer, so the box's state lives as long as the procedure
  // does.
  windows::push_message_proc(b->window, [b](const windows::Message& m, const windows::NextProc& next) -> int32_t {
    if (m.msg != windows::wm::paint) return next(m);
    paint_box(*b);
    windows::validate(m.hwnd);
    return 0;
  });
  paint_box(*b);
  for (size_t i = 0; i < b->box.buttons.size(); ++i) {
    // The first button gets the default style, in step with focused starting at 0.
    const uint32_t style = windows::kWsChild | windows::kWsVisible | (i == 0 ? kBsDefPushButton : 0);
    const uint32_t h = windows::create_window({"Button", b->box.buttons[i].caption, style, 0, b->layout.buttons[i],
                                               b->window, 0, static_cast<uint32_t>(b->box.buttons[i].answer)});
    if (!h) {
      // The box is not in the open list yet, so a failure here has to take down the window and
      // enable the owner itself.
      windows::destroy_window(b->window);
      if (b->disabled_owner) windows::enable_window(b->disabled_owner, true);
      return false;
    }
    // Must come before paint_button, which finds the window by this index; handles, captions and
    // layout rectangles share one order.
    b->button_windows.push_back(h);
    const int index = static_cast<int>(i);
    windows::push_message_proc(h, [b, index](const windows::Message& m, const windows::NextProc& next) {
      return button_proc(b, index, m, next);
    });
    paint_button(*b, index);
  }
  return true;
}

// A key of the modal loop: answers the box, moves the focus or does nothing.
void on_key(OpenBox& b, const screen::Key& k) {
  // Never zero, since show_on_desktop gives a box without buttons an OK; the remainders and the
  // index below depend on it.
  const int n = static_cast<int>(b.box.buttons.size());
  if (k.code == key::enter || k.code == ' ') {
    b.answer = b.box.buttons[static_cast<size_t>(b.focused)].answer;
  } else if (k.code == key::esc) {
    // An empty escape leaves the answer empty, so the key has no effect.
    b.answer = b.box.escape;
  } else if (k.event == key::tab || k.event == event_key::right || k.event == event_key::down) {
    set_focus(b, (b.focused + 1) % n);
  } else if (k.event == event_key::sh_tab || k.event == event_key::left || k.event == event_key::up) {
    // Adding n keeps the value from going negative: with three buttons, 0 steps back to (0 + 3 -
    // 1) % 3 = 2.
    set_focus(b, (b.focused + n - 1) % n);
  } else if (k.code > ' ' && k.code < 256) {
    unsigned char c = static_cast<unsigned char>(k.code);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    // The first button with the letter wins. A caption without a mark yields 0, which cannot match
    // because only codes above the space get here.
    for (const BoxButton& button : b.box.buttons)
      if (mnemonic_of(button.caption) == c) {
        b.answer = button.answer;
        break;
      }
  }
}

void forget_open(const std::shared_ptr<OpenBox>& b) {
  OpenBoxes& o = open_boxes();
  std::lock_guard lock(o.mutex);
  o.boxes.erase(std::remove(o.boxes.begin(), o.boxes.end(), b), o.boxes.end());
}

void close_open_boxes() {
  // The list is taken over under the lock and the windows are destroyed after it is released, so
  // nothing that sets off runs while the mutex is held.
  std::vector<std::shared_ptr<OpenBox>> boxes;
  {
    OpenBoxes& o = open_boxes();
    std::lock_guard lock(o.mutex);
    boxes.swap(o.boxes);
  }
  for (const auto& b : boxes) windows::destroy_window(b->window);
}

// A GUI program's Alert: its message lines (";" breaks them) and its choices as
// buttons, each with its first letter underlined; Esc answers 0.
std::optional<int> desktop_alert(std::string_view message, const std::vector<std::string>& choices, double seconds) {
  // An empty result tells the caller that no box was shown, whereas 0 is an answer.
  if (!gui_program()) return std::nullopt;
  DesktopBox box;
  box.routine = "ALERT";
  for (char ch : message) box.text += ch == ';' ? '\r' : ch;
  for (size_t i = 0; i < choices.size(); ++i) {
    // The mark goes before the first character that is not a space, and later ampersands are
    // doubled to show as themselves: "R&D" becomes "&R&&D".
    std::string caption;
    bool marked = false;
    for (char ch : choices[i]) {
      if (!marked && ch != ' ') {
        caption += '&';
        marked = true;
      }
      caption += ch;
      if (ch == '&') caption += '&';
    }
    // Choices answer from 1 up, which keeps 0 free for Esc, a timeout and a box that got no
    // answer.
    box.buttons.push_back({caption, static_cast<int>(i) + 1});
  }
  box.escape = 0;
  box.seconds = seconds;
  return show_on_desktop(box).value_or(0);
}

}  // namespace

// Has to agree with is_button_of. Captions without "&" cannot be picked by a letter key, and an
// unknown set falls back to a lone OK.
std::vector<BoxButton> buttons_of(int set) {
  switch (set) {
    case buttons::ok_cancel: return {{"OK", answer::ok}, {"Cancel", answer::cancel}};
    case buttons::abort_retry_ignore:
      return {{"&Abort", answer::abort}, {"&Retry", answer::retry}, {"&Ignore", answer::ignore}};
    case buttons::yes_no_cancel: return {{"&Yes", answer::yes}, {"&No", answer::no}, {"Cancel", answer::cancel}};
    case buttons::yes_no: return {{"&Yes", answer::yes}, {"&No", answer::no}};
    case buttons::retry_cancel: return {{"&Retry", answer::retry}, {"Cancel", answer::cancel}};
    default: return {{"OK", answer::ok}};
  }
}

// Works from the inside out: text and buttons are measured first, the box's size follows from
// them, and only then can the title bar's right edge and the buttons be placed. Everything but
// l.window is relative to the box's top left corner. Without a font the layout still comes out,
// with a 13-pixel title line and no measured text.
BoxLayout lay_out_box(const DesktopBox& box, r::Rect desktop) {
  BoxLayout l;
  std::shared_ptr<const r::Font> font = box_font();
  const int line = font ? font->height() : kFontPixels;
  const int inner_left = kFrame + 1;
  // The right edge stays 0 until the width is known further down.
  l.title_bar = {inner_left, kFrame + 1, 0, kFrame + 1 + line + 4};
  const int content_top = l.title_bar.bottom + kMargin;
  const int text_left = kFrame + kMargin + (box.icon ? kIconSide + kMargin : 0);
  // Text wraps at five eighths of the desktop, 400 pixels of 640, but never at less than 96.
  const int wrap = std::max(desktop.width() * 5 / 8, 8 * kMargin);
  r::Rect text{text_left, content_top, text_left, content_top};
  if (font && !box.text.empty()) {
    auto s = r::Surface::create(1, 1);
    const auto m = windows::draw_text(*s, *font, text_of(box.text), {text_left, content_top, text_left + wrap, content_top},
                                      kTextFlags | windows::dt::calcrect, {});
    if (m.rect) text = *m.rect;
  }
  l.icon = box.icon ? r::Rect{kFrame + kMargin, content_top, kFrame + kMargin + kIconSide, content_top + kIconSide}
                    : r::Rect{};
  std::vector<int> widths;
  int row = 0;
  for (const BoxButton& b : box.buttons) {
    // A caption of 50 pixels gets the minimum of 75, one of 70 gets 86.
    widths.push_back(std::max(kButtonWidth, (font ? caption_width(*font, b.caption) : 0) + kButtonPad));
    // The gap is added from the second button on: three of 75 make 237.
    row += widths.back() + (row ? kButtonGap : 0);
  }
  const int title_w = font ? font->measure(text_of(box.title)) + 8 : 0;
  // The widest need wins: text, button row, title or the minimum. A row of 237 asks for 265, and
  // the desktop's width caps the result.
  int width = std::max({text.right + kMargin + kFrame, row + 2 * (kMargin + kFrame), title_w + 2 * (kFrame + 1), kMinWidth});
  width = std::min(width, desktop.width());
  // The buttons start below the text or the icon, whichever reaches further down.
  const int buttons_top = std::max(text.bottom, box.icon ? l.icon.bottom : content_top) + kMargin + 2;
  int height = buttons_top + kButtonHeight + kBottomMargin + kFrame;
  height = std::min(height, desktop.height());
  l.title_bar.right = width - kFrame - 1;
  l.text = {text.left, text.top, std::max(text.right, text.left), text.bottom};
  // Centres the row: (265 - 237) / 2 = 14, just the margin plus the frame.
  int x = (width - row) / 2;
  for (int w : widths) {
    l.buttons.push_back({x, buttons_top, x + w, buttons_top + kButtonHeight});
    x += w + kButtonGap;
  }
  const int left = desktop.left + (desktop.width() - width) / 2, top = desktop.top + (desktop.height() - height) / 2;
  l.window = {left, top, left + width, top + height};
  return l;
}

std::optional<int> show_on_desktop(const DesktopBox& given, uint32_t* window) {
  auto b = std::make_shared<OpenBox>();
  b->box = given;
  // Keeps the button list from being empty, which on_key relies on.
  if (b->box.buttons.empty()) b->box.buttons = buttons_of(buttons::ok);
  const r::Rect desktop = windows::desktop_rect();
  b->layout = lay_out_box(b->box, desktop);
  place(b->layout, desktop);
  if (!open(b)) {
    raise_no_input(b->box.routine);  // nothing can be shown, so nothing can answer
    return std::nullopt;
  }
  // Handed out before the wait, so the caller has the handle even if an error breaks out of the
  // loop.
  if (window) *window = b->window;
  {
    OpenBoxes& o = open_boxes();
    std::lock_guard lock(o.mutex);
    // Listed before the wait, so that a box abandoned by an error can still be found and closed by
    // reset_dialogs.
    o.boxes.push_back(b);
  }
  using Clock = std::chrono::steady_clock;
  const bool timed = b->box.seconds > 0;
  // The cap of 1e7 seconds keeps the conversion to clock ticks from overflowing: in nanoseconds
  // that is 1e16, well within 64 bits. A steady clock keeps changes of the system time out of the
  // timeout.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                         timed ? std::min(b->box.seconds, 1e7) : 0));
  // Left unanswered (still shown) when the wait fails or an error breaks out of it.
  for (;;) {
    double wait = screen::kWaitForever;
    if (timed) {
      // Computed anew in each round from the fixed deadline, so keys and pointer input do not
      // prolong the box.
      wait = std::chrono::duration<double>(deadline - Clock::now()).count();
      if (wait <= 0) {
        b->answer = 0;
        break;
      }
    }
    bool pointer = false;
    const screen::Key k = screen::take_key_or_pointer(wait, b->box.routine, pointer);
    // button_proc may have set the answer during the wait; a key must not replace it, and a
    // pointer event carries no key to handle.
    if (!b->answer && !pointer) {
      if (k.code != 0 || k.event != 0) {
        on_key(*b, k);
      } else if (timed) {
        // A wait that ends without a key goes round again while input is possible, leaving the
        // deadline to decide; with no input possible the timed box answers 0 at once.
        if (!screen::input_possible()) b->answer = 0;
      } else if (!screen::input_possible()) {
        return std::nullopt;  // the no-input error was raised and its block returned
      }
    }
    if (b->answer) break;
  }
  // Taken off the list first, so that a new box is no longer placed below one that is going away.
  forget_open(b);
  windows::destroy_window(b->window);
  // The owner and the earlier foreground window may have been destroyed during the wait, so both
  // are checked before use.
  if (windows::is_window(b->disabled_owner)) windows::enable_window(b->disabled_owner, true);
  if (windows::is_window(b->previous_foreground)) {
    windows::set_foreground_window(b->previous_foreground);
    windows::invalidate(b->previous_foreground);
  }
  return b->answer;
}

// An unknown set accepts no answer at all, although buttons_of would show an OK for it.
bool is_button_of(int set, int a) {
  switch (set) {
    case buttons::ok: return a == answer::ok;
    case buttons::ok_cancel: return a == answer::ok || a == answer::cancel;
    case buttons::abort_retry_ignore: return a == answer::abort || a == answer::retry || a == answer::ignore;
    case buttons::yes_no_cancel: return a == answer::yes || a == answer::no || a == answer::cancel;
    case buttons::yes_no: return a == answer::yes || a == answer::no;
    case buttons::retry_cancel: return a == answer::retry || a == answer::cancel;
    default: return false;
  }
}

void push_dialog_answer(int a) {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  // Not checked here: whether the answer fits is known only when a box takes it.
  d.answers.push_back(a);
}

size_t dialog_answers_left() {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  return d.answers.size();
}

int show_dialog(DialogBox box) {
  std::optional<int> scripted;
  {
    // The lock covers only the queue, so recording, raising errors and waiting for a user all
    // happen without it.
    Driver& d = driver();
    std::lock_guard lock(d.mutex);
    if (!d.answers.empty()) {
      scripted = d.answers.front();
      d.answers.pop_front();
    }
  }
  box.answer = answer::none;
  if (scripted) {
    if (!is_button_of(box.buttons, *scripted)) {
      // Recorded with no answer before the error is raised. The refused answer has already left
      // the queue, so the next box takes the one after it.
      record(box);
      refuse_answer(box, *scripted);
      return answer::none;
    }
    box.answer = *scripted;
  } else if (gui_program()) {
    // Recorded however the wait ends, also when an error breaks out of it.
    struct Shown {
      DialogBox& box;
      ~Shown() { record(box); }
    } shown{box};
    std::string text = box.text;
    // Bits 4 to 7 of the style choose the icon: a style of 0x134 passes 0x30.
    DesktopBox desk{box.routine, box.title, std::move(text), box.style & 0xF0, buttons_of(box.buttons),
                    escape_of(box.buttons)};
    desk.owner = box.owner.is_object() ? part_hwnd(box.owner) : 0;
    // Stored in box before returning, because the guard above records through its reference as the
    // function ends; the window handle gets into the record the same way.
    box.answer = show_on_desktop(desk, &box.window).value_or(answer::none);
    return box.answer;
  } else {
    record(box);  // before the error: a Break out of it must not lose the box
    raise_no_input(box.routine);
    return answer::none;
  }
  record(box);
  return box.answer;
}

int confirm_box(const Value& owner, std::string_view text, std::string_view title, int set, int style) {
  return show_dialog(DialogBox{"CONFIRMBOX", owner, std::string(text), std::string(title), set, style, 0});
}

void msg_box(std::string_view text, std::string_view title) {
  // The answer is dropped, as the set has only an OK.
  show_dialog(DialogBox{"MSGBOX", Value(), std::string(text), std::string(title), buttons::ok, 0, 0});
}

std::vector<DialogBox> dialogs() { return driver().boxes.entries(); }

void clear_dialogs() { driver().boxes.clear(); }

void reset_dialogs() {
  Driver& d = driver();
  d.boxes.clear();  // owners are released outside its lock
  {
    // Held only while the answers are cleared, so the windows below are destroyed without this
    // lock.
    std::lock_guard lock(d.mutex);
    d.answers.clear();
  }
  close_open_boxes();
}

void register_message_box_functions() {
  define_builtin("CONFIRMBOX", fn_confirmbox, 5);
  define_builtin("MSGBOX", fn_msgbox, 2);
  // The hook is set whatever the program type, since desktop_alert itself declines outside a GUI
  // program.
  screen::set_alert_display(desktop_alert);
}

}  // namespace cvn::gui
