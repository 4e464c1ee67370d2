// Forms sized by the system command SC_SIZE: each edge followed by the
// pointer until the button goes up, the smallest size, the forms that take no
// sizing, a posted command delivered before the next wait, and the frame state.
#include "platform/gui/form.h"

#include <gtest/gtest.h>

#include "platform/gui/crt.h"
#include "platform/gui/dialog.h"
#include "platform/gui/look.h"
#include "platform/runtime/event_codes.h"
#include "platform/screen/events.h"
#include "platform/windows/window_system.h"
#include "tests/support/gui_fixture.h"

namespace cvn::gui {
namespace {

using Kind = screen::PointerInput::Kind;
using raster::Rect;

constexpr uint32_t kWmSysCommand = 0x112;

class FormTest : public cvn::testing::GuiTest {
 protected:
  // A dialog at {x, y} (y from the desktop's bottom) of w x h, created.
  static Value dialog(int x, int y, int w, int h) {
    return send(send(dialog_class(), "New", Value(), Value(), Value::array({Value::integer(x), Value::integer(y)}),
                     Value::array({Value::integer(w), Value::integer(h)})),
                "Create");
  }
  static uint32_t frame(const Value& form) { return static_cast<uint32_t>(send(form, "GetHWND").as_int()); }
  static Rect rect(const Value& form) { return *windows::window_rect(frame(form)); }
  static void command(const Value& form, uint32_t wparam) {
    windows::send_message({.hwnd = frame(form), .msg = kWmSysCommand, .wparam = wparam});
  }
  static std::pair<int64_t, int64_t> xy(const Value& v) {
    const ArrayData* a = v.as_array();
    return {a->items[0].as_int(), a->items[1].as_int()};
  }
};

// A sizing begun from the keyboard or a program (the button up) follows the
// pointer from where it was, moving the edges the command names, until a click.
TEST_F(FormTest, EachEdgeFollowsThePointerUntilTheButtonGoesUp) {
  const struct {
    uint32_t edge;
    Rect moved;  // how far each side moves for a pointer move of (+30, +20)
  } cases[] = {{1, {30, 0, 0, 0}},  {2, {0, 0, 30, 0}},  {3, {0, 20, 0, 0}},   {4, {30, 20, 0, 0}},
               {5, {0, 20, 30, 0}}, {6, {0, 0, 0, 20}},  {7, {30, 0, 0, 20}},  {8, {0, 0, 30, 20}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.edge);
    const Value form = dialog(100, 300, 320, 200);
    const Rect was = rect(form);
    pointer({Kind::Move, 400, 200});
    command(form, 0xF000 | k.edge);
    EXPECT_EQ(sizing_frame(), frame(form));
    screen::reset_app_events();
    pointer({Kind::Move, 430, 220});
    const Rect want{was.left + k.moved.left, was.top + k.moved.top, was.right + k.moved.right,
                    was.bottom + k.moved.bottom};
    EXPECT_EQ(rect(form), want);
    const int desktop_h = windows::desktop_rect().height();
    EXPECT_EQ(xy(send(form, "CurrentSize")), (std::pair<int64_t, int64_t>{want.width(), want.height()}));
    EXPECT_EQ(xy(send(form, "CurrentPos")), (std::pair<int64_t, int64_t>{want.left, desktop_h - want.bottom}));
    bool resized = false;
    while (screen::app_events_pending() > 0)
      if (screen::take_app_event(0, "TEST").code == event::resize) resized = true;
    EXPECT_EQ(resized, want.width() != was.width() || want.height() != was.height());
    // The click ends it where the pointer is; later moves change nothing.
    pointer({Kind::Click, 440, 230});
    EXPECT_EQ(sizing_frame(), 0u);
    EXPECT_EQ(windows::capture_window(), 0u);
    const Rect done = rect(form);
    pointer({Kind::Move, 500, 300});
    EXPECT_EQ(rect(form), done);
    send(form, "Destroy");
  }
}

// Pressed on something that asks its form to size (a size grip), the sizing
// follows the drag and ends with the button; the children keep their distance
// from the bottom, the form never gets smaller than its frame around a narrow
// client.
TEST_F(FormTest, ADragSizesTheFormFromItsCornerAndItsChildrenFollowTheBottom) {
  const Value form = dialog(100, 300, 320, 200);
  const Value child = send(send(window_class(), "New", form, Value(), Value::array({Value::integer(0), Value::integer(0)}),
                                Value::array({Value::integer(50), Value::integer(20)})),
                           "Create");
  // The child asks its form to size when the left button goes down on it.
  const uint32_t child_hwnd = static_cast<uint32_t>(send(child, "GetHWND").as_int());
  const uint32_t form_hwnd = frame(form);
  windows::push_message_proc(child_hwnd, [form_hwnd](const windows::Message& m, const windows::NextProc& next) {
    if (m.msg == windows::wm::lbuttondown)
      windows::post_message({.hwnd = form_hwnd, .msg = kWmSysCommand, .wparam = 0xF008, .lparam = 200 * 65536 + 320});
    return next(m);
  });
  const Rect was = rect(form);
  auto at = *windows::client_to_screen(child_hwnd, {5, 5});
  pointer({Kind::Drag, at.x, at.y, at.x + 60, at.y + 40});
  EXPECT_EQ(rect(form), (Rect{was.left, was.top, was.right + 60, was.bottom + 40}));
  EXPECT_EQ(sizing_frame(), 0u) << "the button went up";
  const auto placed = windows::window_params(child_hwnd);
  const auto client_params = windows::window_params(windows::window_params(child_hwnd)->parent);
  EXPECT_EQ(placed->rect.bottom, client_params->rect.height()) << "the child still sits on the bottom";
  // Dragged far up and left: the smallest form.
  at = *windows::client_to_screen(child_hwnd, {5, 5});
  pointer({Kind::Drag, at.x, at.y, at.x - 1000, at.y - 1000});
  const raster::Point least = form_size_for_client({24, 0});
  EXPECT_EQ(rect(form), (Rect{was.left, was.top, was.left + least.x, was.top + least.y}));
  send(form, "Destroy");
}

TEST_F(FormTest, FormsThatTakeNoSizingAndCommandsThatAreNoSizing) {
  const Value fixed = dialog(100, 300, 320, 200);
  put(fixed, "Border", Value::integer(1));
  const Value sizeable = dialog(100, 300, 320, 200);
  const Value crt = send(send(crt_class(), "New"), "Create");
  const struct {
    const char* what;
    Value form;
    uint32_t wparam;
  } cases[] = {{"a fixed border", fixed, 0xF008},
               {"a text window", crt, 0xF008},
               {"SC_SIZE without an edge", sizeable, 0xF000},
               {"SC_MOVE", sizeable, 0xF012},
               {"an edge past the corners", sizeable, 0xF009}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Rect was = rect(k.form);
    pointer({Kind::Move, 400, 200});
    command(k.form, k.wparam);
    EXPECT_EQ(sizing_frame(), 0u);
    pointer({Kind::Move, 450, 250});
    EXPECT_EQ(rect(k.form), was);
  }
  for (const Value& f : {fixed, sizeable, crt}) send(f, "Destroy");
}

// A command posted to the form is delivered before the next wait for an
// event, as a message loop delivers it; forms answer the normal frame state.
TEST_F(FormTest, APostedCommandIsDeliveredBeforeTheNextWaitAndFormsAreNormal) {
  const Value form = dialog(100, 300, 320, 200);
  EXPECT_EQ(send(form, "GetFrameState").as_int(), frame_state::normal);
  const Value crt = send(send(crt_class(), "New"), "Create");
  EXPECT_EQ(send(crt, "GetFrameState").as_int(), frame_state::normal);
  EXPECT_TRUE(send(form, "PostOSMsg", Value(), kWmSysCommand, 0xF008, 0).as_log());
  EXPECT_EQ(sizing_frame(), 0u);
  screen::take_app_event(0, "TEST");
  EXPECT_EQ(sizing_frame(), frame(form));
  pointer({Kind::Click, 400, 200});
  send(crt, "Destroy");
  send(form, "Destroy");
}

}  // namespace
}  // namespace cvn::gui
