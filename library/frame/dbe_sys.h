// DbeSys: the start-up hook that sets the date format and loads and builds the
// default database engines, with one alert for each engine that fails.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

struct EngineToLoad {
  std::string name;
  bool flag = false;  // DbeLoad's second argument
};

// The module's constants, reset by dbe_sys_module_init.
struct DbeSysState {
  std::vector<EngineToLoad> engines;  // in load order
  std::string built, data, order;     // DbeBuild(built, data, order)
  std::string not_loaded;             // " Database-Engine nicht geladen"
  std::string not_built;              // " Database-Engine;konnte nicht erzeugt werden"
  std::string ok;                     // the alert's button
  std::string long_date;              // "dd.mm.yyyy"
  std::string short_date;             // "dd.mm.yy"
};

DbeSysState& dbe_sys_state();
int dbe_sys_module_init(int ignored);

Value fn_dbe_sys(Call& c);  // DbeSys(): answers NIL

}  // namespace cvn::lib
