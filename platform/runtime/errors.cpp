// The Error class and the one raise path.
#include "platform/runtime/errors.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/runtime/names.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

namespace {

// Takes a runtime error from its identity to its outcome. raise builds an Error object from the
// text table and the site, and raise_error evaluates the current error block with it; what the
// block returns goes back to the failing routine. A block that breaks, or the runtime's default
// one, throws instead, and the exception unwinds to guarded or run_top_level. Error blocks belong
// to a thread, with the main thread's last one as fallback, while the error level and DOS code are
// shared by the whole process.
std::atomic<int> g_error_level{0};
std::atomic<int> g_dos_error{0};

// The mutex covers block and set together, because other threads read the pair while the main
// thread may be replacing it.
struct DefaultBlock {
  std::mutex mutex;
  Value block;  // what the last ErrorBlock(b) on the main thread installed
  bool set = false;
};

DefaultBlock& process_default() {
  static auto* d = new DefaultBlock;  // never destroyed
  return *d;
}

bool is_main_thread() { return thread_state().thread_id == 1; }

// Error():new() defaults.
Value error_init(Call& c) {
  const Value& self = c.self();
  slot(self, msg::args) = Value();
  slot(self, msg::canDefault) = Value::logical(false);
  slot(self, msg::canRetry) = Value::logical(false);
  slot(self, msg::canSubstitute) = Value::logical(false);
  slot(self, msg::cargo) = Value();
  slot(self, msg::description) = Value::str("");
  slot(self, msg::filename) = Value::str("");
  slot(self, msg::genCode) = Value::integer(0);
  slot(self, msg::operation) = Value::str("");
  slot(self, msg::osCode) = Value::integer(0);
  slot(self, msg::severity) = Value::integer(2);
  slot(self, msg::subCode) = Value::integer(0);
  slot(self, msg::subSystem) = Value::str("");
  slot(self, msg::thread) = Value::integer(thread_state().thread_id);
  slot(self, msg::tries) = Value::integer(0);
  return self;
}

// new_error fills the slots itself and does not go through init. A new member therefore has to be
// added to this list, to error_init and to new_error.
void define_error_class(ClassBuilder& b) {
  for (const char* m : {"args", "canDefault", "canRetry", "canSubstitute", "cargo", "description", "filename",
                        "genCode", "operation", "osCode", "severity", "subCode", "subSystem", "thread", "tries"})
    b.var(m);
  b.method("init", error_init);
}

// Throwing means the failing routine never gets an answer; run_top_level turns the exception into
// status 1.
Value unhandled_block(Call& c) { throw UnhandledError{c.arg(1)}; }

}  // namespace

int dos_code_from_errno(int err) {
  // Several errno values share one code, for instance EACCES, EPERM and EISDIR all give 5, so the
  // mapping cannot be reversed. Anything unlisted becomes 1.
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case EIO: return 29;
    case EBUSY: case ETXTBSY: return 32;
    case EAGAIN: return 33;
    case ENOSPC: return 112;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENAMETOOLONG: return 206;
    case ENOTEMPTY: return 145;
    case EXDEV: return 17;
    default: return 1;
  }
}

Value error_class() { return class_function("Error", define_error_class); }

Value new_error(const ErrorText& what, const ErrorSite& site) {
  // Built without sends, so that it works at any call depth.
  const ErrorEntry& entry = what.entry();
  Value e = instantiate(error_class());
  slot(e, msg::thread) = Value::integer(thread_state().thread_id);
  slot(e, msg::tries) = Value::integer(0);
  slot(e, msg::genCode) = Value::integer(entry.gen_code);
  slot(e, msg::subCode) = Value::integer(site.sub_code);
  slot(e, msg::subSystem) = Value::str(site.subsystem.empty() ? std::string(entry.subsystem) : site.subsystem);
  slot(e, msg::operation) = Value::str(site.operation);
  slot(e, msg::description) = Value::str(what.text());
  slot(e, msg::filename) = Value::str(site.filename);
  slot(e, msg::args) = site.args;
  slot(e, msg::osCode) = Value::integer(site.os_code);
  slot(e, msg::severity) = Value::integer(site.severity);
  slot(e, msg::canDefault) = Value::logical(site.can_default);
  slot(e, msg::canRetry) = Value::logical(site.can_retry);
  slot(e, msg::canSubstitute) = Value::logical(site.can_substitute);
  slot(e, msg::cargo) = site.cargo;
  return e;
}

Value raise_error(const Value& error_object) {
  ThreadState& ts = thread_state();
  // Errors raised while error blocks run nest only so far; beyond that the
  // program ends instead of recursing without end.
  struct Nesting {
    explicit Nesting(ThreadState& t) : t_(t) { ++t_.raise_depth; }
    // Being a destructor, it also runs when the block leaves by Break or Quit, so the depth does
    // not creep up over caught errors.
    ~Nesting() { --t_.raise_depth; }
    ThreadState& t_;
  } nesting(ts);
  // The depth already includes this raise: 32 nested ones run their block and the 33rd ends here.
  if (ts.raise_depth > 32) throw UnhandledError{error_object};
  // A runaway recursion can still be reported: the first error block may nest a
  // little beyond the limit.
  int lowered = ts.raise_depth == 1 && ts.eval_depth > kMaxEvalDepth - 8 ? 32 : 0;
  // At kMaxEvalDepth - 3, for example, the count drops to kMaxEvalDepth - 35 while the block runs.
  // A raise inside that block finds raise_depth at 2 and gets no second allowance.
  ts.eval_depth -= lowered;
  struct Restore {
    ThreadState& t;
    int n;
    // Adds back the same amount instead of storing an old value, and does so on an exception too.
    ~Restore() { t.eval_depth += n; }
  } restore{ts, lowered};
  return eval(error_block(), std::span<const Value>(&error_object, 1));
}

Value raise(const ErrorText& what, const ErrorSite& site) { return raise_error(new_error(what, site)); }

Value raise_arg(std::string_view operation, std::span<const Value> args, ErrorKind kind, int sub_code) {
  std::vector<Value> a;
  a.reserve(args.size());
  // Dereferenced so that the error's args hold values in place of by-reference arguments.
  for (const Value& v : args) a.push_back(v.deref());
  return raise(kind, {.operation = std::string(operation),
                      .args = Value::array(std::move(a)),
                      .sub_code = sub_code,
                      .can_substitute = true});
}

Value raise_args_of(std::string_view operation, const Call& c, ErrorKind kind) {
  return raise_arg(operation, c.args(), kind);
}

Value default_error_block() {
  static const Value b = [] {
    Value v = make_block(unhandled_block, "{|e| <unhandled>}");
    v.as_block()->frame_name = "(b)ERRORSYS";
    return v;
  }();
  return b;
}

// Looks first at the thread's own block, then at the main thread's last one, then at the
// runtime's. A thread that never set a block therefore follows later changes made by the main
// thread.
Value error_block() {
  ThreadState& ts = thread_state();
  if (ts.error_block_set) return ts.error_block;
  DefaultBlock& d = process_default();
  std::lock_guard lock(d.mutex);
  return d.set ? d.block : default_error_block();
}

Value set_error_block(Value block) {
  // Must come before the lock below: error_block takes the same mutex, which is not recursive.
  Value old = error_block();
  ThreadState& ts = thread_state();
  if (is_main_thread()) {
    DefaultBlock& d = process_default();
    std::lock_guard lock(d.mutex);
    // Copied, not moved, since the thread's own slot still needs the block afterwards.
    d.block = block;
    d.set = true;
  }
  ts.error_block = std::move(block);
  ts.error_block_set = true;
  return old;
}

void brk(Value v) { throw BreakSignal{std::move(v)}; }

void quit() {
  note_quit();  // from any thread: the program's top level ends too
  throw QuitSignal{g_error_level.load()};
}

int error_level() { return g_error_level.load(); }

// The exchange is one atomic step, so two threads setting a level at once cannot both get the same
// earlier setting back.
int set_error_level(int n) { return g_error_level.exchange(n); }

int dos_error() { return g_dos_error.load(); }

int set_dos_error(int code) { return g_dos_error.exchange(code); }

// Only Break is turned into an Outcome. Quit and unhandled errors pass through, with the previous
// block restored on the way.
Outcome guarded(const Value& block, const std::function<Value()>& body) {
  ThreadState& ts = thread_state();
  struct Restore {
    ThreadState& ts;
    Value block;
    bool set;
    ~Restore() {
      ts.error_block = std::move(block);
      // The flag goes back with the block, so a thread that was using the fallback returns to it.
      ts.error_block_set = set;
    }
  } restore{ts, ts.error_block, ts.error_block_set};
  if (!block.is_nil()) {
    // Written to the thread state directly, because set_error_block on the main thread would also
    // publish this temporary block to other threads.
    ts.error_block = block;
    ts.error_block_set = true;
  }
  try {
    return Outcome{body(), false};
  } catch (BreakSignal& b) {
    return Outcome{std::move(b.value), true};
  }
}

// Passed to guarded, it turns an error inside the body into an Outcome holding the Error object
// with broke set.
Value break_block() {
  static const Value b = [] {
    Value v = make_block([](Call& c) -> Value { brk(c.arg(1)); }, "{|e| Break(e)}");
    return v;
  }();
  return b;
}

TopLevelResult run_top_level(const std::function<void()>& body) {
  TopLevelResult r;
  try {
    body();
    r.status = 0;
  } catch (QuitSignal& q) {
    r.quit = true;
    // The level was captured when Quit was called: after ErrorLevel(3), Quit gives status 3.
    r.status = q.level;
  } catch (UnhandledError& u) {
    r.status = 1;
    r.unhandled = u.error;
  } catch (BreakSignal& b) {
    r.status = 1;
    r.stray_break = true;
    r.unhandled = b.value;
  } catch (std::exception&) {
    // A C++ exception carries no program value, so unhandled stays empty and only the status tells
    // of the failure.
    r.status = 1;
  }
  return r;
}

std::string describe_error(const Value& e) {
  // Break can carry any value, so the members are read only once the value is known to have them.
  if (!e.as_object() || !is_member_var(e, msg::genCode)) return "Break with a value of type " + std::string(1, e.letter());
  std::string sub = get(e, msg::subSystem).as_str();
  std::string op = get(e, msg::operation).as_str();
  std::string desc = get(e, msg::description).as_str();
  // With subSystem "X", genCode 5, operation "LEN", description "bad" and filename "a.txt", the
  // finished text is "X/5 LEN: bad (a.txt)".
  std::string text = (sub.empty() ? "????" : sub) + "/" + std::to_string(get(e, msg::genCode).as_int());
  if (!op.empty()) text += " " + op;
  text += ": " + desc;
  std::string file = get(e, msg::filename).as_str();
  if (!file.empty()) text += " (" + file + ")";
  return text;
}

}  // namespace cvn
