// The message and member names the screen layer sends or reads beyond the
// runtime's names.h; the runtime's are reached through this namespace too.
#pragma once

#include "platform/runtime/names.h"

namespace cvn::screen::msg {

using namespace cvn::msg;

// Defines the member and message names that the screen layer uses, each a Name object built from
// the exact text it stands for. Code refers to the object instead of repeating the string, so a
// misspelt identifier fails to compile. Being inline, each is one object shared by all the sources
// that include the header; constinit makes the compiler reject an entry that would need start-up
// code, so static initialisers elsewhere can use them whatever their order. A name declared here
// hides one spelled alike in cvn::msg when it is looked up through this namespace.
inline constinit Name autoLite{"autoLite"};
inline constinit Name block{"block"};
inline constinit Name buffer{"buffer"};
inline constinit Name changed{"changed"};
inline constinit Name clear{"clear"};
inline constinit Name col{"col"};
inline constinit Name colCount{"colCount"};
inline constinit Name colorBlock{"colorBlock"};
inline constinit Name colorSpec{"colorSpec"};
inline constinit Name colPos{"colPos"};
inline constinit Name colSep{"colSep"};
inline constinit Name CreateBuffer{"CreateBuffer"};
inline constinit Name decPos{"decPos"};
inline constinit Name defColor{"defColor"};
inline constinit Name exitState{"exitState"};
inline constinit Name footing{"footing"};
inline constinit Name footSep{"footSep"};
inline constinit Name freeze{"freeze"};
inline constinit Name goBottomBlock{"goBottomBlock"};
inline constinit Name goTopBlock{"goTopBlock"};
inline constinit Name hasFocus{"hasFocus"};
inline constinit Name heading{"heading"};
inline constinit Name headSep{"headSep"};
inline constinit Name hitBottom{"hitBottom"};
inline constinit Name hitTop{"hitTop"};
inline constinit Name leftVisible{"leftVisible"};
inline constinit Name minus{"minus"};
inline constinit Name name{"name"};
inline constinit Name nBottom{"nBottom"};
inline constinit Name nLeft{"nLeft"};
inline constinit Name nRight{"nRight"};
inline constinit Name nTop{"nTop"};
inline constinit Name original{"original"};
inline constinit Name picture{"picture"};
inline constinit Name pos{"pos"};
inline constinit Name rejected{"rejected"};
inline constinit Name rightVisible{"rightVisible"};
inline constinit Name row{"row"};
inline constinit Name rowCount{"rowCount"};
inline constinit Name rowPos{"rowPos"};
inline constinit Name skipBlock{"skipBlock"};
inline constinit Name stable{"stable"};
// The one entry whose identifier differs from its text: the lookup string is __status, with two
// leading underscores.
inline constinit Name status_slot{"__status"};
inline constinit Name type{"type"};
inline constinit Name typeOut{"typeOut"};
inline constinit Name width{"width"};

}  // namespace cvn::screen::msg
