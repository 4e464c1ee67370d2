// Little-endian 32-bit layouts of the structures the simulated entries exchange.
#include "platform/windows/structs.h"

#include <algorithm>

namespace cvn::windows {

namespace {
int coordinate_at(const std::string& b, size_t at) { return clamp_coordinate(static_cast<int32_t>(read_u32(b, at))); }
}  // namespace

uint32_t read_u32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

uint16_t read_u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

void write_u32(std::string& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void write_u16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

std::optional<raster::Rect> read_rect(const std::string& b) {
  if (b.size() < kRectSize) return std::nullopt;
  return raster::Rect{coordinate_at(b, 0), coordinate_at(b, 4), coordinate_at(b, 8), coordinate_at(b, 12)};
}

void write_rect(std::string& b, const raster::Rect& r) {
  write_u32(b, 0, static_cast<uint32_t>(r.left));
  write_u32(b, 4, static_cast<uint32_t>(r.top));
  write_u32(b, 8, static_cast<uint32_t>(r.right));
  write_u32(b, 12, static_cast<uint32_t>(r.bottom));
}

std::optional<raster::Point> read_point(const std::string& b) {
  if (b.size() < kPointSize) return std::nullopt;
  return raster::Point{coordinate_at(b, 0), coordinate_at(b, 4)};
}

void write_point(std::string& b, const raster::Point& p) {
  write_u32(b, 0, static_cast<uint32_t>(p.x));
  write_u32(b, 4, static_cast<uint32_t>(p.y));
}

void write_bitmap(std::string& b, int width, int height, int bits_per_pixel) {
  write_u32(b, 0, 0);
  write_u32(b, 4, static_cast<uint32_t>(width));
  write_u32(b, 8, static_cast<uint32_t>(height));
  // Scan lines are padded to 16 bits in BITMAP.
  write_u32(b, 12, static_cast<uint32_t>((width * bits_per_pixel + 15) / 16 * 2));
  write_u16(b, 16, 1);
  write_u16(b, 18, static_cast<uint16_t>(bits_per_pixel));
  write_u32(b, 20, 0);  // no pointer ever leaves the simulation
}

void write_icon_info(std::string& b, const IconInfo& info) {
  write_u32(b, 0, info.is_icon);
  write_u32(b, 4, info.hot_x);
  write_u32(b, 8, info.hot_y);
  write_u32(b, 12, info.mask);
  write_u32(b, 16, info.color);
}

void write_log_brush(std::string& b, uint32_t colorref) {
  write_u32(b, 0, 0);  // BS_SOLID
  write_u32(b, 4, colorref);
  write_u32(b, 8, 0);
}

std::optional<std::vector<raster::Vertex>> read_vertices(const std::string& b, uint32_t count) {
  if (b.size() / kTriVertexSize < count) return std::nullopt;
  std::vector<raster::Vertex> v(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = i * kTriVertexSize;
    v[i] = {coordinate_at(b, at), coordinate_at(b, at + 4), read_u16(b, at + 8),
            read_u16(b, at + 10), read_u16(b, at + 12), read_u16(b, at + 14)};
  }
  return v;
}

std::optional<std::vector<uint32_t>> read_u32s(const std::string& b, uint64_t count) {
  if (b.size() / 4 < count) return std::nullopt;
  std::vector<uint32_t> v(static_cast<size_t>(count));
  for (size_t i = 0; i < v.size(); ++i) v[i] = read_u32(b, 4 * i);
  return v;
}

}  // namespace cvn::windows
