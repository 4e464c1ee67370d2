// DbeSys: the date format and the default database engines, set up at start-up.
#include "library/frame/dbe_sys.h"

#include "library/frame/module_state.h"
#include "platform/runtime/settings.h"

namespace cvn::lib {

namespace {

DbeSysState g_state;

void alert(const std::string& text) { call("ALERT", text, Value::array({Value::str(g_state.ok)})); }

}  // namespace

DbeSysState& dbe_sys_state() { return g_state; }

int dbe_sys_module_init(int) {
  g_state = DbeSysState{};
  g_state.engines = {{"DBFDBE", true}, {"NTXDBE", true}, {"DELDBE", false}, {"SDFDBE", false}};
  g_state.built = "DBFNTX";
  g_state.data = "DBFDBE";
  g_state.order = "NTXDBE";
  g_state.not_loaded = " Database-Engine nicht geladen";
  g_state.not_built = " Database-Engine;konnte nicht erzeugt werden";
  g_state.ok = "OK";
  g_state.long_date = "dd.mm.yyyy";
  g_state.short_date = "dd.mm.yy";
  return kModuleInitialised;
}

Value fn_dbe_sys(Call&) {
  call("SET", set_id::ansi_mode, 1);
  const bool century = call("SET", set_id::century).as_log();
  call("SET", set_id::date_format, century ? g_state.long_date : g_state.short_date);
  // An engine that does not load costs one alert; the others still come up.
  for (const EngineToLoad& e : g_state.engines) {
    if (!call("DBELOAD", e.name, e.flag).as_log()) alert(e.name + g_state.not_loaded);
  }
  if (!call("DBEBUILD", g_state.built, g_state.data, g_state.order).as_log()) alert(g_state.built + g_state.not_built);
  return Value();
}

}  // namespace cvn::lib
