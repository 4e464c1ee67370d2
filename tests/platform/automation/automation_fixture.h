// The fixture of tests that host automation objects and controls: the GUI
// fixture with the automation layer installed, faults cleared, a test control
// "CvnTest.Control" (a HostedControl with plain members, an item collection,
// a zero-argument method and events it fires on demand), helpers to create a
// CvpActiveXControl part, fire an event on a part's control, pump the posted
// events into HandleEvent, and switch the theme on or off. The recording error
// block is RuntimeTest's errors().
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/activex_control.h"
#include "platform/automation/automation.h"
#include "platform/gui/gui_events.h"
#include "platform/runtime/environment.h"
#include "platform/screen/events.h"
#include "platform/screen/keyboard.h"
#include "platform/windows/com.h"
#include "platform/windows/profile.h"
#include "tests/support/gui_fixture.h"

namespace cvn::automation::testing {

inline constexpr const char* kTestProgId = "CvnTest.Control";

// An element of the test control's collection.
class TestItem : public windows::DispatchObject {
 public:
  explicit TestItem(std::string name) {
    stored("Name", Value::str(std::move(name)));
    stored("Index", Value::integer(0));
  }
  std::string_view type_name() const override { return "TestItem"; }
};

// The test control: properties Caption (stored), Enabled (stored), Count and
// Items (computed), Item(i) (an indexed read); methods Add(cName) answering
// the new item, Customize() (no arguments), Twice(@n) doubling its by-reference
// argument, Fail() always failing; events fired by fire_event().
class TestControl : public windows::HostedControl {
 public:
  TestControl() {
    stored("Caption", Value::str(""));
    stored("Enabled", Value::logical(true));
    computed("Count", [this](std::span<const windows::Variant>) {
      return windows::Variant(Value::integer(static_cast<int64_t>(items.size())));
    });
    computed("Item", [this](std::span<const windows::Variant> a) -> windows::Variant {
      const int64_t i = a.empty() ? 0 : a[0].value.as_int();
      if (i < 1 || i > static_cast<int64_t>(items.size())) throw windows::ComError{windows::hresult::kBadIndex, "bad index"};
      return windows::Variant(windows::ComPtr(items[i - 1]));
    });
    method("Add", [this](std::span<windows::Variant> a) {
      auto item = std::make_shared<TestItem>(a.empty() ? "" : a[0].value.as_str());
      items.push_back(item);
      item->field("Index") = Value::integer(static_cast<int64_t>(items.size()));
      return windows::Variant(windows::ComPtr(item));
    });
    method("Customize", [this](std::span<windows::Variant>) {
      ++customized;
      return windows::Variant(Value::logical(true));
    });
    method("Twice", [](std::span<windows::Variant> a) {
      if (!a.empty()) a[0] = windows::Variant(Value::integer(a[0].value.as_int() * 2));
      return windows::Variant(Value());
    });
    method("Fail", [](std::span<windows::Variant>) -> windows::Variant {
      throw windows::ComError{windows::hresult::kInvalidArg, "always fails"};
    });
  }
  std::string_view type_name() const override { return "TestControl"; }
  bool supports(std::string_view iid) const override { return iid == kIid; }
  windows::ControlSize natural_size() const override { return {120, 28}; }
  bool load_from_stream(std::string_view bytes) override {
    if (!bytes.starts_with("TEST:")) return false;
    field("Caption") = Value::str(std::string(bytes.substr(5)));
    return true;
  }
  std::string_view event_method(int dispid) const override { return dispid == 250 ? "BeforeNavigate2" : ""; }
  // Asks the site for another rectangle, as the control would.
  bool ask(const windows::ControlRect& r) { return ask_pos_rect(r); }
  // Fires an event as the control would; answers the arguments as written back.
  std::vector<windows::Variant> fire_event(int dispid, std::vector<windows::Variant> args) {
    fire(dispid, args);
    return args;
  }

  static constexpr std::string_view kIid = "{11111111-2222-3333-4444-555555555555}";
  std::vector<std::shared_ptr<TestItem>> items;
  int customized = 0;
};

class AutomationTest : public cvn::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    install_automation();
    windows::reset_com();
    windows::register_progid(kTestProgId, [] { return std::make_shared<TestControl>(); });
    record_live_counts();
  }
  void TearDown() override {
    windows::reset_com();
    windows::reset_profile();
    GuiTest::TearDown();
  }

  // A created CvpActiveXControl (or an instance of `cls`) hosting the test
  // control on the desktop at {10, 10} with `size`.
  static Value make_part(Value size = Value::array({Value::integer(200), Value::integer(40)}), Value cls = {}) {
    Value c = cls.is_object() ? cls : activex_control_class();
    Value part = send(c, "New");
    put(part, "CLSID", Value::str(kTestProgId));
    send(part, "Create", Value(), Value(), Value::array({Value::integer(10), Value::integer(10)}), size);
    return part;
  }
  static TestControl* control(const Value& part) { return dynamic_cast<TestControl*>(hosted_control(part)); }
  // Fires `dispid` on the part's control; answers the arguments as the control sees them after.
  static std::vector<windows::Variant> fire(const Value& part, int dispid, std::vector<windows::Variant> args = {}) {
    TestControl* t = control(part);
    return t ? t->fire_event(dispid, std::move(args)) : std::vector<windows::Variant>{};
  }
  // Delivers the posted events to their targets' HandleEvent; answers how many.
  static int pump_events() {
    int n = 0;
    while (screen::app_events_pending() > 0) {
      const screen::AppEventRecord e = screen::take_app_event(0, "pump_events");
      if (e.code == 0) break;
      if (e.source.is_object()) send(e.source, "HandleEvent", Value::integer(e.code), e.mp1, e.mp2);
      ++n;
    }
    return n;
  }
  // Types the keys (event codes) from the keyboard of a GUI program while the
  // part has the focus, and hands every event, posted ones included, to its
  // target's HandleEvent as a program's event loop does.
  static void type_keys(const Value& part, std::initializer_list<int64_t> codes) {
    const int was = environment().app_type;
    environment().app_type = 3;
    gui::set_app_focus(part);
    std::vector<screen::ScriptedKey> keys;
    for (int64_t code : codes) keys.emplace_back(screen::Key(screen::key_of_event_code(code), code));
    screen::set_scripted_keys(std::move(keys));
    while (screen::scripted_keys_left() > 0 || screen::app_events_pending() > 0) {
      const screen::AppEventRecord e = screen::take_app_event(0, "type_keys");
      if (e.code == 0) break;
      if (e.source.is_object()) send(e.source, "HandleEvent", Value::integer(e.code), e.mp1, e.mp2);
    }
    environment().app_type = was;
  }
  // The theme as IsThemeActive sees it on the machine.
  static void themes_on(bool on) {
    windows::Profile p = windows::profile();
    p.theme_active = on;
    p.app_themed = on;
    windows::set_profile(p);
  }
};

}  // namespace cvn::automation::testing
