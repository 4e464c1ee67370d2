// The runtime lock: one lock that a thread holds while it evaluates, given up
// around every wait, so values shared between threads are never touched by two
// threads at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace cvn {

// The thread model. Every thread that evaluates holds the runtime lock: the
// top-level thread from install_runtime() on, each Thread's OS thread while its
// work runs, and any other OS thread inside a RuntimeThread scope. A holder gives
// the lock up while it waits (Sleep, synchronize, a key, an event, a file lock,
// blocking I/O, a timer's interval) and at a switch point when another thread
// has waited for it longer than a switch interval; switch points are the entries
// of functions, methods and blocks. Those are also where the runtime asks a
// thread to end: the top level when another thread quit, workers when the
// process ends.
using WaitClock = std::chrono::steady_clock;

namespace lock_detail {
inline constexpr uint32_t kSwitch = 1;    // a waiter asks the holder to let it in
inline constexpr uint32_t kQuit = 2;      // the top level is to quit
inline constexpr uint32_t kExiting = 4;   // workers are to end: the process ends
extern std::atomic<uint32_t> g_attention;
void attend();
}  // namespace lock_detail

// A switch point: cheap while nothing asks for attention.
inline void switch_point() {
  if (lock_detail::g_attention.load(std::memory_order_relaxed) != 0) lock_detail::attend();
}

// Takes the lock for the calling thread (nothing when it holds it already).
void enter_runtime();
// Gives the lock up (nothing when the thread does not hold it).
void leave_runtime();
bool holds_runtime();

// Marks the calling thread as the program's top level: the thread that a Quit in
// any other thread ends, and whose end ends the workers. install_runtime() makes
// its caller the top level and lets it hold the lock.
void become_top_level();
bool is_top_level();

// An OS thread that the runtime did not start, evaluating for a while.
class RuntimeThread {
 public:
  RuntimeThread() : entered_(!holds_runtime()) {
    if (entered_) enter_runtime();
  }
  ~RuntimeThread() {
    if (entered_) leave_runtime();
  }
  RuntimeThread(const RuntimeThread&) = delete;
  RuntimeThread& operator=(const RuntimeThread&) = delete;

 private:
  bool entered_;
};

// Around a wait that touches no runtime state: the lock is given up for the scope
// and taken back at its end.
class Unlocked {
 public:
  Unlocked() : held_(holds_runtime()) {
    if (held_) leave_runtime();
  }
  ~Unlocked() {
    if (held_) enter_runtime();
  }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  bool held_;
};

// Takes a lock of a layer that its holder may keep across evaluation or a wait:
// when it is busy, the runtime lock is given up while waiting for it, so that the
// other holder can go on.
template <class M>
std::unique_lock<M> lock_aside(M& m) {
  std::unique_lock<M> l(m, std::try_to_lock);
  if (l.owns_lock()) return l;
  Unlocked u;
  l.lock();
  return l;
}

// Waits on the runtime's state: gives the lock up until notify_change() or the
// deadline (none: without limit), then takes it back. Callers loop on their own
// condition and call switch_point() after each wake, so a Quit ends the wait.
void wait_for_change(std::optional<WaitClock::time_point> deadline);
// Wakes every wait_for_change(); call it holding the lock after changing state.
void notify_change();

// A Quit ends the program: called by quit(). From a thread other than the top
// level, the top level quits at its next switch point or wait. Only the first
// Quit of a program counts, so the top level quits once.
void note_quit();
// Quit has ended (or is ending) the program's top level.
bool program_quitting();
// Workers end at their next switch point or wait (the process is ending).
void set_workers_exiting(bool on);
bool workers_exiting();
// A fresh start for tests: no quit pending, no exit.
void reset_quit_state();

}  // namespace cvn
