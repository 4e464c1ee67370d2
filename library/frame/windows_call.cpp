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

}  // namespace cvn::lib
