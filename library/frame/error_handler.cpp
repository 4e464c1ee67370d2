// The standard error handler: ErrorSys's error block, StandardEH with its alert
// and message boxes, the error message, LineSplit and the error log file.
#include "library/frame/error_handler.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/no_input.h"
#include "platform/runtime/object.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/settings.h"
#include "platform/screen/keyboard.h"

namespace cvn::lib {

namespace {

ErrorHandlerState g_state;

// The style bits the handler's boxes carry beside their icon.
constexpr int kBoxStyleBits = 65536 + 65536;

constexpr int kAppTypeGui = 3;
constexpr int kLineSplitWidth = 50;
constexpr int kLastLogNumber = 999;

// The log's member lines: label and member, in the order they are written.
constexpr std::pair<const char*, const Name*> kMemberLines[ErrorHandlerState::kMembers] = {
    {"oError:canDefault   :", &msg::canDefault},  {"oError:canRetry     :", &msg::canRetry},
    {"oError:canSubstitute:", &msg::canSubstitute}, {"oError:cargo        :", &msg::cargo},
    {"oError:description  :", &msg::description}, {"oError:filename     :", &msg::filename},
    {"oError:genCode      :", &msg::genCode},     {"oError:operation    :", &msg::operation},
    {"oError:osCode       :", &msg::osCode},      {"oError:severity     :", &msg::severity},
    {"oError:subCode      :", &msg::subCode},     {"oError:subSystem    :", &msg::subSystem},
    {"oError:thread       :", &msg::thread},      {"oError:tries        :", &msg::tries},
};

const std::string& text(const Value& v) { return v.as_str(); }

// A member of the error object; NIL when it is no object or has no such member,
// so that any value handed to the error block can be shown.
Value member(const Value& e, Symbol m) {
  if (!e.is_object() || !is_member_var(e, m)) return Value();
  return get(e, m);
}

bool is_empty(const Value& v) { return call("EMPTY", v).as_log(); }

// A number as text without leading blanks (LTrim(Str(n))).
std::string number_trimmed(const Value& n) {
  std::string s = number_text(n);
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string rtrim(std::string s) {
  size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  return s;
}

int64_t current_thread_id() { return call("THREADID").as_int(); }

bool gui_program() { return call("APPTYPE").as_int() == kAppTypeGui; }

// One StandardEH or ErrorLog call in this thread, for the re-entrancy guard.
class Activity {
 public:
  explicit Activity(const Value& error) : activity_(g_state.activity), id_(current_thread_id()) {
    std::lock_guard lock(activity_->mutex);
    HandlerActivity::Entry& e = activity_->threads[id_];
    if (e.depth++ == 0) e.error = error;
  }
  ~Activity() {
    std::lock_guard lock(activity_->mutex);
    auto it = activity_->threads.find(id_);
    if (it != activity_->threads.end() && --it->second.depth <= 0) activity_->threads.erase(it);
  }
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

 private:
  std::shared_ptr<HandlerActivity> activity_;
  int64_t id_;
};

// An error raised while the handler runs in this thread: report what can be
// reported on standard error and end the program with error level 1. An error
// while that report is written ends it at once.
[[noreturn]] void error_in_handler(const Value& nested) {
  set_error_level(1);
  std::shared_ptr<HandlerActivity> activity = g_state.activity;
  const int64_t id = current_thread_id();
  Value outer;
  {
    std::lock_guard lock(activity->mutex);
    HandlerActivity::Entry& e = activity->threads[id];
    if (e.emergency) quit();
    e.emergency = true;
    outer = e.error;
  }
  const std::string line_break = "\n\r";  // as the log's own message reaches standard error
  auto lines = [&](const Value& e) {
    std::string out;
    for (char ch : error_message(e)) {
      if (ch == ';') out += line_break;
      else out += ch;
    }
    return out;
  };
  std::string report;
  if (outer.is_object()) report += line_break + lines(outer);
  report += line_break + text(g_state.in_handler) + line_break + lines(nested);
  call("OUTERR", report);
  quit();
}

// Does not return when this thread is inside the handler already.
void check_reentry(const Value& error) {
  std::shared_ptr<HandlerActivity> activity = g_state.activity;
  const int64_t id = current_thread_id();
  bool inside;
  {
    std::lock_guard lock(activity->mutex);
    auto it = activity->threads.find(id);
    inside = it != activity->threads.end() && it->second.depth > 0;
  }
  if (inside) error_in_handler(error);
}

bool is_no_input_error(const Value& e) {
  return e.is_object() && is_member_var(e, msg::genCode) && get(e, msg::genCode).as_int() == gen::no_input;
}

// Runs a dialog call. A "no input can come" error raised by it means that no
// answer can ever come: answers nullopt then. Other errors go to the error block
// that was current, and a Break that does not come from here passes on.
std::optional<Value> ask(const std::function<Value()>& dialog) {
  const Value previous = error_block();
  // A dialog of the handler that cannot be answered is not the program's own
  // wait: the runner's no-input status is kept for those.
  UnrecordedWaits unrecorded;
  auto exhausted = std::make_shared<bool>(false);
  Value block = make_block(
      [exhausted](Call& c) -> Value {
        Value e = c.arg(1);
        if (is_no_input_error(e)) {
          *exhausted = true;
          brk(e);
        }
        return eval(c.captured()[0], std::span<const Value>(&e, 1));
      },
      "{|e| IIf(e:genCode == 110, Break(e), Eval(previous, e))}", {previous});
  Outcome o = guarded(block, dialog);
  if (o.broke) {
    if (*exhausted) return std::nullopt;
    brk(o.value);
  }
  return o.value;
}

[[noreturn]] void log_and_quit(const Value& error) {
  error_log(error, 2);
  call("ERRORLEVEL", 1);
  quit();
}

// The database session's last error goes into cargo, where a recover point that
// gets the error through Break sees it too.
void add_session_error(const Value& error) {
  Value session = is_function("DBSESSION") ? call("DBSESSION") : Value();
  if (session.is_nil() && call("ISFUNCTION", "DacSession", 67).as_log()) {
    Value dac = macro_eval("DacSession()");
    if (dac.is_object()) session = send(dac, msg::getDefault);
  }
  if (!session.is_object()) return;
  Value last_error = send(session, msg::getLastError);
  if (!last_error.is_num() || last_error.as_num() == 0) return;
  Value message = send(session, msg::getLastMessage);
  put(error, msg::cargo, Value::array({member(error, msg::cargo), last_error, message}));
}

// The text-mode dialog: the alert again and again while it answers 0, the cursor
// put back afterwards. Answers the chosen button's text; the log's when no input
// can come.
std::string text_mode_choice(const std::string& message, const Value& choices) {
  const Value row = call("ROW");
  const Value col = call("COL");
  std::string chosen = text(g_state.choice_log);
  for (;;) {
    std::optional<Value> answer = ask([&] { return call("ALERT", message, choices); });
    if (!answer) break;
    const int64_t n = answer->is_num() ? answer->as_int() : 0;
    if (n >= 1 && n <= static_cast<int64_t>(choices.len())) {
      chosen = choices.as_array()->items[static_cast<size_t>(n - 1)].as_str();
      break;
    }
    if (!screen::input_possible()) break;  // closed without a choice, and no other answer can come
  }
  call("SETPOS", row, col);
  return chosen;
}

Value gui_dialog(const Value& error, std::string message) {
  const bool can_default = member(error, msg::canDefault).as_log();
  const bool can_retry = member(error, msg::canRetry).as_log();
  int buttons = gui::buttons::ok;
  if (can_default && can_retry) buttons = gui::buttons::abort_retry_ignore;
  else if (can_retry) buttons = gui::buttons::retry_cancel;
  else if (can_default) buttons = gui::buttons::ok_cancel;

  if (is_method(error, msg::getCallstack)) {
    Value stack = send(error, msg::getCallstack, ";");
    message += stack.is_str() ? stack.as_str() : text(g_state.unknown);
  } else {
    // Level 0 is this routine, 1 the error block.
    for (int level = 2;; ++level) {
      std::string name = proc_name(level);
      if (name.empty()) break;
      message += ";" + text(g_state.called_from) + rtrim(name) + text(g_state.paren_open) +
                 std::to_string(proc_line(level)) + text(g_state.paren_close);
    }
  }

  const Value severity = member(error, msg::severity);
  int icon = gui::icon::information;
  if (severity.is_num()) {
    double s = severity.as_num();
    if (s == 3 || s == 2) icon = gui::icon::stop;
    else if (s == 1) icon = gui::icon::warning;
  }

  const Value shown = call("STRTRAN", message, ";", call("CHR", 13));
  std::optional<Value> answer =
      ask([&] { return call("CONFIRMBOX", Value(), shown, g_state.title, buttons, icon + kBoxStyleBits); });
  if (answer) {
    const int64_t a = answer->is_num() ? answer->as_int() : 0;
    if (a == gui::answer::retry) return Value::logical(true);
    if (a == gui::answer::ignore) return Value::logical(false);
    if (a == gui::answer::cancel) {
      std::optional<Value> sure = ask([&] {
        return call("CONFIRMBOX", Value(), g_state.choice_log, g_state.title, gui::buttons::yes_no,
                    gui::icon::warning + kBoxStyleBits);
      });
      if (sure && !(sure->is_num() && sure->as_int() == gui::answer::yes)) brk(error);
    }
  }
  // OK, Abort, Yes to the question, or no answer possible.
  log_and_quit(error);
}

Value standard_eh_body(const Value& error) {
  const Value gen_code = member(error, msg::genCode);
  const double gen = gen_code.is_num() ? gen_code.as_num() : -1;
  const bool can_default = member(error, msg::canDefault).as_log();
  if (gen == gen::zero_div) return Value::integer(0);
  if (gen == gen::open && can_default) {
    const Value os = member(error, msg::osCode);
    if (os.is_num() && os.as_num() == 32) return Value::logical(false);
  }
  if (gen == gen::lock && can_default) return Value::logical(false);

  if (error.is_object()) add_session_error(error);
  std::string message = error_message(error);

  std::vector<Value> items = {g_state.choice_break, g_state.choice_log};
  if (member(error, msg::canRetry).as_log()) items.push_back(g_state.choice_retry);
  if (can_default) items.push_back(g_state.choice_default);
  const Value choices = Value::array(std::move(items));

  const Value os_code = member(error, msg::osCode);
  if (!is_empty(os_code)) {
    message += text(g_state.os_error);
    if (os_code.is_num()) {
      message += number_trimmed(os_code) + ";" + call("DOSERRORMESSAGE", os_code).as_str();
    } else {
      message += text(g_state.unknown);
    }
  }

  if (gui_program()) return gui_dialog(error, std::move(message));

  if (!call("SETAPPWINDOW").is_nil()) {
    const std::string chosen = text_mode_choice(message, choices);
    if (chosen == text(g_state.choice_default)) return Value::logical(false);
    if (chosen == text(g_state.choice_retry)) return Value::logical(true);
    if (chosen == text(g_state.choice_break)) brk(error);
  }
  log_and_quit(error);
}

// Opens `name` as the new alternate file and switches it on; false when it fails.
bool open_log(const std::string& name) {
  Outcome o = guarded(break_block(), [&] {
    set_setting(set_id::alt_file, Value::str(name), false);
    set_setting(set_id::alternate, Value::logical(true));
    return Value();
  });
  return !o.broke;
}

// How the log tells the user something: a tone and the console (and standard
// error when the console is off) in text mode, a message box in a GUI program.
// A message box that no one can answer goes to standard error instead.
void tell_user(const std::string& message) {
  if (gui_program()) {
    if (!ask([&] { return call("MSGBOX", message); })) call("OUTERR", std::string("\n\r") + message);
    return;
  }
  call("TONE", 660, 5);
  call("QOUT", message);
  if (!setting_on(set_id::console)) call("OUTERR", std::string("\n\r") + message);
}

template <class... A>
void qout(A&&... a) {
  call("QOUT", std::forward<A>(a)...);
}

}  // namespace

ErrorHandlerState& error_handler_state() { return g_state; }

int error_handler_module_init(int) {
  ErrorHandlerState& s = g_state;
  s = ErrorHandlerState{};
  s.choice_break = Value::str("Abbrechen");
  s.choice_log = Value::str("Ende mit LOG-Datei");
  s.choice_retry = Value::str("Wiederholen");
  s.choice_default = Value::str("Ignorieren");
  s.os_error = Value::str(";Betriebsystem Fehler : ");
  s.called_from = Value::str("Aufgerufen von ");
  s.paren_open = Value::str("(");
  s.paren_close = Value::str(")");
  s.title = Value::str("Corvane Fehlermeldung");
  s.word_error = Value::str("Fehler ");
  s.word_warning = Value::str("Warnung ");
  s.unknown = Value::str("????");
  s.unknown_sub = Value::str("/????");
  s.description = Value::str(";Beschreibung : ");
  s.filename = Value::str(";Datei : ");
  s.operation = Value::str(";Operation : ");
  s.thread = Value::str(";Thread ID : ");
  s.in_handler = Value::str("Fehler w\x84hrend der Fehlerbehandlung:");

  s.log_stem = Value::str("CVNERROR.");
  s.log_first_ext = Value::str("LOG");
  s.rule = Value::str(std::string(78, '-'));
  s.log_title = Value::str("FEHLERPROTOKOLL von \"");
  s.quote = Value::str("\"");
  s.log_date = Value::str(" Datum:");
  s.version_label = Value::str("Corvane Version     :");
  s.os_label = Value::str("Betriebssystem      :");
  s.args_label = Value::str("oError:args         :");
  s.arg_type = Value::str("-> VALTYPE:");
  s.arg_value = Value::str(" VALUE:");
  s.arg_class = Value::str(" CLASS:");
  s.arg_nil = Value::str(std::string(10, ' ') + "-> NIL");
  s.arg_indent = Value::str(std::string(9, ' '));
  for (int i = 0; i < ErrorHandlerState::kMembers; ++i) {
    s.member_label[i] = Value::str(kMemberLines[i].first);
  }
  s.callstack_head = Value::str("CALLSTACK:");
  s.gui_thread = Value::str("(EVM Ereignis-Dispatcher)");
  s.log_called_from = Value::str("Aufgerufen von");
  s.written_head = Value::str("Fehlerprotokoll wurde in die Datei ");
  s.written_tail = Value::str(" geschrieben");
  s.cannot_open = Value::str("Datei f\x81r Fehlerprotokoll kann nicht ge\x94" "ffnet werden");

  return kModuleInitialised;
}

Value fn_error_sys(Call&) {
  Value block = make_block([](Call& c) { return standard_eh(c.arg(1)); }, "{|oError| StandardEH(oError)}");
  block.as_block()->frame_name = "(b)ERRORSYS";
  set_error_block(std::move(block));
  return Value();
}

Value fn_line_split(Call& c) {
  if (!c.arg(1).is_str() || !c.arg(2).is_num()) {
    raise_base(msg::raiseParameterType, declared_args(c, 2));
    return Value::str("");
  }
  return Value::str(line_split(c.arg(1).as_str(), c.arg(2)));
}

std::string line_split(const std::string& source, const Value& width) {
  const Value text_value = Value::str(source);
  const int64_t count = call("MLCOUNT", text_value, width, Value(), true).as_int();
  std::string result;
  for (int64_t n = 1; n <= count; ++n) {
    result += rtrim(call("MEMOLINE", text_value, width, n, Value(), true).as_str());
    result += ';';
  }
  // Every trailing ";" goes: empty last lines must not leave one behind.
  size_t last = result.find_last_not_of(';');
  result.erase(last == std::string::npos ? 0 : last + 1);
  return result;
}

std::string error_message(const Value& error) {
  Frame frame("ERRORMESSAGE");
  const ErrorHandlerState& s = g_state;
  const Value severity = member(error, msg::severity);
  std::string m = text(severity.is_num() && severity.as_num() > 1 ? s.word_error : s.word_warning);

  const Value sub_system = member(error, msg::subSystem);
  m += sub_system.is_str() ? sub_system.as_str() : text(s.unknown);
  const Value sub_code = member(error, msg::subCode);
  m += sub_code.is_num() ? "/" + number_trimmed(sub_code) : text(s.unknown_sub);

  const Value description = member(error, msg::description);
  if (description.is_str()) m += text(s.description) + description.as_str();
  for (auto [name, label] : {std::pair{&msg::filename, &s.filename}, std::pair{&msg::operation, &s.operation}}) {
    const Value v = member(error, *name);
    if (is_empty(v)) continue;
    m += text(*label) + (v.is_str() ? v.as_str() : text(s.unknown));
  }
  const Value thread = member(error, msg::thread);
  m += text(s.thread) + (thread.is_num() ? number_trimmed(thread) : text(s.unknown));

  const Value cargo = member(error, msg::cargo);
  if (cargo.is_array() && cargo.len() == 3) {
    const std::vector<Value>& items = cargo.as_array()->items;
    const Value width = Value::integer(kLineSplitWidth);
    if (items[0].is_str()) m += ";" + line_split(items[0].as_str(), width);
    m += ";" + (items[2].is_str() ? line_split(items[2].as_str(), width) : text(s.unknown));
  }
  return m;
}

Value standard_eh(const Value& error) {
  Frame frame("STANDARDEH");
  check_reentry(error);
  Activity activity(error);
  return standard_eh_body(error);
}

namespace {

// One log at a time in the process: a log borrows the process-wide console,
// alternate-file and printer settings while it is written.
std::recursive_mutex& log_turn() {
  static auto* m = new std::recursive_mutex;  // never destroyed: a thread may log at exit
  return *m;
}

}  // namespace

Value error_log(const Value& error, int level) {
  Frame frame("ERRORLOG");
  const auto turn = lock_aside(log_turn());
  Activity activity(error);
  const ErrorHandlerState& s = g_state;

  const Value previous_block = set_error_block(break_block());
  const Value old_printer = get_setting(set_id::printer);
  const Value old_console = get_setting(set_id::console);
  const Value old_alt_file = get_setting(set_id::alt_file);
  const Value old_alternate = get_setting(set_id::alternate);
  const Value old_extra = set_setting(set_id::extra, Value::logical(false));

  set_setting(set_id::printer, Value::logical(false));
  set_setting(set_id::console, Value::logical(true));
  // A window that cannot answer counts as no RootCrt; its error must not leave
  // through the Break block that is installed here.
  const Outcome on_screen = guarded(break_block(), [] {
    const Value window = call("SETAPPWINDOW");
    return Value::logical(window.is_object() && send(window, msg::IsDerivedFrom, call("ROOTCRT")).as_log());
  });
  if (on_screen.broke || !on_screen.value.as_log()) set_setting(set_id::console, Value::logical(false));

  std::string ext = text(s.log_first_ext);
  for (int counter = 0; !open_log(text(s.log_stem) + ext);) {
    ++counter;
    if (counter > kLastLogNumber) {
      tell_user(text(s.cannot_open));
      call("ERRORLEVEL", 1);
      quit();
    }
    ext = std::string(counter < 10 ? 2 : counter < 100 ? 1 : 0, '0') + std::to_string(counter);
  }
  const std::string file_name = text(s.log_stem) + ext;

  set_error_block(previous_block);

  qout(s.rule);
  qout(text(s.log_title) + call("APPNAME", true).as_str() + text(s.quote) + text(s.log_date), call("DATE"),
       call("TIME"));
  qout();
  qout(s.version_label, call("VERSION").as_str() + "." + call("VERSION", 3).as_str());
  qout(s.os_label, call("OS"));
  qout(s.rule);

  qout(s.args_label);
  const Value args = member(error, msg::args);
  if (args.is_array()) {
    const std::vector<Value> items = args.as_array()->items;  // a copy: a send may change the array
    for (const Value& item : items) {
      const std::string letter(1, item.letter());
      qout(s.arg_indent, s.arg_type, letter);
      if (item.is_object()) call("QQOUT", s.arg_class, send(item, msg::className));
      else call("QQOUT", s.arg_value, call("VAR2CHAR", item));
    }
  } else {
    qout(s.arg_nil);
  }

  for (int i = 0; i < ErrorHandlerState::kMembers; ++i) qout(s.member_label[i], member(error, *kMemberLines[i].second));
  qout(s.rule);
  qout(s.callstack_head);
  qout(s.rule);
  const Value thread = call("THREADOBJECT");
  if (thread.is_object() && get(thread, msg::threadId).as_num() == call("UITHREADID").as_num()) qout(s.gui_thread);
  if (is_method(error, msg::getCallstack)) {
    qout(send(error, msg::getCallstack, std::string("\r\n")));
  } else {
    for (int n = level + 1;; ++n) {
      std::string name = proc_name(n);
      if (name.empty()) break;
      qout(s.log_called_from,
           rtrim(name) + text(s.paren_open) + std::to_string(proc_line(n)) + text(s.paren_close));
    }
  }
  qout();

  set_setting(set_id::alt_file, Value::str(""));
  set_setting(set_id::alternate, Value::logical(false));
  tell_user(text(s.written_head) + file_name + text(s.written_tail));

  set_setting(set_id::printer, old_printer);
  set_setting(set_id::console, old_console);
  // Additively: the program's own alternate file keeps what it held.
  set_setting(set_id::alt_file, old_alt_file, true);
  set_setting(set_id::alternate, old_alternate);
  set_setting(set_id::extra, old_extra);
  return Value();
}

}  // namespace cvn::lib
