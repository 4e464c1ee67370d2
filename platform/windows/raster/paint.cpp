// Exact painters: fills, focus rectangles, edges, size grips and gradients.
#include "platform/windows/raster/paint.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace cvn::windows::raster {

namespace {

constexpr uint32_t cr(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16); }

void hline(Surface& s, int x0, int x1, int y, uint32_t p) { fill_rect(s, {x0, y, x1, y + 1}, p); }
void vline(Surface& s, int x, int y0, int y1, uint32_t p) { fill_rect(s, {x, y0, x + 1, y1}, p); }

// One ring of an edge: top-left colour and bottom-right colour.
void ring(Surface& s, const Rect& r, uint32_t flags, uint32_t tl, uint32_t br) {
  if (r.empty()) return;
  // Full lengths; the bottom and right lines come last and take the corners.
  if (flags & edge::top) hline(s, r.left, r.right, r.top, tl);
  if (flags & edge::left) vline(s, r.left, r.top, r.bottom, tl);
  if (flags & edge::bottom) hline(s, r.left, r.right, r.bottom - 1, br);
  if (flags & edge::right) vline(s, r.right - 1, r.top, r.bottom, br);
}

Rect shrink(const Rect& r, uint32_t flags) {
  Rect o = r;
  if (flags & edge::left) ++o.left;
  if (flags & edge::top) ++o.top;
  if (flags & edge::right) --o.right;
  if (flags & edge::bottom) --o.bottom;
  return o;
}

// A channel along a gradient: at position pos of span, the high byte of
// c0 + (c1 - c0) * pos / span (the division truncating, as C++ and the
// peer have it), for pos, pos + 1, ... in turn without a division each.
class Ramp {
 public:
  Ramp(int64_t c0, int64_t c1, int64_t pos, int64_t span)
      : c0_(c0), negative_(c1 < c0), span_(span), step_q_(std::abs(c1 - c0) / span), step_r_(std::abs(c1 - c0) % span) {
    const int64_t start = std::abs(c1 - c0) * pos;  // below 2^16 * 2^28: no overflow
    q_ = start / span;
    r_ = start % span;
  }
  uint8_t next() {
    const int64_t v = c0_ + (negative_ ? -q_ : q_);
    q_ += step_q_;
    r_ += step_r_;
    if (r_ >= span_) {
      r_ -= span_;
      ++q_;
    }
    return static_cast<uint8_t>(v >> 8);
  }

 private:
  int64_t c0_;
  bool negative_;
  int64_t span_, step_q_, step_r_, q_ = 0, r_ = 0;
};

int64_t edge_fn(const Vertex& a, const Vertex& b, int64_t x, int64_t y) {
  return (int64_t{b.x} - a.x) * (y - a.y) - (int64_t{b.y} - a.y) * (x - a.x);
}

// Top-left rule for a clockwise-on-screen triangle (positive area in y-down).
bool top_left(const Vertex& a, const Vertex& b) {
  const int dy = b.y - a.y, dx = b.x - a.x;
  return (dy == 0 && dx > 0) || dy < 0;
}

}  // namespace

const SysColors& default_sys_colors() {
  static const SysColors colors = {
      cr(212, 208, 200), cr(58, 110, 165),  cr(10, 36, 106),   cr(128, 128, 128), cr(212, 208, 200),
      cr(255, 255, 255), cr(0, 0, 0),       cr(0, 0, 0),       cr(0, 0, 0),       cr(255, 255, 255),
      cr(212, 208, 200), cr(212, 208, 200), cr(128, 128, 128), cr(10, 36, 106),   cr(255, 255, 255),
      cr(212, 208, 200), cr(128, 128, 128), cr(128, 128, 128), cr(0, 0, 0),       cr(212, 208, 200),
      cr(255, 255, 255), cr(64, 64, 64),    cr(212, 208, 200), cr(0, 0, 0),       cr(255, 255, 225),
      cr(181, 181, 181), cr(0, 0, 128),     cr(166, 202, 240), cr(192, 192, 192), cr(49, 106, 197),
      cr(212, 208, 200)};
  return colors;
}

void fill_rect(Surface& s, const Rect& r, uint32_t pixel) {
  const Rect c = intersect(r, s.bounds());
  for (int y = c.top; y < c.bottom; ++y) std::fill_n(s.row(y) + c.left, c.width(), pixel);
}

void draw_focus_rect(Surface& s, const Rect& given) {
  // Four strips, each inverted on its own: top, bottom, then the sides between
  // them. A strip of negative extent covers the pixels it spans backwards, so a
  // rectangle one pixel high leaves only its two end pixels inverted.
  auto strip = [&](int x, int y, int w, int h) {
    Rect q{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    q = intersect(q, s.bounds());
    for (int yy = q.top; yy < q.bottom; ++yy)
      for (int xx = q.left; xx < q.right; ++xx)
        if ((xx + yy) & 1) s.set(xx, yy, s.at(xx, yy) ^ 0xFFFFFFu);
  };
  // Coordinates far outside are brought to just outside the surface: the strips
  // move monotonically with them, so what lands on the surface is the same, and
  // no arithmetic below can overflow.
  auto near = [](int v, int size) { return std::clamp(v, -1, size + 1); };
  const Rect r{near(given.left, s.width()), near(given.top, s.height()), near(given.right, s.width()),
               near(given.bottom, s.height())};
  const int w = r.right - r.left, h = r.bottom - r.top;
  strip(r.left, r.top, w, 1);
  strip(r.left, r.bottom - 1, w, 1);
  strip(r.left, r.top + 1, 1, h - 2);
  strip(r.right - 1, r.top + 1, 1, h - 2);
}

Rect draw_edge(Surface& s, const Rect& r, uint32_t edges, uint32_t flags, const SysColors& colors) {
  auto px = [&](int index) { return pixel_of(colors[static_cast<size_t>(index)]); };
  const uint32_t outer = edges & (edge::raised_outer | edge::sunken_outer);
  const uint32_t inner = edges & (edge::raised_inner | edge::sunken_inner);
  // Per ring, the plain colours {top-left, bottom-right} raised and sunken.
  struct RingColours {
    uint32_t bits;
    int raised_tl, raised_br, sunken_tl, sunken_br, flat, mono;
  };
  const RingColours rings[] = {
      {outer, (flags & edge::soft) ? sys::btn_highlight : sys::light, sys::dk_shadow, sys::btn_shadow,
       sys::btn_highlight, sys::btn_shadow, sys::window_frame},
      {inner, (flags & edge::soft) ? sys::light : sys::btn_highlight, sys::btn_shadow, sys::dk_shadow, sys::light,
       sys::btn_face, sys::window},
  };
  Rect cur = r;
  // Outer ring, then inner ring; a ring with both raised and sunken bits draws raised.
  for (const RingColours& c : rings) {
    if (!c.bits) continue;
    const bool raised = c.bits & (edge::raised_outer | edge::raised_inner);
    int tl = raised ? c.raised_tl : c.sunken_tl, br = raised ? c.raised_br : c.sunken_br;
    if (flags & edge::mono) tl = br = c.mono;
    else if (flags & edge::flat) tl = br = c.flat;
    ring(s, cur, flags, px(tl), px(br));
    cur = shrink(cur, flags);
  }
  if (flags & edge::middle) fill_rect(s, cur, px((flags & edge::mono) ? sys::window : sys::btn_face));
  return cur;
}

void draw_size_grip(Surface& s, const Rect& r, const SysColors& colors) {
  fill_rect(s, r, pixel_of(colors[sys::btn_face]));
  if (r.empty()) return;
  const uint32_t hi = pixel_of(colors[sys::btn_highlight]);
  const uint32_t sh = pixel_of(colors[sys::btn_shadow]);
  const int size = std::min(r.width(), r.height());
  const Rect c = intersect(r, s.bounds());
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x) {
      const int d = (r.right - 1 - x) + (r.bottom - 1 - y);  // anti-diagonal from the corner
      if (d < 1 || d > 12 || d >= size) continue;
      const int phase = (d - 1) % 4;  // 0-1 shadow, 2 highlight, 3 face
      if (phase == 2) s.set(x, y, hi);
      if (phase <= 1) s.set(x, y, sh);
    }
}

namespace {
// A vertex in the coordinate space, so differences and products cannot overflow.
Vertex in_space(Vertex v) {
  v.x = clamp_coordinate(v.x);
  v.y = clamp_coordinate(v.y);
  return v;
}
}  // namespace

void gradient_rect(Surface& s, const Vertex& a0, const Vertex& b0, bool vertical) {
  const Vertex a = in_space(a0), b = in_space(b0);
  const Vertex& lo = vertical ? (a.y <= b.y ? a : b) : (a.x <= b.x ? a : b);
  const Vertex& hi = &lo == &a ? b : a;
  const Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const Rect c = intersect(r, s.bounds());
  if (c.empty()) return;
  const int64_t span = vertical ? r.height() : r.width();
  const int64_t first = vertical ? c.top - r.top : c.left - r.left;
  Ramp red(lo.red, hi.red, first, span), green(lo.green, hi.green, first, span), blue(lo.blue, hi.blue, first, span);
  const auto next_colour = [&] { return rgb_pixel(red.next(), green.next(), blue.next()); };
  // One colour per row (vertical) or per column, computed once, in order.
  if (vertical) {
    for (int y = c.top; y < c.bottom; ++y) std::fill(s.row(y) + c.left, s.row(y) + c.right, next_colour());
    return;
  }
  std::vector<uint32_t> columns(static_cast<size_t>(c.width()));
  for (uint32_t& column : columns) column = next_colour();
  for (int y = c.top; y < c.bottom; ++y) std::copy(columns.begin(), columns.end(), s.row(y) + c.left);
}

void gradient_triangle(Surface& s, const Vertex& a0, const Vertex& b0, const Vertex& c0) {
  Vertex a = in_space(a0), b = in_space(b0), c = in_space(c0);
  int64_t area = edge_fn(a, b, c.x, c.y);
  if (area == 0) return;
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  const Rect box = intersect({std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}) + 1,
                              std::max({a.y, b.y, c.y}) + 1},
                             s.bounds());
  const bool tl_bc = top_left(b, c), tl_ca = top_left(c, a), tl_ab = top_left(a, b);
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      const int64_t wa = edge_fn(b, c, x, y), wb = edge_fn(c, a, x, y), wc = edge_fn(a, b, x, y);
      if (wa < 0 || wb < 0 || wc < 0) continue;
      if ((wa == 0 && !tl_bc) || (wb == 0 && !tl_ca) || (wc == 0 && !tl_ab)) continue;
      // The weights reach 2^56 in the coordinate space; times a channel they need 128 bits.
      auto mix = [&](uint16_t ca, uint16_t cb, uint16_t cc) {
        const __int128 sum = static_cast<__int128>(wa) * ca + static_cast<__int128>(wb) * cb +
                             static_cast<__int128>(wc) * cc;
        return static_cast<uint8_t>(static_cast<int64_t>(sum / area) >> 8);
      };
      s.set(x, y, rgb_pixel(mix(a.red, b.red, c.red), mix(a.green, b.green, c.green), mix(a.blue, b.blue, c.blue)));
    }
}

bool gradient_fill(Surface& s, std::span<const Vertex> vertices, std::span<const uint32_t> mesh,
                   uint32_t mesh_count, uint32_t mode) {
  if (mode > static_cast<uint32_t>(GradientMode::Triangle) || mesh_count == 0 || vertices.empty()) return false;
  const size_t per = mode == static_cast<uint32_t>(GradientMode::Triangle) ? 3 : 2;
  if (mesh.size() / per < mesh_count) return false;
  const size_t used = per * mesh_count;
  for (size_t i = 0; i < used; ++i)
    if (mesh[i] >= vertices.size()) return false;
  for (size_t i = 0; i < used; i += per) {
    if (per == 3)
      gradient_triangle(s, vertices[mesh[i]], vertices[mesh[i + 1]], vertices[mesh[i + 2]]);
    else
      gradient_rect(s, vertices[mesh[i]], vertices[mesh[i + 1]], mode == static_cast<uint32_t>(GradientMode::RectV));
  }
  return true;
}

}  // namespace cvn::windows::raster
