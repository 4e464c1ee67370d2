// AppSys: the start-up hook that creates and installs the default application
// window (the runtime's RootCrt in text mode, a CvpCrt text window in a GUI program).
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by app_sys_module_init.
struct AppSysState {
  std::string font_name;  // "Mirvak Crt", the GUI window's font
  int rows = 0, columns = 0;
  int font_width = 0, font_height = 0;
};

AppSysState& app_sys_state();
int app_sys_module_init(int ignored);

Value fn_app_sys(Call& c);  // AppSys(): answers NIL

}  // namespace cvn::lib
