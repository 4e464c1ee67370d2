// The Windows call wrappers of the ActiveX module (status bar, tool bar, rich
// text, HTML viewer): one private function per outside function, each loading
// its DLL by name, calling the entry with the standard-call code and unloading
// the DLL again on every call, answering the raw result. Internal to the
// module: library/richtext and library/html include it; not in the
// public-function table.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "library/frame/windows_call.h"
#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// The module's constants, reset by windows_calls_module_init: the wrappers in
// definition order.
struct WindowsCallsState {
  std::vector<WinWrapper> wrappers;
};

WindowsCallsState& windows_calls_state();
int windows_calls_module_init(int ignored);

// The wrappers by their position in definition order.
enum class Win : uint8_t {
  SendMessageA, GetSystemMetrics, DrawFrameControl, DefWindowProcA, UpdateWindow, StartPage, EndPage,
  GetForegroundWindow, GetDC, ReleaseDC, IsChild, GetWindowLongA, SetWindowLongA, SetWindowPos,
};

// Calls a wrapper with its caller's arguments, in the called function's order,
// each by value; a missing one goes as NIL. Nothing is checked or converted.
Value win_call(Win w, std::span<const Value> args);
template <class... A>
Value win(Win w, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return win_call(w, std::span<const Value>(args + 1, sizeof...(A)));
}

}  // namespace cvn::lib::activex
