// The deterministic layout of a document, the same for the window and for
// printed pages: every character of a format is as wide as the fixed font's
// cell at the format's pixel size, a line is as high as its tallest format,
// lines wrap at word ends within the width (or at a character when a word is
// wider), and paragraph formats set indents, alignment, bullets and tabs.
// Painting draws laid-out lines onto a surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/controls/richtext/document.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/raster/text.h"

namespace cvn::controls::richtext {

struct LayoutParams {
  int dpi = 96;                // device pixels per inch
  int width = 0;               // pixels for text; 0 or less: no wrapping
  bool single_line = false;    // everything on one line (MultiLine .F.)
  int bullet_indent = 0;       // twips between a bullet and its text (0: a quarter inch)
  size_t max_height = SIZE_MAX;  // stop once a line would end below this (pages)
};

// A stretch of one line in one format, drawn at x: characters of one width
// (`advance`), or a tab or break alone (`advance` 0, `width` its extent).
struct Segment {
  size_t from = 0, to = 0;
  int x = 0, width = 0, advance = 0;
  const CharFormat* format = nullptr;
  std::shared_ptr<const windows::raster::Font> font;  // nullptr when the font file is missing
};

struct Line {
  size_t from = 0, to = 0;  // the characters of the line, the ending break included
  int y = 0, height = 0, ascent = 0;
  int width = 0;            // of the drawn characters, trailing blanks excluded
  int bullet_x = -1;        // where the bullet goes, -1 for none
  std::vector<Segment> segments;
};

struct Layout {
  std::vector<Line> lines;
  size_t end = 0;   // the first character not laid out
  int height = 0;

  // The line holding pos (a position at a line's end belongs to the next line
  // only when the line ended with a break); the last line beyond the end.
  size_t line_of(size_t pos) const;
  // Where the caret before pos stands: x, and the top of its line.
  windows::raster::Point point_of(size_t pos) const;
  // The position nearest to a point.
  size_t position_at(int x, int y) const;
  // The x of the left edge of the character at pos in a line (its end for line.to).
  static int x_of(const Line& line, size_t pos);
};

int font_pixels(int half_points, int dpi);
int twips_to_pixels(int64_t twips, int dpi);

// Lays out [from, to) of the document; a start inside a paragraph continues it.
Layout lay_out(const Document& doc, size_t from, size_t to, const LayoutParams& params);

struct PaintStyle {
  uint32_t background = 0xFFFFFF;        // pixel
  uint32_t selection_back = 0x000080;    // pixel
  uint32_t selection_text = 0xFFFFFF;    // pixel
  size_t sel_from = 0, sel_to = 0;       // shown selection (empty: none)
  int caret = -1;                        // position of a caret to draw, -1 for none
  int dpi = 96;                          // of the layout, for baseline offsets
};

// Draws the layout's lines with their top-left at (x0, y0) on the surface,
// clipped to `clip`. The background is the caller's.
void paint_layout(windows::raster::Surface& s, const Document& doc, const Layout& layout, int x0, int y0,
                  const windows::raster::Rect& clip, const PaintStyle& style);

}  // namespace cvn::controls::richtext
