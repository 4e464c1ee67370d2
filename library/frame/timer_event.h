// setTimerEvent: the process's one timer, a code block that a runtime Thread
// evaluates again and again at a fixed interval.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants and statics, reset by timer_event_module_init.
struct TimerEventState {
  Value interval = Value::integer(0);  // in the Thread's interval units; 0: no timer
  Value block;                         // the block the thread evaluates
  Value thread;                        // the one Thread object, made on the first call
  Value subsystem;                     // "BASE"
  Value operation;                     // "setTimerEvent"
};

TimerEventState& timer_event_state();
// Resets the state. A timer thread left by an earlier attach is told to end after
// its current run, so no timer outlives the state that owned it.
int timer_event_module_init(int ignored);

// setTimerEvent([nInterval], [bBlock]): answers {previous interval, previous
// block}. An interval that is not a number (genCode 2) or is negative (1), or a
// block that is neither a code block nor the number 0 (2), goes to the error block
// as an error of subsystem "BASE" with args {nInterval, bBlock}, and the call
// answers what the error block answers. A positive interval with a block (re)starts
// the thread; interval 0 ends the repetition of a running thread.
Value fn_set_timer_event(Call& c);

}  // namespace cvn::lib
