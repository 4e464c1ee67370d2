// The Thread class over OS threads (one std::thread per start), ThreadObject(),
// ThreadId(), UIThreadId(), Sleep(), and the manual mode tests step through. All
// state here is guarded by the runtime lock.
#include "platform/runtime/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/runtime/names.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_next_manual_id{kFirstManualThreadId};
std::atomic<int64_t> g_manual_slept{0};
std::atomic<int64_t> g_ui_thread_id{1};

// Longest single Sleep()/interval: keeps the clock arithmetic from overflowing.
constexpr double kMaxHundredths = 1e9;

std::chrono::microseconds hundredths(double n) {
  if (!(n > 0)) return std::chrono::microseconds(0);
  if (n > kMaxHundredths) n = kMaxHundredths;
  return std::chrono::microseconds(static_cast<int64_t>(n * 10000.0));
}

// The native side of a Thread object, kept in its hidden member. It is a block
// only so that a Value can hold it; evaluating it does nothing. Its state is
// guarded by the runtime lock; every wait for a change of it is a
// wait_for_change().
struct ThreadCore final : BlockData {
  ThreadCore() {
    text = "{||<thread>}";
    frame_name = "(b)THREAD";
  }
  Value invoke(Call&) override { return Value(); }

  int64_t interval = -1;  // hundredths; -1 is NIL: no repetition
  bool active = false;    // started and not yet ended
  bool stop = false;      // told to stop: no further run
  bool running = false;   // an evaluation is in progress
  bool manual = false;    // the current work runs by run_thread_step()
  bool adopted = false;   // stands for a thread the runtime did not start
  bool launched = false;  // the OS thread has taken up the current work
  Value work;             // a block, a function name, or NIL for self:execute()
  std::vector<Value> args;
  Value result;
  Value error;
  int64_t os_id = 0;      // runtime id of the thread running the work
  int64_t manual_id = 0;  // the id manual work of this object runs under
  int64_t runs = 0;       // evaluations since the last start
  uint64_t ended = 0;     // works ended: a waiter sees an end even after a restart
  // The thread context of manual work, kept between steps.
  Value step_error_block;
  bool step_error_block_set = false;
};

// The OS threads the runtime started. A worker whose work has ended has also
// given the runtime lock up for good by the time a holder of the lock sees it
// so (it keeps the lock through its thread-local teardown), so joining it waits
// only for the OS thread's exit. Finished workers are joined by the next start
// and at the end, so no thread outlives the program unjoined.
struct Worker {
  std::thread os;
  ThreadCore* core = nullptr;  // the work it runs; nullptr once that has ended
};

struct Workers {
  std::list<Worker> all;  // all guarded by the runtime lock
  bool exiting = false;   // the program is ending: no new OS thread
  bool working() const {
    return std::any_of(all.begin(), all.end(), [](const Worker& k) { return k.core != nullptr; });
  }
};

Workers& workers() {
  // Never destroyed: workers may outlast the static destructors.
  static auto* w = new Workers;
  return *w;
}

// Joins the workers whose work has ended. Runtime lock held.
void reap_workers() {
  Workers& w = workers();
  std::list<Worker> finished;
  for (auto it = w.all.begin(); it != w.all.end();) {
    auto next = std::next(it);
    if (!it->core && it->os.joinable()) finished.splice(finished.end(), w.all, it);
    it = next;
  }
  if (finished.empty()) return;
  Unlocked joining;
  for (Worker& k : finished) k.os.join();
}

// How long the program's end waits for blocks still running before it tells them
// to end, and then for them to end.
constexpr auto kEndGrace = std::chrono::seconds(2);

// Waits until no work runs on an OS thread or the deadline has passed.
bool wait_for_workers(Clock::time_point deadline) {
  Workers& w = workers();
  while (w.working()) {
    if (Clock::now() >= deadline) return false;
    wait_for_change(deadline);
  }
  return true;
}

void end_all_threads_at_exit() { end_threads(); }

}  // namespace

void end_threads() {
  RuntimeThread hold;
  Workers& w = workers();
  w.exiting = true;
  for (Worker& k : w.all)
    if (k.core) k.core->stop = true;
  notify_change();
  if (!wait_for_workers(Clock::now() + kEndGrace)) {
    set_workers_exiting(true);
    wait_for_workers(Clock::now() + kEndGrace);
  }
  reap_workers();
  // What still runs is stuck outside the runtime and will find the lock held; its
  // entry stays, since the thread still points at it.
  for (Worker& k : w.all)
    if (k.os.joinable()) k.os.detach();
}

namespace {

// Registered when the first OS thread starts, so it runs before the destructors
// of the runtime's statics made earlier.
void register_exit_hook() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(end_all_threads_at_exit); });
}


Rc<ThreadCore> core_of(const Value& self) {
  ObjectData* o = self.deref().as_object();
  if (!o || o->is_class) return {};
  const MemberInfo* m = o->cls->find_member(msg::core_slot, false);
  if (!m || m->slot < 0 || static_cast<size_t>(m->slot) >= o->slots.size()) return {};
  Value& v = o->slots[m->slot];
  if (BlockData* b = v.as_block())
    if (auto* core = dynamic_cast<ThreadCore*>(b)) return Rc<ThreadCore>(core);
  // A subclass whose Init did not reach ours.
  Rc<ThreadCore> core = make<ThreadCore>();
  v = Value::block(core);
  return core;
}

thread_local Value t_adopted;  // the Thread object standing for this OS thread

bool runs_here(const Value& self) {
  const HeapObj* p = self.deref().heap_ptr();
  return p && (thread_state().thread_object.heap_ptr() == p || t_adopted.heap_ptr() == p);
}

void end_work(ThreadCore& core) {
  core.active = false;
  core.running = false;
  core.work = Value();
  core.args.clear();
  ++core.ended;
  notify_change();
}

struct RunOutcome {
  Value value;
  Value error;
  bool failed = false;  // the work must end: an unhandled error, a Quit or a stray Break
};

Value evaluate(const Value& self, const Value& work, std::span<const Value> args) {
  if (work.is_block()) return eval(work, args);
  if (work.is_str()) return call_function(work.as_str(), args);
  return send(self, msg::execute, args);
}

Value internal_failure() {
  try {
    return new_error(err::thread_internal_failure, {.operation = "THREAD"});
  } catch (...) {
    return Value();
  }
}

// One evaluation at the top of a thread: nothing leaves it.
RunOutcome run_once(const Value& self, const Value& work, std::span<const Value> args) noexcept {
  RunOutcome out;
  try {
    TopLevelResult r = run_top_level([&] { out.value = evaluate(self, work, args); });
    if (r.status == 0 && !r.quit && !r.unhandled) return out;
    out.failed = true;
    out.value = Value();
    if (r.unhandled) out.error = *r.unhandled;
    else if (!r.quit) out.error = internal_failure();
  } catch (...) {
    out.failed = true;
    out.value = Value();
    out.error = internal_failure();
  }
  return out;
}

// Stores what a run gave; answers whether the work ends now.
bool after_run(ThreadCore& core, RunOutcome& out) {
  core.running = false;
  ++core.runs;
  core.result = std::move(out.value);
  if (out.failed) core.error = std::move(out.error);
  notify_change();
  return out.failed || core.stop || core.interval < 0;
}

// Waits until the next run is due; false when the work is to end instead. Runs
// keep a fixed rate: the next is due an interval after the previous one began,
// and a run that overran its interval is followed at once without catching up.
bool wait_for_next(ThreadCore& core, Clock::time_point began) {
  for (;;) {
    if (core.stop || core.interval < 0 || workers_exiting()) return false;
    Clock::time_point due = began + hundredths(static_cast<double>(core.interval));
    if (Clock::now() >= due) return true;
    wait_for_change(due);
  }
}

void work_loop(ThreadCore& core, const Value& self) {
  bool go = !core.stop;
  while (go) {
    core.running = true;
    const Value work = core.work;
    const std::vector<Value> args = core.args;
    Clock::time_point began = Clock::now();
    RunOutcome out = run_once(self, work, args);
    if (after_run(core, out)) break;
    // Back to back runs still let a waiting thread in between.
    if (core.interval == 0) {
      Unlocked u;
      std::this_thread::yield();
    }
    go = wait_for_next(core, began);
  }
  end_work(core);
}

// Gives the runtime lock up when the OS thread ends, after the thread's other
// thread-local state (made later, so destroyed earlier) has been destroyed under
// it; then the worker may be joined.
struct WorkerExit {
  ~WorkerExit() { leave_runtime(); }
};

void worker_main(Worker* me, Rc<ThreadCore> core, Value self) noexcept {
  static thread_local WorkerExit exit_guard;  // the first thread-local of this thread
  (void)exit_guard;
  enter_runtime();
  ThreadState& ts = thread_state();
  try {
    ts.thread_object = self;
    core->os_id = ts.thread_id;
    core->launched = true;
    notify_change();
    work_loop(*core, self);
  } catch (...) {
    // Only a failure of the machinery itself gets here: end the work anyway.
    core->launched = true;
    if (core->active) end_work(*core);
  }
  me->core = nullptr;
  notify_change();
  // The thread's values go while the lock is held.
  ts.thread_object = Value();
  ts.error_block = Value();
  ts.error_block_set = false;
  ts.privates.clear();
  self = Value();
  core = Rc<ThreadCore>();
}

// ---- arguments ------------------------------------------------------------------

// A time in hundredths: NIL or missing is `none`; a negative number or another
// type raises and answers false.
bool hundredths_arg(const Call& c, std::string_view operation, int64_t none, int64_t& out) {
  Value v = c.arg(1);
  if (v.is_nil()) {
    out = none;
    return true;
  }
  if (!v.is_num() || v.as_num() < 0) {
    raise_args_of(operation, c, v.is_num() ? err::arg_value : err::arg_type);
    return false;
  }
  double n = v.as_num();
  out = static_cast<int64_t>(n > kMaxHundredths ? kMaxHundredths : n + 0.5);
  return true;
}

// ---- methods --------------------------------------------------------------------

Value m_init(Call& c) {
  core_of(c.self());
  return c.self();
}

Value m_set_interval(Call& c) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value::logical(false);
  int64_t n = -1;
  if (!hundredths_arg(c, "SETINTERVAL", -1, n)) return Value::logical(false);
  core->interval = n;
  // Manual work waiting for its next step ends at once, as a waiting OS thread does.
  if (core->manual && core->active && !core->running && core->runs > 0 && n < 0) end_work(*core);
  notify_change();
  return Value::logical(true);
}

Value m_stop(Call& c) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value::logical(false);
  if (!core->active || core->adopted) return Value::logical(false);
  core->stop = true;
  if (core->manual && !core->running) end_work(*core);
  notify_change();
  return Value::logical(true);
}

Value m_start(Call& c) {
  const Value& self = c.self();
  Rc<ThreadCore> core = core_of(self);
  if (!core) return Value::logical(false);
  Value work = c.arg(1);
  if (!work.is_block() && !work.is_str() && !work.is_nil()) {
    raise_args_of("START", c);
    return Value::logical(false);
  }
  if (work.is_str() && !is_function(work.as_str())) {
    raise(err::no_function, {.operation = upper(work.as_str()), .args = Value::array({work})});
    return Value::logical(false);
  }
  if (work.is_nil() && !is_method(self, msg::execute)) {
    raise_args_of("START", c, err::arg_value);
    return Value::logical(false);
  }
  // Arguments go by value: the other thread must not write into our variables.
  std::vector<Value> args;
  for (int i = 2; i <= c.count(); ++i) args.push_back(c.arg(i));

  // From the test of `active` to the claim nothing gives the runtime lock up, so
  // of two threads starting one object at once the second answers .F.
  if (core->active || core->adopted) return Value::logical(false);
  const bool manual = g_manual.load();
  core->active = true;
  core->stop = false;
  core->running = false;
  core->launched = false;
  core->manual = manual;
  core->work = work;
  core->args = std::move(args);
  core->result = Value();
  core->error = Value();
  core->runs = 0;
  if (manual) {
    if (core->manual_id == 0) core->manual_id = g_next_manual_id.fetch_add(1);
    core->os_id = core->manual_id;
    return Value::logical(true);
  }

  auto give_up = [&](ErrorKind why) {
    end_work(*core);
    raise(why, {.operation = "START"});
    return Value::logical(false);
  };
  Workers& w = workers();
  if (w.exiting) return give_up(err::thread_program_ending);
  reap_workers();
  register_exit_hook();
  Worker& me = w.all.emplace_back();
  me.core = core.get();
  try {
    me.os = std::thread(worker_main, &me, core, self);
  } catch (const std::system_error&) {
    w.all.pop_back();
    return give_up(err::thread_cannot_start);
  }
  // threadId is known when start() answers.
  while (!core->launched) wait_for_change(std::nullopt);
  return Value::logical(true);
}

Value m_synchronize(Call& c) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value::logical(false);
  int64_t timeout = 0;
  if (!hundredths_arg(c, "SYNCHRONIZE", 0, timeout)) return Value::logical(false);
  if (!core->active) return Value::logical(true);
  // A thread cannot wait for its own work; manual work never ends by waiting.
  if (runs_here(c.self()) || core->manual) return Value::logical(false);
  const uint64_t ended = core->ended;
  std::optional<Clock::time_point> deadline;
  if (timeout > 0) deadline = Clock::now() + hundredths(static_cast<double>(timeout));
  while (core->active && core->ended == ended) {
    if (deadline && Clock::now() >= *deadline) return Value::logical(false);
    wait_for_change(deadline);
    switch_point();
  }
  return Value::logical(true);
}

template <class F>
Value read_core(const Call& c, F f) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value();
  return f(*core);
}

Value m_active(Call& c) {
  return read_core(c, [](ThreadCore& k) { return Value::logical(k.active); });
}
Value m_thread_id(Call& c) {
  return read_core(c, [](ThreadCore& k) { return Value::integer(k.os_id); });
}
Value m_result(Call& c) {
  return read_core(c, [](ThreadCore& k) { return k.result; });
}
Value m_error(Call& c) {
  return read_core(c, [](ThreadCore& k) { return k.error; });
}
Value m_interval(Call& c) {
  return read_core(c, [](ThreadCore& k) { return k.interval < 0 ? Value() : Value::integer(k.interval); });
}

void define_thread_class(ClassBuilder& b) {
  b.var("cargo");
  b.var(msg::core_slot.text(), attr::protected_var);
  b.access("active", "active", m_active);
  b.access("threadId", "threadId", m_thread_id);
  b.access("result", "result", m_result);
  b.access("error", "error", m_error);
  b.access("interval", "interval", m_interval);
  b.method("init", m_init);
  b.method("setInterval", m_set_interval);
  b.method("start", m_start);
  b.method("synchronize", m_synchronize);
  b.method("stop", m_stop);
}

// ---- manual steps ---------------------------------------------------------------

// Puts the work's own thread context in place on the calling OS thread for one step.
class StepContext {
 public:
  StepContext(ThreadCore& core, const Value& self) : core_(core), ts_(thread_state()) {
    id_ = ts_.thread_id;
    object_ = ts_.thread_object;
    top_ = ts_.top;
    depth_ = ts_.eval_depth;
    block_ = ts_.error_block;
    block_set_ = ts_.error_block_set;
    privates_.swap(ts_.privates);
    ts_.thread_id = core.manual_id;
    ts_.thread_object = self;
    ts_.top = nullptr;
    ts_.eval_depth = 0;
    ts_.error_block = core.step_error_block;
    ts_.error_block_set = core.step_error_block_set;
  }
  ~StepContext() {
    core_.step_error_block = std::move(ts_.error_block);
    core_.step_error_block_set = ts_.error_block_set;
    ts_.privates.swap(privates_);
    ts_.thread_id = id_;
    ts_.thread_object = std::move(object_);
    ts_.top = top_;
    ts_.eval_depth = depth_;
    ts_.error_block = std::move(block_);
    ts_.error_block_set = block_set_;
  }
  StepContext(const StepContext&) = delete;
  StepContext& operator=(const StepContext&) = delete;

 private:
  ThreadCore& core_;
  ThreadState& ts_;
  int64_t id_;
  Value object_;
  Frame* top_;
  int depth_;
  Value block_;
  bool block_set_;
  std::vector<PrivateVar> privates_;
};

// ---- built-in functions -----------------------------------------------------------

Value fn_thread(Call&) { return thread_class(); }
Value fn_thread_object(Call&) { return thread_object(); }
Value fn_thread_id(Call&) { return Value::integer(thread_state().thread_id); }
Value fn_ui_thread_id(Call&) { return Value::integer(ui_thread_id()); }

Value fn_sleep(Call& c) {
  int64_t n = 0;
  if (!hundredths_arg(c, "SLEEP", 0, n)) return Value();
  if (g_manual.load()) {
    g_manual_slept.fetch_add(n);
    return Value();
  }
  if (n <= 0) {
    // Sleep(0) lets the threads waiting for the lock go first.
    Unlocked yield;
    return Value();
  }
  const Clock::time_point due = Clock::now() + hundredths(static_cast<double>(n));
  while (Clock::now() < due) {
    wait_for_change(due);
    switch_point();
  }
  return Value();
}

}  // namespace

Value thread_class() { return class_function("Thread", define_thread_class); }

bool settle_threads(Clock::time_point deadline) {
  const Workers& w = workers();
  const auto busy = [&] {
    return std::any_of(w.all.begin(), w.all.end(),
                       [](const Worker& k) { return k.core && (k.core->running || k.core->runs == 0); });
  };
  while (busy()) {
    if (Clock::now() >= deadline) return false;
    wait_for_change(deadline);
    switch_point();
  }
  return true;
}

Value thread_object() {
  ThreadState& ts = thread_state();
  if (!ts.thread_object.is_nil()) return ts.thread_object;
  if (t_adopted.is_nil()) {
    Value obj = send(thread_class(), msg::New);
    if (Rc<ThreadCore> core = core_of(obj)) {
      core->adopted = true;
      core->active = true;
      core->os_id = ts.thread_id;
    }
    t_adopted = obj;
  }
  return t_adopted;
}

int64_t ui_thread_id() { return g_ui_thread_id.load(); }
void set_ui_thread_id(int64_t id) { g_ui_thread_id.store(id); }

void set_thread_id(int64_t id) {
  thread_state().thread_id = id;
  if (Rc<ThreadCore> core = core_of(t_adopted)) core->os_id = id;
}

void set_thread_manual_mode(bool on) {
  g_manual.store(on);
  if (on) {
    g_next_manual_id.store(kFirstManualThreadId);
    g_manual_slept.store(0);
  }
}

bool thread_manual_mode() { return g_manual.load(); }

bool run_thread_step(const Value& thread_object) {
  Value self = thread_object.deref();
  Rc<ThreadCore> core = core_of(self);
  if (!core) return false;
  if (!core->manual || !core->active || core->running || core->adopted) return false;
  core->running = true;
  const Value work = core->work;
  const std::vector<Value> args = core->args;
  RunOutcome out;
  {
    StepContext context(*core, self);
    out = run_once(self, work, args);
  }
  if (after_run(*core, out)) end_work(*core);
  return true;
}

int64_t thread_step_count(const Value& thread_object) {
  Rc<ThreadCore> core = core_of(thread_object);
  if (!core) return 0;
  return core->runs;
}

int64_t manual_slept() { return g_manual_slept.load(); }

void register_thread_functions() {
  define_builtin("THREAD", fn_thread, 0);
  define_builtin("THREADOBJECT", fn_thread_object, 0);
  define_builtin("THREADID", fn_thread_id, 0);
  define_builtin("UITHREADID", fn_ui_thread_id, 0);
  define_builtin("SLEEP", fn_sleep, 1);
}

}  // namespace cvn
