// Lines, polygon fills and PNG files, drawn by the vector library with
// antialiasing off so every pixel is either painted or not.
#pragma once

#include <span>
#include <string>

#include "platform/windows/raster/surface.h"

namespace cvn::windows::raster {

// A one-pixel line from `from` up to but not including `to`, as LineTo draws.
void draw_line(Surface& s, Point from, Point to, uint32_t pixel);
// A line `width` pixels wide between the pixels' centres, its ends squared
// off half the width beyond them, as a square pen of that width draws it.
void draw_wide_line(Surface& s, Point from, Point to, int width, uint32_t pixel);
// Fills the polygon (closed implicitly) by the even-odd rule over pixel centres.
void fill_polygon(Surface& s, std::span<const Point> points, uint32_t pixel);
// Fills the polygon through the given pixels with its outline: every pixel
// whose centre lies inside, and every pixel the lines between its vertices
// (both ends included) pass through, as a path fill paints it.
void fill_polygon_inclusive(Surface& s, std::span<const Point> points, uint32_t pixel);
// Writes the surface as a PNG file; false when it cannot be written.
bool write_png(const Surface& s, const std::string& path);

}  // namespace cvn::windows::raster
