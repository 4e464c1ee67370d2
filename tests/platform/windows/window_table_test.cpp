// The window table as the GUI layer drives it: hit testing over the z-order,
// pointer messages, desktop geometry, focus and activation, the MDI active
// child, the paint driver, theme-change counts and window DC pairing, both in
// C++ and through the USER32 entries.
#include <map>
#include <string>
#include <vector>

#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/profile.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::windows {
namespace {

using raster::Point;
using raster::Rect;

// Gives each test an empty window table and a fresh profile, and checks afterwards that no handle
// was left behind. The window system is global state, so it is reset both before and after a test.
class WindowTableTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_windows();
    reset_window_system();
    reset_profile();
    // Taken last, so handles that the set-up itself opens belong to the baseline and are not
    // reported as leaks.
    baseline_ = live_handles();
  }
  void TearDown() override {
    // Resetting comes before the count, so windows a test left open are not leaks; what still
    // differs from the baseline afterwards is. The base class is torn down last, after the code
    // that may still need its runtime.
    reset_window_system();
    reset_profile();
    EXPECT_EQ(live_handles(), baseline_) << "handles leaked";
    RuntimeTest::TearDown();
  }
  // Calls a USER32 entry the way a program would, through the DLLCALL function: library, calling
  // convention and entry name go in front of the arguments. Results come back as int64_t, so
  // handles and BOOLs compare as plain numbers.
  static int64_t api(const char* entry, std::vector<Value> args = {}) {
    std::vector<Value> all = {Value::str("USER32"), Value::integer(32), Value::str(entry)};
    all.insert(all.end(), args.begin(), args.end());
    return call_function("DLLCALL", all).as_int();
  }
  static Value n(int64_t v) { return Value::integer(v); }
  // The rectangle is relative to the parent, or to the desktop without one. A given style replaces
  // the default, so a disabled but visible window must name kWsVisible again, and 0 makes a hidden
  // one; kWsChild is added whenever there is a parent.
  static uint32_t window(Rect at, uint32_t parent = 0, uint32_t style = kWsVisible) {
    WindowParams p;
    p.class_name = "Static";
    p.style = style | (parent ? kWsChild : 0);
    p.rect = at;
    p.parent = parent;
    return create_window(p);
  }
  // Every message the window's chain receives, as "msg wparam lparam".
  std::vector<std::string>& record(uint32_t hwnd) {
    // References into a std::map stay valid as other windows are added, so a test can hold several
    // of these lists at once and the procedure can keep writing to its own.
    auto& seen = seen_[hwnd];
    // The message is noted before it is passed on, and the answer of the rest of the chain is
    // returned unchanged, so recording does not alter what the window does.
    push_message_proc(hwnd, [&seen](const Message& m, const NextProc& next) {
      seen.push_back(std::to_string(m.msg) + " " + std::to_string(m.wparam) + " " + std::to_string(m.lparam));
      return next(m);
    });
    return seen;
  }
  std::map<uint32_t, std::vector<std::string>> seen_;
  HandleCounts baseline_{};
};

TEST_F(WindowTableTest, WindowAtFindsTheDeepestVisibleEnabledWindowTopmostFirst) {
  const uint32_t a = window({0, 0, 100, 100});
  const uint32_t a1 = window({10, 10, 40, 40}, a);
  // On the desktop this is (15, 15) to (25, 25), right and bottom left out: (24, 24) hits it and
  // (25, 25) falls through to a1.
  const uint32_t a1x = window({5, 5, 15, 15}, a1);
  const uint32_t b = window({50, 50, 150, 150});  // created later: above a
  // Covers (50, 50) to (80, 80) on the desktop. Being disabled, it passes its points to b, and it
  // takes its own enabled child b_off_in out of the search as well.
  const uint32_t b_off = window({0, 0, 30, 30}, b, kWsVisible | kWsDisabled);
  const uint32_t b_off_in = window({0, 0, 10, 10}, b_off);
  // Covers (90, 90) to (140, 140) on the desktop, so (110, 110) lies inside it and must still find
  // b.
  const uint32_t b_hidden = window({40, 40, 90, 90}, b, 0);
  // Covers (70, 70) to (110, 110) on the desktop and was created after b_off, so it wins where the
  // two overlap, as at (70, 70).
  const uint32_t b_top = window({20, 20, 60, 60}, b);
  struct Case {
    Point at;
    uint32_t hit;
  };
  const Case cases[] = {
      {{0, 0}, a},        {{99, 49}, a},       {{10, 10}, a1},      {{15, 15}, a1x},    {{24, 24}, a1x},
      {{25, 25}, a1},     {{39, 39}, a1},      {{40, 40}, a},       {{50, 50}, b},       // b's disabled child
      {{55, 55}, b},      {{70, 70}, b_top},   {{109, 109}, b_top}, {{110, 110}, b},    // b_hidden passed over
      {{149, 149}, b},    {{150, 150}, 0},     {{-1, 5}, 0},        {{200, 700}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    EXPECT_EQ(window_at(c.at), c.hit);
    EXPECT_EQ(api("WindowFromPoint", {n(c.at.x), n(c.at.y)}), c.hit);
  }
  (void)b_off_in;
  (void)b_hidden;
  // Z-order: each way of bringing a to the top makes it win where they overlap.
  ASSERT_TRUE(bring_to_top(a));
  EXPECT_EQ(window_at({60, 60}), a);
  // The list runs from the bottom of the z-order to the top, so back() is the topmost sibling.
  EXPECT_EQ(child_windows(0), (std::vector<uint32_t>{b, a}));
  EXPECT_EQ(api("BringWindowToTop", {n(b)}), 1);
  EXPECT_EQ(window_at({60, 60}), b);
  // Given a window deep in the tree, the call activates and raises its top-level ancestor: a
  // becomes the foreground window, not a1x.
  EXPECT_EQ(api("SetForegroundWindow", {n(a1x)}), 1);
  EXPECT_EQ(foreground_window(), a);
  EXPECT_EQ(window_at({60, 60}), a);
  show_window(b, false);
  // The result is the earlier visibility, not success: 0 because b was hidden.
  EXPECT_EQ(api("ShowWindow", {n(b), n(5)}), 0);  // shown and activated: on top again
  EXPECT_EQ(window_at({60, 60}), b);
  EXPECT_EQ(foreground_window(), b);
  // A disabled top-level window keeps the point from the ones below it.
  enable_window(b, false);
  // The point (60, 60) also lies in a, yet the answer is no window at all. A disabled child hands
  // the point to its parent; a disabled top-level window has none and blocks it.
  EXPECT_EQ(window_at({60, 60}), 0u);
  EXPECT_EQ(window_at({120, 120}), 0u);
  EXPECT_EQ(window_at({30, 30}), a1) << "outside it nothing changes";
  enable_window(b, true);
  // Siblings reorder among themselves only.
  EXPECT_TRUE(bring_to_top(b_off));
  EXPECT_EQ(child_windows(b).back(), b_off);
  EXPECT_EQ(child_windows(0).size(), 2u);
  // 0x0001FFF0 names no window, and the tests use it wherever they need an unknown handle.
  EXPECT_FALSE(bring_to_top(0x0001FFF0));
}

TEST_F(WindowTableTest, PointerInputSendsClientCoordinatesToTheWindowUnderIt) {
  const uint32_t top = window({100, 200, 400, 500});
  // Its desktop origin is (130, 240), which the client coordinates below are counted from.
  const uint32_t child = window({30, 40, 130, 90}, top);
  auto& got = record(child);
  auto& got_top = record(top);
  struct Case {
    PointerKind kind;
    Point at;
    uint32_t to;
    // lParam is y * 65536 + x in client coordinates: (99, 49) gives 49 * 65536 + 99 = 3211363.
    // wParam holds the buttons down after the event, 1 for left and 2 for right, so a button-up
    // message shows 0 here.
    std::string message;  // msg wParam lParam
  };
  const Case cases[] = {
      {PointerKind::Move, {135, 245}, child, "512 0 327685"},       // (5, 5)
      {PointerKind::LeftDown, {130, 240}, child, "513 1 0"},         // MK_LBUTTON with it
      {PointerKind::LeftUp, {229, 289}, child, "514 0 3211363"},     // (99, 49)
      {PointerKind::LeftDouble, {131, 240}, child, "515 1 1"},
      {PointerKind::LeftUp, {131, 240}, child, "514 0 1"},
      {PointerKind::RightDown, {100, 200}, top, "516 2 0"},
      {PointerKind::Move, {101, 202}, top, "512 2 131073"},          // the right button still down
      {PointerKind::RightUp, {101, 202}, top, "517 0 131073"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The two lists are counted together, so a message that goes to the wrong window, or to both,
    // is caught too.
    const size_t before = got.size() + got_top.size();
    EXPECT_EQ(pointer_input(c.kind, c.at.x, c.at.y), c.to);
    EXPECT_EQ(cursor_pos(), c.at);
    ASSERT_EQ(got.size() + got_top.size(), before + 1);
    EXPECT_EQ((c.to == child ? got : got_top).back(), c.message);
  }
  // Over the bare desktop nothing is sent, but the cursor moves.
  EXPECT_EQ(pointer_input(PointerKind::LeftDown, 5, 5), 0u);
  EXPECT_EQ(cursor_pos(), (Point{5, 5}));
  // Releases the button pressed over the desktop; otherwise the next move would still carry the
  // left button in its wParam.
  pointer_input(PointerKind::LeftUp, 5, 5);
  // Shift and Control come from the key states.
  set_key_down(kVkShift, true);
  set_key_down(kVkControl, true);
  pointer_input(PointerKind::Move, 135, 245);
  // 12 is 4 for Shift plus 8 for Control.
  EXPECT_EQ(got.back(), "512 12 327685");
  set_key_down(kVkShift, false);
  set_key_down(kVkControl, false);
  // With the capture the window gets the pointer everywhere, left of and above
  // it as negative 16-bit numbers.
  EXPECT_EQ(api("SetCapture", {n(child)}), 0);
  EXPECT_EQ(api("GetCapture"), child);
  // The point is outside the child and over top, so only the capture can send it here. Relative to
  // (130, 240) it is (-10, -10), and -10 in 16 bits is 0xFFF6, once for each half of lParam.
  EXPECT_EQ(pointer_input(PointerKind::Move, 120, 230), child);
  EXPECT_EQ(got.back(), "512 0 " + std::to_string(0xFFF6FFF6u));  // (-10, -10)
  EXPECT_EQ(api("ReleaseCapture"), 1);
  EXPECT_EQ(pointer_input(PointerKind::Move, 120, 230), top);
  // Captured again so that the window is destroyed while it holds the capture; the table must not
  // keep a dead handle.
  set_capture(child);
  destroy_window(child);
  EXPECT_EQ(capture_window(), 0u) << "the capture goes with its window";
}

TEST_F(WindowTableTest, DesktopGeometryOfNestedWindows) {
  const uint32_t top = window({100, 50, 300, 250});
  const uint32_t mid = window({10, 20, 110, 120}, top);
  const uint32_t leaf = window({3, 4, 13, 9}, mid);
  // Origins add up through the parents: 100 + 10 + 3 = 113 and 50 + 20 + 4 = 74. The size of 10 by
  // 5 is kept.
  EXPECT_EQ(window_rect(leaf), (Rect{113, 74, 123, 79}));
  EXPECT_EQ(client_to_screen(leaf, {1, 1}), (Point{114, 75}));
  EXPECT_EQ(screen_to_client(mid, {0, 0}), (Point{-110, -70}));
  // Room for four 32-bit numbers. The cell is passed by reference, so the entry writes its answer
  // into this string.
  auto rect = make<Cell>(Value::str(std::string(16, '\0')));
  EXPECT_EQ(api("GetWindowRect", {n(mid), ref_to(rect)}), 1);
  EXPECT_EQ(read_rect(rect->value.as_str()), (Rect{110, 70, 210, 170}));
  std::string pt(8, '\0');
  write_point(pt, {5, -5});
  auto point = make<Cell>(Value::str(pt));
  // Leaf starts at (113, 74), so (5, -5) becomes (118, 69); a point outside the window converts as
  // well. The same cell then goes back through ScreenToClient and must return to where it began.
  EXPECT_EQ(api("ClientToScreen", {n(leaf), ref_to(point)}), 1);
  EXPECT_EQ(read_point(point->value.as_str()), (Point{118, 69}));
  EXPECT_EQ(api("ScreenToClient", {n(leaf), ref_to(point)}), 1);
  EXPECT_EQ(read_point(point->value.as_str()), (Point{5, -5}));
  // Bad calls answer 0 and leave the buffers alone.
  struct Bad {
    const char* entry;
    Value hwnd, buffer;
    uint32_t error;
  };
  // The buffers of 15 and 7 bytes are one short of a rectangle and a point, and one case passes a
  // number where a buffer belongs. The 'x' filling makes even a partial write visible.
  const Bad bad[] = {
      {"GetWindowRect", n(0x0001FFF0), Value::str(std::string(16, 'x')), win_error::invalid_window_handle},
      {"GetWindowRect", n(mid), Value::str(std::string(15, 'x')), win_error::invalid_parameter},
      {"GetWindowRect", n(0), Value::str(std::string(16, 'x')), win_error::invalid_window_handle},
      {"ClientToScreen", n(leaf), Value::str(std::string(7, 'x')), win_error::invalid_parameter},
      {"ScreenToClient", n(leaf), n(0), win_error::invalid_parameter},
      {"ScreenToClient", n(0x00020001), Value::str(std::string(8, 'x')), win_error::invalid_window_handle},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.entry);
    // Cleared for each case, so an error left by the one before cannot pass for this one's.
    set_last_error(0);
    auto cell = make<Cell>(c.buffer);
    // Text goes by reference so that a write would reach the cell; c.buffer keeps the original for
    // the comparison below.
    EXPECT_EQ(api(c.entry, {c.hwnd, c.buffer.is_str() ? ref_to(cell) : c.buffer}), 0);
    EXPECT_EQ(last_error(), c.error);
    if (c.buffer.is_str()) {
      EXPECT_EQ(cell->value.as_str(), c.buffer.as_str());
    }
  }
}

TEST_F(WindowTableTest, FocusActivationAndTheEnabledState) {
  const uint32_t a = window({0, 0, 50, 50});
  const uint32_t a1 = window({0, 0, 10, 10}, a);
  const uint32_t a2 = window({10, 0, 20, 10}, a);
  const uint32_t b = window({60, 0, 90, 50});
  auto& s1 = record(a1);
  auto& s2 = record(a2);
  // SetFocus tells the window losing the focus and the one taking it.
  EXPECT_EQ(api("SetFocus", {n(a1)}), 0);
  // Message 7 says the focus has come and carries the window that lost it, 0 for none; message 8
  // says it is going and carries the window that takes it.
  EXPECT_EQ(s1, (std::vector<std::string>{"7 0 0"}));
  EXPECT_EQ(api("SetFocus", {n(a2)}), a1);
  EXPECT_EQ(s1.back(), "8 " + std::to_string(a2) + " 0");
  EXPECT_EQ(s2.back(), "7 " + std::to_string(a1) + " 0");
  EXPECT_EQ(api("SetFocus", {n(a2)}), a2);
  EXPECT_EQ(s2.size(), 1u) << "no messages when the focus stays";
  // The C++ side changes the table only.
  EXPECT_EQ(set_focus(a1), a2);
  EXPECT_EQ(s1.size(), 2u);
  // An unknown handle gives 0 and leaves the focus with a1; the result alone cannot tell this from
  // "nobody had the focus".
  EXPECT_EQ(set_focus(0x0001FFF0), 0u);
  EXPECT_EQ(focus_window(), a1);
  // Disabling a window that holds the focus takes it away.
  EXPECT_EQ(api("EnableWindow", {n(a), n(0)}), 0);
  EXPECT_EQ(focus_window(), 0u);
  EXPECT_EQ(s1.back(), "8 0 0");
  EXPECT_EQ(api("IsWindowEnabled", {n(a)}), 0);
  EXPECT_EQ(api("IsWindowEnabled", {n(a1)}), 1) << "the child's own state";
  EXPECT_NE(api("EnableWindow", {n(a), n(1)}), 0) << "it was disabled";
  set_last_error(0);
  EXPECT_EQ(api("IsWindowEnabled", {n(0x0001FFF0)}), 0);
  EXPECT_EQ(last_error(), win_error::invalid_window_handle);
  // Hiding the foreground window activates the topmost visible one left.
  EXPECT_EQ(api("SetForegroundWindow", {n(a)}), 1);
  api("SetFocus", {n(a1)});
  // Non-zero because a was visible. The focus sat in its child a1, so it is dropped together with
  // the foreground.
  EXPECT_NE(api("ShowWindow", {n(a), n(0)}), 0);
  EXPECT_EQ(foreground_window(), b);
  EXPECT_EQ(focus_window(), 0u);
  // Showing without activation leaves the foreground where it is.
  EXPECT_EQ(api("ShowWindow", {n(a), n(8)}), 0);  // SW_SHOWNA
  EXPECT_EQ(foreground_window(), b);
  // Window a is visible by now, so an accepted command would answer non-zero. The 0 and the error
  // code show that 12 is refused.
  EXPECT_EQ(api("ShowWindow", {n(a), n(12)}), 0);
  EXPECT_EQ(last_error(), win_error::invalid_parameter);
  // The USER32 entry refuses handle 0, while the C++ call takes it as a request for no foreground
  // window.
  EXPECT_EQ(api("SetForegroundWindow", {n(0)}), 0);
  EXPECT_TRUE(set_foreground_window(0));
  EXPECT_EQ(foreground_window(), 0u);
}

TEST_F(WindowTableTest, TheMdiActiveChildAnswersItsMessage) {
  const uint32_t frame = window({0, 0, 200, 200});
  const uint32_t c1 = window({0, 0, 50, 50}, frame);
  const uint32_t c2 = window({50, 0, 100, 50}, frame);
  const uint32_t other = window({0, 0, 10, 10});
  // Creating children makes none of them active; the frame answers 0 until set_mdi_active records
  // one.
  EXPECT_EQ(api("SendMessageA", {n(frame), n(553), n(0), n(0)}), 0);
  ASSERT_TRUE(set_mdi_active(frame, c2));
  EXPECT_EQ(api("SendMessageA", {n(frame), n(553), n(0), n(0)}), c2);
  EXPECT_EQ(mdi_active(frame), c2);
  // A procedure on the chain sees the table's answer below it.
  push_message_proc(frame, [](const Message& m, const NextProc& next) { return next(m) + 1; });
  Message get_active;
  get_active.hwnd = frame;
  get_active.msg = wm::mdigetactive;
  EXPECT_EQ(send_message(get_active), static_cast<int32_t>(c2) + 1);
  EXPECT_FALSE(set_mdi_active(frame, other)) << "not a child of the frame";
  EXPECT_FALSE(set_mdi_active(0x0001FFF0, c1));
  // The refused calls above must leave the earlier record in place.
  EXPECT_EQ(mdi_active(frame), c2);
  destroy_window(c2);
  EXPECT_EQ(mdi_active(frame), 0u) << "the record goes with the child";
  ASSERT_TRUE(set_mdi_active(frame, c1));
  // Handle 0 is no child of the frame but is accepted: it clears the record.
  ASSERT_TRUE(set_mdi_active(frame, 0));
  EXPECT_EQ(mdi_active(frame), 0u);
}

TEST_F(WindowTableTest, PaintPendingPaintsDirtyVisibleWindowsParentsFirst) {
  const uint32_t a = window({0, 0, 100, 100});
  const uint32_t a1 = window({0, 0, 50, 50}, a);
  const uint32_t a2 = window({50, 0, 100, 50}, a);
  const uint32_t hidden = window({0, 0, 10, 10}, 0, 0);
  const uint32_t b = window({0, 0, 100, 100});
  std::vector<uint32_t> painted;
  // The paint handler returns 0 without calling next and never clears the dirty rectangle itself,
  // so the empty rectangles checked later are the work of paint_pending. Other messages pass
  // through.
  for (uint32_t h : {a, a1, a2, hidden, b})
    push_message_proc(h, [&painted, a, a2](const Message& m, const NextProc& next) {
      if (m.msg != wm::paint) return next(m);
      painted.push_back(m.hwnd);
      EXPECT_FALSE(invalidation(m.hwnd)->dirty.empty()) << "the dirty rectangle is there while painting";
      if (m.hwnd == a) invalidate(a2);  // a parent's painting dirties a child: painted in the same pass
      return 0;
    });
  // Invalidated out of order on purpose: painting must follow the tree, not the order of these
  // calls. a2 is left out because painting a dirties it.
  for (uint32_t h : {b, a1, hidden, a}) invalidate(h);
  // Three of the four windows invalidated above are visible, and a2 joins during the pass. The
  // hidden one is not counted.
  EXPECT_EQ(paint_pending(), 4);
  EXPECT_EQ(painted, (std::vector<uint32_t>{a, a1, a2, b}));
  for (uint32_t h : {a, a1, a2, b}) EXPECT_TRUE(invalidation(h)->dirty.empty());
  EXPECT_FALSE(invalidation(hidden)->dirty.empty()) << "kept for when it is shown";
  painted.clear();
  // The hidden window is still dirty here, and that alone must not count as painting.
  EXPECT_EQ(paint_pending(), 0);
  invalidate(a1, Rect{3, 3, 3, 9});  // an empty rectangle dirties nothing
  EXPECT_EQ(paint_pending(), 0);
  // Nothing invalidates it again in this test: the rectangle kept since the first pass is what
  // gets painted.
  show_window(hidden, true);
  EXPECT_EQ(paint_pending(), 1);
  EXPECT_EQ(painted, (std::vector<uint32_t>{hidden}));
}

TEST_F(WindowTableTest, TreeMetricsUpdatesPositionsAndTheDefaultProcedure) {
  const uint32_t top = window({0, 0, 200, 100});
  const uint32_t mid = window({10, 10, 110, 60}, top);
  const uint32_t leaf = window({1, 1, 5, 5}, mid);
  const uint32_t other = window({0, 0, 10, 10});
  // IsChild: anywhere under the parent, never the window itself or a stranger.
  EXPECT_NE(api("IsChild", {n(top), n(leaf)}), 0);
  EXPECT_NE(api("IsChild", {n(mid), n(leaf)}), 0);
  EXPECT_EQ(api("IsChild", {n(top), n(top)}), 0);
  EXPECT_EQ(api("IsChild", {n(leaf), n(top)}), 0);
  EXPECT_EQ(api("IsChild", {n(other), n(leaf)}), 0);
  EXPECT_EQ(api("IsChild", {n(0), n(leaf)}), 0);
  EXPECT_EQ(api("IsChild", {n(top), n(0x0001FFF0)}), 0);
  // GetSystemMetrics: the look's sizes, the desktop, 0 for what it does not know.
  set_desktop_size(800, 600);
  const std::pair<int, int> metrics[] = {{0, 800}, {1, 600}, {2, 17}, {3, 17}, {20, 17}, {21, 17},
                                         {11, 32}, {12, 32}, {-1, 0}, {9999, 0}};
  for (auto [index, value] : metrics) EXPECT_EQ(api("GetSystemMetrics", {n(index)}), value) << index;
  // UpdateWindow paints a dirty shown window at once, nothing else.
  auto& seen = record(mid);
  // The answer is 1 for a known window even when there is nothing to paint, so only the recorded
  // messages tell whether it was painted.
  EXPECT_EQ(api("UpdateWindow", {n(mid)}), 1);
  EXPECT_TRUE(seen.empty()) << "nothing dirty";
  invalidate(mid);
  EXPECT_EQ(api("UpdateWindow", {n(mid)}), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"15 0 0"}));
  EXPECT_TRUE(invalidation(mid)->dirty.empty());
  // mid keeps its own visible style; it is the hidden parent that holds its painting back.
  show_window(top, false);
  invalidate(mid);
  EXPECT_EQ(api("UpdateWindow", {n(mid)}), 1);
  EXPECT_EQ(seen.size(), 1u) << "under a hidden parent it waits";
  EXPECT_EQ(api("UpdateWindow", {n(0x0001FFF0)}), 0);
  show_window(top, true);
  // SetWindowPos moves, sizes, shows and hides as its flags say.
  const int64_t no_size = 0x1, no_move = 0x2, no_z = 0x4, show = 0x40, hide = 0x80;
  // With no_size the two zeros for width and height are ignored: the 100 by 50 window moves to
  // (20, 30) and ends at (120, 80).
  EXPECT_EQ(api("SetWindowPos", {n(mid), n(0), n(20), n(30), n(0), n(0), n(no_size | no_z)}), 1);
  EXPECT_EQ(window_params(mid)->rect, (Rect{20, 30, 120, 80}));
  // With no_move the position arguments are ignored: 40 by 8 from (20, 30) ends at (60, 38).
  EXPECT_EQ(api("SetWindowPos", {n(mid), n(0), n(0), n(0), n(40), n(8), n(no_move | no_z)}), 1);
  EXPECT_EQ(window_params(mid)->rect, (Rect{20, 30, 60, 38}));
  EXPECT_EQ(api("SetWindowPos", {n(mid), n(0), n(0), n(0), n(0), n(0), n(no_move | no_size | hide)}), 1);
  EXPECT_EQ(window_params(mid)->style & kWsVisible, 0u);
  EXPECT_EQ(api("SetWindowPos", {n(mid), n(0), n(0), n(0), n(0), n(0), n(no_move | no_size | show)}), 1);
  EXPECT_NE(window_params(mid)->style & kWsVisible, 0u);
  set_last_error(0);
  // A negative width is refused as a whole, and the rectangle checked after it is still the one
  // set before.
  EXPECT_EQ(api("SetWindowPos", {n(mid), n(0), n(0), n(0), n(-1), n(5), n(no_move)}), 0);
  EXPECT_EQ(last_error(), win_error::invalid_parameter);
  EXPECT_EQ(window_params(mid)->rect, (Rect{20, 30, 60, 38}));
  EXPECT_EQ(api("SetWindowPos", {n(0x0001FFF0), n(0), n(0), n(0), n(1), n(1), n(0)}), 0);
  // DefWindowProcA answers what the table answers below every procedure.
  ASSERT_TRUE(set_mdi_active(top, mid));
  EXPECT_EQ(api("DefWindowProcA", {n(top), n(553), n(0), n(0)}), mid);
  // Message 15 is a paint request; the default answer is 0, as it is for a handle that names no
  // window.
  EXPECT_EQ(api("DefWindowProcA", {n(top), n(15), n(0), n(0)}), 0);
  EXPECT_EQ(api("DefWindowProcA", {n(0x0001FFF0), n(553), n(0), n(0)}), 0);
}

TEST_F(WindowTableTest, ThemeChangesAreCountedPerWindow) {
  const uint32_t a = window({0, 0, 10, 10});
  const uint32_t b = window({0, 0, 10, 10});
  EXPECT_EQ(theme_changes(a), 0);
  // Message 794 is the theme change. A sent one counts at once, a posted one only after
  // dispatch_posted, and the neighbouring 795 does not count.
  api("SendMessageA", {n(a), n(794), n(0), n(0)});
  api("PostMessageA", {n(a), n(794), n(0), n(0)});
  EXPECT_EQ(theme_changes(a), 1) << "a posted message counts when delivered";
  dispatch_posted();
  EXPECT_EQ(theme_changes(a), 2);
  EXPECT_EQ(theme_changes(b), 0);
  api("SendMessageA", {n(b), n(795), n(0), n(0)});
  EXPECT_EQ(theme_changes(b), 0);
  // -1 sets an unknown window apart from a known one that has had no theme change.
  EXPECT_EQ(theme_changes(0x0001FFF0), -1);
}

TEST_F(WindowTableTest, WindowDcsArePairedAndCounted) {
  const uint32_t a = window({0, 0, 10, 10});
  const uint32_t b = window({0, 0, 10, 10});
  // Each call opens a DC of its own, even for the same window, and each must be released by
  // itself. Those opened from C++ with get_window_dc go into the same count.
  const int64_t d1 = api("GetDC", {n(a)});
  const int64_t d2 = api("GetDC", {n(a)});
  const uint32_t d3 = get_window_dc(a);
  ASSERT_NE(d1, 0);
  EXPECT_EQ(open_window_dcs(a), 3);
  // The pair must match: a DC released against another window stays open and counted.
  EXPECT_EQ(api("ReleaseDC", {n(b), n(d1)}), 0) << "not b's";
  EXPECT_EQ(open_window_dcs(a), 3);
  EXPECT_EQ(api("ReleaseDC", {n(a), n(d1)}), 1);
  EXPECT_EQ(api("ReleaseDC", {n(a), n(d1)}), 0) << "released once";
  EXPECT_EQ(api("ReleaseDC", {n(a), n(d2)}), 1);
  // Closing a window DC from C++ lowers the window's count just as ReleaseDC does.
  EXPECT_TRUE(close_dc(d3));
  EXPECT_EQ(open_window_dcs(a), 0);
  // Handle 0 asks for the screen's DC, which is counted under 0 as if that were a window.
  const int64_t screen = api("GetDC", {n(0)});
  EXPECT_EQ(open_window_dcs(0), 1);
  EXPECT_EQ(api("ReleaseDC", {n(0), n(screen)}), 1);
  EXPECT_EQ(open_window_dcs(0), 0);
  EXPECT_EQ(api("GetDC", {n(0x0001FFF0)}), 0);
  // A printer DC is no window's: deleted, never released, and counted nowhere.
  const uint32_t printer = create_printer_dc(100, 100, 96);
  ASSERT_NE(printer, 0u);
  // Handle 0 would match a screen DC, but not this one: close_dc is what ends a printer DC.
  EXPECT_EQ(api("ReleaseDC", {n(0), n(printer)}), 0);
  EXPECT_EQ(open_window_dcs(0), 0);
  EXPECT_TRUE(close_dc(printer));
  EXPECT_EQ(open_window_dcs(0), 0);
}

TEST_F(WindowTableTest, TheLogReadsWideTextParameters) {
  const uint32_t edit = window({0, 0, 10, 10});
  // Ten bytes are four UTF-16 units and a zero unit. The length is given explicitly because the
  // text holds zero bytes, at which a plain literal would be cut off.
  api("SendMessageA", {n(edit), n(5377), n(0), Value::str(std::string("N\0a\0m\0e\0\0\0", 10))});
  api("SendMessageA", {n(edit), n(5377), n(0), Value::str(std::string("N\0a", 3))});
  // Four bytes make two whole units, 'N' and 'a', so only the missing zero unit is at fault here.
  api("SendMessageA", {n(edit), n(5377), n(0), Value::str(std::string("N\0a\0", 4))});
  api("SendMessageA", {n(edit), n(5377), n(0), n(0)});
  const std::vector<Message> log = message_log();
  // Fatal on mismatch, because the lines below index the log; it also shows that each of the four
  // sends was logged, unreadable text or not.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].lparam_utf16(), std::u16string(u"Name"));
  EXPECT_EQ(log[1].lparam_utf16(), std::nullopt) << "odd count";
  EXPECT_EQ(log[2].lparam_utf16(), std::nullopt) << "no terminating zero";
  EXPECT_EQ(log[3].lparam_utf16(), std::nullopt) << "a number";
}

}  // namespace
}  // namespace cvn::windows
