// Call frames, code blocks and the public-function registry.
#include "platform/runtime/call.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

// Out-of-range positions answer NIL, so a native can read an optional argument without testing
// count() first.
Value Call::arg(int i) const {
  if (i < 1 || i > count()) return Value();
  return args_[i - 1].deref();
}

const Value& Call::raw(int i) const {
  // Static, because the function returns a reference that must stay valid after it returns.
  static const Value nil;
  if (i < 1 || i > count()) return nil;
  return args_[i - 1];
}

void Call::set(int i, Value v) const {
  if (RefTarget* r = raw(i).as_ref()) r->set(std::move(v));
}

// `prev` and `private_mark` are read before the body makes this frame the top, so they describe
// the caller's state. With 3 PRIVATE variables present the mark is 3, and the destructor pops back
// down to 3. `name` is a view: its text must outlive the frame.
Frame::Frame(ThreadState& t, std::string_view n, const Call* c)
    : name(n), line(0), call(c), prev(t.top), private_mark(t.privates.size()), ts(&t) {
  t.top = this;
}

Frame::Frame(std::string_view n, const Call* c, int l) : Frame(thread_state(), n, c) { line = l; }

Frame::~Frame() {
  // PRIVATE variables live until the frame that made them returns.
  while (ts->privates.size() > private_mark) ts->privates.pop_back();
  // Frames must be destroyed in the reverse order of their creation, since this restores the saved
  // caller without checking that this frame is the top. It is unlinked last, so anything that runs
  // while the variables are popped still finds it as the current frame.
  ts->top = prev;
}

Frame* current_frame() { return thread_state().top; }

const ClassInfo* current_scope() {
  const Frame* f = thread_state().top;
  return f ? f->scope : nullptr;
}

void set_current_line(int line) {
  if (Frame* f = thread_state().top) f->line = line;
}

// Walks `level` steps towards the callers: 0 is the top frame, 1 its caller. A negative level, or
// one deeper than the stack, gives nullptr, which proc_name turns into an empty name and proc_line
// into 0.
static const Frame* frame_at(int level) {
  const Frame* f = thread_state().top;
  for (int i = 0; f && i < level; ++i) f = f->prev;
  return level < 0 ? nullptr : f;
}

std::string proc_name(int level) {
  const Frame* f = frame_at(level);
  return f ? std::string(f->name) : std::string();
}

int proc_line(int level) {
  const Frame* f = frame_at(level);
  return f ? f->line : 0;
}

namespace {

struct NativeBlock final : BlockData {
  explicit NativeBlock(BlockFn f) : fn(std::move(f)) {}
  Value invoke(Call& call) override { return fn(call); }
  BlockFn fn;
};

}  // namespace

// Relaxed ordering is enough because the counter orders no other memory; it only has to add up.
BlockData::BlockData() : HeapObj(Kind::Block) { g_live_blocks.fetch_add(1, std::memory_order_relaxed); }
BlockData::~BlockData() { g_live_blocks.fetch_sub(1, std::memory_order_relaxed); }

void BlockData::trace(Tracer& t) const {
  for (const Value& v : captured) t(v);
}
// The swap empties `captured` before the old values are destroyed with the temporary, so a
// destructor that reaches this block again finds an empty list and not one being torn down.
void BlockData::clear_refs() { std::vector<Value>().swap(captured); }

// The name and the class scope are taken from the routine running now, not from the one that later
// evaluates the block. A block made in CALC is named (b)CALC; with no frame on the stack it is
// (b)MAIN.
Value make_block(BlockFn fn, std::string text, std::vector<Value> captured) {
  auto* b = new NativeBlock(std::move(fn));
  b->text = std::move(text);
  b->captured = std::move(captured);
  std::string maker = proc_name(0);
  b->frame_name = "(b)" + (maker.empty() ? std::string("MAIN") : maker);
  b->scope = current_scope();
  return Value::block(Rc<BlockData>(b));
}

Value eval(const Value& block, std::span<const Value> args) {
  // A block is kept alive by its evaluation: it may drop the last other
  // reference to itself while it runs.
  Rc<BlockData> keep(block.is_ref() ? block.deref().as_block() : block.as_block());
  BlockData* b = keep.get();
  if (!b) {
    const Value a[] = {block.deref()};
    return raise_arg("EVAL", a);
  }
  // The call and the new frame only view the block's captured values and name, so they rely on
  // `keep` holding the block until the routine returns.
  Call c(args, nullptr, b->captured);
  return enter_routine(thread_state(), {.name = b->frame_name, .scope = b->scope}, c,
                       [b](Call& call) { return b->invoke(call); });
}

namespace {

// Names hash and compare without regard to case, so a lookup allocates nothing.
struct NameHash {
  using is_transparent = void;
  // Folds a-z to upper case before mixing, so "abc" and "ABC" get one hash. This has to agree with
  // NameEq: names that compare equal but hash differently would not be found.
  size_t operator()(std::string_view s) const noexcept {
    size_t h = 1469598103934665603ull;
    for (char c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
  }
};
struct NameEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return iequals(a, b); }
};

// Lookups take the mutex shared, changes take it exclusively. Entries sit behind unique_ptr so
// that their addresses survive a rehash of the map; find_function hands out those addresses for
// use after the lock is released.
struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<FunctionEntry>, NameHash, NameEq> entries;
};

Registry& registry() {
  static auto* r = new Registry;  // never destroyed: other statics may call late
  return *r;
}

void define(std::string_view name, Native fn, int declared, uint32_t flags, bool frame) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  std::string key = upper(name);
  // Defining a known name overwrites its entry in place, so pointers already held call the new
  // native from then on. It also brings a removed name back to life.
  auto& slot = r.entries[key];
  if (!slot) slot = std::make_unique<FunctionEntry>();
  slot->name = key;
  slot->fn = fn;
  slot->declared = declared;
  slot->flags = flags;
  slot->pushes_frame = frame;
  slot->active = true;
}

}  // namespace

void define_function(std::string_view name, Native fn, int declared, uint32_t flags) {
  define(name, fn, declared, flags, true);
}

void define_builtin(std::string_view name, Native fn, int declared) { define(name, fn, declared, 0, false); }

void remove_function(std::string_view name) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  auto it = r.entries.find(name);
  // Entries stay allocated: compiled code may still hold a pointer to them.
  if (it != r.entries.end()) it->second->active = false;
}

const FunctionEntry* find_function(std::string_view name) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.entries.find(name);
  if (it == r.entries.end() || !it->second->active) return nullptr;
  return it->second.get();
}

bool is_function(std::string_view name) { return find_function(name) != nullptr; }

// The order is that of the hash table, so a caller that needs sorted names must sort them.
std::vector<const FunctionEntry*> function_list() {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  std::vector<const FunctionEntry*> out;
  for (auto& [k, e] : r.entries)
    if (e->active) out.push_back(e.get());
  return out;
}

Value call_entry(const FunctionEntry& f, std::span<const Value> args) {
  // Checked on each call and not only at lookup, because the caller may hold an entry that was
  // removed after it was found.
  if (!f.active || !f.fn) {
    return raise(err::no_function, {.operation = f.name, .can_substitute = true});
  }
  Call c(args);
  return enter_routine(thread_state(), {.name = f.name, .pushes_frame = f.pushes_frame}, c, f.fn);
}

Value LateFunction::call(std::span<const Value> args) const {
  const FunctionEntry* f = entry_.load(std::memory_order_acquire);
  if (!f) {
    f = find_function(name_);
    if (!f) return call_function(name_, args);
    // The release store pairs with the acquire load above. Threads that resolve the name together
    // store the same pointer, as a name keeps one entry for good. A failed lookup is not stored,
    // so the next call searches again.
    entry_.store(f, std::memory_order_release);
  }
  return call_entry(*f, args);
}

bool LateFunction::is(Native fn) const {
  const FunctionEntry* f = entry_.load(std::memory_order_acquire);
  return f && f->active && f->fn == fn;
}

Value call_function(std::string_view name, std::span<const Value> args) {
  if (const FunctionEntry* f = find_function(name)) return call_entry(*f, args);
  // Here no entry exists to supply the name, so it is upper-cased from the caller's text, and the
  // arguments are copied into an array for the error.
  return raise(err::no_function, {.operation = upper(name),
                                  .args = Value::array(std::vector<Value>(args.begin(), args.end())),
                                  .can_substitute = true});
}

}  // namespace cvn
