// Line breaking and painting of a document with the fixed font.
#include "platform/controls/richtext/layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "platform/windows/raster/paint.h"

namespace cvn::controls::richtext {

namespace raster = windows::raster;

// A half point is 1/144 inch, so 20 half points at 96 dpi are 13.33 and round to 13 pixels.
int font_pixels(int half_points, int dpi) {
  return std::clamp(static_cast<int>(std::lround(half_points * dpi / 144.0)), raster::kMinFontPixels,
                    raster::kMaxFontPixels);
}

// The product is formed in 64 bits and clamped before narrowing. Division truncates toward zero:
// 720 twips at 96 dpi are 48 pixels, 10 twips are 0.
int twips_to_pixels(int64_t twips, int dpi) {
  return static_cast<int>(std::clamp<int64_t>(twips * dpi / 1440, -raster::kMaxCoordinate, raster::kMaxCoordinate));
}

namespace {

constexpr int kDefaultTab = 720;     // twips between default tab stops
constexpr int kDefaultBullet = 360;  // twips from a bullet to its text

struct Metrics {
  std::shared_ptr<const raster::Font> font;
  int advance = 0, height = 0, ascent = 0;
};

// Keeps metrics by pixel size, so formats that differ in name or style but not in size share an
// entry. The references handed out stay good while the cache lives, because map nodes do not move.
class MetricsCache {
 public:
  explicit MetricsCache(int dpi) : dpi_(dpi) {}
  const Metrics& of(const CharFormat& f) {
    // Compares addresses, not contents. This works for formats that live in a document's table,
    // which does not change during a layout; a temporary at a reused address would get stale
    // metrics.
    if (&f == last_format_) return *last_;
    auto [it, added] = by_pixels_.try_emplace(font_pixels(f.half_points, dpi_));
    if (added) {
      Metrics& m = it->second;
      m.font = raster::Font::at(it->first);
      if (m.font) {
        m.advance = m.font->advance();
        m.height = m.font->height();
        m.ascent = m.font->ascent();
      } else {  // no font file: the same cells, nothing drawn
        // A 13-pixel font gets an advance of 7, a height of 15 and an ascent of 13. The advance
        // must not be 0, since a segment with advance 0 is taken for a tab or a break.
        m.advance = std::max(1, it->first * 3 / 5);
        m.height = it->first + it->first / 5;
        m.ascent = it->first;
      }
    }
    last_format_ = &f;
    last_ = &it->second;
    return *last_;
  }

 private:
  int dpi_;
  std::map<int, Metrics> by_pixels_;
  const CharFormat* last_format_ = nullptr;
  const Metrics* last_ = nullptr;
};

bool is_break(char16_t c) { return c == kParagraphEnd || c == kLineBreak; }

// The next tab stop after x (pixels from the text area's left edge).
int next_tab(const ParaFormat& pf, int x, int dpi) {
  for (int t : pf.tabs) {
    const int px = twips_to_pixels(t, dpi);
    // Strictly greater, so a tab always moves forward. The first hit is the nearest stop because
    // the list is ascending.
    if (px > x) return px;
  }
  const int step = std::max(1, twips_to_pixels(kDefaultTab, dpi));
  // At 96 dpi the step is 48 pixels: x = 50 goes to 96, and x = 48 goes to 96 too.
  return (x / step + 1) * step;
}

}  // namespace

Layout lay_out(const Document& doc, size_t from, size_t to, const LayoutParams& params) {
  Layout out;
  to = std::min(to, doc.size());
  from = std::min(from, to);
  const std::u16string_view text = doc.text();
  MetricsCache metrics(params.dpi);
  const bool wrap = params.width > 0 && !params.single_line;
  size_t pos = from;
  int y = 0;
  // Starts true so that an empty document still gets the line the caret stands in.
  bool ended_with_break = true;
  auto add_line = [&](Line&& line) -> bool {
    // A refused line leaves y and the list as they were, and the main loop stops with pos at that
    // line's start. This applies to the first line too, so a layout can come out with no lines.
    if (static_cast<size_t>(y) + static_cast<size_t>(line.height) > params.max_height) return false;
    line.y = y;
    y += line.height;
    out.lines.push_back(std::move(line));
    return true;
  };
  while (pos < to) {
    const size_t para = doc.paragraph_of(pos);
    const ParaFormat& pf = doc.paragraph(para);
    // False when the range starts inside a paragraph, as on a later printed page: such a line
    // takes the hanging indent and gets no bullet.
    const bool first_line = pos == doc.paragraph_start(para);
    const int left = std::max(0, twips_to_pixels(first_line ? pf.indent : pf.indent + pf.hanging, params.dpi));
    // Kept at least one pixel right of the indent, however large the margins are.
    const int limit = wrap ? std::max(left + 1, params.width - twips_to_pixels(pf.right_indent, params.dpi)) : 0;
    Line line;
    line.from = pos;
    int x0 = left;
    if (first_line && pf.bullet) {
      line.bullet_x = left;
      x0 = left + twips_to_pixels(params.bullet_indent > 0 ? params.bullet_indent : kDefaultBullet, params.dpi);
    }
    // Where the line ends: after a break, or before the character that would
    // pass the limit (after the last blank before it, when there is one).
    size_t end = pos, after_blank = 0;
    int x = x0;
    while (end < to) {
      const char16_t c = text[end];
      if (is_break(c)) {
        ++end;
        // A single-line layout steps over breaks without giving them width, so the line runs on
        // through the following paragraphs with the first one's format.
        if (!params.single_line) break;
        continue;
      }
      // A tab's width depends on where it starts, so x has to be exact here.
      const int w = c == kTab ? next_tab(pf, x, params.dpi) - x : metrics.of(doc.format_at(end)).advance;
      // The test on end lets each line take at least one character, which keeps the outer loop
      // moving. Blanks may hang past the limit. With a limit of 70 and an advance of 7, "hello
      // world" fails at the "d" (77), and the line ends after the blank, at 6.
      if (wrap && x + w > limit && end > pos && c != u' ') {
        if (after_blank > pos) end = after_blank;
        break;
      }
      x += w;
      ++end;
      if (c == u' ' || c == kTab) after_blank = end;
    }
    line.to = end;
    // The segments, the line's height and the drawn width.
    x = x0;
    // Measured in a second pass, because going back to the last blank may have taken characters,
    // and with them a taller format, off the line.
    int height = 0, ascent = 0, drawn = x0;
    for (size_t i = pos; i < end;) {
      const CharFormat& f = doc.format_at(i);
      const Metrics& m = metrics.of(f);
      height = std::max(height, m.height);
      ascent = std::max(ascent, m.ascent);
      // Starts as one character with no width and no advance, which is how a break stays.
      Segment seg{i, i + 1, x, 0, 0, &f, m.font};
      const char16_t c = text[i];
      if (c == kTab) {
        seg.width = next_tab(pf, x, params.dpi) - x;
      } else if (!is_break(c)) {
        // The stretch goes on while the format's address is the same; interned formats make that
        // the same as an equal format.
        seg.advance = m.advance;
        size_t j = i + 1;
        while (j < end && !is_break(text[j]) && text[j] != kTab && &doc.format_at(j) == &f) ++j;
        seg.to = j;
        seg.width = static_cast<int>(j - i) * m.advance;
        // Blanks at the end of the line do not count as drawn, so they do not push right-aligned
        // or centred text to the left.
        size_t last = j;
        while (last > i && text[last - 1] == u' ') --last;
        if (last > i) drawn = x + static_cast<int>(last - i) * m.advance;
      }
      x += seg.width;
      i = seg.to;
      line.segments.push_back(std::move(seg));
    }
    if (height == 0) {  // an empty paragraph is as high as its end's format
      const Metrics& m = metrics.of(doc.format_at(pos));
      height = m.height;
      ascent = m.ascent;
    }
    line.height = height;
    line.ascent = ascent;
    line.width = drawn;
    if (wrap && pf.alignment != 0) {
      // With a limit of 200 and 140 drawn, right alignment shifts by 60 and centring by 30. Text
      // wider than the limit gives negative room and is not shifted.
      const int room = limit - drawn;
      const int shift = std::max(0, pf.alignment == 1 ? room : room / 2);
      for (Segment& s : line.segments) s.x += shift;
      if (line.bullet_x >= 0) line.bullet_x += shift;
      line.width += shift;
    }
    ended_with_break = end > pos && is_break(text[end - 1]);
    if (!add_line(std::move(line))) break;
    pos = end;
  }
  // The caret may stand in the empty paragraph after a final break.
  if (pos == doc.size() && pos == to && ended_with_break) {
    // Added just at the end of the document; a range that stops earlier, or a page that filled up,
    // gets no such line. Its zero-length segment carries the x for the caret.
    Line last;
    last.from = last.to = pos;
    const Metrics& m = metrics.of(doc.format_at(pos));
    last.height = m.height;
    last.ascent = m.ascent;
    const ParaFormat& pf = doc.paragraph(doc.paragraph_count() - 1);
    const int left = std::max(0, twips_to_pixels(pf.indent, params.dpi));
    last.width = left;
    last.segments.push_back(Segment{pos, pos, left, 0, 0, &doc.format_at(pos), m.font});
    add_line(std::move(last));
  }
  // When nothing fitted this is the start itself, which the printing code reads as no progress.
  out.end = out.lines.empty() ? from : out.lines.back().to;
  out.height = y;
  return out;
}

size_t Layout::line_of(size_t pos) const {
  if (lines.empty()) return 0;
  auto it = std::upper_bound(lines.begin(), lines.end(), pos, [](size_t p, const Line& l) { return p < l.from; });
  return it == lines.begin() ? 0 : static_cast<size_t>(it - lines.begin()) - 1;
}

int Layout::x_of(const Line& line, size_t pos) {
  for (const Segment& s : line.segments) {
    // The second test catches the zero-length segment of the caret's line, where pos < s.to cannot
    // hold.
    if (pos < s.to || (pos == s.from)) {
      return s.advance ? s.x + static_cast<int>(pos - s.from) * s.advance : s.x;
    }
  }
  if (line.segments.empty()) return 0;
  const Segment& s = line.segments.back();
  return s.x + s.width;
}

raster::Point Layout::point_of(size_t pos) const {
  if (lines.empty()) return {0, 0};
  const Line& l = lines[line_of(pos)];
  return {x_of(l, pos), l.y};
}

size_t Layout::position_at(int x, int y) const {
  if (lines.empty()) return end;
  size_t i = 0;
  while (i + 1 < lines.size() && lines[i + 1].y <= y) ++i;
  const Line& l = lines[i];
  for (const Segment& s : l.segments) {
    if (s.from == s.to) continue;
    if (s.advance) {
      for (size_t p = s.from; p < s.to; ++p) {
        // The middle of a cell divides it: with an advance of 8 from x = 0, a click at 3 answers 0
        // and a click at 4 answers 1.
        const int mid = s.x + static_cast<int>(p - s.from) * s.advance + s.advance / 2;
        if (x < mid) return p;
      }
    } else if (s.from < s.to && (s.width == 0 || x < s.x + s.width / 2)) {
      return s.from;  // before a tab, or at a break
    }
  }
  return l.to;
}

namespace {

// Draws one stretch of text of one format: bold doubles each stroke one pixel
// to the right, italic slants the rows above the baseline to the right,
// underline and strike-through are one-pixel rules.
void draw_text(raster::Surface& s, const Metrics& m, int x, int top, std::u32string_view text, uint32_t pixel,
               const raster::Rect& clip, const CharFormat& f) {
  if (!m.font || text.empty()) return;
  const int width = m.font->measure(text);
  if (!f.italic) {
    m.font->draw(s, x, top, text, pixel, clip);
    if (f.bold) m.font->draw(s, x + 1, top, text, pixel, clip);
  } else {
    // Italic text is drawn upright into a mask first, and its rows are then copied with a shift.
    // With an ascent of 12 the top row moves 3 pixels right and the baseline row none. Clipping is
    // done by hand, pixel by pixel.
    auto mask = raster::Surface::create(width + 2, m.height, 0);
    if (mask) {
      m.font->draw(*mask, 0, 0, text, 0xFFFFFF, mask->bounds());
      for (int r = 0; r < m.height; ++r) {
        const int shift = (m.ascent - r) / 4;
        const int ty = top + r;
        if (ty < clip.top || ty >= clip.bottom) continue;
        for (int c = 0; c < mask->width(); ++c) {
          if (!mask->at(c, r)) continue;
          for (int b = 0; b <= (f.bold ? 1 : 0); ++b) {
            const int tx = x + c + shift + b;
            if (tx >= clip.left && tx < clip.right) s.set(tx, ty, pixel);
          }
        }
      }
    }
  }
  auto rule = [&](int ry) {
    if (ry < clip.top || ry >= clip.bottom) return;
    for (int tx = std::max(x, clip.left); tx < std::min(x + width, clip.right); ++tx) s.set(tx, ry, pixel);
  };
  // One pixel below the baseline, but held inside the cell when the font has little room there.
  if (f.underline) rule(top + std::min(m.ascent + 1, m.height - 1));
  if (f.strike) rule(top + m.ascent - m.ascent / 3);
}

uint32_t pixel_of_color(uint32_t ole_color) { return raster::pixel_of(ole_color & 0xFFFFFFu); }

}  // namespace

void paint_layout(raster::Surface& s, const Document& doc, const Layout& layout, int x0, int y0,
                  const raster::Rect& clip_in, const PaintStyle& style) {
  const raster::Rect clip = raster::intersect(clip_in, s.bounds());
  if (clip.empty()) return;
  const std::u16string_view text = doc.text();
  for (const Line& line : layout.lines) {
    const int top = y0 + line.y;
    // Lines are in ascending y, so none after this one can be visible.
    if (top >= clip.bottom) break;
    if (top + line.height <= clip.top) continue;
    // All segments of a line hang from this shared baseline, whatever their sizes.
    const int base = top + line.ascent;
    if (line.bullet_x >= 0 && !line.segments.empty()) {
      const Segment& first = line.segments.front();
      // The bullet takes the first segment's font and colour, but a default format, so bold,
      // italic or underlined text does not style it.
      Metrics m{first.font, first.advance, 0, 0};
      if (first.font) {
        m.height = first.font->height();
        m.ascent = first.font->ascent();
        draw_text(s, m, x0 + line.bullet_x, base - m.ascent, U"\u2022", pixel_of_color(first.format->color), clip,
                  CharFormat{});
      }
    }
    for (const Segment& seg : line.segments) {
      const size_t a = std::max(seg.from, style.sel_from), b = std::min(seg.to, style.sel_to);
      const bool any_selected = a < b;
      if (any_selected) {
        const int xa = x0 + Layout::x_of(line, a);
        // A selected tab fills its extent; a selected break, which has no width, shows as a
        // 4-pixel block.
        const int xb = seg.advance ? x0 + Layout::x_of(line, b) : xa + std::max(seg.width, 4);
        raster::fill_rect(s, raster::intersect(clip, {xa, top, xb, top + line.height}), style.selection_back);
      }
      if (!seg.advance || !seg.font) continue;
      Metrics m{seg.font, seg.advance, seg.font->height(), seg.font->ascent()};
      // A positive offset raises the text: a baseline at 100, an ascent of 12 and 60 twips at 96
      // dpi (4 pixels) give a top of 84.
      const int top_of_text = base - m.ascent - twips_to_pixels(seg.format->offset, style.dpi);
      std::u32string run;
      // Unselected and selected stretches take their own colours.
      auto draw_part = [&](size_t p, size_t q, uint32_t pixel) {
        if (p >= q) return;
        run.assign(text.begin() + static_cast<ptrdiff_t>(p), text.begin() + static_cast<ptrdiff_t>(q));
        draw_text(s, m, x0 + seg.x + static_cast<int>(p - seg.from) * seg.advance, top_of_text, run, pixel, clip,
                  *seg.format);
      };
      const uint32_t ink = pixel_of_color(seg.format->color);
      if (!any_selected) {
        draw_part(seg.from, seg.to, ink);
      } else {
        draw_part(seg.from, a, ink);
        draw_part(a, b, style.selection_text);
        draw_part(b, seg.to, ink);
      }
    }
  }
  // Drawn after the lines so that no selection block covers it.
  if (style.caret >= 0 && !layout.lines.empty()) {
    const auto p = layout.point_of(static_cast<size_t>(style.caret));
    const Line& l = layout.lines[layout.line_of(static_cast<size_t>(style.caret))];
    raster::fill_rect(s, raster::intersect(clip, {x0 + p.x, y0 + p.y, x0 + p.x + 1, y0 + p.y + l.height}), 0x000000);
  }
}

}  // namespace cvn::controls::richtext
