// The module table shared by DllLoad, LoadLibraryA, GetModuleHandleA,
// FreeLibrary and DllUnload; the platform profile and the UXTHEME, COMCTL32
// and key-state entries that answer from it; CVNUI1's colour translation.
#include <cctype>
#include <string>
#include <vector>

#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/profile.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::windows {
namespace {

// The cast through int32_t makes the code negative, -2147024809, which is how a 32-bit signed
// result reads once widened to 64 bits. Without it the constant would be 2147942487 and would
// match no such result.
constexpr int64_t kEInvalidArg = static_cast<int32_t>(0x80070057u);

// Load counts, profile and last error live outside the fixture object, so they are put back around
// a test; otherwise a module left loaded or a changed profile would alter the answers of the next
// one.
class ModulesTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_windows();
    reset_dlls();
    reset_profile();
    set_last_error(0);
  }
  void TearDown() override {
    reset_dlls();
    reset_profile();
    RuntimeTest::TearDown();
  }
  // DLLCALL takes the target first, then the calling convention, the entry and the entry's own
  // arguments. The target is either a module name or an integer handle, and the tests use both
  // forms.
  static Value dll_call(Value target, int conv, const char* entry, std::vector<Value> args = {}) {
    std::vector<Value> all{std::move(target), Value::integer(conv), Value::str(entry)};
    all.insert(all.end(), args.begin(), args.end());
    return call_function("DLLCALL", all);
  }
  static int64_t kernel32(const char* entry, Value arg) {
    return dll_call(Value::str("KERNEL32.DLL"), 32, entry, {std::move(arg)}).as_int();
  }
  static int64_t get_module(Value name) { return kernel32("GetModuleHandleA", std::move(name)); }
  static int64_t load_library(const char* name) { return kernel32("LoadLibraryA", Value::str(name)); }
  static int64_t free_library(int64_t h) { return kernel32("FreeLibrary", Value::integer(h)); }
  // Changes one field of a copy of the current profile and sets the whole back, so the other
  // settings survive.
  static void set_uxtheme(ModuleState s) {
    Profile p = profile();
    p.uxtheme = s;
    set_profile(p);
  }
  // DllGetVersion on a buffer of `size` bytes whose cbSize reads `cb`.
  static int64_t get_version(uint32_t cb, size_t size, std::string& out) {
    // The buffer is passed by reference so the entry can write into it. It is read back after the
    // call whatever the result, which lets a caller check what a failed call left there.
    auto buffer = make<Cell>(Value::str(std::string(size, '\0')));
    std::string b = buffer->value.as_str();
    // A buffer under 4 bytes has no room for cbSize and stays zero; the case of 2 bytes relies on
    // this.
    if (size >= 4) write_u32(b, 0, cb);
    buffer->value = Value::str(b);
    const Value r = dll_call(Value::str("comctl32.dll"), 32, "DllGetVersion", {ref_to(buffer)});
    out = buffer->value.as_str();
    return r.as_int();
  }
};

TEST_F(ModulesTest, OneHandlePerModuleForEveryWayOfNamingAndLoadingIt) {
  const char* const system[] = {"USER32", "GDI32", "KERNEL32", "OLEAUT32", "MSIMG32", "CVNUI1", "ADVAPI32"};
  for (const char* name : system) {
    SCOPED_TRACE(name);
    std::string lower = std::string(name) + ".dll";
    // std::tolower is undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A system module is loaded before anyone asks for it.
    const int64_t h = get_module(Value::str(lower));
    ASSERT_NE(h, 0);
    EXPECT_EQ(handle_kind_of(static_cast<uint32_t>(h)), HandleKind::Module);
    EXPECT_EQ(call("DLLLOAD", name).as_int(), h);
    EXPECT_EQ(load_library(("C:\\Windows\\System32\\" + lower).c_str()), h);
    // DllLoad and LoadLibraryA add to one count, and either FreeLibrary or DllUnload takes one off
    // it, so loads and frees may be mixed: 0, 1, 2, then 1, 0.
    EXPECT_EQ(dll_load_count(name), 2);
    EXPECT_EQ(free_library(h), 1);
    EXPECT_TRUE(call("DLLUNLOAD", Value::integer(h)).as_log());
    EXPECT_EQ(dll_load_count(name), 0);
    // Freed more often than loaded: the process's own hold is not the program's.
    EXPECT_EQ(free_library(h), 0);
    EXPECT_EQ(last_error(), win_error::invalid_handle);
    EXPECT_EQ(get_module(Value::str(name)), h) << "still loaded";
  }
  // The refused FreeLibrary above is told by its result and the last error alone; it raises no
  // runtime error.
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ModulesTest, TheProgramsOwnModule) {
  const int64_t exe = static_cast<int64_t>(exe_module());
  ASSERT_NE(exe, 0);
  EXPECT_EQ(handle_kind_of(static_cast<uint32_t>(exe)), HandleKind::Module);
  for (const Value& none : {Value(), Value::integer(0), Value::str(""), Value::str("cvn.exe"), Value::str("CVN.EXE")})
    EXPECT_EQ(get_module(none), exe);
  EXPECT_EQ(get_module(Value::str("cvn")), 0) << "no extension means .DLL";
  EXPECT_EQ(last_error(), win_error::mod_not_found);
  EXPECT_EQ(free_library(exe), 0);
}

TEST_F(ModulesTest, WhatTheProfileSaysOfTheThemeLibrary) {
  struct Case {
    ModuleState state;
    bool handle_at_start;  // GetModuleHandleA before any load
    bool loads;            // LoadLibraryA and DllLoad succeed
    bool by_name;          // DllCall by name reaches the entry
  };
  const Case cases[] = {
      {ModuleState::Loaded, true, true, true},
      {ModuleState::Installed, false, true, true},
      {ModuleState::Missing, false, false, false},
  };
  // Taken once, before the loop changes the profile: the handle's number must be the same in the
  // states where the module can be loaded.
  const uint32_t ux = module_handle("uxtheme");
  ASSERT_NE(ux, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    set_uxtheme(c.state);
    errors().clear();
    // For Installed the three lookups read 0, ux, ux: the load in the middle is what makes the
    // module visible by name.
    EXPECT_EQ(get_module(Value::str("uxtheme.dll")), c.handle_at_start ? ux : 0);
    EXPECT_EQ(load_library("UXTHEME.DLL"), c.loads ? ux : 0);
    if (!c.loads) {
      EXPECT_EQ(last_error(), win_error::mod_not_found);
    }
    // Loaded by the program, it is there for GetModuleHandleA and calls by handle.
    EXPECT_EQ(get_module(Value::str("uxtheme.dll")), c.loads ? ux : 0);
    if (c.loads) {
      EXPECT_EQ(dll_call(Value::integer(ux), 32, "IsThemeActive").as_int(), 1);
      // Undoes the one LoadLibraryA above. With a load outstanding, an Installed module would
      // still be held at the call by handle below, and the error expected there would not come.
      EXPECT_EQ(free_library(ux), 1);
    }
    EXPECT_EQ(dll_load_count("uxtheme"), 0);
    EXPECT_EQ(call("DLLLOAD", "uxtheme.dll").as_int(), c.loads ? ux : 0);
    if (c.loads) call("DLLUNLOAD", Value::integer(ux));
    // Counted just before the call, so that an error reported by DllLoad for a missing module is
    // not charged to DllCall.
    const size_t before = errors().count();
    // An Installed module is reached by name with no load outstanding, yet its handle is refused
    // right afterwards: a call by name leaves no hold behind.
    dll_call(Value::str("uxtheme.dll"), 32, "IsThemeActive");
    EXPECT_EQ(errors().count(), before + (c.by_name ? 0 : 1));
    // A handle of a module the process no longer holds is no handle.
    errors().clear();
    dll_call(Value::integer(ux), 32, "IsThemeActive");
    EXPECT_EQ(errors().count(), c.state == ModuleState::Loaded ? 0u : 1u);
    if (errors().count()) {
      EXPECT_EQ(errors().last_gen(), gen::arg_value);
    }
  }
}

TEST_F(ModulesTest, ThemeAndCommonControlEntriesAnswerTheProfile) {
  struct Case {
    bool theme_active, app_themed;
    uint32_t properties, major, minor;
    int64_t is_theme_active, is_app_themed;
  };
  const Case cases[] = {
      {true, true, 7, 6, 0, 1, 1},
      {true, false, 3, 6, 10, 1, 0},
      {false, true, 1, 5, 82, 0, 0},  // no app is themed while the theme is off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    // Starts from a new Profile, so nothing set for the previous case carries over.
    Profile p;
    p.theme_active = c.theme_active;
    p.app_themed = c.app_themed;
    p.theme_app_properties = c.properties;
    p.comctl32_major = c.major;
    p.comctl32_minor = c.minor;
    set_profile(p);
    const Value ux = Value::str("UXTHEME");
    EXPECT_EQ(dll_call(ux, 32, "IsThemeActive").as_int(), c.is_theme_active);
    EXPECT_EQ(dll_call(ux, 32, "IsAppThemed").as_int(), c.is_app_themed);
    EXPECT_EQ(dll_call(ux, 32, "GetThemeAppProperties").as_int(), c.properties);
    std::string info;
    // In the 20-byte structure the 32-bit fields lie at 0 (cbSize), 4 (major), 8 (minor), 12
    // (build) and 16 (platform). The build number is not checked.
    EXPECT_EQ(get_version(20, 20, info), 0);
    EXPECT_EQ(read_u32(info, 0), 20u);
    EXPECT_EQ(read_u32(info, 4), c.major);
    EXPECT_EQ(read_u32(info, 8), c.minor);
    EXPECT_EQ(read_u32(info, 16), 2u) << "the NT platform";
  }
  // Set: bits past the three defined ones are dropped.
  dll_call(Value::str("uxtheme"), 32, "SetThemeAppProperties", {Value::integer(0xF2)});
  EXPECT_EQ(dll_call(Value::str("uxtheme"), 32, "GetThemeAppProperties").as_int(), 2);
  // The setter writes to the profile itself, not to a copy kept by the entry.
  EXPECT_EQ(profile().theme_app_properties, 2u);
}

TEST_F(ModulesTest, DllGetVersionTakesOnlyTheTwoStructureSizes) {
  struct Case {
    uint32_t cb;
    size_t size;
    int64_t result;
  };
  const Case cases[] = {
      {20, 20, 0},   {32, 32, 0},  {0, 20, kEInvalidArg}, {19, 20, kEInvalidArg}, {24, 24, kEInvalidArg},
      {20, 19, kEInvalidArg},       // cbSize claims more than the buffer holds
      {32, 20, kEInvalidArg},  {20, 2, kEInvalidArg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cb) + " in " + std::to_string(c.size));
    std::string out;
    EXPECT_EQ(get_version(c.cb, c.size, out), c.result);
    EXPECT_EQ(out.size(), c.size);
    if (c.result != 0) {
      // A refused call must leave the buffer byte for byte as it was, so the expected bytes are
      // built the same way get_version builds its input.
      std::string untouched(c.size, '\0');
      if (c.size >= 4) write_u32(untouched, 0, c.cb);
      EXPECT_EQ(out, untouched);
    }
    if (c.result == 0 && c.cb == 32) {
      // ullVersion is a little-endian 64-bit number at offset 24 with the major version in its top
      // 16 bits, so major is at 30 and minor at 28. Both come from the profile as SetUp reset it.
      EXPECT_EQ(read_u16(out, 30), 6u) << "ullVersion's major";
      EXPECT_EQ(read_u16(out, 28), 0u);
    }
  }
  EXPECT_EQ(dll_call(Value::str("comctl32"), 32, "DllGetVersion", {Value()}).as_int(), kEInvalidArg);
}

TEST_F(ModulesTest, GraTranslateColorOverTheRuntimesColourNumbers) {
  const raster::SysColors& sc = sys_colors();
  struct Case {
    int64_t color;
    int64_t answer;
    // Black and an unknown number both answer 0; only the last error tells them apart, as for
    // colours 0 and 16.
    bool known;
  };
  // Answers are 0xBBGGRR. From -1 to -31 the table index is -color - 1, so -16 gives entry 15, the
  // button face. From 1 << 24 up, the rest after subtracting it is the colour itself.
  const Case cases[] = {
      {0, 0x000000, true},
      {1, 0xAA0000, true},   // blue: B * 65536
      {4, 0x0000AA, true},   // red
      {6, 0x0055AA, true},   // brown
      {14, 0x55FFFF, true},  // yellow
      {15, 0xFFFFFF, true},
      {-1, sc[0], true},     // COLOR_SCROLLBAR
      {-16, sc[raster::sys::btn_face], true},
      {-31, sc[30], true},
      {-53, sc[raster::sys::btn_face], true},   // the size grip's classic background
      {-255, sc[raster::sys::btn_face], true},  // transparent: the face
      {(int64_t{1} << 24) + 0x563412, 0x563412, true},
      {(int64_t{1} << 24), 0, true},
      {16, 0, false},
      {(int64_t{1} << 24) - 1, 0, false},
      {-32, 0, false},
      {-54, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    // Success is seen as a last error still at 0, so one left by an earlier call must be cleared
    // first.
    set_last_error(0);
    const Value r = dll_call(Value::str("CVNUI1.DLL"), 8, "__graTranslateColor",
                             {Value::integer(c.color), Value::integer(0), Value::integer(0)});
    EXPECT_EQ(r.as_int(), c.answer);
    EXPECT_EQ(last_error(), c.known ? 0u : win_error::invalid_parameter);
  }
  // System colours follow the table as it is now.
  set_sys_color(raster::sys::btn_face, 0x00336699);
  EXPECT_EQ(dll_call(Value::str("CVNUI1"), 8, "__graTranslateColor", {Value::integer(-16), Value(), Value()}).as_int(),
            0x336699);
  // The two reserved numbers must be 0.
  EXPECT_EQ(dll_call(Value::str("CVNUI1"), 8, "__graTranslateColor",
                     {Value::integer(1), Value::integer(1), Value::integer(0)}).as_int(), -1);
  // Must come before the next call, which is meant to raise the one error counted below. Unknown
  // colours and non-zero reserved numbers raise none.
  EXPECT_EQ(errors().count(), 0u);
  // The API's convention is the wrong one for the UI library's entry.
  dll_call(Value::str("CVNUI1"), 32, "__graTranslateColor", {Value::integer(1), Value::integer(0), Value::integer(0)});
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
}

TEST_F(ModulesTest, KeyStatesFromTheProfile) {
  const auto state = [](int64_t vk) {
    return dll_call(Value::str("USER32"), 32, "GetKeyState", {Value::integer(vk)}).as_int();
  };
  EXPECT_EQ(state(kVkShift), 0);
  set_key_down(kVkShift, true);
  // 0x8000 read as a signed 16-bit value is -32768; with the toggle bit it is 0x8001, or -32767.
  EXPECT_EQ(state(kVkShift), -32768) << "the high bit of a SHORT";
  EXPECT_EQ(dll_call(Value::str("USER32"), 32, "GetAsyncKeyState", {Value::integer(kVkShift)}).as_int(), -32768);
  EXPECT_EQ(state(kVkControl), 0);
  // The low byte of this number is that of Shift, which is down here, so an entry that kept only
  // eight bits would answer -32768.
  EXPECT_EQ(state(kVkShift + 256), 0) << "past 255 is no key";
  // A toggled key sets the low bit of GetKeyState, not GetAsyncKeyState's.
  set_key_toggled(kVkCapital, true);
  EXPECT_EQ(state(kVkCapital), 1);
  set_key_down(kVkCapital, true);
  EXPECT_EQ(state(kVkCapital), -32767);
  EXPECT_EQ(dll_call(Value::str("USER32"), 32, "GetAsyncKeyState", {Value::integer(kVkCapital)}).as_int(), -32768);
  // Pressed and toggled keys are cleared along with the profile, so the reset in TearDown also
  // keeps them from later tests.
  reset_profile();
  EXPECT_FALSE(key_down(kVkShift));
  EXPECT_FALSE(key_toggled(kVkCapital));
}

}  // namespace
}  // namespace cvn::windows
