// The font engine behind Font: one face per size, glyphs rendered once to 1-bit
// bitmaps and kept. The engine is not thread-safe, so each font has a lock.
#include "platform/windows/raster/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace cvn::windows::raster {

namespace {

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;  // bitmap offset from the pen at the baseline
  std::vector<uint8_t> bits;                   // one byte per pixel, 0 or 1
};

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

std::mutex& engine_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct Font::Impl {
  FT_Face face = nullptr;
  mutable std::map<char32_t, Glyph> glyphs;
  const Glyph& glyph(char32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.width = static_cast<int>(b.width);
      g.rows = static_cast<int>(b.rows);
      g.bits.resize(static_cast<size_t>(g.width) * g.rows);
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
          g.bits[static_cast<size_t>(y) * g.width + x] = (b.buffer[y * b.pitch + x / 8] >> (7 - x % 8)) & 1;
    }
    return glyphs.emplace(cp, std::move(g)).first->second;
  }
};

Font::Font(int pixels) : pixels_(pixels), impl_(std::make_unique<Impl>()) {}

Font::~Font() {
  if (impl_->face) {
    std::lock_guard lock(engine_mutex());
    FT_Done_Face(impl_->face);
  }
}

std::shared_ptr<const Font> Font::at(int pixels) {
  pixels = std::clamp(pixels, kMinFontPixels, kMaxFontPixels);
  static std::map<int, std::shared_ptr<const Font>> fonts;
  std::lock_guard lock(engine_mutex());
  auto it = fonts.find(pixels);
  if (it != fonts.end()) return it->second;
  if (!library()) return nullptr;
  std::shared_ptr<Font> f(new Font(pixels));
  if (FT_New_Face(library(), kFontFile, 0, &f->impl_->face) != 0) {
    f->impl_->face = nullptr;
    return nullptr;
  }
  FT_Set_Pixel_Sizes(f->impl_->face, 0, static_cast<FT_UInt>(pixels));
  const FT_Size_Metrics& m = f->impl_->face->size->metrics;
  f->ascent_ = static_cast<int>((m.ascender + 63) >> 6);
  f->height_ = f->ascent_ + static_cast<int>((-m.descender + 63) >> 6);
  f->advance_ = static_cast<int>((m.max_advance + 32) >> 6);
  fonts.emplace(pixels, f);
  return f;
}

void Font::draw(Surface& s, int x, int top, std::u32string_view text, uint32_t pixel, const Rect& clip) const {
  const Rect c = intersect(clip, s.bounds());
  if (c.empty()) return;
  std::lock_guard lock(engine_mutex());
  const int baseline = top + ascent_;
  for (char32_t cp : text) {
    const Glyph& g = impl_->glyph(cp);
    // The glyph's columns inside the clip, found once for all its rows.
    const int x0 = x + g.left;
    const int from = std::max(0, c.left - x0), to = std::min(g.width, c.right - x0);
    for (int gy = 0; gy < g.rows && from < to; ++gy) {
      const int py = baseline - g.top + gy;
      if (py < c.top || py >= c.bottom) continue;
      const uint8_t* bits = g.bits.data() + static_cast<size_t>(gy) * g.width;
      uint32_t* row = s.row(py);
      for (int gx = from; gx < to; ++gx)
        if (bits[gx]) row[x0 + gx] = pixel;
    }
    x += advance_;
  }
}

}  // namespace cvn::windows::raster
