// Start-up of the screen layer.
#include "platform/screen/screen.h"

#include "platform/screen/alert.h"
#include "platform/screen/app_window.h"
#include "platform/screen/channels.h"
#include "platform/screen/console.h"
#include "platform/screen/events.h"
#include "platform/screen/get.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/tbrowse.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

// Makes the screen layer's built-ins callable by running the registration routine of each group in
// turn.
void install_screen() {
  register_console_functions();
  register_channel_functions();
  // Does more than define names: it first calls text_screen(), which installs the watchers of
  // settings 15 and 16.
  register_screen_functions();
  register_keyboard_functions();
  register_event_functions();
  register_alert_functions();
  register_app_window_functions();
  register_get_functions();
  register_tbrowse_functions();
}

}  // namespace cvn::screen
