// Windows calls through the runtime's DLL-call facility, by name.
#include "library/frame/windows_call.h"

#include <algorithm>

#include "platform/runtime/call.h"

namespace cvn::lib {

namespace {

// The DLL-call facility's built-ins, looked up once.
const LateFunction kDllLoad{"DLLLOAD"}, kDllCall{"DLLCALL"}, kDllUnload{"DLLUNLOAD"};

// DllLoad, DllCall with `call_args` (their first three places left for the
// handle, the convention and the entry's name), DllUnload.
Value load_call_unload(std::string_view dll, std::string_view function, std::vector<Value>& call_args,
                       int convention) {
  const Value handle = kDllLoad(dll);
  call_args[0] = handle;
  call_args[1] = Value::integer(convention);
  call_args[2] = Value::str(function);
  const Value result = kDllCall.call(call_args);
  kDllUnload(handle);
  return result;
}

}  // namespace

Value windows_call(std::string_view dll, std::string_view function, std::vector<Value> args, int convention) {
  std::vector<Value> all(3 + args.size());
  std::move(args.begin(), args.end(), all.begin() + 3);
  return load_call_unload(dll, function, all, convention);
}

Value call_wrapper(const WinWrapper& wrapper, std::span<const Value> args) {
  std::vector<Value> all(3 + static_cast<size_t>(wrapper.params));
  for (int i = 0; i < wrapper.params; ++i) {
    const Value given = static_cast<size_t>(i) < args.size() ? args[static_cast<size_t>(i)] : Value();
    Value& out = all[3 + static_cast<size_t>(i)];
    if (wrapper.by_ref & (1u << i)) {
      // The caller's variable when it gave one; else a copy the call may write.
      out = given.is_ref() ? given : ref_to(make<Cell>(given.deref()));
    } else {
      out = given.deref();
    }
  }
  return load_call_unload(wrapper.dll, wrapper.entry, all, wrapper.convention);
}

}  // namespace cvn::lib
