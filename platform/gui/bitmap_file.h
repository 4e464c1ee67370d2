// Picture files for CvpBitmap: BMP files of our own reading (1, 4, 8, 16, 24
// and 32 bits per pixel, uncompressed or with bit fields, rows either way up)
// and PNG files through libpng. They come from outside, so every size, offset
// and count is checked against the bytes before anything is read or made.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/windows/raster/surface.h"

namespace cvn::gui {

namespace raster = windows::raster;

// The picture of a BMP or PNG file (told apart by its signature): RGB24, or
// ARGB32 (not premultiplied) for a PNG or 32-bit BMP with transparency.
// Answers nothing and the reason in *why for a file it refuses.
std::optional<raster::Surface> decode_picture(std::span<const uint8_t> file, std::string* why);

}  // namespace cvn::gui
