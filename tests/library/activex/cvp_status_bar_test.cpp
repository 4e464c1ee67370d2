// CvpStatusBar: Init and Create (with and without a form, the grip decision,
// the control chosen), panels and caption, events into HandleEvent, the size
// grip's arrangements and sizes, the key-state refresh from the hook and the
// timer, Destroy's order, and the bar's picture on a form.
#include "library/activex/status_bar.h"

#include <gtest/gtest.h>

#include "library/library.h"
#include "platform/controls/status_bar.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/threads.h"
#include "platform/screen/events.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/gdi.h"
#include "platform/windows/window_system.h"
#include "tests/platform/automation/automation_fixture.h"

namespace cvn::lib::activex {
namespace {

using automation::testing::AutomationTest;
namespace raster = windows::raster;

Value N(int64_t n) { return Value::integer(n); }
Value S(const char* s) { return Value::str(s); }
Value L(bool b) { return Value::logical(b); }
// Builds a new runtime array on each call. Arrays are shared by reference, so a test that wants to
// see what SetSize writes back has to keep the value in a variable.
Value A(std::initializer_list<int64_t> v) {
  std::vector<Value> items;
  for (int64_t n : v) items.push_back(N(n));
  return Value::array(std::move(items));
}
// Anything that is not an array gives an empty vector, so a comparison fails with a readable
// message instead of stopping on a null pointer.
std::vector<int64_t> ints(const Value& a) {
  std::vector<int64_t> out;
  if (const ArrayData* d = a.as_array())
    for (const Value& v : d->items) out.push_back(v.as_int());
  return out;
}

class StatusBarTest : public AutomationTest {
 protected:
  // In manual mode a thread advances when a test calls run_thread_step, so the timer cannot post
  // events between two checks. Tests that need real threads switch the mode off and back on
  // themselves.
  void SetUp() override {
    AutomationTest::SetUp();
    set_thread_manual_mode(true);
    ASSERT_EQ(attach(), 1);
    record_live_counts();
  }
  void TearDown() override {
    // The windows are destroyed while the library is still attached, and in the order of made_, so
    // bars go before the forms that hold them.
    for (const Value& p : made_) send(p, "Destroy");
    made_.clear();
    screen::reset_app_events();
    detach();
    set_thread_manual_mode(false);
    AutomationTest::TearDown();
  }
  // A dialog of 500 x 300 on the desktop, or a text window.
  Value form(const char* class_fn = "CVPDIALOG", Value border = N(2)) {
    // A NIL border leaves the class's own setting alone, which the text window case needs.
    const Value f = send(call(class_fn), "New");
    if (!border.is_nil()) put(f, "Border", border);
    send(f, "Create", Value(), Value(), A({20, 20}), A({500, 300}));
    made_.push_back(f);
    return f;
  }
  // A bar made (and created, unless `create` is false) in `parent` at {0, 0}, 400 x 22.
  Value bar(const Value& parent, bool create = true, Value cls = {}) {
    const Value b = send(cls.is_object() ? cls : call("CVPSTATUSBAR"), "New");
    // The Create call is left out when a test has to set properties such as CLSID first, since
    // Create acts on them.
    if (create) send(b, "Create", parent, Value(), A({0, 0}), A({400, 22}));
    // Inserted at the front, while forms are appended. The teardown therefore reaches each bar
    // before its form, and made_.back() is the form made last.
    made_.insert(made_.begin(), b);
    return b;
  }
  // Answers null when the bar hosts no control or one of another class, so tests assert it before
  // use where that is in question.
  static controls::StatusBarControl* control(const Value& b) {
    return dynamic_cast<controls::StatusBarControl*>(automation::hosted_control(b));
  }
  struct Seen {
    int64_t gen_code = 0;
    std::string sub_system;
    Value args;
  };
  Seen error(size_t i) {
    const Value e = errors().errors().at(i);
    return {get(e, "genCode").as_int(), get(e, "subSystem").as_str(), get(e, "args")};
  }
  // The events posted to `target` since the queue was last emptied, taken.
  std::vector<screen::AppEventRecord> posted() {
    std::vector<screen::AppEventRecord> out;
    // Reading the events also removes them, which is why tests call this function for its effect
    // alone to start with an empty queue. An event with code 0 ends the loop even if the queue
    // still reports something pending.
    while (screen::app_events_pending() > 0) {
      screen::AppEventRecord e = screen::take_app_event(0, "posted");
      if (e.code == 0) break;
      out.push_back(e);
    }
    return out;
  }
  std::vector<Value> made_;
};

TEST_F(StatusBarTest, InitSetsTheGripSizesTheMembersAndTheControl) {
  const Value b = bar(Value(), false);
  EXPECT_EQ(slot(b, "SizeGripWidth").as_int(), 17);
  EXPECT_EQ(slot(b, "SizeGripHeight").as_int(), 17);
  EXPECT_TRUE(get(b, "SizeGrip").as_log());
  EXPECT_TRUE(get(b, "GripIsChild").as_log());
  EXPECT_TRUE(get(b, "ClipChildren").as_log());
  EXPECT_FALSE(get(b, "ReflectMessages").as_log());
  EXPECT_FALSE(get(b, "UseVisualStyle").as_log());
  EXPECT_EQ(get(b, "CLSID").as_str(), "MSComctlLib.SBarCtrl");
  EXPECT_EQ(send(b, "Status").as_int(), 0);
  EXPECT_EQ(errors().count(), 0u);
  // Before Create: the caption is empty, the panel operations raise.
  EXPECT_EQ(send(b, "GetCaption").as_str(), "");
  // Without a control there is nothing to count, so the call reports 104 with an empty argument
  // array.
  send(b, "NumItems");
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 104);
  EXPECT_TRUE(ints(error(0).args).empty());
  errors().clear();
  send(b, "DelItem");
  ASSERT_GE(errors().count(), 1u);
  // The call is wrong twice, with no argument and no control. The first report must be 3 for the
  // argument count and not 104 for the state.
  EXPECT_EQ(error(0).gen_code, 3) << "count first";
}

TEST_F(StatusBarTest, CreateDecidesTimerGripAndSubscriptionByTheForm) {
  // The timer depends on there being a form at all, the grip on a form that can be sized. Without
  // a form SizeGrip keeps its true value but no grip window is made, while a form that cannot be
  // sized turns the property off.
  struct Case {
    const char* what;
    const char* form_class;  // nullptr: no form above the bar
    Value border;
    bool timer, size_grip, grip;
  } cases[] = {
      {"no form", nullptr, Value(), false, true, false},
      {"a sizeable dialog", "CVPDIALOG", N(2), true, true, true},
      {"border 5", "CVPDIALOG", N(5), true, true, true},
      {"a fixed border", "CVPDIALOG", N(3), true, false, false},
      {"a text window", "CVPCRT", Value(), true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Value parent = k.form_class ? form(k.form_class, k.border) : Value();
    const Value b = bar(parent);
    ASSERT_EQ(send(b, "Status").as_int(), 1);
    EXPECT_TRUE(slot(b, "KeyboardCB").is_block());
    EXPECT_EQ(slot(b, "TimerThread").is_object(), k.timer);
    EXPECT_EQ(get(b, "SizeGrip").as_log(), k.size_grip);
    EXPECT_EQ(slot(b, "SizeGripStatic").is_object(), k.grip);
    // The bar is 400 wide and the grip 17, so a grip inside starts at 400 - 17 = 383. Positions
    // count from the bottom, so 0 puts it on the bar's lower edge.
    if (k.grip) { EXPECT_EQ(ints(send(slot(b, "SizeGripStatic"), "CurrentPos")), (std::vector<int64_t>{383, 0})); }
  }
}

TEST_F(StatusBarTest, TheOlderControlNeedsUseVisualStyle) {
  for (bool visual : {false, true}) {
    SCOPED_TRACE(visual);
    // Left uncreated because the control is chosen during Create, from the CLSID and
    // UseVisualStyle set on the next lines.
    const Value b = bar(form(), false);
    put(b, "CLSID", S("COMCTL.SBarCtrl"));
    put(b, "UseVisualStyle", L(visual));
    // made_.back() is the form from this round: the bar was put at the front of the list.
    send(b, "Create", made_.back(), Value(), A({0, 0}), A({400, 22}));
    // Without UseVisualStyle the older CLSID does not stay: Create puts the default one in its
    // place, and the control that is hosted agrees with the property.
    EXPECT_EQ(get(b, "CLSID").as_str(), visual ? "COMCTL.SBarCtrl" : "MSComctlLib.SBarCtrl");
    ASSERT_TRUE(control(b));
    EXPECT_EQ(control(b)->older(), visual);
  }
}

TEST_F(StatusBarTest, CreateOnACreatedBarRaisesAndChangesNothing) {
  const Value b = bar(form());
  // Kept for comparison by identity afterwards. A second Create that registered another hook or
  // started another timer would leave the first one without an owner to stop it.
  const Value hook = slot(b, "KeyboardCB"), timer = slot(b, "TimerThread");
  auto* first = control(b);
  errors().clear();
  send(b, "Create", Value(), Value(), A({0, 0}), A({400, 22}));
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 104);
  // Four arguments were passed, but the report carries six entries.
  EXPECT_EQ(ints(error(0).args).size(), 6u);
  EXPECT_EQ(control(b), first);
  EXPECT_EQ(slot(b, "KeyboardCB").as_block(), hook.as_block());
  EXPECT_EQ(slot(b, "TimerThread").as_object(), timer.as_object());
}

TEST_F(StatusBarTest, AddItemChecksItsArgumentsAndAddsAtTheEnd) {
  const Value b = bar(Value());
  errors().clear();
  send(b, "SetCaption", S("simple"));
  // A caption puts the bar into its simple style, where panels are not shown. AddItem has to
  // switch back, or the new panel would stay hidden.
  ASSERT_EQ(control(b)->style(), controls::sbar::kSimple);
  const Value p = send(b, "AddItem", S("Ready"));
  ASSERT_TRUE(p.is_object());
  EXPECT_TRUE(send(p, "IsDerivedFrom", S("CvpStatusBarPanel")).as_log());
  EXPECT_EQ(control(b)->style(), controls::sbar::kPanels) << "the panels show again";
  EXPECT_EQ(get(p, "Caption").as_str(), "Ready");
  EXPECT_EQ(get(p, "Style").as_int(), 0);
  EXPECT_TRUE(get(p, "Image").is_nil());
  // The arguments are caption, image, DLL name, style and key, and those not needed may be NIL.
  const Value caps = send(b, "AddItem", Value(), Value(), Value(), N(1), S("caps"));
  // Indexes start at 1, so the second panel has index 2. The panel can then be fetched by its key
  // or its number, and both give the same object that AddItem answered.
  EXPECT_EQ(get(caps, "Index").as_int(), 2);
  EXPECT_EQ(get(caps, "Key").as_str(), "caps");
  EXPECT_EQ(send(b, "NumItems").as_int(), 2);
  EXPECT_EQ(send(b, "GetItem", S("caps")).as_object(), caps.as_object());
  EXPECT_EQ(send(b, "GetItem", N(1)).as_object(), p.as_object());
  EXPECT_EQ(errors().count(), 0u);
  // One wrong argument per case, each at a different place. Trailing arguments are left off, yet
  // the report must still list all five.
  struct Case {
    const char* what;
    std::vector<Value> args;
    int64_t gen_code;
  } cases[] = {
      {"a string style", {S("x"), Value(), Value(), S("1")}, 2},
      {"a number caption", {N(5)}, 2},
      {"an object that is no image", {Value(), b}, 2},
      {"a number DLL name", {Value(), Value(), N(3)}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    send(b, "AddItem", std::span<const Value>(k.args));
    ASSERT_GE(errors().count(), 1u);
    EXPECT_EQ(error(0).gen_code, k.gen_code);
    EXPECT_EQ(error(0).sub_system, "CVP");
    EXPECT_EQ(error(0).args.as_array()->items.size(), 5u) << "all five arguments";
  }
  // A resource that does not load gives a panel without picture.
  errors().clear();
  // A number as the image means a resource to load. When loading fails the panel is still added
  // and its Image is NIL.
  const Value none = send(b, "AddItem", S("no picture"), N(999));
  ASSERT_TRUE(none.is_object());
  EXPECT_TRUE(get(none, "Image").is_nil());
  send(b, "DelItem", N(1));
  // The mirror is compared with the control's own panel list, since a deletion applied to one side
  // alone would go unnoticed by NumItems.
  EXPECT_EQ(send(b, "NumItems").as_int(), static_cast<int64_t>(control(b)->panels().size()));
  send(b, "Clear");
  EXPECT_EQ(send(b, "NumItems").as_int(), 0);
  EXPECT_TRUE(control(b)->panels().empty());
}

TEST_F(StatusBarTest, TheCaptionIsTheSimpleText) {
  const Value b = bar(Value());
  send(b, "AddItem", S("panel"));
  send(b, "SetCaption", S("Saving"));
  EXPECT_EQ(send(b, "GetCaption").as_str(), "Saving");
  EXPECT_EQ(control(b)->style(), controls::sbar::kSimple);
  // An empty caption is the way back from the simple style to the panels.
  send(b, "SetCaption", S(""));
  EXPECT_EQ(control(b)->style(), controls::sbar::kPanels);
  errors().clear();
  send(b, "SetCaption", N(5));
  ASSERT_GE(errors().count(), 1u);
  // A caption of the wrong type gives 2, while leaving it out gives 3, as below.
  EXPECT_EQ(error(0).gen_code, 2);
  errors().clear();
  send(b, "SetCaption");
  ASSERT_GE(errors().count(), 1u);
  EXPECT_EQ(error(0).gen_code, 3);
}

TEST_F(StatusBarTest, APanelClickBecomesAnEventThatRunsTheMethodAndTheBlock) {
  const Value b = bar(Value());
  const Value first = send(b, "AddItem", S("one"));
  const Value second = send(b, "AddItem", S("two"));
  // The block and the test share this cell, so the arguments the block received can be examined
  // after it has run.
  auto seen = make<Cell>(Value());
  put(b, "PanelClick", make_block([seen](Call& c) {
        seen->value = Value::array({c.arg(1), c.arg(2), c.arg(3)});
        return Value();
      }));
  // Adding panels may have left events in the queue; they are thrown away so that the count below
  // covers the click alone.
  posted();
  const uint32_t hwnd = automation::control_hwnd(b);
  // The pointer takes screen coordinates, so the bar's window rectangle is needed to aim. 100
  // pixels from its left edge lies in the second panel.
  const raster::Rect r = *windows::window_rect(hwnd);
  windows::pointer_input(windows::PointerKind::LeftDown, r.left + 100, r.top + 10);
  windows::pointer_input(windows::PointerKind::LeftUp, r.left + 100, r.top + 10);
  std::vector<screen::AppEventRecord> events = posted();
  // Pressing and releasing make one event together. The block has not run yet at this point: the
  // click is merely queued, and HandleEvent does the rest.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, kPanelClickEvent);
  EXPECT_EQ(events[0].mp1.as_object(), second.as_object()) << "the mirror's panel, not the event's wrapper";
  EXPECT_EQ(send(b, "HandleEvent", N(events[0].code), events[0].mp1, events[0].mp2).as_object(), b.as_object());
  ASSERT_TRUE(seen->value.is_array());
  // The block receives the panel, NIL and the bar itself, in that order.
  EXPECT_EQ(seen->value.as_array()->items[0].as_object(), second.as_object());
  EXPECT_TRUE(seen->value.as_array()->items[1].is_nil());
  EXPECT_EQ(seen->value.as_array()->items[2].as_object(), b.as_object());
  // After Destroy a queued event is dropped.
  seen->value = Value();
  send(b, "Destroy");
  // An event may still be in the queue when its bar is destroyed, so HandleEvent must ignore it
  // instead of running the block for a bar that is gone.
  send(b, "HandleEvent", N(kPanelClickEvent), first, Value());
  EXPECT_TRUE(seen->value.is_nil());
}

TEST_F(StatusBarTest, ADoubleClickOtherEventsAndALoadedStreamTakeTheirRoads) {
  const Value b = bar(Value());
  const Value one = send(b, "AddItem", S("one"));
  posted();
  const raster::Rect r = *windows::window_rect(automation::control_hwnd(b));
  // A double click arrives as press, release, double press, release. The first pair already counts
  // as a click, so one click event precedes the double click event.
  for (auto kind : {windows::PointerKind::LeftDown, windows::PointerKind::LeftUp, windows::PointerKind::LeftDouble,
                    windows::PointerKind::LeftUp})
    windows::pointer_input(kind, r.left + 5, r.top + 10);
  std::vector<screen::AppEventRecord> events = posted();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, kPanelClickEvent);
  EXPECT_EQ(events[1].code, kPanelDblClickEvent);
  EXPECT_EQ(events[1].mp1.as_object(), one.as_object());
  auto seen = make<Cell>(Value());
  put(b, "PanelDblClick", make_block([seen](Call& c) {
        seen->value = c.arg(1);
        return Value();
      }));
  send(b, "HandleEvent", N(kPanelDblClickEvent), events[1].mp1, Value());
  EXPECT_EQ(seen->value.as_object(), one.as_object());
  // Any other event is the base's, and so is its answer.
  const Value base = send_as(b, "CvpActiveXControl", intern("HandleEvent"), std::vector<Value>{N(1048700)});
  const Value own = send(b, "HandleEvent", N(1048700), Value(), Value());
  EXPECT_EQ(own.letter(), base.letter());
  // LoadFromStream renews the mirror from the loaded control.
  EXPECT_TRUE(send(b, "LoadFromStream", S("SBARCTRL 1\nPANEL 0 50 0 0 0 1 1 1\nTEXT a\nPANEL 1 50 0 0 0 1 1 1\n"))
                  .as_log());
  // The stream describes two panels, the first with the text a. The panel that was there before
  // the load must not remain in the mirror.
  EXPECT_EQ(send(b, "NumItems").as_int(), 2);
  EXPECT_EQ(get(send(b, "GetItem", N(1)), "Caption").as_str(), "a");
  // A stream that cannot be read answers false and leaves the two panels of the previous load as
  // they are.
  EXPECT_FALSE(send(b, "LoadFromStream", S("not a bar")).as_log());
  EXPECT_EQ(send(b, "NumItems").as_int(), 2);
}

TEST_F(StatusBarTest, TheGripInsideOrBesideTheBarFollowsItsSize) {
  const Value f = form();
  const Value b = bar(f);
  const Value grip = slot(b, "SizeGripStatic");
  ASSERT_TRUE(grip.is_object());
  EXPECT_EQ(ints(send(grip, "CurrentSize")), (std::vector<int64_t>{17, 17}));
  EXPECT_EQ(ints(send(b, "CurrentSize")), (std::vector<int64_t>{400, 22}));
  // Beside the bar: it takes its width and one pixel, one pixel right of the bar.
  put(b, "GripIsChild", L(false));
  // The base's CurrentSize gives the bar alone. The bar's own method adds the grip when it stands
  // beside: 400 + 1 + 17 = 418.
  EXPECT_EQ(ints(send_as(b, "CvpActiveXControl", intern("CurrentSize"), {})), (std::vector<int64_t>{400, 22}));
  const Value beside = slot(b, "SizeGripStatic");
  // The bar ends at 400 and one pixel is left free, so the grip starts at 401.
  EXPECT_EQ(ints(send(beside, "CurrentPos")), (std::vector<int64_t>{401, 0}));
  EXPECT_EQ(ints(send(b, "CurrentSize")), (std::vector<int64_t>{418, 22}));
  const Value size = A({400, 22});
  // With the grip beside it the size asked for covers both: 400 - 17 - 1 = 382 remains for the
  // bar. This width is written into the array that was passed in, so a caller that uses the array
  // again starts from 382.
  EXPECT_EQ(send(b, "SetSize", size).as_object(), b.as_object());
  EXPECT_EQ(ints(size), (std::vector<int64_t>{382, 22})) << "the caller's array";
  EXPECT_EQ(ints(send(beside, "CurrentPos")), (std::vector<int64_t>{383, 0}));
  EXPECT_EQ(ints(send(b, "CurrentSize")), (std::vector<int64_t>{400, 22}));
  // The bar moving sideways takes the grip along.
  send(b, "SetPos", A({10, 0}));
  // The grip follows the bar: 10 + 382 + 1 = 393.
  EXPECT_EQ(ints(send(beside, "CurrentPos")), (std::vector<int64_t>{393, 0}));
  // Back inside: the bar keeps its width.
  put(b, "GripIsChild", L(true));
  // The bar does not grow back to 400. Its size is now 382 with the grip counted inside, and the
  // grip starts at 382 - 17 = 365.
  EXPECT_EQ(ints(send(b, "CurrentSize")), (std::vector<int64_t>{382, 22}));
  EXPECT_EQ(ints(send(slot(b, "SizeGripStatic"), "CurrentPos")), (std::vector<int64_t>{365, 0}));
  // No grip: SetSize answers NIL, and 0 becomes 1 in the caller's array.
  put(b, "SizeGrip", L(false));
  EXPECT_TRUE(slot(b, "SizeGripStatic").is_nil());
  const Value zero = A({0, 0});
  EXPECT_TRUE(send(b, "SetSize", zero).is_nil());
  // A size of 0 is raised to 1 in both directions, and the caller sees it in the array.
  EXPECT_EQ(ints(zero), (std::vector<int64_t>{1, 1}));
  errors().clear();
  send(b, "SetSize", S("big"));
  // This error comes from the control layer, as its subsystem differs from the one AddItem
  // reports.
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(error(0).sub_system, "MVCOM");
  EXPECT_EQ(error(0).args.as_array()->items[0].as_str(), "big");
  // Before Create the properties only store.
  const Value later = bar(f, false);
  // There is no window to carry a grip yet. The two values wait for Create, so no grip window may
  // appear here.
  put(later, "GripIsChild", L(false));
  put(later, "SizeGrip", L(true));
  EXPECT_TRUE(slot(later, "SizeGripStatic").is_nil());
}

TEST_F(StatusBarTest, TheGripPaintsClassicOrThemedAndItsButtonAsksTheFormToSize) {
  const Value f = form();
  const Value b = bar(f);
  const Value grip = slot(b, "SizeGripStatic");
  // The grip is painted on demand, so its surface holds the final picture only after the pending
  // paints have run.
  windows::paint_pending();
  const raster::Surface s = *windows::window_surface(send(grip, "GetHWND").as_int());
  // The expected picture is drawn by the same routine in the same colours and compared in full, so
  // a grip shifted by one pixel would fail.
  auto want = *raster::Surface::create(17, 17);
  raster::draw_size_grip(want, want.bounds(), windows::sys_colors());
  EXPECT_EQ(s, want) << "DrawFrameControl's size grip over the whole static";
  // The button: a one-shot thread posts WM_SYSCOMMAND SC_SIZE from the corner
  // with the form's size packed into lParam.
  set_thread_manual_mode(false);
  windows::clear_message_log();
  send(b, "SizeGripLbDown", A({3, 3}));
  const auto fs = ints(send(f, "CurrentSize"));
  ASSERT_EQ(fs.size(), 2u);
  std::optional<windows::Message> command;
  // Waits for the thread by looking into the log after each short sleep, and gives up after 500
  // rounds so that a thread that never posts fails the test instead of hanging it.
  for (int i = 0; i < 500 && !command; ++i) {
    call("SLEEP", 1);  // lets the thread run
    for (const windows::Message& m : windows::message_log())
      if (m.msg == 0x112) command = m;
  }
  ASSERT_TRUE(command) << "posted by the thread";
  EXPECT_TRUE(command->posted);
  EXPECT_EQ(command->hwnd, static_cast<uint32_t>(send(f, "GetHWND").as_int()));
  // SC_SIZE is 0xF000, and the 8 added to it names the bottom-right corner as the one to drag.
  EXPECT_EQ(command->wparam, 0xF008u);
  // Height in the upper half and width in the lower: for 500 x 300 that is 300 * 65536 + 500 =
  // 19661300.
  EXPECT_EQ(command->lparam, static_cast<uint32_t>(fs[1] * 65536 + fs[0]));
  // Back to manual mode before the teardown, as SetUp left it.
  set_thread_manual_mode(true);
}

TEST_F(StatusBarTest, TheOlderControlsDrawItemRepaintsAChildGripAndTheThemedGripIsTransparent) {
  themes_on(true);
  for (const char* progid : {"COMCTL.SBarCtrl", "MSComctlLib.SBarCtrl"}) {
    SCOPED_TRACE(progid);
    const Value f = form();
    // Created by hand below, since both properties have to be in place before Create chooses the
    // control and the look of the grip.
    const Value b = bar(f, false);
    put(b, "UseVisualStyle", L(true));
    put(b, "CLSID", S(progid));
    send(b, "Create", f, Value(), A({0, 0}), A({400, 22}));
    const bool older = std::string_view(progid) == "COMCTL.SBarCtrl";
    const Value grip = slot(b, "SizeGripStatic");
    ASSERT_TRUE(grip.is_object());
    const auto params = windows::window_params(send(grip, "GetHWND").as_int());
    EXPECT_EQ((params->ex_style & 0x20) != 0, older) << "WS_EX_TRANSPARENT for the themed grip";
    EXPECT_EQ(get(grip, "StyleClass").as_str(), older ? "Status" : "");
    // Empties the queue so that what is found after the paint was posted by the paint.
    posted();
    windows::invalidate(automation::control_hwnd(b));
    windows::paint_pending();
    std::vector<screen::AppEventRecord> events = posted();
    if (!older) {
      // The newer control posts nothing when it is painted, so the rest of the round applies to
      // the older one.
      EXPECT_TRUE(events.empty()) << "nothing subscribed";
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kRefreshEvent);
    // The rectangle is in the grip's own coordinates and covers all of its 17 x 17 pixels. The
    // second parameter names the grip as the window to refresh in place of the bar.
    EXPECT_EQ(ints(events[0].mp1), (std::vector<int64_t>{0, 0, 17, 17}));
    EXPECT_EQ(events[0].mp2.as_object(), grip.as_object());
    // The grip is painted with the theme's gripper, not the classic ridges.
    windows::paint_pending();
    const raster::Surface s = *windows::window_surface(send(grip, "GetHWND").as_int());
    auto classic = *raster::Surface::create(17, 17);
    raster::draw_size_grip(classic, classic.bounds(), windows::sys_colors());
    // Checks just that the picture differs from the classic one; what the themed gripper looks
    // like is not fixed here.
    EXPECT_NE(s, classic);
  }
}

TEST_F(StatusBarTest, KeysAndTheTimerPostTheRectanglesOfKeyStatePanels) {
  const Value f = form();
  const Value b = bar(f);
  const Value text = send(b, "AddItem", S("text"));
  const Value num1 = send(b, "AddItem", Value(), Value(), Value(), N(2));
  const Value num2 = send(b, "AddItem", Value(), Value(), Value(), N(2));
  const Value wide = send(b, "AddItem", Value(), Value(), Value(), N(4));
  // The widths place the panels at 0, 100, 180 and 300, with the last one ending at 420. That is
  // beyond the 400 pixels of the bar, so the last panel also reaches under the grip.
  put(text, "Width", N(100));
  put(num1, "Width", N(80));
  put(num2, "Width", N(120));
  put(wide, "Width", N(120));
  posted();
  // A rectangle lies 2 pixels inside its panel: the panel from 100 to 180 gives 102 to 178. The
  // last one would end at 418 but is cut at 400 - 17 = 383, where the grip begins. There are two
  // Num Lock panels, and a key press refreshes just the first.
  struct Case {
    int64_t key;
    std::vector<std::vector<int64_t>> rects;
  } cases[] = {
      {65556, {}},                    // Caps Lock: no panel of style 1
      {65680, {{102, 2, 178, 22}}},   // Num Lock: the first of the two only
      {65681, {{302, 2, 383, 22}}},   // Scroll Lock: clipped at the child grip
      {13, {}},                       // not a key-state key
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    send(b, "OnKeyPress", N(k.key));
    std::vector<screen::AppEventRecord> events = posted();
    ASSERT_EQ(events.size(), k.rects.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].code, kRefreshEvent);
      EXPECT_EQ(ints(events[i].mp1), k.rects[i]);
    }
  }
  // The hook Create registered hands the key to OnKeyPress.
  eval_with(slot(b, "KeyboardCB"), N(1048580), N(65680));
  EXPECT_EQ(posted().size(), 1u);
  // The timer is silent while the form is in front, and refreshes every
  // key-state panel while another window is.
  windows::set_foreground_window(send(f, "GetHWND").as_int());
  send(b, "OnTimerEvent");
  EXPECT_TRUE(posted().empty());
  const uint32_t other = windows::create_window({.class_name = "Other", .style = windows::kWsVisible,
                                                 .rect = {600, 600, 700, 700}});
  windows::set_foreground_window(other);
  // Runs one round of the timer in manual mode instead of waiting for its interval. The window in
  // front now is not the form, so this round must post.
  ASSERT_TRUE(run_thread_step(slot(b, "TimerThread")));
  std::vector<screen::AppEventRecord> events = posted();
  // Three panels show a key state, and the timer refreshes all of them, both Num Lock panels
  // included. The text panel is left out.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(ints(events[2].mp1), (std::vector<int64_t>{302, 2, 383, 22}));
  // With the grip beside the bar the rectangle is not clipped.
  put(b, "GripIsChild", L(false));
  // 436 less the grip and its gap of 18 leaves 418 for the bar, so the rectangle's right edge of
  // 418 just fits and is not cut.
  send(b, "SetSize", A({436, 22}));
  posted();
  send(b, "OnKeyPress", N(65681));
  events = posted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(ints(events[0].mp1), (std::vector<int64_t>{302, 2, 418, 22}));
  // A hidden bar's timer posts nothing.
  send(b, "Hide");
  // The other window is still in front, so it is the hidden bar alone that keeps the timer quiet.
  send(b, "OnTimerEvent");
  EXPECT_TRUE(posted().empty());
  windows::destroy_window(other);
}

TEST_F(StatusBarTest, AsyncRefreshInvalidatesTheBarOrTheTarget) {
  const Value b = bar(form());
  const uint32_t hwnd = send(b, "GetHWND", N(-1)).as_int();  // the part's own window, which InvalidateRect marks
  windows::paint_pending();
  // Two numbers do not make a rectangle, and the target is NIL, so the refresh falls back to the
  // whole bar.
  send(b, "AsyncRefresh", A({1, 2}), Value());
  const auto inv = windows::invalidation(hwnd);
  ASSERT_TRUE(inv);
  EXPECT_FALSE(inv->dirty.empty()) << "a short array invalidates all";
}

TEST_F(StatusBarTest, DestroyStopsTheTimerRemovesHookGripAndMirror) {
  const Value b = bar(form());
  // Kept in a variable because Destroy empties the slots; without these the stopped thread and the
  // destroyed grip could no longer be examined.
  const Value timer = slot(b, "TimerThread");
  const Value grip = slot(b, "SizeGripStatic");
  // One round is run first, so that Destroy meets a timer that has started and is waiting, not one
  // that never ran.
  ASSERT_TRUE(run_thread_step(timer));  // the timer waits for its next run
  send(b, "Destroy");
  EXPECT_FALSE(get(timer, "active").as_log());
  EXPECT_TRUE(slot(b, "TimerThread").is_nil());
  EXPECT_TRUE(slot(b, "KeyboardCB").is_nil());
  EXPECT_TRUE(slot(b, "SizeGripStatic").is_nil());
  // The grip is destroyed as an object of its own, not just dropped from the slot, and the
  // SizeGrip property goes off with it.
  EXPECT_EQ(send(grip, "Status").as_int(), 0);
  EXPECT_FALSE(get(b, "SizeGrip").as_log());
  EXPECT_EQ(send(b, "Status").as_int(), 0);
  // A bar never created goes without touching what it does not have.
  errors().clear();
  send(bar(Value(), false), "Destroy");
  // Other errors are allowed. What must not occur is a method sent to a timer, grip or hook that
  // was never made, which would be reported as 16.
  for (size_t i = 0; i < errors().count(); ++i) EXPECT_NE(error(i).gen_code, 16) << "no send to NIL";
}

// Every public method with wrong kinds and counts of arguments: errors go to
// the error block, nothing breaks, and the bar still works afterwards.
TEST_F(StatusBarTest, WrongArgumentsReachTheErrorBlockAndLeaveTheBarWorking) {
  const Value f = form();
  const Value b = bar(f);
  const Value panel = send(b, "AddItem", S("one"));
  const Value block = make_block([](Call&) { return Value(); });
  // Nine values of different types, among them some that are valid for certain methods. Each is
  // tried as no argument up to three equal ones.
  const Value wrong[] = {Value(), N(-7), S("x"), L(true), A({1}), Value::array(), block, f,
                         Value::date(Date{2450000})};
  // Create and Destroy are not in the list, so the bar keeps its control through all 25 * 9 * 4 =
  // 900 calls.
  const char* methods[] = {"AddItem", "DelItem", "GetItem", "SetCaption", "SetSizeGrip", "SetGripIsChild", "SetSize",
                           "SetPos", "Show", "Hide", "CurrentSize", "NumItems", "Clear", "GetCaption",
                           "LoadFromStream", "PanelClick", "PanelDblClick", "SizeGripPaint", "SizeGripLbDown",
                           "COMDefaultHandler", "HandleEvent", "HandleOSEvent", "OnKeyPress", "OnTimerEvent",
                           "AsyncRefresh"};
  for (const char* m : methods)
    for (const Value& w : wrong)
      for (size_t n = 0; n <= 3; ++n) {
        SCOPED_TRACE(std::string(m) + " with " + std::to_string(n) + " of " + std::string(1, w.letter()));
        std::vector<Value> args(n, w);
        EXPECT_NO_THROW(send(b, intern(m), std::span<const Value>(args)));
      }
  // Clear has been called in the loop above, so these assignments go to a panel that no longer
  // belongs to the bar and must cope with that as well as with the wrong types.
  const char* properties[] = {"Alignment", "AutoSize", "Bevel", "Enabled", "Index", "Key", "Style", "Caption",
                              "Image", "ToolTipText", "Left", "MinWidth", "Width", "Visible"};
  for (const char* p : properties)
    for (const Value& w : wrong) {
      SCOPED_TRACE(p);
      EXPECT_NO_THROW(put(panel, p, w));
    }
  EXPECT_GT(errors().count(), 100u) << "the wrong ones were reported";
  // The calls above may have left any number of panels, no grip and an odd size. These lines bring
  // the bar into a known state, and the errors are cleared afterwards so that the last check
  // covers the final AddItem alone.
  send(b, "Clear");
  send(b, "SetSizeGrip", L(true));
  send(b, "SetSize", A({400, 22}));
  errors().clear();
  const Value again = send(b, "AddItem", S("again"));
  EXPECT_TRUE(again.is_object());
  EXPECT_EQ(send(b, "NumItems").as_int(), 1);
  EXPECT_EQ(errors().count(), 0u);
  // Throws away whatever the many calls have queued, so that nothing refers to this bar later on.
  screen::reset_app_events();
}

// The timer thread walks the panels while this thread adds and deletes them:
// it reads a snapshot and skips panels that went, and nothing races (run
// under the thread sanitizer by scripts/test --tsan).
TEST_F(StatusBarTest, TheTimerReadsPanelsWhileTheyAreAddedAndDeletedConcurrently) {
  set_thread_manual_mode(false);
  const Value b = bar(form());
  const uint32_t other = windows::create_window({.class_name = "Other", .style = windows::kWsVisible,
                                                 .rect = {600, 600, 700, 700}});
  // Another window has to be in front, because the timer does not look at the panels while the
  // form is.
  windows::set_foreground_window(other);
  const Value timer = slot(b, "TimerThread");
  errors().clear();
  send(timer, "SetInterval", 0);  // back to back
  // The timer's OS thread is running before the walk starts, however loaded the machine.
  for (int i = 0; i < 2000 && thread_step_count(timer) < 3; ++i) call("SLEEP", 1);
  // Three completed rounds prove that the thread is running. Without this wait the loop below
  // could end before the two threads ever met.
  ASSERT_GE(thread_step_count(timer), 3);
  // Adds 300 panels and deletes the first one after every third addition, 100 in all, so the list
  // grows and shifts at the same time. The styles run through 1 to 4, which mixes the kinds of
  // panel the timer has to pick out.
  for (int i = 0; i < 300; ++i) {
    send(b, "AddItem", Value(), Value(), Value(), N(1 + i % 4));
    if (i % 3 == 2) send(b, "DelItem", N(1));
    // Gives the timer thread a chance to run between two changes.
    call("SLEEP", 0);
    // The timer posts events without pause, so the queue is emptied now and then to keep it from
    // growing through the whole run.
    if (i % 50 == 0) screen::reset_app_events();
  }
  EXPECT_EQ(errors().count(), 0u);
  // The timer is still at work here, so Destroy must stop it before the things it reads are taken
  // away.
  send(b, "Destroy");
  EXPECT_FALSE(get(timer, "active").as_log());
  screen::reset_app_events();
  windows::destroy_window(other);
  set_thread_manual_mode(true);
}

// A drag from the grip: the grip's thread asks the form to size, the drag
// sizes it from its bottom-right corner, the form hears its Resize event (on
// which this program gives the bar the client's width), the bar stays on the
// bottom and its grip moves to the new corner.
TEST_F(StatusBarTest, ADragFromTheGripSizesTheFormFromItsCorner) {
  set_thread_manual_mode(false);
  forget_after({"GrowingForm"});
  // The handler reacts to Resize and then passes every event on to CvpDialog, so the form's own
  // handling still takes place. Until Bar is assigned the slot holds no object and the size step
  // is passed over.
  const Value growing = class_function("GrowingForm", [](ClassBuilder& b) {
    b.inherit("CvpDialog");
    b.var("Bar");
    b.method("HandleEvent", [](Call& c) {
      const Value bar = get(c.self(), "Bar");
      // The third argument carries the new size. The frame takes 4 pixels on either side, so a
      // width of 600 leaves 592 for the bar.
      if (c.arg(1).as_int() == event::resize && bar.is_object())
        send(bar, "SetSize", A({c.arg(3).as_array()->items[0].as_int() - 8, 22}));
      return send_as(c.self(), "CvpDialog", intern("HandleEvent"), c.args());
    });
  });
  const Value f = send(growing, "New");
  send(f, "Create", Value(), Value(), A({20, 20}), A({500, 300}));
  made_.push_back(f);
  const Value b = bar(f);
  put(f, "Bar", b);
  send(b, "AddItem", S("Ready"));
  const Value grip = slot(b, "SizeGripStatic");
  const uint32_t form_hwnd = send(f, "GetHWND").as_int();
  // Both rectangles are read before the drag, since it changes the form's size and moves the grip.
  const raster::Rect before = *windows::window_rect(form_hwnd);
  const raster::Rect gr = *windows::window_rect(send(grip, "GetHWND").as_int());
  windows::clear_message_log();
  // Presses 8 pixels inside the grip and lets go 100 further right and 50 lower, which should turn
  // 500 x 300 into 600 x 350 while the top left corner stays.
  pointer({screen::PointerInput::Kind::Drag, gr.left + 8, gr.top + 8, gr.left + 108, gr.top + 58});
  const raster::Rect after = *windows::window_rect(form_hwnd);
  EXPECT_EQ(after, (raster::Rect{before.left, before.top, before.right + 100, before.bottom + 50}));
  EXPECT_EQ(ints(send(f, "CurrentSize")), (std::vector<int64_t>{600, 350}));
  bool asked = false;
  // The command must carry the size the form had when the grip was pressed, 500 x 300, and not the
  // one it has after the drag.
  for (const windows::Message& m : windows::message_log())
    asked = asked || (m.msg == 0x112 && m.wparam == 0xF008 && m.lparam == 300u * 65536 + 500 && m.posted);
  EXPECT_TRUE(asked) << "the grip's command, with the form's size then";
  // The form gets its Resize event from the queue here, so the bar's width is correct from this
  // point and not directly after the drag.
  pump_events();
  EXPECT_EQ(ints(send(b, "CurrentSize")), (std::vector<int64_t>{592, 22}));
  windows::paint_pending();
  const raster::Surface s = *windows::compose(form_hwnd);
  const raster::Rect br = *windows::window_rect(automation::control_hwnd(b));
  const raster::Rect moved = *windows::window_rect(send(grip, "GetHWND").as_int());
  bool ok = true;
  // Notes a failure and carries on, so that all checks are made and the picture can be written
  // once at the end if one of them failed.
  auto check = [&](bool v, const char* what) {
    EXPECT_TRUE(v) << what;
    ok = ok && v;
  };
  // The bar was placed at the bottom of the client area, which ends 4 pixels above the window's
  // lower edge, and it must have stayed there as the form grew.
  check(br.bottom == after.bottom - 4 && br.width() == 592, "the bar along the bottom of the grown client");
  check(moved.right == br.right && moved.bottom == br.bottom, "the grip in the new corner");
  auto want = *raster::Surface::create(17, 17);
  raster::draw_size_grip(want, want.bounds(), windows::sys_colors());
  int same_pixels = 0;
  // The composed picture starts at the form's corner, so the grip's screen position is reduced by
  // it. The top byte is masked out, leaving just the colour to compare.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17; ++x)
      same_pixels += (s.at(moved.left - after.left + x, moved.top - after.top + y) & 0xFFFFFF) == (want.at(x, y) & 0xFFFFFF);
  check(same_pixels == 17 * 17, "the grip drawn there");
  if (!ok) ADD_FAILURE() << "picture written to " << write_picture(s, "status_bar_sized_form");
  else if (pictures_wanted()) write_picture(s, "status_bar_sized_form");
  set_thread_manual_mode(true);
}

// A picture of a form with a bar of three panels (a text, Caps Lock and a
// picture) and its size grip, checked at chosen pixels.
TEST_F(StatusBarTest, APictureOfAFormWithABarOfThreePanelsAndAGrip) {
  const Value f = form();
  const Value b = bar(f);
  // Caps Lock is switched on before the panel is painted, because the panel's ink is what the test
  // looks for.
  windows::set_key_toggled(windows::kVkCapital, true);
  // A 12 x 12 picture, through an image of the runtime.
  auto pixels = *raster::Surface::create(12, 12, 0x2060C0);
  for (int i = 0; i < 12; ++i) pixels.set(i, i, 0xE0A000);
  const uint32_t hbm = windows::bitmap_of_pixels(pixels);
  // Two 16-byte structures written by hand: the picture description with its size, type and bitmap
  // handle, and the interface id. Bytes that are not written stay zero.
  std::string desc(16, '\0'), iid(16, '\0');
  windows::write_u32(desc, 0, 16);
  windows::write_u32(desc, 4, windows::kPicTypeBitmap);
  windows::write_u32(desc, 8, hbm);
  windows::write_u32(iid, 0, 0x00020400);
  iid[8] = static_cast<char>(0xC0);
  iid[15] = 0x46;
  auto out = make<Cell>(N(0));
  // The TRUE before the last argument hands the bitmap over to the picture object, which then
  // frees it. The new interface comes back through the reference to out.
  call("DLLCALL", S("OLEAUT32"), N(32), S("OleCreatePictureIndirect"), Value::str(desc), Value::str(iid), L(true),
       ref_to(out));
  const Value picture = automation::wrap_interface(static_cast<uint32_t>(out->value.as_int()));
  const Value image = send(send(call("CVPBITMAP"), "New"), "Create");
  send(image, "SetIPicture", picture);
  // The wrapper is destroyed once the image has the picture, and the image itself is destroyed
  // after AddItem. The panel must go on showing the picture without either of them.
  send(picture, "Destroy");
  const Value text = send(b, "AddItem", S("Ready"));
  const Value caps = send(b, "AddItem", Value(), Value(), Value(), N(1));
  const Value pic = send(b, "AddItem", S("pic"), image);
  send(image, "Destroy");
  // The widths place the panels at 0, 150 and 210, and the last one ends at 310; the column ranges
  // in the checks below follow from this.
  put(text, "Width", N(150));
  put(caps, "Width", N(60));
  put(pic, "Width", N(100));
  windows::paint_pending();
  const uint32_t form_hwnd = send(f, "GetHWND").as_int();
  const raster::Surface s = *windows::compose(form_hwnd);
  const raster::Rect fr = *windows::window_rect(form_hwnd);
  const raster::Rect br = *windows::window_rect(automation::control_hwnd(b));
  const raster::Rect gr = *windows::window_rect(send(slot(b, "SizeGripStatic"), "GetHWND").as_int());
  // All positions are turned from screen coordinates into pixels of the composed form, whose
  // origin is the form's top left corner.
  const int bx = br.left - fr.left, by = br.top - fr.top, gx = gr.left - fr.left, gy = gr.top - fr.top;
  auto at = [&](int x, int y) { return s.at(x, y) & 0xFFFFFF; };
  // Counts pixels in the button text colour between two columns of the bar, leaving out its top
  // rows, where the panel frames run. Smoothed edges in other shades would not be counted, so the
  // checks ask for a minimum and not an exact number.
  auto inked = [&](int x1, int x2) {
    int n = 0;
    for (int y = by + 3; y < by + 21; ++y)
      for (int x = bx + x1; x < bx + x2; ++x) n += at(x, y) == raster::pixel_of(windows::sys_colors()[raster::sys::btn_text]);
    return n;
  };
  bool ok = true;
  auto check = [&](bool v, const char* what) {
    EXPECT_TRUE(v) << what;
    ok = ok && v;
  };
  const uint32_t shadow = raster::pixel_of(windows::sys_colors()[raster::sys::btn_shadow]);
  const uint32_t light = raster::pixel_of(windows::sys_colors()[raster::sys::btn_highlight]);
  check(by >= 0 && by + 22 <= s.height() && bx >= 0, "the bar lies in the form");
  check(at(bx + 10, by + 2) == shadow, "the text panel's inset frame");
  check(inked(3, 140) > 20, "the text in ink");
  check(inked(153, 205) > 10, "CAPS in ink while Caps Lock is on");
  // The pixel is accepted in either colour, since it may lie on the diagonal.
  check(at(bx + 210 + 3, by + 5 + 1) == 0x2060C0 || at(bx + 213, by + 6) == 0xE0A000, "the picture");
  int picture_pixels = 0;
  for (int y = by; y < by + 22; ++y)
    for (int x = bx + 210; x < bx + 310; ++x) picture_pixels += at(x, y) == 0x2060C0 || at(x, y) == 0xE0A000;
  // 12 * 12 = 144, with the diagonal included. Fewer would mean that the picture is cut off or
  // partly painted over.
  check(picture_pixels == 144, "all of the picture");
  // The grip starts at 400 - 17 = 383 from the bar's left edge and 22 - 17 = 5 below its top.
  check(gx == bx + 400 - 17 && gy == by + 22 - 17, "the grip at the bar's bottom-right corner");
  int ridges = 0;
  for (int y = gy; y < gy + 17; ++y)
    for (int x = gx; x < gx + 17; ++x) ridges += at(x, y) == shadow || at(x, y) == light;
  check(ridges > 20, "the grip's ridges");
  // A failing run leaves the picture behind for inspection; a passing one writes it just when
  // pictures are asked for.
  if (!ok) ADD_FAILURE() << "picture written to " << write_picture(s, "status_bar_form");
  else if (pictures_wanted()) write_picture(s, "status_bar_form");
}

}  // namespace
}  // namespace cvn::lib::activex
