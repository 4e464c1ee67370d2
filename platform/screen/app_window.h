// The application window: SetAppWindow, and RootCrt, the text-mode window class
// whose contents are the text screen.
#pragma once

#include "platform/runtime/value.h"

namespace cvn::screen {

// The window SetAppWindow() answers; NIL while there is none. Process-wide.
Value app_window();
// Makes `window` (an object, or NIL for none) the application window; answers the previous one.
Value set_app_window(Value window);

// Status() codes of a window.
namespace window_status {
inline constexpr int init = 0;     // made by New(), not created yet (and after Destroy())
inline constexpr int create = 1;   // Create() done
}  // namespace window_status

// The RootCrt class. Members: CreateBuffer (.F. from New()). Methods:
//  - New() / Init(): a window not created yet;
//  - Create(): marks it created and puts the text screen under it; with
//    CreateBuffer true the window starts on a fresh screen buffer (blank in the
//    standard colour, the cursor at 0, 0), else it shows the screen as it is.
//    Answers self;
//  - Destroy(): back to not created; answers self;
//  - Status(): window_status::init or ::create;
//  - MaxRow(), MaxCol(): the size of the screen it shows.
Value root_crt_class();

void register_app_window_functions();  // SETAPPWINDOW, ROOTCRT (idempotent)

}  // namespace cvn::screen
