// The fourteen Windows call wrappers of the ActiveX module, read from the
// DLL-call log: the exact DLL and entry, the standard-call code, the
// arguments in order and by value, a load and an unload around every call,
// and the entry's answer unchanged. Recording stand-ins are registered over
// the simulated entries so that every wrapper is seen the same way; the first
// test reaches the real ones.
#include <string>
#include <vector>

#include "library/activex/windows_calls.h"
#include "library/library.h"
#include "platform/windows/dll.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::lib::activex {
namespace {

using windows::DllLogEntry;
using windows::Param;

// One row ties the value given to win_call to what the DLL log must then show. The position of a
// row counts too: it becomes part of the number that the registered entry answers, so a call
// routed to the wrong entry gives the wrong number.
struct Expected {
  Win wrapper;
  const char* dll;  // as passed to DllLoad
  const char* entry;
  std::vector<Param> params;  // what the simulated entry takes
};

const std::vector<Expected>& expected() {
  using enum Param;
  static const std::vector<Expected> table = {
      {Win::SendMessageA, "USER32.DLL", "SendMessageA", {Dword, Dword, Dword, Lparam}},
      {Win::GetSystemMetrics, "USER32.DLL", "GetSystemMetrics", {Dword}},
      {Win::DrawFrameControl, "USER32.DLL", "DrawFrameControl", {Dword, InBuffer, Dword, Dword}},
      {Win::DefWindowProcA, "USER32.DLL", "DefWindowProcA", {Dword, Dword, Dword, Lparam}},
      {Win::UpdateWindow, "USER32.DLL", "UpdateWindow", {Dword}},
      {Win::StartPage, "GDI32.DLL", "StartPage", {Dword}},
      {Win::EndPage, "GDI32.DLL", "EndPage", {Dword}},
      {Win::GetForegroundWindow, "USER32.DLL", "GetForegroundWindow", {}},
      {Win::GetDC, "USER32.DLL", "GetDC", {Dword}},
      {Win::ReleaseDC, "USER32.DLL", "ReleaseDC", {Dword, Dword}},
      {Win::IsChild, "USER32.DLL", "IsChild", {Dword, Dword}},
      {Win::GetWindowLongA, "USER32.DLL", "GetWindowLongA", {Dword, Dword}},
      {Win::SetWindowLongA, "USER32.DLL", "SetWindowLongA", {Dword, Dword, Dword}},
      {Win::SetWindowPos, "USER32.DLL", "SetWindowPos", {Dword, Dword, Dword, Dword, Dword, Dword, Dword}},
  };
  return table;
}

class WindowsCallsTest : public testing::RuntimeTest {
 protected:
  // When the ASSERT fails, GoogleTest skips the test body but still runs TearDown, so detach() is
  // reached even after a failed attach().
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(attach(), 1);
    record_live_counts();
    windows::reset_dlls();
  }
  // The DLL and window state is reset while the module is still attached, and the base fixture
  // goes last, the reverse of SetUp.
  void TearDown() override {
    windows::reset_dlls();
    windows::reset_window_system();
    detach();
    RuntimeTest::TearDown();
  }
  // Stand-in entries: each answers 0xFFFFFF00 plus its position (DllCall
  // answers it as a signed 32-bit number).
  static void register_stand_ins() {
    // The lambda captures k by value because it is called long after this loop has ended. The
    // first row answers 0xFFFFFF00, read as -256, and the fourteenth 0xFFFFFF0D, read as -243. The
    // top bit is set in each answer, so a lost sign shows up.
    for (size_t k = 0; k < expected().size(); ++k) {
      const Expected& e = expected()[k];
      windows::register_api(e.dll, e.entry, e.params,
                            [k](windows::ApiArgs&) { return static_cast<uint32_t>(0xFFFFFF00u + k); });
    }
  }
  // Writes the log as one letter per entry, so a single string comparison checks the number of
  // entries and their order. One complete wrapper call reads "LCU"; an entry that is neither a
  // load nor a call counts as U.
  static std::string kinds() {
    std::string out;
    for (const DllLogEntry& e : windows::dll_log())
      out += e.kind == DllLogEntry::Kind::Load ? 'L' : e.kind == DllLogEntry::Kind::Call ? 'C' : 'U';
    return out;
  }
};

// First: the stand-ins of the later tests stay registered in the process.
TEST_F(WindowsCallsTest, TheSimulatedEntriesAnswerThroughTheWrappers) {
  windows::WindowParams p;
  p.class_name = "Static";
  p.style = windows::kWsVisible;
  p.rect = {0, 0, 100, 40};
  const uint32_t form = windows::create_window(p);
  // The parameter block is reused, so the second window keeps the class name and the visible style
  // and gains a parent, the child style and its own rectangle.
  p.parent = form;
  p.style |= windows::kWsChild;
  p.rect = {0, 20, 100, 40};
  const uint32_t bar = windows::create_window(p);
  // The calls below need two real handles, so the test stops here if either is zero.
  ASSERT_TRUE(form && bar);
  EXPECT_EQ(win(Win::GetSystemMetrics, 2).as_int(), 17);
  EXPECT_EQ(win(Win::GetSystemMetrics, 20).as_int(), 17);
  // The parent goes first. The same pair swapped must answer 0, which shows that the wrapper keeps
  // the order of its arguments.
  EXPECT_NE(win(Win::IsChild, form, bar).as_int(), 0);
  EXPECT_EQ(win(Win::IsChild, bar, form).as_int(), 0);
  windows::set_foreground_window(0);
  EXPECT_EQ(win(Win::GetForegroundWindow).as_int(), 0) << "none in front";
  windows::set_foreground_window(form);
  EXPECT_EQ(win(Win::GetForegroundWindow).as_int(), form);
  const int64_t ex = win(Win::GetWindowLongA, bar, -20).as_int();
  // The old value is OR-ed in, so the bits already set survive the write and the next line can
  // compare the whole number.
  win(Win::SetWindowLongA, bar, -20, ex | 0x20);
  EXPECT_EQ(win(Win::GetWindowLongA, bar, -20).as_int(), ex | 0x20);
  const int64_t dc = win(Win::GetDC, bar).as_int();
  EXPECT_NE(dc, 0);
  EXPECT_EQ(win(Win::ReleaseDC, bar, dc).as_int(), 1);
  EXPECT_EQ(win(Win::SendMessageA, form, 553, 0, 0).as_int(), 0);  // WM_MDIGETACTIVE: no MDI child
  EXPECT_EQ(win(Win::UpdateWindow, bar).as_int(), 1);
  EXPECT_EQ(win(Win::SetWindowPos, bar, 0, 0, 22, 100, 18, 4).as_int(), 1);
  // The rectangle holds edges, while the call takes a position and a size: top 22 plus height 18
  // gives bottom 40, and left 0 plus width 100 gives right 100.
  EXPECT_EQ(windows::window_params(bar)->rect, (windows::raster::Rect{0, 22, 100, 40}));
  EXPECT_EQ(win(Win::StartPage, 0).as_int(), 0) << "no printer DC";
  // A wrapper that loaded its DLL without unloading it would leave a count above zero here.
  EXPECT_EQ(windows::dll_load_count("USER32.DLL"), 0);
  EXPECT_EQ(windows::dll_load_count("GDI32.DLL"), 0);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WindowsCallsTest, EachWrapperLoadsCallsWithItsArgumentsInOrderAndUnloads) {
  register_stand_ins();
  // Ties the table to the module's own list: a wrapper added there without a row here fails the
  // test.
  ASSERT_EQ(expected().size(), windows_calls_state().wrappers.size());
  for (size_t k = 0; k < expected().size(); ++k) {
    const Expected& e = expected()[k];
    SCOPED_TRACE(e.entry);
    // The checks below index the log from 0, so entries of the previous wrapper must be gone.
    windows::clear_dll_log();
    // Numbers 11, 12, ..., a string where the entry reads a buffer.
    std::vector<Value> args;
    // The values differ by position, so swapped arguments cannot pass. DrawFrameControl, for
    // example, gets 11, "rect1", 13, 14.
    for (size_t i = 0; i < e.params.size(); ++i)
      args.push_back(e.params[i] == Param::InBuffer ? Value::str("rect" + std::to_string(i))
                                                     : Value::integer(static_cast<int64_t>(11 + i)));
    const Value result = win_call(e.wrapper, args);
    const auto log = windows::dll_log();
    // Must be an ASSERT, because log[0], log[1] and log[2] are read below and need three entries
    // in this order.
    ASSERT_EQ(kinds(), "LCU");
    ASSERT_EQ(log[0].in.size(), 1u);
    EXPECT_EQ(log[0].in[0].as_str(), e.dll);
    const DllLogEntry& c = log[1];
    EXPECT_EQ(c.function, e.entry);
    EXPECT_EQ(c.convention, 32);
    EXPECT_EQ(c.handle, log[0].result.as_int()) << "called on the handle just loaded";
    ASSERT_EQ(c.in.size(), args.size());
    for (size_t i = 0; i < args.size(); ++i) EXPECT_TRUE(c.in[i].identical(args[i])) << i;
    EXPECT_TRUE(result.identical(c.result)) << "DllCall's answer unchanged";
    // The cast gives the signed reading: for k = 3 the entry answers 0xFFFFFF03, which must arrive
    // as -253 and not as 4294967043.
    EXPECT_EQ(result.as_int(), static_cast<int32_t>(0xFFFFFF00u + k));
    // The unload must name the handle that was called, which was already matched to the one the
    // load answered.
    EXPECT_EQ(log[2].handle, c.handle);
    EXPECT_EQ(windows::dll_load_count(e.dll), 0);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WindowsCallsTest, MissingArgumentsGoAsNilAndByValue) {
  register_stand_ins();
  windows::clear_dll_log();
  // Two of seven arguments are given. The log must still show seven, with nil in positions 2 to 6.
  win(Win::SetWindowPos, 5, 0);
  win(Win::GetForegroundWindow);
  // The cell holds 9 and is passed as a reference; the log must show the plain number, so the
  // wrapper reads the cell before it makes the call.
  auto by_ref = make<Cell>(Value::integer(9));
  win(Win::GetSystemMetrics, ref_to(by_ref));
  const auto pos = windows::dll_calls("SetWindowPos");
  ASSERT_EQ(pos.size(), 1u);
  ASSERT_EQ(pos[0].in.size(), 7u);
  EXPECT_EQ(pos[0].in[0].as_int(), 5);
  for (size_t i = 2; i < 7; ++i) EXPECT_TRUE(pos[0].in[i].is_nil()) << i;
  const auto fg = windows::dll_calls("GetForegroundWindow");
  ASSERT_EQ(fg.size(), 1u);
  EXPECT_TRUE(fg[0].in.empty()) << "takes no argument";
  const auto metrics = windows::dll_calls("GetSystemMetrics");
  ASSERT_EQ(metrics.size(), 1u);
  EXPECT_FALSE(metrics[0].in[0].is_ref()) << "a variable passed by reference goes by value";
  EXPECT_EQ(metrics[0].in[0].as_int(), 9);
  // Three calls give three full groups: the DLL is loaded anew for each call and not kept open
  // between them.
  EXPECT_EQ(kinds(), "LCULCULCU");
}

}  // namespace
}  // namespace cvn::lib::activex
