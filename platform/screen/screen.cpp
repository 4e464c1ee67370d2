// Start-up of the screen layer.
#include "platform/screen/screen.h"

#include "platform/screen/console.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

void install_screen() {
  register_console_functions();
  register_screen_functions();
}

}  // namespace cvn::screen
