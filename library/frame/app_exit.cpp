// AppExit: every open work area committed and closed when the program ends.
#include "library/frame/app_exit.h"

#include <vector>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"

namespace cvn::lib {

namespace {

AppExitState g_state;

// Calls `fn` with `area` current, then makes the previous area current again.
void in_area(const Value& area, std::string_view fn) {
  const Value previous = call("SELECT");
  call("DBSELECTAREA", area);
  try {
    call(fn);
  } catch (...) {
    call("DBSELECTAREA", previous);
    throw;
  }
  call("DBSELECTAREA", previous);
}

// Runs `body` with the break block installed; true when an error broke out.
// The previous error block comes back however the body ends.
template <class Body>
bool broke_out(Body body) {
  return guarded(g_state.break_block, [&body] {
           body();
           return Value();
         }).broke;
}

}  // namespace

AppExitState& app_exit_state() { return g_state; }

int app_exit_module_init(int) {
  g_state = AppExitState{};
  g_state.break_block = make_block([](Call& c) -> Value { brk(c.arg(1)); }, "{|e| Break(e)}");
  return kModuleInitialised;
}

Value fn_app_exit(Call&) {
  const Value list = call("WORKSPACELIST");
  const ArrayData* a = list.as_array();
  const std::vector<Value> areas = a ? a->items : std::vector<Value>{};
  for (const Value& area : areas) {
    const bool failed = broke_out([&area] {
      in_area(area, "DBCOMMIT");
      in_area(area, "DBCLOSEAREA");
    });
    if (!failed) continue;
    // Each of these is guarded on its own: a failure here still lets the close and
    // the next areas happen.
    broke_out([&area] { in_area(area, "DBRROLLBACK"); });
    broke_out([&area] { in_area(area, "DBCLOSEAREA"); });
  }
  return Value();
}

}  // namespace cvn::lib
