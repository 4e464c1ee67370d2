// Printed pages as a PDF file: each surface one page of the given size, its
// pixels scaled to fill the page exactly, through the vector library's PDF
// writer. Text drawn on a page can go with it as text, laid under the page's
// pixels, so readers find, copy and extract what the picture shows.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/raster/surface.h"

namespace cvn::windows::raster {

// A line of text drawn on a page: its top-left in the page's pixels and the
// font's em height in pixels.
struct PageText {
  int x = 0, top = 0, pixels = 0;
  std::u32string text;
};

// Writes `pages` (at least one) as pages of width_pt x height_pt points (1/72
// inch); false, leaving no file, when there is nothing to write, a size is not
// positive or the file cannot be written. `texts`, when given, holds each
// page's lines (a page without an entry has none).
bool write_pdf(const std::vector<Surface>& pages, double width_pt, double height_pt, const std::string& path,
               const std::vector<std::vector<PageText>>* texts = nullptr);

}  // namespace cvn::windows::raster
