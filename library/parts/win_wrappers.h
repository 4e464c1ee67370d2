// The Windows call wrappers of the GUI parts: one private function per outside
// function, each loading its DLL by name, calling the entry and unloading the DLL
// again on every call. Not in the public-function table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/frame/windows_call.h"
#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// The module's constants, reset by win_wrappers_module_init: the wrappers in
// definition order.
struct WinWrappersState {
  std::vector<WinWrapper> wrappers;
};

WinWrappersState& win_wrappers_state();
int win_wrappers_module_init(int ignored);

// The wrappers by their position in definition order.
enum class Win : uint8_t {
  SetTextAlign, DrawTextA, GetModuleHandleA, GetCursorPos, GetForegroundWindow, LoadImageA, DestroyIcon,
  DrawIconEx, OleCreatePictureIndirect, SendMessageA, graTranslateColor, OleSavePictureFile, CopyIcon,
  GetIconInfo, GetObjectA, DeleteObject, DrawStateA, LoadLibraryA, FreeLibrary,
};

// Calls a wrapper as call_wrapper does (library/frame/windows_call.h).
Value win_call(Win w, std::span<const Value> args);
template <class... A>
Value win(Win w, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return win_call(w, std::span<const Value>(args + 1, sizeof...(A)));
}

}  // namespace cvn::lib::parts
