// setTimerEvent: one interval, one block and one runtime Thread per process; the
// thread evaluates the stored block at each run. Errors are raised through
// ParamError.
#include "library/frame/timer_event.h"

#include <mutex>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/runtime/runtime_lock.h"

namespace cvn::lib {

namespace {

TimerEventState g_state;

// One setTimerEvent call at a time: its sends may let other threads in between.
std::mutex& timer_turn() {
  static auto* m = new std::mutex;  // never destroyed: a timer may run at exit
  return *m;
}

// One run of the timer: the block stored now.
Value tick(Call&) {
  const Value block = g_state.block;
  if (!block.is_block()) return Value();
  struct Running {
    Running() { g_state.running = true; }
    ~Running() {
      g_state.running = false;
      ++g_state.runs;
      notify_change();
    }
  } running;
  return eval(block, {});
}

bool in_timer_thread() { return call("THREADOBJECT").identical(g_state.thread); }

// Waits until a run of the block in progress in the timer thread has ended.
void wait_for_run(std::unique_lock<std::mutex>& turn) {
  if (!g_state.running || in_timer_thread()) return;
  const uint64_t seen = g_state.runs;
  turn.unlock();  // the block may call setTimerEvent itself meanwhile
  while (g_state.running && g_state.runs == seen) {
    wait_for_change(std::nullopt);
    switch_point();
  }
  turn = lock_aside(timer_turn());
}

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
  g_state.tick = make_block(tick, "{|| Eval(timerBlock)}");
  return kModuleInitialised;
}

Value fn_set_timer_event(Call& c) {
  std::unique_lock<std::mutex> turn = lock_aside(timer_turn());
  const Value answer = Value::array({g_state.interval, g_state.block});
  if (g_state.thread.is_nil()) g_state.thread = send(call("THREAD"), msg::New);
  const Value thread = g_state.thread;
  const Value interval = c.arg(1);
  const Value block = c.arg(2);
  const auto args = [&] { return Value::array({interval, block}); };
  // The error block runs outside the turn: it may call setTimerEvent.
  const auto fail = [&](int gen_code) {
    turn.unlock();
    return param_error(g_state.operation, args(), gen_code);
  };

  if (c.count() > 0) {
    if (!interval.is_num()) return fail(gen::arg_type);
    if (interval.as_num() < 0) return fail(gen::arg_value);
    g_state.interval = interval;
  }
  if (c.count() > 1) {
    if (block.is_block()) {
      // The old block's running evaluation ends first: the two never overlap.
      wait_for_run(turn);
      g_state.block = block;
    } else if (!(block.is_num() && block.as_num() == 0)) {
      return fail(gen::arg_type);
    }
  }

  if (g_state.interval.as_num() > 0) {
    send(thread, msg::setInterval, g_state.interval);
    // Without a block there is nothing to run. A thread whose work is active
    // answers .F. and goes on with the stored block at its next run.
    if (g_state.block.is_block()) send(thread, msg::start, g_state.tick);
  } else if (get(thread, msg::active).as_log()) {
    send(thread, msg::setInterval, Value());
  }
  return answer;
}

}  // namespace cvn::lib
