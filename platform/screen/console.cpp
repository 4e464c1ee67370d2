// The console output channel: QOut, QQOut and OutErr over the text screen and an
// injectable sink.
#include "platform/screen/console.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/runtime/call.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/settings.h"
#include "platform/screen/channels.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

void write_stdio(std::FILE* f, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
}

struct ConsoleState {
  // Recursive: a sink may itself print (a test sink echoing, a channel observer).
  std::recursive_mutex mutex;
  ConsoleSink sink = stdio_console_sink();
  std::atomic<bool> line_mode{true};
};

ConsoleState& state() {
  static auto* s = new ConsoleState;  // never destroyed: threads may print at exit
  return *s;
}

void emit(bool to_err, std::string_view bytes) {
  ConsoleState& s = state();
  auto lock = lock_aside(s.mutex);
  const auto& fn = to_err ? s.sink.err : s.sink.out;
  if (fn) fn(bytes);
}

Value fn_qout(Call& c) {
  qout(c.args());
  return Value();
}

Value fn_qqout(Call& c) {
  qqout(c.args());
  return Value();
}

Value fn_outerr(Call& c) {
  outerr(c.args());
  return Value();
}

}  // namespace

ConsoleSink stdio_console_sink() {
  return ConsoleSink{[](std::string_view b) { write_stdio(stdout, b); },
                     [](std::string_view b) {
                       std::fflush(stdout);  // keep the two streams in order on a terminal
                       write_stdio(stderr, b);
                     }};
}

ConsoleSink set_console_sink(ConsoleSink sink) {
  ConsoleState& s = state();
  auto lock = lock_aside(s.mutex);
  ConsoleSink old = std::move(s.sink);
  s.sink = std::move(sink);
  return old;
}

bool set_line_mode(bool on) { return state().line_mode.exchange(on); }
bool line_mode() { return state().line_mode.load(); }

std::string output_text(std::span<const Value> values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ' ';
    text += display_text(values[i].deref());
  }
  return text;
}

void write_console(std::string_view bytes) {
  if (bytes.empty() || !setting_on(set_id::console)) return;
  for (char ch : bytes)
    if (ch == '\a') record_bell();
  text_screen().write_tty(bytes);  // rings its backend's bell and keeps BEL out of the cells
  if (!line_mode()) return;
  // A bell is no byte of the program's text: the sink gets the runs between bells.
  size_t from = 0;
  for (size_t at = bytes.find('\a'); at != std::string_view::npos; at = bytes.find('\a', from)) {
    if (at > from) emit(false, bytes.substr(from, at - from));
    from = at + 1;
  }
  if (from < bytes.size()) emit(false, bytes.substr(from));
}

void write_error(std::string_view bytes) { emit(true, bytes); }

void qout(std::span<const Value> values) {
  std::string text(kNewLine);
  text += output_text(values);
  write_output(text);
}

void qqout(std::span<const Value> values) { write_output(output_text(values)); }

void outerr(std::span<const Value> values) { write_error(output_text(values)); }

void register_console_functions() {
  define_builtin("QOUT", fn_qout, 0);
  define_builtin("QQOUT", fn_qqout, 0);
  define_builtin("OUTERR", fn_outerr, 0);
}

}  // namespace cvn::screen
