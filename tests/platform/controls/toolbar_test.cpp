// The simulated tool bar: its collections, geometry, image lists and their
// history, pixels, pointer input and events, the design-time tips, and the
// saved state of LoadFromStream and the store.
#include "platform/controls/toolbar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/controls/controls.h"
#include "platform/runtime/settings.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/paint.h"
#include "tests/support/gui_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::controls {
namespace {

using raster::Rect;
using raster::Surface;
using windows::ComError;
using windows::create_object;

// An image list as a program's would be: its image size, its mask and
// ListImages, whose entries hold OLE pictures.
class Entry final : public windows::DispatchObject {
 public:
  // The key is a plain C++ member, while the picture is a stored property, so a control reaches
  // the picture by asking this object for "Picture" by name.
  Entry(std::string key, ComPtr pic) : key(std::move(key)) { stored("Picture", Variant(std::move(pic))); }
  std::string_view type_name() const override { return "ListImage"; }
  std::string key;
};

// Looks up entries the way a program addresses a collection: by a number counted from 1 or by the
// exact key. The search is linear, so if two entries shared a key the first one added would be
// found.
class Images final : public windows::DispatchObject {
 public:
  Images() {
    method("Item", [this](std::span<Variant> a) {
      // The argument is read without checking that there is one, so Item must be called with at
      // least one.
      const Variant& w = a[0];
      for (size_t i = 0; i < entries.size(); ++i)
        if ((w.value.is_num() && w.value.as_int() == static_cast<int64_t>(i) + 1) ||
            (w.value.is_str() && w.value.as_str() == entries[i]->key))
          return Variant(ComPtr(entries[i]));
      // Reached for a number outside 1 to the entry count, an unknown key, or an argument that is
      // neither number nor text. With two entries, 0 and 3 both end here.
      throw ComError{windows::hresult::kBadIndex, "no such image"};
    });
  }
  std::string_view type_name() const override { return "ListImages"; }
  std::vector<std::shared_ptr<Entry>> entries;
};

// Keeps its size and mask settings as properties a test can rewrite with put, and its pictures in
// one shared collection that add fills directly from C++.
class List final : public windows::DispatchObject {
 public:
  List(int w, int h) : images(std::make_shared<Images>()) {
    stored("ImageWidth", Value::integer(w));
    stored("ImageHeight", Value::integer(h));
    stored("UseMaskColor", Value::logical(false));
    stored("MaskColor", Value::integer(0));
    // Computed on each read from the member, so callers get the same collection object every time
    // and see entries that were added later.
    computed("ListImages", [this](auto) { return Variant(ComPtr(images)); });
  }
  std::string_view type_name() const override { return "ImageListCtrl"; }
  // A picture of w x h in `face` with a one-pixel `ground` frame.
  void add(std::string key, uint32_t face, uint32_t ground = 0xC0C0C0) {
    // The size is read back from the properties instead of being remembered from the constructor,
    // so a picture added after a change of ImageWidth has the new size.
    const int w = static_cast<int>(field("ImageWidth").value.as_int()), h = static_cast<int>(field("ImageHeight").value.as_int());
    auto s = Surface::create(w, h, ground);
    // Right and bottom are exclusive: for a 16x16 image the face covers 1 to 14 both ways, which
    // leaves columns and rows 0 and 15 as ground.
    raster::fill_rect(*s, {1, 1, w - 1, h - 1}, face);
    auto pic = windows::make_picture(windows::kPicTypeBitmap, windows::bitmap_of_pixels(std::move(*s), 24), true);
    images->entries.push_back(std::make_shared<Entry>(std::move(key), std::move(pic)));
  }
  std::shared_ptr<Images> images;
};

struct Fired {
  int dispid;
  ComPtr object;
};
// Stands in for the container and only records. Tests clear the two vectors themselves before the
// step they want to measure.
class Site final : public windows::ControlSite {
 public:
  void fire_event(int dispid, std::span<Variant> args) override {
    // Keeps the first argument's object alongside the event number, or null for an event without
    // arguments, so tests can compare which button or menu entry was meant.
    events.push_back({dispid, args.empty() ? nullptr : args[0].object});
  }
  // The request is noted and answered with false, and the site moves nothing itself. A test that
  // needs the window at its new height calls resize_to_natural.
  bool request_pos_rect(const windows::ControlRect& r) override {
    requests.push_back(r);
    return false;
  }
  std::vector<Fired> events;
  std::vector<windows::ControlRect> requests;
};

// Written as 0xRRGGBB, the order of surface pixels. Colours given as OLE properties have red and
// blue the other way round.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Each test hosts one bar through host, changes it by its COM names or its C++ methods, and reads
// the result from its geometry, its pixels or the records of site_.
class ToolbarTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Comes before any host call, because host creates the bar from a ProgID.
    install_controls();
  }
  void TearDown() override {
    // A test that detached its bar has to destroy the window itself, since the handle can no
    // longer be read from the bar here.
    if (bar_ && bar_->hwnd()) {
      const uint32_t h = bar_->hwnd();
      if (::testing::Test::HasFailure()) {
        // Painted once more so that the saved picture shows the state at the failure and not that
        // of the last paint a test asked for.
        paint();
        if (auto all = windows::compose(0)) write_picture(*all, "toolbar_failed");
      }
      // The bar lets go of the window before the window is destroyed, and is itself released
      // before the base class takes down the GUI underneath it.
      bar_->detach();
      windows::destroy_window(h);
    }
    bar_.reset();
    GuiTest::TearDown();
  }
  // A bar from its ProgID, hosted in a window at (x, y) of `width` and its natural height.
  std::shared_ptr<ToolbarControl> host(int width, std::string_view progid = kToolbarProgId, int x = 10, int y = 10) {
    // The member keeps the bar for TearDown as well as for the test. A second call would replace
    // it without detaching the first bar, so a test hosts one bar only.
    bar_ = std::dynamic_pointer_cast<ToolbarControl>(create_object(progid));
    windows::WindowParams p;
    p.class_name = "AxHost";
    p.style = windows::kWsVisible;
    // The height is taken while the bar has no buttons, so it is 28. Captions or taller images
    // added later need more than this window offers.
    p.rect = {x, y, x + width, y + bar_->natural_size().height};
    const uint32_t h = windows::create_window(p);
    bar_->attach(h, &site_);
    return bar_;
  }
  void resize_to_natural() {
    // Both the rectangle and the window are used unchecked, so the bar must be hosted. The corner
    // and the width stay, and only the bottom edge moves.
    auto r = windows::window_rect(bar_->hwnd());
    windows::move_window(bar_->hwnd(), {r->left, r->top, r->right, r->top + bar_->natural_size().height});
  }
  Surface pixels() {
    paint();
    // Returned as a copy, so a surface kept by a test does not change when the bar is painted
    // again.
    return *windows::window_surface(bar_->hwnd());
  }
  // A click at a point of the bar's client pixels.
  void click_at(int x, int y) {
    // Pointer input is in screen coordinates while button rectangles are in client ones, so every
    // click is converted first.
    auto at = windows::client_to_screen(bar_->hwnd(), {x, y});
    pointer({screen::PointerInput::Kind::Click, at->x, at->y});
  }
  // Halves are rounded down: the rectangle {2, 2, 25, 24} is clicked at (13, 13).
  void click_center(const Rect& r) { click_at(r.left + r.width() / 2, r.top + r.height() / 2); }
  static Variant N(int64_t n) { return Value::integer(n); }
  static Variant S(const char* s) { return Value::str(s); }
  static Variant get(const ComPtr& o, const char* name, std::vector<Variant> args = {}) {
    return *windows::com_get(*o, name, args);
  }
  static Variant call(const ComPtr& o, const char* name, std::vector<Variant> args = {}) {
    return *windows::com_call(*o, name, args);
  }
  static void put(const ComPtr& o, const char* name, Variant v) { windows::com_put(*o, name, {}, v); }

  // Declared before site_, so it would be destroyed after it. The reset in TearDown is what makes
  // sure the bar never outlives the site whose address it was given.
  std::shared_ptr<ToolbarControl> bar_;
  Site site_;
};

TEST_F(ToolbarTest, ButtonsInsertFindAndRemoveByIndexOrKey) {
  auto bar = host(300);
  const ComPtr buttons = get(bar, "Buttons").object;
  EXPECT_EQ(get(buttons, "Count").value.as_int(), 0);
  const ComPtr a = call(buttons, "Add", {Variant(), S("a"), S("A")}).object;
  // With one button present, 2 is the place just past the end and appends. The next Add at 2 then
  // lands in front of this button and pushes it to 3.
  const ComPtr c = call(buttons, "Add", {N(2), S("c"), S("C")}).object;
  const ComPtr b = call(buttons, "Add", {N(2), S("b"), S("B")}).object;  // inserted between
  EXPECT_EQ(get(buttons, "Count").value.as_int(), 3);
  EXPECT_EQ(call(buttons, "Item", {N(2)}).object, b);
  EXPECT_EQ(call(buttons, "Item", {S("c")}).object, c);
  EXPECT_EQ(get(c, "Index").value.as_int(), 3);
  EXPECT_EQ(get(a, "Caption").value.as_str(), "A");
  // With three buttons, 4 would still append, so 5 is the first number past the end. Each refusal
  // has to carry its own error code, and the count checked afterwards shows that none of them left
  // a button behind.
  const struct {
    const char* what;
    std::vector<Variant> args;
    int32_t code;
  } refused[] = {{"index past the end", {N(5), S("x")}, windows::hresult::kBadIndex},
                 {"index 0", {N(0)}, windows::hresult::kBadIndex},
                 {"key taken", {Variant(), S("b")}, windows::hresult::kInvalidArg},
                 {"style 6", {Variant(), S("y"), S("Y"), N(6)}, windows::hresult::kInvalidArg},
                 {"an object as image", {Variant(), S("z"), S("Z"), N(0), Variant(ComPtr(buttons))},
                  windows::hresult::kTypeMismatch}};
  for (const auto& k : refused) {
    SCOPED_TRACE(k.what);
    try {
      call(buttons, "Add", k.args);
      // Without this a call that wrongly succeeds would throw nothing and the case would pass
      // unnoticed.
      ADD_FAILURE() << "added";
    } catch (const ComError& e) {
      EXPECT_EQ(e.os_code, k.code);
    }
  }
  EXPECT_EQ(get(buttons, "Count").value.as_int(), 3);
  EXPECT_THROW(call(buttons, "Item", {S("nothing")}), ComError);
  // 4 is a valid place for Add but names no button, so Item refuses it.
  EXPECT_THROW(call(buttons, "Item", {N(4)}), ComError);
  call(buttons, "Remove", {S("b")});
  EXPECT_EQ(get(c, "Index").value.as_int(), 2);
  // The object lives on because the test still holds it. Index 0 tells that it belongs to no bar.
  EXPECT_EQ(get(b, "Index").value.as_int(), 0);
  EXPECT_THROW(get(b, "Left"), ComError);  // a removed button has no place
  // Writing Index moves the button: the order a, c becomes c, a.
  put(c, "Index", N(1));
  EXPECT_EQ(bar->button(1), c);
  put(a, "Key", S(""));  // no key: free for anyone
  EXPECT_THROW(put(a, "Key", S("c")), ComError);
  call(buttons, "Clear");
  EXPECT_EQ(bar->button_count(), 0);
}

// Keys stay unique and lead to their buttons whatever changed the bar.
TEST_F(ToolbarTest, KeysFollowTheirButtonsThroughEveryChange) {
  auto bar = host(300);
  const ComPtr buttons = get(bar, "Buttons").object;
  const auto add = [&](Variant at, const char* key) { return call(buttons, "Add", {at, S(key)}).object; };
  for (const char* k : {"a", "b", "c"}) add(Variant(), k);
  // Taken while the bar holds exactly a, b and c, so loading it later must bring those three keys
  // back and drop whatever the steps made of them.
  const std::string saved = bar->saved_state();
  // Lives outside the table because one step fills it and a later one gives that button a key.
  ComPtr removed;
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"as added", [] {}},
      {"one inserted in front", [&] { add(N(1), "d"); }},
      {"a key changed", [&] { put(bar->button(2), "Key", S("e")); }},
      {"a key cleared", [&] { put(bar->button(3), "Key", S("")); }},
      {"a button moved", [&] { put(bar->button(1), "Index", N(3)); }},
      {"a button removed", [&] {
         removed = bar->button(1);
         call(buttons, "Remove", {N(1)});
       }},
      {"a removed button keyed", [&] { put(removed, "Key", S("b")); }},
      {"a saved state loaded", [&] { EXPECT_TRUE(bar->load_from_stream(saved)); }},
      {"all cleared", [&] { call(buttons, "Clear"); }},
  };
  // The steps build on each other, so their order matters. The keys run a b c, then d a b c, d e b
  // c, d e (none) c, e (none) d c, (none) d c. Keying the removed button changes nothing in the
  // bar, the load gives a b c again, and Clear leaves no key.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    for (const char* key : {"a", "b", "c", "d", "e"}) {
      SCOPED_TRACE(key);
      // Counted by walking the buttons, independently of the lookup under test. Zero stands for a
      // key nobody holds, which is also what key_index must answer then.
      int holders = 0, at = 0;
      for (int i = 1; i <= bar->button_count(); ++i)
        if (bar->button(i)->key() == key) ++holders, at = i;
      ASSERT_LE(holders, 1);
      EXPECT_EQ(bar->key_index(key), at);
      if (at) {
        EXPECT_EQ(call(buttons, "Item", {S(key)}).object, bar->button(at));
        EXPECT_THROW(add(Variant(), key), ComError);
        // Giving the key to another button needs a second one. If the holder is first, button 2
        // tries it, otherwise button 1 does.
        if (bar->button_count() > 1) {
          EXPECT_THROW(put(bar->button(at == 1 ? 2 : 1), "Key", S(key)), ComError);
        }
      } else {
        EXPECT_THROW(call(buttons, "Item", {S(key)}), ComError);
        const ComPtr taker = add(Variant(), key);  // a free key can be taken, and given back
        EXPECT_EQ(call(buttons, "Item", {S(key)}).object, taker);
        // Puts the bar back as the step left it, so that the probe for one key does not disturb
        // the next key or the next step.
        call(buttons, "Remove", {S(key)});
      }
    }
  }
}

// Buttons sit left to right from (2, 2), all of one size: the image cell plus
// 7 each way (16x15 without a list), wider for captions, at least what
// ButtonWidth and ButtonHeight ask; separators take 8, drop-down buttons 14
// more; the bar's natural height is a row and 6, rows wrap in a narrow bar.
TEST_F(ToolbarTest, GeometryInPixels) {
  // Wide enough to keep the four buttons in one row, which ends at 93.
  auto bar = host(400);
  // Even without buttons a row counts: 15 + 7 = 22 for the button and 6 more for the bar.
  EXPECT_EQ(bar->natural_size().height, 28);
  bar->add_button(1, Variant(), Variant(), Variant(), Variant());
  bar->add_button(2, Variant(), Variant(), N(button_style::separator), Variant());
  bar->add_button(3, Variant(), Variant(), N(button_style::dropdown), Variant());
  bar->add_button(4, Variant(), Variant(), Variant(), Variant());
  // The left edges follow from the widths: 2 + 23 = 25, the separator's 8 gives 33, the
  // drop-down's 23 + 14 = 37 gives 70, and the last 23 ends at 93.
  EXPECT_EQ(bar->button_rect(1), (Rect{2, 2, 25, 24}));
  EXPECT_EQ(bar->button_rect(2), (Rect{25, 2, 33, 24}));
  EXPECT_EQ(bar->button_rect(3), (Rect{33, 2, 70, 24}));
  // The arrow takes the last 14 pixels of its button, 70 - 14 = 56, and its full height.
  EXPECT_EQ(bar->arrow_rect(3), (Rect{56, 2, 70, 24}));
  EXPECT_EQ(bar->button_rect(4), (Rect{70, 2, 93, 24}));
  EXPECT_EQ(get(bar, "ButtonWidth").value.as_int(), 23);
  EXPECT_EQ(get(bar, "ButtonHeight").value.as_int(), 22);
  put(bar, "ButtonHeight", N(30));
  EXPECT_EQ(get(bar, "ButtonHeight").value.as_int(), 30);
  EXPECT_EQ(bar->natural_size().height, 36);
  // 0 asks for nothing, so the height falls back to what the content needs.
  put(bar, "ButtonHeight", N(0));
  // A caption below the image: the font's line and 2 more; beside it, wider.
  put(bar->button(1), "Caption", S("Open"));
  const Rect below = bar->button_rect(1);
  EXPECT_GT(below.height(), 22);
  EXPECT_EQ(below.width(), std::max(23, bar->button_rect(1).width()));
  put(bar, "TextAlignment", N(1));
  EXPECT_GT(bar->button_rect(1).width(), below.width());
  EXPECT_LT(bar->button_rect(1).height(), below.height());
  put(bar, "TextAlignment", N(0));
  put(bar->button(1), "Caption", S(""));
  // Invisible buttons take no room; written geometry is kept.
  put(bar->button(2), "Visible", Variant(Value::logical(false)));
  EXPECT_TRUE(bar->button_rect(2).empty());
  // The hidden separator gives up its 8 pixels, so the drop-down button moves from 33 to 25.
  EXPECT_EQ(bar->button_rect(3).left, 25);
  // Written while the button is still in the first row. The check after the wrap relies on this
  // value outliving a new layout.
  put(bar->button(4), "Top", N(8));
  EXPECT_EQ(get(bar->button(4), "Top").value.as_int(), 8);
  EXPECT_EQ(get(bar->button(4), "Height").value.as_int(), 22);
  // A bar 60 wide wraps the drop-down button to the second row.
  auto narrow = windows::window_rect(bar->hwnd());
  windows::move_window(bar->hwnd(), {narrow->left, narrow->top, narrow->left + 60, narrow->bottom});
  // After button 1 the drop-down would reach from 25 to 62, past the width of 60, so it starts the
  // second row at 2 + 22 = 24. Button 4 would end at 39 + 23 = 62 and goes on to a third.
  EXPECT_EQ(bar->button_rect(3), (Rect{2, 24, 39, 46}));
  EXPECT_EQ(bar->button_rect(4), (Rect{2, 8, 25, 30}));  // the third row, at the Top it was given
  // Three rows of 22 and 6 more. The Top written for button 4 does not change the number of rows.
  EXPECT_EQ(bar->natural_size().height, 72);
  put(bar, "Wrappable", Variant(Value::logical(false)));
  EXPECT_EQ(bar->button_rect(3).top, 2);
}

// Whatever of its own changes the bar's natural height, it asks its site for
// that height, keeping its corner and its width; a change that keeps the
// height asks nothing.
TEST_F(ToolbarTest, TheBarAsksItsSiteForANewNaturalHeight) {
  auto bar = host(300);
  bar->add_button(1, Variant(), Variant(), Variant(), Variant());
  bar->add_button(2, Variant(), Variant(), Variant(), Variant());
  EXPECT_TRUE(site_.requests.empty()) << "buttons of the height the bar has";
  // Its images need 32 + 7 = 39 pixels, more than the 22 of a button without a list, so attaching
  // it must raise the bar.
  const ComPtr big = std::make_shared<List>(32, 32);
  // The cases run in order on one bar. The last one only keeps its height because an earlier case
  // gave button 2 a caption too.
  const struct {
    const char* what;
    std::function<void()> change;
    bool asks;
  } cases[] = {
      {"a caption below the image", [&] { put(bar->button(1), "Caption", S("Open")); }, true},
      {"a second caption of the same height", [&] { put(bar->button(2), "Caption", S("Save")); }, false},
      {"captions beside the images", [&] { put(bar, "TextAlignment", N(1)); }, true},
      {"a bigger image list", [&] { put(bar, "ImageList", Variant(big)); }, true},
      {"ButtonHeight above the content", [&] { put(bar, "ButtonHeight", N(60)); }, true},
      {"ButtonHeight given back", [&] { put(bar, "ButtonHeight", N(0)); }, true},
      {"a button's caption gone, another keeps the height", [&] { put(bar->button(1), "Caption", S("")); }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const int before = bar->natural_size().height;
    site_.requests.clear();
    k.change();
    const int after = bar->natural_size().height;
    // Checks the table itself against the real heights, so a case marked as asking cannot pass
    // unless the natural height did change.
    EXPECT_EQ(after != before, k.asks);
    if (!k.asks) {
      EXPECT_TRUE(site_.requests.empty());
      continue;
    }
    // Exactly one request for each change, however many parts of the layout it touched.
    ASSERT_EQ(site_.requests.size(), 1u);
    // The corner is 0, 0 although the window was created at 10, 10: the position asked for is
    // relative to the hosting window.
    EXPECT_EQ(site_.requests[0], (windows::ControlRect{0, 0, 300, after}));
  }
  // Detached, it asks no one.
  const uint32_t h = bar->hwnd();
  bar->detach();
  site_.requests.clear();
  put(bar, "ButtonHeight", N(80));
  EXPECT_TRUE(site_.requests.empty());
  windows::destroy_window(h);
}

TEST_F(ToolbarTest, ImageListAssignmentsAreRecordedAndTheOlderControlHasOneList) {
  auto bar = host(300);
  auto one = std::make_shared<List>(16, 16), two = std::make_shared<List>(16, 16);
  one->add("k1", kRed);
  one->add("k2", kGreen);
  two->add("k2", kBlue);
  put(bar, "ImageList", Variant(ComPtr(one)));
  bar->add_button(1, Variant(), Variant(), Variant(), S("k1"));
  bar->add_button(2, Variant(), Variant(), Variant(), S("k2"));
  bar->add_button(3, Variant(), Variant(), Variant(), N(2));
  // Adds an assignment of another property between two of ImageList, so the history can show that
  // both go into one list in the order they happened.
  put(bar, "HotImageList", Variant(ComPtr(one)));
  // A newly attached normal list that lacks a button's image takes it away.
  put(bar, "ImageList", Variant(ComPtr(two)));
  // The second list holds a single entry with the key k2. So k1 is not found, the number 2 lies
  // past its end, and both images become 0, while k2 stays as the text it was.
  EXPECT_EQ(bar->button(1)->image().as_int(), 0);
  EXPECT_EQ(bar->button(2)->image().as_str(), "k2");
  EXPECT_EQ(bar->button(3)->image().as_int(), 0);
  put(bar, "ImageList", Variant());
  EXPECT_EQ(get(bar, "ImageList").is_nil(), true);
  const auto& h = bar->image_list_history();
  // Taking the list away counts as an assignment too and is recorded with a null list. The refused
  // number below comes after this check.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].property, "ImageList");
  EXPECT_EQ(h[0].list, one);
  EXPECT_EQ(h[1].property, "HotImageList");
  EXPECT_EQ(h[2].list, two);
  EXPECT_EQ(h[3].list, nullptr);
  EXPECT_THROW(put(bar, "ImageList", N(5)), ComError);

  // Created without a window, since only its set of members is asked for.
  auto older = std::dynamic_pointer_cast<ToolbarControl>(create_object(kOlderToolbarProgId));
  ASSERT_TRUE(older && older->older());
  for (const char* missing : {"DisabledImageList", "HotImageList", "Style", "TextAlignment"})
    EXPECT_EQ(older->member_kind(missing), windows::MemberKind::none) << missing;
  for (const char* present : {"ImageList", "Buttons", "Appearance", "BorderStyle", "ShowTips"})
    EXPECT_EQ(older->member_kind(present), windows::MemberKind::property) << present;
  EXPECT_EQ(older->member_kind("Customize"), windows::MemberKind::method);
}

// The image of each button from the normal list, the ground left out by the
// mask colour, a disabled button greyed or from the disabled list, the arrow
// of a drop-down button.
TEST_F(ToolbarTest, ButtonsShowTheirImagesAndArrows) {
  auto bar = host(200);
  auto normal = std::make_shared<List>(16, 16), disabled = std::make_shared<List>(16, 16);
  normal->add("a", kRed);
  normal->add("b", kGreen);
  disabled->add("b", kBlue);
  put(normal, "UseMaskColor", Variant(Value::logical(true)));
  put(normal, "MaskColor", N(0xC0C0C0));  // the ground, as an OLE colour (BGR, the same grey)
  put(bar, "ImageList", Variant(ComPtr(normal)));
  bar->add_button(1, Variant(), Variant(), Variant(), S("a"));
  bar->add_button(2, Variant(), Variant(), N(button_style::dropdown), S("b"));
  bar->add_button(3, Variant(), Variant(), Variant(), S("b"));
  // Images 16 high make buttons of 16 + 7 = 23 and a bar of 29, one more than the window was
  // created with.
  resize_to_natural();
  const uint32_t face = raster::pixel_of(windows::sys_colors()[raster::sys::btn_face]);
  const uint32_t shadow = raster::pixel_of(windows::sys_colors()[raster::sys::btn_shadow]);
  Surface s = pixels();
  // Image cells start 3 below the button's top, centred: button 1 spans 2..25.
  const Rect b1 = bar->button_rect(1);
  // For button 1 this gives 2 + (23 - 16) / 2 = 5 and 2 + 3 = 5. The pixel 8 further both ways is
  // inside the face, and column 5 itself is the one-pixel frame of ground.
  const int ix = b1.left + (b1.width() - 16) / 2, iy = b1.top + 3;
  EXPECT_EQ(s.at(ix + 8, iy + 8), kRed);
  EXPECT_EQ(s.at(ix, iy + 8), face);  // the masked ground shows the button's face
  const Rect arrow = bar->arrow_rect(2);
  // The arrow is 5 wide and 3 high, centred in its rectangle. In 14 pixels it starts at 4, so 2
  // more hits its middle column, on its top row.
  EXPECT_EQ(s.at(arrow.left + (arrow.width() - 5) / 2 + 2, arrow.top + (arrow.height() - 3) / 2),
            raster::pixel_of(windows::sys_colors()[raster::sys::btn_text]));
  put(bar->button(3), "Enabled", Variant(Value::logical(false)));
  const Rect b3 = bar->button_rect(3);
  const int x3 = b3.left + (b3.width() - 16) / 2;
  // With no disabled list attached the image is drawn from the normal one, its face in the button
  // shadow colour.
  EXPECT_EQ(pixels().at(x3 + 8, iy + 8), shadow);
  put(bar, "DisabledImageList", Variant(ComPtr(disabled)));
  EXPECT_EQ(pixels().at(x3 + 8, iy + 8), kBlue);
  // Painted into less than the buttons need, an image is cut at the edge.
  auto small = Surface::create(ix + 10, iy + 10, 0);
  bar->paint(*small);
  EXPECT_EQ(small->at(ix + 8, iy + 8), kRed);
}

TEST_F(ToolbarTest, ClicksFireTheirEvents) {
  auto bar = host(300);
  bar->add_button(1, S("plain"), S("Plain"), Variant(), Variant());
  bar->add_button(2, S("check"), Variant(), N(button_style::check), Variant());
  bar->add_button(3, S("g1"), Variant(), N(button_style::group), Variant());
  bar->add_button(4, S("g2"), Variant(), N(button_style::group), Variant());
  bar->add_button(5, S("drop"), Variant(), N(button_style::dropdown), Variant());
  bar->add_button(6, S("sep"), Variant(), N(button_style::separator), Variant());
  auto drop = bar->button(5);
  const ComPtr menus = get(drop, "ButtonMenus").object;
  const ComPtr first = call(menus, "Add", {Variant(), S("m1"), S("First")}).object;
  const ComPtr second = call(menus, "Add", {Variant(), S("m2"), S("Second")}).object;
  // The caption of the first button makes the row higher than the window was created for, so the
  // window grows before anything is clicked.
  resize_to_natural();
  click_center(bar->button_rect(1));
  click_center(bar->button_rect(2));
  click_center(bar->button_rect(2));
  click_center(bar->button_rect(3));
  click_center(bar->button_rect(4));
  click_center(bar->button_rect(6));  // a separator does nothing
  // One for the plain button, two for the check button and one for each group button.
  ASSERT_EQ(site_.events.size(), 5u);
  for (const Fired& f : site_.events) EXPECT_EQ(f.dispid, toolbar_event::button_click);
  EXPECT_EQ(site_.events[0].object, bar->button(1));
  EXPECT_EQ(bar->button(2)->pressed(), false);  // clicked twice
  // Pressing the second button of the group released the first, although nobody clicked it again.
  EXPECT_EQ(bar->button(3)->pressed(), false);
  EXPECT_EQ(bar->button(4)->pressed(), true);
  site_.events.clear();
  // The main part of a drop-down button clicks; its arrow drops the menu down.
  click_at(bar->button_rect(5).left + 4, 10);
  click_center(bar->arrow_rect(5));
  ASSERT_EQ(site_.events.size(), 2u);
  EXPECT_EQ(site_.events[0].dispid, toolbar_event::button_click);
  EXPECT_EQ(site_.events[1].dispid, toolbar_event::button_drop_down);
  EXPECT_EQ(site_.events[1].object, drop);
  ASSERT_NE(bar->menu_window(), 0u);
  EXPECT_EQ(bar->menu_button(), 5);
  // The menu opens below the button; its second entry clicks.
  auto menu = windows::window_rect(bar->menu_window());
  auto below = windows::client_to_screen(bar->hwnd(), {bar->button_rect(5).left, bar->button_rect(5).bottom});
  EXPECT_EQ(menu->left, below->x);
  EXPECT_EQ(menu->top, below->y);
  const Rect entry = bar->menu_entry_rect(2);
  // Entry rectangles count from the menu window's corner, which is already in screen coordinates,
  // so the two are simply added.
  pointer({screen::PointerInput::Kind::Click, menu->left + entry.left + 10, menu->top + entry.top + 5});
  ASSERT_EQ(site_.events.size(), 3u);
  EXPECT_EQ(site_.events[2].dispid, toolbar_event::button_menu_click);
  EXPECT_EQ(site_.events[2].object, second);
  EXPECT_EQ(bar->menu_window(), 0u);
  // A press outside an open menu closes it and clicks nothing.
  click_center(bar->arrow_rect(5));
  pointer({screen::PointerInput::Kind::Click, 900, 700});
  EXPECT_EQ(bar->menu_window(), 0u);
  // Opening the menu again fired the fourth event. The press outside added none.
  EXPECT_EQ(site_.events.size(), 4u);
  // A disabled entry, a disabled button or a disabled bar take clicks silently.
  put(first, "Enabled", Variant(Value::logical(false)));
  // Dropping the menu down by the method fires its event just as a click does, which makes five.
  // The disabled entry then adds nothing.
  bar->drop_down(5);
  bar->click_menu(1);
  EXPECT_EQ(site_.events.size(), 5u);
  put(bar->button(1), "Enabled", Variant(Value::logical(false)));
  click_center(bar->button_rect(1));
  // Disabling the bar silences button 2 and the arrow of button 5, which are both still enabled
  // themselves.
  put(bar, "Enabled", Variant(Value::logical(false)));
  click_center(bar->button_rect(2));
  click_center(bar->arrow_rect(5));
  EXPECT_EQ(site_.events.size(), 5u);
}

TEST_F(ToolbarTest, MenuEntriesKnowTheirButton) {
  auto bar = host(300);
  auto one = bar->add_button(1, S("one"), Variant(), N(button_style::dropdown), Variant());
  auto two = bar->add_button(2, S("two"), Variant(), N(button_style::dropdown), Variant());
  const ComPtr menus = get(one, "ButtonMenus").object;
  const ComPtr b = call(menus, "Add", {Variant(), S("b"), S("B")}).object;
  // Inserted in front, so this entry gets index 1 and b moves to 2.
  const ComPtr a = call(menus, "Add", {N(1), S("a"), S("A")}).object;
  EXPECT_EQ(get(menus, "Count").value.as_int(), 2);
  EXPECT_EQ(get(a, "Index").value.as_int(), 1);
  EXPECT_EQ(get(b, "Parent").object, one);
  EXPECT_THROW(call(menus, "Add", {Variant(), S("a")}), ComError);
  // With two entries 3 would append, so 4 is the first place refused.
  EXPECT_THROW(call(menus, "Add", {N(4)}), ComError);
  // Writing Parent moves the entry from one button's menu to the other's. Only a button is
  // accepted, so the collection given as a parent below is refused.
  put(b, "Parent", Variant(ComPtr(two)));
  EXPECT_EQ(get(b, "Parent").object, two);
  EXPECT_EQ(get(menus, "Count").value.as_int(), 1);
  EXPECT_THROW(put(b, "Parent", Variant(ComPtr(menus))), ComError);
  call(menus, "Remove", {S("a")});
  EXPECT_EQ(get(menus, "Count").value.as_int(), 0);
  EXPECT_EQ(get(a, "Index").value.as_int(), 0);
  // A removed entry refuses changes to its text, unlike a removed button, which can still be given
  // a key.
  EXPECT_THROW(put(a, "Text", S("gone")), ComError);
}

TEST_F(ToolbarTest, TipsAreSetInDesignModeOnly) {
  auto bar = host(100);
  EXPECT_THROW(put(bar, "ShowTips", Variant(Value::logical(false))), ComError);
  bar->set_design_mode(true);
  put(bar, "ShowTips", Variant(Value::logical(false)));
  bar->set_design_mode(false);
  // The value set in design mode stays in force after leaving it.
  EXPECT_FALSE(get(bar, "ShowTips").value.as_log());
  for (const auto& [name, value] : std::vector<std::pair<const char*, Variant>>{
           {"Appearance", N(1)}, {"BorderStyle", N(0)}, {"TextAlignment", N(0)}, {"Style", N(0)},
           {"AllowCustomize", Value::logical(true)}, {"Enabled", Value::logical(true)},
           {"Wrappable", Value::logical(true)}, {"HelpContextId", N(0)}, {"HelpFile", S("")}})
    EXPECT_TRUE(get(bar, name).value.identical(value.value) || get(bar, name).value.as_str() == value.value.as_str())
        << name;
  EXPECT_THROW(put(bar, "Enabled", S("yes")), ComError);
  // A text that is no whole number is refused, whereas the next line's digits pass with blanks
  // around them.
  EXPECT_THROW(put(bar, "Appearance", S("3-D")), ComError);
  put(bar, "Appearance", S(" 0 "));  // a whole number in a text changes to it, as a VARIANT does
  EXPECT_EQ(get(bar, "Appearance").value.as_int(), 0);
}

TEST_F(ToolbarTest, SavedStateRoundTripsThroughTheStoreAndTheStream) {
  testing::TempDir dir;
  // The store file is written to the default directory, so this keeps it inside the temporary one.
  // The setting is emptied again at the end of the test.
  set_setting(set_id::default_dir, Value::str(dir.path()));
  auto bar = host(300);
  // The tab here and the line break in the tip are the characters that separate fields and lines
  // in the saved text, so they only come back if they are escaped.
  auto keep = bar->add_button(1, S("keep"), S("Keep\tme"), N(button_style::dropdown), S("img"));
  bar->add_button(2, Variant(), S("Plain"), Variant(), N(3));
  keep->add_menu(1, S("m"), S("Entry"));
  put(keep, "ToolTipText", S("tip\nline"));
  call(bar, "SaveToolbar", {S("App"), S("Main")});
  // A second section in the same file. The first line read below shows that it was added without
  // displacing the earlier one.
  call(bar, "SaveToolbar", {S("App"), S("Other")});
  std::ifstream in(dir.path() + "/" + std::string(kToolbarStoreFile));
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "[App\\Main]");
  // Restoring keeps the buttons that have the same key and fires Change.
  bar->remove_button(2);
  put(keep, "Caption", S("changed"));
  site_.events.clear();
  call(bar, "RestoreToolbar", {S("App"), S("Main")});
  ASSERT_EQ(bar->button_count(), 2);
  EXPECT_EQ(bar->button(1), keep);
  EXPECT_EQ(keep->caption(), "Keep\tme");
  EXPECT_EQ(bar->button(2)->caption(), "Plain");
  EXPECT_EQ(bar->button(2)->image().as_int(), 3);
  EXPECT_EQ(get(keep, "ToolTipText").value.as_str(), "tip\nline");
  ASSERT_EQ(site_.events.size(), 1u);
  EXPECT_EQ(site_.events[0].dispid, toolbar_event::change);
  EXPECT_THROW(call(bar, "RestoreToolbar", {S("App"), S("Missing")}), ComError);
  EXPECT_THROW(call(bar, "SaveToolbar", {S("App")}), ComError);
  EXPECT_THROW(call(bar, "SaveToolbar", {S("App"), N(1)}), ComError);
  // Section names stand between brackets in the file, so a name holding a closing one is refused.
  EXPECT_THROW(call(bar, "SaveToolbar", {S("A]pp"), S("x")}), ComError);
  // The stream carries the same state; bytes that are not it change nothing.
  const std::string state = bar->saved_state();
  auto other = ToolbarControl::make(false);
  EXPECT_TRUE(other->load_from_stream(state));
  EXPECT_EQ(other->saved_state(), state);
  ASSERT_EQ(other->button_count(), 2);
  ASSERT_EQ(other->button(1)->menus().size(), 1u);
  EXPECT_EQ(other->button(1)->menus()[0]->text(), "Entry");
  // In turn: no state at all, a state cut short, a line with too few fields, style 9, a key
  // already used, an unknown value type and an unknown escape. Five of them begin with a complete
  // valid state, so a load that applied lines as it read them would be caught.
  for (const std::string& bad : {std::string("junk"), state.substr(0, state.size() - 8), state + "x\ty\n",
                                 state + "k\tc\t9\tN:0\t\t\t1\t1\t0\t0\n", state + "keep\tc\t0\tN:0\t\t\t1\t1\t0\t0\n",
                                 state + "k\tc\t0\tQ:0\t\t\t1\t1\t0\t0\n", state + "k\\q\tc\t0\tN:0\t\t\t1\t1\t0\t0\n"}) {
    EXPECT_FALSE(other->load_from_stream(bad)) << bad;
    EXPECT_EQ(other->saved_state(), state);
  }
  call(bar, "Customize");
  EXPECT_EQ(bar->customize_count(), 1);
  set_setting(set_id::default_dir, Value::str(""));
}

}  // namespace
}  // namespace cvn::controls
