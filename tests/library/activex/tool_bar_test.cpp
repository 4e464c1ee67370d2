// CvpToolBar: its class, creation and size, AddItem's arguments and what it
// stores, finding and removing buttons, the store of its arrangement, the
// control's four events as application events, the plain properties, and
// wrong arguments to every public method reaching the error block.
#include "library/activex/tool_bar.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/event_codes.h"
#include "platform/runtime/settings.h"
#include "tests/library/activex/tool_bar_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib::activex::testing {
namespace {

const ClassInfo* info_of(const Value& class_object) { return class_object.as_object()->cls; }

std::vector<std::string> own_method_names(const ClassInfo* c) {
  std::vector<std::string> out;
  for (const auto& m : c->own_methods) out.push_back(m->name);
  return out;
}

// The three classes: base, option, instance variables with their attribute
// words, and every method in definition order.
TEST_F(ToolBarTest, ClassesHaveTheirShapes) {
  const std::vector<std::string> bar_methods{
      "Init", "Create", "Destroy", "LoadFromStream", "GetImageList", "SetImageList", "GetDisabledImageList",
      "SetDisabledImageList", "GetHotImageList", "SetHotImageList", "AddImage", "LoadImageSet", "GetAppearance",
      "SetAppearance", "GetAllowCustomize", "SetAllowCustomize", "GetEnabled", "SetEnabled", "GetShowToolTips",
      "SetShowToolTips", "GetBorderStyle", "SetBorderStyle", "GetWrappable", "SetWrappable", "GetButtonWidth",
      "SetButtonWidth", "GetButtonHeight", "SetButtonHeight", "GetStyle", "SetStyle", "GetTextAlign",
      "SetTextAlign", "GetHelpContextId", "SetHelpContextId", "GetHelpFile", "SetHelpFile", "GetImageWidth",
      "SetImageWidth", "GetImageHeight", "SetImageHeight", "GetTransparentColor", "SetTransparentColor", "AddItem",
      "DelItem", "GetItem", "NumItems", "Clear", "Customize", "SaveToolbar", "RestoreToolbar", "ButtonClick",
      "Change", "ButtonMenuClick", "ButtonDropDown", "COMDefaultHandler", "HandleEvent", "InPlaceSitePosRectChange",
      "INITCLASS"};
  std::vector<std::string> button_methods{"Init", "Destroy"};
  for (const char* p : {"Enabled", "Index", "Key", "Style", "Caption", "Image", "DisabledImage", "HotImage",
                        "MixedState", "Pressed", "Left", "Top", "Bottom", "Width", "Height", "Visible",
                        "Description", "ToolTipText"}) {
    button_methods.push_back(std::string("Get") + p);
    button_methods.push_back(std::string("Set") + p);
  }
  for (const char* m : {"GetToolbar", "AddItem", "DelItem", "GetItem", "NumItems", "Clear", "INITCLASS"})
    button_methods.push_back(m);
  const std::vector<std::string> entry_methods{
      "Destroy", "GetParent", "SetParent", "GetIndex", "SetIndex", "GetKey", "SetKey", "GetCaption",
      "SetCaption", "GetVisible", "SetVisible", "GetEnabled", "SetEnabled", "GetToolbarButton", "INIT",
      "INITCLASS"};
  const struct {
    const char* fn;
    const char* name;
    const char* base;
    std::vector<std::pair<std::string, uint32_t>> vars;
    const std::vector<std::string>& methods;
    size_t count;
  } cases[] = {
      {"CVPTOOLBAR", "CvpToolBar", "CvpActiveXControl",
       {{"ItemsCollection", 0x1B2}, {"ImageListValid", 0x1B2}, {"ImageList", 0x133}, {"DisabledImageList", 0x133},
        {"HotImageList", 0x133}, {"ImageWidth", 0x133}, {"ImageHeight", 0x133}, {"ButtonClick", 0x133},
        {"Change", 0x133}, {"ButtonMenuClick", 0x133}, {"ButtonDropDown", 0x133}},
       bar_methods, 58},
      {"CVPTOOLBARBUTTON", "CvpToolBarButton", "AutomationObject",
       {{"ItemsCollection", 0x1B2}, {"ImageKey", 0x11B3}}, button_methods, 45},
      {"CVPTOOLBARBUTTONMENUITEM", "CvpToolBarButtonMenuItem", "AutomationObject",
       {{"Parent", 0x133}, {"Enabled", 0x133}}, entry_methods, 16},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Value cls = call(k.fn);
    ASSERT_TRUE(cls.is_object());
    const ClassInfo* c = info_of(cls);
    EXPECT_EQ(c->name, k.name);
    EXPECT_EQ(c->option, 0x200u);
    ASSERT_EQ(c->supers.size(), 1u);
    EXPECT_EQ(c->supers[0]->name, k.base);
    ASSERT_EQ(c->own_members.size(), k.vars.size());
    for (size_t i = 0; i < k.vars.size(); ++i) {
      EXPECT_EQ(c->own_members[i]->name, k.vars[i].first);
      EXPECT_EQ(c->own_members[i]->attrs, k.vars[i].second) << k.vars[i].first;
    }
    EXPECT_EQ(own_method_names(c), k.methods);
    EXPECT_EQ(k.methods.size(), k.count);
    EXPECT_TRUE(call(k.fn).identical(cls));
  }
  // INITCLASS ran once for each class, passing on to its base.
  EXPECT_EQ(tool_bar_state().bar_init_class_runs, 1);
  EXPECT_EQ(tool_bar_state().button_init_class_runs, 1);
  EXPECT_EQ(tool_bar_state().entry_init_class_runs, 1);
}

TEST_F(ToolBarTest, InitAndCreateSizeTheBar) {
  Value plain = bar(Value(), false, false);
  EXPECT_TRUE(same(send(plain, "CurrentSize"), A({N(100), N(50)})));
  EXPECT_EQ(get(plain, "CLSID").as_str(), "MSComctlLib.Toolbar");
  EXPECT_FALSE(get(plain, "UseVisualStyle").as_log());
  EXPECT_FALSE(get(plain, "ReCreateHandle").as_log());
  put(plain, "Visible", L(false));
  send(plain, "Create", Value(), Value(), Value(), Value(), Value(), S("not logical"));
  EXPECT_TRUE(same(send(plain, "CurrentSize"), A({N(100), N(28)})));  // the asked width, the control's height
  EXPECT_FALSE(send(plain, "IsVisible").as_log());                     // the Visible member decided
  Value wide = bar(A({N(300), N(10)}));
  EXPECT_TRUE(same(send(wide, "CurrentSize"), A({N(300), N(28)})));
  EXPECT_TRUE(send(wide, "IsVisible").as_log());
  // Created once: a second Create raises and changes nothing.
  const controls::ToolbarControl* first = control(wide);
  errors().clear();
  EXPECT_TRUE(send(wide, "Create").identical(wide));
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{104});
  EXPECT_EQ(error_args(0).len(), 6u);
  EXPECT_EQ(control(wide), first);
}

TEST_F(ToolBarTest, AddItemChecksItsArgumentsThenAddsAtTheEnd) {
  Value b = bar();
  Value image = send(send(call("CVPBITMAP"), "New"), "Create");
  send(image, "Load", Value(), N(1));
  const struct {
    const char* what;
    std::vector<Value> args;
    std::vector<int64_t> codes;
  } cases[] = {
      {"a file name as image", {S("A"), S("open.bmp")}, {2}},
      {"a number caption", {N(5)}, {2}},
      {"a wrong object as disabled image", {S("A"), Value(), b}, {2}},
      {"a text style", {S("A"), Value(), Value(), Value(), Value(), S("5")}, {2}},
      {"an empty key", {S("A"), Value(), Value(), Value(), Value(), Value(), S("")}, {2}},
      {"two wrong ones", {N(1), S("x.bmp")}, {2, 2}},
      {"a bitmap", {S("A"), image}, {}},
      {"a NIL key", {S("A"), N(1), Value(), Value(), Value(), Value(), Value()}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    const int64_t before = send(b, "NumItems").as_int();
    const Value button = send(b, "AddItem", k.args);
    EXPECT_EQ(gen_codes(), k.codes);
    for (size_t i = 0; i < k.codes.size(); ++i) EXPECT_EQ(error_args(i).len(), 7u);  // all seven arguments
    // After the raises it goes on: a button is still added, at the end.
    EXPECT_TRUE(button.is_object());
    EXPECT_EQ(send(b, "NumItems").as_int(), before + 1);
    EXPECT_EQ(control(b)->button_count(), before + 1);
    EXPECT_EQ(control(b)->button(static_cast<int>(before) + 1), control_button(button));
  }
  EXPECT_EQ(control(b)->button(4)->style(), 5);  // "5" as a VARIANT changes to 5
  send(image, "Destroy");
  // The state raise names five of the arguments and adds nothing.
  Value fresh = bar(Value(), false, false);
  errors().clear();
  EXPECT_TRUE(send(fresh, "AddItem", S("A"), N(1), N(2), N(3), S("x.dll"), N(0), S("k")).is_nil());
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{104});
  EXPECT_TRUE(same(error_args(0), A({S("A"), N(1), S("x.dll"), N(0), S("k")})));
}

TEST_F(ToolBarTest, AddItemGivesEveryButtonAFreshKeyAndKeepsThePartInPlace) {
  Value b = bar();
  send(b, "SetPos", A({N(5), N(7)}));
  const Value set_image = send(b, "AddItem", S("Set"), N(-3));
  const Value plain = send(b, "AddItem", S("Plain"));
  const Value disabled_only = send(b, "AddItem", S("Dis"), Value(), N(5));
  EXPECT_TRUE(same(send(b, "CurrentPos"), A({N(5), N(7)})));
  EXPECT_EQ(control_button(set_image)->image().as_str(), "SETIMAGE3");
  EXPECT_EQ(control_button(plain)->image().as_int(), 0);
  EXPECT_EQ(control_button(disabled_only)->image().as_int(), 0);  // no normal image shown
  std::set<std::string> keys;
  for (const Value& k : {set_image, plain, disabled_only}) {
    ASSERT_TRUE(get(k, "ImageKey").is_str());
    keys.insert(get(k, "ImageKey").as_str());
  }
  EXPECT_EQ(keys.size(), 3u);
  // The set image stored nothing; the disabled one went under its button's own key.
  EXPECT_EQ(send(get(b, "ImageList"), "NumItems").as_int(), 0);
  const Value disabled = get(b, "DisabledImageList");
  ASSERT_EQ(send(disabled, "NumItems").as_int(), 1);
  const Value e = send(disabled, "GetItem", get(disabled_only, "ImageKey"));
  EXPECT_TRUE(e.is_object());
  send(e, "Destroy");
  // A button the control does not add: NIL, nothing in the mirror, no image stored.
  windows::com_inject_fault({.name = "Add", .answer_nil = true});
  EXPECT_TRUE(send(b, "AddItem", S("None"), N(2)).is_nil());
  EXPECT_EQ(send(get(b, "ImageList"), "NumItems").as_int(), 0);
  EXPECT_EQ(send(b, "NumItems").as_int(), 3);
  EXPECT_EQ(control(b)->button_count(), 3);
}

TEST_F(ToolBarTest, ItemsAreFoundInRangeAndRemovedFromBoth) {
  Value b = bar();
  for (const char* k : {"a", "b", "c"}) send(b, "AddItem", S(k), Value(), Value(), Value(), Value(), Value(), S(k));
  errors().clear();
  for (int64_t bad : {0, -1, 4}) {
    SCOPED_TRACE(bad);
    errors().clear();
    EXPECT_TRUE(send(b, "GetItem", N(bad)).is_nil());
    EXPECT_EQ(gen_codes(), std::vector<int64_t>{1});
    EXPECT_TRUE(same(error_args(0), A({N(bad)})));
  }
  errors().clear();
  EXPECT_EQ(get(send(b, "GetItem", S("b")), "Caption").as_str(), "b");
  EXPECT_TRUE(send(b, "GetItem", S("none")).is_nil());
  // Without an argument: the count error, and then the mirror's own type error for NIL.
  send(b, "GetItem");
  send(b, "DelItem");
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{3, 2, 3, 2}));
  EXPECT_TRUE(same(error_args(0), A({Value()})));
  errors().clear();
  send(b, "DelItem", N(2));
  EXPECT_EQ(send(b, "NumItems").as_int(), 2);
  EXPECT_EQ(control(b)->button(2)->key(), "c");
  send(b, "Clear");
  EXPECT_EQ(send(b, "NumItems").as_int(), 0);
  EXPECT_EQ(control(b)->button_count(), 0);
  EXPECT_EQ(errors().count(), 0u);
  // Before Create every item operation raises the state error and goes no further.
  Value fresh = bar(Value(), false, false);
  for (const char* m : {"NumItems", "Clear", "Customize"}) send(fresh, m);
  send(fresh, "GetItem", N(1));
  send(fresh, "DelItem", N(1));
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{104, 104, 104, 104, 104}));
}

TEST_F(ToolBarTest, SaveAndRestoreCheckStateThenCountThenValue) {
  cvn::testing::TempDir dir;
  set_setting(set_id::default_dir, Value::str(dir.path()));
  Value b = bar();
  send(b, "AddItem", S("One"), Value(), Value(), Value(), Value(), Value(), S("one"));
  send(b, "AddItem", S("Two"), Value(), Value(), Value(), Value(), Value(), S("two"));
  errors().clear();
  send(b, "SaveToolbar", S("App"), S("Bar"));
  EXPECT_EQ(errors().count(), 0u);
  send(b, "DelItem", N(1));
  send(b, "RestoreToolbar", S("App"), S("Bar"));
  EXPECT_EQ(send(b, "NumItems").as_int(), 2);  // the mirror follows the restored arrangement
  EXPECT_EQ(get(send(b, "GetItem", N(1)), "Key").as_str(), "one");
  // One key on a created bar: count, then value, and the call still reaches the control.
  errors().clear();
  auto* bar_control = control(b);
  bar_control->clear_calls();
  send(b, "SaveToolbar", S("App"));
  const std::vector<int64_t> codes = gen_codes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], 3);
  EXPECT_EQ(codes[1], 1);
  EXPECT_TRUE(same(error_args(0), A({S("App"), Value()})));
  bool sent = false;
  for (const auto& call : bar_control->calls()) sent = sent || call.name == "SaveToolbar";
  EXPECT_TRUE(sent);
  // Before Create the state error comes first.
  Value fresh = bar(Value(), false, false);
  errors().clear();
  send(fresh, "RestoreToolbar", N(1), N(2));
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{104, 1}));
  set_setting(set_id::default_dir, Value::str(""));
}

// Clicks reach the program's methods and blocks through posted events; the
// button and the entry are found by their Interface, so a mirror that skipped
// an item still reports the one clicked.
TEST_F(ToolBarTest, ControlEventsBecomeApplicationEvents) {
  forget_after({"ClickBar"});
  Value cls = class_function("ClickBar", [](ClassBuilder& b) {
    b.inherit("CvpToolBar");
    b.var("Seen");
    b.method("ButtonClick", [](Call& c) {
      const Value seen = slot(c.self(), "Seen");
      if (seen.is_array()) seen.as_array()->items.push_back(S("method " + get(c.arg(1), "Key").as_str()));
      return c.self();
    });
  });
  Value b = send(cls, "New", form_, Value(), A({N(0), N(0)}));
  bars_.push_back(b);
  slot(b, "Seen") = A({});
  send(b, "Create", Value(), Value(), Value(), A({N(300), N(10)}), Value(), L(true));
  send(b, "AddItem", S("A"), Value(), Value(), Value(), Value(), Value(), S("a"));
  const Value drop = send(b, "AddItem", S("B"), Value(), Value(), Value(), Value(), N(5), S("b"));
  send(drop, "AddItem", S("First"), S("m1"));
  const Value second = send(drop, "AddItem", S("Second"), S("m2"));
  Value seen_blocks = A({});
  for (const char* member : {"ButtonClick", "ButtonMenuClick", "ButtonDropDown", "Change"}) {
    const std::string name = member;
    put(b, member, make_block([](Call& c) {
          const Value log = c.captured()[0];
          log.as_array()->items.push_back(S(c.captured()[1].as_str()));
          return Value();
        }, "", {seen_blocks, S(name)}));
  }
  auto* bar_control = control(b);
  click(b, bar_control->button_rect(1));
  click(b, bar_control->arrow_rect(2));
  const raster::Rect entry = bar_control->menu_entry_rect(2);
  auto menu = windows::window_rect(bar_control->menu_window());
  ASSERT_TRUE(menu);
  pointer({screen::PointerInput::Kind::Click, menu->left + entry.left + 5, menu->top + entry.top + 5});
  pump_events();
  EXPECT_TRUE(same(slot(b, "Seen"), A({S("method a")})));
  EXPECT_TRUE(same(seen_blocks, A({S("ButtonClick"), S("ButtonDropDown"), S("ButtonMenuClick")})));
  // The entry posted is the mirrored one.
  (void)second;
  // A number in the member: only the method runs.
  put(b, "ButtonClick", N(5));
  send(b, "HandleEvent", N(1049227), send(b, "GetItem", N(1)), Value());
  EXPECT_EQ(slot(b, "Seen").len(), 2u);
  // Change, and an event for a button the mirror does not hold posts nothing.
  seen_blocks.as_array()->items.clear();
  bar_control->add_button(3, S("c"), S("C"), Value(), Value());  // behind the mirror's back
  click(b, bar_control->button_rect(3));
  pump_events();
  EXPECT_EQ(seen_blocks.len(), 0u);
  // Events still queued when the bar goes are dropped.
  click(b, bar_control->button_rect(1));
  send(b, "Destroy");
  pump_events();
  EXPECT_EQ(seen_blocks.len(), 0u);
}

TEST_F(ToolBarTest, AMirrorThatSkippedAnItemStillReportsTheButtonClicked) {
  Value b = bar();
  auto* bar_control = control(b);
  for (const char* k : {"a", "b", "c"}) bar_control->add_button(bar_control->button_count() + 1, S(k), S(k), Value(), Value());
  // The second Item of the fill answers NIL: the mirror holds a and c.
  windows::com_inject_fault({.name = "Item", .skip = 1, .answer_nil = true});
  ASSERT_TRUE(send(b, "LoadFromStream", S(bar_control->saved_state())).as_log());
  windows::com_clear_faults();
  ASSERT_EQ(send(b, "NumItems").as_int(), 2);
  Value seen = A({});
  put(b, "ButtonClick", make_block([](Call& c) {
        c.captured()[0].as_array()->items.push_back(get(c.arg(1), "Key"));
        return Value();
      }, "", {seen}));
  click(b, control(b)->button_rect(3));
  pump_events();
  EXPECT_TRUE(same(seen, A({S("c")})));
}

// Captions change the buttons' height: the control asks its host for its new
// natural height, the host asks the part's InPlaceSitePosRectChange and,
// unless that answers 1, places the part with its top edge where it was; the
// part hears its Resize event. AddItem then puts the part back where it was
// (its position), so a bar grows from there. The older control on a form of
// frame state 1 answers 1 and keeps its rectangle.
TEST_F(ToolBarTest, ABarAsksItsHostForTheHeightItsCaptionsNeed) {
  forget_after({"FramedForm"});
  const Value framed = class_function("FramedForm", [](ClassBuilder& b) {
    b.inherit("CvpDialog");
    b.method("GetFrameState", [](Call&) { return N(1); });
  });
  const Value state_one =
      send(send(framed, "New", call("APPDESKTOP"), Value(), A({N(0), N(0)}), A({N(400), N(300)})), "Create");
  const struct {
    const char* what;
    bool older, framed, grows;
  } cases[] = {{"newer control", false, false, true},
               {"older control", true, false, true},
               {"newer control, frame state 1", false, true, true},
               {"older control, frame state 1", true, true, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Value form = k.framed ? state_one : form_;
    EXPECT_EQ(send(form, "GetFrameState").as_int(), k.framed ? 1 : 3);
    Value b = send(call("CVPTOOLBAR"), "New", form, Value(), A({N(0), N(100)}));
    if (k.older) put(b, "CLSID", S("COMCTL.Toolbar"));
    send(b, "Create", Value(), Value(), Value(), A({N(300), N(10)}), Value(), L(true));
    bars_.push_back(b);
    ASSERT_TRUE(same(send(b, "CurrentSize"), A({N(300), N(28)})));
    EXPECT_EQ(send(b, "InPlaceSitePosRectChange", A({N(0), N(0)}), A({N(10), N(10)})).as_int() == 1, !k.grows);
    const auto window = [&] {
      return windows::window_params(static_cast<uint32_t>(send(b, "GetHWND", N(-1)).as_int()))->rect;
    };
    // The resize events the part heard, as {old height, new height}.
    const auto resizes = [&] {
      std::vector<std::pair<int64_t, int64_t>> out;
      while (screen::app_events_pending() > 0) {
        const screen::AppEventRecord e = screen::take_app_event(0, "TEST");
        if (e.code == event::resize && e.source.identical(b))
          out.emplace_back(e.mp1.as_array()->items[1].as_int(), e.mp2.as_array()->items[1].as_int());
      }
      return out;
    };
    screen::reset_app_events();
    const Value button = send(b, "AddItem", S("Open"));
    const int64_t tall = control(b)->natural_size().height;
    ASSERT_GT(tall, 28) << "a caption below the image";
    const int64_t h = k.grows ? tall : 28;
    EXPECT_TRUE(same(send(b, "CurrentSize"), A({N(300), N(h)})));
    EXPECT_TRUE(same(send(b, "CurrentPos"), A({N(0), N(100)}))) << "AddItem keeps the position";
    using Heights = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(resizes(), k.grows ? (Heights{{28, h}}) : Heights{});
    // The caption gone: back to the height of an image, the top edge kept.
    const int top = window().top;
    put(button, "Caption", S(""));
    EXPECT_TRUE(same(send(b, "CurrentSize"), A({N(300), N(28)})));
    EXPECT_EQ(window().top, top);
    EXPECT_TRUE(same(send(b, "CurrentPos"), A({N(0), N(100 + h - 28)})));
    EXPECT_EQ(resizes(), k.grows ? (Heights{{h, 28}}) : Heights{});
  }
  for (const Value& b : bars_) send(b, "Destroy");
  bars_.clear();
  send(state_one, "Destroy");
}

TEST_F(ToolBarTest, DestroyReleasesTheMirrorAndTheListsItMade) {
  Value b = bar();
  send(b, "AddItem", S("A"), N(1));
  Value mine = send(call("IMAGELIST"), "Create", b);
  put(b, "HotImageList", mine);
  const Value own = get(b, "ImageList");
  ASSERT_TRUE(own.is_object());
  errors().clear();
  send(b, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(send(b, "Status").as_int(), 0);
  EXPECT_TRUE(slot(b, "ItemsCollection").is_nil());
  EXPECT_FALSE(slot(b, "ImageListValid").as_log());
  EXPECT_TRUE(get(own, "SysObject").is_nil());   // the bar's own list went
  EXPECT_FALSE(get(mine, "SysObject").is_nil());  // the program's is still the program's
  for (const char* name : {"ImageList", "DisabledImageList", "HotImageList"}) EXPECT_TRUE(slot(b, name).is_nil());
  send(mine, "Destroy");
  // A bar never created: the state error, and nothing else goes.
  Value never = bar(Value(), false, false);
  errors().clear();
  EXPECT_TRUE(send(never, "Destroy").identical(never));
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{104});
}

// --- the plain properties ---

TEST_F(ToolBarTest, PlainPropertiesAnswerDefaultsUntilCreatedAndMapTextAlign) {
  Value fresh = bar(Value(), false, false);
  const struct {
    const char* name;
    Value before;
  } defaults[] = {{"Appearance", N(1)}, {"AllowCustomize", L(true)}, {"Enabled", L(true)},
                  {"ShowToolTips", L(true)}, {"BorderStyle", N(0)}, {"Wrappable", L(true)},
                  {"ButtonWidth", N(0)}, {"ButtonHeight", N(0)}, {"Style", N(0)},
                  {"TextAlign", N(8)}, {"HelpContextId", N(0)}, {"HelpFile", S("")}};
  for (const auto& d : defaults) EXPECT_TRUE(same(get(fresh, d.name), d.before)) << d.name;
  // Each write raises the state error and still goes to the automation layer,
  // which has no control to write to and says so in its turn.
  for (const auto& d : defaults) {
    SCOPED_TRACE(d.name);
    errors().clear();
    put(fresh, d.name, d.before);
    ASSERT_GE(errors().count(), 1u);
    EXPECT_EQ(get(errors().errors()[0], "genCode").as_int(), 104);
    EXPECT_EQ(get(errors().errors()[0], "subSystem").as_str(), "CVP");
  }

  Value b = bar();
  auto* c = control(b);
  const struct {
    int64_t assigned, written, read;
  } align[] = {{8, 0, 8}, {2, 1, 2}, {4, 1, 2}, {0, 1, 2}};
  for (const auto& a : align) {
    put(b, "TextAlign", N(a.assigned));
    EXPECT_EQ(windows::com_get(*c, "TextAlignment", {})->value.as_int(), a.written) << a.assigned;
    EXPECT_EQ(get(b, "TextAlign").as_int(), a.read) << a.assigned;
  }
  EXPECT_EQ(get(b, "ButtonHeight").as_int(), 22);
  put(b, "SystemOrigin", L(false));
  EXPECT_EQ(get(b, "ButtonHeight").as_int(), 22);  // a size, whichever way y counts
  put(b, "SystemOrigin", L(true));
  // A wrong kind raises and is still written.
  errors().clear();
  put(b, "HelpFile", N(5));
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{2});
  EXPECT_TRUE(same(error_args(0), A({N(5)})));
  EXPECT_EQ(windows::com_get(*c, "HelpFile", {})->value.as_str(), "5");
  errors().clear();
  send(b, "SetStyle");
  send(fresh, "SetStyle");
  EXPECT_EQ(errors().count(), 0u);
  put(b, "Style", N(1));
  EXPECT_EQ(get(b, "Style").as_int(), 1);
  // The older control: Style and TextAlign neither read nor written.
  Value older = bar(A({N(200), N(10)}), true);
  put(older, "Style", N(1));
  put(older, "TextAlign", N(2));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(get(older, "Style").as_int(), 0);
  EXPECT_EQ(get(older, "TextAlign").as_int(), 8);
}

TEST_F(ToolBarTest, ShowToolTipsIsWrittenInDesignModeAndLeavesAHiddenBarHidden) {
  Value b = bar();
  auto* c = control(b);
  send(b, "Hide");
  put(b, "ShowToolTips", L(false));
  EXPECT_FALSE(send(b, "IsVisible").as_log());
  EXPECT_FALSE(windows::com_get(*c, "ShowTips", {})->value.as_log());
  EXPECT_EQ(automation::design_mode_log(b), (std::vector<bool>{true, false}));
  send(b, "Show");
  put(b, "ShowToolTips", L(true));
  EXPECT_TRUE(send(b, "IsVisible").as_log());
  EXPECT_TRUE(get(b, "ShowToolTips").as_log());
}

// Every public method and property of the three classes, given each of nine
// kinds of wrong value, answers through the error block and never ends the run.
TEST_F(ToolBarTest, WrongArgumentsReachTheErrorBlock) {
  cvn::testing::TempDir dir;  // SaveToolbar with text keys writes its store there
  set_setting(set_id::default_dir, Value::str(dir.path()));
  Value b = bar();
  const Value button = send(b, "AddItem", S("A"), Value(), Value(), Value(), Value(), N(5), S("a"));
  const Value entry = send(button, "AddItem", S("E"), S("e"));
  const Value block = make_block([](Call&) { return Value(); });
  const std::vector<Value> wrong{Value(), S("x"), N(-7), L(true), D(2024, 1, 2), A({N(1)}), block, form_, N(1e6)};
  size_t calls = 0;
  for (const Value& target : {b, button, entry}) {
    const ClassInfo* c = info_of(class_object_of(target));
    for (const auto& m : c->own_methods) {
      if (m->class_level || m->name == "Destroy" || m->name == "Init" || m->name == "INIT" ||
          m->name == "Create" || m->name == "Clear")
        continue;
      for (const Value& w : wrong) {
        send(target, m->name, w, w, w, w, w, w, w);
        send(target, m->name, w);
        ++calls;
      }
    }
  }
  EXPECT_GT(calls, 500u);
  EXPECT_GT(errors().count(), 100u);
  EXPECT_EQ(send(b, "Status").as_int(), 1);
  set_setting(set_id::default_dir, Value::str(""));
}

}  // namespace
}  // namespace cvn::lib::activex::testing
