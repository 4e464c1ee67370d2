// The painters with exact rules, as pure functions of (surface, rectangle,
// system colours, state). They clip to the surface and never touch a pixel
// outside the half-open rectangle they are given.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/windows/raster/surface.h"

namespace cvn::windows::raster {

// The system colour table (COLORREFs by COLOR_* index, 0-30).
inline constexpr int kSysColorCount = 31;
namespace sys {
inline constexpr int btn_face = 15, btn_shadow = 16, btn_text = 18, btn_highlight = 20, dk_shadow = 21, light = 22,
                     window = 5, window_frame = 6, window_text = 8, highlight = 13, highlight_text = 14;
}
using SysColors = std::array<uint32_t, kSysColorCount>;
const SysColors& default_sys_colors();  // the classic grey scheme

void fill_rect(Surface& s, const Rect& r, uint32_t pixel);

// Inverts (XOR 0xFFFFFF) every other pixel of the rectangle's one-pixel border,
// those with x + y odd, strip by strip (top, bottom, left, right); drawing it
// twice restores the surface.
void draw_focus_rect(Surface& s, const Rect& r);

// DrawEdge's bits.
namespace edge {
inline constexpr uint32_t raised_outer = 0x1, sunken_outer = 0x2, raised_inner = 0x4, sunken_inner = 0x8;
inline constexpr uint32_t left = 0x1, top = 0x2, right = 0x4, bottom = 0x8, diagonal = 0x10, middle = 0x800,
                          soft = 0x1000, adjust = 0x2000, flat = 0x4000, mono = 0x8000;
inline constexpr uint32_t known_edges = 0xF;
inline constexpr uint32_t known_flags = 0xF | middle | soft | adjust | flat | mono;
}  // namespace edge

// Draws the outer then the inner border on the sides `flags` names, the middle
// with BF_MIDDLE; answers the rectangle inside the drawn borders (what BF_ADJUST
// hands back). Each line runs the side's full length; the bottom and right
// lines are drawn after the top and left ones and take the corners they share.
Rect draw_edge(Surface& s, const Rect& r, uint32_t edges, uint32_t flags, const SysColors& colors);

// The size grip of DrawFrameControl: the face, then from the bottom-right
// corner three ridges of two shadow diagonals under one highlight diagonal,
// one face diagonal apart.
void draw_size_grip(Surface& s, const Rect& r, const SysColors& colors);

// GradientFill. Channels are 16-bit; a pixel takes the high byte.
struct Vertex {
  int x = 0, y = 0;
  uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};
// A rectangle from a's corner to b's: H interpolates along x, V along y, over
// the half-open rectangle the two vertices span (in either order).
void gradient_rect(Surface& s, const Vertex& a, const Vertex& b, bool vertical);
// A triangle with barycentric colours; a pixel (sampled at its integer corner)
// is inside when it is strictly inside or on a top or left edge.
void gradient_triangle(Surface& s, const Vertex& a, const Vertex& b, const Vertex& c);

enum class GradientMode : uint32_t { RectH = 0, RectV = 1, Triangle = 2 };
// Checks a mesh (pairs or triples of vertex indexes) against the vertices and
// draws it; false, drawing nothing, when the mode is unknown, the mesh is empty
// or short, or an index is out of range.
bool gradient_fill(Surface& s, std::span<const Vertex> vertices, std::span<const uint32_t> mesh,
                   uint32_t mesh_count, uint32_t mode);

}  // namespace cvn::windows::raster
