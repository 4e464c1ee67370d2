// The simulated status bar: panels laid out in pixels, the Panels collection
// with its out-of-range answers, member coercions, painting (bevels, texts,
// key states, pictures, simple text), clicks as events, WM_DRAWITEM of the
// older control and the persisted payload.
#include "platform/controls/status_bar.h"

#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "tests/platform/windows/windows_fixture.h"

namespace cvn::controls {
namespace {

namespace raster = windows::raster;
using windows::ComError;
using windows::ComPtr;
using windows::Variant;

// One event as the site received it; panel is null when the event came without arguments.
struct Fired {
  int dispid;
  ComPtr panel;
};

// Stands in for the container of the control: make_bar attaches it to the bar, and it keeps the
// events in the order they were fired.
class RecordingSite final : public windows::ControlSite {
 public:
  void fire_event(int dispid, std::span<Variant> args) override {
    events.push_back({dispid, args.empty() ? nullptr : args[0].object});
  }
  std::vector<Fired> events;
};

class StatusBarTest : public windows::WindowsTest {
 protected:
  // The base fixture comes first, and install_controls has to run before a test creates a bar by
  // its prog id.
  void SetUp() override {
    WindowsTest::SetUp();
    install_controls();
    windows::reset_profile();
  }
  // Undoes the setup in reverse: the bar lets go of its window and the picture tokens are released
  // while the simulated Windows is still up, and the base class goes last.
  void TearDown() override {
    // Stays null in a test that creates its controls without make_bar.
    if (bar_) bar_->detach();
    bar_.reset();
    for (uint32_t t : pictures_) windows::com_release(t);
    windows::reset_profile();
    WindowsTest::TearDown();
  }

  // A bar of `progid` in a visible top-level window of w x 22 at (10, 20).
  StatusBarControl& make_bar(const char* progid = "MSComctlLib.SBarCtrl", int w = 300) {
    // The cast gives null if the prog id makes another kind of object. The check cannot be an
    // ASSERT, as those work only in functions that return void.
    bar_ = std::dynamic_pointer_cast<StatusBarControl>(windows::create_object(progid));
    EXPECT_TRUE(bar_);
    hwnd_ = windows::create_window({.class_name = "SBarCtrl", .style = windows::kWsVisible,
                                    .rect = {10, 20, 10 + w, 20 + sbar::kHeight}});
    // The bar gets a pointer to site_, a member of the fixture, so the site outlives the detach in
    // TearDown. The returned reference holds until the next make_bar replaces bar_.
    bar_->attach(hwnd_, &site_);
    return *bar_;
  }
  // Goes through the Panels property, as a caller of the control would, rather than through the
  // C++ accessor.
  ComPtr panels() { return windows::com_get(*bar_, "Panels", {})->object; }
  Variant call(const char* name, std::vector<Variant> args) {
    return *windows::com_call(*panels(), name, args);
  }
  // The arguments go by position: Index, Key, Text, Style, Picture. An empty Value() leaves one
  // out, and without an Index the panel is appended.
  ComPtr add(std::vector<Variant> args) { return call("Add", std::move(args)).object; }
  // Hands back only the plain value; a member that holds an object, such as Picture, has to be
  // read with com_get and its object field.
  static Value get(const ComPtr& o, const char* name) { return windows::com_get(*o, name, {})->value; }
  static void put(const ComPtr& o, const char* name, Variant v) { windows::com_put(*o, name, {}, v); }
  static int64_t num(const ComPtr& o, const char* name) { return get(o, name).as_int(); }

  // Pending paints must run first, or the surface would still show the state before the last
  // change. The result is returned by value, so a test can keep one picture while it makes the
  // next.
  raster::Surface painted() {
    windows::paint_pending();
    return *windows::window_surface(hwnd_);
  }
  // A picture of a w x h bitmap of one colour, owned by the picture.
  ComPtr picture(int w, int h, uint32_t pixel) {
    const uint32_t hbm = windows::bitmap_of_pixels(*raster::Surface::create(w, h, pixel));
    // desc is a 16-byte PICTDESC of little-endian words: its own size, the picture type and the
    // bitmap handle, with the last word left zero. iid holds the 16 bytes of the interface id, of
    // which just those set below are not zero.
    std::string desc(16, '\0'), iid(16, '\0');
    windows::write_u32(desc, 0, 16);
    windows::write_u32(desc, 4, windows::kPicTypeBitmap);
    windows::write_u32(desc, 8, hbm);
    windows::write_u32(iid, 0, 0x00020400);  // IDispatch
    iid[8] = static_cast<char>(0xC0);
    iid[15] = 0x46;
    // The call writes the token of the new picture into this cell.
    auto out = make<Cell>(Value::integer(0));
    api("OLEAUT32", "OleCreatePictureIndirect", {s(desc), s(iid), Value::logical(true), ref_to(out)});
    const auto token = static_cast<uint32_t>(out->value.as_int());
    // Noted here so that TearDown gives the reference back even when the test has failed halfway.
    pictures_.push_back(token);
    return windows::com_object(token);
  }
  // Used as the message of an expectation. GoogleTest evaluates what is streamed only on failure,
  // so a passing test writes no PNG.
  static std::string shown(const raster::Surface& s, const std::string& name) {
    const std::string path = ::testing::TempDir() + name + ".png";
    raster::write_png(s, path);
    return "picture written to " + path;
  }
  // Converts a system colour to the pixel layout, so that it can be compared with surface pixels
  // whose top byte is masked off.
  static uint32_t sys(int index) { return raster::pixel_of(windows::sys_colors()[index]); }
  // Pixels of `colour` in the rectangle.
  static int count(const raster::Surface& s, const raster::Rect& r, uint32_t colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (s.at(x, y) & 0xFFFFFF) == colour;
    return n;
  }

  // Replaced by each make_bar and null before the first one.
  std::shared_ptr<StatusBarControl> bar_;
  uint32_t hwnd_ = 0;
  RecordingSite site_;
  // Tokens from picture(), each holding a reference until TearDown.
  std::vector<uint32_t> pictures_;
};

TEST_F(StatusBarTest, BothProgIdsMakeABarAndOnlyTheOlderOneIsOlder) {
  // Spelled in lower case on purpose of the check: prog ids are found whatever their case.
  auto current = std::dynamic_pointer_cast<StatusBarControl>(windows::create_object("mscomctllib.sbarctrl"));
  auto older = std::dynamic_pointer_cast<StatusBarControl>(windows::create_object("COMCTL.SBarCtrl"));
  ASSERT_TRUE(current && older);
  EXPECT_FALSE(current->older());
  EXPECT_TRUE(older->older());
  EXPECT_EQ(current->natural_size().height, sbar::kHeight);
  EXPECT_EQ(get(current, "Style").as_int(), sbar::kPanels);
  EXPECT_EQ(get(current, "SimpleText").as_str(), "");
  // The one Panels object, so every wrapper of it shares its token.
  EXPECT_EQ(windows::com_get(*current, "Panels", {})->object, windows::com_get(*current, "Panels", {})->object);
}

TEST_F(StatusBarTest, PanelsAreLaidOutLeftToRightAndLeftIsTheRunningSum) {
  // The bar is 400 pixels wide, which is the total the springs below divide.
  make_bar("MSComctlLib.SBarCtrl", 400);
  const ComPtr a = add({Value(), Value::str("a"), Value::str("one")});
  const ComPtr b = add({Value(), Value::str("b"), Value::str("two")});
  const ComPtr c = add({Value(), Value::str("c"), Value::str("three")});
  put(a, "Width", Value::integer(100));
  put(b, "Width", Value::integer(80));
  put(c, "Width", Value::integer(50));
  // The changes add up: each row starts from the state the row before it left, so their order
  // matters.
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<int64_t, int64_t>> boxes;  // {Left, Width} of a, b, c
  } rows[] = {
      {"fixed widths", [] {}, {{0, 100}, {100, 80}, {180, 50}}},
      {"a hidden panel takes no room", [&] { put(b, "Visible", Value::logical(false)); },
       {{0, 100}, {100, 80}, {100, 50}}},
      {"MinWidth is a floor", [&] {
         put(b, "Visible", Value::logical(true));
         put(a, "MinWidth", Value::integer(120));
       }, {{0, 120}, {120, 80}, {200, 50}}},
      {"a spring takes the room left over", [&] { put(c, "AutoSize", Value::integer(sbar::kSpring)); },
       {{0, 120}, {120, 80}, {200, 200}}},
      {"two springs share it, the first taking the odd pixel", [&] {
         put(a, "MinWidth", Value::integer(0));
         put(a, "Width", Value::integer(99));
         put(b, "AutoSize", Value::integer(sbar::kSpring));
       }, {{0, 99}, {99, 151}, {250, 150}}},
  };
  // Hidden, b still reads Left 100 and Width 80, but c starts at 100 as well. With 120 and 80
  // taken, one spring gets 400 - 200 = 200. With 99 taken, two springs share 301: b gets 151, c
  // gets 150 and starts at 99 + 151 = 250.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.change();
    const ComPtr ps[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(num(ps[i], "Left"), r.boxes[static_cast<size_t>(i)].first) << i;
      EXPECT_EQ(num(ps[i], "Width"), r.boxes[static_cast<size_t>(i)].second) << i;
    }
  }
  // A contents panel is as wide as its text (13-pixel font cells) plus its frame.
  put(b, "AutoSize", Value::integer(sbar::kContents));
  // Measured with "two" in the panel. "twotwo" is three characters longer, and taking the
  // difference cancels the frame, so its size need not be known here.
  const int64_t one = num(b, "Width");
  put(b, "Text", Value::str("twotwo"));
  EXPECT_EQ(num(b, "Width") - one, 3 * raster::Font::at(raster::kControlFontPixels)->advance());
}

TEST_F(StatusBarTest, AddInsertsAndTheCollectionCountsFindsAndRemoves) {
  make_bar();
  const ComPtr one = add({Value(), Value::str("k1"), Value::str("one")});
  // Index 2 is Count + 1 at this point, the highest that Add accepts, so this appends.
  const ComPtr three = add({Value::integer(2), Value::str("k3"), Value::str("three")});
  // Index 2 is now taken: the new panel goes in before "three", which moves to 3.
  const ComPtr two = add({Value::integer(2), Value(), Value::str("two"), Value::integer(sbar::kNum)});
  // Count answers both as a method and as a property.
  EXPECT_EQ(call("Count", {}).value.as_int(), 3);
  EXPECT_EQ(get(panels(), "Count").as_int(), 3);
  EXPECT_EQ(num(one, "Index"), 1);
  EXPECT_EQ(num(two, "Index"), 2);
  EXPECT_EQ(num(three, "Index"), 3);
  EXPECT_EQ(num(two, "Style"), sbar::kNum);
  EXPECT_EQ(get(two, "Key").as_str(), "");
  EXPECT_EQ(call("Item", {Value::integer(3)}).object, three);
  EXPECT_EQ(call("Item", {Value::str("k1")}).object, one);
  // Keys compare exactly and are unique among the panels that have one.
  EXPECT_THROW(call("Item", {Value::str("K1")}), ComError);
  EXPECT_THROW(add({Value(), Value::str("k1")}), ComError);
  EXPECT_THROW(put(two, "Key", Value::str("k3")), ComError);
  // A free key is accepted where the taken one was refused, and the Remove by key below relies on
  // it.
  put(two, "Key", Value::str("k2"));
  // Writing Index moves the panel.
  put(three, "Index", Value::integer(1));
  EXPECT_EQ(call("Item", {Value::integer(1)}).object, three);
  // The order is now three, one, two, so "one" starts after a single panel of the default width.
  EXPECT_EQ(num(one, "Left"), sbar::kPanelWidth);
  call("Remove", {Value::str("k2")});
  EXPECT_EQ(call("Count", {}).value.as_int(), 2);
  EXPECT_EQ(num(two, "Index"), 0) << "a removed panel is in no bar";
  EXPECT_EQ(get(two, "Text").as_str(), "two") << "and keeps its properties";
  // Position 1 is "three" since the move, so "one" becomes the first panel again.
  call("Remove", {Value::integer(1)});
  EXPECT_EQ(call("Item", {Value::integer(1)}).object, one);
  call("Clear", {});
  EXPECT_EQ(call("Count", {}).value.as_int(), 0);
  // Clear drops a panel from the bar just as Remove does: the object lives on and reports index 0.
  EXPECT_EQ(num(one, "Index"), 0);
}

TEST_F(StatusBarTest, AnIndexOutOfRangeFailsOrReturnsAsConfigured) {
  StatusBarControl& bar = make_bar();
  add({Value(), Value::str("a")});
  add({Value(), Value::str("b")});
  // With two panels in the bar, Item and Remove accept 1 to 2 and Add accepts 1 to 3, so the 4
  // given to Add is the first that is too high.
  struct Case {
    const char* what;
    const char* method;
    std::vector<Variant> args;
  } cases[] = {
      {"Remove past the end", "Remove", {Value::integer(5)}},
      {"Remove at 0", "Remove", {Value::integer(0)}},
      {"Remove a missing key", "Remove", {Value::str("z")}},
      {"Item past the end", "Item", {Value::integer(3)}},
      {"Item at -1", "Item", {Value::integer(-1)}},
      {"Add beyond Count + 1", "Add", {Value::integer(4)}},
  };
  // The same calls run in both modes. The setting changes only how the refusal is reported, by an
  // error or by an empty result.
  for (bool quiet : {false, true}) {
    bar.set_quiet_out_of_range(quiet);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (quiet ? ", quiet" : ", raising"));
      if (!quiet) {
        // Written out instead of EXPECT_THROW because the error code has to be checked as well.
        try {
          call(k.method, k.args);
          ADD_FAILURE() << "should fail";
        } catch (const ComError& e) {
          EXPECT_EQ(e.os_code, windows::hresult::kBadIndex);
        }
      } else {
        EXPECT_TRUE(call(k.method, k.args).is_nil());
      }
      // Checked after every call, so each case starts from the same two panels.
      EXPECT_EQ(bar.panels().size(), 2u) << "nothing changed";
    }
  }
}

TEST_F(StatusBarTest, MembersCoerceAsVariantsDoAndRefuseWhatTheyCannotTake) {
  make_bar();
  // With every argument left out this is a default panel at position 1, which is why writing 2 to
  // its Index must be refused.
  const ComPtr p = add({});
  const ComPtr pic = picture(4, 4, 0x123456);
  // A row either reads back as the given value or, with nullopt, fails with code. Two kinds of
  // refusal are told apart: a value that cannot be converted is a type mismatch, while one that
  // converts but lies outside the member's range is an invalid argument. For Alignment, "x" is the
  // first and 3 the second.
  struct Case {
    const char* member;
    Variant value;
    std::optional<Value> reads;       // nullopt: the write fails
    int32_t code = windows::hresult::kOk;
  } cases[] = {
      {"Text", Value::str("abc"), Value::str("abc")},
      {"Text", Value::integer(5), Value::str("5")},
      {"Text", Value::number(2.5, 1), Value::str("2.5")},
      {"Text", Value(), Value::str("")},
      {"Text", Value::logical(true), std::nullopt, windows::hresult::kTypeMismatch},
      {"ToolTipText", Value::str("tip"), Value::str("tip")},
      {"Key", Value::integer(7), Value::str("7")},
      {"Key", Value(), Value::str("")},
      {"Alignment", Value::integer(2), Value::integer(2)},
      {"Alignment", Value::str("1"), Value::integer(1)},
      {"Alignment", Value::integer(3), std::nullopt, windows::hresult::kInvalidArg},
      {"Alignment", Value::str("x"), std::nullopt, windows::hresult::kTypeMismatch},
      {"Bevel", Value::integer(0), Value::integer(0)},
      {"AutoSize", Value::integer(-1), std::nullopt, windows::hresult::kInvalidArg},
      {"Style", Value::integer(4), Value::integer(4)},
      {"Style", Value::integer(5), std::nullopt, windows::hresult::kInvalidArg},
      {"Enabled", Value::logical(false), Value::logical(false)},
      {"Enabled", Value::integer(1), Value::logical(true)},
      {"Visible", Value::str("yes"), std::nullopt, windows::hresult::kTypeMismatch},
      {"Width", Value::integer(-1), std::nullopt, windows::hresult::kInvalidArg},
      {"MinWidth", Value::integer(12), Value::integer(12)},
      {"Index", Value::integer(2), std::nullopt, windows::hresult::kInvalidArg},
      {"Left", Value::integer(5), std::nullopt, windows::hresult::kMemberNotFound},
      {"Picture", Value::str("pic"), std::nullopt, windows::hresult::kTypeMismatch},
      {"Picture", Variant(windows::create_object("COMCTL.SBarCtrl")), std::nullopt, windows::hresult::kTypeMismatch},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.member);
    if (!k.reads) {
      try {
        put(p, k.member, k.value);
        ADD_FAILURE() << "should fail";
      } catch (const ComError& e) {
        EXPECT_EQ(e.os_code, k.code);
      }
      continue;
    }
    put(p, k.member, k.value);
    const Value v = get(p, k.member);
    // The type is compared before the content, because a member keeps its own type whatever was
    // written: 5 written to Text reads back as the string "5", and 1 written to Enabled as a
    // logical. The lines below then compare by that type.
    EXPECT_EQ(v.letter(), k.reads->letter());
    if (v.is_str()) { EXPECT_EQ(v.as_str(), k.reads->as_str()); }
    if (v.is_num()) { EXPECT_EQ(v.as_int(), k.reads->as_int()); }
    if (v.is_log()) { EXPECT_EQ(v.as_log(), k.reads->as_log()); }
  }
  // Objects are compared by identity, so this is done outside the table.
  put(p, "Picture", Variant(pic));
  EXPECT_EQ(windows::com_get(*p, "Picture", {})->object, pic);
  // An empty value takes the picture away again.
  put(p, "Picture", Value());
  EXPECT_TRUE(windows::com_get(*p, "Picture", {})->is_nil());
  // The bar's own members.
  put(bar_, "SimpleText", Value::integer(12));
  EXPECT_EQ(get(bar_, "SimpleText").as_str(), "12");
  EXPECT_THROW(put(bar_, "Style", Value::integer(2)), ComError);
}

TEST_F(StatusBarTest, PanelsArePaintedWithBevelsTextsKeyStatesAndPictures) {
  // Three panels of the default 96 pixels start at x 0, 96 and 192; the pixel positions below
  // follow from that.
  make_bar("MSComctlLib.SBarCtrl", 400);
  const ComPtr text = add({Value(), Value(), Value::str("Ready")});
  const ComPtr caps = add({Value(), Value(), Value(), Value::integer(sbar::kCaps)});
  const ComPtr pic = add({Value(), Value(), Value(), Value(), Variant(picture(8, 8, 0xCC2200))});
  put(pic, "Bevel", Value::integer(sbar::kRaised));
  // Set explicitly before the first paint, so the result does not depend on an earlier key state.
  windows::set_key_toggled(windows::kVkCapital, false);
  raster::Surface off = painted();
  const uint32_t face = sys(raster::sys::btn_face), shadow = sys(raster::sys::btn_shadow),
                 light = sys(raster::sys::btn_highlight), ink = sys(raster::sys::btn_text);
  // An inset frame: shadow along its top and left, highlight along its bottom and right.
  EXPECT_EQ(off.at(0, 1) & 0xFFFFFF, face) << shown(off, "sbar_off");
  // The frame starts at row 2, below a row of plain face colour, and ends at row 21, the last of
  // the bar.
  EXPECT_EQ(off.at(10, 2) & 0xFFFFFF, shadow);
  EXPECT_EQ(off.at(0, 10) & 0xFFFFFF, shadow);
  EXPECT_EQ(off.at(93, 10) & 0xFFFFFF, light) << "the frame ends kFrameGap before the next panel";
  EXPECT_EQ(off.at(94, 10) & 0xFFFFFF, face);
  EXPECT_EQ(off.at(10, 21) & 0xFFFFFF, light);
  // A lower bound rather than an exact count, so the shapes of the glyphs are not pinned down.
  EXPECT_GT(count(off, {3, 3, 90, 21}, ink), 20) << "the text";
  // The key-state panel while Caps Lock is off: greyed, no ink.
  const raster::Rect caps_inside{96 + 3, 3, 96 + 90, 21};
  EXPECT_EQ(count(off, caps_inside, ink), 0) << shown(off, "sbar_off");
  EXPECT_GT(count(off, caps_inside, shadow), 10);
  // A raised frame: highlight at the top left; the picture sits at the left, centred.
  EXPECT_EQ(off.at(200, 2) & 0xFFFFFF, light);
  EXPECT_EQ(off.at(192 + 3, 8) & 0xFFFFFF, 0xCC2200u);
  // All 8 x 8 pixels of the picture, so it is neither clipped nor stretched.
  EXPECT_EQ(count(off, {192, 0, 288, 22}, 0xCC2200), 64);
  // The same panel once Caps Lock is toggled on: in ink, after a repaint.
  windows::set_key_toggled(windows::kVkCapital, true);
  // painted() only carries out paints that are pending, so the window is marked for one here.
  windows::invalidate(hwnd_);
  raster::Surface on = painted();
  EXPECT_GT(count(on, caps_inside, ink), 10) << shown(on, "sbar_on");
  // A disabled text panel is greyed as well.
  put(text, "Enabled", Value::logical(false));
  raster::Surface grey = painted();
  EXPECT_EQ(count(grey, {3, 3, 90, 21}, ink), 0) << shown(grey, "sbar_grey");
}

TEST_F(StatusBarTest, SimpleStyleShowsTheSimpleTextAcrossTheBar) {
  make_bar("MSComctlLib.SBarCtrl", 300);
  add({Value(), Value(), Value::str("panel")});
  put(bar_, "SimpleText", Value::str("Saving..."));
  put(bar_, "Style", Value::integer(sbar::kSimple));
  raster::Surface s = painted();
  const uint32_t shadow = sys(raster::sys::btn_shadow), ink = sys(raster::sys::btn_text);
  // The only panel ends at x 95, so a shadow line at x 150 shows that the frame runs across the
  // whole bar.
  EXPECT_EQ(s.at(150, 2) & 0xFFFFFF, shadow) << shown(s, "sbar_simple");
  EXPECT_EQ(s.at(94, 10) & 0xFFFFFF, sys(raster::sys::btn_face)) << "no panel frames";
  // The area allows 8 pixels for each of the nine characters of "Saving...".
  EXPECT_GT(count(s, {3, 3, 3 + 9 * 8, 21}, ink), 20);
  // Positions count from 1, so 0 means none. In panels style x 10 would lie in the first panel.
  EXPECT_EQ(bar_->panel_at(10), 0) << "no panel is hit in simple style";
}

TEST_F(StatusBarTest, ClicksOnPanelsFireTheirEvents) {
  make_bar("MSComctlLib.SBarCtrl", 300);
  const ComPtr a = add({Value(), Value::str("a")});
  const ComPtr b = add({Value(), Value::str("b")});
  using K = windows::PointerKind;
  // The window sits at (10, 20) on the desktop; panel b spans x 96..191 of the bar.
  windows::pointer_input(K::LeftDown, 10 + 100, 25);
  windows::pointer_input(K::LeftUp, 10 + 100, 25);
  // Has to be fatal, because the next lines index the list.
  ASSERT_EQ(site_.events.size(), 1u);
  EXPECT_EQ(site_.events[0].dispid, sbar::kPanelClick);
  EXPECT_EQ(site_.events[0].panel, b);
  // A double click: the click, then the double click.
  site_.events.clear();
  windows::pointer_input(K::LeftDown, 10 + 5, 25);
  windows::pointer_input(K::LeftUp, 10 + 5, 25);
  // A double click arrives as down, up, double, up. The second release must not fire another
  // click, which is why exactly two events are expected.
  windows::pointer_input(K::LeftDouble, 10 + 5, 25);
  windows::pointer_input(K::LeftUp, 10 + 5, 25);
  ASSERT_EQ(site_.events.size(), 2u);
  EXPECT_EQ(site_.events[0].dispid, sbar::kPanelClick);
  EXPECT_EQ(site_.events[1].dispid, sbar::kPanelDblClick);
  EXPECT_EQ(site_.events[1].panel, a);
  // Pressed on one panel and let go on another, or past the last panel: nothing.
  site_.events.clear();
  windows::pointer_input(K::LeftDown, 10 + 5, 25);
  windows::pointer_input(K::LeftUp, 10 + 100, 25);
  // x 250 is past the end of the second panel at 191 but still inside the 300 pixels of the bar.
  windows::pointer_input(K::LeftDown, 10 + 250, 25);
  windows::pointer_input(K::LeftUp, 10 + 250, 25);
  EXPECT_TRUE(site_.events.empty());
}

TEST_F(StatusBarTest, TheOlderControlSendsItsWindowWmDrawItemAfterEachPaint) {
  for (const char* progid : {"COMCTL.SBarCtrl", "MSComctlLib.SBarCtrl"}) {
    SCOPED_TRACE(progid);
    make_bar(progid, 200);
    // Drops what creating and attaching the window logged, so that only messages from the paint
    // below are counted.
    windows::clear_message_log();
    painted();
    int draws = 0;
    for (const windows::Message& m : windows::message_log())
      if (m.hwnd == hwnd_ && m.msg == sbar::kWmDrawItem) {
        ++draws;
        ASSERT_TRUE(m.lparam_bytes);
        // The size of a 32-bit DRAWITEMSTRUCT. Offset 20 is the window handle and offset 36 the
        // right edge of the rectangle, here the full width of 200.
        ASSERT_EQ(m.lparam_bytes->size(), 48u);
        EXPECT_EQ(windows::read_u32(*m.lparam_bytes, 20), hwnd_);
        EXPECT_EQ(windows::read_u32(*m.lparam_bytes, 36), 200u);
      }
    EXPECT_EQ(draws, bar_->older() ? 1 : 0);
    // The bar and its window go before make_bar creates the next ones. bar_ itself stays set, so
    // TearDown detaches the last bar a second time, and detach has to allow that.
    bar_->detach();
    windows::destroy_window(hwnd_);
  }
}

TEST_F(StatusBarTest, LoadFromStreamRestoresPanelsOrRefusesTheWholePayload) {
  StatusBarControl& bar = make_bar();
  add({Value(), Value::str("old")});
  // One item to a line, with both \r\n and \n as line ends. PANEL takes eight numbers, among them
  // the style first, the width second, the bevel sixth and the Enabled and Visible flags last.
  // KEY, TEXT and TOOLTIP belong to the PANEL above them, and their text runs to the end of the
  // line, spaces included.
  const std::string good =
      "SBARCTRL 1\r\nSTYLE 1\nSIMPLETEXT Hello world\n"
      "PANEL 0 120 10 1 0 2 1 1\nKEY first\nTEXT Text here\nTOOLTIP tip\n"
      "PANEL 2 60 0 0 0 1 0 0\n";
  ASSERT_TRUE(bar.load_from_stream(good));
  EXPECT_EQ(bar.style(), sbar::kSimple);
  EXPECT_EQ(bar.simple_text(), "Hello world");
  // Two and not three: the panel "old" is replaced, not added to.
  ASSERT_EQ(bar.panels().size(), 2u);
  const ComPtr first = call("Item", {Value::str("first")}).object;
  EXPECT_EQ(get(first, "Text").as_str(), "Text here");
  EXPECT_EQ(get(first, "ToolTipText").as_str(), "tip");
  EXPECT_EQ(num(first, "Width"), 120);
  EXPECT_EQ(num(first, "Alignment"), 1);
  EXPECT_EQ(num(first, "Bevel"), 2);
  const ComPtr second = call("Item", {Value::integer(2)}).object;
  EXPECT_EQ(num(second, "Style"), sbar::kNum);
  EXPECT_FALSE(get(second, "Enabled").as_log());
  EXPECT_FALSE(get(second, "Visible").as_log());
  // In order: nothing at all, another version number, a bar style and a panel style out of range,
  // seven numbers instead of eight, a width that is no number, a KEY with no PANEL before it, a
  // key used twice, and an unknown word.
  const char* bad[] = {
      "",
      "SBARCTRL 2\n",
      "SBARCTRL 1\nSTYLE 2\n",
      "SBARCTRL 1\nPANEL 5 10 0 0 0 1 1 1\n",
      "SBARCTRL 1\nPANEL 0 10 0 0 0 1 1\n",
      "SBARCTRL 1\nPANEL 0 x 0 0 0 1 1 1\n",
      "SBARCTRL 1\nKEY orphan\n",
      "SBARCTRL 1\nPANEL 0 10 0 0 0 1 1 1\nKEY k\nPANEL 0 10 0 0 0 1 1 1\nKEY k\n",
      "SBARCTRL 1\nWHAT\n",
  };
  for (const char* payload : bad) {
    SCOPED_TRACE(payload);
    EXPECT_FALSE(bar.load_from_stream(payload));
    // The two panels of the good payload are still there, because a payload that is refused must
    // not leave the bar emptied or half filled.
    EXPECT_EQ(bar.panels().size(), 2u);
  }
  std::string many = "SBARCTRL 1\n";
  // The <= makes one panel more than the limit, with every line valid in itself, so the count
  // alone is what gets it refused.
  for (int i = 0; i <= sbar::kMaxPanels; ++i) many += "PANEL 0 10 0 0 0 1 1 1\n";
  EXPECT_FALSE(bar.load_from_stream(many));
}

}  // namespace
}  // namespace cvn::controls
