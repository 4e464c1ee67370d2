/*
 * Registers the ProgIDs of all the control families listed here, once per process, even when
 * several threads or callers ask for it.
 */
#include "platform/controls/controls.h"

#include <mutex>

#include "platform/controls/browser/browser.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/toolbar.h"

namespace cvn::controls {

void install_controls() {
  static std::once_flag once;
  std::call_once(once, [] {
    // One line per control family.
    install_toolbar();
    install_status_bar();
    install_rich_text();
    install_image_lists();
    install_browser();
  });
}

}  // namespace cvn::controls
