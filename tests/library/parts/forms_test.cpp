// CvpDialog and CvpCrt: the main form (task-list windows, the first wins, the
// power event), the system events, the text window's pointer cells and
// HasDisplayFocus for top-level and multiple-document windows.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/environment.h"
#include "platform/windows/window_system.h"
#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

constexpr int64_t kPower = 1048662;
constexpr int64_t kProperty = 1048663;

class FormsTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    // With type 3 the object from GetApplication has the MainForm member these tests read. With
    // type 1 it has none, which a test below relies on.
    environment().app_type = 3;
  }
  void TearDown() override {
    windows::reset_window_system();
    PartsTest::TearDown();
  }
  static Value app() { return call("GETAPPLICATION"); }
  static Value main_form() { return get(app(), "MainForm"); }
  // A form created with the given task-list member.
  Value form(const char* class_fn, const char* name, const Value& task_list) {
    const Value p = send(call(class_fn), "New");
    slot(p, "label") = S(name);
    slot(p, "parent") = desktop();
    slot(p, "TaskList") = task_list;
    send(p, "Create", N(1), N(2), N(3), N(4), N(5), N(6), N(7));
    return p;
  }
};

// Only exactly .T. registers a form, so the number 1 does not. The first registered form stays the
// main form when a second one asks for the same.
TEST_F(FormsTest, CreatePassesItsParametersAndTheFirstTaskListWindowBecomesTheMainForm) {
  const Value plain = form("CVPDIALOG", "plain", L(false));
  const Value one = form("CVPDIALOG", "one", N(1));  // not exactly .T.
  EXPECT_TRUE(main_form().is_nil());
  const Value first = form("CVPCRT", "first", L(true));
  const Value second = form("CVPDIALOG", "second", L(true));
  EXPECT_TRUE(main_form().identical(first));
  // The dialog drops the seventh parameter before calling its base, while the text window hands on
  // all seven.
  EXPECT_EQ(text_of(slot(second, "create_args")), "{1,2,3,4,5,6}");  // the dialog's six
  EXPECT_EQ(text_of(slot(first, "create_args")), "{1,2,3,4,5,6,7}");  // the text window's seven
  EXPECT_EQ(errors().count(), 0u);
}

// The second round installs a plain static part as the application object, which has no MainForm
// either. The power event then answers 1 and the property event goes to the base, both without an
// error.
TEST_F(FormsTest, WithoutAMainFormMemberNothingIsRegisteredAndNothingFails) {
  // A text-mode program's application object, and a program's own object.
  for (int app_type : {1, 3}) {
    SCOPED_TRACE(app_type);
    // Attaching again starts the round with a new application state, so the object and main form
    // of the round before have no effect.
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    environment().app_type = app_type;
    if (app_type == 3) call("GETAPPLICATION", send(call("CVPSTATIC"), "New"));
    const Value crt = form("CVPCRT", "crt", L(true));
    EXPECT_EQ(send(crt, "SystemPowerStatus", N(1), N(2)).as_int(), 1);
    EXPECT_EQ(send(crt, "SystemPropertyChanged", N(1), N(2)).as_str(), "base property");
    EXPECT_EQ(errors().count(), 0u);
  }
  ASSERT_EQ(library_entry(kProcessAttach), 1);  // lets the program's object go
}

// Neither form asked for the task list, so there is no main form until the event arrives. The
// first window to receive it takes the role and returns the application's answer. A later window
// answers 1 and does not take the role over.
TEST_F(FormsTest, ThePowerEventMakesTheFirstWindowTheMainFormAndOnlyItForwards) {
  // The block joins the two event parameters into its answer, so "app 12" proves that both arrived
  // in order.
  put(app(), "SystemPowerStatus", ev("{|a, b, o| 'app ' + Str(a, 1) + Str(b, 1)}"));
  const Value first = form("CVPDIALOG", "first", L(false));
  const Value other = form("CVPCRT", "other", L(false));
  EXPECT_EQ(send(first, "SystemPowerStatus", N(1), N(2)).as_str(), "app 12");
  EXPECT_TRUE(main_form().identical(first));
  EXPECT_EQ(send(other, "SystemPowerStatus", N(1), N(2)).as_int(), 1);
  EXPECT_TRUE(main_form().identical(first));
  // Takes the block off the application object again, so it does not answer power events after
  // this test.
  put(app(), "SystemPowerStatus", NIL());
}

// Both forms have the task-list flag, but only the one created first is the main form. The other
// form's event goes to the base; the main form's goes to the application instead of the base,
// hence the empty log.
TEST_F(FormsTest, ThePropertyEventGoesToTheBaseOrForTheMainFormOnlyToTheApplication) {
  const Value main = form("CVPDIALOG", "main", L(true));
  const Value other = form("CVPCRT", "other", L(true));
  EXPECT_EQ(send(other, "SystemPropertyChanged", N(1), N(2)).as_str(), "base property");
  EXPECT_EQ(part_log().back(), "SystemPropertyChanged other 1 2");
  part_log().clear();
  EXPECT_TRUE(send(main, "SystemPropertyChanged", N(1), N(2)).identical(app()));  // the class object answers itself
  EXPECT_TRUE(part_log().empty());
  // The property event never makes a main form.
  ASSERT_EQ(library_entry(kProcessAttach), 1);
  environment().app_type = 3;
  const Value lone = form("CVPDIALOG", "lone", L(false));
  send(lone, "SystemPropertyChanged", N(kProperty), N(0));
  EXPECT_TRUE(main_form().is_nil());
  (void)kPower;
}

// ---- the text window's pointer cells ---------------------------------------------

class CrtEventTest : public FormsTest {
 protected:
  // A cell is 8 by 16 pixels, and MaxRow 24 means rows 0 to 24, so the text area is 25 * 16 = 400
  // pixels high. The mouse is switched on here because pointer events are swallowed otherwise.
  void SetUp() override {
    FormsTest::SetUp();
    crt_ = form("CVPCRT", "crt", L(false));
    slot(crt_, "MouseMode") = N(1);
    slot(crt_, "FontWidth") = N(8);
    slot(crt_, "FontHeight") = N(16);
    slot(crt_, "MaxRow") = N(24);
    call("SETMOUSE", L(true));
    part_log().clear();
  }
  void TearDown() override {
    crt_ = Value();
    FormsTest::TearDown();
  }
  // What the base class received as mp1[2] for a pointer at {x, y}.
  std::string seen(int64_t code, int x, int y) {
    const Value mp1 = A({N(1), A({N(x), N(y)})});
    // Kept to show after the call that the same inner array is still in place. Arrays are shared
    // by reference, so converting the position in place would change the sender's data; the cell
    // has to go into a copy.
    const Value inner = mp1.as_array()->items[1];
    EXPECT_EQ(send(crt_, "HandleEvent", N(code), mp1, S("mp2")).as_str(), "base");
    // The sender's arrays stay as they were.
    EXPECT_EQ(text_of(mp1), "{1,{" + std::to_string(x) + "," + std::to_string(y) + "}}");
    EXPECT_TRUE(mp1.as_array()->items[1].identical(inner));
    const Value got = slot(crt_, "seen");
    return text_of(got.as_array()->items[1]);
  }
  Value crt_;
};

// The pointer's y counts from the bottom and rows count from the top. For {20, 40} the row is 24 -
// 40 / 16 = 22 and the column 20 / 8 = 2, both with whole-number division. A negative coordinate
// is passed on as it is: y = -3 stays -3 and x = -5 stays -5, while the other coordinate is still
// converted.
TEST_F(CrtEventTest, PixelsBecomeRowAndColumnAndTheBottomPixelRowIsTheLastRow) {
  struct Case {
    int x, y;
    const char* cell;  // {row, column}
  };
  const Case cases[] = {
      {20, 40, "{22,2}"},  {0, 40, "{22,0}"},   {20, 0, "{24,2}"},   {7, 15, "{24,0}"},  {8, 16, "{23,1}"},
      {639, 399, "{0,79}"}, {-5, 17, "{23,-5}"}, {12, -3, "{-3,1}"},
  };
  // These three codes are the ones converted; 1048652, which lies between them, is not.
  for (int64_t code : {1048650, 1048651, 1048653}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(code) + " {" + std::to_string(k.x) + "," + std::to_string(k.y) + "}");
      EXPECT_EQ(seen(code, k.x, k.y), k.cell);
      EXPECT_FALSE(slot(crt_, "seen").as_array()->items[1].is_nil());
    }
  }
}

// The conversion needs both a matching code and MouseMode 1. With mode 2 even a code that was
// converted above arrives in pixels.
TEST_F(CrtEventTest, OtherEventsAndOtherMouseModesKeepPixels) {
  EXPECT_EQ(seen(1048652, 20, 40), "{20,40}");  // motion is not converted
  EXPECT_EQ(seen(1048700, 20, 40), "{20,40}");
  slot(crt_, "MouseMode") = N(2);
  EXPECT_EQ(seen(1048650, 20, 40), "{20,40}");
}

// The three codes answer 0 and never reach the base. The code 1048652 is still passed on, so the
// switch does not cut off every pointer event.
TEST_F(CrtEventTest, WithTheMouseOffPointerEventsAreSwallowed) {
  call("SETMOUSE", L(false));
  for (int64_t code : {1048650, 1048651, 1048653})
    EXPECT_EQ(send(crt_, "HandleEvent", N(code), A({N(1), A({N(1), N(1)})}), NIL()).as_int(), 0);
  EXPECT_TRUE(part_log().empty());
  EXPECT_EQ(send(crt_, "HandleEvent", N(1048652), A({N(1), A({N(1), N(1)})}), NIL()).as_str(), "base");
}

// The position is read only when mp1 is an array whose second element is an array too. Anything
// else goes through as the identical value, without a copy and without an error.
TEST_F(CrtEventTest, AnEventWithoutAPositionReachesTheBaseUnchanged) {
  for (const Value& mp1 : {NIL(), N(3), A({N(1)}), A({N(1), S("x")})}) {
    EXPECT_EQ(send(crt_, "HandleEvent", N(1048650), mp1, NIL()).as_str(), "base");
    EXPECT_TRUE(slot(crt_, "seen").identical(mp1));
  }
}

// ---- HasDisplayFocus --------------------------------------------------------------

class DisplayFocusTest : public FormsTest {
 protected:
  // Creates a window in the window system, so that the foreground check has handles to compare.
  // Without a parent it is a top-level window; with one it gets the child style.
  uint32_t window(uint32_t parent = 0) {
    windows::WindowParams p;
    p.class_name = "Static";
    p.rect = {0, 0, 10, 10};
    p.style = windows::kWsVisible | (parent ? windows::kWsChild : 0);
    p.parent = parent;
    return windows::create_window(p);
  }
  static void foreground(uint32_t hwnd) {
    call("DLLCALL", S("USER32.DLL"), N(32), S("SetForegroundWindow"), N(hwnd));
  }
  // The visible flag is set because HasDisplayFocus answers false for a form that is not shown,
  // whatever window is in the foreground.
  Value shown(const char* class_fn, const char* name, const Value& parent, uint32_t hwnd) {
    const Value p = part(class_fn, name, parent, static_cast<int>(hwnd));
    slot(p, "visible") = L(true);
    return p;
  }
};

// Three things must hold together: the form's window is in the foreground, the form is visible and
// its status is not 0. Each is taken away in turn while the others stay.
TEST_F(DisplayFocusTest, ATopLevelFormHasItWhenItIsTheForegroundWindow) {
  const uint32_t h1 = window(), h2 = window();
  const Value top = shown("CVPDIALOG", "top", Value(), h1);
  const Value crt = shown("CVPCRT", "crt", Value(), h2);
  EXPECT_FALSE(get(top, "HasDisplayFocus").as_log());  // nothing in the foreground
  foreground(h1);
  EXPECT_TRUE(get(top, "HasDisplayFocus").as_log());
  EXPECT_FALSE(get(crt, "HasDisplayFocus").as_log());
  foreground(h2);
  EXPECT_TRUE(send(crt, "HasDisplayFocus").as_log());
  slot(crt, "visible") = L(false);
  EXPECT_FALSE(get(crt, "HasDisplayFocus").as_log());
  // Visible again, so that the status alone explains the next false.
  slot(crt, "visible") = L(true);
  slot(crt, "status") = N(0);
  EXPECT_FALSE(get(crt, "HasDisplayFocus").as_log());
  // A search with rfind limited to position 0 finds only lines that begin with the text.
  for (const std::string& line : part_log()) EXPECT_NE(line.rfind("SendOSMsg", 0), 0u) << "no MDI question for a top form";
}

// For a form inside another, the foreground window must be that of the outer form, here frame, and
// the form's parent must also name it as the active child.
TEST_F(DisplayFocusTest, ANestedFormAlsoMustBeItsParentsActiveChild) {
  // Each declarator is complete before the next one starts, so frame and client already have their
  // handles when they are passed on as parents.
  const uint32_t frame = window(), client = window(frame), child = window(client);
  const Value top = shown("CVPDIALOG", "top", Value(), frame);
  const Value area = shown("CVPSTATIC", "area", top, client);
  const Value doc = shown("CVPCRT", "doc", area, child);
  foreground(frame);
  slot(area, "mdi_active") = N(child);  // what the parent answers to message 553
  slot(doc, "mdi_active") = N(child);
  EXPECT_TRUE(get(doc, "HasDisplayFocus").as_log());
  EXPECT_EQ(part_log().back(), "SendOSMsg doc " + std::to_string(client) + " 553 0 0");
  // Only the form's own slot changes here and the answer turns false, so the reply to message 553
  // comes from this slot even though the message goes to the client's handle.
  slot(doc, "mdi_active") = N(12345);
  EXPECT_FALSE(get(doc, "HasDisplayFocus").as_log());
  part_log().clear();
  foreground(window());
  EXPECT_FALSE(get(doc, "HasDisplayFocus").as_log());
  EXPECT_TRUE(part_log().empty());  // not in the foreground: no question to the parent
}

// The window is in the foreground and the form visible, yet the answer is false: the climb ends at
// a NIL parent without meeting an outer form, and it must end there without raising.
TEST_F(DisplayFocusTest, AChainOfParentsWithoutAFormAnswersFalse) {
  const uint32_t h = window();
  foreground(h);
  const Value loose = stand_in("CvpBaseStatic", "loose");  // its parent is NIL
  const Value doc = shown("CVPDIALOG", "doc", loose, h);
  EXPECT_FALSE(get(doc, "HasDisplayFocus").as_log());
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::lib::testing
