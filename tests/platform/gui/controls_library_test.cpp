// The library's part classes on the real base controls: what the library
// relies on of them (cue banners reaching the edit window, the spin button's
// focus loss, the menu character road, tab activation by a click, owner-draw
// with the library's default drawing) works end to end, pixels included.
#include <gtest/gtest.h>

#include "library/library.h"
#include "platform/gui/controls.h"
#include "platform/gui/drag_data.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/window.h"
#include "platform/runtime/event_codes.h"
#include "platform/screen/events.h"
#include "platform/windows/profile.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/window_system.h"
#include "tests/platform/gui/controls_fixture.h"

namespace cvn::gui {
namespace {

using namespace cvn::gui::testing;

// The control fixture with the library attached.
class ControlsLibraryTest : public ControlsTest {
 protected:
  // The dialog is made by the base fixture before the library attaches, and the live counts are
  // recorded last, with both in place. An attach that answers anything but 1 returns here, so no
  // counts are recorded then.
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_EQ(lib::library_entry(lib::kProcessAttach), 1);
    record_live_counts();
  }
  // The reverse order of SetUp: the base fixture lets go of the dialog and resets the profile
  // while the library is still attached, and the detach comes last.
  void TearDown() override {
    ControlsTest::TearDown();
    lib::library_entry(lib::kProcessDetach);
  }
  // Counts the pixels in system colour 17 after a paint, leaving out a margin of three pixels,
  // because the edge's shadow has the same grey. A field of 150 by 22 is scanned over x 3 to 146
  // and y 3 to 18.
  static int grey_text(const Value& part) {
    paint();
    const raster::Surface& s = *windows::window_surface(part_state(part)->client);
    int n = 0;
    for (int y = 3; y < s.height() - 3; ++y)
      for (int x = 3; x < s.width() - 3; ++x) n += s.at(x, y) == sys_px(17);
    return n;
  }
};

TEST_F(ControlsLibraryTest, CueBannersOfTheLibraryShowInTheFields) {
  forget_after({"CvpSLE", "CvpCombobox"});
  Value sle = part_of("CvpSLE", 10, 10, 150, 22);
  EXPECT_EQ(grey_text(sle), 0);
  put(sle, "CueBanner", Value::str("Name"));
  EXPECT_GT(grey_text(sle), 5);
  put(sle, "CueBanner", Value::str(""));
  EXPECT_EQ(grey_text(sle), 0);
  // The combo box's banner goes to its edit child (GetHWND(1)).
  Value combo = part_of("CvpCombobox", 10, 100, 150, 100);
  // The message goes to the combo box, but the ink is looked for on the edit child's own surface,
  // counted whole without a margin.
  send(combo, "SetCueBanner", "Pick");
  paint();
  const raster::Surface& edit = *windows::window_surface(static_cast<uint32_t>(send(combo, "GetHWND", 1).as_int()));
  int grey = 0;
  for (uint32_t p : edit.pixels()) grey += p == sys_px(17);
  EXPECT_GT(grey, 5);
}

TEST_F(ControlsLibraryTest, DroppedTextLandsAtTheCaret) {
  forget_after({"CvpSLE", "CvpMLE"});
  Value sle = part_of("CvpSLE", 10, 10, 150, 22);
  send(sle, "SetData", "abcde");
  // Equal marks are a bare caret: 2 stands between b and c, so XY goes in there. Further down the
  // marks 1 and 4 enclose "bXY" of "abXYcde", and replacing that with XY leaves "aXYcde".
  send(sle, "SetMarked", pair(2, 2));
  const Value text = make_drag_data({.text = std::string("XY")});
  EXPECT_EQ(drop_on_part(sle, text), 1);
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "abXYcde");
  send(sle, "SetMarked", pair(1, 4));  // a selection is replaced
  EXPECT_EQ(drop_on_part(sle, text), 1);
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "aXYcde");
  Value mle = part_of("CvpMLE", 10, 50, 150, 80);
  send(mle, "SetData", "one two");
  send(mle, "SetMarked", pair(3, 3));
  EXPECT_EQ(drop_on_part(mle, text), 1);
  EXPECT_EQ(send(mle, "EditBuffer").as_str(), "oneXY two");
  EXPECT_EQ(drop_on_part(mle, make_drag_data({})), 0);  // nothing it takes
}

TEST_F(ControlsLibraryTest, TheSpinButtonPadsAgainWhenTheFocusGoes) {
  forget_after({"CvpSpinButton", "CvpSLE"});
  Value spin = part_of("CvpSpinButton", 10, 10, 80, 22);
  Value other = part_of("CvpSLE", 10, 50, 80, 22);
  send(spin, "SetNumLimits", 0, 100);
  slot(spin, "PadWithZeros") = Value::logical(true);
  set_app_focus(spin);
  // Written through CvpBaseSLE, the text stays an unpadded "7", as if typed. Changed is set after
  // it because SetData clears that flag; the padding on focus loss must then leave it set.
  send_super(spin, "CvpBaseSLE", "SetData", "7");
  slot(spin, "Changed") = Value::logical(true);
  set_app_focus(other);  // the runtime sends KillInputFocus
  EXPECT_EQ(send_super(spin, "CvpBaseSLE", "EditBuffer").as_str(), "007");
  EXPECT_TRUE(slot(spin, "Changed").as_log());
}

TEST_F(ControlsLibraryTest, MenuCharactersReachTheLibrarysMnemonics) {
  forget_after({"CvpMenuBar"});
  Value bar = send(send(call("CvpMenuBar"), "New", dialog_), "Create");
  Rc<Cell> log = cvn::make<Cell>(Value::str(""));
  // The block appends the item number it is given to the captured cell, so the log spells the
  // chosen items in order: "21" is Edit, then File.
  Value note = make_block([](Call& c) {
    const auto cell = static_cast<Cell*>(c.captured()[0].as_ref());
    cell->value = Value::str(cell->value.as_str() + std::to_string(c.arg(1).as_int()));
    return Value();
  }, "{|n| note}", {ref_to(log)});
  send(bar, "AddItem", Value::array({Value::str("~File"), note, Value(), Value::integer(131072)}));
  send(bar, "AddItem", Value::array({Value::str("&Edit"), note, Value(), Value::integer(131072)}));
  send(bar, "AddItem", Value::array({Value::str("&Help"), note, Value(), Value::integer(0)}));
  const uint32_t h = part_hwnd(bar);
  // The reply packs 2 in the high word and the item's index from 0 in the low word, while the
  // block gets the number counted from 1. Lower-case e finds "&Edit" and upper-case F finds
  // "~File", so both markers work.
  EXPECT_EQ(windows::send_message({.hwnd = h, .msg = 0x0120, .wparam = 'e'}), (2 << 16) | 1);
  EXPECT_EQ(windows::send_message({.hwnd = h, .msg = 0x0120, .wparam = 'F'}), (2 << 16) | 0);
  EXPECT_EQ(windows::send_message({.hwnd = h, .msg = 0x0120, .wparam = 'h'}), 0);  // not taking part
  EXPECT_EQ(log->value.as_str(), "21");
  screen::reset_app_events();
}

TEST_F(ControlsLibraryTest, AClickOnATabActivatesItsPageOnce) {
  forget_after({"CvpTabPage"});
  std::vector<Value> pages;
  for (const char* caption : {"One", "Two", "Three"}) {
    // The three pages share one position and size, so their tabs form one row. Caption is set
    // between New and Create.
    Value p = send(call("CvpTabPage"), "New", dialog_, Value(), pair(10, 10), pair(200, 150));
    slot(p, "Caption") = Value::str(caption);
    pages.push_back(send(p, "Create"));
  }
  send(pages[0], "TabActivate");
  EXPECT_FALSE(slot(pages[0], "Minimized").as_log());
  const std::vector<std::u32string> caps = {U"One", U"Two", U"Three"};
  const raster::Rect two = raster::tab_rect({0, 0, 200, 150}, {caps, -1, false}, 1);
  // Index 1 is the second tab, counted from 0. The click is aimed at the first page's window, the
  // one open, yet it has to open the second page and minimize the first.
  click(pages[0], two.left + 4, two.top + 4);
  EXPECT_FALSE(slot(pages[1], "Minimized").as_log());
  EXPECT_TRUE(slot(pages[0], "Minimized").as_log());
  EXPECT_TRUE(slot(pages[2], "Minimized").as_log());
  EXPECT_EQ(windows::window_params(part_hwnd(pages[1]))->rect.height(), 150);
  screen::reset_app_events();
}

}  // namespace
}  // namespace cvn::gui
