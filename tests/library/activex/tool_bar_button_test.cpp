// CvpToolBarButton and CvpToolBarButtonMenuItem: their properties live and
// not live, the order of their checks, Height and Bottom as sizes and edges,
// the menu operations and their mirror, and the entries' own state.
#include <gtest/gtest.h>

#include "library/activex/tool_bar.h"
#include "tests/library/activex/tool_bar_fixture.h"

namespace cvn::lib::activex::testing {
namespace {

Value added(const Value& bar, const char* key, Value image = Value(), Value style = Value()) {
  return send(bar, "AddItem", S(key), image, Value(), Value(), Value(), style, S(key));
}

TEST_F(ToolBarTest, ButtonPropertiesFollowTheControlOnlyWhileLive) {
  const struct {
    const char* name;
    Value not_live, written;
    const char* control;  // the control button's property
    Value control_value;  // what the control holds after the write
  } rows[] = {
      {"Enabled", L(true), L(false), "Enabled", L(false)},
      {"Key", Value(), S("k2"), "Key", S("k2")},
      {"Style", N(0), N(1), "Style", N(1)},
      {"Caption", S(""), S("Save"), "Caption", S("Save")},
      {"MixedState", N(0), L(true), "MixedState", L(true)},
      {"Pressed", L(false), L(true), "Value", N(1)},
      {"Left", N(0), N(40), "Left", N(40)},
      {"Top", N(0), N(3), "Top", N(3)},
      {"Width", N(0), N(30), "Width", N(30)},
      {"Height", N(0), N(20), "Height", N(20)},
      {"Visible", N(0), L(false), "Visible", L(false)},
      {"Description", S(""), S("what"), "Description", S("what")},
      {"ToolTipText", S(""), S("tip"), "ToolTipText", S("tip")},
  };
  // Not live: a wrapper without owner answers the defaults; writes raise the state error.
  Value loose = send(call("CVPTOOLBARBUTTON"), "New");
  for (const auto& r : rows) EXPECT_TRUE(same(get(loose, r.name), r.not_live)) << r.name;
  EXPECT_TRUE(get(loose, "Index").as_int() == -1);
  EXPECT_TRUE(get(loose, "Bottom").as_int() == 0);
  for (const char* image : {"Image", "DisabledImage", "HotImage", "Toolbar"}) EXPECT_TRUE(get(loose, image).is_nil());
  // Each write raises the state error and still goes on to the automation
  // layer, which has no object to write to and raises in its turn.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    errors().clear();
    put(loose, r.name, r.written);
    ASSERT_GE(errors().count(), 1u);
    EXPECT_EQ(get(errors().errors()[0], "genCode").as_int(), 104);
    EXPECT_EQ(get(errors().errors()[0], "subSystem").as_str(), "CVP");
    EXPECT_TRUE(same(error_args(0), A({r.written})));
  }
  // Without an argument an ASSIGN does nothing, live or not.
  errors().clear();
  send(loose, "SetCaption");
  EXPECT_EQ(errors().count(), 0u);

  Value b = bar();
  Value button = added(b, "k");
  auto cb = control_button(button);
  ASSERT_TRUE(cb);
  EXPECT_TRUE(get(button, "Toolbar").identical(b));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    put(button, r.name, r.written);
    EXPECT_TRUE(same(windows::com_get(*cb, r.control, {})->value, r.control_value));
    EXPECT_TRUE(same(get(button, r.name), r.written));
  }
  EXPECT_EQ(errors().count(), 0u);
  // A control key "" reads NIL; Key takes any value.
  put(button, "Key", S(""));
  EXPECT_TRUE(get(button, "Key").is_nil());
  put(button, "Key", N(5));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(cb->key(), "5");
  // Value 2 is not pressed.
  windows::com_put(*cb, "Value", {}, Value::integer(2));
  EXPECT_FALSE(get(button, "Pressed").as_log());
  put(button, "Pressed", L(false));
  EXPECT_EQ(windows::com_get(*cb, "Value", {})->value.as_int(), 0);
  // Count, type, state, then the write: a number caption raises and is still written.
  errors().clear();
  put(button, "Caption", N(5));
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{2});
  EXPECT_TRUE(same(error_args(0), A({N(5)})));
  EXPECT_EQ(cb->caption(), "5");
  // Height is the height and Bottom is Top + Height under either origin.
  put(button, "Visible", L(true));
  put(button, "Height", N(22));
  put(button, "Top", N(2));
  for (bool origin : {true, false}) {
    put(b, "SystemOrigin", L(origin));
    EXPECT_EQ(get(button, "Height").as_int(), 22);
    EXPECT_EQ(get(button, "Bottom").as_int(), 24);
    put(button, "Bottom", N(30));
    EXPECT_EQ(get(button, "Top").as_int(), 8);
    EXPECT_EQ(get(button, "Bottom").as_int(), 30);
    put(button, "Top", N(2));
  }
  // Once the bar is gone the button answers the defaults again.
  send(b, "Destroy");
  EXPECT_TRUE(get(button, "Enabled").as_log());
  EXPECT_EQ(get(button, "Index").as_int(), -1);
}

TEST_F(ToolBarTest, MenuOperationsNeedALiveDropDownButton) {
  Value b = bar();
  Value plain = added(b, "p");
  Value drop = added(b, "d", Value(), N(5));
  errors().clear();
  send(plain, "AddItem", S("Cap"), S("key"));
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{104});
  EXPECT_TRUE(same(error_args(0), A({S("key"), S("Cap")})));  // key first
  errors().clear();
  send(drop, "AddItem", S("Cap"), S(""));
  send(drop, "AddItem", N(5), S("k5"));
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{2, 2}));
  EXPECT_TRUE(same(error_args(0), A({S(""), S("Cap")})));
  errors().clear();
  const Value first = send(drop, "AddItem", S("First"), S("f"));
  const Value unnamed = send(drop, "AddItem", Value(), Value());
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(unnamed.is_object());
  EXPECT_TRUE(send(first, "IsDerivedFrom", S("CvpToolBarButtonMenuItem")).as_log());
  auto cb = control_button(drop);
  // The control holds the entries after the two added by the wrong calls above.
  EXPECT_EQ(send(drop, "NumItems").as_int(), static_cast<int64_t>(cb->menus().size()));
  EXPECT_TRUE(send(drop, "GetItem", S("f")).identical(first));
  EXPECT_TRUE(send(drop, "GetItem", N(send(drop, "NumItems").as_int())).identical(unnamed));
  // Without an argument: the count error, and then the mirror's own type error for NIL.
  send(drop, "GetItem");
  send(drop, "DelItem");
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{3, 2, 3, 2}));
  EXPECT_TRUE(same(error_args(0), A({Value()})));
  EXPECT_EQ(get(errors().errors()[1], "subSystem").as_str(), "BASE");
  errors().clear();
  send(drop, "DelItem", S("f"));
  EXPECT_EQ(send(drop, "NumItems").as_int(), static_cast<int64_t>(cb->menus().size()));
  EXPECT_TRUE(send(drop, "GetItem", S("f")).is_nil());
  // Destroy empties the mirror; the wrapper goes on working.
  send(drop, "Destroy");
  EXPECT_EQ(send(drop, "NumItems").as_int(), 0);
  EXPECT_EQ(get(drop, "Style").as_int(), 5);
  send(drop, "Clear");
  EXPECT_TRUE(cb->menus().empty());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ToolBarTest, MenuEntriesAreLiveWhileTheirBarIs) {
  Value b = bar();
  Value drop = added(b, "d", Value(), N(5));
  Value other = added(b, "o", Value(), N(5));
  Value entry = send(drop, "AddItem", S("Text"), S("key"));
  const struct {
    const char* name;
    Value not_live, written;
  } rows[] = {{"Index", N(-1), N(1)}, {"Key", Value(), N(7)}, {"Caption", S(""), S("New")},
              {"Visible", N(0), L(false)}, {"Enabled", L(true), L(false)}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    put(entry, r.name, r.written);
    if (std::string(r.name) != "Key") { EXPECT_TRUE(same(get(entry, r.name), r.written)); }
  }
  EXPECT_EQ(get(entry, "Key").as_str(), "7");
  put(entry, "Caption", S(""));
  EXPECT_EQ(control_button(drop)->menus()[0]->text(), "");
  EXPECT_TRUE(get(entry, "Parent").is_nil());
  EXPECT_TRUE(get(entry, "ToolbarButton").identical(drop));
  errors().clear();
  put(entry, "Caption", N(3));
  put(entry, "Parent", S("not a button"));  // raised, then still written: the control refuses it
  ASSERT_EQ(gen_codes().size(), 3u);
  EXPECT_EQ(gen_codes()[0], 2);
  EXPECT_EQ(gen_codes()[1], 2);
  EXPECT_EQ(get(errors().errors()[2], "subSystem").as_str(), "MVCOM");
  EXPECT_EQ(get(entry, "Caption").as_str(), "3");
  errors().clear();
  put(entry, "Parent", other);
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(get(entry, "Parent").identical(other));
  EXPECT_EQ(control_button(other)->menus().size(), 1u);
  EXPECT_TRUE(send(entry, "Destroy").identical(entry));
  EXPECT_EQ(get(entry, "Caption").as_str(), "3");
  // Without a bar the entry answers its defaults and refuses writes.
  send(b, "Destroy");
  for (const auto& r : rows) EXPECT_TRUE(same(get(entry, r.name), r.not_live)) << r.name;
  errors().clear();
  put(entry, "Caption", S("x"));
  EXPECT_EQ(gen_codes(), std::vector<int64_t>{104});
  // A new entry without a wrapped object.
  Value loose = send(call("CVPTOOLBARBUTTONMENUITEM"), "New");
  for (const auto& r : rows) EXPECT_TRUE(same(get(loose, r.name), r.not_live)) << r.name;
  EXPECT_TRUE(get(loose, "Parent").is_nil());
  EXPECT_TRUE(get(loose, "ToolbarButton").is_nil());
}

}  // namespace
}  // namespace cvn::lib::activex::testing
