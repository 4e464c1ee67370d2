// Built-in thread functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_thread_functions() {}

}  // namespace cvn
