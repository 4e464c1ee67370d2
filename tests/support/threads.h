// Test helpers for threads: a one-shot gate that waits outside the runtime lock,
// and OS threads that evaluate under it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace cvn::testing {

// A one-shot signal between a test and a thread. wait() gives the runtime lock up
// while it waits, as every wait of the runtime does, so the thread that opens
// the gate can run.
class Gate {
 public:
  void release();
  void wait();
  bool is_open();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Runs body(i) for i = 0..n-1 in n OS threads of their own, each holding the
// runtime lock while it evaluates (body may wait through the runtime, which lets
// the others in), all started at once; answers when every one has ended.
void run_in_threads(int n, const std::function<void(int)>& body);

}  // namespace cvn::testing
