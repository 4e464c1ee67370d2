// How the simulated browser shows a page: a band with the page's title, then
// its blocks top to bottom in the GUI layer's font, headings larger, links
// blue and underlined, each block wrapped to the width. A pure function of the
// surface and the document.
#pragma once

#include <string_view>
#include <vector>

#include "platform/controls/browser/document.h"
#include "platform/windows/raster/surface.h"

namespace cvn::controls::browser {

inline constexpr uint32_t kPagePixel = 0xFFFFFF;
inline constexpr uint32_t kTextPixel = 0x000000;
inline constexpr uint32_t kLinkPixel = 0x0000EE;
inline constexpr int kPageMargin = 8;
inline constexpr int kTextPixels = 13;

// The pixel size of a block's text.
int block_font_pixels(const Block& b);

// Where a link's text landed (one box per piece of a line).
struct LinkBox {
  windows::raster::Rect rect;
  int link = -1;
};

// The band's height: the title line and its padding.
int title_band_height();

// Paints the whole surface; answers the links' boxes.
std::vector<LinkBox> paint_page(windows::raster::Surface& s, const Document& doc, std::u32string_view band_title);

}  // namespace cvn::controls::browser
