// Text layout in cells of the monospaced font: each line is a row of cells,
// some underlined by a prefix, placed by the alignment flags.
#include "platform/windows/text_layout.h"

#include <algorithm>
#include <vector>

#include "platform/windows/raster/paint.h"

namespace cvn::windows {

namespace {

struct Cell {
  char32_t ch = U' ';
  bool underline = false;
};
using Line = std::vector<Cell>;

// One paragraph's cells: prefixes taken out, tabs expanded to the next stop.
Line cells_of(const std::u32string& text, bool prefix, bool expand_tabs, int tab_cells) {
  Line out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    bool underline = false;
    if (prefix && ch == U'&') {
      if (i + 1 == text.size()) break;  // a trailing "&" is dropped
      ch = text[++i];
      underline = ch != U'&';  // "&&" is one "&"
    }
    if (ch == U'\t') {
      const size_t n = expand_tabs ? static_cast<size_t>(tab_cells) - out.size() % static_cast<size_t>(tab_cells) : 1;
      out.insert(out.end(), n, Cell{});
      continue;
    }
    if (ch == U'\r' || ch == U'\n') ch = U' ';
    out.push_back({ch, underline});
  }
  return out;
}

// Greedy breaks at spaces; a word wider than the line stays whole.
std::vector<Line> wrap(const Line& para, size_t width) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < para.size()) {
    if (para.size() - start <= width) {
      lines.emplace_back(para.begin() + static_cast<std::ptrdiff_t>(start), para.end());
      break;
    }
    size_t brk = std::string::npos;
    for (size_t i = start + width; i > start; --i)
      if (para[i].ch == U' ') {
        brk = i;
        break;
      }
    size_t end, next;
    if (brk == std::string::npos) {  // no space in reach: up to the end of the word
      end = start;
      while (end < para.size() && para[end].ch != U' ') ++end;
      next = end;
    } else {
      end = brk;
      next = brk;
    }
    while (end > start && para[end - 1].ch == U' ') --end;  // no trailing blanks on a broken line
    lines.emplace_back(para.begin() + static_cast<std::ptrdiff_t>(start), para.begin() + static_cast<std::ptrdiff_t>(end));
    while (next < para.size() && para[next].ch == U' ') ++next;
    start = next;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::vector<std::u32string> paragraphs(const std::u32string& text, bool single) {
  if (single) return {text};
  std::vector<std::u32string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r' || text[i] == U'\n') {
      if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      out.emplace_back();
    } else {
      out.back().push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

TextResult draw_text(raster::Surface& s, const raster::Font& font, const std::u32string& text,
                     const raster::Rect& rect, uint32_t flags, const TextStyle& style,
                     std::vector<raster::PageText>* drawn) {
  int tab_cells = 8;
  if (flags & dt::tabstop) {
    tab_cells = static_cast<int>((flags >> 8) & 0xFF);
    if (tab_cells == 0) tab_cells = 8;
    flags &= ~0xFF00u;
  }
  if (text.empty()) return {0, (flags & dt::calcrect) ? std::optional(raster::Rect{rect.left, rect.top, rect.left, rect.top}) : std::nullopt};
  const bool single = flags & dt::singleline;
  const int adv = font.advance(), line_h = font.height();
  const size_t width_cells = rect.width() > 0 ? static_cast<size_t>(rect.width() / adv) : 0;

  std::vector<Line> lines;
  for (const std::u32string& p : paragraphs(text, single)) {
    Line cells = cells_of(p, !(flags & dt::noprefix), flags & dt::expandtabs, tab_cells);
    if ((flags & dt::wordbreak) && !single) {
      for (Line& l : wrap(cells, std::max<size_t>(width_cells, 1))) lines.push_back(std::move(l));
    } else {
      lines.push_back(std::move(cells));
    }
  }
  const int total = line_h * static_cast<int>(lines.size());
  size_t widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.size());

  int top = rect.top;
  if (single && (flags & dt::vcenter)) top = rect.top + (rect.height() - line_h) / 2;
  else if (single && (flags & dt::bottom)) top = rect.bottom - line_h;
  const int value = single && (flags & (dt::vcenter | dt::bottom)) ? top - rect.top + line_h : total;

  if (flags & dt::calcrect)
    return {value, raster::Rect{rect.left, rect.top, rect.left + adv * static_cast<int>(widest), rect.top + total}};

  const raster::Rect clip = (flags & dt::noclip) ? s.bounds() : raster::intersect(rect, s.bounds());
  int y = top;
  for (const Line& l : lines) {
    const int w = adv * static_cast<int>(l.size());
    int x = rect.left;
    if (flags & dt::center) x = rect.left + (rect.width() - w) / 2;
    else if (flags & dt::right) x = rect.right - w;
    if (style.opaque) raster::fill_rect(s, raster::intersect({x, y, x + w, y + line_h}, clip), style.bk_pixel);
    std::u32string chars;
    for (const Cell& c : l) chars.push_back(c.ch);
    font.draw(s, x, y, chars, style.text_pixel, clip);
    if (drawn && !chars.empty()) drawn->push_back({x, y, font.pixels(), chars});
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].underline) {
        const int ux = x + adv * static_cast<int>(i);
        raster::fill_rect(s, raster::intersect({ux, y + font.ascent() + 1, ux + adv, y + font.ascent() + 2}, clip),
                          style.text_pixel);
      }
    y += line_h;
  }
  return {value, std::nullopt};
}

}  // namespace cvn::windows
