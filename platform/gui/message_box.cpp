// The dialog driver of ConfirmBox and MsgBox: scripted answers, an optional
// display, and the record of every box.
#include "platform/gui/message_box.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/observation_log.h"
#include "platform/runtime/object.h"
#include "platform/runtime/no_input.h"

namespace cvn::gui {

namespace {

struct Driver {
  std::mutex mutex;
  std::deque<int> answers;
  std::shared_ptr<DialogDisplay> display;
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

void refuse_answer(const DialogBox& box, int a) {
  raise({err::box_answer_no_button, a, set_name(box.buttons)},
        {.operation = box.routine,
         .args = Value::array({Value::integer(a), Value::integer(box.buttons)}),
         .can_default = true});

}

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
  if (n < buttons::ok || n > buttons::retry_cancel) {
    raise_args_of("CONFIRMBOX", c, err::arg_value);
    return Value::integer(answer::none);
  }
  return Value::integer(confirm_box(owner, text.as_str(), title.as_str(), static_cast<int>(n),
                                    static_cast<int>(std::clamp<int64_t>(style.as_int(), INT32_MIN, INT32_MAX))));
}

Value fn_msgbox(Call& c) {
  Value text = c.arg(1), title = c.arg(2);
  if (!text.is_str() || !optional_str(title)) return raise_args_of("MSGBOX", c);
  msg_box(text.as_str(), title.as_str());
  return Value();
}

}  // namespace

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

std::shared_ptr<DialogDisplay> set_dialog_display(std::shared_ptr<DialogDisplay> display) {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  std::swap(d.display, display);
  return display;
}

void push_dialog_answer(int a) {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  d.answers.push_back(a);
}

size_t dialog_answers_left() {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  return d.answers.size();
}

int show_dialog(DialogBox box) {
  std::optional<int> scripted;
  std::shared_ptr<DialogDisplay> display;
  {
    Driver& d = driver();
    std::lock_guard lock(d.mutex);
    if (!d.answers.empty()) {
      scripted = d.answers.front();
      d.answers.pop_front();
    } else {
      display = d.display;
    }
  }
  box.answer = answer::none;
  if (scripted) {
    if (!is_button_of(box.buttons, *scripted)) {
      record(box);
      refuse_answer(box, *scripted);
      return answer::none;
    }
    box.answer = *scripted;
  } else if (display) {
    const int a = display->show(box);
    box.answer = is_button_of(box.buttons, a) ? a : answer::none;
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
  show_dialog(DialogBox{"MSGBOX", Value(), std::string(text), std::string(title), buttons::ok, 0, 0});
}

std::vector<DialogBox> dialogs() { return driver().boxes.entries(); }

void clear_dialogs() { driver().boxes.clear(); }

void reset_dialogs() {
  Driver& d = driver();
  d.boxes.clear();  // owners are released outside its lock
  std::shared_ptr<DialogDisplay> display;
  {
    std::lock_guard lock(d.mutex);
    display.swap(d.display);
    d.answers.clear();
  }
}

void register_message_box_functions() {
  define_builtin("CONFIRMBOX", fn_confirmbox, 5);
  define_builtin("MSGBOX", fn_msgbox, 2);
}

}  // namespace cvn::gui
