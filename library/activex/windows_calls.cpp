// The fourteen Windows call wrappers of the ActiveX module.
#include "library/activex/windows_calls.h"

#include "library/frame/module_state.h"

namespace cvn::lib::activex {

namespace {

// Keeps one table of wrapper descriptions, filled by windows_calls_module_init and indexed by
// win_call, so the init has to run before the first call.
WindowsCallsState g_state;

}  // namespace

WindowsCallsState& windows_calls_state() { return g_state; }

int windows_calls_module_init(int) {
  g_state = WindowsCallsState{};
  // The entries below must keep the order of Win, since the enumerator is the index; the number
  // after kStdcall is the function's argument count, such as 7 for SetWindowPos.
  const std::string user = "USER32.DLL", gdi = "GDI32.DLL";
  // In definition order, matching Win; every parameter by value.
  g_state.wrappers = {
      {user, "SendMessageA", kStdcall, 4, 0},
      {user, "GetSystemMetrics", kStdcall, 1, 0},
      {user, "DrawFrameControl", kStdcall, 4, 0},
      {user, "DefWindowProcA", kStdcall, 4, 0},
      {user, "UpdateWindow", kStdcall, 1, 0},
      {gdi, "StartPage", kStdcall, 1, 0},
      {gdi, "EndPage", kStdcall, 1, 0},
      {user, "GetForegroundWindow", kStdcall, 0, 0},
      {user, "GetDC", kStdcall, 1, 0},
      {user, "ReleaseDC", kStdcall, 2, 0},
      {user, "IsChild", kStdcall, 2, 0},
      {user, "GetWindowLongA", kStdcall, 2, 0},
      {user, "SetWindowLongA", kStdcall, 3, 0},
      {user, "SetWindowPos", kStdcall, 7, 0},
  };
  return kModuleInitialised;
}

Value win_call(Win w, std::span<const Value> args) {
  // Win::GetDC is 8 and so picks the ninth entry; at() throws std::out_of_range while the table is
  // still empty.
  return call_wrapper(g_state.wrappers.at(static_cast<size_t>(w)), args);
}

}  // namespace cvn::lib::activex
