// The OLE pictures OLEAUT32 makes of icons and bitmaps: automation objects
// (com.h) answering Type, Handle, Width and Height.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/windows/com.h"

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

// OleCreatePictureIndirect and OleSavePictureFile.
void register_oleaut32();

}  // namespace cvn::windows
