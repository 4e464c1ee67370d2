// The runtime's per-thread state: call stack, error block, PRIVATE variables.
// Internal to platform/runtime.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/runtime_lock.h"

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

// How a routine is entered: the frame it pushes and the class whose protected and
// hidden names it reaches.
struct RoutineEntry {
  std::string_view name;               // the frame's name; the operation of the depth error
  const ClassInfo* scope = nullptr;    // a method's class; a block's maker's; nullptr outside classes
  bool pushes_frame = true;            // runtime built-ins push none
  const HeapObj* accessor_self = nullptr;  // an ACCESS/ASSIGN method: the object and member
  Symbol accessor_member = 0;              // whose stored slot its name means inside it
};

// The error of runaway recursion, naming the routine that went too deep.
Value too_deep(std::string_view routine);
// A routine whose memory ran out: the error of the routine, on the usual road.
Value out_of_memory(std::string_view routine);

// The one way into a routine (a function, a method or a block): a switch point of
// the runtime lock, a due cycle collection, the depth guard and its error, then
// the frame, then the body.
template <class Body>
inline Value enter_routine(ThreadState& ts, const RoutineEntry& r, Call& c, Body&& body) {
  switch_point();
  collect_cycles_when_due();
  struct Depth {
    ThreadState& ts;
    explicit Depth(ThreadState& t) : ts(t) { ++ts.eval_depth; }
    ~Depth() { --ts.eval_depth; }
  } depth(ts);
  if (ts.eval_depth > kMaxEvalDepth) return too_deep(r.name);
  try {
    if (!r.pushes_frame) return body(c);
    Frame f(ts, r.name, &c);
    f.scope = r.scope;
    f.accessor_self = r.accessor_self;
    f.accessor_member = r.accessor_member;
    return body(c);
  } catch (const std::bad_alloc&) {
    // What the routine had made is freed by now, so the error can be built.
    return out_of_memory(r.name);
  }
}

}  // namespace cvn
