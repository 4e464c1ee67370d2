// Text in the one fixed font at fixed pixel sizes, rendered monochrome so the
// pixels are exact. The same measurer serves drawing and every text box query,
// so a box computed for a text always fits what is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/windows/raster/surface.h"

namespace cvn::windows::raster {

// The fixed font's file (DejaVu Sans Mono from the system fonts).
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr int kMinFontPixels = 4;
inline constexpr int kMaxFontPixels = 256;

class Font {
 public:
  // The font at `pixels` em height (clamped to 4-256); nullptr when the font
  // file cannot be read. Fonts are shared and kept for the run.
  static std::shared_ptr<const Font> at(int pixels);

  int pixels() const { return pixels_; }
  int ascent() const { return ascent_; }    // baseline below the line's top
  int height() const { return height_; }    // one line, ascent + descent
  int advance() const { return advance_; }  // every cell of the monospaced font

  // The width of `text` (code points) in pixels.
  int measure(std::u32string_view text) const { return advance_ * static_cast<int>(text.size()); }
  // Draws `text` with its line's top-left at (x, top), ink only, clipped to `clip`.
  void draw(Surface& s, int x, int top, std::u32string_view text, uint32_t pixel, const Rect& clip) const;

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  struct Impl;
  explicit Font(int pixels);
  int pixels_ = 0, ascent_ = 0, height_ = 0, advance_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cvn::windows::raster
