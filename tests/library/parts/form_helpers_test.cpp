// GetParentForm, CenterControl and GetPointerPos.
#include <string>
#include <vector>

#include "platform/windows/window_system.h"
#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

class FormHelpersTest : public PartsTest {
 protected:
  void TearDown() override {
    // The pointer test moves the cursor of the shared window system, so that state is reset before
    // the next test.
    windows::reset_window_system();
    PartsTest::TearDown();
  }
};

// The search starts at the part's parent and climbs until it meets a dialog or a text window. From
// in_box it passes the static box and stops at dlg. The inner dialog also answers dlg, not itself.
TEST_F(FormHelpersTest, GetParentFormFindsTheNearestFormAbove) {
  const Value crt = part("CVPCRT", "crt");
  const Value dlg = part("CVPDIALOG", "dlg");
  const Value on_crt = part("CVPSLE", "on_crt", crt);
  const Value box = part("CVPSTATIC", "box", dlg);
  const Value in_box = part("CVPPUSHBUTTON", "in_box", box);
  const Value inner = part("CVPDIALOG", "inner", box);
  const Value loose = stand_in("CvpBaseStatic", "loose");
  // The chain above this part ends at one without a parent instead of at the desktop, so the climb
  // has to stop at NIL as well.
  const Value lost = part("CVPSTATIC", "lost", loose);
  struct Case {
    Value part;
    Value form;
  };
  const Case cases[] = {
      {on_crt, crt}, {in_box, dlg}, {inner, dlg},     // the part itself is not considered
      {dlg, NIL()},                                    // the desktop is no form, and its parent is NIL
      {lost, NIL()}, {N(3), NIL()}, {NIL(), NIL()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(text_of(k.part));
    // The very same object must come back. A number or NIL in place of a part answers NIL and
    // raises nothing.
    EXPECT_TRUE(call("GETPARENTFORM", k.part).identical(k.form));
  }
  EXPECT_EQ(errors().count(), 0u);
}

// The position is half the difference of the sizes, and fractions are kept: (301 - 100) / 2 =
// 100.5 and (200 - 50) / 2 = 75. The odd width is there to show that nothing is rounded.
TEST_F(FormHelpersTest, CenterControlKeepsHalvesAndMapsFromAnotherReference) {
  const Value parent = part("CVPDIALOG", "parent");
  slot(parent, "size") = A({N(301), N(200)});
  const Value child = part("CVPSTATIC", "child", parent);
  slot(child, "size") = A({N(100), N(50)});
  const Value other = part("CVPSTATIC", "other", parent);
  slot(other, "size") = A({N(41), N(60)});
  part_log().clear();
  EXPECT_TRUE(call("CENTERCONTROL", child).is_nil());
  EXPECT_EQ(part_log(), std::vector<std::string>{"SetPos child {100.5,75}"});
  part_log().clear();
  // Against the smaller reference the x is negative: (41 - 100) / 2 = -29.5, and (60 - 50) / 2 =
  // 5. SetPos needs the parent's coordinates, so MapPoint comes first; the answer recorded here is
  // 1000 higher in both directions.
  call("CENTERCONTROL", child, other);  // {-29.5, 5} in other's terms, mapped into the parent's
  EXPECT_EQ(part_log(), (std::vector<std::string>{"MapPoint other parent {-29.5,5}",
                                                   "SetPos child {970.5,1005}"}));
  EXPECT_EQ(errors().count(), 0u);
}

// A call without a part raises twice, code 3 and then 2, while the other bad calls raise once with
// 2. In no case is the control moved, as the empty part log shows.
TEST_F(FormHelpersTest, CenterControlRaisesWithThePartAndThenDoesNothing) {
  const Value loose = stand_in("CvpBaseStatic", "loose");  // no parent to centre in
  struct Case {
    std::vector<Value> args;
    std::vector<int> gen_codes;
    const char* raised_with;
  };
  const std::vector<Case> cases = {
      {{}, {3, 2}, "{NIL}"},
      {{N(5)}, {2}, "{5}"},
      {{loose}, {2}, "{loose}"},
      {{loose, S("ref")}, {2}, "{loose}"},  // the array holds the part, not the reference
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.raised_with);
    // The errors are cleared for each case, because the count below must be that of one call.
    errors().clear();
    part_log().clear();
    // The arguments go in as a vector so that the first case can pass none at all.
    EXPECT_TRUE(call_function("CENTERCONTROL", k.args).is_nil());
    ASSERT_EQ(errors().count(), k.gen_codes.size());
    for (size_t i = 0; i < k.gen_codes.size(); ++i) {
      const Value e = errors().errors()[i];
      EXPECT_EQ(get(e, "genCode").as_int(), k.gen_codes[i]);
      EXPECT_EQ(get(e, "subSystem").as_str(), "CVP");
      EXPECT_EQ(get(e, "operation").as_str(), "CENTERCONTROL");
      EXPECT_EQ(text_of(get(e, "args")), k.raised_with);
    }
    EXPECT_TRUE(part_log().empty());
  }
}

// With the desktop 768 high, pixel row 100 becomes 768 - 1 - 100 = 667. The entry {300, 1} in
// pres_params keeps y counted from the top. The value 0 under 300, or the value 1 under 301, does
// not, and the entry is also looked for beyond the first place. The x is never changed.
TEST_F(FormHelpersTest, GetPointerPosCountsYFromTheBottomUnlessTheDesktopSaysOtherwise) {
  struct Case {
    int x, y;
    Value pres_params;
    const char* pos;
  };
  const Case cases[] = {
      {40, 100, A({}), "{40,667}"},                    // H - 1 - y
      {0, 0, A({}), "{0,767}"},                        // the top pixel row
      {1023, 767, A({}), "{1023,0}"},                  // the bottom one
      {40, 100, A({A({N(300), N(1)})}), "{40,100}"},   // y from the top
      {40, 100, A({A({N(12), N(1)}), A({N(300), N(0)})}), "{40,667}"},
      {40, 100, A({A({N(301), N(1)})}), "{40,667}"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pos);
    windows::set_cursor_pos({k.x, k.y});
    slot(desktop(), "pres_params") = k.pres_params;
    EXPECT_EQ(text_of(call("GETPOINTERPOS")), k.pos);
  }
  // The height is read from the desktop at each call and is not remembered from the earlier ones:
  // 600 - 1 - 100 = 499.
  slot(desktop(), "size") = A({N(800), N(600)});
  windows::set_cursor_pos({5, 100});
  slot(desktop(), "pres_params") = A({});
  EXPECT_EQ(text_of(call("GETPOINTERPOS")), "{5,499}");
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::lib::testing
