// The dialog: its members, its frame and title bar in the classic look, the
// close button and the close message, a child form as its parent's active MDI
// child, and scripted pointer input reaching the part under the pointer.
#include "platform/gui/dialog.h"

#include <gtest/gtest.h>

#include "platform/gui/desktop.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/look.h"
#include "platform/gui/window.h"
#include "platform/runtime/event_codes.h"
#include "platform/screen/events.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/window_system.h"
#include "tests/support/gui_fixture.h"

namespace cvn::gui {
namespace {

using cvn::testing::ev;
using Kind = screen::PointerInput::Kind;

uint32_t sys_pixel(int index) { return raster::pixel_of(windows::sys_colors()[static_cast<size_t>(index)]); }

class DialogTest : public cvn::testing::GuiTest {
 protected:
  static Value dialog(int x, int y, int w, int h, const Value& parent = Value()) {
    Value d = send(dialog_class(), "New", parent, Value(), Value::array({Value::integer(x), Value::integer(y)}),
                   Value::array({Value::integer(w), Value::integer(h)}));
    return d;
  }
  // Takes every queued event; answers the codes with their targets.
  static std::vector<screen::AppEventRecord> drain() {
    std::vector<screen::AppEventRecord> out;
    while (screen::app_events_pending() > 0) out.push_back(screen::take_app_event(0, "TEST"));
    return out;
  }
};

TEST_F(DialogTest, MembersAfterInit) {
  Value d = dialog(0, 0, 200, 100);
  EXPECT_FALSE(get(d, "TaskList").as_log());
  EXPECT_EQ(get(d, "title").as_str(), "");
  EXPECT_EQ(send(d, "Status").as_int(), 0);
  EXPECT_TRUE(send(d, "IsDerivedFrom", "CvpWindow").as_log());
  EXPECT_TRUE(ev("CvpBaseDialog()").identical(dialog_class()));
  // A dialog made without a size has its kind's.
  Value plain = ev("CvpBaseDialog():New():Create()");
  const Value size = send(plain, "CurrentSize");
  EXPECT_EQ(size.as_array()->items[0].as_int(), 300);
  EXPECT_EQ(size.as_array()->items[1].as_int(), 200);
}

TEST_F(DialogTest, TheFrameAndTitleBarInTheClassicLook) {
  Value back = dialog(10, 10, 300, 200);
  send(back, "Create");
  Value d = dialog(100, 300, 320, 160);
  put(d, "title", Value::str("Hello"));
  send(d, "Create");
  EXPECT_EQ(windows::foreground_window(), part_hwnd(d));
  paint();
  const raster::Surface frame = *windows::window_surface(part_hwnd(d));
  const int w = 320, h = 160;
  // The raised edge: the dark shadow outside at the bottom right, the highlight inside at the top left.
  EXPECT_EQ(frame.at(w - 1, h / 2), sys_pixel(raster::sys::dk_shadow));
  EXPECT_EQ(frame.at(1, h / 2), sys_pixel(raster::sys::btn_highlight));
  // The active title bar with the title's ink in the caption text colour, left of the close button.
  const raster::Rect close = close_button_rect(w);
  EXPECT_EQ(frame.at(close.left - 4, kFrameWidth + 1), sys_pixel(2));
  int ink = 0;
  for (int y = kFrameWidth; y < kFrameWidth + kCaptionHeight; ++y)
    for (int x = kFrameWidth; x < close.left; ++x) ink += frame.at(x, y) == sys_pixel(9);
  EXPECT_GT(ink, 20);
  // The close button's cross in the button text colour.
  int cross = 0;
  for (int y = close.top; y < close.bottom; ++y)
    for (int x = close.left; x < close.right; ++x) cross += frame.at(x, y) == sys_pixel(raster::sys::btn_text);
  EXPECT_GT(cross, 10);
  // The client is the face; the window behind has an inactive title bar.
  const raster::Surface& client = *windows::window_surface(part_state(d)->client);
  EXPECT_EQ(client.at(0, 0), sys_pixel(raster::sys::btn_face));
  EXPECT_EQ(windows::window_surface(part_hwnd(back))->at(kFrameWidth + 1, kFrameWidth + 1), sys_pixel(3));

  // SetColorBG paints the client in a colour number.
  EXPECT_TRUE(send(d, "SetColorBG", (int64_t{1} << 24) + 0x00FF00).is_nil());
  paint();
  EXPECT_EQ(windows::window_surface(part_state(d)->client)->at(5, 5), 0x00FF00u);
  EXPECT_EQ(send(d, "SetColorBG", -53).as_int(), (int64_t{1} << 24) + 0x00FF00);
  send(d, "SetColorBG", Value::integer(-1000));
  EXPECT_EQ(errors().last_gen(), 2);
  EXPECT_EQ(send(d, "SetTitle", "Renamed").as_str(), "Hello");
  paint();

  auto desktop = windows::compose(0);
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->at(100 + w - 1, 768 - 300 - h / 2), sys_pixel(raster::sys::dk_shadow));
  if (pictures_wanted()) {
    const std::string png = write_picture(*desktop, "dialog_desktop");
    write_picture(*desktop, {100, 768 - 300 - 160, 420, 768 - 300}, 3, "dialog_frame");
    if (HasFailure()) ADD_FAILURE() << "picture written to " << png;
  }
}

TEST_F(DialogTest, TheCloseButtonAndTheCloseMessagePostTheCloseEvent) {
  Value d = dialog(100, 300, 320, 160);
  send(d, "Create");
  screen::reset_app_events();
  const raster::Rect close = close_button_rect(320);
  const int top = 768 - 300 - 160;
  pointer({Kind::Click, 100 + close.left + 4, top + close.top + 4});
  std::vector<screen::AppEventRecord> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, event::close);
  EXPECT_TRUE(got[0].source.identical(d));
  // A click on the title bar elsewhere posts nothing.
  pointer({Kind::Click, 150, top + 8});
  EXPECT_TRUE(drain().empty());
  // PostOSMsg of WM_CLOSE reaches the window when posted messages are delivered.
  EXPECT_TRUE(send(d, "PostOSMsg", Value(), 0x10, 0, 0).as_log());
  EXPECT_EQ(windows::dispatch_posted(), 1);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, event::close);
}

TEST_F(DialogTest, AClickReachesThePartUnderThePointer) {
  Value d = dialog(100, 300, 320, 160);
  send(d, "Create");
  const Value parts[] = {
      send(send(window_class(), "New", d, Value(), Value::array({Value::integer(10), Value::integer(10)}),
                Value::array({Value::integer(50), Value::integer(20)})),
           "Create"),
      send(send(window_class(), "New", d, Value(), Value::array({Value::integer(100), Value::integer(10)}),
                Value::array({Value::integer(50), Value::integer(20)})),
           "Create"),
  };
  const raster::Rect client = *windows::window_rect(part_state(d)->client);
  screen::reset_app_events();
  // 5 pixels right of the second part's left edge and 3 above its bottom.
  pointer({Kind::Click, client.left + 105, client.bottom - 1 - 10 - 3});
  std::vector<screen::AppEventRecord> got = drain();
  std::vector<int64_t> codes;
  for (const auto& e : got) {
    if (e.code == event::pointer_down || e.code == event::pointer_up) {
      EXPECT_TRUE(e.source.identical(parts[1]));
      const auto& at = e.mp1.as_array()->items[1].as_array()->items;
      EXPECT_EQ(at[0].as_int(), 5);
      EXPECT_EQ(at[1].as_int(), 3);
    }
    codes.push_back(e.code);
  }
  EXPECT_EQ(codes, (std::vector<int64_t>{event::pointer_motion, event::pointer_down, event::pointer_up}));
  // A drag: down at the first part, motion and up where the pointer ends (the second part).
  pointer({Kind::Drag, client.left + 20, client.bottom - 15, client.left + 120, client.bottom - 15});
  got = drain();
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[1].code, event::pointer_down);
  EXPECT_TRUE(got[1].source.identical(parts[0]));
  EXPECT_EQ(got.back().code, event::pointer_up);
  EXPECT_TRUE(got.back().source.identical(parts[1]));
}

// A part class whose Enter and Leave note their calls in Cargo.
Value noted(Call& c, const char* what) {
  Value cargo = slot(c.self(), "Cargo");
  slot(c.self(), "Cargo") = Value::str((cargo.is_str() ? cargo.as_str() : "") + what);
  return c.self();
}
Value noted_enter(Call& c) { return noted(c, "E"); }
Value noted_leave(Call& c) { return noted(c, "L"); }
void define_tracked(ClassBuilder& b) {
  b.inherit(window_class());
  b.method("Enter", noted_enter);
  b.method("Leave", noted_leave);
}

TEST_F(DialogTest, PointerTrackingEntersAndLeavesAsThePointerMoves) {
  forget_after({"TrackedPart"});
  Value d = dialog(100, 300, 320, 160);
  send(d, "Create");
  Value cls = class_function("TrackedPart", define_tracked);
  Value part = send(send(cls, "New", d, Value(), Value::array({Value::integer(10), Value::integer(10)}),
                         Value::array({Value::integer(50), Value::integer(20)})),
                    "Create");
  send(part, "SetTrackPointer", true);
  const raster::Rect client = *windows::window_rect(part_state(d)->client);
  const int y = client.bottom - 15;
  pointer({Kind::Move, client.left + 20, y});
  pointer({Kind::Move, client.left + 25, y});
  pointer({Kind::Move, client.left + 200, y});
  pointer({Kind::Click, client.left + 30, y});
  EXPECT_EQ(slot(part, "Cargo").as_str(), "ELE");
  screen::reset_app_events();
}

TEST_F(DialogTest, AChildFormIsItsParentsActiveMdiChild) {
  Value parent = dialog(0, 0, 600, 400);
  send(parent, "Create");
  Value a = dialog(10, 10, 200, 100, parent), b = dialog(250, 10, 200, 100, parent);
  send(a, "Create");
  send(b, "Create");
  EXPECT_TRUE(windows::window_params(part_hwnd(a))->style & windows::kWsChild);
  const Value parent_hwnd = send(send(a, "SetParent"), "GetHWND");
  EXPECT_EQ(parent_hwnd.as_int(), part_hwnd(parent));
  auto active = [&] { return send(a, "SendOSMsg", parent_hwnd, 553, 0, 0).as_int(); };
  EXPECT_EQ(active(), 0);
  set_app_focus(a);
  EXPECT_EQ(active(), part_hwnd(a));
  set_app_focus(b);
  EXPECT_EQ(active(), part_hwnd(b));
  // The foreground is the top-level form.
  EXPECT_EQ(windows::foreground_window(), part_hwnd(parent));
  send(b, "Destroy");
  EXPECT_EQ(active(), 0);
}

TEST_F(DialogTest, PresSpaceIsOnePerWindowOnItsClient) {
  Value d = dialog(0, 0, 300, 200);
  send(d, "Create");
  Value ps = send(d, "PresSpace");
  ASSERT_TRUE(ps.is_object());
  EXPECT_TRUE(send(ps, "IsDerivedFrom", "CvpBasePresSpace").as_log());
  EXPECT_TRUE(send(d, "PresSpace").identical(ps));
  EXPECT_TRUE(send(ps, "Device").identical(d));
  // The space covers the client area, where it draws.
  const Value page = send(ps, "SetPageSize");
  const auto& wh = page.as_array()->items[0].as_array()->items;
  EXPECT_EQ(wh[0].as_int(), 300 - 2 * kFrameWidth);
  EXPECT_EQ(wh[1].as_int(), 200 - 2 * kFrameWidth - kCaptionHeight);
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::gui
