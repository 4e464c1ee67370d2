// AppExit: the shut-down hook that commits and closes every open work area; an
// area whose commit or close fails is rolled back and closed, and the rest go on;
// then the first such error goes to the caller's error block.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's statics, reset by app_exit_module_init.
struct AppExitState {
  Value break_block;  // {|e| Break(e)}
};

AppExitState& app_exit_state();
int app_exit_module_init(int ignored);

Value fn_app_exit(Call& c);  // AppExit(): answers NIL

}  // namespace cvn::lib
