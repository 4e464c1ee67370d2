// FileWrite: the HTML viewer writes its temporary pages with it.
#include "library/html/file_write.h"

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"

namespace cvn::lib {

int file_write_module_init(int) { return kModuleInitialised; }

Value fn_file_write(Call& c) {
  const Value name = c.arg(1);
  const Value text = c.arg(2);
  const Value args = Value::array({name, text});
  // Each failed test raises; when the error block returns, the next step runs.
  if (c.count() < 2) raise_cvp(msg::raiseParameterCount, args);
  if (!name.is_str()) raise_cvp(msg::raiseParameterType, args);
  if (!text.is_str()) raise_cvp(msg::raiseParameterType, args);
  const Value handle = call("FCREATE", name, 0);
  if (!handle.is_num() || handle.as_int() == -1) return Value::logical(false);
  const Value written = call("FWRITE", handle, text);
  call("FCLOSE", handle);
  // A short write (a full disk) is a failure, not a success.
  return Value::logical(written.is_num() && static_cast<size_t>(written.as_int()) == text.len());
}

}  // namespace cvn::lib
