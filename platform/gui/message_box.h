// Message boxes of GUI programs: ConfirmBox, MsgBox and a GUI program's Alert,
// answered from a script or shown as modal windows on the desktop, and the
// record of every box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/windows/raster/surface.h"

namespace cvn::gui {

// Button sets of ConfirmBox's nButtons.
namespace buttons {
inline constexpr int ok = 0;
inline constexpr int ok_cancel = 1;
inline constexpr int abort_retry_ignore = 2;
inline constexpr int yes_no_cancel = 3;
inline constexpr int yes_no = 4;
inline constexpr int retry_cancel = 5;
}  // namespace buttons

// The answers: the button pressed. 0 means no button (the box could not be shown).
namespace answer {
inline constexpr int none = 0;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int abort = 3;
inline constexpr int retry = 4;
inline constexpr int ignore = 5;
inline constexpr int yes = 6;
inline constexpr int no = 7;
}  // namespace answer

// Icons of nStyle (its low byte); the rest of the style is kept as given.
namespace icon {
inline constexpr int stop = 16;
inline constexpr int question = 32;
inline constexpr int warning = 48;
inline constexpr int information = 64;
}  // namespace icon

// Whether `a` is one of the buttons of set `set`.
bool is_button_of(int set, int a);

// One box as shown.
struct DialogBox {
  std::string routine;  // "CONFIRMBOX" or "MSGBOX"
  Value owner;          // NIL or the owner window
  std::string text;
  std::string title;
  int buttons = buttons::ok;
  int style = 0;
  int answer = answer::none;  // the button that closed it
  uint32_t window = 0;        // its window on the desktop (0: a scripted answer, or not a GUI program)
};

// ---- boxes on the desktop ----------------------------------------------------
// In a GUI program (AppType() 3) a box that no scripted answer takes is a modal
// top-level window on the desktop: a raised frame, a title bar in the active
// caption colours, the icon, the text (lines break at CR, LF and CR LF and wrap
// at blanks, in the one font) and a row of push buttons, each a child window of
// class "Button" whose id is its answer. Input answers it: a click on a button
// (a scripted pointer action reaches it through the pointer handler as
// WM_LBUTTONDOWN and WM_LBUTTONUP, or BM_CLICK), Enter or Space for the focused
// button (the default one at first), Tab/Right/Down and Shift+Tab/Left/Up to move
// the focus, the underlined letter of a button, Esc where the box has an escape
// answer. The owner's top-level window (ConfirmBox's oOwner, a part) is
// disabled while the box waits, so clicks do not reach it. The window goes
// when it is answered, and the owner is enabled again. When no input can come the wait
// fails with the no-input error naming the routine, and the box stays on the
// desktop unanswered, as a person would still see it (a snapshot shows it).
struct BoxButton {
  std::string caption;  // "&" marks the mnemonic letter, "&&" is an ampersand
  int answer = 0;
};
struct DesktopBox {
  std::string routine;  // for the no-input error
  std::string title, text;
  int icon = 0;  // an icon:: code, 0 for none
  std::vector<BoxButton> buttons;
  std::optional<int> escape;      // what Esc answers; none: Esc does nothing
  double seconds = -1;            // > 0: after that long the box answers 0 and goes
  uint32_t owner = 0;             // a window whose top-level window is disabled while the box waits
};

// Where a box and its parts go, for a box alone on a desktop `desktop` pixels
// large: the window centred in desktop pixels; the rest in its client pixels.
// Metrics: the font at 13 pixels; a 2-pixel raised frame; the title bar one
// line plus 4 high; margins of 12 around the 32 x 32 icon and the text, which
// wraps at five eighths of the desktop's width; buttons 75 x 23 (wider for a
// long caption) 6 apart, centred, 10 above the frame's bottom.
struct BoxLayout {
  windows::raster::Rect window, title_bar, icon, text;
  std::vector<windows::raster::Rect> buttons;
};
BoxLayout lay_out_box(const DesktopBox& box, windows::raster::Rect desktop);

// Shows `box` on the desktop and waits for its answer: the button's answer, 0
// when a timed box ran out; nullopt after the no-input error, with the box left
// shown. `window` gets the box's window handle. A box opened while others stay
// unanswered goes below the lowest of them where the desktop has room.
std::optional<int> show_on_desktop(const DesktopBox& box, uint32_t* window = nullptr);
// The captions of a ConfirmBox button set, in the order shown, with their answers.
std::vector<BoxButton> buttons_of(int set);

// Scripted answers, taken one per box in order (before any display is asked).
void push_dialog_answer(int a);
size_t dialog_answers_left();

// Shows a box: a scripted answer when one is left, else in a GUI program the box
// on the desktop (above). Otherwise the box fails at once: the no-input error
// naming the routine, and the answer 0. A scripted answer that is no button of
// the box's set is refused the same clear way (gen::arg_value naming the answer
// and the set), answering 0. Every box is recorded with its answer.
int show_dialog(DialogBox box);

// ConfirmBox: `buttons` 0..5, `style` the icon plus flags. Answers the button.
int confirm_box(const Value& owner, std::string_view text, std::string_view title, int buttons, int style);
// MsgBox: an OK box of `text` and `title`.
void msg_box(std::string_view text, std::string_view title);

std::vector<DialogBox> dialogs();  // the newest boxes since the last clear, in order (a bounded log)
void clear_dialogs();
// No box recorded, no scripted answer, no box left open on the desktop (tests).
void reset_dialogs();

// CONFIRMBOX(oOwner, cText, cTitle, nButtons, nStyle) and MSGBOX(cText[, cTitle]),
// and the desktop as the place where a GUI program's Alert shows (idempotent).
void register_message_box_functions();

}  // namespace cvn::gui
