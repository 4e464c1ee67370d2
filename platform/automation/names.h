// The message and member names the automation layer reads or writes beyond the
// lower layers' names.h; theirs are reached through this namespace too. One
// line each, in order.
#pragma once

#include "platform/gui/names.h"

namespace cvn::automation::msg {

using namespace cvn::gui::msg;

inline constinit Name CLSID{"CLSID"};
inline constinit Name ClipChildren{"ClipChildren"};
inline constinit Name COMDefaultHandler{"COMDefaultHandler"};
inline constinit Name ControlSiteKeyboard{"ControlSiteKeyboard"};
inline constinit Name DesignMode{"DesignMode"};
inline constinit Name events_slot{"__events"};
inline constinit Name HandleOSEvent{"HandleOSEvent"};
inline constinit Name InPlaceSitePosRectChange{"InPlaceSitePosRectChange"};
inline constinit Name Interface{"Interface"};
inline constinit Name Owner{"Owner"};
inline constinit Name Pos{"Pos"};
inline constinit Name RbUp{"RbUp"};
inline constinit Name ReCreateHandle{"ReCreateHandle"};
inline constinit Name ReflectMessages{"ReflectMessages"};
inline constinit Name SetTitle{"SetTitle"};
inline constinit Name SysObject{"SysObject"};
inline constinit Name SystemOrigin{"SystemOrigin"};
inline constinit Name UseMarshalling{"UseMarshalling"};

}  // namespace cvn::automation::msg
