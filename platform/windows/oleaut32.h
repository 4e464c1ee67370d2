// The OLE pictures OLEAUT32 makes of icons and bitmaps: automation objects
// (com.h) answering Type, Handle, Width and Height.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/windows/com.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// OLE picture types.
inline constexpr int kPicTypeBitmap = 1;
inline constexpr int kPicTypeIcon = 3;

// What a picture holds: its type, its handle (an HICON or HBITMAP), whether it
// destroys the handle when its last reference goes, and its size in pixels.
struct PictureInfo {
  int type = 0;
  uint32_t handle = 0;
  bool own = false;
  int width = 0, height = 0;
};
std::optional<PictureInfo> picture_info(uint32_t token);
std::optional<PictureInfo> picture_info(const ComObject& object);  // nothing for other objects

// Draws a picture's pixels at their own size with the top-left at (x, y),
// clipped to `clip`: an icon by its mask or alpha, a bitmap copied. False for
// an object that is no picture or whose handle is gone.
bool draw_picture(const ComObject& picture, raster::Surface& s, int x, int y, const raster::Rect& clip);

// A new picture of a live icon or bitmap handle, as OleCreatePictureIndirect
// makes one (its size read from the handle; with `own` it destroys the handle
// when it goes); nullptr for a handle that is not live or another type.
ComPtr make_picture(int type, uint32_t handle, bool own);

// What a picture shows: its pixels (0x00RRGGBB) and, one byte each, those it
// leaves out (1: an icon's mask, or little alpha); nothing for an object that
// is no picture or whose handle is gone.
struct PicturePixels {
  raster::Surface pixels;
  std::vector<uint8_t> clear;
};
std::optional<PicturePixels> picture_pixels(const ComObject& picture);

// OleCreatePictureIndirect and OleSavePictureFile.
void register_oleaut32();

}  // namespace cvn::windows
