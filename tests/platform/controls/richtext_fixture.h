// The rich-text control made by its ProgID in a window of its own, attached
// with a site that records the events it fires; members reached through the
// one road of automation calls, messages sent to its window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/richtext/rich_text_control.h"
#include "platform/windows/raster/vector.h"
#include "tests/platform/windows/windows_fixture.h"

namespace cvn::controls {

// SetUp opens a visible 240 by 120 window and attaches the control to it and to the site.
// Messages, keys and clicks then travel through the window, while get, put and call go straight to
// the control object, so a test can act by one road and check by the other. The site keeps dispids
// in firing order and drops their arguments. A derived fixture that overrides SetUp or TearDown
// calls this SetUp first and this TearDown last.
class RecordingSite final : public windows::ControlSite {
 public:
  void fire_event(int dispid, std::span<windows::Variant>) override { events.push_back(dispid); }
  int count(int dispid) const { return static_cast<int>(std::count(events.begin(), events.end(), dispid)); }
  std::vector<int> events;
};

class RichTextTest : public windows::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    install_controls();
    // The clipboard lives outside any one control, so text from an earlier test is cleared here.
    rich_text_clipboard() = {};
    windows::WindowParams p;
    p.class_name = "RichTextHost";
    p.style = windows::kWsVisible;
    p.rect = {100, 50, 100 + kWidth, 50 + kHeight};
    hwnd = windows::create_window(p);
    ASSERT_NE(hwnd, 0u);
    object = windows::create_object("RICHTEXT.RichtextCtrl");
    // The cast shares ownership with object, so TearDown resets both pointers.
    control = std::dynamic_pointer_cast<RichTextControl>(object);
    ASSERT_TRUE(control);
    control->attach(hwnd, &site);
  }
  void TearDown() override {
    control->detach();
    control.reset();
    object.reset();
    WindowsTest::TearDown();
  }

  Value get(const std::string& name) { return windows::com_get(*control, name, {})->value; }
  void put(const std::string& name, Value v) { windows::com_put(*control, name, {}, windows::Variant(std::move(v))); }
  Value call(const std::string& name, std::vector<Value> args = {}) {
    std::vector<windows::Variant> a(args.begin(), args.end());
    return windows::com_call(*control, name, a)->value;
  }
  int32_t send(uint32_t msg, uint32_t wparam = 0, uint32_t lparam = 0) {
    windows::Message m;
    m.hwnd = hwnd;
    m.msg = msg;
    m.wparam = wparam;
    m.lparam = lparam;
    return windows::send_message(m);
  }
  // The structure itself travels in lparam_bytes instead of an address in lparam; print records go
  // this way.
  int32_t send_bytes(uint32_t msg, uint32_t wparam, std::string bytes) {
    windows::Message m;
    m.hwnd = hwnd;
    m.msg = msg;
    m.wparam = wparam;
    m.lparam_bytes = std::move(bytes);
    return windows::send_message(m);
  }
  void type(const std::string& text) {
    // The cast stops sign extension: byte 0xE9 is sent as 0xE9, not 0xFFFFFFE9.
    for (char c : text) send(0x0102, static_cast<uint8_t>(c));
  }
  void key(uint32_t vk) { send(0x0100, vk); }
  // A click at a point of the control's window (client pixels).
  void click(int x, int y, windows::PointerKind kind = windows::PointerKind::LeftDown) {
    // Adds the window origin set in SetUp, so click(5, 10) lands at (105, 60).
    windows::pointer_input(kind, 100 + x, 50 + y);
    if (kind == windows::PointerKind::LeftDown) windows::pointer_input(windows::PointerKind::LeftUp, 100 + x, 50 + y);
  }
  // By default a line break counts as two positions: in "ab\r\ncd", select(4, 1) covers "c".
  void select(int64_t start, int64_t length) {
    put("SelStart", Value::integer(start));
    put("SelLength", Value::integer(length));
  }
  // The window painted as it shows now.
  windows::raster::Surface picture() {
    windows::invalidate(hwnd);
    windows::paint_pending();
    // Returns a copy, so later painting leaves an earlier picture unchanged.
    return *windows::window_surface(hwnd);
  }
  static std::string save_png(const windows::raster::Surface& s, const std::string& name) {
    const std::string path = ::testing::TempDir() + name + ".png";
    windows::raster::write_png(s, path);
    return path;
  }

  static constexpr int kWidth = 240, kHeight = 120;
  uint32_t hwnd = 0;
  windows::ComPtr object;
  std::shared_ptr<RichTextControl> control;
  RecordingSite site;
};

}  // namespace cvn::controls
