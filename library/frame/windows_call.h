// The library's one way to call Windows: load the DLL by name, call the entry
// with a calling-convention code, unload the DLL, on every call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::lib {

inline constexpr int kStdcall = 32;

// Arguments passed by reference (output buffers) are written back by DllCall.
Value windows_call(std::string_view dll, std::string_view function, std::vector<Value> args,
                   int convention = kStdcall);

// One wrapper of a module's set of Windows call wrappers: the DLL and entry it
// calls, the calling-convention code, the called function's parameter count and
// which parameters go by reference (bit i for parameter i + 1).
struct WinWrapper {
  std::string dll;
  std::string entry;
  int convention = kStdcall;
  int params = 0;
  uint32_t by_ref = 0;
};

// Calls a wrapper with the arguments its caller passed, in the called function's
// order. A missing argument goes as NIL. A by-reference parameter goes to the DLL
// call by reference: the caller's own variable when the caller passed one by
// reference, else a copy whose changes are dropped.
Value call_wrapper(const WinWrapper& wrapper, std::span<const Value> args);

}  // namespace cvn::lib
