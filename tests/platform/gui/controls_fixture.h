// The fixture of the control tests: a created dialog on a fresh desktop with
// the default machine profile, parts made on it, clicks through the window
// system's pointer input, the events posted, and pixels after painting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/window.h"
#include "platform/runtime/event_codes.h"
#include "platform/screen/events.h"
#include "platform/windows/profile.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/window_system.h"
#include "tests/support/gui_fixture.h"

namespace cvn::gui::testing {

using cvn::testing::ev;
namespace raster = windows::raster;

inline Value pair(int a, int b) { return Value::array({Value::integer(a), Value::integer(b)}); }
inline uint32_t sys_px(int index) { return raster::pixel_of(windows::sys_colors()[static_cast<size_t>(index)]); }

class ControlsTest : public cvn::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    windows::reset_profile();
    dialog_ = ev("CvpBaseDialog():New(NIL, NIL, {0, 0}, {400, 300}):Create()");
    screen::reset_app_events();
  }
  void TearDown() override {
    dialog_ = Value();
    windows::reset_profile();
    GuiTest::TearDown();
  }
  // A part of class `cls` (a class function's name) at {x, y} of `size` in `parent`, created.
  Value part_of(std::string_view cls, int x, int y, int w, int h, Value parent = Value()) {
    Value p = parent.is_nil() ? dialog_ : parent;
    return send(send(call(cls), "New", p, Value(), pair(x, y), pair(w, h)), "Create");
  }
  static uint32_t hwnd(const Value& part) { return part_state(part)->client; }
  static uint32_t at(int x, int y) { return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16); }
  // A click of the left button at client pixel (x, y) (y from the top) of the
  // part's window, delivered as the pointer input of the window system: to
  // whatever window lies on top there.
  static void click(const Value& part, int x, int y, uint32_t window = 0) {
    const auto p = windows::client_to_screen(window ? window : hwnd(part), {x, y});
    ASSERT_TRUE(p);
    windows::pointer_input(windows::PointerKind::LeftDown, p->x, p->y);
    windows::pointer_input(windows::PointerKind::LeftUp, p->x, p->y);
  }
  // The events posted since the last call, oldest first.
  static std::vector<screen::AppEventRecord> events() {
    std::vector<screen::AppEventRecord> out;
    while (screen::app_events_pending() > 0) out.push_back(screen::take_app_event(0, "TEST"));
    return out;
  }
  static std::vector<screen::AppEventRecord> events_of(int64_t code) {
    std::vector<screen::AppEventRecord> out;
    for (auto& e : events())
      if (e.code == code) out.push_back(e);
    return out;
  }
  // The window's pixels after painting.
  static raster::Surface pixels(const Value& part) {
    paint();
    return *windows::window_surface(hwnd(part));
  }
  // Writes the pixels as a PNG when the test has failed so far.
  static void keep_on_failure(const raster::Surface& s, const std::string& name) {
    if (pictures_wanted()) write_picture(s, name);
  }
  static int count(const raster::Surface& s, uint32_t p) {
    int n = 0;
    for (uint32_t q : s.pixels()) n += q == p;
    return n;
  }
  static void key(const Value& part, int64_t code) {
    send(part, "HandleEvent", Value::integer(event::keyboard), Value::integer(code), Value());
  }
  Value dialog_;
};


}  // namespace cvn::gui::testing
