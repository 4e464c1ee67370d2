// DLL calls into the simulated Windows API: DllLoad, DllCall and DllUnload, the
// table of simulated entries by (DLL, entry name), and the call log tests read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::windows {

// Registers DLLLOAD, DLLCALL and DLLUNLOAD and the simulated DLLs (idempotent).
void install_windows();

// How a simulated entry takes each argument, as a 32-bit caller passes it.
enum class Param : uint8_t {
  Dword,      // a number, a fraction rounded half away from zero (a logical as 0/1, NIL as 0)
  InBuffer,   // a pointer the entry reads: a string, or 0/NIL for NULL
  OutBuffer,  // a pointer the entry writes: a string passed by reference, or 0/NIL
  DwordPtr,   // a pointer to a 32-bit number: a number by reference, or 0/NIL
  Lparam,     // either: a number, or a string as a pointer to its bytes (written back by reference)
};

// The arguments of one simulated call, already checked against the entry's
// parameters. Indexes are 0-based over the entry's parameters.
class ApiArgs {
 public:
  uint32_t dword(size_t i) const { return slots_[i].dword; }
  int32_t int32(size_t i) const { return static_cast<int32_t>(slots_[i].dword); }
  bool null(size_t i) const { return slots_[i].null; }  // a pointer parameter given as NULL
  bool is_buffer(size_t i) const { return slots_[i].is_buffer; }  // an Lparam given as a string
  const std::string& bytes(size_t i) const { return slots_[i].buffer; }
  std::string& buffer(size_t i) { return slots_[i].buffer; }  // written back when passed by reference
  uint32_t& target(size_t i) { return slots_[i].dword; }      // a DwordPtr's pointee
 private:
  friend struct ApiCallAccess;
  struct Slot {
    uint32_t dword = 0;
    bool null = false, is_buffer = false;
    std::string buffer;
  };
  std::vector<Slot> slots_;
};

// A simulated entry answers its 32-bit result.
using ApiFn = std::function<uint32_t(ApiArgs&)>;

// DllCall calling-convention codes.
inline constexpr int kConventionCdecl = 8;
inline constexpr int kConventionStdcall = 32;

// `dll` in any case, with or without ".DLL"; `entry` exactly as exported (entry
// names are case-sensitive, as GetProcAddress has them); `convention` the code a
// caller must pass (the API's 32, the runtime UI library's 8). A module named
// here for the first time is a system module, always loaded.
void register_api(std::string_view dll, std::string_view entry, std::vector<Param> params, ApiFn fn,
                  int convention = kConventionStdcall);

// Registers a module whose presence the platform profile decides (profile.h);
// call before its first register_api.
enum class ModuleState : uint8_t {
  Missing,    // not on the machine: loading it fails (126)
  Installed,  // on the machine, not loaded by the process: GetModuleHandleA answers 0 until the program loads it
  Loaded,     // loaded by the process at start and kept for its life
};
void register_module(std::string_view name, ModuleState (*state)());

// The module table behind DllLoad, LoadLibraryA, GetModuleHandleA, FreeLibrary
// and DllUnload, all sharing one handle per module. A name is matched by its
// base name (the part after the last "\\" or "/") in any case; a name without
// an extension gets ".DLL", a trailing "." means none. The program's own module
// ("CVN.EXE", what GetModuleHandleA(NULL) answers) and the system modules are
// always loaded; a program load is counted until it is undone, and unloading
// more often than loading fails.
uint32_t module_handle(std::string_view name);  // whether loaded or not; 0 for an unknown name
uint32_t exe_module();
// The canonical name of a module the process has loaded ("RES.DLL", "CVN.EXE");
// "" (last error 6) for a module not loaded or anything else.
std::string loaded_module_name(uint32_t handle);

// The module of a simulated DLL or program by name (as register_api takes it),
// made known with no entries when new: its handle, the same for the run.
uint32_t module_handle(std::string_view name);
// The canonical name of a module handle ("RES.DLL", "APP.EXE"); "" (last error
// set) for anything else.
std::string module_name(uint32_t handle);

// The last-error code of the calling thread, set by the simulated entries.
uint32_t last_error();
void set_last_error(uint32_t code);

// The call log.
struct DllLogEntry {
  enum class Kind { Load, Call, Unload };
  Kind kind;
  std::string dll;        // canonical, upper case with ".DLL"
  uint32_t handle = 0;    // 0 when DllCall was given the name
  std::string function;   // Call only
  int convention = 0;     // Call only
  std::vector<Value> in;  // Call: the arguments after the entry name, as they came
  std::vector<Value> out; // Call: the same after the call (by-reference ones written back)
  Value result;           // the value the function answered
};
// The newest entries (the log keeps the last ObservationLog::kDefaultCapacity).
std::vector<DllLogEntry> dll_log();
// The calls of one entry point, in order.
std::vector<DllLogEntry> dll_calls(std::string_view function);
// Entries lost because the log was full, since the last clear.
size_t dll_log_dropped();
void clear_dll_log();

// How many program loads (DllLoad, LoadLibraryA) of the DLL are not yet undone by
// DllUnload or FreeLibrary (tests check that nothing is kept loaded); -1 for an
// unknown DLL.
int dll_load_count(std::string_view dll);
// Unloads everything and clears the log (tests).
void reset_dlls();

// Windows error codes the simulated entries set.
namespace win_error {
inline constexpr uint32_t path_not_found = 3;
inline constexpr uint32_t invalid_handle = 6;
inline constexpr uint32_t not_enough_memory = 8;
inline constexpr uint32_t file_exists = 80;
inline constexpr uint32_t invalid_parameter = 87;
inline constexpr uint32_t invalid_name = 123;
inline constexpr uint32_t filename_too_long = 206;
inline constexpr uint32_t insufficient_buffer = 122;
inline constexpr uint32_t invalid_flags = 1004;
inline constexpr uint32_t no_unicode_translation = 1113;
inline constexpr uint32_t mod_not_found = 126;
inline constexpr uint32_t proc_not_found = 127;
inline constexpr uint32_t invalid_window_handle = 1400;
inline constexpr uint32_t invalid_index = 1413;
}  // namespace win_error

// The simulated DLLs (kernel32.cpp, advapi32.cpp, cvnui1.cpp; window_system.h and
// profile.h have the rest).
void register_kernel32();
void register_cvnui1();
void register_advapi32();

// The built-ins themselves.
Value fn_dll_load(Call& c);    // DllLoad(cName) -> nHandle, 0 on failure
Value fn_dll_call(Call& c);    // DllCall(xDllOrHandle, nConvention, cFunction, args...) -> nResult
Value fn_dll_unload(Call& c);  // DllUnload(nHandle) -> lUnloaded

}  // namespace cvn::windows
