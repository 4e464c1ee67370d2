// The runtime's per-thread state: call stack, error block, PRIVATE variables.
// Internal to platform/runtime.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/call.h"

namespace cvn {

struct PrivateVar {
  Symbol name;
  Rc<Cell> cell;
};

struct ThreadState {
  Frame* top = nullptr;
  Value error_block;  // NIL until set: the process default applies
  bool error_block_set = false;
  std::vector<PrivateVar> privates;
  int64_t thread_id = 0;
  Value thread_object;  // the Thread object running this thread, NIL for the main thread
  int eval_depth = 0;   // guards against runaway recursion
  int raise_depth = 0;  // errors raised while error blocks run
};

ThreadState& thread_state();

// Recursion limit of evaluation (blocks, sends, calls); deeper is a runtime error.
inline constexpr int kMaxEvalDepth = 1000;

}  // namespace cvn
