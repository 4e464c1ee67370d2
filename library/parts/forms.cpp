// CvpDialog and CvpCrt: twins that differ in their base class, the parameter
// count of Init and Create, and CvpCrt's HandleEvent.
#include "library/parts/forms.h"

#include "library/frame/application.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "library/parts/part_args.h"
#include "library/parts/win_wrappers.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"

namespace cvn::lib::parts {

namespace {

FormsState g_state;

constexpr uint32_t kPartOption = 0x200;
constexpr int kMdiGetActive = 553;  // WM_MDIGETACTIVE

struct Form {
  std::string_view base;
  int params;  // of Init and Create
  int& init_class_runs;
};

Form dialog() { return {"CvpBaseDialog", 6, g_state.dialog_init_class_runs}; }
Form crt() { return {"CvpBaseCrt", 7, g_state.crt_init_class_runs}; }


template <Form (*F)()>
Value init(Call& c) {
  send_as(c.self(), F().base, msg::init, declared_params(c, F().params));
  put(c.self(), msg::ModalResult, Value::integer(0));
  put(c.self(), msg::IsModal, Value::logical(false));
  return c.self();
}

// A window with a task-list entry becomes the main form when there is none yet.
template <Form (*F)()>
Value create(Call& c) {
  const Value self = c.self();
  send_as(self, F().base, msg::Create, declared_params(c, F().params));
  const Value task_list = get(self, msg::TaskList);
  if (task_list.is_log() && task_list.as_log() && application_member(msg::MainForm).is_nil())
    put_application_member(msg::MainForm, self);
  return self;
}

Value show_modal(Call& c) {
  const Value self = c.self();
  put(self, msg::IsModal, Value::logical(true));
  call("DISPLAYMODALDLG", self, c.arg(1));
  put(self, msg::IsModal, Value::logical(false));
  return get(self, msg::ModalResult);
}

// Whether the user works in this window: its top-level form has the foreground,
// and a form nested in another (a multiple-document child) is its parent's active child.
Value has_display_focus(Call& c) {
  const Value self = c.self();
  if (!is_number(send(self, msg::Status), 1) || !send(self, msg::IsVisible).as_log()) return Value::logical(false);
  const Value foreground = win(Win::GetForegroundWindow);
  if (!foreground.is_num() || foreground.as_num() == 0) return Value::logical(false);
  const Value desktop = call("APPDESKTOP");
  Value form = self;
  bool nested = false;
  while (!send(form, msg::SetParent).identical(desktop)) {
    nested = true;
    form = call("GETPARENTFORM", form);
    if (!form.is_object()) return Value::logical(false);  // no form before the chain ends
  }
  bool answer = send(form, msg::GetHWND).identical(foreground);
  if (answer && nested) {
    const Value parent_hwnd = send(send(self, msg::SetParent), msg::GetHWND);
    const Value active = send(self, msg::SendOSMsg, parent_hwnd, kMdiGetActive, 0, 0);
    answer = active.identical(send(self, msg::GetHWND));
  }
  return Value::logical(answer);
}

// Only the main form passes the event on; the first window to get it while there
// is no main form becomes it.
Value system_power_status(Call& c) {
  const Value self = c.self();
  if (call("EMPTY", application_member(msg::MainForm)).as_log()) put_application_member(msg::MainForm, self);
  if (!application_member(msg::MainForm).identical(self)) return Value::integer(1);
  return send(call("GETAPPLICATION"), msg::handleEvent, event::power_status, c.arg(1), c.arg(2));
}

template <Form (*F)()>
Value system_property_changed(Call& c) {
  const Value self = c.self();
  if (!application_member(msg::MainForm).identical(self))
    return send_as(self, F().base, msg::SystemPropertyChanged, std::vector<Value>{c.arg(1), c.arg(2)});
  return send(call("GETAPPLICATION"), msg::handleEvent, event::system_property, c.arg(1), c.arg(2));
}

// A pixel of the window to {row, column}: rows count from the top, pixels from
// the bottom, so pixel row 0 lies in the last row (MaxRow).
Value to_cell(const Value& self, const Value& mp1) {
  const ArrayData* outer = mp1.as_array();
  if (!outer || outer->items.size() < 2) return mp1;
  const ArrayData* pos = outer->items[1].as_array();
  if (!pos || pos->items.size() < 2) return mp1;
  Value x = pos->items[0];
  Value y = pos->items[1];
  const Value width = get(self, msg::FontWidth);
  const Value height = get(self, msg::FontHeight);
  const Value max_row = get(self, msg::MaxRow);
  if (x.is_num() && x.as_num() >= 0 && width.is_num() && width.as_num() > 0)
    x = call("INT", binary_op(Op::Div, x, width));
  if (y.is_num() && y.as_num() >= 0 && height.is_num() && height.as_num() > 0 && max_row.is_num())
    y = binary_op(Op::Sub, max_row, call("INT", binary_op(Op::Div, y, height)));
  // The sender's arrays stay as they were: the outer one is copied too.
  std::vector<Value> items = outer->items;
  items[1] = Value::array({y, x});
  return Value::array(std::move(items));
}

Value crt_handle_event(Call& c) {
  const Value self = c.self();
  const Value code = c.arg(1);
  Value mp1 = c.arg(2);
  if (is_number(code, event::pointer_down) || is_number(code, event::pointer_up) ||
      is_number(code, event::pointer_double)) {
    if (!call("SETMOUSE").as_log()) return Value::integer(0);
    if (is_number(get(self, msg::MouseMode), 1)) mp1 = to_cell(self, mp1);
  }
  return send_as(self, "CvpBaseCrt", msg::handleEvent, std::vector<Value>{code, mp1, c.arg(3)});
}

template <Form (*F)()>
Value init_class(Call& c) {
  send_as(c.self(), F().base, msg::initClass, c.args());
  ++F().init_class_runs;
  return c.self();
}

void define_dialog(ClassBuilder& b) {
  b.inherit(dialog().base);
  b.option(kPartOption);
  b.var("ModalResult");
  b.var("IsModal");
  b.method("Init", init<dialog>);
  b.method("Create", create<dialog>);
  b.method("ShowModal", show_modal);
  b.access("HasDisplayFocus", "HasDisplayFocus", has_display_focus);
  b.method("SystemPowerStatus", system_power_status);
  b.method("SystemPropertyChanged", system_property_changed<dialog>);
  b.class_method("INITCLASS", init_class<dialog>);
}

void define_crt(ClassBuilder& b) {
  b.inherit(crt().base);
  b.option(kPartOption);
  b.var("ModalResult");
  b.var("IsModal");
  b.method("Init", init<crt>);
  b.method("Create", create<crt>);
  b.method("ShowModal", show_modal);
  b.access("HasDisplayFocus", "HasDisplayFocus", has_display_focus);
  b.method("HandleEvent", crt_handle_event);
  b.method("SystemPowerStatus", system_power_status);
  b.method("SystemPropertyChanged", system_property_changed<crt>);
  b.class_method("INITCLASS", init_class<crt>);
}

}  // namespace

FormsState& forms_state() { return g_state; }

int forms_module_init(int) {
  g_state = FormsState{};
  return kModuleInitialised;
}

Value fn_cvp_dialog(Call&) { return class_function("CvpDialog", define_dialog); }
Value fn_cvp_crt(Call&) { return class_function("CvpCrt", define_crt); }

}  // namespace cvn::lib::parts
