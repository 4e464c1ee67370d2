// The cycle collector (trial deletion over the things values hold), freeing
// through a work list, live counts and clear_slots.
#include "platform/runtime/lifetime.h"

#include <algorithm>
#include <mutex>

#include "platform/runtime/object.h"
#include "platform/runtime/runtime_lock.h"

namespace cvn {

namespace {

// The fewest noted roots that make a collection due. After a collection the bar
// rises to the size of the graph it walked, so a large live graph is walked again
// only once as many roots have been noted: the work stays in proportion.
constexpr size_t kMinDue = 10000;

struct Roots {
  std::mutex mutex;
  std::vector<const HeapObj*> list;
  size_t due_at = kMinDue;
};

Roots& roots() {
  static auto* r = new Roots;  // never destroyed: values die during static teardown too
  return *r;
}

// Called with the list's mutex held.
void unlist(Roots& r, const HeapObj* p) {
  const auto i = static_cast<size_t>(p->gc.gc_index);
  const HeapObj* last = r.list.back();
  r.list[i] = last;
  last->gc.gc_index = static_cast<int32_t>(i);
  r.list.pop_back();
  p->suspect.store(false, std::memory_order_relaxed);
}

// Dead things waiting to be freed by this thread, linked through gc_next. Plain
// thread-locals without destructors: values die while a thread's other
// thread-locals are destroyed.
constinit thread_local const HeapObj* t_dying = nullptr;
constinit thread_local bool t_freeing = false;

std::atomic<bool> g_collecting{false};

enum Mark : uint8_t { kUnseen = 0, kGray = 1, kBlack = 2 };

// Every container reachable from `start`, marked gray and counted with all its
// references.
std::vector<const HeapObj*> gather(std::vector<const HeapObj*> stack) {
  std::vector<const HeapObj*> nodes;
  Tracer push(stack);
  while (!stack.empty()) {
    const HeapObj* p = stack.back();
    stack.pop_back();
    if (p->gc_mark != kUnseen) continue;
    p->gc_mark = kGray;
    p->gc.gc_refs = p->refs.load(std::memory_order_acquire);
    nodes.push_back(p);
    p->trace(push);
  }
  return nodes;
}

// What stays is referenced from outside the graph, and so is all it reaches.
void keep_reachable(const std::vector<const HeapObj*>& nodes) {
  std::vector<const HeapObj*> stack;
  Tracer push(stack);
  for (const HeapObj* n : nodes) {
    if (n->gc_mark != kGray || n->gc.gc_refs <= 0) continue;
    stack.push_back(n);
    while (!stack.empty()) {
      const HeapObj* p = stack.back();
      stack.pop_back();
      if (p->gc_mark == kBlack) continue;
      p->gc_mark = kBlack;
      p->trace(push);
    }
  }
}

}  // namespace

void note_possible_root(const HeapObj* p) {
  Roots& r = roots();
  std::lock_guard lock(r.mutex);
  if (p->suspect.load(std::memory_order_relaxed)) return;
  p->gc.gc_index = static_cast<int32_t>(r.list.size());
  r.list.push_back(p);
  p->suspect.store(true, std::memory_order_relaxed);
  if (r.list.size() >= r.due_at) g_collection_due.store(true, std::memory_order_relaxed);
}

void dispose(const HeapObj* p) {
  if (p->suspect.load(std::memory_order_relaxed)) {
    Roots& r = roots();
    std::lock_guard lock(r.mutex);
    unlist(r, p);
  }
  p->gc.gc_next = t_dying;
  t_dying = p;
  if (t_freeing) return;  // an outer dispose on this thread frees it
  t_freeing = true;
  while (const HeapObj* q = t_dying) {
    t_dying = q->gc.gc_next;
    delete q;  // what q alone held is queued here, not freed inside this delete
  }
  t_freeing = false;
}

size_t collect_cycles() {
  RuntimeThread hold;  // the lock keeps every other thread's hands off the values
  if (g_collecting.exchange(true)) return 0;  // a destructor run by the sweep came back here
  Roots& r = roots();
  std::vector<const HeapObj*> start;
  {
    std::lock_guard lock(r.mutex);
    start.swap(r.list);
    for (const HeapObj* p : start) p->suspect.store(false, std::memory_order_relaxed);
    g_collection_due.store(false, std::memory_order_relaxed);
  }
  // Trial deletion: take away the references the graph holds to itself; a thing
  // left with none is held only by garbage.
  std::vector<const HeapObj*> nodes = gather(std::move(start));
  {
    std::vector<const HeapObj*> held;
    Tracer push(held);
    for (const HeapObj* n : nodes) {
      held.clear();
      n->trace(push);
      for (const HeapObj* h : held) --h->gc.gc_refs;
    }
  }
  keep_reachable(nodes);
  std::vector<const HeapObj*> garbage;
  for (const HeapObj* n : nodes) {
    if (n->gc_mark == kGray) garbage.push_back(n);
    n->gc_mark = kUnseen;
  }
  // Hold every garbage thing while the cycles are cut, so none dies half cut;
  // letting go then frees each one through the usual road.
  for (const HeapObj* g : garbage) retain(g);
  for (const HeapObj* g : garbage) const_cast<HeapObj*>(g)->clear_refs();
  for (const HeapObj* g : garbage) release(g);
  {
    std::lock_guard lock(r.mutex);
    r.due_at = std::max(kMinDue, nodes.size());
    // The sweep noted what it cut and took it off again as it died.
    g_collection_due.store(r.list.size() >= r.due_at, std::memory_order_relaxed);
  }
  g_collecting.store(false);
  return garbage.size();
}

std::map<std::string, int64_t> live_counts() {
  std::map<std::string, int64_t> out;
  out["(arrays)"] = g_live_arrays.load();
  out["(blocks)"] = g_live_blocks.load();
  for (const ClassInfo* c : all_classes()) out[c->name] += c->live_instances.load();
  return out;
}

void clear_slots(const Value& object) {
  ObjectData* o = object.deref().as_object();
  if (!o || o->is_class) return;
  // Let go only once every slot is cleared: what dies may still look at this object.
  std::vector<Value> dropped;
  for (Value& s : o->slots) {
    const Type t = s.type();
    if (t == Type::Array || t == Type::Block || t == Type::Object || t == Type::Ref) dropped.push_back(std::move(s));
  }
}

}  // namespace cvn
