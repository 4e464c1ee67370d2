// SetAppWindow and the RootCrt class.
#include "platform/screen/app_window.h"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

using cvn::testing::ev;

// Checks that one application window is remembered and its predecessor handed back, and that a
// RootCrt object moves between the init and create states while the text screen follows. The
// window and the screen are global, so they are cleared on both sides of a test. That takes the
// C++ set_app_window(Value()), which really removes the window; the SetAppWindow function treats
// NIL as a question.
class AppWindowTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    register_screen_functions();
    register_app_window_functions();
    set_app_window(Value());
    reset_screen();
  }
  void TearDown() override {
    set_app_window(Value());
    reset_screen();
    RuntimeTest::TearDown();
  }
};

TEST_F(AppWindowTest, SetAppWindowAnswersThePreviousWindow) {
  EXPECT_TRUE(ev("SetAppWindow()").is_nil());
  Value a = ev("RootCrt():New()"), b = ev("RootCrt():New()");
  // The answer is the window before the call: first NIL, then a, then b. Since a and b are objects
  // of the same class, identical() is what tells them apart.
  EXPECT_TRUE(call("SETAPPWINDOW", a).is_nil());
  EXPECT_TRUE(call("SETAPPWINDOW", b).identical(a));
  EXPECT_TRUE(call("SETAPPWINDOW").identical(b));
  EXPECT_TRUE(call("SETAPPWINDOW", Value()).identical(b));  // NIL only asks
  EXPECT_EQ(errors().count(), 0u);

  EXPECT_TRUE(ev("SetAppWindow('window')").identical(b));  // not an object: an error, no change
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  EXPECT_TRUE(app_window().identical(b));
  EXPECT_TRUE(set_app_window(Value()).identical(b));
  EXPECT_TRUE(ev("SetAppWindow()").is_nil());
}

TEST_F(AppWindowTest, RootCrtCreatesOnTheTextScreen) {
  TextScreen& s = text_screen();
  s.write(4, 0, "left over", 0x1E);
  s.set_pos(4, 9);
  ev("w := RootCrt():New()");
  EXPECT_EQ(ev("w:Status()").as_int(), window_status::init);
  // CreateBuffer is off by default, which is why Create() below keeps the old text.
  EXPECT_EQ(ev("w:CreateBuffer").as_log(), false);
  EXPECT_TRUE(ev("w:Create()").identical(ev("w")));
  EXPECT_EQ(ev("w:Status()").as_int(), window_status::create);
  EXPECT_EQ(s.row_text(4).substr(0, 9), "left over");  // without a buffer of its own: as it was

  ev("v := RootCrt():New()");
  ev("v:CreateBuffer := .T.");
  ev("v:Create()");
  // Trailing blanks are not part of text(), so 25 empty rows come out as 25 bare line ends.
  EXPECT_EQ(s.text(), std::string(25, '\n'));  // a fresh buffer
  EXPECT_EQ(s.row(), 0);
  EXPECT_EQ(s.col(), 0);
  EXPECT_EQ(s.cell(4, 0).attr, 0x07);
  EXPECT_EQ(ev("v:MaxRow()").as_int(), 24);
  EXPECT_EQ(ev("v:MaxCol()").as_int(), 79);

  EXPECT_TRUE(ev("v:Destroy()").identical(ev("v")));
  EXPECT_EQ(ev("v:Status()").as_int(), window_status::init);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(AppWindowTest, RootCrtIsOneClassThatWindowsDeriveFrom) {
  EXPECT_TRUE(ev("RootCrt()").identical(root_crt_class()));
  EXPECT_EQ(class_name_of(ev("RootCrt():New()")), "RootCrt");
  // The derived class adds nothing, so New, Create and Status must all come from RootCrt.
  Value sub = class_function("MyCrt", [](ClassBuilder& b) { b.inherit(root_crt_class()); });
  Value w = send(sub, "New");
  EXPECT_TRUE(is_derived_from(w, root_crt_class()));
  // An object of an unrelated class shows that the check can also fail.
  EXPECT_FALSE(is_derived_from(ev("Error():New()"), root_crt_class()));
  send(w, "Create");
  EXPECT_EQ(send(w, "Status").as_int(), window_status::create);
  call("SETAPPWINDOW", w);
  EXPECT_TRUE(ev("SetAppWindow():isDerivedFrom(RootCrt())").as_log());
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::screen
