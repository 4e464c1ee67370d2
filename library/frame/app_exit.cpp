// AppExit: every open work area committed and closed when the program ends; a
// failure to write is reported once every area is closed.
#include "library/frame/app_exit.h"

#include <optional>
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

// Runs `body` with the break block installed; the error that broke out, if any.
// The previous error block comes back however the body ends.
template <class Body>
std::optional<Value> broke_out(Body body) {
  const Outcome out = guarded(g_state.break_block, [&body] {
    body();
    return Value();
  });
  if (!out.broke) return std::nullopt;
  return out.value;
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
  std::optional<Value> first_failure;
  for (const Value& area : areas) {
    std::optional<Value> failed = broke_out([&area] {
      in_area(area, "DBCOMMIT");
      in_area(area, "DBCLOSEAREA");
    });
    if (!failed) continue;
    if (!first_failure) first_failure = failed;
    // Each of these is guarded on its own: a failure here still lets the close and
    // the next areas happen.
    broke_out([&area] { in_area(area, "DBRROLLBACK"); });
    broke_out([&area] { in_area(area, "DBCLOSEAREA"); });
  }
  // Data that could not be written at the end is reported as it would be at any
  // other time: the first such error goes to the caller's error block.
  if (first_failure && first_failure->is_object()) raise_error(*first_failure);
  return Value();
}

}  // namespace cvn::lib
