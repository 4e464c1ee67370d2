// Built-in string functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_string_functions() {}

}  // namespace cvn
