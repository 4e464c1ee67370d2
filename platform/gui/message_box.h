// Message boxes of GUI programs: ConfirmBox and MsgBox, shown through a dialog
// driver that records every box and answers from a script or a display.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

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
};

// What draws a box and lets the user press a button (the GUI layer, later).
class DialogDisplay {
 public:
  virtual ~DialogDisplay() = default;
  // Shows `box` modally; answers the button pressed (one of its set).
  virtual int show(const DialogBox& box) = 0;
};
std::shared_ptr<DialogDisplay> set_dialog_display(std::shared_ptr<DialogDisplay> display);  // answers the previous

// Scripted answers, taken one per box in order (before any display is asked).
void push_dialog_answer(int a);
size_t dialog_answers_left();

// Shows a box: a scripted answer when one is left, else the display's. With
// neither, the box fails at once: the no-input error naming the routine, and the
// answer 0. A scripted answer that is no button of the box's set is refused the
// same clear way (gen::arg_value naming the answer and the set), answering 0.
// Every box is recorded with its answer.
int show_dialog(DialogBox box);

// ConfirmBox: `buttons` 0..5, `style` the icon plus flags. Answers the button.
int confirm_box(const Value& owner, std::string_view text, std::string_view title, int buttons, int style);
// MsgBox: an OK box of `text` and `title`.
void msg_box(std::string_view text, std::string_view title);

std::vector<DialogBox> dialogs();  // the newest boxes since the last clear, in order (a bounded log)
void clear_dialogs();
// No box recorded, no scripted answer, no display (tests).
void reset_dialogs();

// CONFIRMBOX(oOwner, cText, cTitle, nButtons, nStyle) and MSGBOX(cText[, cTitle]) (idempotent).
void register_message_box_functions();

}  // namespace cvn::gui
