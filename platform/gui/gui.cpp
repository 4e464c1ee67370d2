// Start-up of the GUI layer.
#include "platform/gui/gui.h"

#include "platform/gui/message_box.h"

namespace cvn::gui {

void install_gui() { register_message_box_functions(); }

}  // namespace cvn::gui
