// Per-thread runtime state. Thread ids count from 1 (the first thread to run code).
#include "platform/runtime/thread_state.h"

#include <atomic>

#include "platform/runtime/errors.h"

namespace cvn {

namespace {
std::atomic<int64_t> g_next_thread_id{1};
}

ThreadState& thread_state() {
  thread_local ThreadState ts = [] {
    ThreadState t;
    t.thread_id = g_next_thread_id.fetch_add(1);
    return t;
  }();
  return ts;
}

Value out_of_memory(std::string_view routine) {
  return raise(err::memory, {.operation = std::string(routine), .can_default = true});
}

Value too_deep(std::string_view routine) {
  return raise(err::recursion_too_deep, {.operation = std::string(routine)});
}

}  // namespace cvn
