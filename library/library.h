// The library's public-function table, its module initialisers and its entry
// point, shaped like a DLL entry: attach registers everything, detach removes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/frame/module_state.h"
#include "platform/runtime/call.h"

namespace cvn::lib {

// One record of the public-function table.
struct FunctionRecord {
  std::string_view name;  // upper case
  Native entry;
  int declared;     // declared parameter count
  uint32_t flags;   // fn_flags::plain, class_function (0x20) or cvp_class (0x22)
};

// Notifications of the entry point.
inline constexpr int kProcessDetach = 0;
inline constexpr int kProcessAttach = 1;

// Attach (1): installs the runtime, reads its version, runs every module
// initialiser in module order and registers every table entry. Attaching again
// detaches first, so every module starts from its initial state. Detach (0):
// removes the table's functions and forgets the library's classes. Both answer 1;
// any other notification does nothing and answers 0.
int library_entry(int reason);
inline int attach() { return library_entry(kProcessAttach); }
inline int detach() { return library_entry(kProcessDetach); }
bool attached();

std::span<const FunctionRecord> function_table();
std::span<const ModuleRecord> module_initialisers();

// The runtime version read from the runtime's version entry at the last attach.
const std::string& runtime_version();

}  // namespace cvn::lib
