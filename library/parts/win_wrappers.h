// The Windows call wrappers of the GUI parts: one private function per outside
// function, each loading its DLL by name, calling the entry and unloading the DLL
// again on every call. Not in the public-function table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// One wrapper: the DLL and entry it calls, the calling-convention code, the
// called function's parameter count and which parameters go by reference
// (bit i for parameter i + 1).
struct WinWrapper {
  std::string dll;
  std::string entry;
  int convention;
  int params;
  uint32_t by_ref;
};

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

// Calls a wrapper with the arguments its caller passed, in the called function's
// order. A missing argument goes as NIL. A by-reference parameter goes to the DLL
// call by reference: the caller's own variable when the caller passed one by
// reference, else a copy whose changes are dropped.
Value win_call(Win w, std::span<const Value> args);
template <class... A>
Value win(Win w, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return win_call(w, std::span<const Value>(args + 1, sizeof...(A)));
}

}  // namespace cvn::lib::parts
