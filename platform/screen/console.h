// Console output: QOut, QQOut and OutErr, and the sink they write to.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cvn::screen {

// Where console output goes. The runner points it at standard output when that is
// not a terminal; tests capture it.
struct ConsoleSink {
  std::function<void(std::string_view bytes)> out;  // console (QOut, QQOut)
  std::function<void(std::string_view bytes)> err;  // OutErr
};

void set_console_sink(ConsoleSink sink);
void register_console_functions();  // QOUT, QQOUT, OUTERR

}  // namespace cvn::screen
