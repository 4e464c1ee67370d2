// The fixture of the presentation-space, Gra, bitmap and printer tests: the
// windows and GUI layers installed on a fresh window system, stand-ins for
// window parts, and the GDI's live handles back at the baseline after each test.
#pragma once

#include <memory>
#include <vector>

#include "platform/gui/gui.h"
#include "platform/gui/window.h"
#include "platform/screen/app_window.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::gui::testing {

// A stand-in for a window part: what a space asks of one is GetHWND, and
// PresSpace of the application window.
inline void define_test_part(ClassBuilder& b) {
  b.var("hwnd").var("ps");
  b.method("GetHWND", [](Call& c) { return slot(c.self(), "hwnd"); });
  b.method("PresSpace", [](Call& c) { return slot(c.self(), "ps"); });
}

class PsTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    windows::install_windows();
    install_gui();
    windows::reset_window_system();
    windows::clear_dll_log();
    forget_after({"CvpTestPart"});
    call("APPDESKTOP");  // the desktop part lives for the run
    record_live_counts();
    baseline_ = windows::live_handles();
  }
  void TearDown() override {
    screen::set_app_window(Value());
    parts_.clear();
    reset_parts();
    collect_cycles();
    windows::reset_window_system();
    EXPECT_EQ(windows::live_handles(), baseline_) << "GDI handles leaked";
    RuntimeTest::TearDown();
  }
  // A visible top-level window of w x h, white, and a part standing for it.
  Value part(int w, int h) {
    windows::WindowParams p;
    p.class_name = "Static";
    p.style = windows::kWsVisible;
    p.rect = {0, 0, w, h};
    const uint32_t hwnd = windows::create_window(p);
    auto s = windows::window_surface(hwnd);
    windows::raster::fill_rect(*s, s->bounds(), 0xFFFFFF);
    Value o = instantiate(class_function("CvpTestPart", define_test_part));
    slot(o, "hwnd") = Value::integer(hwnd);
    parts_.push_back(o);
    return o;
  }
  static uint32_t hwnd_of(const Value& part) { return static_cast<uint32_t>(slot(part, "hwnd").as_int()); }
  static std::shared_ptr<windows::raster::Surface> pixels_of(const Value& part) {
    return windows::window_surface(hwnd_of(part));
  }
  static std::vector<int64_t> ints(const Value& a) {
    std::vector<int64_t> out;
    for (const Value& v : a.as_array()->items) out.push_back(v.as_int());
    return out;
  }
  // On a failed check, the picture for a person to look at.
  void keep_picture(const windows::raster::Surface& s, const char* name) {
    if (HasFailure()) windows::raster::write_png(s, ::testing::TempDir() + name + ".png");
  }
  std::vector<Value> parts_;
  windows::HandleCounts baseline_{};
};

}  // namespace cvn::gui::testing
