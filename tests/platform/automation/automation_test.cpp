// AutomationObject over OLE pictures: a wrapper takes over one reference,
// Interface is the token, late-bound reads reach the picture's properties,
// Destroy (or the wrapper going) gives the reference back once, and at the
// last one an owning picture destroys its icon. Every test ends with the live
// handles back at its baseline.
#include "platform/automation/automation.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/structs.h"
#include "tests/platform/windows/windows_fixture.h"

namespace cvn::automation {
namespace {

using windows::HandleKind;

class AutomationTest : public windows::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    install_automation();
  }
  // A 12 x 10 icon and an owning picture of it: {icon, token}.
  static std::pair<uint32_t, uint32_t> picture() {
    windows::ico::IconImage im{12, 10, 32, std::vector<uint32_t>(120, 0xFF336699), std::vector<uint8_t>(120, 0)};
    const uint32_t icon = windows::create_icon(im);
    std::string desc(20, '\0'), iid(16, '\0');
    windows::write_u32(desc, 0, 20);
    windows::write_u32(desc, 4, 3);
    windows::write_u32(desc, 8, icon);
    windows::write_u32(iid, 0, 0x00020400);
    iid[8] = static_cast<char>(0xC0);
    iid[15] = 0x46;
    auto out = make<Cell>(Value::integer(0));
    api("OLEAUT32", "OleCreatePictureIndirect", {Value::str(desc), Value::str(iid), Value::logical(true), ref_to(out)});
    return {icon, static_cast<uint32_t>(out->value.as_int())};
  }
  static Value wrapper(uint32_t token) {
    return send(send(call_function("AUTOMATIONOBJECT", {}), "New"), "Create", static_cast<int64_t>(token));
  }
};

TEST_F(AutomationTest, PropertiesOfAPictureAreReadLate) {
  const auto [icon, token] = picture();
  ASSERT_NE(token, 0u);
  const Value o = wrapper(token);
  ASSERT_TRUE(o.is_object());
  EXPECT_TRUE(is_derived_from(o, call_function("AUTOMATIONOBJECT", {})));
  EXPECT_EQ(get(o, "Interface").as_int(), token);
  EXPECT_EQ(interface_of(o), token);
  // As members and as sends without arguments, in any case.
  EXPECT_EQ(get(o, "Type").as_int(), 3);
  EXPECT_EQ(send(o, "handle").as_int(), icon);
  EXPECT_EQ(get(o, "WIDTH").as_int(), 318);  // 12 pixels in HIMETRIC
  EXPECT_EQ(get(o, "Height").as_int(), 265);
  EXPECT_EQ(errors().count(), 0u);
  // What the picture has not is not understood.
  get(o, "Render");
  EXPECT_EQ(errors().last_gen(), gen::no_member);
  send(o, "Render", 1, 2);
  EXPECT_EQ(errors().last_gen(), gen::no_method);
  // A read-only property refuses the write: a failed call.
  put(o, "Type", Value::integer(1));
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kMemberNotFound);
  EXPECT_EQ(get(o, "Type").as_int(), 3);
  send(o, "Destroy");
  EXPECT_FALSE(windows::icon_image(icon));  // the owning picture took its icon along
}

TEST_F(AutomationTest, EachWrapperGivesItsReferenceBackOnce) {
  const auto [icon, token] = picture();
  windows::com_add_ref(token);  // a second reference for a second wrapper
  const Value a = wrapper(token), b = wrapper(token);
  EXPECT_EQ(get(a, "Interface").as_int(), get(b, "Interface").as_int());
  EXPECT_EQ(windows::com_ref_count(token), 2u);
  EXPECT_TRUE(send(a, "Destroy").is_nil());
  send(a, "Destroy");  // twice: released once
  EXPECT_EQ(windows::com_ref_count(token), 1u);
  EXPECT_EQ(get(a, "Interface").as_int(), 0);
  EXPECT_TRUE(windows::icon_image(icon));
  // A destroyed wrapper reaches nothing.
  errors().clear();
  EXPECT_TRUE(get(a, "Type").is_nil());
  EXPECT_EQ(errors().last_gen(), gen::object_state);
  send(b, "Destroy");
  EXPECT_FALSE(windows::icon_image(icon));
  EXPECT_FALSE(windows::com_object(token));
}

TEST_F(AutomationTest, AWrapperThatGoesWithoutDestroyReleasesToo) {
  const auto [icon, token] = picture();
  { const Value o = wrap_interface(token); EXPECT_EQ(interface_of(o), token); }
  collect_cycles();
  EXPECT_FALSE(windows::com_object(token));
  EXPECT_FALSE(windows::icon_image(icon));
  EXPECT_TRUE(wrap_interface(token).is_nil());  // stale
}

TEST_F(AutomationTest, CreateTakesOnlyLiveInterfaceTokens) {
  const auto [icon, token] = picture();
  const Value cls = call_function("AUTOMATIONOBJECT", {});
  const struct {
    const char* what;
    Value arg;
    int gen;
  } bad[] = {
      {"a string", Value::str("1"), gen::arg_type},
      {"nothing", Value(), gen::arg_type},
      {"zero", Value::integer(0), gen::arg_value},
      {"an icon handle", Value::integer(icon), gen::arg_value},
      {"past 32 bits", Value::integer(int64_t{1} << 40), gen::arg_value},
  };
  for (const auto& c : bad) {
    errors().clear();
    const Value o = send(cls, "New");
    EXPECT_TRUE(send(o, "Create", c.arg).is_nil()) << c.what;
    EXPECT_EQ(errors().last_gen(), c.gen) << c.what;
    EXPECT_EQ(get(o, "Interface").as_int(), 0) << c.what;
  }
  // A wrapper made anew on another object lets the first go.
  const auto [icon2, token2] = picture();
  const Value o = wrapper(token);
  send(o, "Create", static_cast<int64_t>(token2));
  EXPECT_FALSE(windows::com_object(token));
  EXPECT_EQ(get(o, "Handle").as_int(), icon2);
  send(o, "Destroy");
}

}  // namespace
}  // namespace cvn::automation
