// Printed pages as a PDF file: each surface one page of the given size, its
// pixels scaled to fill the page exactly, through the vector library's PDF
// writer.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/raster/surface.h"

namespace cvn::windows::raster {

// Writes `pages` (at least one) as pages of width_pt x height_pt points (1/72
// inch); false, leaving no file, when there is nothing to write, a size is not
// positive or the file cannot be written.
bool write_pdf(const std::vector<Surface>& pages, double width_pt, double height_pt, const std::string& path);

}  // namespace cvn::windows::raster
