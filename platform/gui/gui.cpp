// Start-up of the GUI layer.
#include "platform/gui/gui.h"

namespace cvn::gui {

void install_gui() {}

}  // namespace cvn::gui
