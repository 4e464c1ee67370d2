// The fixture of the tests that reach the simulated API through DllCall: the
// DLLs installed, the window table empty, and every test ending with the live
// handles back at the baseline it started from.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::windows {

class WindowsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_windows();
    reset_window_system();
    baseline_ = live_handles();
  }
  void TearDown() override {
    reset_window_system();
    EXPECT_EQ(live_handles(), baseline_) << "handles leaked";
    RuntimeTest::TearDown();
  }
  // DllCall(dll, 32, entry, args...) as a number.
  static int64_t api(const char* dll, const char* entry, std::vector<Value> args) {
    std::vector<Value> all = {Value::str(dll), Value::integer(32), Value::str(entry)};
    all.insert(all.end(), args.begin(), args.end());
    return call_function("DLLCALL", all).as_int();
  }
  static Value n(int64_t v) { return Value::integer(v); }
  static Value s(std::string v) { return Value::str(std::move(v)); }
  HandleCounts baseline_{};
};

}  // namespace cvn::windows
