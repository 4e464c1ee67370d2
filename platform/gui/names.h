// The message and member names the GUI layer sends or reads beyond the lower
// layers' names.h; theirs are reached through this namespace too. One line
// each, in order (helpers add theirs).
#pragma once

#include "platform/screen/names.h"

namespace cvn::gui::msg {

using namespace cvn::screen::msg;

// Declares, once for the whole program, the names by which GUI code addresses messages and
// members, so callers write msg::GetHWND instead of repeating a string. Each entry is constinit,
// so it is initialised before any dynamic initialisation and static initialisers elsewhere may use
// it. Being inline, it is one object shared by every source file that includes it. Entries run
// alphabetically by C++ identifier, ignoring case. Because of the using directive above, an entry
// that repeated an identifier of the lower layers would hide theirs in msg:: lookups through this
// namespace, without a compile error.
inline constinit Name Bits{"Bits"};
inline constinit Name Border{"Border"};
inline constinit Name BufferLength{"BufferLength"};
inline constinit Name Caption{"Caption"};
inline constinit Name Changed{"Changed"};
inline constinit Name ChangedBuffer{"ChangedBuffer"};
inline constinit Name ChildList{"ChildList"};
// Identifiers ending in _slot stand for strings that begin with two underscores. The C++ name
// differs because identifiers with a double underscore are reserved, and it is the C++ name that
// decides the place in the list: "__children" sorts under c.
inline constinit Name children_slot{"__children"};
inline constinit Name Configure{"Configure"};
// Read when a micro space draws a themed background: the value 3, together with a true lState,
// selects the pressed look.
inline constinit Name ControlState{"ControlState"};
inline constinit Name Create{"Create"};
inline constinit Name CueBanner{"CueBanner"};
inline constinit Name CurrentPos{"CurrentPos"};
inline constinit Name CurrentSize{"CurrentSize"};
inline constinit Name DataLink{"DataLink"};
inline constinit Name Default{"Default"};
inline constinit Name Destroy{"Destroy"};
inline constinit Name DragDrop{"DragDrop"};
inline constinit Name DragEnter{"DragEnter"};
inline constinit Name DrawMode{"DrawMode"};
inline constinit Name Editable{"Editable"};
inline constinit Name EditBuffer{"EditBuffer"};
inline constinit Name Enter{"Enter"};
inline constinit Name Expand{"Expand"};
inline constinit Name Expanded{"Expanded"};
inline constinit Name FontHeight{"FontHeight"};
inline constinit Name FontName{"FontName"};
inline constinit Name FontWidth{"FontWidth"};
inline constinit Name GetData{"GetData"};
// How a device object that is not a part tells its window: window_of in pres_space.cpp first
// checks that the method exists, then sends it and takes a non-numeric answer as no window.
inline constinit Name GetHWND{"GetHWND"};
inline constinit Name HandleEvent{"HandleEvent"};
inline constinit Name HasButtons{"HasButtons"};
inline constinit Name HasInputFocus{"HasInputFocus"};
inline constinit Name HasLines{"HasLines"};
inline constinit Name Hide{"Hide"};
inline constinit Name hImage{"hImage"};
inline constinit Name ImageType{"ImageType"};
inline constinit Name Interface{"Interface"};
inline constinit Name InvalidateRect{"InvalidateRect"};
inline constinit Name IsVisible{"IsVisible"};
inline constinit Name items_slot{"__items"};
inline constinit Name Keyboard{"Keyboard"};
inline constinit Name KillInputFocus{"KillInputFocus"};
inline constinit Name LbDown{"LbDown"};
inline constinit Name Leave{"Leave"};
// The string keeps its capitals, "__lockedPS", while the identifier is in lower case, so search
// for both when tracing its uses.
inline constinit Name locked_ps_slot{"__lockedPS"};
inline constinit Name LockUpdate{"LockUpdate"};
inline constinit Name MapPoint{"MapPoint"};
inline constinit Name MarkMode{"MarkMode"};
inline constinit Name Master{"Master"};
inline constinit Name Maximize{"Maximize"};
inline constinit Name MaxRow{"MaxRow"};
inline constinit Name Minimize{"Minimize"};
inline constinit Name Minimized{"Minimized"};
inline constinit Name MouseMode{"MouseMode"};
inline constinit Name OnMenuKey{"OnMenuKey"};
inline constinit Name Options{"Options"};
inline constinit Name PadWithZeros{"PadWithZeros"};
inline constinit Name Paint{"Paint"};
inline constinit Name parent_slot{"__parent"};
inline constinit Name Planes{"Planes"};
inline constinit Name PopUp{"PopUp"};
inline constinit Name popups_slot{"__popups"};
inline constinit Name PostOSMsg{"PostOSMsg"};
inline constinit Name PresSpace{"PresSpace"};
inline constinit Name root_slot{"__root"};
inline constinit Name selected_slot{"__selected"};
inline constinit Name Selection{"Selection"};
inline constinit Name SendOSMsg{"SendOSMsg"};
inline constinit Name SetColorBG{"SetColorBG"};
inline constinit Name SetColorFG{"SetColorFG"};
inline constinit Name SetData{"SetData"};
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
inline constinit Name SpinDown{"SpinDown"};
inline constinit Name SpinUp{"SpinUp"};
inline constinit Name Status{"Status"};
// An empty value is allowed where a background is themed: the class name of the part's window is
// used instead.
inline constinit Name StyleClass{"StyleClass"};
inline constinit Name SystemPowerStatus{"SystemPowerStatus"};
inline constinit Name SystemPropertyChanged{"SystemPropertyChanged"};
inline constinit Name TabActivate{"TabActivate"};
inline constinit Name TaskList{"TaskList"};
inline constinit Name title{"title"};
inline constinit Name TransparentClr{"TransparentClr"};
inline constinit Name tree_slot{"__tree"};
inline constinit Name UndoBuffer{"UndoBuffer"};
inline constinit Name UseVisualStyle{"UseVisualStyle"};
inline constinit Name Visible{"Visible"};
inline constinit Name XSize{"XSize"};
inline constinit Name YSize{"YSize"};

}  // namespace cvn::gui::msg
