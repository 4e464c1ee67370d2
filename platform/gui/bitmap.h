// CvpBitmap: pixels of its own (a GDI bitmap) that a memory presentation
// space draws into and that Draw puts onto another space's devices.
//  - New():Create([oPS]): a created bitmap without pixels; Destroy() ends its
//    pixels and lets its space go.
//  - PresSpace([oPS]): the memory space; with oPS the space draws into this
//    bitmap (its device), its page and viewport covering the pixels. Answers
//    the space before.
//  - Make(nWidth, nHeight): new white pixels of that size; the memory space's
//    page and viewport cover them. Answers .T., .F. past the largest picture.
//  - LoadFile(cFile): a BMP or PNG file; Load(cDll, nId): bitmap resource nId
//    of the module cDll (NIL: the program's own; windows/bitmap_resources.h).
//    Each answers whether the bitmap has the new pixels; a failure keeps the
//    old ones.
//  - Draw(oPS, aRect, aSrcRect, nROP, nMode): onto every device of oPS (NIL:
//    the application window's). aRect is {x, y} (the natural size) or
//    {x1, y1, x2, y2}, in oPS's units, x2 and y2 outside; aSrcRect the part of
//    the bitmap in its pixels counted from its bottom-left, the whole by
//    default; pixels are scaled by the nearest one. nROP SRCCOPY (default),
//    SRCAND, SRCPAINT or SRCINVERT; nMode 3 leaves out the pixels of
//    TransparentClr (-6, the default, is no colour). Pixels with alpha are
//    blended over. Answers .T. when a device was drawn on.
//  - TransparentClr (member), GetDefaultBGColor(): the colour of the
//    bottom-left pixel as an RGB value; XSize, YSize, Planes, Bits; Handle().
//  - GetIPicture(): a new OLE picture (an AutomationObject) owning a copy of
//    the pixels, NIL without pixels; SetIPicture(oPicture): a copy of what the
//    picture shows (what an icon leaves out white), answering whether it took.
//  - CreateFromHandle(hbm) (class method): a created bitmap with a copy of the
//    GDI bitmap's pixels (the source may go right after); NIL for a bad handle.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/value.h"
#include "platform/windows/raster/surface.h"

namespace cvn::gui {

namespace raster = windows::raster;

Value bitmap_class();  // CvpBitmap
// The bitmap handle of a CvpBitmap with pixels, else 0; and its pixels.
uint32_t bitmap_handle(const Value& bitmap);
std::shared_ptr<raster::Surface> bitmap_pixels(const Value& bitmap);

void register_bitmap_functions();  // CVPBITMAP

}  // namespace cvn::gui
