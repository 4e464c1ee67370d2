// The Error class, the one table of error texts and the one raise path.
#include "platform/runtime/errors.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/runtime/names.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

namespace {

struct GenText {
  int code;
  const char* text;
};

const GenText kGenTexts[] = {
    {gen::arg_value, "Parameter has an invalid value"},
    {gen::arg_type, "Parameter has a wrong data type"},
    {gen::arg_count, "Incorrect number of parameters"},
    {gen::bound, "Array index out of bounds"},
    {gen::str_overflow, "String too long"},
    {gen::num_overflow, "Numeric overflow"},
    {gen::zero_div, "Division by zero"},
    {gen::num_error, "Numeric error"},
    {gen::syntax, "Syntax error in macro expression"},
    {gen::complexity, "Expression too complex"},
    {gen::memory, "Not enough memory"},
    {gen::no_function, "Undefined function"},
    {gen::no_method, "Message not understood"},
    {gen::no_var, "Undefined variable"},
    {gen::no_alias, "Alias does not exist"},
    {gen::no_member, "Object has no such member"},
    {gen::member_access, "Member variable cannot be accessed"},
    {gen::not_exported, "Scope violation: not exported"},
    {gen::idsc, "Invalid data structure component"},
    {gen::create, "File cannot be created"},
    {gen::open, "File cannot be opened"},
    {gen::close, "File cannot be closed"},
    {gen::read, "Read error"},
    {gen::write, "Write error"},
    {gen::print, "Print error"},
    {gen::corruption, "File is corrupt"},
    {gen::unsupported, "Operation not supported"},
    {gen::lock, "Lock failed"},
    {gen::data_type, "Data type of field does not match"},
    {gen::data_width, "Data width of field too small"},
    {gen::no_table, "No table in use"},
    {gen::no_order, "No controlling order"},
    {gen::readonly, "Table is read-only"},
    {gen::limit, "Limit exceeded"},
    {gen::duplicate_key, "Duplicate key"},
    {gen::object_state, "Object is in a wrong state"},
    {gen::no_input, "No input can come"},
};

struct DosText {
  int code;
  const char* text;
};

const DosText kDosTexts[] = {
    {0, "No error"},
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {8, "Not enough memory"},
    {12, "Invalid access"},
    {15, "Invalid drive"},
    {16, "Directory cannot be removed"},
    {17, "Not the same device"},
    {18, "No more files"},
    {19, "Disk write-protected"},
    {21, "Drive not ready"},
    {25, "Seek error"},
    {29, "Write fault"},
    {30, "Read fault"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {39, "Disk full"},
    {80, "File exists"},
    {87, "Invalid parameter"},
    {112, "Disk full"},
    {123, "Invalid file name"},
    {145, "Directory not empty"},
    {183, "File already exists"},
    {206, "File name too long"},
};

std::atomic<int> g_error_level{0};
std::atomic<int> g_dos_error{0};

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

void define_error_class(ClassBuilder& b) {
  for (const char* m : {"args", "canDefault", "canRetry", "canSubstitute", "cargo", "description", "filename",
                        "genCode", "operation", "osCode", "severity", "subCode", "subSystem", "thread", "tries"})
    b.var(m);
  b.method("init", error_init);
}

Value unhandled_block(Call& c) { throw UnhandledError{c.arg(1)}; }

}  // namespace

std::string_view gen_text(int gen_code) {
  for (const GenText& g : kGenTexts)
    if (g.code == gen_code) return g.text;
  return "";
}

std::string dos_error_text(int os_code) {
  for (const DosText& d : kDosTexts)
    if (d.code == os_code) return d.text;
  return "Operating system error " + std::to_string(os_code);
}

int dos_code_from_errno(int err) {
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

Value new_error(const ErrorSpec& what) {
  // Built without sends, so that it works at any call depth.
  Value e = instantiate(error_class());
  slot(e, msg::thread) = Value::integer(thread_state().thread_id);
  slot(e, msg::tries) = Value::integer(0);
  slot(e, msg::genCode) = Value::integer(what.gen_code);
  slot(e, msg::subCode) = Value::integer(what.sub_code);
  slot(e, msg::subSystem) = Value::str(what.subsystem);
  slot(e, msg::operation) = Value::str(what.operation);
  slot(e, msg::description) = Value::str(what.description.empty() ? std::string(gen_text(what.gen_code)) : what.description);
  slot(e, msg::filename) = Value::str(what.filename);
  slot(e, msg::args) = what.args;
  slot(e, msg::osCode) = Value::integer(what.os_code);
  slot(e, msg::severity) = Value::integer(what.severity);
  slot(e, msg::canDefault) = Value::logical(what.can_default);
  slot(e, msg::canRetry) = Value::logical(what.can_retry);
  slot(e, msg::canSubstitute) = Value::logical(what.can_substitute);
  slot(e, msg::cargo) = what.cargo;
  return e;
}

Value raise_error(const Value& error_object) {
  ThreadState& ts = thread_state();
  // Errors raised while error blocks run nest only so far; beyond that the
  // program ends instead of recursing without end.
  struct Nesting {
    explicit Nesting(ThreadState& t) : t_(t) { ++t_.raise_depth; }
    ~Nesting() { --t_.raise_depth; }
    ThreadState& t_;
  } nesting(ts);
  if (ts.raise_depth > 32) throw UnhandledError{error_object};
  // A runaway recursion can still be reported: the first error block may nest a
  // little beyond the limit.
  int lowered = ts.raise_depth == 1 && ts.eval_depth > kMaxEvalDepth - 8 ? 32 : 0;
  ts.eval_depth -= lowered;
  struct Restore {
    ThreadState& t;
    int n;
    ~Restore() { t.eval_depth += n; }
  } restore{ts, lowered};
  return eval(error_block(), std::span<const Value>(&error_object, 1));
}

Value raise(const ErrorSpec& what) { return raise_error(new_error(what)); }

Value raise_arg(std::string_view operation, std::span<const Value> args, int gen_code, int sub_code) {
  ErrorSpec e;
  e.gen_code = gen_code;
  e.sub_code = sub_code;
  e.operation = std::string(operation);
  std::vector<Value> a;
  for (const Value& v : args) a.push_back(v.deref());
  e.args = Value::array(std::move(a));
  e.can_substitute = true;
  return raise(e);
}

Value raise_args_of(std::string_view operation, const Call& c, int gen_code) {
  return raise_arg(operation, c.args(), gen_code);
}

Value default_error_block() {
  static const Value b = [] {
    Value v = make_block(unhandled_block, "{|e| <unhandled>}");
    v.as_block()->frame_name = "(b)ERRORSYS";
    return v;
  }();
  return b;
}

Value error_block() {
  ThreadState& ts = thread_state();
  if (ts.error_block_set) return ts.error_block;
  DefaultBlock& d = process_default();
  std::lock_guard lock(d.mutex);
  return d.set ? d.block : default_error_block();
}

Value set_error_block(Value block) {
  Value old = error_block();
  ThreadState& ts = thread_state();
  if (is_main_thread()) {
    DefaultBlock& d = process_default();
    std::lock_guard lock(d.mutex);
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

int set_error_level(int n) { return g_error_level.exchange(n); }

int dos_error() { return g_dos_error.load(); }

int set_dos_error(int code) { return g_dos_error.exchange(code); }

Outcome guarded(const Value& block, const std::function<Value()>& body) {
  ThreadState& ts = thread_state();
  struct Restore {
    ThreadState& ts;
    Value block;
    bool set;
    ~Restore() {
      ts.error_block = std::move(block);
      ts.error_block_set = set;
    }
  } restore{ts, ts.error_block, ts.error_block_set};
  if (!block.is_nil()) {
    ts.error_block = block;
    ts.error_block_set = true;
  }
  try {
    return Outcome{body(), false};
  } catch (BreakSignal& b) {
    return Outcome{std::move(b.value), true};
  }
}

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
    r.status = q.level;
  } catch (UnhandledError& u) {
    r.status = 1;
    r.unhandled = u.error;
  } catch (BreakSignal& b) {
    r.status = 1;
    r.stray_break = true;
    r.unhandled = b.value;
  } catch (std::exception&) {
    r.status = 1;
  }
  return r;
}

std::string describe_error(const Value& e) {
  if (!e.as_object() || !is_member_var(e, msg::genCode)) return "Break with a value of type " + std::string(1, e.letter());
  std::string sub = get(e, msg::subSystem).as_str();
  std::string op = get(e, msg::operation).as_str();
  std::string desc = get(e, msg::description).as_str();
  std::string text = (sub.empty() ? "????" : sub) + "/" + std::to_string(get(e, msg::genCode).as_int());
  if (!op.empty()) text += " " + op;
  text += ": " + desc;
  std::string file = get(e, msg::filename).as_str();
  if (!file.empty()) text += " (" + file + ")";
  return text;
}

}  // namespace cvn
