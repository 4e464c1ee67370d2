// CvpToolBar's image lists and its buttons' images: the lists made on first
// read with the bar's image size, their ASSIGNs per control kind, AddImage's
// first image, replacement in place and insertion through a placeholder list
// (seen in the control's history), the standard image sets cut from the
// common controls' strips and checked by colour, the transparent colour of the
// three lists, and the button's Image, DisabledImage and HotImage.
#include <gtest/gtest.h>

#include <functional>

#include "library/activex/tool_bar.h"
#include "tests/library/activex/tool_bar_fixture.h"

namespace cvn::lib::activex::testing {
namespace {

constexpr const char* kListNames[] = {"ImageList", "DisabledImageList", "HotImageList"};

Value added(const Value& bar, const char* key, Value image = Value()) {
  return send(bar, "AddItem", S(key), image, Value(), Value(), Value(), Value(), S(key));
}

// A program's own list of the default kind holding resources 1 to n.
Value own_list(const Value& bar, int n) {
  Value mine = send(call("IMAGELIST"), "Create", bar);
  for (int i = 1; i <= n; ++i) send(send(mine, "AddItem", N(i), Value(), S("x" + std::to_string(i))), "Destroy");
  return mine;
}

// The control's image-list assignments from entry `from` on, each as
// "Property:what": "list" for the bar's own list of that property, "none" for
// a detach, "one KEY" for a one-image list holding KEY (a placeholder).
std::vector<std::string> history_since(const Value& bar, size_t from) {
  std::vector<std::string> out;
  const auto* bar_control = dynamic_cast<controls::ToolbarControl*>(automation::hosted_control(bar));
  if (!bar_control) return out;
  const auto& h = bar_control->image_list_history();
  for (size_t i = from; i < h.size(); ++i) {
    std::string what = "other";
    const Value member = slot(bar, h[i].property.c_str());
    auto* l = dynamic_cast<controls::ImageListControl*>(h[i].list.get());
    if (!h[i].list) what = "none";
    else if (member.is_object() && list_control(member) == l) what = "list";
    else if (l && l->images().size() == 1) what = "one " + l->images()[0]->key();
    out.push_back(h[i].property + ":" + what);
  }
  return out;
}

uint32_t face_of(const Value& list, size_t i0) { return list_control(list)->images().at(i0)->pixels().at(8, 8); }

TEST_F(ToolBarTest, ListsAreMadeOnFirstReadWithTheBarsImageSize) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "default");
    Value b = bar(A({N(300), N(10)}), older, false);
    put(b, "ImageWidth", N(20));
    EXPECT_EQ(get(b, "ImageWidth").as_int(), 20);
    EXPECT_EQ(get(b, "ImageHeight").as_int(), 0);
    for (const char* name : kListNames) EXPECT_TRUE(get(b, name).is_nil()) << name;  // nothing before Create
    send(b, "Create");
    for (const char* name : kListNames) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(slot(b, name).is_nil());  // not before it is read
      const Value list = get(b, name);
      ASSERT_TRUE(list.is_object());
      EXPECT_TRUE(get(b, name).identical(list));
      EXPECT_EQ(get(list, "ImageWidth").as_int(), 20);
      EXPECT_EQ(get(list, "ImageHeight").as_int(), 0);
      EXPECT_EQ(list_control(list)->supports(older ? controls::kOldImageListIid : controls::kImageListIid), true);
    }
    EXPECT_TRUE(control(b)->image_list_history().empty());  // made, not attached
    // Only the normal list follows a later size.
    put(b, "ImageHeight", N(18));
    EXPECT_EQ(get(get(b, "ImageList"), "ImageHeight").as_int(), 18);
    EXPECT_EQ(get(get(b, "HotImageList"), "ImageHeight").as_int(), 0);
    errors().clear();
    put(b, "ImageWidth", S("20"));
    EXPECT_EQ(gen_codes(), std::vector<int64_t>{2});
  }
}

// What each ASSIGN stores and attaches, per control kind; a wrong argument or
// a bar not created is refused after its raise, the member left alone.
TEST_F(ToolBarTest, ListAssignsFollowTheControlKind) {
  enum Arg { a_list, a_text, a_number, a_nil };
  const struct {
    const char* name;
    bool older, create;
    const char* property;
    Arg arg;
    std::vector<int64_t> codes;
    bool stored;
    std::vector<std::string> history;
  } cases[] = {
      {"a normal list", false, true, "ImageList", a_list, {}, true, {"ImageList:list"}},
      {"a disabled list", false, true, "DisabledImageList", a_list, {}, true, {"DisabledImageList:list"}},
      {"a hot list", false, true, "HotImageList", a_list, {}, true, {"HotImageList:list"}},
      {"NIL detaches", false, true, "ImageList", a_nil, {}, true, {"ImageList:none"}},
      {"text for the normal list", false, true, "ImageList", a_text, {2}, false, {}},
      {"a number for the disabled list", false, true, "DisabledImageList", a_number, {2}, false, {}},
      {"text for the hot list", false, true, "HotImageList", a_text, {2}, false, {}},
      {"not created", false, false, "ImageList", a_list, {104}, false, {}},
      {"text, not created", false, false, "DisabledImageList", a_text, {2, 104}, false, {}},
      {"older: a normal list", true, true, "ImageList", a_list, {}, true, {"ImageList:list"}},
      {"older: the disabled list is kept, not attached", true, true, "DisabledImageList", a_list, {}, true, {}},
      {"older: the hot list is not taken", true, true, "HotImageList", a_list, {}, false, {}},
      {"older: not even checked", true, true, "HotImageList", a_text, {}, false, {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Value b = bar(A({N(300), N(10)}), t.older, t.create);
    Value mine = send(call("IMAGELIST"), "Create", b);
    const Value arg = t.arg == a_list ? mine : t.arg == a_text ? S("no list") : t.arg == a_number ? N(3) : Value();
    const Value before = t.create ? get(b, t.property) : Value();
    errors().clear();
    put(b, t.property, arg);
    EXPECT_EQ(gen_codes(), t.codes);
    EXPECT_TRUE(slot(b, t.property).identical(t.stored ? arg : before));
    EXPECT_EQ(history_since(b, 0), t.history);
    EXPECT_EQ(slot(b, "ImageListValid").as_log(), t.stored && std::string_view(t.property) == "ImageList");
    if (!t.stored && t.create) {
      EXPECT_TRUE(get(b, t.property).is_object());  // the bar's own is still there
    }
    send(b, "Destroy");
    // The program's list outlives the bar that used it.
    EXPECT_FALSE(get(mine, "SysObject").is_nil());
    send(mine, "Destroy");
  }
}

TEST_F(ToolBarTest, ListsAreAttachedWithTheMarshallingOff) {
  Value b = bar();
  Value mine = send(call("IMAGELIST"), "Create", b);
  put(b, "UseMarshalling", L(true));
  control(b)->clear_calls();
  put(b, "ImageList", mine);
  bool seen = false;
  for (const auto& call : control(b)->calls())
    if (call.op == windows::ComOp::put && call.name == "ImageList") {
      seen = true;
      EXPECT_FALSE(call.marshalling);
    }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(get(b, "UseMarshalling").as_log());
  send(mine, "Destroy");
}

// AddImage on a bar whose buttons one and two have images 1 and 2: the
// control's list history, the normal and the disabled list's keys ("#1", "#2"
// for the buttons' keys) and every button's "Image" afterwards.
TEST_F(ToolBarTest, AddImageReplacesAppendsOrInsertsThroughAPlaceholder) {
  const struct {
    const char* name;
    bool older;
    std::vector<Value> args;  // xKey, xImage, xDisabled, xHot, cDll, nIndex
    std::vector<std::string> history, normal, disabled;
    uint32_t first_face;      // the normal list's first image
  } cases[] = {
      {"a key the list holds is replaced in place", false, {S("#1"), N(3)}, {}, {"#1", "#2"}, {}, kFace[3]},
      {"without a position at the end", false, {S("end"), N(3)}, {}, {"#1", "#2", "end"}, {}, kFace[1]},
      {"at a position through a placeholder",
       false,
       {S("new"), N(4), Value(), Value(), Value(), N(1)},
       {"ImageList:one new", "ImageList:list", "HotImageList:one new", "HotImageList:list"},
       {"new", "#1", "#2"},
       {},
       kFace[4]},
      {"normal and disabled at a position, the disabled list empty",
       false,
       {S("both"), N(5), N(6), Value(), Value(), N(2)},
       {"ImageList:one both", "ImageList:list", "DisabledImageList:list", "HotImageList:one both",
        "HotImageList:list"},
       {"#1", "both", "#2"},
       {"both"},
       kFace[1]},
      {"a position past the end is the end", false, {S("far"), N(4), Value(), Value(), Value(), N(9)},
       {"ImageList:one far", "ImageList:list", "HotImageList:one far", "HotImageList:list"},
       {"#1", "#2", "far"}, {}, kFace[1]},
      {"nothing for 0 and negative numbers", false, {S("none"), N(0), N(-2)}, {}, {"#1", "#2"}, {}, kFace[1]},
      {"older: no hot image", true, {S("new"), N(4), Value(), Value(), Value(), N(1)},
       {"ImageList:one new", "ImageList:list"}, {"new", "#1", "#2"}, {}, kFace[4]},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Value b = bar(A({N(300), N(10)}), t.older);
    const Value one = added(b, "one", N(1)), two = added(b, "two", N(2));
    const std::string k1 = get(one, "ImageKey").as_str(), k2 = get(two, "ImageKey").as_str();
    const auto key = [&](const std::string& k) { return k == "#1" ? k1 : k == "#2" ? k2 : k; };
    std::vector<Value> args = t.args;
    args[0] = S(key(args[0].as_str()));
    const size_t before = control(b)->image_list_history().size();
    errors().clear();
    send(b, "AddImage", args);
    EXPECT_EQ(errors().count(), 0u);
    EXPECT_EQ(history_since(b, before), t.history);
    std::vector<std::string> normal, disabled;
    for (const std::string& k : t.normal) normal.push_back(key(k));
    for (const std::string& k : t.disabled) disabled.push_back(key(k));
    EXPECT_EQ(list_keys(get(b, "ImageList")), normal);
    EXPECT_EQ(list_keys(get(b, "DisabledImageList")), disabled);
    EXPECT_EQ(face_of(get(b, "ImageList"), 0), t.first_face);
    if (!t.older) {
      EXPECT_EQ(list_keys(get(b, "HotImageList")), normal);  // the hot image defaults to the normal one
    }
    // The placeholder swap left every button showing its own image.
    EXPECT_EQ(control_button(one)->image().as_str(), k1);
    EXPECT_EQ(control_button(two)->image().as_str(), k2);
  }
  // A bar not created has no lists to add to: nothing is made, nothing raised.
  Value never = bar(Value(), false, false);
  EXPECT_TRUE(send(never, "AddImage", S("k"), N(1), N(2), N(3), Value(), N(1)).is_nil());
  EXPECT_EQ(errors().count(), 0u);
  for (const char* name : kListNames) EXPECT_TRUE(slot(never, name).is_nil()) << name;
}

// The first normal image attaches the lists and gives the transparent colour:
// the image's own, else its default background (its bottom-left pixel).
TEST_F(ToolBarTest, TheFirstImageAttachesTheListsAndGivesTheTransparentColour) {
  constexpr int64_t kRgb = 16777216;
  constexpr uint32_t kDarkGround = 0x808080;
  auto s = raster::Surface::create(16, 16, kDarkGround);
  raster::fill_rect(*s, {1, 1, 15, 15}, kFace[1]);
  windows::register_module_bitmap("CVN.EXE", 7, std::move(*s));
  const struct {
    const char* name;
    bool older, object;
    int64_t resource, colour;
    std::vector<std::string> history;
  } cases[] = {
      {"a resource", false, false, 1, kRgb + kGround, {"ImageList:list", "HotImageList:list"}},
      {"a resource on another ground", false, false, 7, kRgb + kDarkGround, {"ImageList:list", "HotImageList:list"}},
      {"a bitmap object", false, true, 7, kRgb + kDarkGround, {"ImageList:list", "HotImageList:list"}},
      {"older", true, false, 1, kRgb + kGround, {"ImageList:list"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Value b = bar(A({N(300), N(10)}), t.older);
    Value image = N(t.resource);
    if (t.object) {
      image = send(send(call("CVPBITMAP"), "New"), "Create");
      send(image, "Load", Value(), N(t.resource));
    }
    send(b, "AddImage", S("k"), image);
    EXPECT_EQ(history_since(b, 0), t.history);
    EXPECT_EQ(get(b, "TransparentColor").as_int(), t.colour);
    for (const char* name : kListNames) EXPECT_TRUE(slot(b, name).is_object()) << name;  // all three made
    EXPECT_TRUE(slot(b, "ImageListValid").as_log());
    if (t.object) send(image, "Destroy");
  }
}

TEST_F(ToolBarTest, ImageSetsAreCutFromTheStandardStrips) {
  const struct {
    int64_t set;
    uint16_t resource;
    int first_key;
  } sets[] = {{0, 120, 1}, {1, 121, 1}, {4, 124, 21}, {5, 125, 21}, {8, 130, 41}, {9, 131, 41}};
  for (const auto& s : sets) {
    SCOPED_TRACE(s.set);
    Value b = bar();
    ASSERT_TRUE(send(b, "LoadImageSet", N(s.set)).as_log());
    EXPECT_TRUE(slot(b, "ImageListValid").as_log());
    EXPECT_EQ(history_since(b, 0), (std::vector<std::string>{"ImageList:list", "HotImageList:list"}));
    const auto strip = windows::standard_strip(s.resource);
    ASSERT_TRUE(strip);
    for (const char* name : {"ImageList", "HotImageList"}) {
      const auto* l = list_control(slot(b, name));
      ASSERT_TRUE(l);
      ASSERT_EQ(l->images().size(), static_cast<size_t>(strip->cells)) << name;
      for (int k = 1; k <= strip->cells; ++k) {
        SCOPED_TRACE(k);
        const auto& cell = l->images()[static_cast<size_t>(k - 1)];
        const int side = strip->cell;
        EXPECT_EQ(cell->key(), "SETIMAGE" + std::to_string(s.first_key - 1 + k));
        EXPECT_EQ(cell->pixels().width(), side);
        EXPECT_EQ(cell->pixels().at(side / 2, side / 2), windows::standard_strip_face(s.resource, k));
        // The cell's own corners are the strip's ground, every one of them.
        for (const auto& [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}})
          EXPECT_EQ(cell->pixels().at(x, y), windows::kStripGround) << x << "," << y;
      }
    }
    // A button given the set image -3 shows the third cell.
    Value button = send(b, "AddItem", S("set"), N(-(s.first_key + 2)));
    const Value bmp = get(button, "Image");
    ASSERT_TRUE(bmp.is_object());
    EXPECT_EQ(get(bmp, "XSize").as_int(), strip->cell);
    send(bmp, "Destroy");
  }
}

TEST_F(ToolBarTest, LoadImageSetAnswersFalseForWhatItCannotLoad) {
  // Not a set: nothing is made.
  for (const Value& n : {N(2), N(3), N(10), N(-1), S("0"), Value()}) {
    Value b = bar();
    EXPECT_FALSE(send(b, "LoadImageSet", n).as_log());
    for (const char* name : kListNames) EXPECT_TRUE(slot(b, name).is_nil()) << name;
  }
  EXPECT_FALSE(send(bar(Value(), false, false), "LoadImageSet", N(0)).as_log());
  // The keys of set 0 again: false, the error block in force before is back,
  // and the lists hold what they held.
  Value b = bar();
  ASSERT_TRUE(send(b, "LoadImageSet", N(0)).as_log());
  const Value before = error_block();
  EXPECT_FALSE(send(b, "LoadImageSet", N(1)).as_log());
  EXPECT_TRUE(error_block().identical(before));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(list_keys(get(b, "ImageList")).size(), 15u);
  // Other keys go into the lists in use.
  EXPECT_TRUE(send(b, "LoadImageSet", N(4)).as_log());
  EXPECT_EQ(list_keys(get(b, "ImageList")).back(), "SETIMAGE32");
  EXPECT_EQ(list_keys(get(b, "HotImageList")).back(), "SETIMAGE32");
  // The older control: its normal list is attached, the hot one goes again.
  Value older = bar(A({N(300), N(10)}), true);
  ASSERT_TRUE(send(older, "LoadImageSet", N(8)).as_log());
  EXPECT_EQ(history_since(older, 0), std::vector<std::string>{"ImageList:list"});
  EXPECT_TRUE(slot(older, "HotImageList").is_nil());
}

TEST_F(ToolBarTest, TheTransparentColourIsTheThreeListsMask) {
  constexpr int64_t kRed = 16777216 + 0x0000FF, kBlue = 16777216 + 0xFF0000;
  EXPECT_EQ(get(bar(Value(), false, false), "TransparentColor").as_int(), -6);
  const struct {
    Value colour;
    bool use;
    int64_t reads;
  } cases[] = {{N(kRed), true, kRed}, {N(-6), false, -6}, {N(kBlue), true, kBlue}};
  Value b = bar();
  for (const auto& t : cases) {
    SCOPED_TRACE(t.reads);
    errors().clear();
    put(b, "TransparentColor", t.colour);
    EXPECT_EQ(errors().count(), 0u);
    for (const char* name : kListNames) {
      EXPECT_EQ(get(get(b, name), "UseMaskColor").as_log(), t.use) << name;
      if (t.use) {
        EXPECT_EQ(get(get(b, name), "MaskColor").as_int(), t.reads) << name;
      }
    }
    EXPECT_EQ(get(b, "TransparentColor").as_int(), t.reads);
  }
  errors().clear();
  put(b, "TransparentColor", S("red"));
  put(bar(Value(), false, false), "TransparentColor", N(kRed));
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{2, 104}));
  EXPECT_EQ(get(b, "TransparentColor").as_int(), kBlue);  // the wrong ones changed nothing
}

// --- the button's images ---

TEST_F(ToolBarTest, ButtonImageWritesInsertBeforeTheFollowingButtonsAndReplaceInPlace) {
  Value b = bar();
  Value first = added(b, "one");
  Value second = added(b, "two", N(2));
  Value third = added(b, "three", N(3));
  const Value list = get(b, "ImageList");
  const std::string k1 = get(first, "ImageKey").as_str(), k2 = get(second, "ImageKey").as_str(),
                    k3 = get(third, "ImageKey").as_str();
  ASSERT_EQ(list_keys(list), (std::vector<std::string>{k2, k3}));
  put(first, "Image", N(1));
  EXPECT_EQ(list_keys(list), (std::vector<std::string>{k1, k2, k3}));
  EXPECT_EQ(list_keys(get(b, "HotImageList")), (std::vector<std::string>{k1, k2, k3}));
  EXPECT_EQ(control_button(first)->image().as_str(), k1);
  EXPECT_EQ(control_button(second)->image().as_str(), k2);  // restored after the placeholder
  put(first, "Image", N(4));
  EXPECT_EQ(list_keys(list), (std::vector<std::string>{k1, k2, k3}));
  EXPECT_EQ(face_of(list, 0), kFace[4]);
  // Read back: a new bitmap of the list's image each time.
  const Value bmp = get(first, "Image"), again = get(first, "Image");
  ASSERT_TRUE(bmp.is_object());
  EXPECT_FALSE(bmp.identical(again));
  EXPECT_EQ(get(bmp, "XSize").as_int(), 16);
  send(bmp, "Destroy");
  send(again, "Destroy");
  // Empty takes the image away and leaves the lists alone.
  for (const Value& empty : {Value(), N(0), S("")}) {
    put(third, "Image", empty);
    EXPECT_EQ(control_button(third)->image().as_int(), 0);
    EXPECT_EQ(list_keys(list).size(), 3u);
  }
  // "Image" 0 reads NIL without asking the lists.
  for (const char* name : kListNames) list_control(get(b, name))->clear_calls();
  for (const char* property : {"Image", "DisabledImage", "HotImage"}) EXPECT_TRUE(get(third, property).is_nil());
  for (const char* name : kListNames) EXPECT_TRUE(list_control(get(b, name))->calls().empty()) << name;
  // A key the list does not hold reads NIL quietly, the error block unchanged.
  send(third, "SetProperty", S("Image"), S("no such key"));
  const Value block = error_block();
  errors().clear();
  for (const char* property : {"Image", "DisabledImage", "HotImage"}) EXPECT_TRUE(get(third, property).is_nil());
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(error_block().identical(block));
  // A set image stores nothing and names the set's key; it reads NIL while no set is loaded.
  put(third, "Image", N(-3));
  EXPECT_EQ(control_button(third)->image().as_str(), "SETIMAGE3");
  EXPECT_EQ(list_keys(list).size(), 3u);
  EXPECT_TRUE(get(third, "Image").is_nil());
  // A button of a bar that is gone: NIL, and a write raises.
  send(b, "Destroy");
  EXPECT_TRUE(get(first, "Image").is_nil());
  errors().clear();
  put(first, "Image", N(1));
  put(first, "DisabledImage", N(1));
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{104, 104}));
}

TEST_F(ToolBarTest, DisabledAndHotImagesNeedANormalOneAndKeepTheButtonsOrder) {
  Value b = bar();
  std::vector<Value> buttons;
  for (int i = 1; i <= 5; ++i) buttons.push_back(added(b, ("b" + std::to_string(i)).c_str()));
  const auto key = [&](size_t i) { return get(buttons[i], "ImageKey").as_str(); };
  // Buttons 1 to 3 without images, button 4 with a normal and a disabled one, button 5 with a normal one.
  put(buttons[3], "Image", N(1));
  put(buttons[3], "DisabledImage", N(2));
  put(buttons[4], "Image", N(3));
  errors().clear();
  put(buttons[0], "DisabledImage", N(4));
  put(buttons[0], "HotImage", N(4));
  EXPECT_EQ(gen_codes(), (std::vector<int64_t>{104, 104}));  // no normal image yet
  errors().clear();
  put(buttons[0], "HotImage", Value());  // empty does nothing, raises nothing
  put(buttons[0], "DisabledImage", S(""));
  EXPECT_EQ(errors().count(), 0u);
  // Button 5's disabled image goes after button 4's, not before it.
  put(buttons[4], "DisabledImage", N(5));
  const Value disabled = get(b, "DisabledImageList");
  EXPECT_EQ(list_keys(disabled), (std::vector<std::string>{key(3), key(4)}));
  EXPECT_EQ(control_button(buttons[4])->image().as_str(), key(4));  // "Image" unchanged
  const Value bmp = get(buttons[4], "DisabledImage");
  ASSERT_TRUE(bmp.is_object());
  send(bmp, "Destroy");
  // Button 4's new disabled image replaces its entry.
  put(buttons[3], "DisabledImage", N(6));
  EXPECT_EQ(list_keys(disabled), (std::vector<std::string>{key(3), key(4)}));
  EXPECT_EQ(face_of(disabled, 0), kFace[6]);
  // The hot list took the normal images; a hot image replaces its entry.
  const Value hot = get(b, "HotImageList");
  EXPECT_EQ(list_keys(hot), (std::vector<std::string>{key(3), key(4)}));
  put(buttons[4], "HotImage", N(6));
  EXPECT_EQ(list_keys(hot), (std::vector<std::string>{key(3), key(4)}));
  EXPECT_EQ(face_of(hot, 1), kFace[6]);
  EXPECT_EQ(errors().count(), 0u);
}

// A program's normal list with more entries than the bar's hot list: the
// position reckoned in the normal list is past the hot list's end, which takes
// the image at its end.
TEST_F(ToolBarTest, AnImagePositionIsKeptWithinEachList) {
  Value b = bar();
  std::vector<Value> buttons;
  for (int i = 1; i <= 3; ++i) buttons.push_back(added(b, ("b" + std::to_string(i)).c_str()));
  put(buttons[2], "Image", N(3));
  Value mine = own_list(b, 4);
  send(send(mine, "AddItem", N(3), Value(), get(buttons[2], "ImageKey")), "Destroy");
  put(b, "ImageList", mine);
  errors().clear();
  put(buttons[1], "Image", N(2));  // before button 3's image: position 5 of the normal list
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(list_keys(mine).at(4), get(buttons[1], "ImageKey").as_str());
  EXPECT_EQ(list_keys(get(b, "HotImageList")),
            (std::vector<std::string>{get(buttons[2], "ImageKey").as_str(), get(buttons[1], "ImageKey").as_str()}));
  send(b, "Destroy");
  send(mine, "Destroy");
}

TEST_F(ToolBarTest, TheOlderControlHasNoDisabledOrHotImages) {
  Value older = bar(A({N(200), N(10)}), true);
  Value button = send(older, "AddItem", S("A"), N(1), N(2), N(3));
  EXPECT_TRUE(get(button, "DisabledImage").is_nil());
  EXPECT_TRUE(get(button, "HotImage").is_nil());
  const Value image = get(button, "Image");
  ASSERT_TRUE(image.is_object());
  EXPECT_EQ(get(image, "XSize").as_int(), 16);
  send(image, "Destroy");
  EXPECT_EQ(history_since(older, 0), std::vector<std::string>{"ImageList:list"});
}

// When no image list can be made, the image paths report the failure and do
// not go on sending to lists that are not there.
TEST_F(ToolBarTest, WithoutImageListsTheImagePathsStopAtTheFailure) {
  Value b = bar();
  Value button = added(b, "one");
  windows::com_inject_fault({.progid = std::string(controls::kImageListProgId), .name = "Create", .times = 0});
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"AddItem", [&] { send(b, "AddItem", S("two"), N(1), N(2)); }},
      {"AddImage", [&] { send(b, "AddImage", S("k"), N(1), N(2), N(3), Value(), N(1)); }},
      {"Image", [&] { put(button, "Image", N(1)); }},
      {"DisabledImage", [&] { put(button, "DisabledImage", N(1)); }},
      {"HotImage", [&] { put(button, "HotImage", N(1)); }},
      {"TransparentColor", [&] { put(b, "TransparentColor", N(-6)); }},
      {"ImageWidth", [&] { put(b, "ImageWidth", N(16)); }},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    errors().clear();
    t.run();
    EXPECT_GT(errors().count(), 0u);  // the list that could not be made
    for (const Value& e : errors().errors()) {
      EXPECT_EQ(get(e, "subSystem").as_str(), "MVCOM") << get(e, "genCode").as_int();
    }
  }
  EXPECT_TRUE(get(button, "Image").is_nil());
  EXPECT_TRUE(get(b, "ImageList").is_nil());
  windows::com_clear_faults();
}

}  // namespace
}  // namespace cvn::lib::activex::testing
