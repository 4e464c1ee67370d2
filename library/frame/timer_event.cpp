// setTimerEvent: one interval, one block and one runtime Thread per process; the
// thread evaluates the block itself. Errors are raised through ParamError.
#include "library/frame/timer_event.h"

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"

namespace cvn::lib {

namespace {

TimerEventState g_state;

// ParamError(cOperation, aArgs, nGenCode): a fresh Error object with the members
// below set in this order (the rest as the new object has them), handed to the
// current error block; answers the block's result.
Value param_error(const Value& operation, const Value& args, int gen_code) {
  const Value error = send(call("ERROR"), msg::New);
  put(error, msg::args, args);
  put(error, msg::canSubstitute, Value::logical(true));
  put(error, msg::description, call("ERRORSTRING", gen_code));
  put(error, msg::genCode, Value::integer(gen_code));
  put(error, msg::operation, operation);
  put(error, msg::subSystem, g_state.subsystem);
  put(error, msg::thread, call("THREADID"));
  const Value block = call("ERRORBLOCK");
  return eval(block, std::span<const Value>(&error, 1));
}

}  // namespace

TimerEventState& timer_event_state() { return g_state; }

int timer_event_module_init(int) {
  if (g_state.thread.is_object()) send(g_state.thread, msg::setInterval, Value());
  g_state = TimerEventState{};
  g_state.subsystem = Value::str("BASE");
  g_state.operation = Value::str("setTimerEvent");
  return kModuleInitialised;
}

Value fn_set_timer_event(Call& c) {
  const Value answer = Value::array({g_state.interval, g_state.block});
  if (g_state.thread.is_nil()) g_state.thread = send(call("THREAD"), msg::New);
  const Value& thread = g_state.thread;
  const Value interval = c.arg(1);
  const Value block = c.arg(2);
  const auto args = [&] { return Value::array({interval, block}); };

  if (c.count() > 0) {
    if (!interval.is_num()) return param_error(g_state.operation, args(), gen::arg_type);
    if (interval.as_num() < 0) return param_error(g_state.operation, args(), gen::arg_value);
    g_state.interval = interval;
  }
  if (c.count() > 1) {
    if (block.is_block()) {
      // The old block's running evaluation ends first: the two never overlap.
      send(thread, msg::setInterval, Value());
      send(thread, msg::synchronize, 0);
      g_state.block = block;
    } else if (!(block.is_num() && block.as_num() == 0)) {
      return param_error(g_state.operation, args(), gen::arg_type);
    }
  }

  if (g_state.interval.as_num() > 0) {
    send(thread, msg::setInterval, g_state.interval);
    // Without a block there is nothing to run: starting would make the thread
    // call its execute method, which it lacks, and fail in the caller's thread.
    if (g_state.block.is_block()) send(thread, msg::start, g_state.block);
  } else if (get(thread, msg::active).as_log()) {
    send(thread, msg::setInterval, Value());
  }
  return answer;
}

}  // namespace cvn::lib
