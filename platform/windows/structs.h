// The 32-bit structures of the simulated API, read from and written to the byte
// buffers DLL calls pass, in one place. A reader answers nothing for a buffer
// too short for its structure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// Coordinates read from callers are clamped to GDI's space (raster::kMaxCoordinate).
using raster::clamp_coordinate;
using raster::kMaxCoordinate;

uint32_t read_u32(const std::string& b, size_t at);
uint16_t read_u16(const std::string& b, size_t at);
void write_u32(std::string& b, size_t at, uint32_t v);
void write_u16(std::string& b, size_t at, uint16_t v);

// RECT {left, top, right, bottom}: 16 bytes; read clamped.
inline constexpr size_t kRectSize = 16;
std::optional<raster::Rect> read_rect(const std::string& b);
void write_rect(std::string& b, const raster::Rect& r);

// POINT {x, y}: 8 bytes; read clamped.
inline constexpr size_t kPointSize = 8;
std::optional<raster::Point> read_point(const std::string& b);
void write_point(std::string& b, const raster::Point& p);

// BITMAP {bmType, bmWidth, bmHeight, bmWidthBytes, bmPlanes:16, bmBitsPixel:16, bmBits}: 24 bytes.
inline constexpr size_t kBitmapSize = 24;
void write_bitmap(std::string& b, int width, int height, int bits_per_pixel);

// ICONINFO {fIcon, xHotspot, yHotspot, hbmMask, hbmColor}: 20 bytes.
inline constexpr size_t kIconInfoSize = 20;
struct IconInfo {
  uint32_t is_icon = 1, hot_x = 0, hot_y = 0, mask = 0, color = 0;
};
void write_icon_info(std::string& b, const IconInfo& info);

// LOGBRUSH {lbStyle, lbColor, lbHatch}: 12 bytes.
inline constexpr size_t kLogBrushSize = 12;
void write_log_brush(std::string& b, uint32_t colorref);

// TRIVERTEX {x, y, Red:16, Green:16, Blue:16, Alpha:16}: 16 bytes each, back to
// back, x and y clamped; nothing when the buffer holds fewer than `count`.
inline constexpr size_t kTriVertexSize = 16;
std::optional<std::vector<raster::Vertex>> read_vertices(const std::string& b, uint32_t count);
// `count` unsigned 32-bit numbers; nothing when the buffer is shorter.
std::optional<std::vector<uint32_t>> read_u32s(const std::string& b, uint64_t count);

}  // namespace cvn::windows
