// The part core: the part tree and geometry (y from the bottom), status,
// showing and hiding, focus and the kill-focus callback, the modal state, the
// desktop, the part procedure's messages and events, and AppEvent's target.
#include "platform/gui/window.h"

#include <gtest/gtest.h>

#include "platform/gui/desktop.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/look.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/key_codes.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/windows/window_system.h"
#include "tests/support/gui_fixture.h"

namespace cvn::gui {
namespace {

using cvn::testing::ev;

// Builds small trees of dialogs and child parts under the desktop and checks each part from two
// sides: what its methods answer, and what the window system holds for its window. Parts are made
// by New and only get a window from Create, so the helpers run both. Mouse, close and key input is
// fed in as window messages or scripted keys and read back from the application event queue. That
// queue, the focus, the foreground window and the error recorder are shared state, so a test
// clears them before the step whose effects it counts.
class WindowTest : public cvn::testing::GuiTest {
 protected:
  // A dialog at {x, y} (y from the bottom of the desktop) of w x h.
  static Value dialog(int x, int y, int w, int h, std::string_view extra = "") {
    // The call is built as source text and evaluated: dialog(100, 50, 300, 200) runs
    // CvpBaseDialog():New(NIL, NIL, {100,50}, {300,200}):Create(). The text in extra lands right
    // after the size, so it must start with a comma and continue the argument list of New.
    return ev("CvpBaseDialog():New(NIL, NIL, {" + std::to_string(x) + "," + std::to_string(y) + "}, {" +
              std::to_string(w) + "," + std::to_string(h) + "}" + std::string(extra) + "):Create()");
  }
  static Value child(const Value& parent, int x, int y, int w, int h) {
    // The parent is an existing value, which source text could not name, so New and Create are
    // sent directly. The second argument stays NIL, leaving the owner to its default.
    return send(send(window_class(), "New", parent, Value(),
                     Value::array({Value::integer(x), Value::integer(y)}),
                     Value::array({Value::integer(w), Value::integer(h)})),
                "Create");
  }
  // The window must exist, because the result is dereferenced at once. The rectangle counts y from
  // the top, relative to the parent window, unlike the positions the parts answer.
  static raster::Rect rect_of(uint32_t hwnd) { return windows::window_params(hwnd)->rect; }
  static Value pair(int a, int b) { return Value::array({Value::integer(a), Value::integer(b)}); }
};

// True only for an array of exactly two elements with these values. The comparison is on the
// unrounded number, so 12.5 does not pass for 12.
bool same(const Value& v, int a, int b) {
  const ArrayData* x = v.as_array();
  // The null and size checks come first, so a NIL answer or a short array gives false instead of
  // an access out of range.
  return x && x->items.size() == 2 && x->items[0].as_num() == a && x->items[1].as_num() == b;
}

TEST_F(WindowTest, PositionsCountFromTheBottomOfTheParent) {
  Value d = dialog(100, 50, 300, 200);
  // The pointer is kept for the whole test and read again after each change, so the handles come
  // from the part's current state.
  const PartState* ds = part_state(d);
  ASSERT_NE(ds, nullptr);
  ASSERT_NE(ds->hwnd, 0u);
  // A top-level part on the 768-pixel desktop: its bottom is 50 pixels above the desktop's.
  EXPECT_EQ(rect_of(ds->hwnd), (raster::Rect{100, 768 - 50 - 200, 400, 768 - 50}));
  EXPECT_EQ(windows::window_params(ds->hwnd)->parent, 0u);
  // Its client lies inside the frame and title bar.
  EXPECT_EQ(rect_of(ds->client), client_rect_of(*ds));
  // The client height is the base for every child rectangle below, since a child's y is counted
  // from the bottom of the client, not of the frame.
  const int client_h = rect_of(ds->client).height();
  EXPECT_EQ(client_h, 200 - 2 * kFrameWidth - kCaptionHeight);

  Value c = child(d, 10, 20, 50, 30);
  const PartState* cs = part_state(c);
  // A child's window hangs under the client window, while a top-level part has the window parent
  // 0. That is why child coordinates exclude the frame and title bar.
  EXPECT_EQ(windows::window_params(cs->hwnd)->parent, ds->client);
  // With y 20 and height 30 the bottom edge lies at client_h - 20 and the top edge at client_h -
  // 50. The right edge is 10 + 50 = 60.
  EXPECT_EQ(rect_of(cs->hwnd), (raster::Rect{10, client_h - 20 - 30, 60, client_h - 20}));
  EXPECT_TRUE(windows::window_params(cs->hwnd)->style & windows::kWsChild);

  EXPECT_TRUE(same(send(c, "CurrentPos"), 10, 20));
  EXPECT_TRUE(same(send(c, "CurrentSize"), 50, 30));
  EXPECT_TRUE(send(c, "SetParent").identical(d));
  EXPECT_TRUE(send(c, "SetOwner").identical(d));  // a NIL owner is the parent
  EXPECT_TRUE(send(d, "SetParent").identical(desktop_part()));
  ASSERT_EQ(send(d, "ChildList").as_array()->items.size(), 1u);
  EXPECT_TRUE(send(d, "ChildList").as_array()->items[0].identical(c));
  bool on_desktop = false;
  const Value top_level = send(desktop_part(), "ChildList");
  // The whole list is searched, so the check does not depend on where the dialog stands among the
  // desktop's children.
  for (const Value& p : top_level.as_array()->items) on_desktop |= p.identical(d);
  EXPECT_TRUE(on_desktop);
  EXPECT_TRUE(part_of_hwnd(cs->hwnd).identical(c));
  EXPECT_TRUE(part_of_hwnd(ds->hwnd).identical(d));
  // Both the frame window and the client window lead back to the same part, so a message to either
  // one finds its dialog.
  EXPECT_TRUE(part_of_hwnd(ds->client).identical(d));
  EXPECT_TRUE(part_of_hwnd(0x0001FFFF).is_nil());
  EXPECT_EQ(part_hwnd(c), cs->hwnd);
  EXPECT_EQ(send(c, "GetHWND").as_int(), cs->hwnd);
  EXPECT_EQ(send(c, "GetHWND", -1).as_int(), cs->hwnd);

  // Fractions are truncated for pixels; the window follows.
  EXPECT_TRUE(send(c, "SetPos", Value::array({Value::number(12.5), Value::integer(40)})).as_log());
  EXPECT_TRUE(same(send(c, "CurrentPos"), 12, 40));
  EXPECT_EQ(rect_of(cs->hwnd), (raster::Rect{12, client_h - 40 - 30, 62, client_h - 40}));
  // A parent that grows keeps its children's distance from its bottom.
  EXPECT_TRUE(send(d, "SetSize", pair(300, 260)).as_log());
  // The frame and title bar keep their size, so the 60 pixels added to the dialog all go to the
  // client.
  const int grown_h = rect_of(ds->client).height();
  EXPECT_EQ(grown_h, client_h + 60);
  // The child still answers y 40, but its rectangle from the top has to move down by 60 to stay
  // there.
  EXPECT_EQ(rect_of(cs->hwnd), (raster::Rect{12, grown_h - 40 - 30, 62, grown_h - 40}));
  // The dialog's own bottom stays at 718, so growing from 200 to 260 moves its top up from 518 to
  // 458.
  EXPECT_EQ(rect_of(ds->hwnd), (raster::Rect{100, 768 - 50 - 260, 400, 768 - 50}));
  EXPECT_TRUE(send(c, "SetPosAndSize", pair(0, 0), pair(20, 10)).as_log());
  // At y 0 the child touches the client's bottom edge: its rectangle ends at grown_h and starts 10
  // above it.
  EXPECT_EQ(rect_of(cs->hwnd), (raster::Rect{0, grown_h - 10, 20, grown_h}));
  EXPECT_EQ(errors().count(), 0u);

  // Moving and sizing post their events to the part.
  int moves = 0, resizes = 0;
  // The queue is drained whatever the target. The moves are SetPos and SetPosAndSize on the child,
  // the resizes SetSize on the dialog and SetPosAndSize on the child. Creating the parts adds
  // none, nor does the child's shift when its parent grew.
  while (screen::app_events_pending() > 0) {
    screen::AppEventRecord e = screen::take_app_event(0, "TEST");
    moves += e.code == event::move;
    resizes += e.code == event::resize;
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(resizes, 2);
}

TEST_F(WindowTest, BadGeometryIsAnArgumentError) {
  Value d = dialog(0, 0, 100, 100);
  // Kept to show at the end that none of the refused calls moved or sized the window.
  const raster::Rect before = rect_of(part_hwnd(d));
  struct Case {
    Value pos;
    const char* what;
  };
  // The cases cover a value that is no array, a wrong length, a wrong element type and a number
  // outside the range of int, whose conversion C++ leaves undefined.
  const Case cases[] = {
      {Value::str("10,10"), "a string"},
      {Value::array({Value::integer(1)}), "one element"},
      {Value::array({Value::integer(1), Value::str("2")}), "a string element"},
      {Value::array({Value::number(1e300), Value::integer(2)}), "a huge number"},
  };
  for (const Case& k : cases) {
    // Clearing inside the loop makes the count of 1 belong to this case alone.
    errors().clear();
    EXPECT_FALSE(send(d, "SetPos", k.pos).as_log()) << k.what;
    EXPECT_EQ(errors().count(), 1u) << k.what;
    EXPECT_EQ(errors().last_gen(), 2) << k.what;
  }
  errors().clear();
  // A negative size has the right shape and types, so it is the value itself that is refused here.
  EXPECT_FALSE(send(d, "SetSize", pair(-1, 10)).as_log());
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(rect_of(part_hwnd(d)), before);
}

TEST_F(WindowTest, StatusFollowsCreateAndDestroy) {
  // Status() works on a part that has not even been initialised.
  Value bare = instantiate(window_class());
  // Instantiating alone does not run New, so Status has to answer 0 from a part without
  // initialised state.
  EXPECT_EQ(send(bare, "Status").as_int(), 0);
  Value w = ev("CvpWindow():New()");
  EXPECT_EQ(send(w, "Status").as_int(), 0);
  EXPECT_EQ(send(w, "GetHWND").as_int(), 0);
  send(w, "Create");
  EXPECT_EQ(send(w, "Status").as_int(), 1);
  // The handles are saved while the windows live, because the checks after Destroy ask about the
  // old numbers.
  const uint32_t hwnd = part_hwnd(w);
  EXPECT_TRUE(windows::is_window(hwnd));
  // A second Create is refused.
  send(w, "Create");
  EXPECT_EQ(errors().last_gen(), 104);
  // Without this the refused Create would still be counted in the check for a single error at the
  // end.
  errors().clear();
  // Destroy takes the window and the children's windows with it.
  Value c = child(w, 1, 1, 5, 5);
  const uint32_t child_hwnd = part_hwnd(c);
  // Only the parent is destroyed. The child drops to status 0 with it, although nothing was sent
  // to the child itself.
  send(w, "Destroy");
  EXPECT_EQ(send(w, "Status").as_int(), 0);
  EXPECT_EQ(send(c, "Status").as_int(), 0);
  EXPECT_FALSE(windows::is_window(hwnd));
  EXPECT_FALSE(windows::is_window(child_hwnd));
  EXPECT_TRUE(part_of_hwnd(hwnd).is_nil());
  EXPECT_TRUE(send(desktop_part(), "ChildList").as_array()->items.empty());
  // Operations that need the window say so.
  send(w, "Show");
  EXPECT_EQ(errors().last_gen(), 104);
  EXPECT_EQ(errors().count(), 1u);
}

TEST_F(WindowTest, ShowHideAndForeground) {
  Value a = dialog(0, 0, 100, 100);
  // The extra text fills the fifth and sixth arguments of New. The .F. creates the dialog hidden,
  // so it does not take the foreground from the first one.
  Value b = dialog(200, 0, 100, 100, ", NIL, .F.");
  EXPECT_TRUE(send(a, "IsVisible").as_log());
  EXPECT_FALSE(send(b, "IsVisible").as_log());
  EXPECT_EQ(windows::foreground_window(), part_hwnd(a));
  // Show does two things here: it makes the window visible and brings it to the foreground.
  EXPECT_TRUE(send(b, "Show").as_log());
  EXPECT_TRUE(send(b, "IsVisible").as_log());
  EXPECT_EQ(windows::foreground_window(), part_hwnd(b));
  EXPECT_TRUE(send(b, "Hide").as_log());
  EXPECT_FALSE(send(b, "IsVisible").as_log());
  // The style bit of the window is checked besides the part's own answer, so the two cannot drift
  // apart unnoticed.
  EXPECT_FALSE(windows::window_params(part_hwnd(b))->style & windows::kWsVisible);
  EXPECT_EQ(errors().count(), 0u);
}

// A part class whose KillInputFocus notes when it runs.
Value kill_focus_noted(Call& c) {
  // Cargo serves as a counter. It starts as NIL, which as_int reads as 0, so the first call stores
  // 1.
  slot(c.self(), "Cargo") = Value::integer(slot(c.self(), "Cargo").as_int() + 1);
  return c.self();
}
void define_focus_probe(ClassBuilder& b) {
  // New, Create and the focus handling come from the part core. Only the callback is replaced.
  b.inherit(window_class());
  b.method("KillInputFocus", kill_focus_noted);
}

TEST_F(WindowTest, FocusSendsKillFocusAtOnceAndPostsSetFocus) {
  forget_after({"FocusProbe"});
  Value d = dialog(0, 0, 300, 200);
  Value cls = class_function("FocusProbe", define_focus_probe);
  auto make = [&](int x) {
    // Create answers the part itself, so the chain yields a part with a live window.
    return send(send(cls, "New", d, Value(), pair(x, 0), pair(20, 20)), "Create");
  };
  Value a = make(0), b = make(50);
  // Events from creating the parts are dropped, so the counts below come from the focus changes
  // alone.
  screen::reset_app_events();
  EXPECT_TRUE(focused_part().is_nil());
  // The answer is the part that had the focus before, which is NIL for the first one.
  EXPECT_TRUE(set_app_focus(a).is_nil());
  EXPECT_TRUE(focused_part().identical(a));
  EXPECT_TRUE(send(a, "HasInputFocus").as_log());
  EXPECT_FALSE(send(b, "HasInputFocus").as_log());
  EXPECT_TRUE(ev("SetAppFocus()").identical(a));
  // Through the function: the old part is told at once, the new one by an event.
  Value previous = call("SETAPPFOCUS", b);
  EXPECT_TRUE(previous.identical(a));
  // The callback has already run when SetAppFocus returns, before an event has been taken from the
  // queue.
  EXPECT_EQ(slot(a, "Cargo").as_int(), 1);
  EXPECT_TRUE(slot(b, "Cargo").is_nil());
  EXPECT_TRUE(send(b, "HasInputFocus").as_log());
  // Focusing a child brings its top-level window to the foreground, not the child's own window.
  EXPECT_EQ(windows::foreground_window(), part_hwnd(d));
  int set_focus_events = 0;
  Value last_target;
  // Giving the focus to a and then to b queued one event each, so the last one taken must name b.
  // Draining also lets the next step expect an empty queue.
  while (screen::app_events_pending() > 0) {
    screen::AppEventRecord e = screen::take_app_event(0, "TEST");
    if (e.code == event::set_focus) {
      ++set_focus_events;
      last_target = e.source;
    }
  }
  EXPECT_EQ(set_focus_events, 2);
  EXPECT_TRUE(last_target.identical(b));
  // Focusing the part that has the focus changes nothing.
  EXPECT_TRUE(set_app_focus(b).identical(b));
  // Cargo is still NIL and reads as 0: b did not get a kill-focus call for handing the focus to
  // itself.
  EXPECT_EQ(slot(b, "Cargo").as_int(), 0);
  EXPECT_EQ(screen::app_events_pending(), 0u);
  // A destroyed part gives the focus up.
  send(b, "Destroy");
  EXPECT_TRUE(focused_part().is_nil());
  call("SETAPPFOCUS", Value::integer(3));
  EXPECT_EQ(errors().last_gen(), 2);
}

TEST_F(WindowTest, ModalStateDisablesAndEnablesTheOwner) {
  Value owner = dialog(0, 0, 300, 200);
  // The parent is the desktop and the owner is another dialog, so the two roles can be told apart.
  // Modality acts on the owner.
  Value d = send(ev("CvpBaseDialog()"), "New", desktop_part(), owner, pair(50, 50), pair(100, 100));
  send(d, "Create");
  EXPECT_TRUE(send(d, "SetOwner").identical(owner));
  EXPECT_TRUE(windows::is_window_enabled(part_hwnd(owner)));
  // State 2 disables the owner's window and leaves the dialog's own enabled. State 1 enables the
  // owner again, and 3 is refused with an error.
  send(d, "SetModalState", 2);
  EXPECT_FALSE(windows::is_window_enabled(part_hwnd(owner)));
  EXPECT_TRUE(windows::is_window_enabled(part_hwnd(d)));
  send(d, "SetModalState", 1);
  EXPECT_TRUE(windows::is_window_enabled(part_hwnd(owner)));
  EXPECT_EQ(errors().count(), 0u);
  send(d, "SetModalState", 3);
  EXPECT_EQ(errors().last_gen(), 1);
  // A part owned by the desktop disables nothing.
  send(owner, "SetModalState", 2);
  EXPECT_TRUE(windows::is_window_enabled(part_hwnd(owner)));
}

TEST_F(WindowTest, TheDesktopEndsEveryWalkAndKeepsParameter300) {
  Value desk = ev("AppDesktop()");
  EXPECT_TRUE(desk.identical(desktop_part()));
  EXPECT_TRUE(ev("AppDesktop()").identical(desk));
  EXPECT_TRUE(send(desk, "SetParent").is_nil());
  EXPECT_EQ(send(desk, "Status").as_int(), 1);
  EXPECT_EQ(send(desk, "GetHWND").as_int(), 0);
  EXPECT_TRUE(same(send(desk, "CurrentSize"), 1024, 768));
  // CurrentSize follows the size at the moment of the call, so the same desktop part answers 800 x
  // 600 at once. The old size is then put back for the steps below.
  windows::set_desktop_size(800, 600);
  EXPECT_TRUE(same(ev("AppDesktop():CurrentSize()"), 800, 600));
  windows::set_desktop_size(1024, 768);

  // Without arguments the answer is a list of {number, value} pairs, empty until a parameter is
  // set. AScan finds a pair by its first element.
  EXPECT_EQ(ev("Len(AppDesktop():SetPresParam())").as_int(), 0);
  EXPECT_EQ(ev("AScan(AppDesktop():SetPresParam(), 300)").as_int(), 0);
  EXPECT_FALSE(desktop_y_from_top());
  // Setting answers the previous value: NIL the first time, and 1 when it is set to 0 further
  // down. With the number alone the current value is read.
  EXPECT_TRUE(ev("AppDesktop():SetPresParam(300, 1)").is_nil());
  EXPECT_EQ(ev("AScan(AppDesktop():SetPresParam(), 300)").as_int(), 1);
  EXPECT_EQ(ev("AppDesktop():SetPresParam()[1][2]").as_int(), 1);
  EXPECT_EQ(ev("AppDesktop():SetPresParam(300)").as_int(), 1);
  EXPECT_TRUE(desktop_y_from_top());
  // The answer is a copy: changing it changes nothing.
  ev("AppDesktop():SetPresParam()[1][2] := 0");
  EXPECT_TRUE(desktop_y_from_top());
  EXPECT_EQ(ev("AppDesktop():SetPresParam(300, 0)").as_int(), 1);
  EXPECT_FALSE(desktop_y_from_top());

  Value a = dialog(0, 0, 100, 100), b = dialog(0, 0, 100, 100);
  Value kids = send(desk, "ChildList");
  // The children come in the order they were created. The count of two needs a desktop without
  // other parts.
  ASSERT_EQ(kids.as_array()->items.size(), 2u);
  EXPECT_TRUE(kids.as_array()->items[0].identical(a));
  EXPECT_TRUE(kids.as_array()->items[1].identical(b));
  // A walk up from any part ends at NIL.
  Value c = child(a, 0, 0, 10, 10);
  int steps = 0;
  // The limit of 10 ends the loop even if a parent chain ran in a circle, so the test fails on the
  // count instead of hanging.
  for (Value p = c; !p.is_nil() && steps < 10; p = send(p, "SetParent")) ++steps;
  EXPECT_EQ(steps, 3);  // c, a, the desktop
  // The desktop is not destroyed, shown or moved.
  send(desk, "Destroy");
  EXPECT_EQ(send(desk, "Status").as_int(), 1);
  // The refusal is a plain false: moving the desktop raises no error, as the empty count after it
  // shows.
  EXPECT_FALSE(send(desk, "SetPos", pair(1, 1)).as_log());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WindowTest, MapPointReexpressesAPointInAnotherPart) {
  Value d = dialog(100, 50, 300, 200);
  Value c = child(d, 10, 20, 50, 30);
  // c's origin on the desktop: the dialog's client origin plus {10, 20}.
  const Value on_desktop = send(c, "MapPoint", desktop_part(), pair(0, 0));
  // The y value adds only the frame width, not the title bar, because it is measured from the
  // bottom and the title bar lies at the top.
  EXPECT_TRUE(same(on_desktop, 100 + kFrameWidth + 10, 50 + kFrameWidth + 20));
  // The opposite direction: {10, 20} in the dialog is where the child begins, so it becomes {0,
  // 0}.
  EXPECT_TRUE(same(send(d, "MapPoint", c, pair(10, 20)), 0, 0));
  const Value half = send(d, "MapPoint", d, Value::array({Value::number(100.5), Value::integer(75)}));
  // Mapping keeps fractions, unlike setting a position, which truncates them to pixels.
  EXPECT_EQ(half.as_array()->items[0].as_num(), 100.5);
  // A target that is not a part is an argument error.
  send(d, "MapPoint", Value::integer(1), pair(0, 0));
  EXPECT_EQ(errors().last_gen(), 2);
}

TEST_F(WindowTest, MessagesBecomeCallbacksAndEvents) {
  Value d = dialog(0, 0, 300, 200);
  const PartState* s = part_state(d);
  screen::reset_app_events();
  // Closing posts the close event; its default handling hides a top-level part.
  windows::send_message({.hwnd = s->hwnd, .msg = wm::close});
  screen::AppEventRecord e = screen::take_app_event(0, "TEST");
  EXPECT_EQ(e.code, event::close);
  EXPECT_TRUE(e.source.identical(d));
  send(d, "HandleEvent", e.code, e.mp1, e.mp2);
  EXPECT_FALSE(send(d, "IsVisible").as_log());
  // The default handling hid the window without destroying it, so the same part can be shown
  // again.
  send(d, "Show");
  // The close button on the title bar does the same.
  const raster::Rect close = close_button_rect(300);
  // The point lies 3 pixels inside the button, packed as Windows does it: x in the low 16 bits, y
  // in the high 16. The 300 above is the dialog's width.
  const uint32_t at = static_cast<uint32_t>(close.left + 3) | (static_cast<uint32_t>(close.top + 3) << 16);
  windows::send_message({.hwnd = s->hwnd, .msg = wm::lbuttondown, .lparam = at});
  windows::send_message({.hwnd = s->hwnd, .msg = wm::lbuttonup, .lparam = at});
  EXPECT_EQ(screen::take_app_event(0, "TEST").code, event::close);
  // Press and release together give one close event and no pointer events.
  EXPECT_EQ(screen::app_events_pending(), 0u);

  // A press in the client area: {button, {x, y}} with y from the bottom.
  const int h = rect_of(s->client).height();
  // Messages count y from the top. Row 0 therefore arrives as h - 1, and row h - 1 in the release
  // below arrives as 0. The left button is reported as 1 and the right as 2.
  windows::send_message({.hwnd = s->client, .msg = wm::lbuttondown, .lparam = 5u | (0u << 16)});
  windows::send_message({.hwnd = s->client, .msg = wm::rbuttonup, .lparam = 7u | (static_cast<uint32_t>(h - 1) << 16)});
  e = screen::take_app_event(0, "TEST");
  EXPECT_EQ(e.code, event::pointer_down);
  EXPECT_EQ(e.mp1.as_array()->items[0].as_int(), 1);
  EXPECT_TRUE(same(e.mp1.as_array()->items[1], 5, h - 1));
  e = screen::take_app_event(0, "TEST");
  EXPECT_EQ(e.code, event::pointer_up);
  EXPECT_EQ(e.mp1.as_array()->items[0].as_int(), 2);
  EXPECT_TRUE(same(e.mp1.as_array()->items[1], 7, 0));
  EXPECT_EQ(screen::app_events_pending(), 0u);
}

// A part class whose Enter, Leave and SystemPowerStatus note their calls in Cargo.
Value note(Call& c, const char* what) {
  // Each call appends to the text in Cargo, so the final string shows the order of the callbacks
  // as well as their number.
  Value cargo = slot(c.self(), "Cargo");
  std::string text = cargo.is_str() ? cargo.as_str() : "";
  slot(c.self(), "Cargo") = Value::str(text + what);
  // An arbitrary nonzero answer, which lets the caller see whether the callback's result came back
  // through send_message.
  return Value::integer(7);
}
Value noted_enter(Call& c) { return note(c, "E"); }
Value noted_leave(Call& c) { return note(c, "L"); }
// The mark P4 appears only if the message's wparam of 4 arrives as the callback's first argument.
Value noted_power(Call& c) { return note(c, c.arg(1).as_int() == 4 ? "P4" : "P"); }
void define_pointer_probe(ClassBuilder& b) {
  b.inherit(window_class());
  b.method("Enter", noted_enter);
  b.method("Leave", noted_leave);
  b.method("SystemPowerStatus", noted_power);
}

TEST_F(WindowTest, TrackingSendsEnterAndLeaveAndPowerReachesTopLevelParts) {
  forget_after({"PointerProbe"});
  Value cls = class_function("PointerProbe", define_pointer_probe);
  Value top = send(send(cls, "New", Value(), Value(), pair(0, 0), pair(50, 50)), "Create");
  Value inner = send(send(cls, "New", top, Value(), pair(0, 0), pair(10, 10)), "Create");
  const uint32_t h = part_hwnd(top);
  // A move and a leave before tracking is switched on must not reach the callbacks.
  windows::send_message({.hwnd = h, .msg = wm::mousemove});
  windows::send_message({.hwnd = h, .msg = wm::mouseleave});
  EXPECT_TRUE(slot(top, "Cargo").is_nil());  // not tracking
  send(top, "SetTrackPointer", true);
  // Four messages give three notes. The first move enters (E), the second is already inside and
  // adds nothing, the leave notes L, and the next move enters again.
  windows::send_message({.hwnd = h, .msg = wm::mousemove});
  windows::send_message({.hwnd = h, .msg = wm::mousemove});
  windows::send_message({.hwnd = h, .msg = wm::mouseleave});
  windows::send_message({.hwnd = h, .msg = wm::mousemove});
  EXPECT_EQ(slot(top, "Cargo").as_str(), "ELE");
  // Power and settings changes are sent at once, to top-level parts only.
  EXPECT_EQ(windows::send_message({.hwnd = h, .msg = wm::powerbroadcast, .wparam = 4}), 7);
  EXPECT_EQ(windows::send_message({.hwnd = part_hwnd(inner), .msg = wm::powerbroadcast, .wparam = 4}), 0);
  EXPECT_EQ(slot(top, "Cargo").as_str(), "ELEP4");
  EXPECT_TRUE(slot(inner, "Cargo").is_nil());
  screen::reset_app_events();
}

TEST_F(WindowTest, AnEventWithoutATargetIsForTheFocusedPartOrTheAppWindow) {
  Value app = dialog(0, 0, 100, 100);
  Value field = child(app, 0, 0, 10, 10);
  Rc<Cell> cells[3] = {make<Cell>(Value()), make<Cell>(Value()), make<Cell>(Value())};
  auto app_event = [&] {
    // APPEVENT fills its arguments by reference and answers the event code. The third cell
    // receives the part the event is for.
    const int64_t code = call("APPEVENT", ref_to(cells[0]), ref_to(cells[1]), ref_to(cells[2])).as_int();
    return std::make_pair(code, cells[2]->value);
  };
  screen::reset_app_events();
  screen::set_app_window(app);
  screen::post_app_event(event::base + 500, Value::integer(1));
  // No part has the focus yet, so the application window is the target.
  auto [code, part] = app_event();
  EXPECT_EQ(code, event::base + 500);
  EXPECT_TRUE(part.identical(app));
  set_app_focus(field);
  // Setting the focus queued a set-focus event, which would otherwise be taken before the keyboard
  // event.
  screen::reset_app_events();
  screen::post_app_event(event::keyboard, Value::integer(65));
  EXPECT_TRUE(app_event().second.identical(field));
  // An event with a target keeps it.
  screen::post_app_event(event::base + 501, Value(), Value(), app);
  EXPECT_TRUE(app_event().second.identical(app));
}

TEST_F(WindowTest, AKeyIsAKeyboardEventOfTheFocusedPartInAGuiProgram) {
  Value app = dialog(0, 0, 100, 100);
  Value field = child(app, 0, 0, 10, 10);
  set_app_focus(field);
  screen::reset_app_events();
  screen::set_scripted_keys({'A'});
  screen::AppEventRecord e = screen::take_app_event(0, "TEST");
  EXPECT_EQ(e.code, 'A');  // a text-mode program takes the key itself
  // Type 3 makes the program a GUI one. From here on a key arrives as a keyboard event, with the
  // key code in mp1 and the focused part as source.
  environment().app_type = 3;
  // A special key is scripted with two codes. The event below carries the second, the event_key
  // one.
  screen::set_scripted_keys({'A', screen::Key(key::up, event_key::up)});
  e = screen::take_app_event(0, "TEST");
  EXPECT_EQ(e.code, event::keyboard);
  EXPECT_EQ(e.mp1.as_int(), 'A');
  EXPECT_TRUE(e.source.identical(field));
  // The key is also recorded as the last key, although it was delivered as an event.
  EXPECT_EQ(screen::last_key(), 'A');
  e = screen::take_app_event(0, "TEST");
  EXPECT_EQ(e.code, event::keyboard);
  EXPECT_EQ(e.mp1.as_int(), event_key::up);
}

}  // namespace
}  // namespace cvn::gui
