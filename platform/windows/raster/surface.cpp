// Surface creation under the size cap, rectangle intersection and the plain blit.
#include "platform/windows/raster/surface.h"

#include <algorithm>

namespace cvn::windows::raster {

Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that only touch are empty too: spans 0-4 and 4-8 meet as left 4, right 4, and come
  // back as all zeros.
  if (r.empty()) return {};
  return r;
}

std::optional<Surface> Surface::create(int width, int height, uint32_t fill, bool alpha) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return std::nullopt;
  // The side cap alone would let through 8192 x 8192, 64 Mi pixels; 8192 x 2048 just fits.
  if (int64_t{width} * height > kMaxSurfacePixels) return std::nullopt;
  return Surface(width, height, fill, alpha);
}

void blit(Surface& to, const Surface& from, int x, int y, const Rect& clip) {
  const Rect placed{x, y, x + from.width(), y + from.height()};
  // Being inside `placed` keeps the source offsets below from going negative: with x = -3 and
  // r.left = 0, copying starts at source column 3.
  const Rect r = intersect(intersect(placed, clip), to.bounds());
  for (int yy = r.top; yy < r.bottom; ++yy)
    std::copy_n(&from.pixels()[static_cast<size_t>(yy - y) * from.width() + (r.left - x)], r.width(),
                to.row(yy) + r.left);
}

}  // namespace cvn::windows::raster
