// The text window: its members and size, the text screen rendered into its
// pixels cell by cell, the screen backend it adds and gives back, and pointer
// events in its pixels with y from the bottom.
#include "platform/gui/crt.h"

#include <gtest/gtest.h>

#include "platform/gui/gui_events.h"
#include "platform/gui/look.h"
#include "platform/gui/window.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/text_palette.h"
#include "platform/screen/events.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/window_system.h"
#include "tests/support/gui_fixture.h"

namespace cvn::gui {
namespace {

using cvn::testing::ev;

class CrtTest : public cvn::testing::GuiTest {
 protected:
  // The default application window: 25 x 80 cells of 8 x 16 at {192, 184}.
  static Value app_crt() {
    return ev("CvpBaseCrt():New(NIL, NIL, {192, 184}, 25, 80, 'Application'):Create()");
  }
  static const raster::Surface& client_pixels(const Value& crt) {
    return *windows::window_surface(part_state(crt)->client);
  }
  // Whether any pixel of the cell at (row, col) has `pixel`.
  static bool cell_has(const raster::Surface& s, int row, int col, uint32_t pixel, int cw = 8, int ch = 16) {
    for (int y = row * ch; y < (row + 1) * ch; ++y)
      for (int x = col * cw; x < (col + 1) * cw; ++x)
        if (s.at(x, y) == pixel) return true;
    return false;
  }
};

TEST_F(CrtTest, MembersAndSizeFollowTheCells) {
  Value crt = app_crt();
  EXPECT_EQ(get(crt, "MouseMode").as_int(), 1);
  EXPECT_EQ(get(crt, "FontWidth").as_int(), 8);
  EXPECT_EQ(get(crt, "FontHeight").as_int(), 16);
  EXPECT_EQ(get(crt, "MaxRow").as_int(), 24);
  EXPECT_EQ(get(crt, "title").as_str(), "Application");
  EXPECT_TRUE(get(crt, "TaskList").as_log());
  EXPECT_EQ(send(crt, "Status").as_int(), 1);
  const PartState* s = part_state(crt);
  const raster::Rect client = windows::window_params(s->client)->rect;
  EXPECT_EQ(client.width(), 640);
  EXPECT_EQ(client.height(), 400);
  const Value size = send(crt, "CurrentSize");
  EXPECT_EQ(size.as_array()->items[0].as_int(), 640 + 2 * kFrameWidth);
  EXPECT_EQ(size.as_array()->items[1].as_int(), 400 + 2 * kFrameWidth + kCaptionHeight);
  // Bottom-left at {192, 184} of the 768-pixel desktop.
  const raster::Rect frame = windows::window_params(s->hwnd)->rect;
  EXPECT_EQ(frame.left, 192);
  EXPECT_EQ(frame.bottom, 768 - 184);

  // Other cells and counts, set before Create as AppSys does.
  Value small = ev("CvpBaseCrt():New(NIL, NIL, {0, 0}, 10, 20)");
  put(small, "FontWidth", Value::integer(10));
  put(small, "FontHeight", Value::integer(20));
  EXPECT_EQ(get(small, "MaxRow").as_int(), 9);
  send(small, "Create");
  const raster::Rect c2 = windows::window_params(part_state(small)->client)->rect;
  EXPECT_EQ(c2.width(), 200);
  EXPECT_EQ(c2.height(), 200);
  // The one text screen takes the size of the text window created last.
  EXPECT_EQ(screen::text_screen().rows(), 10);
  EXPECT_EQ(screen::text_screen().cols(), 20);
  EXPECT_EQ(errors().count(), 0u);

  // Bad counts are argument errors; the defaults stay.
  Value bad = ev("CvpBaseCrt():New(NIL, NIL, NIL, 0, 'x')");
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(get(bad, "MaxRow").as_int(), 24);
}

TEST_F(CrtTest, TheTextScreenIsRenderedCellByCell) {
  Value crt = app_crt();
  screen::TextScreen& ts = screen::text_screen();
  ts.write(0, 0, "Hi", 0x1E);   // yellow on blue
  ts.write(24, 79, "#", 0x4F);  // the bottom-right cell: white on red
  ts.set_cursor_visible(false);
  paint();
  const raster::Surface& px = client_pixels(crt);
  const uint32_t blue = kTextPalette[1], yellow = kTextPalette[14], red = kTextPalette[4], white = kTextPalette[15];
  // Every pixel of a cell is its background or its ink.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_TRUE(px.at(x, y) == blue || px.at(x, y) == yellow) << x << "," << y;
  EXPECT_TRUE(cell_has(px, 0, 0, yellow));
  EXPECT_TRUE(cell_has(px, 0, 1, yellow));
  EXPECT_EQ(px.at(0, 0), blue);
  EXPECT_EQ(px.at(15, 15), blue);
  // The next cell is a blank in the standard colour: black, no ink.
  EXPECT_FALSE(cell_has(px, 0, 2, kTextPalette[7]));
  EXPECT_EQ(px.at(16, 0), kTextPalette[0]);
  EXPECT_TRUE(cell_has(px, 24, 79, white));
  EXPECT_EQ(px.at(639, 399), red);
  // The ink of "H" lies inside its cell's rows, "i" has a dot above its stem.
  int ink_top = 16, ink_bottom = -1;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (px.at(x, y) == yellow) ink_top = std::min(ink_top, y), ink_bottom = std::max(ink_bottom, y);
  EXPECT_GE(ink_top, 1);
  EXPECT_LE(ink_bottom, 14);

  // A change of the screen repaints only through the next paint.
  ts.write(0, 0, "  ", 0x07);
  EXPECT_TRUE(cell_has(client_pixels(crt), 0, 0, yellow));
  paint();
  EXPECT_FALSE(cell_has(client_pixels(crt), 0, 0, yellow));
  EXPECT_EQ(client_pixels(crt).at(0, 0), kTextPalette[0]);

  // The desktop as a person sees it.
  ts.write(10, 30, "Corvane text window", 0x1F);
  ts.box({9, 28, 11, 50}, screen::kFrameSingle, 0x1F);
  ts.box({13, 28, 16, 50}, screen::kFrameDouble, 0x4E);
  ts.write(14, 29, "\xCC\xCD\xCB\xCD\xCE\xCD\xCA\xCD\xB9 \xB0\xB1\xB2\xDB\xDC\xDF \xC3\xC4\xC5\xC4\xB4", 0x4E);
  paint();
  auto desktop = windows::compose(0);
  ASSERT_TRUE(desktop);
  const int client_left = 192 + kFrameWidth, client_top = 768 - 184 - 400 - kFrameWidth;
  EXPECT_EQ(desktop->at(client_left + 30 * 8, client_top + 10 * 16), kTextPalette[1]);
  EXPECT_TRUE(cell_has(client_pixels(crt), 10, 30, white));
  if (pictures_wanted()) {
    const std::string png = write_picture(*desktop, "crt_desktop");
    if (HasFailure()) ADD_FAILURE() << "picture written to " << png;
    write_picture(client_pixels(crt), {27 * 8, 8 * 16, 52 * 8, 18 * 16}, 4, "crt_frames");
    write_picture(client_pixels(crt), {48 * 8, 12 * 16, 52 * 8, 17 * 16}, 12, "crt_corner");
  }
}

TEST_F(CrtTest, TheCursorIsDrawnAndLockedUpdatesWait) {
  Value crt = app_crt();
  screen::TextScreen& ts = screen::text_screen();
  ts.set_pos(3, 5);
  ts.set_cursor_visible(true);
  paint();
  const raster::Surface& px = client_pixels(crt);
  // The underline cursor: the bottom rows of the cell inverted, the rest black.
  EXPECT_EQ(px.at(5 * 8, 3 * 16 + 15), 0xFFFFFFu);
  EXPECT_EQ(px.at(5 * 8, 3 * 16), kTextPalette[0]);

  EXPECT_FALSE(send(crt, "LockUpdate", true).as_log());
  ts.write(0, 0, "X", 0x0F);
  paint();
  EXPECT_FALSE(cell_has(client_pixels(crt), 0, 0, kTextPalette[15]));
  EXPECT_TRUE(send(crt, "LockUpdate", false).as_log());
  paint();
  EXPECT_TRUE(cell_has(client_pixels(crt), 0, 0, kTextPalette[15]));
}

TEST_F(CrtTest, TheBackendForwardsAndIsGivenBack) {
  screen::TextScreen& ts = screen::text_screen();
  auto before = ts.backend();
  auto headless = std::dynamic_pointer_cast<screen::HeadlessBackend>(before);
  ASSERT_TRUE(headless);
  Value crt = app_crt();
  auto mine = std::dynamic_pointer_cast<CrtBackend>(ts.backend());
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->next(), before);
  ts.write(2, 3, "abc", 0x07);
  ts.scroll({0, 0, 24, 79}, 1, 0, 0x07);  // up one row
  EXPECT_EQ(headless->cell(1, 3).ch, 'a');  // the view it replaced goes on
  EXPECT_EQ(mine->cell(1, 4).ch, 'b');
  send(crt, "Destroy");
  EXPECT_EQ(ts.backend(), before);
}

TEST_F(CrtTest, PointerEventsCarryClientPixelsFromTheBottom) {
  Value crt = app_crt();
  screen::reset_app_events();
  const int client_left = 192 + kFrameWidth, client_top = 768 - 184 - 400 - kFrameWidth;
  struct Case {
    screen::PointerInput::Kind kind;
    int x, y;  // client pixels from the top
    int64_t code;
    int button;
  };
  const Case cases[] = {
      {screen::PointerInput::Kind::Click, 20, 399, event::pointer_down, 1},  // the bottom row of pixels is y 0
      {screen::PointerInput::Kind::RClick, 639, 0, event::pointer_down, 2},
      {screen::PointerInput::Kind::DblClick, 100, 200, event::pointer_double, 1},
  };
  for (const Case& k : cases) {
    screen::reset_app_events();
    pointer({k.kind, client_left + k.x, client_top + k.y});
    bool seen = false;
    while (screen::app_events_pending() > 0) {
      screen::AppEventRecord e = screen::take_app_event(0, "TEST");
      if (e.code != k.code) continue;
      seen = true;
      EXPECT_TRUE(e.source.identical(crt));
      const auto& mp1 = e.mp1.as_array()->items;
      EXPECT_EQ(mp1[0].as_int(), k.button);
      EXPECT_EQ(mp1[1].as_array()->items[0].as_int(), k.x);
      EXPECT_EQ(mp1[1].as_array()->items[1].as_int(), 399 - k.y);
    }
    EXPECT_TRUE(seen) << k.x << "," << k.y;
  }
  // A click on the title bar is no pointer event of the text window.
  screen::reset_app_events();
  pointer({screen::PointerInput::Kind::Click, 300, client_top - 5});
  while (screen::app_events_pending() > 0) {
    const int64_t code = screen::take_app_event(0, "TEST").code;
    EXPECT_TRUE(code != event::pointer_down && code != event::pointer_up) << code;
  }
}

}  // namespace
}  // namespace cvn::gui
