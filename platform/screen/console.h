// Console output: QOut, QQOut and OutErr, and the sinks they write to.
// The output channels (alternate file, printer) grow here beside the console.
#pragma once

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

// The text QOut/QQOut show for these values: each one as display_text renders it,
// separated by one blank.
std::string output_text(std::span<const Value> values);

// What QOut and QQOut do, for C++ callers. The console gets them only while
// setting 17 (console) is on.
void qout(std::span<const Value> values);
void qqout(std::span<const Value> values);
void outerr(std::span<const Value> values);

// Writes bytes to the console sink while setting 17 is on, and to the error sink.
void write_console(std::string_view bytes);
void write_error(std::string_view bytes);

void register_console_functions();  // QOUT, QQOUT, OUTERR (idempotent)

}  // namespace cvn::screen
