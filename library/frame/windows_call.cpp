// Windows calls through the runtime's DLL-call facility, by name.
#include "library/frame/windows_call.h"

#include "platform/runtime/call.h"

namespace cvn::lib {

Value windows_call(std::string_view dll, std::string_view function, std::vector<Value> args, int convention) {
  const Value handle = call("DLLLOAD", dll);
  std::vector<Value> all{handle, Value::integer(convention), Value::str(function)};
  for (Value& a : args) all.push_back(std::move(a));
  const Value result = call_function("DLLCALL", all);
  call("DLLUNLOAD", handle);
  return result;
}

Value call_wrapper(const WinWrapper& wrapper, std::span<const Value> args) {
  std::vector<Value> out;
  out.reserve(static_cast<size_t>(wrapper.params));
  for (int i = 0; i < wrapper.params; ++i) {
    const Value given = static_cast<size_t>(i) < args.size() ? args[static_cast<size_t>(i)] : Value();
    if (wrapper.by_ref & (1u << i)) {
      // The caller's variable when it gave one; else a copy the call may write.
      out.push_back(given.is_ref() ? given : ref_to(make<Cell>(given.deref())));
    } else {
      out.push_back(given.deref());
    }
  }
  return windows_call(wrapper.dll, wrapper.entry, std::move(out), wrapper.convention);
}

}  // namespace cvn::lib
