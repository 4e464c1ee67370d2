// Printed pages and the PDF file they become. A page is kept small while its
// document grows: a page of few colours as one bit a pixel per colour over the
// white paper, written as stencil masks filled with those colours; any other
// as its pixels, written as a picture. Either way the file shows the page's pixels
// exactly, each scaled to fill the page. Text drawn on a page can go with it
// as text, laid under what the page shows, so readers find, copy and extract it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

class PrintedPage {
 public:
  // More colours than this beside the background keep the page as pixels.
  static constexpr size_t kMaxInks = 15;

  explicit PrintedPage(const Surface& page);

  int width() const { return width_; }
  int height() const { return height_; }
  // The page's pixels, as drawn.
  Surface pixels() const;
  // Makes the pixels of `page`, the surface this was read from, paper again:
  // only those an ink colours, so a page of a few lines is blank at little cost.
  void whiten(Surface& page) const;

  // The stencil form: nothing when the page is kept as pixels. Every mask
  // covers the whole page, whose edges a reader maps exactly to its pixels
  // at any scale, so no pixel of a mask shows beside where it belongs.
  struct Ink {
    uint32_t color = 0;          // 0x00RRGGBB
    std::vector<uint32_t> bits;  // rows of words_per_row() words; pixel x is bit x % 32 of word x / 32
  };
  bool stenciled() const { return !full_; }
  uint32_t background() const { return background_; }
  const std::vector<Ink>& inks() const { return inks_; }
  const std::optional<Surface>& full() const { return full_; }
  int words_per_row() const { return (width_ + 31) / 32; }

 private:
  void keep_pixels(const Surface& page);
  int width_ = 0, height_ = 0;
  uint32_t background_ = 0xFFFFFF;  // the paper
  std::vector<Ink> inks_;
  std::optional<Surface> full_;
};

// Writes `pages` (at least one) as pages of width_pt x height_pt points (1/72
// inch); false, leaving no file, when there is nothing to write, a size is not
// positive or the file cannot be written. `texts`, when given, holds each
// page's lines (a page without an entry has none).
bool write_pdf(const std::vector<PrintedPage>& pages, double width_pt, double height_pt, const std::string& path,
               const std::vector<std::vector<PageText>>* texts = nullptr);

}  // namespace cvn::windows::raster
