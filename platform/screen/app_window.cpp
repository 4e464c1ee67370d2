// SetAppWindow and the RootCrt class.
#include "platform/screen/app_window.h"

#include <mutex>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/screen/names.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

// The mutex guards window; app_window() and set_app_window() hold it just for the copy or swap.
struct AppWindow {
  std::mutex mutex;
  Value window;
};

AppWindow& app() {
  static auto* a = new AppWindow;  // never destroyed: windows may outlive static teardown
  return *a;
}

Value m_init(Call& c) {
  slot(c.self(), msg::CreateBuffer) = Value::logical(false);
  slot(c.self(), msg::status_slot) = Value::integer(window_status::init);
  return c.self();
}

Value m_create(Call& c) {
  // A true CreateBuffer clears the shared text screen on each call, also when the window was
  // already created.
  if (get(c.self(), msg::CreateBuffer).as_log()) text_screen().clear();
  slot(c.self(), msg::status_slot) = Value::integer(window_status::create);
  return c.self();
}

// Resets only the status; the text screen and the application window stay as they are.
Value m_destroy(Call& c) {
  slot(c.self(), msg::status_slot) = Value::integer(window_status::init);
  return c.self();
}

Value m_status(Call& c) {
  Value s = slot(c.self(), msg::status_slot);
  // A status that is not a number, as before Init has stored one, reads as not created.
  return s.is_num() ? s : Value::integer(window_status::init);
}

// Asks the text screen at each call, so the answer does not depend on the object.
Value m_maxrow(Call&) { return Value::integer(text_screen().max_row()); }
Value m_maxcol(Call&) { return Value::integer(text_screen().max_col()); }

void define_root_crt(ClassBuilder& b) {
  b.var("CreateBuffer");
  // Protected, so programs read it through Status().
  b.var(msg::status_slot.text(), attr::protected_var);
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.method("Destroy", m_destroy);
  b.method("Status", m_status);
  b.method("MaxRow", m_maxrow);
  b.method("MaxCol", m_maxcol);
}

// SetAppWindow([oWindow]): NIL or no argument only asks.
Value fn_setappwindow(Call& c) {
  Value w = c.arg(1);
  // NIL therefore cannot remove the window from here; only a direct set_app_window() call can.
  if (w.is_nil()) return app_window();
  if (!w.is_object()) {
    raise_args_of("SETAPPWINDOW", c);
    return app_window();
  }
  return set_app_window(w);
}

Value fn_rootcrt(Call&) { return root_crt_class(); }

}  // namespace

Value app_window() {
  AppWindow& a = app();
  std::lock_guard lock(a.mutex);
  return a.window;
}

Value set_app_window(Value window) {
  AppWindow& a = app();
  std::lock_guard lock(a.mutex);
  // The swap leaves the previous window in the parameter, so it passes to the caller and is not
  // released under the lock.
  std::swap(a.window, window);
  return window;
}

Value root_crt_class() { return class_function("RootCrt", define_root_crt); }

void register_app_window_functions() {
  define_builtin("SETAPPWINDOW", fn_setappwindow, 1);
  define_builtin("ROOTCRT", fn_rootcrt, 0);
}

}  // namespace cvn::screen
