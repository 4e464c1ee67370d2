// CvpActiveXControl hosting the test control: Status through the part's life,
// sizes before and after Create, design mode, control events into
// COMDefaultHandler with fresh wrappers and ten by-reference slots,
// SubscribeEvent, subscribed window messages into HandleOSEvent, the host's
// rectangle requests, LoadFromStream, keys to the control, and events for a
// destroyed part dropped.
#include "tests/platform/automation/automation_fixture.h"

#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/windows/window_system.h"

namespace cvn::automation::testing {
namespace {

// A part class that records what reaches its callbacks.
Value record(Call& c, const char* member) {
  Value& log = slot(c.self(), member);
  if (!log.is_array()) log = Value::array();
  std::vector<Value> args;
  for (int i = 1; i <= c.count(); ++i) args.push_back(c.arg(i));
  log.as_array()->items.push_back(Value::array(std::move(args)));
  return Value();
}
Value test_handler(Call& c) {
  record(c, "Events");
  if (c.arg(1).as_int() == 7) {
    c.set(3, Value::logical(true));  // a Cancel flag, written back
    c.set(4, Value::str("changed"));
  }
  return send_as(c.self(), "CvpActiveXControl", intern("COMDefaultHandler"), c.args());
}
Value test_os(Call& c) {
  record(c, "OSEvents");
  if (c.arg(1).as_int() == 43) {
    send(c.self(), "DefaultOSEventHandler", c.arg(1), c.arg(2), c.arg(3));
    c.set(4, Value::logical(true));
    return Value::integer(5);
  }
  return Value();
}
Value test_before_navigate(Call& c) {
  record(c, "Navigations");
  c.set(2, Value::logical(true));
  return Value::str("method");
}
Value test_site_keyboard(Call& c) {
  record(c, "SiteKeys");
  return Value::integer(c.arg(2).as_int() == 9 ? 0 : 1);  // the part takes Tab
}
Value test_rect(Call& c) {
  record(c, "Rects");
  return slot(c.self(), "RectAnswer");
}
void define_test_part(ClassBuilder& b) {
  b.inherit(activex_control_class());
  for (const char* v : {"Events", "OSEvents", "Navigations", "SiteKeys", "Rects", "RectAnswer"}) b.var(v);
  b.method("COMDefaultHandler", test_handler);
  b.method("HandleOSEvent", test_os);
  b.method("BeforeNavigate2", test_before_navigate);
  b.method("ControlSiteKeyboard", test_site_keyboard);
  b.method("InPlaceSitePosRectChange", test_rect);
}

class ActiveXControlTest : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    forget_after({"TestPart"});
  }
  static Value part_class() { return class_function("TestPart", define_test_part); }
  static Value size(const Value& part) { return send(part, "CurrentSize"); }
  static std::pair<int64_t, int64_t> xy(const Value& v) {
    const ArrayData* a = v.as_array();
    return a && a->items.size() >= 2 ? std::pair{a->items[0].as_int(), a->items[1].as_int()} : std::pair<int64_t, int64_t>{-9, -9};
  }
  static const std::vector<Value>& log(const Value& part, const char* member) { return get(part, member).as_array()->items; }
};

TEST_F(ActiveXControlTest, StatusGoesFromZeroToOneToZero) {
  const Value part = send(activex_control_class(), "New");
  EXPECT_EQ(send(part, "Status").as_int(), 0);
  EXPECT_EQ(hosted_control(part), nullptr);
  put(part, "CLSID", Value::str(kTestProgId));
  send(part, "Create");
  EXPECT_EQ(send(part, "Status").as_int(), 1);
  ASSERT_NE(control(part), nullptr);
  EXPECT_NE(control_hwnd(part), 0u);
  EXPECT_EQ(control(part)->hwnd(), control_hwnd(part));
  EXPECT_GT(get(part, "Interface").as_int(), 0);
  const uint32_t token = interface_of(part);
  send(part, "Destroy");
  EXPECT_EQ(send(part, "Status").as_int(), 0);
  EXPECT_EQ(hosted_control(part), nullptr);
  EXPECT_TRUE(get(part, "SysObject").is_nil());
  EXPECT_EQ(windows::com_ref_count(token), 0u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, MembersStartWithTheirDefaults) {
  const Value part = send(activex_control_class(), "New");
  struct Case {
    const char* member;
    bool value;
  };
  for (const Case k : {Case{"ClipChildren", false}, {"ReflectMessages", false}, {"UseVisualStyle", true},
                       {"ReCreateHandle", false}, {"SystemOrigin", false}, {"Visible", true}, {"DesignMode", false}}) {
    const Value v = get(part, k.member);
    EXPECT_TRUE(v.is_log()) << k.member;
    EXPECT_EQ(v.as_log(), k.value) << k.member;
  }
  EXPECT_TRUE(get(part, "SysObject").is_nil());
  send(part, "Destroy");
}

TEST_F(ActiveXControlTest, SizesBeforeAndAfterCreate) {
  // SetSize before Create is kept.
  const Value part = send(activex_control_class(), "New");
  put(part, "CLSID", Value::str(kTestProgId));
  send(part, "SetSize", Value::array({Value::integer(150), Value::integer(33)}));
  EXPECT_EQ(xy(size(part)), (std::pair<int64_t, int64_t>{150, 33}));
  send(part, "Create");
  EXPECT_EQ(xy(size(part)), (std::pair<int64_t, int64_t>{150, 33}));
  auto rect = windows::window_params(control_hwnd(part))->rect;
  EXPECT_EQ(rect.width(), 150);
  EXPECT_EQ(rect.height(), 33);
  // After Create the control's window follows the part.
  send(part, "SetSize", Value::array({Value::integer(90), Value::integer(20)}));
  rect = windows::window_params(control_hwnd(part))->rect;
  EXPECT_EQ(rect.width(), 90);
  send(part, "Destroy");
  // {-1, -1}: the control's natural size.
  const Value natural = make_part(Value::array({Value::integer(-1), Value::integer(-1)}));
  EXPECT_EQ(xy(size(natural)), (std::pair<int64_t, int64_t>{120, 28}));
  send(natural, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, DesignModeTogglesAreRecordedAndReachTheControl) {
  const Value part = make_part();
  send(part, "SetDesignMode", Value::logical(true));
  EXPECT_TRUE(control(part)->design_mode());
  EXPECT_TRUE(get(part, "DesignMode").as_log());
  send(part, "Hide");
  send(part, "SetDesignMode", Value::logical(false));
  EXPECT_FALSE(control(part)->design_mode());
  EXPECT_TRUE(send(part, "IsVisible").as_log());  // leaving design mode shows the part
  EXPECT_EQ(design_mode_log(part), (std::vector<bool>{true, false}));
  send(part, "Destroy");
}

TEST_F(ActiveXControlTest, ControlEventsReachCOMDefaultHandlerWithFreshWrappersAndTenSlots) {
  const Value part = make_part({}, part_class());
  auto item = std::make_shared<TestItem>("clicked");
  const uint32_t item_token = windows::com_token(item);
  const auto back = fire(part, 7, {windows::Variant(windows::ComPtr(item)), Value::logical(false), Value::str("x")});
  const auto& events = log(part, "Events");
  ASSERT_EQ(events.size(), 1u);
  const auto& args = events[0].as_array()->items;
  ASSERT_EQ(args.size(), 11u);
  EXPECT_EQ(args[0].as_int(), 7);
  ASSERT_TRUE(args[1].is_object());
  EXPECT_EQ(interface_of(args[1]), item_token);
  EXPECT_TRUE(get(args[1], "Owner").identical(part));
  EXPECT_EQ(get(args[1], "Name").as_str(), "clicked");
  EXPECT_FALSE(args[2].as_log());
  for (size_t i = 4; i < 11; ++i) EXPECT_TRUE(args[i].is_nil()) << i;
  // By-reference slots go back to the control; the wrapper stays the object.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].object, item);
  EXPECT_TRUE(back[1].value.as_log());
  EXPECT_EQ(back[2].value.as_str(), "changed");
  // A second event makes a fresh wrapper of the same object.
  fire(part, 8, {windows::Variant(windows::ComPtr(item))});
  const Value second = log(part, "Events")[1].as_array()->items[1];
  EXPECT_FALSE(second.identical(args[1]));
  EXPECT_EQ(interface_of(second), item_token);
  windows::com_release(item_token);
  send(part, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, SubscribedBlocksAndEventMethodsRunFromTheBaseHandler) {
  const Value part = make_part({}, part_class());
  auto seen = make<Cell>(Value());
  const Value block = make_block(
      [](Call& c) {
        c.captured()[0].as_ref()->set(c.arg(1));
        c.set(2, Value::integer(99));
        return Value::str("block");
      },
      "{|a, b| ...}", {ref_to(seen)});
  EXPECT_TRUE(send(part, "SubscribeEvent", 252, block).as_log());
  const auto back = fire(part, 252, {Value::str("url"), Value::integer(0)});
  EXPECT_EQ(seen->value.as_str(), "url");
  EXPECT_EQ(back[1].value.as_int(), 99);
  // 250 the control delivers as a call of BeforeNavigate2 with its own arguments.
  const auto cancel = fire(part, 250, {Value(), Value::str("http://x"), Value::logical(false)});
  const auto& nav = log(part, "Navigations");
  ASSERT_EQ(nav.size(), 1u);
  EXPECT_EQ(nav[0].as_array()->items.size(), 3u);
  EXPECT_TRUE(cancel[1].value.is_log() && cancel[1].value.as_log());
  // NIL removes the block.
  send(part, "SubscribeEvent", 252, Value());
  seen->value = Value();
  fire(part, 252, {Value::str("again")});
  EXPECT_TRUE(seen->value.is_nil());
  send(part, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, ASubscribedWindowMessageReachesHandleOSEventAndHandledComesBack) {
  const Value part = make_part({}, part_class());
  EXPECT_TRUE(send(part, "SubscribeOSEvent", 43).as_log());
  int below = 0;
  windows::push_message_proc(control_hwnd(part), [&](const windows::Message& m, const windows::NextProc& next) {
    if (m.msg == 43 || m.msg == 44) ++below;
    return next(m);
  });
  // The proc pushed last runs first: subscribe again so ours is above it.
  send(part, "SubscribeOSEvent", 44);
  const int32_t answer = windows::send_message({.hwnd = control_hwnd(part), .msg = 43, .wparam = 1, .lparam = 2});
  // A message nobody subscribed goes straight down.
  windows::send_message({.hwnd = control_hwnd(part), .msg = 45});
  const auto& os = log(part, "OSEvents");
  ASSERT_GE(os.size(), 1u);
  EXPECT_EQ(os[0].as_array()->items[0].as_int(), 43);
  EXPECT_EQ(os[0].as_array()->items[1].as_int(), 1);
  EXPECT_EQ(os[0].as_array()->items[2].as_int(), 2);
  EXPECT_EQ(answer, 5);
  EXPECT_EQ(below, 1);  // the default ran once, inside HandleOSEvent
  send(part, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, TheHostPlacesThePartUnlessInPlaceSitePosRectChangeAnswersOne) {
  const Value part = make_part({}, part_class());
  request_pos_rect(part, 5, 6, 70, 30);
  EXPECT_EQ(xy(size(part)), (std::pair<int64_t, int64_t>{70, 30}));
  EXPECT_EQ(xy(send(part, "CurrentPos")), (std::pair<int64_t, int64_t>{5, 6}));
  put(part, "RectAnswer", Value::integer(1));
  request_pos_rect(part, 0, 0, 10, 10);
  EXPECT_EQ(xy(size(part)), (std::pair<int64_t, int64_t>{70, 30}));
  EXPECT_EQ(log(part, "Rects").size(), 2u);
  send(part, "Destroy");
}

// The control's request reaches the part's InPlaceSitePosRectChange with the
// rectangle in the part's coordinates: offsets from the window's corner as
// they are, y turned to count from the bottom (a bar growing downward keeps
// its top edge, so its position comes down).
TEST_F(ActiveXControlTest, TheControlsRequestReachesInPlaceSitePosRectChange) {
  using P = std::pair<int64_t, int64_t>;
  struct Case {
    const char* what;
    windows::ControlRect asked;
    Value answer;
    bool given;
    P pos, size;  // the part's afterwards
  };
  const Case cases[] = {
      {"taller, the top edge kept", {0, 0, 200, 60}, Value(), true, {10, 280}, {200, 60}},
      {"moved right and up", {5, -4, 205, 36}, Value::integer(0), true, {15, 304}, {200, 40}},
      {"the part keeps itself", {0, 0, 300, 90}, Value::integer(1), false, {10, 300}, {200, 40}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Value part = make_part(Value::array({Value::integer(200), Value::integer(40)}), part_class());
    send(part, "SetPos", Value::array({Value::integer(10), Value::integer(300)}));
    put(part, "RectAnswer", k.answer);
    EXPECT_EQ(control(part)->ask(k.asked), k.given);
    ASSERT_EQ(log(part, "Rects").size(), 1u);
    const auto& args = log(part, "Rects")[0].as_array()->items;
    EXPECT_EQ(xy(args[0]), (P{10 + k.asked.left, 300 + 40 - k.asked.bottom}));
    EXPECT_EQ(xy(args[1]), (P{k.asked.width(), k.asked.height()}));
    EXPECT_EQ(xy(send(part, "CurrentPos")), k.pos);
    EXPECT_EQ(xy(size(part)), k.size);
    const auto control_window = windows::window_params(control_hwnd(part));
    EXPECT_EQ((P{control_window->rect.width(), control_window->rect.height()}), k.size) << "the control's window follows";
    send(part, "Destroy");
  }
  // A rectangle turned inside out, or a control no longer hosted, asks nothing.
  const Value part = make_part({}, part_class());
  TestControl* t = control(part);
  EXPECT_FALSE(t->ask({0, 0, -5, 10}));
  EXPECT_TRUE(get(part, "Rects").is_nil());
  auto kept = std::dynamic_pointer_cast<TestControl>(windows::com_object(interface_of(part)));
  send(part, "Destroy");
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->ask({0, 0, 10, 10}));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, LoadFromStreamAnswersFalseOnFailure) {
  const Value part = make_part();
  EXPECT_TRUE(send(part, "LoadFromStream", "TEST:restored").as_log());
  EXPECT_EQ(send(part, "Caption").as_str(), "restored");
  EXPECT_FALSE(send(part, "LoadFromStream", "garbage").as_log());
  send(part, "Destroy");
  EXPECT_FALSE(send(part, "LoadFromStream", "TEST:late").as_log());
  EXPECT_EQ(errors().count(), 0u);
}

// A key typed while the part has the focus reaches the control as its window
// messages, with exactly its modifier keys held down while they are
// delivered; the site hook sees each message and the modifiers (1 Shift,
// 2 Ctrl, 4 Alt) first, and may keep the key from the control. The part's
// own Keyboard, which runs after, sends the control nothing more.
TEST_F(ActiveXControlTest, KeysGoToTheControlWithTheirModifiersThroughControlSiteKeyboard) {
  const Value part = make_part({}, part_class());
  struct Got {
    uint32_t msg, wparam, lparam;
    bool shift, ctrl, alt;
    bool operator==(const Got&) const = default;
  };
  std::vector<Got> got;
  windows::push_message_proc(control_hwnd(part), [&](const windows::Message& m, const windows::NextProc& next) {
    if (m.msg >= 0x0100 && m.msg <= 0x0106)
      got.push_back({m.msg, m.wparam, m.lparam, windows::key_down(windows::kVkShift),
                     windows::key_down(windows::kVkControl), windows::key_down(windows::kVkMenu)});
    return next(m);
  });
  constexpr uint32_t kDown = 0x0100, kChar = 0x0102, kSysDown = 0x0104, kAlt = 1u << 29 | 1;
  const struct {
    const char* what;
    int64_t key;
    std::vector<Got> messages;
    int64_t site_modifiers;  // the fourth argument the site hook got; -1 when it was not asked
  } cases[] = {
      {"a character", 'a', {{kChar, 'a', 1, false, false, false}}, 0},
      {"a virtual key", 65536 + 37, {{kDown, 37, 1, false, false, false}}, 0},
      {"Shift+Left", 196645, {{kDown, 37, 1, true, false, false}}, 1},
      {"Ctrl+Home", 589860, {{kDown, 36, 1, false, true, false}}, 2},
      {"Ctrl+Shift+End", 720931, {{kDown, 35, 1, true, true, false}}, 3},
      {"Alt+Left", 327717, {{kSysDown, 37, kAlt, false, false, true}}, 4},
      {"Enter", 13, {{kDown, 13, 1, false, false, false}, {kChar, 13, 1, false, false, false}}, 0},
      {"Esc", 27, {{kDown, 27, 1, false, false, false}, {kChar, 27, 1, false, false, false}}, 0},
      {"Ctrl+A, a letter typed with Ctrl", 1, {{kDown, 'A', 1, false, true, false}, {kChar, 1, 1, false, true, false}}, 2},
      {"Ctrl+Backspace", 524415, {{kDown, 8, 1, false, true, false}, {kChar, 127, 1, false, true, false}}, 2},
      {"Tab, which the site takes with its character", 9, {}, 0},
      {"Shift+Tab likewise", 131081, {}, 1},
      {"Ctrl+Tab likewise", 589833, {}, 2},
      {"no key at all", event::keyboard, {}, -1},
  };
  windows::set_key_down(windows::kVkShift, true);  // held before: the key's own state counts, then comes back
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    got.clear();
    slot(part, "SiteKeys") = Value();
    type_keys(part, {k.key});
    EXPECT_EQ(got, k.messages);
    const Value sites = get(part, "SiteKeys");
    if (k.site_modifiers < 0) {
      EXPECT_TRUE(sites.is_nil());
    } else {
      ASSERT_TRUE(sites.is_array());
      EXPECT_EQ(sites.as_array()->items.size(), std::max<size_t>(k.messages.size(), 1));
      for (const Value& site : sites.as_array()->items) EXPECT_EQ(site.as_array()->items[3].as_int(), k.site_modifiers);
    }
    EXPECT_TRUE(windows::key_down(windows::kVkShift));
    EXPECT_FALSE(windows::key_down(windows::kVkControl));
    got.clear();
    send(part, "Keyboard", Value::integer(k.key));
    EXPECT_TRUE(got.empty());
  }
  windows::set_key_down(windows::kVkShift, false);
  send(part, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, EventsForADestroyedPartAreDropped) {
  const Value part = make_part({}, part_class());
  TestControl* t = control(part);
  auto keep = std::dynamic_pointer_cast<TestControl>(object_of(part));
  send(part, "Destroy");
  keep->fire_event(1, {});  // the control was detached: nothing arrives
  EXPECT_TRUE(get(part, "Events").is_nil());
  (void)t;
  // A queued event reaches HandleEvent of a destroyed part as nothing.
  screen::post_app_event(event::keyboard, Value::integer('a'), Value(), part);
  EXPECT_EQ(pump_events(), 1);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ActiveXControlTest, LateBoundNamesReachTheHostedControl) {
  const Value part = make_part();
  put(part, "Caption", Value::str("on the control"));
  EXPECT_EQ(control(part)->field("Caption").value.as_str(), "on the control");
  const Value item = send(part, "Add", "one");
  EXPECT_TRUE(get(item, "Owner").identical(part));
  send(part, "Customize");
  EXPECT_EQ(control(part)->customized, 1);
  send(item, "Destroy");
  send(part, "Destroy");
  // Before Create (and after Destroy) there is no control: an object-state error.
  send(part, "Customize");
  EXPECT_EQ(errors().last_gen(), 104);
}

}  // namespace
}  // namespace cvn::automation::testing
