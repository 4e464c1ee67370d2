// CvpIcon's methods over the runtime's CvpBaseImage: icons loaded from a
// module's resources or an icon file, saved to a file, drawn normally or
// disabled (directly, or through a bitmap on a printer and for a disabled icon
// at another size), exchanged with OLE pictures, adopted from a handle and
// turned into a CvpBitmap. Every Windows call goes through the parts' wrappers.
//
// The icon owns the handle in Handle and releases it before it takes another
// and on Destroy; whenever it lets one go its sizes become 0 too, so nothing
// is sized by an icon it no longer has. A picture and an icon never share a
// handle: each side takes a copy.
#pragma once

#include "platform/runtime/object.h"

namespace cvn::lib::parts {

// Adds Init, Destroy, Load, LoadFile, SaveFile, GetIPicture, SetIPicture, Draw,
// GetIconInfo, GetBitmap and the class method CreateFromHandle, in that order.
//  - Load(cDll, xId, nCX, nCY): from the module cDll (found, else loaded for its
//    resources and kept; any other type: the program's own), 32 for each size
//    not given; .F. without asking for the icon when there is no such module.
//  - LoadFile(cFile, nCX, nCY): 32 x 32 unless both sizes are given.
//  - SaveFile(cFile): never over an existing file; .T. once written.
//  - Draw(oPS, aRect, nState): {x, y} at the icon's size or {x1, y1, x2, y2},
//    nState 1 (normal) or 4 (disabled); .T. when every device context handed
//    out was drawn on, .F. when none was or after an argument error.
void add_icon_methods(ClassBuilder& b);

}  // namespace cvn::lib::parts
