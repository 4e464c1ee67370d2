// Built-in binary functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_binary_functions() {}

}  // namespace cvn
