// The desktop part: the one CvpWindow that stands for the screen. Its window
// handle is 0 (the window system's desktop), SetParent() answers NIL (so every
// walk up the parents ends), CurrentSize() is the desktop's size and
// ChildList() the top-level parts.
#pragma once

#include "platform/gui/window.h"

namespace cvn::gui {

// AppDesktop(): the desktop part, made on first ask (process-wide).
Value desktop_part();
const PartKind& desktop_kind();
bool is_desktop(const PartState& s);
bool is_desktop(const Value& part);

// Whether the desktop's presentation parameter 300 is 1: presentation spaces
// and GetPointerPos count y from the top. Makes no desktop part.
bool desktop_y_from_top();

}  // namespace cvn::gui
