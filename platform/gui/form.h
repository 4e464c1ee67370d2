// What the frame of a form (a dialog or a text window) does beyond the part
// core: the frame state GetFrameState() answers, and sizing by the system
// command SC_SIZE.
//
// Sizing: WM_SYSCOMMAND with SC_SIZE and an edge (wParam 0xF001 to 0xF008,
// WMSZ_LEFT to WMSZ_BOTTOMRIGHT) sent or posted to the frame of a dialog
// whose Border is sizeable (2 or 5) starts a sizing mode: the frame takes the
// pointer (capture), and every pointer move until the left button goes up
// moves the named edges by as much as the pointer moved since the mode began,
// through the part's SetPosAndSize (so its Move and Resize events follow and
// its children are placed again, keeping their distance from the bottom).
// lParam is not read: the pointer decides. Begun with the button up (a
// program's own command), the mode ends at the next click. A form is never
// smaller than its frame and title bar around a client 24 pixels wide, nor
// larger than a surface can be. A text window's size follows its cells, so it
// takes no sizing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gui/window.h"
#include "platform/runtime/object.h"

namespace cvn::gui {

// The frame states GetFrameState() answers. Nothing here minimizes or
// maximizes a window (there is no window manager), so a form is normal.
namespace frame_state {
inline constexpr int64_t minimized = 1, maximized = 2, normal = 3;
}

// The system command and the sizing it starts: a form kind's message hook.
// Answers what it made of the message, nullopt for one it leaves to the core.
std::optional<int32_t> sizing_message(PartState& s, const windows::Message& m);
// Whether a sizing mode runs now, and on which frame window (tests).
uint32_t sizing_frame();

// Adds GetFrameState to a form class.
void define_frame_methods(ClassBuilder& b);

}  // namespace cvn::gui
