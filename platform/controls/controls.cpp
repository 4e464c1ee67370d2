#include "platform/controls/controls.h"

#include <mutex>

namespace cvn::controls {

void install_controls() {
  static std::once_flag once;
  std::call_once(once, [] {
    // One line per control family.
  });
}

}  // namespace cvn::controls
