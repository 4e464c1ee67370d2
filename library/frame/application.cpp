// GetApplication, CvnApplication and CvpApplication: the one application object of
// the process, its event callbacks, its main form and its visual-style flags.
#include "library/frame/application.h"

#include <mutex>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/settings.h"

namespace cvn::lib {

namespace {

// Keeps one application object for the process, normally a class object, so its class variables
// act as program-wide settings and its class methods receive the events. fn_get_application
// creates it on demand, and application_member and put_application_member reach it through
// GETAPPLICATION. CvpApplication inherits from CvnApplication and passes on the events it does not
// handle itself. Assigning EnableVisualStyles sets the theme flags and then walks the desktop's
// children to re-theme the open windows.
ApplicationState g_state;
// Guards only the reads and writes of the installed value (a shared C++ object);
// never held across a send, a raise or a class creation.
std::mutex g_installed_lock;

constexpr int kGuiAppType = 3;
constexpr int kStdCall = 32;          // DllCall's calling-convention code
constexpr int kThemeChanged = 794;    // WM_THEMECHANGED
constexpr double kVisualStylesVersion = 5.01;

Value installed() {
  std::lock_guard lock(g_installed_lock);
  return g_state.installed;
}

// A value that is not a number compares unequal instead of raising, so a NIL event code or status
// simply fails the test.
bool equals_number(const Value& v, int64_t number) { return v.is_num() && v.as_num() == static_cast<double>(number); }

Value update_visual_style(const Value& part, const Value& top);

void walk_children(const Value& list, const Value& top) {
  const ArrayData* children = list.as_array();
  if (!children) return;
  // Index by index: a visited part may change the list it sits in.
  for (size_t i = 0; i < children->items.size(); ++i) {
    // A copy, not a reference: if the visit removes this child or makes the list reallocate, the
    // part must stay valid until the call returns.
    const Value child = children->items[i];
    update_visual_style(child, top);
  }
}

// Re-themes a part and all its descendants; only the top part is repainted, in its
// parent. Menus and menu bars get no theme message but their children are visited.
Value update_visual_style(const Value& part, const Value& top) {
  const Value args[] = {part, top};
  Call c(args);
  Frame frame("UPDATEVISUALSTYLE", &c);
  // NIL counts as true. The setter passes NIL for the desktop's children, while the walk below
  // passes false, so descendants are not repainted separately.
  const bool is_top = top.is_nil() ? true : top.as_log();
  // A part whose status is not 1 ends its whole branch: its children are not visited either.
  if (!equals_number(send(part, msg::Status), 1)) return Value();
  if (!send(part, msg::IsDerivedFrom, g_state.menu_bar_class).as_log() &&
      !send(part, msg::IsDerivedFrom, g_state.menu_class).as_log()) {
    const Value hwnd = send(part, msg::GetHWND, -1);
    if (hwnd.is_num() && hwnd.as_num() != 0) send(part, msg::SendOSMsg, hwnd, kThemeChanged, 0, 0);
  }
  walk_children(send(part, msg::ChildList), Value::logical(false));
  // Comes after the walk, so the descendants have had their theme message before the area is
  // invalidated.
  if (is_top && send(part, msg::IsVisible).as_log()) {
    const Value pos = send(part, msg::CurrentPos);
    const Value size = send(part, msg::currentSize);
    const ArrayData* p = pos.as_array();
    const ArrayData* s = size.as_array();
    if (!p || !s || p->items.size() < 2 || s->items.size() < 2) {
      const Value bad[] = {pos, size};
      raise_arg("UPDATEVISUALSTYLE", bad, err::bound);
      return Value();
    }
    // Position and size become two corners: {10, 20} with size {100, 50} gives {10, 20, 110, 70}.
    const Value rect = Value::array({p->items[0], p->items[1], binary_op(Op::Add, p->items[0], s->items[0]),
                                     binary_op(Op::Add, p->items[1], s->items[1])});
    send(send(part, msg::SetParent), msg::InvalidateRect, rect);
  }
  return Value();
}

// ---- CvnApplication ------------------------------------------------------------

Value cvn_system_power_status(Call&) { return Value::integer(1); }

// The power-status event runs the method, then the block the program put in the
// class variable of the same name; its answer wins.
Value cvn_handle_event(Call& c) {
  const Value self = c.self();
  Value result = self;
  if (equals_number(c.arg(1), cvn::event::power_status)) {
    // Read before the method runs, so a block that the method installs takes effect only at the
    // next event.
    const Value block = get(self, msg::SystemPowerStatus);
    const Value args[] = {c.arg(2), c.arg(3)};
    result = send(self, msg::SystemPowerStatus, args);
    if (block.is_block()) result = eval_with(block, c.arg(2), c.arg(3), self);
  }
  return result;
}

Value cvn_init(Call& c) { return c.self(); }
Value cvn_init_class(Call& c) { return c.self(); }

void define_cvn_application(ClassBuilder& b) {
  b.option(0);
  b.class_var("Cargo");
  b.class_var("SystemPowerStatus");
  b.class_method("SystemPowerStatus", cvn_system_power_status);
  b.class_method("HandleEvent", cvn_handle_event);
  b.method("INIT", cvn_init);
  b.class_method("INITCLASS", cvn_init_class);
}

// ---- CvpApplication ------------------------------------------------------------

// The slot itself: a direct send of SetMainForm must not run the ASSIGN again.
Value cvp_set_main_form(Call& c) {
  if (c.count() == 0) return Value();
  const Value form = c.arg(1);
  if (!form.is_object()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  // Reached with a non-object too if raise_cvp returns, as in fn_get_application.
  slot(c.self(), msg::MainForm) = form;
  return Value();
}

Value cvp_get_enable_visual_styles(Call&) {
  // Older systems answer 0 here without a call into the theme library.
  if (!windows_501_or_later()) return Value::integer(0);
  return call("DLLCALL", g_state.uxtheme, kStdCall, g_state.get_theme_app_properties);
}

Value cvp_set_enable_visual_styles(Call& c) {
  if (c.count() == 0) return Value();
  const Value flags = c.arg(1);
  if (!flags.is_num()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  if (!windows_501_or_later()) return Value();
  // The flags must be set before the walk, because windows pick up the new theme properties when
  // they handle WM_THEMECHANGED.
  call("DLLCALL", g_state.uxtheme, kStdCall, g_state.set_theme_app_properties, flags);
  // Every desktop child is a top part of its own.
  const Value desktop = call("APPDESKTOP");
  if (desktop.is_object()) walk_children(send(desktop, msg::ChildList), Value());
  return Value();
}

Value cvp_system_property_changed(Call& c) { return c.self(); }

Value cvp_handle_event(Call& c) {
  const Value self = c.self();
  if (equals_number(c.arg(1), cvn::event::system_property)) {
    const Value block = get(self, msg::SystemPropertyChanged);
    const Value args[] = {c.arg(2), c.arg(3)};
    Value result = send(self, msg::SystemPropertyChanged, args);
    if (block.is_block()) result = eval_with(block, c.arg(2), c.arg(3), self);
    return result;
  }
  // Runs the inherited handler on the same object with all arguments, so power_status events still
  // work in a GUI program. A plain send of handleEvent would come back to this method.
  return send_as(self, "CvnApplication", msg::handleEvent, c.args());
}

Value cvp_init(Call& c) {
  send_super(c.self(), "CvnApplication", msg::init);
  return c.self();
}

Value cvp_init_class(Call& c) {
  send_super(c.self(), "CvnApplication", msg::initClass);
  return c.self();
}

void define_cvp_application(ClassBuilder& b) {
  b.inherit(cvn_application_class_object());  // the class lock is re-entrant
  b.option(0);
  b.class_var("MainForm");
  b.class_var("EnableVisualStyles");
  b.class_var("SystemPropertyChanged");
  b.class_assign("MainForm", "SetMainForm", cvp_set_main_form);
  // Reading the variable asks the theme library each time, so the answer follows the current flags
  // and not a stored copy.
  b.class_access("EnableVisualStyles", "GetEnableVisualStyles", cvp_get_enable_visual_styles);
  b.class_assign("EnableVisualStyles", "SetEnableVisualStyles", cvp_set_enable_visual_styles);
  b.class_method("SystemPropertyChanged", cvp_system_property_changed);
  b.class_method("HandleEvent", cvp_handle_event);
  b.method("INIT", cvp_init);
  b.class_method("INITCLASS", cvp_init_class);
}

}  // namespace

ApplicationState& application_state() { return g_state; }

int application_module_init(int) {
  std::lock_guard lock(g_installed_lock);
  // Also drops the installed object; the next GETAPPLICATION without an argument creates one
  // again.
  g_state = ApplicationState{};
  g_state.uxtheme = Value::str("UXTHEME.DLL");
  g_state.get_theme_app_properties = Value::str("GetThemeAppProperties");
  g_state.set_theme_app_properties = Value::str("SetThemeAppProperties");
  g_state.menu_bar_class = Value::str("CvpMenuBar");
  g_state.menu_class = Value::str("CvpMenu");
  return kModuleInitialised;
}

Value cvn_application_class_object() { return class_function("CvnApplication", define_cvn_application); }
Value cvp_application_class_object() { return class_function("CvpApplication", define_cvp_application); }

Value fn_cvn_application(Call&) { return cvn_application_class_object(); }
Value fn_cvp_application(Call&) { return cvp_application_class_object(); }

namespace {

// Looks first among the members that fit the object's own kind, then among the class members, so
// an instance also finds its class variables. A value that is no object has no members.
bool has_member(const Value& object, Symbol member) {
  const ObjectData* o = object.as_object();
  return o && (o->cls->find_member(member, o->is_class) || o->cls->find_member(member, true));
}

}  // namespace

bool windows_501_or_later() {
  // The destructor restores the setting on every way out, including an exception from the calls
  // below.
  struct RestoreFixed {
    Value old = set_setting(set_id::fixed, Value::logical(false));
    ~RestoreFixed() { set_setting(set_id::fixed, old); }
  } restore;
  const Value text = call("SUBSTR", call("OS", 5), 1, 5);
  const Value version = call("VAL", text);
  // A text starting "05.00" reads as 5.0 and fails; "05.01" and "10.00" pass. A result that is not
  // a number counts as too old.
  return version.is_num() && version.as_num() >= kVisualStylesVersion;
}

Value application_member(Symbol member) {
  // Called without an argument, so this creates the application object if none is installed yet.
  const Value app = call("GETAPPLICATION");
  return has_member(app, member) ? get(app, member) : Value();
}

void put_application_member(Symbol member, const Value& v) {
  const Value app = call("GETAPPLICATION");
  if (has_member(app, member)) put(app, member, v);
}

Value fn_get_application(Call& c) {
  const Value app = c.arg(1);
  // EMPTY decides, not the argument count: NIL, 0 or an empty string only queries the current
  // object and never replaces it.
  const bool empty = call("EMPTY", app).as_log();
  if (empty && installed().is_nil()) {
    const Value fresh =
        call("APPTYPE").as_int() == kGuiAppType ? cvp_application_class_object() : cvn_application_class_object();
    std::lock_guard lock(g_installed_lock);
    // Tested again under the lock, because the class object was fetched without it and another
    // thread may have installed one meanwhile. The first one stored stays.
    if (g_state.installed.is_nil()) g_state.installed = fresh;
  }
  // Read after the creation step, so a first call without an argument answers the new object. A
  // first call with an object answers NIL, and the next call answers that object.
  const Value previous = installed();
  if (!empty) {
    // A non-object is installed all the same when the error block returns.
    if (!app.is_object()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
    // Locked only after the raise: the error block can run program code that calls GETAPPLICATION,
    // and this mutex is not recursive, so holding it there would deadlock.
    std::lock_guard lock(g_installed_lock);
    g_state.installed = app;
  }
  return previous;
}

}  // namespace cvn::lib
