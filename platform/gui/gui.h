// The base GUI layer: message boxes now; parts, presentation spaces and images to come.
#pragma once

namespace cvn::gui {

// Registers the GUI built-ins: CONFIRMBOX and MSGBOX (message_box.h), CVPDRAGDATA
// (drag_data.h) (idempotent).
void install_gui();

}  // namespace cvn::gui
