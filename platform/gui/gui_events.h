// The GUI side of the event queue: the input focus (SetAppFocus), key states
// (AppKeyState), AppDesktop, the part an event without a target is for, the
// posted window messages delivered and the painting before every wait, and the
// pointer hook that delivers scripted pointer input to the window under the
// pointer (a press lets the threads it started settle and delivers what they
// posted before the pointer goes on).
#pragma once

#include <cstdint>

#include "platform/runtime/value.h"

namespace cvn::gui {

// The part whose window has the input focus (NIL when none).
Value focused_part();
// Moves the focus to the part's window: WM_KILLFOCUS to the old one (whose part
// is sent KillInputFocus at once), WM_SETFOCUS to the new one (which posts the
// set-focus event), and the part's top-level window becomes the foreground
// window. Answers the part that had the focus (NIL when none). A part without a
// window changes nothing.
Value set_app_focus(const Value& part);

// Sends WM_PAINT to every window with a dirty rectangle (before each wait for an
// event and before a snapshot).
void paint_windows();

// APPDESKTOP, SETAPPFOCUS, APPKEYSTATE, and the event hooks (idempotent).
void register_gui_event_functions();

}  // namespace cvn::gui
