// The vector library over our surfaces: each call wraps the pixels in place,
// draws, flushes and lets go.
#include "platform/windows/raster/vector.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

namespace cvn::windows::raster {

namespace {

// The pixels a drawing may touch: the points' bounding box grown by `margin`,
// within the surface.
Rect touched(std::span<const Point> points, int margin, const Surface& s) {
  Rect r{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (const Point& p : points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x + 1);
    r.bottom = std::max(r.bottom, p.y + 1);
  }
  return intersect({r.left - margin, r.top - margin, r.right + margin, r.bottom + margin}, s.bounds());
}

// Wraps the surface for one drawing clipped to the pixels it may touch, so the
// clean-up after it costs what the drawing covers, not the whole surface.
class Canvas {
 public:
  Canvas(Surface& s, const Rect& touched)
      : target_(s),
        touched_(touched),
        surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.pixels().data()),
                                                     s.alpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                     s.width(), s.height(), s.width() * 4)),
        cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr_, touched.left, touched.top, touched.width(), touched.height());
    cairo_clip(cr_);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
    // RGB24 leaves the top byte undefined; ours is always 0.
    if (!target_.alpha())
      for (int y = touched_.top; y < touched_.bottom; ++y)
        for (int x = touched_.left; x < touched_.right; ++x) target_.row(y)[x] &= 0x00FFFFFFu;
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() { return cr_; }
  void colour(uint32_t pixel) {
    cairo_set_source_rgb(cr_, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
  }

 private:
  Surface& target_;
  Rect touched_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Adds the pixels of a line to the path, each a unit square the vector library
// fills exactly: they step by the longer axis, the last one left out.
void add_line(cairo_t* cr, Point from, Point to) {
  const int dx = to.x - from.x, dy = to.y - from.y;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i < steps; ++i) {
    const int x = from.x + static_cast<int>((int64_t{dx} * i * 2 + (dx >= 0 ? steps : -steps)) / (2 * steps));
    const int y = from.y + static_cast<int>((int64_t{dy} * i * 2 + (dy >= 0 ? steps : -steps)) / (2 * steps));
    cairo_rectangle(cr, x, y, 1, 1);
  }
}

}  // namespace

void draw_line(Surface& s, Point from, Point to, uint32_t pixel) {
  if (from == to) return;
  const Point ends[] = {from, to};
  Canvas c(s, touched(ends, 0, s));
  c.colour(pixel);
  add_line(c.cr(), from, to);
  cairo_fill(c.cr());
}

void draw_wide_line(Surface& s, Point from, Point to, int width, uint32_t pixel) {
  const Point ends[] = {from, to};
  Canvas c(s, touched(ends, std::max(width, 1), s));
  c.colour(pixel);
  cairo_set_line_width(c.cr(), width);
  cairo_set_line_cap(c.cr(), CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(c.cr(), from.x + 0.5, from.y + 0.5);
  cairo_line_to(c.cr(), to.x + 0.5, to.y + 0.5);
  cairo_stroke(c.cr());
}

void fill_polygon_inclusive(Surface& s, std::span<const Point> points, uint32_t pixel) {
  if (points.empty()) return;
  Canvas c(s, touched(points, 0, s));
  c.colour(pixel);
  if (points.size() >= 3) {
    // The vertices at pixel centres; the interior's pixels are those whose
    // centres lie inside.
    cairo_set_fill_rule(c.cr(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(c.cr(), points[0].x + 0.5, points[0].y + 0.5);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(c.cr(), points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(c.cr());
    cairo_fill(c.cr());
  }
  cairo_set_fill_rule(c.cr(), CAIRO_FILL_RULE_WINDING);
  for (size_t i = 0; i < points.size(); ++i) {
    add_line(c.cr(), points[i], points[(i + 1) % points.size()]);
    cairo_rectangle(c.cr(), points[i].x, points[i].y, 1, 1);
  }
  cairo_fill(c.cr());
}

void fill_polygon(Surface& s, std::span<const Point> points, uint32_t pixel) {
  if (points.size() < 3) return;
  Canvas c(s, touched(points, 1, s));
  c.colour(pixel);
  cairo_set_fill_rule(c.cr(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_move_to(c.cr(), points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(c.cr(), points[i].x, points[i].y);
  cairo_close_path(c.cr());
  cairo_fill(c.cr());
}

bool write_png(const Surface& s, const std::string& path) {
  // The vector library reads the pixels only, but takes them as writable.
  Surface copy = s;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(copy.pixels().data()), s.alpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
      s.width(), s.height(), s.width() * 4);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace cvn::windows::raster
