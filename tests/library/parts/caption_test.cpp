// Captions on the pixels of a CvpPresSpace: one without an end point lies in its
// text box, and a "~" mnemonic is underlined. (What DrawTextA is called with is
// ps_text_test's.)
#include "platform/runtime/settings.h"
#include "tests/library/parts/gra_fixture.h"

namespace cvn::lib::parts::testing {
namespace {

using windows::raster::Rect;

std::vector<std::pair<int, int>> ink_of(const PixelSpace& s) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.surface().width(); ++x)
      if (s.at(x, y) != 0xFFFFFF) out.push_back({x, y});
  return out;
}

TEST_F(GraTest, ACaptionWithoutAnEndPointFitsItsTextBox) {
  PixelSpace space(200, 40, "caption_box");
  const Value box = call("GRAQUERYTEXTBOX", space.ps(), S("Caption"));
  const auto& pts = box.as_array()->items;
  const int64_t w = pts[2].as_array()->items[0].as_int() - pts[1].as_array()->items[0].as_int();
  const int64_t h = pts[2].as_array()->items[1].as_int() - pts[1].as_array()->items[1].as_int();
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  EXPECT_TRUE(send(space.ps(), "DrawCaptionStr", A({N(10), N(10)}), NIL(), S("Caption")).as_log());
  const Rect ink = space.ink_box();
  ASSERT_FALSE(ink.empty());
  // The rectangle from {10, 10} to {10 + w, 10 + h}: its right and its device
  // bottom (the space's y 10) lie outside, as DrawTextA's rectangles have it.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + w);
  EXPECT_GE(ink.top, 11);
  EXPECT_LE(ink.bottom, 11 + h);
  // The ink fills most of the box: the text is all there.
  EXPECT_GT(ink.width(), w * 3 / 4);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(GraTest, ATildeCaptionUnderlinesItsMnemonic) {
  set_setting(set_id::tilde_mnemonic, L(true));
  PixelSpace plain(120, 30, "caption_plain"), marked(120, 30, "caption_tilde");
  EXPECT_TRUE(send(plain.ps(), "DrawCaptionStr", A({N(10), N(5)}), A({N(110), N(25)}), S("File")).as_log());
  EXPECT_TRUE(send(marked.ps(), "DrawCaptionStr", A({N(10), N(5)}), A({N(110), N(25)}), S("~File")).as_log());
  const auto plain_ink = ink_of(plain);
  const auto marked_ink = ink_of(marked);
  std::vector<std::pair<int, int>> extra;
  for (const auto& p : marked_ink)
    if (std::find(plain_ink.begin(), plain_ink.end(), p) == plain_ink.end()) extra.push_back(p);
  std::vector<std::pair<int, int>> missing;
  for (const auto& p : plain_ink)
    if (std::find(marked_ink.begin(), marked_ink.end(), p) == marked_ink.end()) missing.push_back(p);
  // The same letters in the same place, plus a line under the first one only.
  EXPECT_TRUE(missing.empty());
  ASSERT_GE(extra.size(), 3u);
  const int cell = static_cast<int>(
      call("GRAQUERYTEXTBOX", plain.ps(), S("F")).as_array()->items[2].as_array()->items[0].as_int());
  int lowest_letter = 1 << 30;
  for (const auto& [x, y] : plain_ink) lowest_letter = std::min(lowest_letter, y);
  const int line_y = extra[0].second;
  for (const auto& [x, y] : extra) {
    EXPECT_EQ(y, line_y);  // one row
    EXPECT_LT(x, plain.ink_box().left + cell);  // under the first cell
  }
  EXPECT_LE(line_y, lowest_letter);  // at the foot of the letters
}

}  // namespace
}  // namespace cvn::lib::parts::testing
