// Built-in file functions.
#include "platform/runtime/runtime.h"

namespace cvn {

void register_file_functions() {}

}  // namespace cvn
