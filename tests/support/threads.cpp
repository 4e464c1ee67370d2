// Test helpers for threads.
#include "tests/support/threads.h"

#include <thread>
#include <vector>

#include "platform/runtime/runtime_lock.h"

namespace cvn::testing {

// Starts test threads together through a one-shot gate, and lets them evaluate under the runtime
// lock while the caller waits without it. An opened gate stays open, so a late wait() returns at
// once.
void Gate::release() {
  std::lock_guard l(m_);
  open_ = true;
  cv_.notify_all();
}

void Gate::wait() {
  // Declared before the mutex lock, so the mutex is freed before the runtime lock is taken back; a
  // release() made under the runtime lock cannot deadlock with it.
  Unlocked waiting;
  std::unique_lock l(m_);
  cv_.wait(l, [&] { return open_; });
}

bool Gate::is_open() {
  std::lock_guard l(m_);
  return open_;
}

void run_in_threads(int n, const std::function<void(int)>& body) {
  Gate go;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      go.wait();
      RuntimeThread evaluating;
      body(i);
    });
  // The threads need the runtime lock to evaluate; if the caller kept it, the joins would never
  // end.
  Unlocked waiting;
  go.release();
  for (std::thread& t : threads) t.join();
}

}  // namespace cvn::testing
