// The nineteen Windows call wrappers of the GUI parts.
#include "library/parts/win_wrappers.h"

#include "library/frame/module_state.h"
#include "library/frame/windows_call.h"

namespace cvn::lib::parts {

namespace {

// Keeps a table of outside functions and calls them by position: the module init fills it, and
// win_call picks a row by its Win value and passes it to call_wrapper. The init must run first,
// since on an empty table the checked lookup throws.
WinWrappersState g_state;

constexpr int kCdecl = 8;  // the runtime UI library's convention

}  // namespace

WinWrappersState& win_wrappers_state() { return g_state; }

// A row added here needs its enumerator at the same place in Win, or later names call the wrong
// function. The last number marks arguments by bit, lowest first: 0b10 for GetIconInfo marks the
// second, which Windows fills in.
int win_wrappers_module_init(int) {
  g_state = WinWrappersState{};
  const std::string gdi = "GDI32.DLL", user = "USER32.DLL", kernel = "KERNEL32.DLL", ole = "OLEAUT32.DLL",
                    ui = "CVNUI1.DLL";
  // In definition order, matching Win.
  g_state.wrappers = {
      {gdi, "SetTextAlign", kStdcall, 2, 0},
      {user, "DrawTextA", kStdcall, 5, 0},
      {kernel, "GetModuleHandleA", kStdcall, 1, 0},
      {user, "GetCursorPos", kStdcall, 1, 0b1},
      {user, "GetForegroundWindow", kStdcall, 0, 0},
      {user, "LoadImageA", kStdcall, 6, 0},
      {user, "DestroyIcon", kStdcall, 1, 0},
      {user, "DrawIconEx", kStdcall, 9, 0},
      {ole, "OleCreatePictureIndirect", kStdcall, 4, 0b1001},
      {user, "SendMessageA", kStdcall, 4, 0},
      {ui, "__graTranslateColor", kCdecl, 3, 0},
      {ole, "OleSavePictureFile", kStdcall, 2, 0},
      {user, "CopyIcon", kStdcall, 1, 0},
      {user, "GetIconInfo", kStdcall, 2, 0b10},
      {gdi, "GetObjectA", kStdcall, 3, 0b100},
      {gdi, "DeleteObject", kStdcall, 1, 0},
      {user, "DrawStateA", kStdcall, 10, 0},
      {kernel, "LoadLibraryA", kStdcall, 1, 0},
      {kernel, "FreeLibrary", kStdcall, 1, 0},
  };
  return kModuleInitialised;
}

Value win_call(Win w, std::span<const Value> args) {
  return call_wrapper(g_state.wrappers.at(static_cast<size_t>(w)), args);
}

}  // namespace cvn::lib::parts
