// Start-up of the screen layer: every built-in of platform/screen.
#pragma once

namespace cvn::screen {

void install_screen();  // idempotent

}  // namespace cvn::screen
