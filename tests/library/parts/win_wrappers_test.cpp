// The nineteen Windows call wrappers, read from the DLL-call log: the exact DLL
// and entry, the convention, the arguments in order, which go by reference, and
// a load and an unload around every call. The entries are recording stand-ins
// registered over the simulated ones, so every wrapper is seen the same way.
#include <string>
#include <vector>

#include "library/parts/win_wrappers.h"
#include "platform/windows/dll.h"
#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

using parts::Win;
using windows::DllLogEntry;
using windows::Param;

struct Expected {
  Win wrapper;
  const char* dll;  // as passed to DllLoad
  const char* entry;
  int convention;
  std::vector<Param> params;  // Out* and DwordPtr are the by-reference ones
};

const std::vector<Expected>& expected() {
  using enum Param;
  static const std::vector<Expected> table = {
      {Win::SetTextAlign, "GDI32.DLL", "SetTextAlign", 32, {Dword, Dword}},
      {Win::DrawTextA, "USER32.DLL", "DrawTextA", 32, {Dword, InBuffer, Dword, InBuffer, Dword}},
      {Win::GetModuleHandleA, "KERNEL32.DLL", "GetModuleHandleA", 32, {InBuffer}},
      {Win::GetCursorPos, "USER32.DLL", "GetCursorPos", 32, {OutBuffer}},
      {Win::GetForegroundWindow, "USER32.DLL", "GetForegroundWindow", 32, {}},
      {Win::LoadImageA, "USER32.DLL", "LoadImageA", 32, {Dword, Lparam, Dword, Dword, Dword, Dword}},
      {Win::DestroyIcon, "USER32.DLL", "DestroyIcon", 32, {Dword}},
      {Win::DrawIconEx, "USER32.DLL", "DrawIconEx", 32,
       {Dword, Dword, Dword, Dword, Dword, Dword, Dword, Dword, Dword}},
      {Win::OleCreatePictureIndirect, "OLEAUT32.DLL", "OleCreatePictureIndirect", 32,
       {OutBuffer, InBuffer, Dword, DwordPtr}},
      {Win::SendMessageA, "USER32.DLL", "SendMessageA", 32, {Dword, Dword, Dword, Lparam}},
      {Win::graTranslateColor, "CVNUI1.DLL", "__graTranslateColor", 8, {Dword, Dword, Dword}},
      {Win::OleSavePictureFile, "OLEAUT32.DLL", "OleSavePictureFile", 32, {Dword, InBuffer}},
      {Win::CopyIcon, "USER32.DLL", "CopyIcon", 32, {Dword}},
      {Win::GetIconInfo, "USER32.DLL", "GetIconInfo", 32, {Dword, OutBuffer}},
      {Win::GetObjectA, "GDI32.DLL", "GetObjectA", 32, {Dword, Dword, OutBuffer}},
      {Win::DeleteObject, "GDI32.DLL", "DeleteObject", 32, {Dword}},
      {Win::DrawStateA, "USER32.DLL", "DrawStateA", 32,
       {Dword, Dword, Dword, Dword, Dword, Dword, Dword, Dword, Dword, Dword}},
      {Win::LoadLibraryA, "KERNEL32.DLL", "LoadLibraryA", 32, {InBuffer}},
      {Win::FreeLibrary, "KERNEL32.DLL", "FreeLibrary", 32, {Dword}},
  };
  return table;
}

bool by_ref(Param p) { return p == Param::OutBuffer || p == Param::DwordPtr; }

// Stand-in entries: each writes every buffer and number it was given by reference
// and answers 1000 plus its position.
void register_stand_ins() {
  for (size_t k = 0; k < expected().size(); ++k) {
    const Expected& e = expected()[k];
    const std::vector<Param> params = e.params;
    windows::register_api(e.dll, e.entry, params, [params, k](windows::ApiArgs& a) -> uint32_t {
      for (size_t i = 0; i < params.size(); ++i) {
        if (a.null(i)) continue;
        if (params[i] == Param::OutBuffer) a.buffer(i) = std::string(a.bytes(i).size(), 'W');
        if (params[i] == Param::DwordPtr) a.target(i) = 77;
      }
      return static_cast<uint32_t>(1000 + k);
    }, e.convention);
  }
}

class WinWrappersTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    register_stand_ins();
    windows::reset_dlls();
  }
  void TearDown() override {
    windows::reset_dlls();
    PartsTest::TearDown();
  }
};

TEST_F(WinWrappersTest, EachWrapperLoadsCallsWithItsArgumentsInOrderAndUnloads) {
  ASSERT_EQ(expected().size(), parts::win_wrappers_state().wrappers.size());
  for (size_t k = 0; k < expected().size(); ++k) {
    const Expected& e = expected()[k];
    SCOPED_TRACE(e.entry);
    windows::clear_dll_log();
    // Numbers 11, 12, ... and strings "in1", ...; by-reference ones are the caller's variables.
    std::vector<Value> args, before;
    std::vector<Rc<Cell>> vars;
    for (size_t i = 0; i < e.params.size(); ++i) {
      const Param p = e.params[i];
      Value v = p == Param::InBuffer ? S("in" + std::to_string(i + 1)) : N(static_cast<int64_t>(11 + i));
      if (p == Param::OutBuffer) v = S("buf" + std::to_string(i + 1));
      before.push_back(v);
      if (by_ref(p)) {
        vars.push_back(make<Cell>(v));
        args.push_back(ref_to(vars.back()));
      } else {
        args.push_back(v);
      }
    }
    const Value result = parts::win_call(e.wrapper, args);
    EXPECT_EQ(result.as_int(), static_cast<int64_t>(1000 + k));
    const auto log = windows::dll_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, DllLogEntry::Kind::Load);
    ASSERT_EQ(log[0].in.size(), 1u);
    EXPECT_EQ(log[0].in[0].as_str(), e.dll);  // the exact DLL string
    const DllLogEntry& c = log[1];
    EXPECT_EQ(c.kind, DllLogEntry::Kind::Call);
    EXPECT_EQ(c.function, e.entry);
    EXPECT_EQ(c.convention, e.convention);
    EXPECT_EQ(c.handle, log[0].result.as_int());  // called on the handle just loaded
    ASSERT_EQ(c.in.size(), e.params.size());
    size_t var = 0;
    for (size_t i = 0; i < e.params.size(); ++i) {
      EXPECT_TRUE(c.in[i].identical(before[i])) << i;
      if (by_ref(e.params[i])) {
        // Written back into the caller's own variable.
        EXPECT_FALSE(c.out[i].identical(c.in[i])) << i;
        EXPECT_TRUE(vars[var++]->value.identical(c.out[i])) << i;
      } else {
        EXPECT_TRUE(c.out[i].identical(c.in[i])) << i;
      }
    }
    EXPECT_EQ(log[2].kind, DllLogEntry::Kind::Unload);
    EXPECT_EQ(log[2].handle, c.handle);
    EXPECT_EQ(windows::dll_load_count(e.dll), 0);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WinWrappersTest, GetCursorPosWritesOnlyAVariablePassedByReference) {
  auto point = make<Cell>(S(std::string(8, '\0')));
  parts::win(Win::GetCursorPos, ref_to(point));
  EXPECT_EQ(point->value.as_str(), std::string(8, 'W'));

  const Value by_value = S(std::string(8, '\0'));
  windows::clear_dll_log();
  parts::win(Win::GetCursorPos, by_value);
  EXPECT_EQ(by_value.as_str(), std::string(8, '\0'));
  // The call itself still got a buffer to write.
  const auto calls = windows::dll_calls("GetCursorPos");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].out[0].as_str(), std::string(8, 'W'));
}

TEST_F(WinWrappersTest, MissingArgumentsGoAsNilAndGetForegroundWindowTakesNone) {
  parts::win(Win::DrawTextA, 5);
  parts::win(Win::GetModuleHandleA);
  parts::win(Win::GetForegroundWindow);
  parts::win(Win::OleCreatePictureIndirect);  // NIL by reference is a NULL pointer
  const auto draw = windows::dll_calls("DrawTextA");
  ASSERT_EQ(draw.size(), 1u);
  EXPECT_EQ(text_of(Value::array(draw[0].in)), "{5,NIL,NIL,NIL,NIL}");
  const auto module = windows::dll_calls("GetModuleHandleA");
  ASSERT_EQ(module.size(), 1u);
  EXPECT_EQ(text_of(Value::array(module[0].in)), "{NIL}");
  const auto fg = windows::dll_calls("GetForegroundWindow");
  ASSERT_EQ(fg.size(), 1u);
  EXPECT_TRUE(fg[0].in.empty());
  const auto pict = windows::dll_calls("OleCreatePictureIndirect");
  ASSERT_EQ(pict.size(), 1u);
  EXPECT_EQ(text_of(Value::array(pict[0].in)), "{NIL,NIL,NIL,NIL}");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WinWrappersTest, TwoCallsLoadAndUnloadTwice) {
  windows::clear_dll_log();
  parts::win(Win::CopyIcon, 1);
  parts::win(Win::CopyIcon, 1);
  std::string kinds;
  for (const DllLogEntry& e : windows::dll_log())
    kinds += e.kind == DllLogEntry::Kind::Load ? 'L' : e.kind == DllLogEntry::Kind::Call ? 'C' : 'U';
  EXPECT_EQ(kinds, "LCULCU");
  EXPECT_EQ(windows::dll_load_count("USER32.DLL"), 0);
}

}  // namespace
}  // namespace cvn::lib::testing
