// DrawTextA's layout over the raster font: lines and word breaks, alignment,
// tab stops, "&" prefixes, clipping, and the answer it gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/raster/pdf.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/raster/text.h"

namespace cvn::windows {

// The pixel size of the font a new DC has.
inline constexpr int kDefaultFontPixels = 13;

namespace dt {
inline constexpr uint32_t center = 0x1, right = 0x2, vcenter = 0x4, bottom = 0x8, wordbreak = 0x10,
                          singleline = 0x20, expandtabs = 0x40, tabstop = 0x80, noclip = 0x100, calcrect = 0x400,
                          noprefix = 0x800;
}

struct TextStyle {
  uint32_t text_pixel = 0;
  uint32_t bk_pixel = 0xFFFFFF;
  bool opaque = true;  // fill each line's box with the background first
};

struct TextResult {
  int value = 0;                      // what DrawTextA answers
  std::optional<raster::Rect> rect;   // the rectangle DT_CALCRECT hands back
};

// Lays out and draws (or with DT_CALCRECT only measures) `text` in `rect`.
// The answer is the height of the text; with DT_SINGLELINE and DT_VCENTER or
// DT_BOTTOM it is the offset from the rectangle's top to the text's bottom. An
// empty text draws nothing and answers 0. With DT_TABSTOP, bits 8-15 are the
// tab width in cells (8 when 0) and no other flag of those bits applies.
// `drawn`, when given, gets each line drawn (a printer page keeps them).
TextResult draw_text(raster::Surface& s, const raster::Font& font, const std::u32string& text,
                     const raster::Rect& rect, uint32_t flags, const TextStyle& style,
                     std::vector<raster::PageText>* drawn = nullptr);

}  // namespace cvn::windows
