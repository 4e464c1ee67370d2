// The library's one way to call Windows: load the DLL by name, call the entry
// with a calling-convention code, unload the DLL, on every call.
#pragma once

#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::lib {

inline constexpr int kStdcall = 32;

// Arguments passed by reference (output buffers) are written back by DllCall.
Value windows_call(std::string_view dll, std::string_view function, std::vector<Value> args,
                   int convention = kStdcall);

}  // namespace cvn::lib
