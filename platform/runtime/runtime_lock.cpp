// The runtime lock: a fair (first come, first served) lock with switch requests,
// one change signal for every wait on the runtime's state, and the requests that
// end the top level or the workers.
#include "platform/runtime/runtime_lock.h"

#include <condition_variable>
#include <exception>
#include <thread>

#include "platform/runtime/errors.h"

namespace cvn {

namespace lock_detail {
std::atomic<uint32_t> g_attention{0};
}  // namespace lock_detail

namespace {

using namespace lock_detail;

// How long a thread waits for the lock before it asks the holder to let it in.
constexpr auto kSwitchInterval = std::chrono::milliseconds(5);
// How often the next in turn looks for the lock before it sleeps again.
constexpr int kHandoverSpins = 2000;

struct Lock {
  std::mutex mutex;
  std::condition_variable turn;     // the lock was given up
  std::condition_variable changed;  // notify_change()
  bool held = false;
  uint64_t next_ticket = 0;  // tickets give the lock in the order it was asked for
  uint64_t serving = 0;
  uint64_t changes = 0;
  uint64_t handoffs = 0;  // times the lock was taken
  bool quit_requested = false;  // a Quit of the program happened (sticky until reset)
  bool exiting = false;

  void acquire(std::unique_lock<std::mutex>& l) {
    const uint64_t me = next_ticket++;
    while (held || serving != me) {
      // Only the next in turn asks, and only when the holder has kept the lock
      // for a whole interval.
      const uint64_t seen = handoffs;
      if (turn.wait_for(l, kSwitchInterval) == std::cv_status::timeout && held && serving == me &&
          handoffs == seen) {
        g_attention.fetch_or(kSwitch, std::memory_order_relaxed);
        // Stay awake for the handover: waking from the condition costs a
        // scheduler round on a busy machine, during which nobody evaluates.
        for (int i = 0; i < kHandoverSpins && held && serving == me; ++i) {
          l.unlock();
          std::this_thread::yield();
          l.lock();
        }
      }
    }
    held = true;
    ++serving;
    ++handoffs;
    if (serving == next_ticket) g_attention.fetch_and(~kSwitch, std::memory_order_relaxed);
  }
  void release() {
    held = false;
    turn.notify_all();
  }
};

Lock& the_lock() {
  static auto* l = new Lock;  // never destroyed: threads may still wait at exit
  return *l;
}

thread_local bool t_holds = false;
thread_local bool t_top_level = false;
thread_local bool t_told_to_end = false;  // this thread was sent its Quit already

[[noreturn]] void end_this_thread() {
  t_told_to_end = true;
  throw QuitSignal{error_level()};
}

}  // namespace

namespace lock_detail {

void attend() {
  if (!t_holds) return;
  const uint32_t a = g_attention.load(std::memory_order_relaxed);
  // Never a second unwinding from a destructor or a handler that is unwinding.
  const bool may_throw = !t_told_to_end && std::uncaught_exceptions() == 0;
  if ((a & kQuit) && t_top_level && may_throw) {
    g_attention.fetch_and(~kQuit, std::memory_order_relaxed);
    end_this_thread();
  }
  if ((a & kExiting) && !t_top_level && may_throw) end_this_thread();
  if (a & kSwitch) {
    Lock& k = the_lock();
    std::unique_lock l(k.mutex);
    g_attention.fetch_and(~kSwitch, std::memory_order_relaxed);
    if (k.serving == k.next_ticket) return;  // nobody waits any more
    k.release();
    k.acquire(l);
  }
}

}  // namespace lock_detail

void enter_runtime() {
  if (t_holds) return;
  Lock& k = the_lock();
  std::unique_lock l(k.mutex);
  k.acquire(l);
  t_holds = true;
}

void leave_runtime() {
  if (!t_holds) return;
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  t_holds = false;
  k.release();
}

bool holds_runtime() { return t_holds; }

void become_top_level() {
  t_top_level = true;
  t_told_to_end = false;
}

bool is_top_level() { return t_top_level; }

void wait_for_change(std::optional<WaitClock::time_point> deadline) {
  Lock& k = the_lock();
  std::unique_lock l(k.mutex);
  const uint64_t seen = k.changes;
  const bool held = t_holds;
  if (held) k.release();
  t_holds = false;
  while (k.changes == seen) {
    if (!deadline) {
      k.changed.wait(l);
    } else if (k.changed.wait_until(l, *deadline) == std::cv_status::timeout) {
      break;
    }
  }
  if (held) {
    k.acquire(l);
    t_holds = true;
  }
}

void notify_change() {
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  ++k.changes;
  k.changed.notify_all();
}

void note_quit() {
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  if (k.quit_requested) return;
  k.quit_requested = true;
  if (!t_top_level) g_attention.fetch_or(kQuit, std::memory_order_relaxed);
  ++k.changes;
  k.changed.notify_all();
}

bool program_quitting() {
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  return k.quit_requested;
}

void set_workers_exiting(bool on) {
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  k.exiting = on;
  if (on) g_attention.fetch_or(kExiting, std::memory_order_relaxed);
  else g_attention.fetch_and(~kExiting, std::memory_order_relaxed);
  ++k.changes;
  k.changed.notify_all();
}

bool workers_exiting() {
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  return k.exiting;
}

void reset_quit_state() {
  Lock& k = the_lock();
  std::lock_guard l(k.mutex);
  k.quit_requested = false;
  k.exiting = false;
  g_attention.fetch_and(~(kQuit | kExiting), std::memory_order_relaxed);
  t_told_to_end = false;
}

}  // namespace cvn
