// The message and member names the GUI layer sends or reads beyond the lower
// layers' names.h; theirs are reached through this namespace too.
#pragma once

#include "platform/screen/names.h"

namespace cvn::gui::msg {

using namespace cvn::screen::msg;

inline constinit Name GetHWND{"GetHWND"};
inline constinit Name PresSpace{"PresSpace"};
inline constinit Name SetPresParam{"SetPresParam"};
inline constinit Name TransparentClr{"TransparentClr"};

}  // namespace cvn::gui::msg
