// The raster layer on tiny surfaces: exact pixels of fills, focus rectangles,
// edges, size grips and gradients, lines and polygons, the size cap, text ink
// inside its measured box, and PNG output. A failed picture check writes the
// surface as a PNG beside the test so a person can look at it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"

namespace cvn::windows::raster {
namespace {

// White and black read the same in pixel order and in COLORREF order, so a picture drawn with them
// says nothing about channel swapping.
constexpr uint32_t W = 0xFFFFFF, K = 0x000000;

// Dereferences the result of create unchecked, so the size passed in must be one that create
// accepts.
Surface make(int w, int h, uint32_t fill = W) { return *Surface::create(w, h, fill); }

// The surface as rows of characters, one per pixel, by a legend of pixels.
std::vector<std::string> picture(const Surface& s, const std::vector<std::pair<uint32_t, char>>& legend) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) {
      // A pixel the legend does not name stays '?', so a stray colour shows up as a mismatch. The
      // search does not stop at a hit: if two entries share a pixel value, the later one gives the
      // character.
      char ch = '?';
      for (const auto& [p, c] : legend)
        if (s.at(x, y) == p) ch = c;
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

void expect_picture(const Surface& s, const std::vector<std::pair<uint32_t, char>>& legend,
                    const std::vector<std::string>& want, const std::string& name) {
  const std::vector<std::string> got = picture(s, legend);
  EXPECT_EQ(got, want) << name;
  // EXPECT_EQ does not return, so the rows are compared again to decide on the picture. The name
  // becomes the file name: pictures sharing a name overwrite each other, and the last failing one
  // stays.
  if (got != want) write_png(s, testing::TempDir() + name + ".png");
}

// Takes one of the sys:: indexes, which is not range-checked, and swaps the default COLORREF into
// pixel order so it can be compared with Surface::at.
uint32_t sys_px(int index) { return pixel_of(default_sys_colors()[static_cast<size_t>(index)]); }

TEST(Raster, SurfacesAreCappedAndColoursSwapToPixels) {
  EXPECT_TRUE(Surface::create(1, 1));
  EXPECT_TRUE(Surface::create(kMaxSurfaceSide, 2048));
  // The last pair has two sides that are each allowed, yet it is refused: the cap also limits the
  // two sides together.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {kMaxSurfaceSide + 1, 1}, {kMaxSurfaceSide, kMaxSurfaceSide}})
    EXPECT_FALSE(Surface::create(w, h)) << w << "x" << h;
  EXPECT_EQ(pixel_of(0x00332211), 0x00112233u);  // COLORREF 0x00BBGGRR
  EXPECT_EQ(colorref_of(pixel_of(0x00ABCDEF)), 0x00ABCDEFu);
}

TEST(Raster, FillRectIsHalfOpenAndClipped) {
  // Rectangles are left, top, right, bottom with the last two left out: {1, 1, 3, 2} fills columns
  // 1 and 2 of row 1 only.
  const struct {
    Rect r;
    std::vector<std::string> want;
  } cases[] = {
      {{1, 1, 3, 2}, {"....", ".##.", "...."}},
      {{-5, -5, 1, 9}, {"#...", "#...", "#..."}},   // clipped to the surface
      {{3, 1, 1, 2}, {"....", "....", "...."}},     // out of order: nothing
      {{2, 2, 2, 3}, {"....", "....", "...."}},     // empty
  };
  for (const auto& c : cases) {
    Surface s = make(4, 3);
    fill_rect(s, c.r, K);
    expect_picture(s, {{W, '.'}, {K, '#'}}, c.want, "fill");
  }
}

TEST(Raster, FocusRectInvertsEveryOtherBorderPixelAndTwiceRestores) {
  Surface s = make(6, 5, 0x123456);
  // A differently coloured pixel just inside the border: it must come through the drawing
  // untouched.
  s.set(2, 1, 0xABCDEF);
  const Surface before = s;
  // The inverted border pixels are those whose x + y is odd: (1, 0) and (0, 1) flip, (0, 0) and
  // (5, 1) do not. The corner (5, 0) lies on two sides but has to be inverted once, or it would
  // cancel itself.
  draw_focus_rect(s, {0, 0, 6, 5});
  const uint32_t inv = 0x123456 ^ 0xFFFFFF;
  expect_picture(s, {{0x123456, '.'}, {inv, 'x'}, {0xABCDEF, 'o'}},
                 {".x.x.x", "x.o...", ".....x", "x.....", ".x.x.x"}, "focus");
  draw_focus_rect(s, {0, 0, 6, 5});
  EXPECT_EQ(s, before);
  // One pixel high: top and bottom cancel, the two side strips keep their ends.
  Surface line = make(6, 3, 0x123456);
  // Row 1 is both top and bottom here, so the pixel at x = 2 flips twice and ends as background,
  // while x = 0 and x = 4 stay inverted.
  draw_focus_rect(line, {0, 1, 5, 2});
  expect_picture(line, {{0x123456, '.'}, {inv, 'x'}}, {"......", "x...x.", "......"}, "focus-line");
  draw_focus_rect(s, {1, 1, 5, 2});
  draw_focus_rect(s, {1, 1, 5, 2});
  EXPECT_EQ(s, before);
}

TEST(Raster, EdgesFollowTheirBitsAndTheSystemColours) {
  // Green is the starting fill and no system colour in this legend, so '.' marks pixels that
  // draw_edge left alone.
  const std::vector<std::pair<uint32_t, char>> legend = {
      {W, 'h'}, {sys_px(sys::light), 'l'}, {sys_px(sys::btn_shadow), 's'}, {sys_px(sys::dk_shadow), 'd'},
      {0x00FF00, '.'}, {K, 'k'}};
  // Light and highlight differ from the face in the default scheme only by name:
  // light equals the face colour, so the face is 'l' too.
  const struct {
    const char* name;
    // The low four flag bits choose the sides: 0x3 is left and top, 0x8 the bottom, 0xF the whole
    // frame. 0x800, 0x4000 and 0x8000 add the middle, flat and mono looks.
    uint32_t edges, flags;
    std::vector<std::string> want;
    // What is left after the edge: each ring takes one pixel from each chosen side. Two rings on
    // four sides turn 6x5 into {2, 2, 4, 3}; one ring on the bottom alone gives {0, 0, 6, 4}.
    Rect inside;
  } cases[] = {
      {"raised", 0x5, 0xF, {"llllld", "lhhhsd", "lh..sd", "lssssd", "dddddd"}, {2, 2, 4, 3}},
      {"sunken", 0xA, 0xF, {"sssssh", "sdddlh", "sd..lh", "sllllh", "hhhhhh"}, {2, 2, 4, 3}},
      {"raised outer, top and left", 0x1, 0x3, {"llllll", "l.....", "l.....", "l.....", "l....."}, {1, 1, 6, 5}},
      {"raised outer, bottom only", 0x1, 0x8, {"......", "......", "......", "......", "dddddd"}, {0, 0, 6, 4}},
      {"flat", 0x5, 0xF | 0x4000, {"ssssss", "slllls", "sl..ls", "slllls", "ssssss"}, {2, 2, 4, 3}},
      {"mono", 0x5, 0xF | 0x8000, {"kkkkkk", "khhhhk", "kh..hk", "khhhhk", "kkkkkk"}, {2, 2, 4, 3}},
      {"middle", 0x1, 0xF | 0x800, {"llllld", "llllld", "llllld", "llllld", "dddddd"}, {1, 1, 5, 4}},
      {"no edge bits", 0x0, 0xF, {"......", "......", "......", "......", "......"}, {0, 0, 6, 5}},
  };
  for (const auto& c : cases) {
    Surface s = make(6, 5, 0x00FF00);
    // Where sides meet, right and bottom win the shared corners: "raised" has 'd' at its top right
    // and bottom left. Without a right side the top runs on to the end, as in "top and left".
    const Rect inside = draw_edge(s, {0, 0, 6, 5}, c.edges, c.flags, default_sys_colors());
    expect_picture(s, legend, c.want, std::string("edge-") + c.name);
    EXPECT_EQ(inside, c.inside) << c.name;
  }
}

TEST(Raster, SizeGripDrawsDiagonalsFromTheCorner) {
  Surface s = make(6, 6, 0x00FF00);
  // Colour depends on x + y alone: 5 is shadow, 6 face, 7 highlight, 8 and 9 shadow, 10 face. The
  // face also covers the area above the diagonals, so no green may remain.
  draw_size_grip(s, {0, 0, 6, 6}, default_sys_colors());
  expect_picture(s, {{W, 'h'}, {sys_px(sys::btn_shadow), 's'}, {sys_px(sys::btn_face), '.'}},
                 {".....s", "....s.", "...s.h", "..s.hs", ".s.hss", "s.hss."}, "grip");
}

TEST(Raster, GradientRectanglesInterpolateSixteenBitChannels) {
  Surface s = make(4, 2, K);
  const Vertex a{0, 0, 0x0000, 0xFF00, 0x0000}, b{4, 2, 0xFF00, 0x0000, 0x8000};
  // The lower right vertex comes first on purpose: the order of the two corners must not turn the
  // gradient round.
  ASSERT_TRUE(gradient_fill(s, std::vector<Vertex>{b, a}, std::vector<uint32_t>{0, 1}, 1, 0));
  // Column x takes c0 + (c1 - c0) * x / 4, high byte.
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(s.at(0, y), rgb_pixel(0x00, 0xFF, 0x00));
    // Red is 0xFF00 / 4 = 0x3FC0, high byte 0x3F; green is 0xFF00 - 0x3FC0 = 0xBF40, giving 0xBF;
    // blue is 0x8000 / 4 = 0x2000, giving 0x20.
    EXPECT_EQ(s.at(1, y), rgb_pixel(0x3F, 0xBF, 0x20));
    EXPECT_EQ(s.at(2, y), rgb_pixel(0x7F, 0x7F, 0x40));
    EXPECT_EQ(s.at(3, y), rgb_pixel(0xBF, 0x3F, 0x60));
  }
  Surface v = make(2, 4, K);
  // The same colours over a height of 4 with mode 1, so row 2 must match column 2 of the first
  // gradient, whatever x is.
  const Vertex tall{2, 4, b.red, b.green, b.blue};
  ASSERT_TRUE(gradient_fill(v, std::vector<Vertex>{a, tall}, std::vector<uint32_t>{0, 1}, 1, 1));
  EXPECT_EQ(v.at(0, 0), rgb_pixel(0x00, 0xFF, 0x00));
  EXPECT_EQ(v.at(1, 2), rgb_pixel(0x7F, 0x7F, 0x40));
}

TEST(Raster, GradientMeshesAreValidatedBeforeAnythingIsDrawn) {
  const std::vector<Vertex> verts = {{0, 0, 0xFF00, 0, 0}, {3, 3, 0, 0, 0xFF00}, {0, 3, 0, 0xFF00, 0}};
  // There are three vertices, so index 3 is the first bad one. Modes 0 and 1 take two indexes an
  // element, mode 2 takes three. In the last case the first triangle is sound, so an untouched
  // surface shows the whole mesh is checked before drawing starts.
  const struct {
    const char* what;
    std::vector<uint32_t> mesh;
    uint32_t count, mode;
  } cases[] = {{"an index past the vertices", {0, 3}, 1, 0},
               {"a short mesh", {0, 1, 2}, 2, 0},
               {"no elements", {0, 1}, 0, 0},
               {"an unknown mode", {0, 1}, 1, 3},
               {"a triangle short of its third index", {0, 1}, 1, 2},
               {"a second element bad", {0, 1, 2, 0, 1, 7}, 2, 2}};
  for (const auto& c : cases) {
    Surface s = make(3, 3, K);
    EXPECT_FALSE(gradient_fill(s, verts, c.mesh, c.count, c.mode)) << c.what;
    EXPECT_EQ(s, make(3, 3, K)) << c.what;
  }
}

TEST(Raster, TrianglesSharingAnEdgeCoverTheRectangleOnce) {
  // Two triangles of one rectangle, drawn XOR-style by counting: every pixel of
  // the half-open rectangle exactly once, nothing outside it.
  const Vertex a{1, 1, 0xFF00, 0, 0}, b{6, 1, 0, 0xFF00, 0}, c{6, 5, 0, 0, 0xFF00}, d{1, 5, 0xFF00, 0xFF00, 0};
  // Each triangle gets its own surface so that a pixel drawn by both counts as 2 and a gap as 0.
  // Black can mean "not drawn" because each vertex has a full channel, so no blend of them comes
  // out black.
  Surface one = make(8, 7, K), two = make(8, 7, K);
  gradient_triangle(one, a, b, c);
  gradient_triangle(two, a, c, d);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) {
      const int covered = (one.at(x, y) != K) + (two.at(x, y) != K);
      const bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
      EXPECT_EQ(covered, inside ? 1 : 0) << x << "," << y;
    }
  // A vertex pixel takes its own colour, whichever triangle owns it.
  EXPECT_EQ((one.at(1, 1) != K ? one : two).at(1, 1), rgb_pixel(0xFF, 0, 0));
}

TEST(Raster, LinesLeaveOutTheirEndAndPolygonsFillInside) {
  Surface s = make(5, 4);
  draw_line(s, {0, 0}, {4, 0}, K);
  // Row = 1 + x / 2, with halves going down: x = 0 is in row 1, x = 1 and 2 in row 2, x = 3 in row
  // 3. The end point (4, 3) stays blank.
  draw_line(s, {0, 1}, {4, 3}, K);
  expect_picture(s, {{W, '.'}, {K, '#'}}, {"####.", "#....", ".##..", "...#."}, "lines");
  Surface p = make(5, 5);
  const std::vector<Point> square = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
  // The outline closes itself, without the first point repeated. Corners at 1 and 4 fill pixels 1
  // to 3, half-open like fill_rect.
  fill_polygon(p, square, K);
  expect_picture(p, {{W, '.'}, {K, '#'}}, {".....", ".###.", ".###.", ".###.", "....."}, "polygon");
}

TEST(Raster, TextInkLiesInsideItsMeasuredBox) {
  const auto font = Font::at(16);
  ASSERT_TRUE(font) << "the fixed font is missing: " << kFontFile;
  EXPECT_EQ(Font::at(16), font);  // one font per size
  EXPECT_GT(font->advance(), 0);
  EXPECT_GT(font->height(), font->ascent());
  const std::u32string text = U"Hg|W";
  const int w = font->measure(text);
  EXPECT_EQ(w, 4 * font->advance());
  // Four spare pixels on each side give ink that strays out of the box somewhere to land and be
  // noticed.
  Surface s = make(w + 8, font->height() + 8);
  font->draw(s, 4, 4, text, K, s.bounds());
  // Starts inside out, so the first ink pixel sets all four sides. With no ink, left stays above
  // right and the next assertion stops the test.
  Rect ink{1 << 30, 1 << 30, -1, -1};
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) == K) ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                                  std::max(ink.bottom, y + 1)};
  ASSERT_LT(ink.left, ink.right) << "no ink";
  EXPECT_GE(ink.left, 4);
  EXPECT_LE(ink.right, 4 + w);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.bottom, 4 + font->height());
  // Monochrome: only the ink colour and the background.
  for (uint32_t p : s.pixels()) ASSERT_TRUE(p == K || p == W);
  // Clipping keeps every pixel outside the clip as it was.
  Surface clipped = make(w + 8, font->height() + 8);
  // The width is four advances, so the clip ends after the second character and the last two must
  // leave no ink.
  font->draw(clipped, 4, 4, text, K, {0, 0, 4 + w / 2, 100});
  for (int y = 0; y < clipped.height(); ++y)
    for (int x = 4 + w / 2; x < clipped.width(); ++x) ASSERT_EQ(clipped.at(x, y), W);
  if (::testing::Test::HasFailure()) write_png(s, testing::TempDir() + "text.png");
}

TEST(Raster, PngFilesAreWritten) {
  Surface s = make(3, 2, 0x102030);
  const std::string path = testing::TempDir() + "raster_png_test.png";
  ASSERT_TRUE(write_png(s, path));
  // Binary mode matters: the signature holds a carriage return and line feed, which text mode may
  // translate.
  std::ifstream in(path, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
  std::filesystem::remove(path);
  // A directory that does not exist must give false, not an exception.
  EXPECT_FALSE(write_png(s, "/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace cvn::windows::raster
