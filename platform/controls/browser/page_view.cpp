// The page painter: words placed left to right and wrapped at the surface's
// right margin, a word longer than a line cut where the line ends.
#include "platform/controls/browser/page_view.h"

#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/window_system.h"

namespace cvn::controls::browser {

namespace r = windows::raster;

namespace {

constexpr int kBandPadding = 4;
constexpr int kBlockGap = 6;
constexpr int kListIndent = 16;

struct Cell {
  char32_t c;
  int link;
};

// What the painter needs of one line's piece of text.
struct Piece {
  std::u32string text;
  int link = -1;
  int x = 0;
};

class LinePainter {
 public:
  LinePainter(r::Surface& s, const r::Font& font, bool bold, int left, int right, int top,
              std::vector<LinkBox>& boxes)
      : s_(s), font_(font), bold_(bold), left_(left), right_(std::max(right, left + font.advance())),
        top_(top), x_(left), boxes_(boxes) {}

  // A word of cells, after a space unless it starts the block or a line; it
  // goes to the next line when it does not fit on this one.
  void word(const std::vector<Cell>& cells, bool space_before) {
    const int adv = font_.advance();
    const int width = adv * static_cast<int>(cells.size());
    const bool space = space_before && x_ > left_;
    if (x_ > left_ && x_ + (space ? adv : 0) + width > right_) {
      new_line();
    } else if (space) {
      // The space is part of a link only between two words of that link.
      put({U' ', last_link_ == cells.front().link ? last_link_ : -1}, x_);
      x_ += adv;
    }
    for (const Cell& c : cells) {
      if (x_ + adv > right_ && x_ > left_) new_line();
      put(c, x_);
      x_ += adv;
    }
  }

  // Pre-formatted text: every cell as it is, no wrapping.
  void cell(const Cell& c) {
    put(c, x_);
    x_ += font_.advance();
  }

  void new_line() {
    flush();
    top_ += font_.height();
    x_ = left_;
  }

  // Answers the top of the next block.
  int finish() {
    flush();
    return top_ + font_.height();
  }

 private:
  void put(const Cell& c, int x) {
    last_link_ = c.link;
    if (!pieces_.empty() && pieces_.back().link == c.link && pieces_.back().x +
        font_.advance() * static_cast<int>(pieces_.back().text.size()) == x) {
      pieces_.back().text.push_back(c.c);
      return;
    }
    pieces_.push_back({std::u32string(1, c.c), c.link, x});
  }

  void flush() {
    const r::Rect clip = s_.bounds();
    for (const Piece& p : pieces_) {
      const uint32_t pixel = p.link >= 0 ? kLinkPixel : kTextPixel;
      font_.draw(s_, p.x, top_, p.text, pixel, clip);
      if (bold_) font_.draw(s_, p.x + 1, top_, p.text, pixel, clip);
      if (p.link < 0) continue;
      const int width = font_.advance() * static_cast<int>(p.text.size());
      const int underline = top_ + font_.ascent() + 1;
      r::fill_rect(s_, {p.x, underline, p.x + width, underline + 1}, pixel);
      // Only what shows can be clicked: pre-formatted text does not wrap.
      const r::Rect box = r::intersect({p.x, top_, p.x + width, top_ + font_.height()}, clip);
      if (!box.empty()) boxes_.push_back({box, p.link});
    }
    pieces_.clear();
  }

  r::Surface& s_;
  const r::Font& font_;
  bool bold_;
  int left_, right_, top_, x_;
  int last_link_ = -1;
  std::vector<LinkBox>& boxes_;
  std::vector<Piece> pieces_;
};

}  // namespace

int block_font_pixels(const Block& b) {
  if (b.kind != BlockKind::heading) return kTextPixels;
  static constexpr int kHeading[] = {24, 20, 17, 15, 13, 13};
  return kHeading[std::clamp(b.level, 1, 6) - 1];
}

int title_band_height() {
  auto font = r::Font::at(kTextPixels);
  return (font ? font->height() : kTextPixels) + 2 * kBandPadding + 1;
}

std::vector<LinkBox> paint_page(r::Surface& s, const Document& doc, std::u32string_view band_title) {
  std::vector<LinkBox> boxes;
  r::fill_rect(s, s.bounds(), kPagePixel);
  const r::SysColors& colors = windows::sys_colors();
  const int band = title_band_height();
  r::fill_rect(s, {0, 0, s.width(), band - 1}, r::pixel_of(colors[r::sys::btn_face]));
  r::fill_rect(s, {0, band - 1, s.width(), band}, r::pixel_of(colors[r::sys::btn_shadow]));
  if (auto font = r::Font::at(kTextPixels)) {
    font->draw(s, kPageMargin, kBandPadding, band_title, r::pixel_of(colors[r::sys::btn_text]),
               {0, 0, s.width(), band - 1});
  }
  int top = band + kPageMargin;
  for (const Block& b : doc.blocks) {
    if (top >= s.height()) break;
    auto font = r::Font::at(block_font_pixels(b));
    if (!font) break;
    const int left = kPageMargin + (b.kind == BlockKind::list_item ? kListIndent : 0);
    LinePainter line(s, *font, b.kind == BlockKind::heading, left, s.width() - kPageMargin, top, boxes);
    std::vector<Cell> word;
    bool space_before = false;
    auto end_word = [&] {
      if (!word.empty()) line.word(word, space_before);
      word.clear();
    };
    for (const Run& run : b.runs) {
      for (char32_t c : run.text) {
        if (c == '\n') {
          end_word();
          space_before = false;
          line.new_line();
        } else if (b.kind == BlockKind::preformatted) {
          line.cell({c, run.link});
        } else if (c == ' ') {
          end_word();
          space_before = true;
        } else {
          word.push_back({c, run.link});
        }
      }
    }
    end_word();
    top = line.finish() + kBlockGap;
  }
  return boxes;
}

}  // namespace cvn::controls::browser
