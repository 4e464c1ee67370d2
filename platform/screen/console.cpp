// Console output functions.
#include "platform/screen/console.h"

namespace cvn::screen {

void set_console_sink(ConsoleSink) {}
void register_console_functions() {}

}  // namespace cvn::screen
