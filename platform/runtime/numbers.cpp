// Built-in number functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_number_functions() {}

}  // namespace cvn
