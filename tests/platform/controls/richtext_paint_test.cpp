// What the rich-text control draws in its window: the border of its
// appearance, text in its formats and colours, the selection in the
// highlight colours, the caret, and the scroll bar.
#include <gtest/gtest.h>

#include "platform/windows/raster/paint.h"
#include "tests/platform/controls/richtext_fixture.h"

namespace cvn::controls {
namespace {

namespace raster = windows::raster;

struct Cells {
  int left, top, right, bottom;
};

class RichTextPaintTest : public RichTextTest {
 protected:
  // The cells of characters [from, to) of one line, from the position message.
  Cells cells(int from, int to) {
    const auto at = [&](int pos) {
      const auto p = static_cast<uint32_t>(send(em::pos_from_char, static_cast<uint32_t>(pos)));
      return raster::Point{static_cast<int16_t>(p & 0xFFFF), static_cast<int16_t>(p >> 16)};
    };
    const raster::Point a = at(from), b = at(to);
    const auto& layout = control->screen_layout();
    const int height = layout.lines[layout.line_of(static_cast<size_t>(from))].height;
    return {a.x, a.y, b.x, a.y + height};
  }
  static int count(const raster::Surface& s, const Cells& c, uint32_t pixel) {
    int n = 0;
    for (int y = c.top; y < c.bottom; ++y) {
      for (int x = c.left; x < c.right + 3; ++x) n += s.at(x, y) == pixel;
    }
    return n;
  }
};

TEST_F(RichTextPaintTest, TextInItsFormatsAndTheSelectionAreDrawn) {
  put("Text", Value::str("plain bold italic red\r\nsecond line"));
  select(6, 4);
  put("SelBold", Value::logical(true));
  select(11, 6);
  put("SelItalic", Value::logical(true));
  select(18, 3);
  put("SelColor", Value::integer(0x0000FF));  // OLE colour: red
  put("HideSelection", Value::logical(false));
  select(24, 6);  // "econd "
  const raster::Surface s = picture();
  const std::string png = save_png(s, "richtext_picture");
  SCOPED_TRACE("picture: " + png);

  const auto& colors = windows::sys_colors();
  const uint32_t white = raster::pixel_of(colors[raster::sys::window]);
  const uint32_t highlight = raster::pixel_of(colors[raster::sys::highlight]);
  const uint32_t highlight_text = raster::pixel_of(colors[raster::sys::highlight_text]);
  // The sunken border of Appearance 1, white inside.
  EXPECT_EQ(s.at(0, 0), raster::pixel_of(colors[raster::sys::btn_shadow]));
  EXPECT_EQ(s.at(kWidth / 2, kHeight - 1), raster::pixel_of(colors[raster::sys::btn_highlight]));
  EXPECT_EQ(s.at(kWidth / 2, kHeight - 10), white);
  // Bold ink is heavier than the same number of plain letters.
  const int plain_ink = count(s, cells(0, 4), 0x000000), bold_ink = count(s, cells(6, 10), 0x000000);
  EXPECT_GT(plain_ink, 20);
  EXPECT_GT(bold_ink, plain_ink * 5 / 4);
  // Italic slants: its ink reaches further right than its cells' start.
  EXPECT_GT(count(s, cells(11, 17), 0x000000), 20);
  // The red word is red, and only there.
  EXPECT_GT(count(s, cells(18, 21), 0xFF0000), 10);
  EXPECT_EQ(count(s, cells(0, 17), 0xFF0000), 0);
  // The selection: highlight behind highlight-coloured text.
  const Cells sel = cells(24, 30);
  EXPECT_EQ(s.at(sel.left + 1, sel.top), highlight);
  EXPECT_GT(count(s, sel, highlight_text), 10);
  EXPECT_EQ(count(s, cells(30, 35), highlight), 0);
  if (HasFailure()) ADD_FAILURE() << "see " << png;
}

TEST_F(RichTextPaintTest, HiddenSelectionCaretAndScrollBar) {
  put("Text", Value::str("some text"));
  select(0, 4);
  // HideSelection (the control's default) hides it while the control has no focus.
  raster::Surface s = picture();
  const uint32_t highlight = raster::pixel_of(windows::sys_colors()[raster::sys::highlight]);
  EXPECT_EQ(count(s, cells(0, 4), highlight), 0);
  send(windows::wm::setfocus);
  s = picture();
  EXPECT_GT(count(s, cells(0, 4), highlight), 10);
  // With focus and no selection, a caret.
  select(2, 0);
  s = picture();
  const Cells caret = cells(2, 2);
  EXPECT_EQ(s.at(caret.left, caret.top + 2), 0x000000u);
  // A vertical scroll bar at the right edge.
  control->set_design_mode(true);
  put("Scrollbars", Value::integer(2));
  put("Appearance", Value::integer(0));
  control->set_design_mode(false);
  s = picture();
  const uint32_t face = raster::pixel_of(windows::sys_colors()[raster::sys::btn_face]);
  EXPECT_EQ(s.at(kWidth - 8, kHeight / 2), face);
  EXPECT_EQ(s.at(0, kHeight / 2), raster::pixel_of(windows::sys_colors()[raster::sys::window_frame]));
  if (HasFailure()) ADD_FAILURE() << "see " << save_png(s, "richtext_scroll");
}

}  // namespace
}  // namespace cvn::controls
