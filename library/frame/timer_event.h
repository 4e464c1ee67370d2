// setTimerEvent: the process's one timer, a code block that a runtime Thread
// evaluates again and again at a fixed interval.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants and statics, reset by timer_event_module_init. Read and
// written holding the runtime lock, and by one setTimerEvent call at a time.
struct TimerEventState {
  Value interval = Value::integer(0);  // in the Thread's interval units; 0: no timer
  Value block;                         // the block the thread evaluates
  Value thread;                        // the one Thread object, made on the first call
  Value subsystem;                     // "BASE"
  Value operation;                     // "setTimerEvent"
  // The thread's work: evaluates the stored block, the one stored at the moment
  // each run begins, so a block replaced from inside its own run takes over.
  Value tick;
  bool running = false;  // a run of the block is in progress
  uint64_t runs = 0;     // runs ended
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
// the thread; interval 0 ends the repetition of a running thread. A new block is
// stored once a run of the old block in progress has ended (when the call comes
// from another thread), so the two never overlap and an old block that re-arms
// the timer meanwhile cannot hold the call up; from inside the timer block it is
// stored at once and runs from the next run on.
Value fn_set_timer_event(Call& c);

}  // namespace cvn::lib
