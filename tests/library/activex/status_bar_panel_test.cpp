// CvpStatusBarPanel: the fixed answers while not live, reads and writes of the
// control's panel while live, the count -> type -> state -> write order of
// the assignments, Key passing NIL and "" unchanged, Image both ways, Destroy
// and Statusbar.
#include "library/activex/status_bar_panel.h"

#include <gtest/gtest.h>

#include "library/library.h"
#include "platform/controls/status_bar.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/structs.h"
#include "tests/platform/automation/automation_fixture.h"

namespace cvn::lib::activex {
namespace {

using automation::testing::AutomationTest;

// Drives the panel wrapper by name through send, get and put, then compares the outcome with the
// simulated control behind the bar. A test that needs a live panel calls live_panel() first, which
// fills bar_; control_panel() and TearDown both work from that member. Errors gather in the
// recording block, so a test clears it just before the call whose errors it counts.
class StatusBarPanelTest : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    ASSERT_EQ(attach(), 1);
    record_live_counts();
  }
  // Undoes SetUp in reverse: the bar is destroyed and its last reference here dropped while the
  // library is still attached. A test that destroyed the bar itself sets bar_ to NIL, and the
  // is_object() check then skips a second Destroy.
  void TearDown() override {
    if (bar_.is_object()) send(bar_, "Destroy");
    bar_ = Value();
    detach();
    AutomationTest::TearDown();
  }
  static Value panel_class() { return call_function("CVPSTATUSBARPANEL", {}); }
  // A created host of the status-bar control, and a panel of it made the way
  // the bar's mirror makes them: Add on the Panels wrapper, cast to the class.
  Value live_panel() {
    // Kept in the fixture rather than in a local, so the host outlives this call and the returned
    // panel stays live until the bar is destroyed.
    bar_ = send(automation::activex_control_class(), "New");
    put(bar_, "CLSID", Value::str("MSComctlLib.SBarCtrl"));
    send(bar_, "Create", Value(), Value(), Value::array({Value::integer(0), Value::integer(0)}),
         Value::array({Value::integer(300), Value::integer(22)}));
    const Value panels = get(bar_, "Panels");
    const Value added = send(panels, "Add", Value(), Value::str("k"), Value::str("text"));
    return send(added, "DynamicCast", panel_class());
  }
  // Needs live_panel() to have run, as the cast result is used unchecked. The position counts from
  // 0 while the wrapper's Index counts from 1: panels().at(0) is the panel whose Index reads 1.
  controls::StatusBarPanel& control_panel(size_t i = 0) {
    auto* bar = dynamic_cast<controls::StatusBarControl*>(automation::hosted_control(bar_));
    return *bar->panels().at(i);
  }
  // The i-th error the recording block saw.
  struct Seen {
    int64_t gen_code = 0;
    std::string sub_system, operation;
    Value args;
  };
  // Position 0 is the first error since the last clear. at() throws when there are fewer, which is
  // why the tests assert the count before they call this.
  Seen error(size_t i) {
    const Value e = errors().errors().at(i);
    return {get(e, "genCode").as_int(), get(e, "subSystem").as_str(), get(e, "operation").as_str(), get(e, "args")};
  }
  Value bar_;
};

struct Row {
  const char* property;
  Value not_live;
  Value written;      // a value of the right kind
  Value wrong;        // a value of a wrong kind (NIL: every kind is right)
};

// One table serves the test without an owner and the live one, so each written value must be valid
// on a bar with a single panel; that is why Index writes 1. Visible answers the number 0 when not
// live but a logical when live.
std::vector<Row> rows() {
  return {
      {"Alignment", Value::integer(0), Value::integer(2), Value::str("x")},
      {"AutoSize", Value::integer(0), Value::integer(0), Value::logical(true)},
      {"Bevel", Value::integer(1), Value::integer(2), Value::str("2")},
      {"Enabled", Value::logical(true), Value::logical(false), Value::integer(0)},
      {"Index", Value::integer(-1), Value::integer(1), Value::str("1")},
      {"Key", Value(), Value::str("key"), Value()},
      {"Style", Value::integer(0), Value::integer(3), Value::str("3")},
      {"Caption", Value::str(""), Value::str("Ready"), Value::integer(5)},
      {"ToolTipText", Value::str(""), Value::str("tip"), Value::array()},
      {"Left", Value::integer(0), Value::integer(5), Value::str("5")},
      {"MinWidth", Value::integer(0), Value::integer(40), Value::logical(false)},
      {"Width", Value::integer(0), Value::integer(120), Value::str("120")},
      {"Visible", Value::integer(0), Value::logical(true), Value::integer(1)},
  };
}

// The type letter is compared first, so a number 0 never passes for a logical false, and for NIL
// that check is the whole test. The ASSERT leaves only this helper; the calling loop goes on to
// its next row.
void expect_same(const Value& got, const Value& want) {
  ASSERT_EQ(got.letter(), want.letter());
  if (want.is_num()) { EXPECT_EQ(got.as_int(), want.as_int()); }
  if (want.is_str()) { EXPECT_EQ(got.as_str(), want.as_str()); }
  if (want.is_log()) { EXPECT_EQ(got.as_log(), want.as_log()); }
}

TEST_F(StatusBarPanelTest, TheClassIsAnAutomationObjectWithFifteenProperties) {
  const Value cls = panel_class();
  ASSERT_TRUE(cls.is_object());
  EXPECT_TRUE(is_derived_from(cls, call_function("AUTOMATIONOBJECT", {})));
  EXPECT_EQ(status_bar_panel_state().init_class_runs, 1);
  // Compares object identity: a second call must hand back the very class object of the first, not
  // an equal one.
  EXPECT_EQ(call_function("CVPSTATUSBARPANEL", {}).as_object(), cls.as_object()) << "made once";
}

TEST_F(StatusBarPanelTest, NotLiveEveryPropertyAnswersItsFixedValueAndAssignmentsRaise) {
  const Value panel = send(panel_class(), "New");  // no Owner
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.property);
    expect_same(get(panel, r.property), r.not_live);
  }
  EXPECT_TRUE(get(panel, "Image").is_nil());
  EXPECT_TRUE(get(panel, "Statusbar").is_nil());
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.property);
    errors().clear();
    // The written values have the right kind, so no type error can come ahead of the state error,
    // and entry 0 must be the 104.
    put(panel, r.property, r.written);
    ASSERT_GE(errors().count(), 1u);
    EXPECT_EQ(error(0).gen_code, 104) << "object state";
    EXPECT_EQ(error(0).sub_system, "CVP");
  }
  // Called without an argument an assignment does nothing, live or not.
  errors().clear();
  send(panel, "SetCaption");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(StatusBarPanelTest, LiveEveryPropertyReadsAndWritesTheControlsPanel) {
  const Value panel = live_panel();
  ASSERT_TRUE(panel.is_object());
  EXPECT_TRUE(is_derived_from(panel, panel_class()));
  EXPECT_EQ(get(panel, "Statusbar").as_object(), bar_.as_object());
  expect_same(get(panel, "Caption"), Value::str("text"));
  expect_same(get(panel, "Key"), Value::str("k"));
  expect_same(get(panel, "Index"), Value::integer(1));
  expect_same(get(panel, "Visible"), Value::logical(true));
  for (const Row& r : rows()) {
    if (std::string_view(r.property) == "Left") continue;  // the control lays panels out itself
    SCOPED_TRACE(r.property);
    errors().clear();
    put(panel, r.property, r.written);
    EXPECT_EQ(errors().count(), 0u);
    expect_same(get(panel, r.property), r.written);
  }
  // The loop reads back through the wrapper; these two lines look at the control itself, so a
  // value merely remembered by the wrapper would not pass.
  EXPECT_EQ(control_panel().text, "Ready");
  EXPECT_EQ(control_panel().width, 120);
  // Left is the control's to say: the write reaches it and it refuses.
  errors().clear();
  put(panel, "Left", Value::integer(5));
  ASSERT_EQ(errors().count(), 1u);
  // Exactly one error, and not from CVP: the wrapper's own type and state checks passed before the
  // control refused.
  EXPECT_EQ(error(0).sub_system, "MVCOM");
}

TEST_F(StatusBarPanelTest, AWrongKindRaisesTheTypeErrorAndIsStillWritten) {
  const Value panel = live_panel();
  errors().clear();
  put(panel, "Caption", Value::integer(5));
  ASSERT_GE(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 2);
  EXPECT_EQ(error(0).sub_system, "CVP");
  const Value args = error(0).args;
  ASSERT_TRUE(args.is_array());
  ASSERT_EQ(args.as_array()->items.size(), 1u);
  // The error carries the rejected argument as it was given, the number 5, although the control
  // ends up with the text "5".
  EXPECT_EQ(args.as_array()->items[0].as_int(), 5);
  EXPECT_EQ(control_panel().text, "5") << "the control took the number as its text";
  // A not-live panel raises both, the type error first.
  const Value loose = send(panel_class(), "New");
  errors().clear();
  put(loose, "Width", Value::str("wide"));
  ASSERT_GE(errors().count(), 2u);
  EXPECT_EQ(error(0).gen_code, 2);
  EXPECT_EQ(error(1).gen_code, 104);
}

TEST_F(StatusBarPanelTest, KeyTakesNilAndTheEmptyStringUnchecked) {
  const Value panel = live_panel();
  for (const Value& key : {Value(), Value::str("")}) {
    // Gives the key a known content before each round, so an assignment that silently did nothing
    // would leave "before" and fail.
    control_panel().key = "before";
    errors().clear();
    put(panel, "Key", key);
    EXPECT_EQ(errors().count(), 0u);
    EXPECT_EQ(control_panel().key, "") << "no key";
  }
}

TEST_F(StatusBarPanelTest, ImageRefusesWhatIsNoImageAndAnIconWithoutPicture) {
  const Value panel = live_panel();
  errors().clear();
  put(panel, "Image", Value::str("file.bmp"));
  // Exactly one error here: unlike Caption, an Image of the wrong kind stops at the type error and
  // does not go on to the control.
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 2);
  EXPECT_EQ(error(0).operation, "CVPSTATUSBARPANEL:SETIMAGE");
  // An icon with no handle answers no picture: the type error again, nothing written.
  const Value icon = send(send(call_function("CVPICON", {}), "New"), "Create");
  errors().clear();
  put(panel, "Image", icon);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 2);
  EXPECT_EQ(error(0).args.as_array()->items[0].as_object(), icon.as_object());
  EXPECT_FALSE(control_panel().picture);
  EXPECT_TRUE(get(panel, "Image").is_nil()) << "no picture, no bitmap";
}

TEST_F(StatusBarPanelTest, ImageReadsTheControlsPictureIntoANewBitmapEachTime) {
  const Value panel = live_panel();
  // A picture of a 6 x 4 bitmap, written to the panel through an image.
  const uint32_t hbm = windows::bitmap_of_pixels(*windows::raster::Surface::create(6, 4, 0x336699));
  // The picture description is 16 bytes: its own size at offset 0, the picture type at 4, the
  // bitmap handle at 8, and the last four bytes left zero.
  std::string desc(16, '\0'), iid(16, '\0');
  windows::write_u32(desc, 0, 16);
  windows::write_u32(desc, 4, windows::kPicTypeBitmap);
  windows::write_u32(desc, 8, hbm);
  windows::write_u32(iid, 0, 0x00020400);
  iid[8] = static_cast<char>(0xC0);
  iid[15] = 0x46;
  auto out = make<Cell>(Value::integer(0));
  // The logical true hands ownership of the bitmap to the picture, so the test never deletes hbm.
  // The new interface pointer comes back through the out cell.
  call("DLLCALL", Value::str("OLEAUT32"), Value::integer(32), Value::str("OleCreatePictureIndirect"), Value::str(desc),
       Value::str(iid), Value::logical(true), ref_to(out));
  const Value picture = automation::wrap_interface(static_cast<uint32_t>(out->value.as_int()));
  const Value image = send(send(call_function("CVPBITMAP", {}), "New"), "Create");
  send(image, "SetIPicture", picture);
  // The picture's wrapper goes before the image is used, so the assignment below must work from
  // what the image itself kept.
  send(picture, "Destroy");
  errors().clear();
  put(panel, "Image", image);
  // Prints each unexpected error with its operation and description, since the count check after
  // it would only give a number.
  for (size_t i = 0; i < errors().count(); ++i) ADD_FAILURE() << error(i).gen_code << " " << error(i).operation << " " << error(i).sub_system << get(errors().errors()[i], "description").as_str();
  EXPECT_EQ(errors().count(), 0u);
  ASSERT_TRUE(control_panel().picture);
  const Value first = get(panel, "Image"), second = get(panel, "Image");
  ASSERT_TRUE(first.is_object() && second.is_object());
  EXPECT_NE(first.as_object(), second.as_object()) << "a new bitmap on every read";
  // One dimension is taken from each copy, so both reads must have produced a real bitmap of the 6
  // x 4 picture.
  EXPECT_EQ(send(first, "xSize").as_int(), 6);
  EXPECT_EQ(send(second, "ySize").as_int(), 4);
  // Every read of Image made a bitmap of its own, so both are destroyed here along with the source
  // image.
  for (const Value& v : {first, second, image}) send(v, "Destroy");
}

TEST_F(StatusBarPanelTest, DestroyKeepsThePanelWorkingAndAGoneBarMakesItNotLive) {
  const Value panel = live_panel();
  EXPECT_EQ(send(panel, "Destroy").as_object(), panel.as_object());
  expect_same(get(panel, "Caption"), Value::str("text"));
  // Only the control side ends here; bar_ still refers to the wrapper, which the Statusbar
  // comparison below needs.
  send(bar_, "Destroy");
  expect_same(get(panel, "Caption"), Value::str(""));
  expect_same(get(panel, "Visible"), Value::integer(0));
  EXPECT_EQ(get(panel, "Statusbar").as_object(), bar_.as_object()) << "Statusbar asks no status";
  errors().clear();
  put(panel, "Caption", Value::str("x"));
  ASSERT_GE(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 104);
  bar_ = Value();
}

}  // namespace
}  // namespace cvn::lib::activex
