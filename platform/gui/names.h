// The message and member names the GUI layer sends or reads beyond the lower
// layers' names.h; theirs are reached through this namespace too. One line
// each, in order (helpers add theirs).
#pragma once

#include "platform/screen/names.h"

namespace cvn::gui::msg {

using namespace cvn::screen::msg;

inline constinit Name ChildList{"ChildList"};
inline constinit Name Configure{"Configure"};
inline constinit Name Create{"Create"};
inline constinit Name CurrentPos{"CurrentPos"};
inline constinit Name CurrentSize{"CurrentSize"};
inline constinit Name Destroy{"Destroy"};
inline constinit Name Enter{"Enter"};
inline constinit Name FontHeight{"FontHeight"};
inline constinit Name FontName{"FontName"};
inline constinit Name FontWidth{"FontWidth"};
inline constinit Name GetHWND{"GetHWND"};
inline constinit Name HandleEvent{"HandleEvent"};
inline constinit Name HasInputFocus{"HasInputFocus"};
inline constinit Name Hide{"Hide"};
inline constinit Name InvalidateRect{"InvalidateRect"};
inline constinit Name IsVisible{"IsVisible"};
inline constinit Name Keyboard{"Keyboard"};
inline constinit Name KillInputFocus{"KillInputFocus"};
inline constinit Name Leave{"Leave"};
inline constinit Name LockUpdate{"LockUpdate"};
inline constinit Name MapPoint{"MapPoint"};
inline constinit Name MaxRow{"MaxRow"};
inline constinit Name MouseMode{"MouseMode"};
inline constinit Name PostOSMsg{"PostOSMsg"};
inline constinit Name PresSpace{"PresSpace"};
inline constinit Name SendOSMsg{"SendOSMsg"};
inline constinit Name SetColorBG{"SetColorBG"};
inline constinit Name SetColorFG{"SetColorFG"};
inline constinit Name SetInputFocus{"SetInputFocus"};
inline constinit Name SetModalState{"SetModalState"};
inline constinit Name SetOwner{"SetOwner"};
inline constinit Name SetParent{"SetParent"};
inline constinit Name SetPointer{"SetPointer"};
inline constinit Name SetPos{"SetPos"};
inline constinit Name SetPosAndSize{"SetPosAndSize"};
inline constinit Name SetPresParam{"SetPresParam"};
inline constinit Name SetSize{"SetSize"};
inline constinit Name SetTrackPointer{"SetTrackPointer"};
inline constinit Name Show{"Show"};
inline constinit Name Status{"Status"};
inline constinit Name StyleClass{"StyleClass"};
inline constinit Name SystemPowerStatus{"SystemPowerStatus"};
inline constinit Name SystemPropertyChanged{"SystemPropertyChanged"};
inline constinit Name TaskList{"TaskList"};
inline constinit Name title{"title"};
inline constinit Name TransparentClr{"TransparentClr"};
inline constinit Name Visible{"Visible"};

}  // namespace cvn::gui::msg
