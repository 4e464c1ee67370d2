// IsThemeActive over the platform profile: the theme library's two questions,
// the common controls' version, the application's visual-style flags in a GUI
// program, and each library loaded and freed once per call, never loaded first.
#include <string>
#include <vector>

#include "platform/runtime/environment.h"
#include "platform/windows/dll.h"
#include "platform/windows/profile.h"
#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

using windows::ModuleState;
using windows::Profile;

struct ThemeCase {
  const char* what;
  Profile profile;
  int app_type;
  std::vector<Value> args;
  bool answer;
  int comctl_loads;  // LoadLibraryA("comctl32.dll") calls: 0 when the answer came before
};

Profile with(void (*change)(Profile&)) {
  Profile p;
  change(p);
  return p;
}

class ThemeTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    windows::reset_profile();
  }
  void TearDown() override {
    windows::reset_profile();
    windows::reset_dlls();
    PartsTest::TearDown();
  }
  // The LoadLibraryA calls of `dll` and whether each got its FreeLibrary.
  static int loads_freed(const char* dll) {
    int n = 0;
    const auto loads = windows::dll_calls("LoadLibraryA");
    const auto frees = windows::dll_calls("FreeLibrary");
    for (const auto& l : loads) {
      if (l.in[0].as_str() != dll) continue;
      ++n;
      int freed = 0;
      for (const auto& f : frees) freed += f.in[0].as_int() == l.result.as_int();
      EXPECT_EQ(freed, 1) << dll;
    }
    return n;
  }
};

TEST_F(ThemeTest, TheProfileDecides) {
  const std::vector<ThemeCase> cases = {
      {"a themed machine", Profile{}, 3, {}, true, 1},
      {"the theme off", with([](Profile& p) { p.theme_active = false; }), 3, {}, false, 0},
      {"the application not themed", with([](Profile& p) { p.app_themed = false; }), 3, {}, false, 0},
      {"lFull .F. asks IsThemeActive alone", with([](Profile& p) { p.app_themed = false; }), 3, {L(false)}, true,
       0},
      {"lFull .F. skips the version and the flags",
       with([](Profile& p) {
         p.comctl32_major = 5;
         p.theme_app_properties = 0;
       }),
       3, {L(false)}, true, 0},
      {"uxtheme not loaded is never loaded first", with([](Profile& p) { p.uxtheme = ModuleState::Installed; }), 3,
       {}, false, 0},
      {"uxtheme missing", with([](Profile& p) { p.uxtheme = ModuleState::Missing; }), 3, {}, false, 0},
      {"comctl32 not loaded", with([](Profile& p) { p.comctl32 = ModuleState::Installed; }), 3, {}, false, 0},
      {"comctl32 missing", with([](Profile& p) { p.comctl32 = ModuleState::Missing; }), 3, {}, false, 0},
      {"comctl32 version 5", with([](Profile& p) { p.comctl32_major = 5; }), 3, {}, false, 1},
      {"flags 7 pass the default mask", with([](Profile& p) { p.theme_app_properties = 7; }), 3, {}, true, 1},
      {"flags 3 pass", with([](Profile& p) { p.theme_app_properties = 3; }), 3, {}, true, 1},
      {"flags 1 fail", with([](Profile& p) { p.theme_app_properties = 1; }), 3, {}, false, 1},
      {"flags 2 fail", with([](Profile& p) { p.theme_app_properties = 2; }), 3, {}, false, 1},
      {"flags 0 fail", with([](Profile& p) { p.theme_app_properties = 0; }), 3, {}, false, 1},
      {"a mask of one's own", with([](Profile& p) { p.theme_app_properties = 4; }), 3, {NIL(), N(4)}, true, 1},
      {"a text-mode program skips the flags", with([](Profile& p) { p.theme_app_properties = 0; }), 1, {}, true, 1},
      {"a text-mode program still needs version 6", with([](Profile& p) { p.comctl32_major = 5; }), 1, {}, false,
       1},
  };
  for (const ThemeCase& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(library_entry(kProcessAttach), 1);  // a fresh application object of the program's type
    environment().app_type = k.app_type;
    windows::set_profile(k.profile);
    windows::reset_dlls();
    EXPECT_EQ(call_function("ISTHEMEACTIVE", k.args).as_log(), k.answer);
    const bool uxtheme_there = k.profile.uxtheme == ModuleState::Loaded;
    EXPECT_EQ(loads_freed("uxtheme.dll"), uxtheme_there ? 1 : 0);
    EXPECT_EQ(loads_freed("comctl32.dll"), k.comctl_loads);
  }
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::lib::testing
