// The library's GUI parts on the runtime's real base parts and window system:
// AppSys's default text window of a GUI program, a modal run ended by a posted
// close event, the form helpers and the pointer on the real desktop, and the
// visual-style walk that re-themes every window.
#include <cstdio>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/lifetime.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/windows/handles.h"
#include "platform/windows/profile.h"
#include "platform/windows/window_system.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::lib {
namespace {

using namespace cvn::testing;

// Whole coordinates print without decimals under %g, so {192, 184} becomes "192,184". A value that
// isn't a two-element array becomes text as well, so a wrong result shows up in the failed
// comparison instead of being indexed.
std::string text_of_point(const Value& p) {
  if (!p.is_array() || p.len() != 2) return "not a point";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g,%g", p.as_array()->items[0].as_num(), p.as_array()->items[1].as_num());
  return buf;
}

// Each test runs between an attach and a detach of the library, on a freshly reset profile and
// window system. A window that a test gets from anywhere but made() has to be added to parts_ by
// hand, or TearDown won't destroy it.
class GuiRoadTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    environment().app_type = 3;
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    windows::reset_profile();
    windows::reset_window_system();
    // The desktop part lives for the process, and with it the parameter the tests set.
    send(call("APPDESKTOP"), "SetPresParam", N(300), N(0));
    // Counted only after the desktop part has been asked for, so handles it holds for the whole
    // process belong to the baseline and aren't reported as leaks.
    baseline_ = windows::live_handles();
    record_live_counts();
  }
  void TearDown() override {
    // Runs in creation order, so a parent gets Destroy before a child made in it, and a dialog
    // that its event block already destroyed gets it a second time.
    for (Value& p : parts_)
      if (p.is_object()) send(p, "Destroy");
    // The fixture's own references have to go before collect_cycles(), or they would keep the
    // parts alive past the handle count.
    parts_.clear();
    screen::set_app_window(Value());
    screen::reset_app_events();
    library_entry(kProcessDetach);  // lets the application object's main form go
    collect_cycles();
    windows::reset_window_system();
    EXPECT_EQ(windows::live_handles(), baseline_) << "GDI handles leaked";
    RuntimeTest::TearDown();
  }
  // A created part of a library class: New(oParent, NIL, aPos, aSize), Create().
  Value made(const char* class_fn, const Value& parent, Value pos, Value size) {
    const Value p = send(call(class_fn), "New", parent, NIL(), pos, size);
    send(p, "Create");
    parts_.push_back(p);
    return p;
  }
  std::vector<Value> parts_;
  windows::HandleCounts baseline_{};
};

TEST_F(GuiRoadTest, AppSysMakesTheCentredTextWindowOfAGuiProgram) {
  environment().app_name = "ROAD";
  call("APPSYS");
  const Value crt = call("SETAPPWINDOW");
  ASSERT_TRUE(crt.is_object());
  parts_.push_back(crt);
  EXPECT_TRUE(send(crt, "IsDerivedFrom", S("CvpCrt")).as_log());
  EXPECT_EQ(send(crt, "Status").as_int(), 1);
  // Rows 0 to 24 at 16 pixels make 400, and on a desktop 768 pixels high (768 - 400) / 2 = 184.
  EXPECT_EQ(text_of_point(send(crt, "CurrentPos")), "192,184");
  EXPECT_EQ(get(crt, "FontWidth").as_int(), 8);
  EXPECT_EQ(get(crt, "FontHeight").as_int(), 16);
  EXPECT_EQ(get(crt, "MaxRow").as_int(), 24);
  EXPECT_EQ(get(crt, "title").as_str(), "ROAD");
  EXPECT_EQ(get(crt, "FontName").as_str(), "Mirvak Crt");
  // The window's presentation space exists and is the library's.
  EXPECT_TRUE(send(send(crt, "PresSpace"), "IsDerivedFrom", S("CvpPresSpace")).as_log());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(GuiRoadTest, AModalRunOfARealDialogEndsWithTheCloseEvent) {
  const Value before = made("CVPDIALOG", NIL(), A({N(10), N(10)}), A({N(120), N(80)}));
  send(before, "Show");
  call("SETAPPFOCUS", before);
  const Value dlg = made("CVPDIALOG", NIL(), A({N(100), N(100)}), A({N(200), N(150)}));
  // Posted before the run starts, because DISPLAYMODALDLG doesn't return until the run has ended.
  call("POSTAPPEVENT", N(1048632), NIL(), NIL(), dlg);
  EXPECT_EQ(call("DISPLAYMODALDLG", dlg).as_int(), 2);
  EXPECT_EQ(get(dlg, "ModalResult").as_int(), 2);
  EXPECT_FALSE(send(dlg, "IsVisible").as_log());
  // Without an argument SETAPPFOCUS answers the current focus, which has to be back on the dialog
  // that held it before the run.
  EXPECT_TRUE(call("SETAPPFOCUS").identical(before));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(GuiRoadTest, AWindowDestroyedDuringItsRunGivesItsOwnerBack) {
  const Value owner = made("CVPDIALOG", NIL(), A({N(10), N(10)}), A({N(300), N(200)}));
  send(owner, "Show");
  // Built by hand because made() passes NIL where this dialog needs its owner.
  const Value dlg = send(call("CVPDIALOG"), "New", NIL(), owner, A({N(40), N(40)}), A({N(100), N(80)}));
  send(dlg, "Create");
  parts_.push_back(dlg);
  // The block gets the dialog as o, the target of the post below. It stores 7 before destroying
  // the window, and the run still has to answer that 7.
  call("SETAPPEVENT", N(1048700), ev("{|a, b, o| o:ModalResult := 7, o:Destroy()}"));
  call("POSTAPPEVENT", N(1048700), NIL(), NIL(), dlg);
  EXPECT_EQ(call("DISPLAYMODALDLG", dlg).as_int(), 7);
  const Value owner_hwnd = send(owner, "GetHWND");
  EXPECT_EQ(call("DLLCALL", S("USER32.DLL"), N(32), S("IsWindowEnabled"), owner_hwnd).as_int(), 1);
  EXPECT_TRUE(call("SETAPPFOCUS").identical(owner));
  call("SETAPPEVENT", N(1048700), NIL());
}

TEST_F(GuiRoadTest, TheFormHelpersOnRealParts) {
  const Value dlg = made("CVPDIALOG", NIL(), A({N(100), N(100)}), A({N(301), N(200)}));
  const Value inner = made("CVPCRT", dlg, A({N(0), N(0)}), NIL());
  EXPECT_TRUE(call("GETPARENTFORM", inner).identical(dlg));
  EXPECT_TRUE(call("GETPARENTFORM", dlg).is_nil());  // the desktop ends the chain
  EXPECT_TRUE(send(call("APPDESKTOP"), "SetParent").is_nil());
  send(dlg, "Show");
  call("SETAPPFOCUS", dlg);
  EXPECT_TRUE(get(dlg, "HasDisplayFocus").as_log());
  // The cursor is set with y counted from the top, while GETPOINTERPOS counts from the bottom by
  // default: 768 - 1 - 100 = 667. With parameter 300 at 1 it answers the 100 unchanged.
  windows::set_cursor_pos({40, 100});
  EXPECT_EQ(text_of_point(call("GETPOINTERPOS")), "40,667");
  send(call("APPDESKTOP"), "SetPresParam", N(300), N(1));
  EXPECT_EQ(text_of_point(call("GETPOINTERPOS")), "40,100");
  send(call("APPDESKTOP"), "SetPresParam", N(300), N(0));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(GuiRoadTest, EnablingVisualStylesReThemesEveryWindowOnTheDesktop) {
  const Value dlg = made("CVPDIALOG", NIL(), A({N(100), N(100)}), A({N(200), N(150)}));
  const Value child = made("CVPCRT", dlg, A({N(0), N(0)}), NIL());
  send(dlg, "Show");
  const uint32_t dlg_hwnd = static_cast<uint32_t>(send(dlg, "GetHWND").as_int());
  const uint32_t child_hwnd = static_cast<uint32_t>(send(child, "GetHWND").as_int());
  put(call("GETAPPLICATION"), "EnableVisualStyles", N(3));
  EXPECT_EQ(windows::profile().theme_app_properties, 3u);
  EXPECT_EQ(get(call("GETAPPLICATION"), "EnableVisualStyles").as_int(), 3);
  // Exactly one change each: the walk has to reach the child inside the dialog as well, without
  // visiting either window twice.
  EXPECT_EQ(windows::theme_changes(dlg_hwnd), 1);
  EXPECT_EQ(windows::theme_changes(child_hwnd), 1);
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::lib
