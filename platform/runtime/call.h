// Calls: the arguments a routine receives, call frames, code blocks and the
// registry of public functions.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn {

// What every native function, method and block body receives.
class Call {
 public:
  // `self` must outlive the call (it is the receiver the dispatcher holds).
  explicit Call(std::span<const Value> args, const Value* self = nullptr, std::span<const Value> captured = {})
      : args_(args), self_(self), captured_(captured) {}
  int count() const { return static_cast<int>(args_.size()); }   // PCount(): explicit NILs count
  Value arg(int i) const;                                          // 1-based, dereferenced; NIL beyond count()
  const Value& raw(int i) const;                                   // as passed (may be a reference)
  bool is_ref(int i) const { return raw(i).is_ref(); }
  void set(int i, Value v) const;  // writes through a by-reference argument; otherwise does nothing
  const Value& self() const { return self_ ? *self_ : nil_; }
  std::span<const Value> args() const { return args_; }
  // What the running C++ block was made with (make_block's `captured`).
  std::span<const Value> captured() const { return captured_; }
 private:
  static inline const Value nil_{};
  std::span<const Value> args_;
  const Value* self_;
  std::span<const Value> captured_;
};

using Native = Value (*)(Call&);

// One entry of the call stack. Pushed by every function, method and block entry
// (RAII); message dispatch itself pushes none.
struct ThreadState;
struct ClassInfo;

struct Frame {
  explicit Frame(std::string_view name, const Call* call = nullptr, int line = 0);
  Frame(ThreadState& ts, std::string_view name, const Call* call);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  std::string_view name;  // FUNC, CLASS:METHOD, (b)FUNC
  int line;
  const Call* call;
  Frame* prev;
  size_t private_mark;                    // memory variables made PRIVATE by this frame are above it
  const ClassInfo* scope = nullptr;        // the class whose protected and hidden names it reaches
  const HeapObj* accessor_self = nullptr;  // set while an ACCESS/ASSIGN method runs:
  Symbol accessor_member = 0;              // inside it the member name means the stored slot
  ThreadState* ts;
};

Frame* current_frame();
const ClassInfo* current_scope();  // the running routine's class context (nullptr: none)
void set_current_line(int line);  // the running routine's source line
std::string proc_name(int level);  // level 0 is the running routine
int proc_line(int level);

// Code blocks: C++ callables or macro-compiled text. Evaluating one pushes a frame.
struct BlockData : HeapObj {
  BlockData();
  ~BlockData() override;
  virtual Value invoke(Call& call) = 0;
  void trace(Tracer& t) const override;
  void clear_refs() override;
  std::string text;        // the source text when compiled from text
  std::string frame_name;  // (b) and the name of the routine that made it
  const ClassInfo* scope = nullptr;  // the class context of the routine that made it
  std::vector<Value> captured;  // values the block holds, seen by the cycle collector
};

// A C++ block. Values it keeps belong in `captured` (read through
// Call::captured()), not in the callable: the cycle collector sees only those,
// so a block that captures an object holding the block is still reclaimed.
using BlockFn = std::function<Value(Call&)>;
Value make_block(BlockFn fn, std::string text = "{||...}", std::vector<Value> captured = {});

Value eval(const Value& block, std::span<const Value> args);
template <class... A>
Value eval_with(const Value& block, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return eval(block, std::span<const Value>(args + 1, sizeof...(A)));
}

// The registry of public functions, keyed in upper case.
namespace fn_flags {
inline constexpr uint32_t plain = 0;
inline constexpr uint32_t class_function = 0x20;
inline constexpr uint32_t cvp_class = 0x22;
}  // namespace fn_flags

struct FunctionEntry {
  std::string name;  // upper case
  Native fn = nullptr;
  int declared = 0;
  uint32_t flags = 0;
  bool pushes_frame = true;  // library routines appear on the call stack; runtime built-ins do not
  bool active = false;
};

// A library function: its calls push a frame named after it.
void define_function(std::string_view name, Native fn, int declared = 0, uint32_t flags = 0);
// A runtime built-in (SubStr, ProcName, ...): it pushes no frame, so it sees its caller's.
void define_builtin(std::string_view name, Native fn, int declared = 0);
void remove_function(std::string_view name);
const FunctionEntry* find_function(std::string_view name);  // nullptr when unknown or removed
bool is_function(std::string_view name);
std::vector<const FunctionEntry*> function_list();

Value call_entry(const FunctionEntry& f, std::span<const Value> args);
// Calls a public function by name; an unknown name is a runtime error.
Value call_function(std::string_view name, std::span<const Value> args);
template <class... A>
Value call(std::string_view name, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return call_function(name, std::span<const Value>(args + 1, sizeof...(A)));
}

// A public function reached late, by name, but looked up once: the registry entry
// is kept (entries stay in place once made) and called through, so a loop that
// calls a few functions per record does not search the registry every time. A
// name unknown at first is looked up again on each call until it is found; while
// unknown, a call raises as a call by name does. Safe to share between threads.
class LateFunction {
 public:
  explicit LateFunction(std::string_view name) : name_(upper(name)), entry_(find_function(name_)) {}
  LateFunction(const LateFunction&) = delete;
  LateFunction& operator=(const LateFunction&) = delete;
  Value call(std::span<const Value> args) const;
  template <class... A>
  Value operator()(A&&... a) const {
    const Value args[] = {Value(), to_value(std::forward<A>(a))...};
    return call(std::span<const Value>(args + 1, sizeof...(A)));
  }
  // Whether the name means this native now (a program may define its own).
  bool is(Native fn) const;
  const std::string& name() const { return name_; }
 private:
  std::string name_;  // upper case
  mutable std::atomic<const FunctionEntry*> entry_;
};

}  // namespace cvn
