// The base GUI layer: the part core (window.h), the desktop, dialogs and text
// windows, presentation spaces, the GUI side of the event queue, and the
// message boxes.
#pragma once

namespace cvn::gui {

// Registers the GUI built-ins (idempotent): CONFIRMBOX and MSGBOX
// (message_box.h); CVPDRAGDATA (drag_data.h); APPDESKTOP, SETAPPFOCUS,
// APPKEYSTATE and the event hooks (gui_events.h); the presentation-space,
// bitmap and printer classes; the class functions CVPWINDOW, CVPBASEDIALOG,
// CVPBASECRT.
void install_gui();

}  // namespace cvn::gui
