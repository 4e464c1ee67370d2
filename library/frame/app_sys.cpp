// AppSys: the default application window, made and installed once at start-up.
#include "library/frame/app_sys.h"

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"

namespace cvn::lib {

namespace {

// Creates the window that suits the program's type and hands it to SETAPPWINDOW. fn_app_sys asks
// APPTYPE and goes to text_window or gui_window; another type gets no window here. gui_window
// takes its grid and font from g_state, so app_sys_module_init has to run first: until then those
// sizes are zero. Both paths write the window's properties between New and Create, and install it
// last.
AppSysState g_state;

constexpr int kTextMode1 = 1;
constexpr int kTextMode2 = 2;
constexpr int kGui = 3;

// Text mode: the runtime's root window with a screen buffer.
void text_window() {
  const Value crt = send(call("ROOTCRT"), msg::New);
  put(crt, msg::CreateBuffer, Value::logical(true));
  send(crt, msg::Create);
  call("SETAPPWINDOW", crt);
}

// GUI: a text window of 25 x 80 cells of 8 x 16 pixels, centred on the desktop.
void gui_window() {
  const Value size = send(call("APPDESKTOP"), msg::currentSize);
  const ArrayData* wh = size.as_array();
  // A desktop size that is no array or is too short counts as 0, which yields the position -320,
  // -200 with the default grid.
  const Value width = wh && wh->items.size() >= 1 ? wh->items[0] : Value::integer(0);
  const Value height = wh && wh->items.size() >= 2 ? wh->items[1] : Value::integer(0);
  const int pixels_wide = g_state.columns * g_state.font_width;
  const int pixels_high = g_state.rows * g_state.font_height;
  // The default grid is 640 x 400 pixels, so a 1920 x 1080 desktop gives (1920 - 640) / 2 = 640
  // and (1080 - 400) / 2 = 340.
  const Value position = Value::array({
      binary_op(Op::Div, binary_op(Op::Sub, width, Value::integer(pixels_wide)), Value::integer(2)),
      binary_op(Op::Div, binary_op(Op::Sub, height, Value::integer(pixels_high)), Value::integer(2)),
  });
  const Value crt = send(call("CVPCRT"), msg::New, Value(), Value(), position, g_state.rows, g_state.columns);
  put(crt, msg::FontWidth, Value::integer(g_state.font_width));
  put(crt, msg::FontHeight, Value::integer(g_state.font_height));
  put(crt, msg::title, call("APPNAME"));
  put(crt, msg::FontName, Value::str(g_state.font_name));
  send(crt, msg::Create);
  send(crt, msg::PresSpace);
  call("SETAPPWINDOW", crt);
}

}  // namespace

AppSysState& app_sys_state() { return g_state; }

int app_sys_module_init(int) {
  g_state = AppSysState{};
  g_state.font_name = "Mirvak Crt";
  g_state.rows = 25;
  g_state.columns = 80;
  g_state.font_width = 8;
  g_state.font_height = 16;
  return kModuleInitialised;
}

Value fn_app_sys(Call&) {
  switch (call("APPTYPE").as_int()) {
    case kGui:
      gui_window();
      break;
    case kTextMode1:
    case kTextMode2:
      text_window();
      break;
    default:
      break;
  }
  return Value();
}

}  // namespace cvn::lib
