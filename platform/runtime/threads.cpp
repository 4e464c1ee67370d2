// The Thread class over OS threads (one std::thread per start), ThreadObject(),
// ThreadId(), UIThreadId(), Sleep(), and the manual mode tests step through.
#include "platform/runtime/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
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

// How long the exit hook waits for blocks still running when the process ends.
constexpr auto kExitGrace = std::chrono::seconds(1);
// Longest single Sleep()/interval: keeps the clock arithmetic from overflowing.
constexpr double kMaxHundredths = 1e9;

std::chrono::microseconds hundredths(double n) {
  if (!(n > 0)) return std::chrono::microseconds(0);
  if (n > kMaxHundredths) n = kMaxHundredths;
  return std::chrono::microseconds(static_cast<int64_t>(n * 10000.0));
}

// The native side of a Thread object, kept in its hidden member. It is a block
// only so that a Value can hold it; evaluating it does nothing.
struct ThreadCore final : BlockData {
  ThreadCore() {
    text = "{||<thread>}";
    frame_name = "(b)THREAD";
  }
  ~ThreadCore() override;
  Value invoke(Call&) override { return Value(); }

  std::mutex mutex;
  std::condition_variable changed;  // interval, stop, launch and end of the work
  // All below guarded by mutex.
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
  std::thread thread;     // moved only by start() (which has claimed the object) and the destructor
  // The thread context of manual work, kept between steps.
  Value step_error_block;
  bool step_error_block_set = false;
};

ThreadCore::~ThreadCore() {
  if (!thread.joinable()) return;
  // The last reference may go in the work's own OS thread as it ends: it cannot
  // join itself. Anywhere else the work is over (the OS thread held a reference
  // until then), so the join waits only for the thread's exit.
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();
  else
    thread.join();
}

// OS threads of the runtime still working; the exit hook stops them.
struct LiveThreads {
  std::mutex mutex;  // taken before any core's mutex, never while holding one
  std::condition_variable none_left;
  std::unordered_set<ThreadCore*> cores;
  bool exiting = false;
};

LiveThreads& live() {
  // Never destroyed: worker threads may outlast the static destructors.
  static LiveThreads* l = new LiveThreads;
  return *l;
}

void stop_threads_at_exit() {
  LiveThreads& l = live();
  std::unique_lock lock(l.mutex);
  l.exiting = true;
  for (ThreadCore* c : l.cores) {
    std::lock_guard cl(c->mutex);
    c->stop = true;
    c->changed.notify_all();
  }
  l.none_left.wait_for(lock, kExitGrace, [&] { return l.cores.empty(); });
}

// Registered when the first OS thread starts, so it runs before the destructors
// of the runtime's statics made earlier.
void register_exit_hook() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(stop_threads_at_exit); });
}

std::mutex g_core_mutex;  // guards the lazy creation of a core

Rc<ThreadCore> core_of(const Value& self) {
  ObjectData* o = self.deref().as_object();
  if (!o || o->is_class) return {};
  const MemberInfo* m = o->cls->find_member(msg::core_slot, false);
  if (!m || m->slot < 0 || static_cast<size_t>(m->slot) >= o->slots.size()) return {};
  std::lock_guard lock(g_core_mutex);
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

// Values taken out of a core under its lock and released after it: releasing
// can free objects, blocks and other Thread objects.
struct Dropped {
  Value work, result, error;
  std::vector<Value> args;
};

void end_work(ThreadCore& core, Dropped& d) {
  core.active = false;
  core.running = false;
  d.work = std::move(core.work);
  core.work = Value();
  d.args.swap(core.args);
  ++core.ended;
  core.changed.notify_all();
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
    ErrorSpec e;
    e.gen_code = gen::unsupported;
    e.operation = "THREAD";
    e.description = "Internal failure in a thread";
    return new_error(e);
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

// Stores what a run gave; answers whether the work ends now. Lock held.
bool after_run(ThreadCore& core, RunOutcome& out, Dropped& d) {
  core.running = false;
  ++core.runs;
  d.result = std::move(core.result);
  core.result = std::move(out.value);
  if (out.failed) {
    d.error = std::move(core.error);
    core.error = std::move(out.error);
  }
  return out.failed || core.stop || core.interval < 0;
}

// Waits until the next run is due; false when the work is to end instead. Runs
// keep a fixed rate: the next is due an interval after the previous one began,
// and a run that overran its interval is followed at once without catching up.
bool wait_for_next(ThreadCore& core, std::unique_lock<std::mutex>& lock, Clock::time_point began) {
  for (;;) {
    if (core.stop || core.interval < 0) return false;
    Clock::time_point due = began + hundredths(static_cast<double>(core.interval));
    if (Clock::now() >= due) return true;
    core.changed.wait_until(lock, due);
  }
}

void work_loop(ThreadCore& core, const Value& self) {
  Dropped d;
  std::unique_lock lock(core.mutex);
  bool go = !core.stop;
  while (go) {
    core.running = true;
    Value work = core.work;
    std::vector<Value> args = core.args;
    lock.unlock();
    Clock::time_point began = Clock::now();
    RunOutcome out = run_once(self, work, args);
    work = Value();
    args.clear();
    lock.lock();
    if (after_run(core, out, d)) break;
    bool back_to_back = core.interval == 0;
    lock.unlock();
    d = Dropped();  // the previous result goes outside the lock
    if (back_to_back) std::this_thread::yield();
    lock.lock();
    go = wait_for_next(core, lock, began);
  }
  end_work(core, d);
  lock.unlock();
}

void unregister_live(ThreadCore* core) {
  LiveThreads& l = live();
  std::lock_guard lock(l.mutex);
  l.cores.erase(core);
  l.none_left.notify_all();
}

void worker_main(Rc<ThreadCore> core, Value self) noexcept {
  ThreadState& ts = thread_state();
  try {
    ts.thread_object = self;
    {
      std::lock_guard lock(core->mutex);
      core->os_id = ts.thread_id;
      core->launched = true;
      core->changed.notify_all();
    }
    work_loop(*core, self);
  } catch (...) {
    // Only a failure of the machinery itself gets here: end the work anyway.
    try {
      Dropped d;
      std::lock_guard lock(core->mutex);
      core->launched = true;
      if (core->active) end_work(*core, d);
    } catch (...) {
    }
  }
  ts.thread_object = Value();
  unregister_live(core.get());
  // The last references may go here; the core then detaches this thread.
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
    raise_args_of(operation, c, v.is_num() ? gen::arg_value : gen::arg_type);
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
  Dropped d;
  std::lock_guard lock(core->mutex);
  core->interval = n;
  // Manual work waiting for its next step ends at once, as a waiting OS thread does.
  if (core->manual && core->active && !core->running && core->runs > 0 && n < 0) end_work(*core, d);
  core->changed.notify_all();
  return Value::logical(true);
}

Value m_stop(Call& c) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value::logical(false);
  Dropped d;
  std::lock_guard lock(core->mutex);
  if (!core->active || core->adopted) return Value::logical(false);
  core->stop = true;
  if (core->manual && !core->running) end_work(*core, d);
  core->changed.notify_all();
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
    ErrorSpec e;
    e.gen_code = gen::no_function;
    e.operation = upper(work.as_str());
    e.args = Value::array({work});
    raise(e);
    return Value::logical(false);
  }
  if (work.is_nil() && !is_method(self, msg::execute)) {
    raise_args_of("START", c, gen::arg_value);
    return Value::logical(false);
  }
  // Arguments go by value: the other thread must not write into our variables.
  std::vector<Value> args;
  for (int i = 2; i <= c.count(); ++i) args.push_back(c.arg(i));

  bool manual = g_manual.load();
  std::thread old;
  Dropped d;
  {
    std::lock_guard lock(core->mutex);
    if (core->active || core->adopted) return Value::logical(false);
    old = std::move(core->thread);
    core->active = true;
    core->stop = false;
    core->running = false;
    core->launched = false;
    core->manual = manual;
    d.work = std::exchange(core->work, work);
    d.args = std::exchange(core->args, std::move(args));
    d.result = std::exchange(core->result, Value());
    d.error = std::exchange(core->error, Value());
    core->runs = 0;
    if (manual) {
      if (core->manual_id == 0) core->manual_id = g_next_manual_id.fetch_add(1);
      core->os_id = core->manual_id;
    }
  }
  if (old.joinable()) old.join();  // its work has ended; it may still be leaving
  if (manual) return Value::logical(true);

  auto give_up = [&](std::string_view why) {
    {
      Dropped dropped;
      std::lock_guard lock(core->mutex);
      end_work(*core, dropped);
    }
    ErrorSpec e;
    e.gen_code = gen::unsupported;
    e.operation = "START";
    e.description = std::string(why);
    raise(e);
    return Value::logical(false);
  };
  bool exiting = false;
  {
    LiveThreads& l = live();
    std::lock_guard lock(l.mutex);
    exiting = l.exiting;
    if (!exiting) l.cores.insert(core.get());
  }
  if (exiting) return give_up("The program is ending");
  register_exit_hook();
  std::thread t;
  try {
    t = std::thread(worker_main, core, self);
  } catch (const std::system_error&) {
    unregister_live(core.get());
    return give_up("A thread cannot be created");
  }
  std::unique_lock lock(core->mutex);
  core->thread = std::move(t);
  // threadId is known when start() answers.
  core->changed.wait(lock, [&] { return core->launched; });
  return Value::logical(true);
}

Value m_synchronize(Call& c) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value::logical(false);
  int64_t timeout = 0;
  if (!hundredths_arg(c, "SYNCHRONIZE", 0, timeout)) return Value::logical(false);
  bool here = runs_here(c.self());
  std::unique_lock lock(core->mutex);
  if (!core->active) return Value::logical(true);
  // A thread cannot wait for its own work; manual work never ends by waiting.
  if (here || core->manual) return Value::logical(false);
  uint64_t ended = core->ended;
  auto over = [&] { return !core->active || core->ended != ended; };
  if (timeout == 0) {
    core->changed.wait(lock, over);
    return Value::logical(true);
  }
  return Value::logical(core->changed.wait_for(lock, hundredths(static_cast<double>(timeout)), over));
}

template <class F>
Value read_core(const Call& c, F f) {
  Rc<ThreadCore> core = core_of(c.self());
  if (!core) return Value();
  std::lock_guard lock(core->mutex);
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
  if (n > 0) std::this_thread::sleep_for(hundredths(static_cast<double>(n)));
  return Value();
}

}  // namespace

Value thread_class() { return class_function("Thread", define_thread_class); }

Value thread_object() {
  ThreadState& ts = thread_state();
  if (!ts.thread_object.is_nil()) return ts.thread_object;
  if (t_adopted.is_nil()) {
    Value obj = send(thread_class(), msg::New);
    if (Rc<ThreadCore> core = core_of(obj)) {
      std::lock_guard lock(core->mutex);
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
  if (Rc<ThreadCore> core = core_of(t_adopted)) {
    std::lock_guard lock(core->mutex);
    core->os_id = id;
  }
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
  Value work;
  std::vector<Value> args;
  {
    std::lock_guard lock(core->mutex);
    if (!core->manual || !core->active || core->running || core->adopted) return false;
    core->running = true;
    work = core->work;
    args = core->args;
  }
  RunOutcome out;
  {
    StepContext context(*core, self);
    out = run_once(self, work, args);
  }
  Dropped d;
  std::lock_guard lock(core->mutex);
  if (after_run(*core, out, d)) end_work(*core, d);
  return true;
}

int64_t thread_step_count(const Value& thread_object) {
  Rc<ThreadCore> core = core_of(thread_object);
  if (!core) return 0;
  std::lock_guard lock(core->mutex);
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
