// Built-in array functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_array_functions() {}

}  // namespace cvn
