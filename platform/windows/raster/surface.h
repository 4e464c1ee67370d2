// A 32-bit pixel surface in the layout cairo reads as RGB24 (and ARGB32 with
// alpha): rows of 0x00RRGGBB words, stride = width * 4. Everything the simulated
// GDI draws lands on one of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvn::windows::raster {

// The largest surface: 8192 pixels a side and 16 Mi pixels (64 MB) in all.
// Asking for more fails instead of allocating.
inline constexpr int kMaxSurfaceSide = 8192;
inline constexpr int64_t kMaxSurfacePixels = int64_t{16} * 1024 * 1024;

// GDI's coordinate space is 27 bits wide. Coordinates from outside are clamped
// to +-kMaxCoordinate before use, so no arithmetic on them can overflow.
inline constexpr int kMaxCoordinate = (1 << 27) - 1;
constexpr int clamp_coordinate(int64_t v) {
  return static_cast<int>(v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v);
}

// Half-open, as GDI has them: right and bottom are outside.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};
Rect intersect(const Rect& a, const Rect& b);

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A COLORREF (0x00BBGGRR) as a pixel (0x00RRGGBB) and back.
constexpr uint32_t pixel_of(uint32_t colorref) {
  return ((colorref & 0xFFu) << 16) | (colorref & 0xFF00u) | ((colorref >> 16) & 0xFFu);
}
constexpr uint32_t colorref_of(uint32_t pixel) { return pixel_of(pixel); }  // the swap is its own inverse
constexpr uint32_t rgb_pixel(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

class Surface {
 public:
  // Fails (nullopt) for a negative, zero or too large size.
  static std::optional<Surface> create(int width, int height, uint32_t fill = 0, bool alpha = false);

  int width() const { return width_; }
  int height() const { return height_; }
  bool alpha() const { return alpha_; }  // ARGB32 rather than RGB24
  Rect bounds() const { return {0, 0, width_, height_}; }
  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void set(int x, int y, uint32_t p) { pixels_[static_cast<size_t>(y) * width_ + x] = p; }
  uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  std::vector<uint32_t>& pixels() { return pixels_; }
  bool operator==(const Surface&) const = default;

 private:
  Surface(int w, int h, uint32_t fill, bool alpha)
      : width_(w), height_(h), alpha_(alpha), pixels_(static_cast<size_t>(w) * h, fill) {}
  int width_ = 0, height_ = 0;
  bool alpha_ = false;
  std::vector<uint32_t> pixels_;
};

// Copies `from` onto `to` with its top-left at (x, y), clipped to `clip` (in
// `to`'s coordinates) and to both surfaces.
void blit(Surface& to, const Surface& from, int x, int y, const Rect& clip);

}  // namespace cvn::windows::raster
