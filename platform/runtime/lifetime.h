// Object lifetime: reference counts with a cycle collector beside them, live
// counts for leak checks, and clearing an object's references.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn {

// Gathers the heap things another one holds (HeapObj::trace). Strings hold
// nothing and are left out.
class Tracer {
 public:
  explicit Tracer(std::vector<const HeapObj*>& out) : out_(out) {}
  void operator()(const HeapObj* p) {
    if (p && p->kind != HeapObj::Kind::String) out_.push_back(p);
  }
  void operator()(const Value& v) { (*this)(v.heap_ptr()); }
  template <class T>
  void operator()(const Rc<T>& p) { (*this)(static_cast<const HeapObj*>(p.get())); }
 private:
  std::vector<const HeapObj*>& out_;
};

// Frees every garbage cycle among the possible roots noted since the last run,
// and what only those cycles held; answers how many things it freed. It runs
// holding the runtime lock (taking it when the caller does not hold it), so no
// other thread changes values meanwhile; references held anywhere else (another
// thread's frames included) keep what they reach alive.
size_t collect_cycles();

// Set when enough possible roots have been noted; routine entries then collect.
inline std::atomic<bool> g_collection_due{false};
inline void collect_cycles_when_due() {
  if (g_collection_due.load(std::memory_order_relaxed)) collect_cycles();
}

// Live things: arrays and blocks overall, instances per class (class objects
// not counted). Keys are class names, "(arrays)" and "(blocks)".
inline std::atomic<int64_t> g_live_arrays{0};
inline std::atomic<int64_t> g_live_blocks{0};
std::map<std::string, int64_t> live_counts();

// Sets every slot of an instance that holds an array, a block, an object or a
// reference to NIL; plain data stays. A part's Destroy uses it to let go of its
// parent, children, owner and callbacks at once.
void clear_slots(const Value& object);

}  // namespace cvn
