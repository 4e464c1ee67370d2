// Console output: QOut, QQOut and OutErr, the text screen and sinks they write to,
// and line mode, in which standard output gets a plain copy of the console.
// The other output channels (alternate file, printer) live in channels.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace cvn::screen {

// The new line QOut writes before its text.
inline constexpr std::string_view kNewLine = "\n";

// Where console output goes. Either function may be empty: that output is dropped.
// The runner points them at standard output and standard error; tests capture them.
struct ConsoleSink {
  std::function<void(std::string_view bytes)> out;  // console (QOut, QQOut)
  std::function<void(std::string_view bytes)> err;  // OutErr
};

// Installs a sink and answers the previous one. Until one is set, output goes to
// the process's standard output and standard error.
ConsoleSink set_console_sink(ConsoleSink sink);
ConsoleSink stdio_console_sink();

// Console output always reaches the text screen at its cursor (write_tty: wrapping
// and scrolling there), whatever shows the screen. In line mode the console sink's
// `out` also gets a plain copy of it: the runner turns line mode on while nothing
// shows the screen on a terminal and no screen file is asked for, so a program
// whose output is piped still prints. On until the runner decides (tests read the sink).
bool set_line_mode(bool on);  // answers the previous state
bool line_mode();

// The text QOut/QQOut show for these values: each one as display_text renders it,
// separated by one blank.
std::string output_text(std::span<const Value> values);

// What QOut and QQOut do, for C++ callers: the bytes go to every active channel
// (write_output). OutErr writes to the sink's `err` whatever the settings say.
void qout(std::span<const Value> values);
void qqout(std::span<const Value> values);
void outerr(std::span<const Value> values);

// Bytes for every channel QOut feeds, in this order: the console while setting 17
// is on, the alternate file while 18 is on, the printer while 23 is on. One call's
// bytes stay together when several threads write.
void write_output(std::string_view bytes);
// The console channel alone, while setting 17 is on: the screen, and the sink in
// line mode. A BEL byte rings the bell: it is recorded (channels.h sounds()) and
// never becomes a cell or a sink byte.
void write_console(std::string_view bytes);
void write_error(std::string_view bytes);

void register_console_functions();  // QOUT, QQOUT, OUTERR (idempotent)

}  // namespace cvn::screen
