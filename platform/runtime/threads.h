// The runtime's Thread class over real OS threads, with a manual mode in which a
// test runs a thread's work step by step in its own OS thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/runtime/value.h"

namespace cvn {

// Thread():new() objects. Each start() gets an OS thread of its own that ends with
// the work; a finished OS thread is joined by the next start and at the end. While
// the work runs, the OS thread holds a reference to its Thread object, so dropping
// the last outside reference never stops or frees a running thread. The work runs
// holding the runtime lock (runtime_lock.h) like every evaluating thread.
//
// Members: cargo; ACCESS active, threadId, result, error (the Error object of an
// unhandled error, or the value of a stray Break, that ended the work), interval.
// Methods: setInterval(n | NIL) (hundredths; stays set for later starts; answers
// .T.), start(block | cFuncName | NIL for self:execute(), args...) (.F. when
// active), synchronize(nTimeout) (0 waits without limit; .T. when the work ended),
// stop() (no further run; .T. when there was work to stop). Arguments are passed
// by value.
Value thread_class();

// Ends every thread's work, as the program's end does (also at process exit):
// no further run and no new start; threads waiting between interval runs end at
// once; blocks still running get a grace period, are then told to end (a Quit at
// their next switch point), and get another. Finished OS threads are joined.
void end_threads();

// Waits until every work started on an OS thread has ended or waits for its
// next interval (none is running or yet to make its first run), so what the
// caller set off has happened; false at the deadline. Runtime lock held.
bool settle_threads(std::chrono::steady_clock::time_point deadline);

// The Thread object of the running thread: the one whose work runs here, or an
// object standing for a thread the runtime did not start (the main thread), made on
// first use.
Value thread_object();

// The id of the GUI thread (UIThreadId()); the main thread, 1, unless set.
int64_t ui_thread_id();
void set_ui_thread_id(int64_t id);

// Sets the runtime id of the calling OS thread (tests). Error blocks treat the
// thread with id 1 as the main thread, so renaming the main thread changes which
// ErrorBlock() calls install the process-wide default.
void set_thread_id(int64_t id);

// Manual mode: while on, start() creates no OS thread. The work runs only when
// run_thread_step() is called, one evaluation per call, in the calling OS thread
// but with ThreadObject()/ThreadId() (and the error block, PRIVATE variables and
// call stack) of the Thread object during it. A step stands for "the interval has
// elapsed"; after a step the work ends unless an interval is set. synchronize()
// answers at once whether the work has ended. Sleep() does not wait but adds the
// requested time to manual_slept(). Turning manual mode on resets the ids given to
// manually run threads (they count from kFirstManualThreadId) and manual_slept().
void set_thread_manual_mode(bool on);
bool thread_manual_mode();
inline constexpr int64_t kFirstManualThreadId = 1001;

// Runs one evaluation of a manually started thread's work. Answers false, doing
// nothing, when the object is not a manually started Thread whose work is active,
// or when its work is running right now (a step from inside the step).
bool run_thread_step(const Value& thread_object);

// Evaluations of the work since the last start() (both modes); 0 for a non-Thread.
int64_t thread_step_count(const Value& thread_object);

// Hundredths of a second Sleep() was asked for in manual mode.
int64_t manual_slept();

}  // namespace cvn
