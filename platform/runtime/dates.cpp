// Built-in date functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_date_functions() {}

}  // namespace cvn
