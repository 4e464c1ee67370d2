// Printed pages through the vector library's PDF writer: a page of few colours
// as its background and a stencil mask per colour, any other as a picture;
// either over the text drawn on it.
#include "platform/windows/raster/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/runtime/utf8.h"

namespace cvn::windows::raster {

namespace {

constexpr int kBlock = 32;  // pixels a word of a stencil holds

// Bit i set where pixel i of a block of n has `color`. A whole block goes four
// pixels at a time through the compiler's vectors: lane j of the k-th four
// holds bit 4k + j, so the lanes are joined once at the end.
uint32_t bits_of_color(const uint32_t* px, int n, uint32_t color) {
  uint32_t bits = 0;
  if (n != kBlock) {
    for (int i = 0; i < n; ++i) bits |= static_cast<uint32_t>(px[i] == color) << i;
    return bits;
  }
  using Four = uint32_t __attribute__((vector_size(16)));
  const Four weight = {1, 2, 4, 8};
  Four joined = {0, 0, 0, 0};
  for (int k = 0; k < kBlock / 4; ++k) {
    Four four;
    std::memcpy(&four, px + 4 * k, sizeof four);
    joined |= (reinterpret_cast<Four>(four == color) & weight) << (4 * k);
  }
  return joined[0] | joined[1] | joined[2] | joined[3];
}

// Whether a block is all of `color`, as the paper between lines and beside
// them is. A whole block takes a loop of fixed length, which the compiler
// turns into wide compares.
bool block_of_color(const uint32_t* px, int n, uint32_t color) {
  if (n != kBlock) return bits_of_color(px, n, color) == (1u << n) - 1;
  uint32_t differ = 0;
  for (int i = 0; i < kBlock; ++i) differ |= px[i] ^ color;
  return differ == 0;
}

// Calls `f(x, y)` for every pixel `ink` colours.
template <class F>
void each_pixel(const PrintedPage::Ink& ink, int words_per_row, F f) {
  for (size_t i = 0; i < ink.bits.size(); ++i)
    for (uint32_t b = ink.bits[i]; b; b &= b - 1)
      f(static_cast<int>(i % words_per_row) * kBlock + std::countr_zero(b), static_cast<int>(i / words_per_row));
}

}  // namespace

PrintedPage::PrintedPage(const Surface& page) : width_(page.width()), height_(page.height()) {
  if (page.alpha()) {
    keep_pixels(page);
    return;
  }
  const int blocks = words_per_row();
  // Which ink colours this pixel, nullptr after kMaxInks colours.
  auto ink_of = [&](uint32_t color) -> Ink* {
    for (Ink& ink : inks_)
      if (ink.color == color) return &ink;
    if (inks_.size() == kMaxInks) return nullptr;
    inks_.push_back({color, std::vector<uint32_t>(static_cast<size_t>(blocks) * static_cast<size_t>(height_))});
    return &inks_.back();
  };
  auto mark = [&](Ink& ink, int y, int block, uint32_t bits) {
    ink.bits[static_cast<size_t>(y) * blocks + block] |= bits;
  };
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = page.pixels().data() + static_cast<size_t>(y) * width_;
    for (int block = 0; block < blocks; ++block) {
      const uint32_t* px = row + block * kBlock;
      const int n = std::min(kBlock, width_ - block * kBlock);
      if (block_of_color(px, n, background_)) continue;
      const uint32_t inked = ~bits_of_color(px, n, background_) & (n == kBlock ? ~0u : (1u << n) - 1);
      // A block is mostly paper and one colour: its word at once.
      const uint32_t first = px[std::countr_zero(inked)];
      if (bits_of_color(px, n, first) == inked) {
        Ink* ink = ink_of(first);
        if (!ink) {
          keep_pixels(page);
          return;
        }
        mark(*ink, y, block, inked);
        continue;
      }
      for (int i = 0; i < n; ++i) {
        if (!(inked >> i & 1u)) continue;
        Ink* ink = ink_of(px[i]);
        if (!ink) {
          keep_pixels(page);
          return;
        }
        mark(*ink, y, block, 1u << i);
      }
    }
  }
}

void PrintedPage::keep_pixels(const Surface& page) {
  inks_.clear();
  full_ = page;
}

Surface PrintedPage::pixels() const {
  if (full_) return *full_;
  Surface s = *Surface::create(width_, height_, background_);
  for (const Ink& ink : inks_) each_pixel(ink, words_per_row(), [&](int x, int y) { s.set(x, y, ink.color); });
  return s;
}

void PrintedPage::whiten(Surface& page) const {
  if (full_) {
    std::fill(page.pixels().begin(), page.pixels().end(), background_);
    return;
  }
  for (const Ink& ink : inks_) each_pixel(ink, words_per_row(), [&](int x, int y) { page.set(x, y, background_); });
}

namespace {

// The file the writer's stream goes to; a failed write is remembered.
struct Output {
  std::FILE* file = nullptr;
  bool failed = false;
};

cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Output*>(closure);
  if (std::fwrite(data, 1, length, out->file) != length) out->failed = true;
  return out->failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t u : text) append_utf8(out, u);
  return out;
}

void set_color(cairo_t* cr, uint32_t pixel) {
  cairo_set_source_rgb(cr, (pixel >> 16 & 0xFF) / 255.0, (pixel >> 8 & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
}

// The page's lines in the same monospaced face, where the pixels show them;
// what the page shows is painted over them.
void draw_texts(cairo_t* cr, const std::vector<PageText>& texts) {
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0, 0, 0);
  int size = 0;  // the lines of a page are mostly of one size
  cairo_font_extents_t fe{};
  for (const PageText& t : texts) {
    if (t.text.empty() || t.pixels <= 0) continue;
    if (t.pixels != size) {
      size = t.pixels;
      cairo_set_font_size(cr, size);
      cairo_font_extents(cr, &fe);
    }
    cairo_move_to(cr, t.x, t.top + fe.ascent);
    cairo_show_text(cr, utf8(t.text).c_str());
  }
}

// Paints pixels over the page, one for one: as the page's picture, or as the
// mask of the current colour. The vector library takes them as writable but
// only reads them, and may read them until the file is finished, so they are
// the pages' own, which outlive the writer.
void paint_pixels(cairo_t* cr, const void* data, cairo_format_t format, int width, int height, int stride,
                  bool mask) {
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(const_cast<void*>(data)), format, width, height, stride);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  if (mask) {
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
  }
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(image);
}

void draw_page(cairo_t* cr, const PrintedPage& page) {
  if (const auto& full = page.full()) {
    paint_pixels(cr, full->pixels().data(), full->alpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, page.width(),
                 page.height(), page.width() * 4, false);
    return;
  }
  set_color(cr, page.background());
  cairo_rectangle(cr, 0, 0, page.width(), page.height());
  cairo_fill(cr);
  for (const PrintedPage::Ink& ink : page.inks()) {
    set_color(cr, ink.color);
    paint_pixels(cr, ink.bits.data(), CAIRO_FORMAT_A1, page.width(), page.height(), page.words_per_row() * 4, true);
  }
}

}  // namespace

bool write_pdf(const std::vector<PrintedPage>& pages, double width_pt, double height_pt, const std::string& path,
               const std::vector<std::vector<PageText>>* texts) {
  if (pages.empty() || !(width_pt > 0) || !(height_pt > 0) || width_pt > 14400 || height_pt > 14400) return false;
  // The file is ours to open, so a name that cannot be written fails here,
  // before the writer is made.
  Output out{std::fopen(path.c_str(), "wb")};
  if (!out.file) return false;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(write_out, &out, width_pt, height_pt);
  cairo_t* cr = cairo_create(pdf);
  for (size_t i = 0; i < pages.size(); ++i) {
    const PrintedPage& page = pages[i];
    cairo_save(cr);
    cairo_scale(cr, width_pt / page.width(), height_pt / page.height());
    if (texts && i < texts->size()) draw_texts(cr, (*texts)[i]);
    draw_page(cr, page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  bool ok = drawn && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  ok = std::fclose(out.file) == 0 && ok && !out.failed;
  // A half-written file goes; anything else under the name (a device) stays.
  std::error_code ec;
  if (!ok && std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace cvn::windows::raster
