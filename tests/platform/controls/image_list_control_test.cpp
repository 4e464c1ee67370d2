// The simulated image list through the one road every client takes
// (com_get, com_put, com_call): both ProgIDs and their interfaces, adding at
// positions and under keys with the failures of a taken key, a bad index or no
// picture, the size taken from the first image, the mask colour applied to
// the images added while it is set, pictures and icons with real pixels,
// Overlay, and images moved, renamed and removed. Every test ends with the
// live handles back at their baseline.
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/image_list.h"
#include "platform/windows/gdi.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "tests/platform/windows/windows_fixture.h"

namespace cvn::controls {
namespace {

using windows::ComError;
using windows::ComPtr;
using windows::Variant;
using windows::raster::Surface;
namespace hresult = windows::hresult;

// These are 0xRRGGBB, the order in which the surfaces hold their pixels. The colour properties of
// the list take the opposite byte order, so kRed on a bitmap corresponds to 0x0000FF put to
// MaskColor.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0xC0C0C0, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// Holds the list under test in `list`, and images(), add() and keys() work on that member, so a
// test calls make() before using them. The helpers record a missing result with EXPECT and carry
// on with an empty value, while a ComError passes through them for failure() to catch.
class ImageListControlTest : public windows::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    install_controls();
    windows::reset_com();
  }
  // The list has to go before the base class's TearDown, which compares the live handles with the
  // baseline. As a member it would otherwise live until the fixture is destroyed, which is after
  // TearDown, and its images would count as left over.
  void TearDown() override {
    list.reset();
    windows::reset_com();
    WindowsTest::TearDown();
  }
  // A bitmap picture w x h of `fill`, with the pixels of `spots` set to `spot`.
  static ComPtr bitmap(int w, int h, uint32_t fill, std::vector<std::pair<int, int>> spots = {}, uint32_t spot = 0) {
    Surface s = *Surface::create(w, h, fill);
    // Spots are zero-based (x, y) pairs written over the fill, so a spot replaces the fill colour
    // at its pixel.
    for (auto [x, y] : spots) s.set(x, y, spot);
    return windows::make_picture(windows::kPicTypeBitmap, windows::bitmap_of_pixels(std::move(s)), true);
  }
  // Replaces whatever list the fixture held, so a loop over ProgIDs keeps one list at a time
  // unless the test holds its own reference.
  ComPtr make(std::string_view progid = kImageListProgId) {
    list = windows::create_object(progid);
    return list;
  }
  // Asks the list for its collection on each use instead of keeping it, so no extra reference to
  // the collection stays in the fixture.
  ComPtr images() { return get(*list, "ListImages").object; }
  // There are two ways to fail: an empty result is recorded under the property's name and becomes
  // an empty Variant, and a raised ComError leaves through here uncaught.
  static Variant get(windows::ComObject& o, std::string_view name, std::vector<Variant> args = {}) {
    auto v = windows::com_get(o, name, args);
    EXPECT_TRUE(v) << name;
    return v ? *v : Variant();
  }
  static Variant call(windows::ComObject& o, std::string_view name, std::vector<Variant> args = {}) {
    auto v = windows::com_call(o, name, args);
    EXPECT_TRUE(v) << name;
    return v ? *v : Variant();
  }
  static void put(windows::ComObject& o, std::string_view name, Variant v) {
    EXPECT_TRUE(windows::com_put(o, name, {}, v)) << name;
  }
  // The os code a call fails with; 0 when it does not fail.
  template <class F>
  static int32_t failure(F f) {
    try {
      f();
    } catch (const ComError& e) {
      return e.os_code;
    }
    // Reached when f returned normally, so a test that expects 0 states that the call succeeded.
    // Exceptions of other types are not caught and fail the test by themselves.
    return 0;
  }
  // An empty index appends at the end and an empty key leaves the image without one. The result is
  // the new image object, which stays usable as a reference after later images shift its position.
  ComPtr add(Variant index, Variant key, ComPtr picture) {
    return call(*images(), "Add", {std::move(index), std::move(key), Variant(std::move(picture))}).object;
  }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    const int64_t n = get(*images(), "Count").value.as_int();
    // Positions run from 1 to Count, both included. An image without a key contributes an empty
    // string, so the result shows the order as well as the names.
    for (int64_t i = 1; i <= n; ++i) out.push_back(get(*call(*images(), "Item", {Value::integer(i)}).object, "Key").value.as_str());
    return out;
  }
  static windows::PicturePixels pixels_of(const Variant& picture) {
    EXPECT_TRUE(picture.is_object());
    auto p = picture.is_object() ? windows::picture_pixels(*picture.object) : std::nullopt;
    EXPECT_TRUE(p);
    // The fallback is a 1 x 1 surface with one mask entry, so the caller gets a complete value
    // even after the failure has been recorded.
    return p ? std::move(*p) : windows::PicturePixels{*Surface::create(1, 1), {0}};
  }
  ComPtr list;
};

TEST_F(ImageListControlTest, BothProgIdsAnswerTheirOwnInterface) {
  struct Case {
    std::string_view progid, iid, other;
  };
  // `other` is the interface of the opposite row: the two ProgIDs share behaviour and starting
  // values but refuse each other's interface with kNoInterface.
  for (const Case& c : {Case{kImageListProgId, kImageListIid, kOldImageListIid},
                        Case{kOldImageListProgId, kOldImageListIid, kImageListIid}}) {
    SCOPED_TRACE(c.progid);
    ComPtr o = make(c.progid);
    ASSERT_TRUE(o);
    EXPECT_EQ(windows::com_query_interface(o, c.iid), o);
    std::string lower(c.iid);
    // The cast to unsigned char is needed because std::tolower is undefined for a negative char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(windows::com_query_interface(o, lower), o) << "any case";
    EXPECT_EQ(windows::com_query_interface(o, "{00020400-0000-0000-C000-000000000046}"), o);
    EXPECT_EQ(failure([&] { windows::com_query_interface(o, c.other); }), hresult::kNoInterface);
    // The control's own starting values.
    EXPECT_EQ(get(*o, "ImageWidth").value.as_int(), 0);
    EXPECT_EQ(get(*o, "ImageHeight").value.as_int(), 0);
    EXPECT_EQ(get(*o, "MaskColor").value.as_int(), kDefaultMaskColor);
    EXPECT_EQ(get(*o, "BackColor").value.as_int(), kDefaultBackColor);
    EXPECT_TRUE(get(*o, "UseMaskColor").value.as_log());
    EXPECT_EQ(get(*images(), "Count").value.as_int(), 0);
    EXPECT_EQ(get(*o, "ListImages").object, images()) << "one collection object";
  }
}

TEST_F(ImageListControlTest, AddInsertsAtItsIndexUnderUniqueKeys) {
  make();
  ComPtr a = add(Value(), Value::str("a"), bitmap(4, 4, kRed));
  add(Value(), Value(), bitmap(4, 4, kRed));
  add(Value::integer(1), Value::str("c"), bitmap(4, 4, kRed));
  // Three images are present, so 4 is Count + 1, the highest position Add takes. The order grows
  // as a; a, ""; c, a, ""; c, a, "", d. In the table below Count is 4, so 5 would still be allowed
  // and 6 is refused.
  add(Value::integer(4), Value::str("d"), bitmap(4, 4, kRed));
  EXPECT_EQ(keys(), (std::vector<std::string>{"c", "a", "", "d"}));
  EXPECT_EQ(call(*images(), "Item", {Value::str("a")}).object, a) << "the same object every time";
  EXPECT_EQ(call(*images(), "Item", {Value::integer(2)}).object, a);
  // Index follows the image's present place: it was added at 1 and moved to 2 when "c" was
  // inserted in front of it.
  EXPECT_EQ(get(*a, "Index").value.as_int(), 2);
  struct Bad {
    const char* what;
    std::vector<Variant> args;
    int32_t code;
  };
  // Nothing is converted: the text "1" is no index and the number 5 is no key. The "no picture"
  // row leaves the third argument out altogether. Pictures held by the table are released when the
  // test body ends, before TearDown counts handles.
  const Bad bad[] = {
      {"a key taken", {Value(), Value::str("a"), Variant(bitmap(4, 4, kRed))}, hresult::kInvalidArg},
      {"beyond Count + 1", {Value::integer(6), Value::str("x"), Variant(bitmap(4, 4, kRed))}, hresult::kBadIndex},
      {"index 0", {Value::integer(0), Value(), Variant(bitmap(4, 4, kRed))}, hresult::kBadIndex},
      {"index a text", {Value::str("1"), Value(), Variant(bitmap(4, 4, kRed))}, hresult::kTypeMismatch},
      {"key a number", {Value(), Value::integer(5), Variant(bitmap(4, 4, kRed))}, hresult::kInvalidArg},
      {"no picture", {Value(), Value::str("y")}, hresult::kTypeMismatch},
      {"a number for a picture", {Value(), Value::str("y"), Value::integer(3)}, hresult::kTypeMismatch},
      {"an object that is no picture", {Value(), Value::str("y"), Variant(windows::create_object(kImageListProgId))},
       hresult::kInvalidArg},
  };
  for (const Bad& b : bad) {
    std::vector<Variant> args = b.args;
    EXPECT_EQ(failure([&] { windows::com_call(*images(), "Add", args); }), b.code) << b.what;
  }
  EXPECT_EQ(keys(), (std::vector<std::string>{"c", "a", "", "d"})) << "nothing added by a failed Add";
  // Item for what is not there fails; Remove and Clear.
  EXPECT_EQ(failure([&] { call(*images(), "Item", {Value::str("zz")}); }),
            hresult::kBadIndex);
  EXPECT_EQ(failure([&] { call(*images(), "Item", {Value::integer(5)}); }),
            hresult::kBadIndex);
  EXPECT_EQ(failure([&] { call(*images(), "Item", {Value::str("")}); }),
            hresult::kBadIndex) << "no image answers to the empty key";
  call(*images(), "Remove", {Value::str("c")});
  // The position counts in the list as it stands after the first removal: without "c" it is a, "",
  // d, so 2 takes out the image without a key.
  call(*images(), "Remove", {Value::integer(2)});
  EXPECT_EQ(keys(), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(failure([&] { windows::com_get(*a, "Picture", {}); }), 0);
  call(*images(), "Clear");
  EXPECT_EQ(get(*images(), "Count").value.as_int(), 0);
  // The reference in `a` keeps the object alive after Clear, but the object no longer belongs to a
  // list and its properties raise.
  EXPECT_EQ(failure([&] { windows::com_get(*a, "Key", {}); }), hresult::kFail) << "a removed image";
}

TEST_F(ImageListControlTest, TheFirstImageGivesTheSizeAndLaterOnesAreScaledToIt) {
  make();
  ComPtr first = add(Value(), Value::str("a"), bitmap(16, 8, kRed));
  EXPECT_EQ(get(*list, "ImageWidth").value.as_int(), 16);
  EXPECT_EQ(get(*list, "ImageHeight").value.as_int(), 8);
  // Twice the size: every other pixel of the picture.
  ComPtr big = add(Value(), Value::str("b"), bitmap(32, 16, kBlue, {{2, 2}, {3, 3}}, kGreen));
  const auto p = pixels_of(get(*big, "Picture"));
  EXPECT_EQ(p.pixels.width(), 16);
  EXPECT_EQ(p.pixels.height(), 8);
  // Halving maps (1, 1) to the block from (2, 2) to (3, 3), whose diagonal is green and whose
  // other two pixels are blue. Pure kGreen shows that one pixel is taken and nothing is blended.
  EXPECT_EQ(p.pixels.at(1, 1), kGreen);
  EXPECT_EQ(p.pixels.at(0, 0), kBlue);
  EXPECT_EQ(failure([&] { windows::com_put(*list, "ImageWidth", {}, Value::integer(20)); }), hresult::kFail)
      << "fixed while the list holds images";
  put(*list, "ImageWidth", Value::integer(16));  // the same size is no change
  call(*images(), "Clear");
  put(*list, "ImageWidth", Value::integer(10));
  // A side of 0 is left open for the first picture to decide, so the 4 x 6 bitmap supplies the
  // height and the width stays 10.
  put(*list, "ImageHeight", Value::integer(0));
  add(Value(), Value(), bitmap(4, 6, kRed));
  EXPECT_EQ(get(*list, "ImageWidth").value.as_int(), 10) << "a size set stays";
  EXPECT_EQ(get(*list, "ImageHeight").value.as_int(), 6) << "the one still 0 comes from the picture";
  // Emptied first, because a list with images refuses a new size with kFail, which would hide the
  // code for a bad value.
  call(*images(), "Clear");
  for (Variant bad : {Variant(Value::integer(-1)), Variant(Value::integer(kMaxImageSide + 1)),
                      Variant(Value::number(2.5))})
    EXPECT_EQ(failure([&] { windows::com_put(*list, "ImageWidth", {}, bad); }), hresult::kInvalidArg);
  // A text is refused for its type even though it spells a valid size, while a number out of range
  // or with a fraction is an invalid argument.
  EXPECT_EQ(failure([&] { windows::com_put(*list, "ImageWidth", {}, Value::str("16")); }), hresult::kTypeMismatch);
}

TEST_F(ImageListControlTest, TheMaskColourAppliesToImagesAddedWhileItIsSet) {
  make();
  put(*list, "MaskColor", Value::integer(0x0000FF));  // OLE colours are BGR: red
  ComPtr before = add(Value(), Value::str("before"), bitmap(4, 4, kWhite, {{1, 1}}, kRed));
  put(*list, "MaskColor", Value::integer(0xFF0000));  // blue
  ComPtr after = add(Value(), Value::str("after"), bitmap(4, 4, kWhite, {{1, 1}, {2, 2}}, kBlue));
  // An icon picture shows what the image leaves out as its mask.
  const auto icon_of = [](const ComPtr& image) {
    const Variant icon = windows::com_call(*image, "ExtractIcon", {}).value_or(Variant());
    EXPECT_EQ(windows::picture_info(*icon.object)->type, windows::kPicTypeIcon);
    // One byte per pixel, row by row, with 1 for a pixel left out. Pixel (x, y) of a 4 x 4 image
    // is at y * 4 + x, so (1, 1) is entry 5 and (2, 2) is entry 10.
    return windows::picture_pixels(*icon.object)->clear;
  };
  std::vector<uint8_t> b = icon_of(before), a = icon_of(after);
  // MaskColor is already blue when this icon is made, so the 1 can come only from a mask fixed
  // when the image was added.
  EXPECT_EQ(b[1 * 4 + 1], 1) << "red was the mask colour when it was added";
  EXPECT_EQ(a[1 * 4 + 1], 1);
  EXPECT_EQ(a[2 * 4 + 2], 1);
  EXPECT_EQ(a[0], 0);
  // Without the mask colour nothing is left out.
  put(*list, "UseMaskColor", Value::logical(false));
  // The picture is entirely in the colour MaskColor still holds, so the whole image would be left
  // out if UseMaskColor were not obeyed.
  ComPtr plain = add(Value(), Value::str("plain"), bitmap(4, 4, kBlue));
  const std::vector<uint8_t> p = icon_of(plain);
  EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t c) { return c == 0; }));
  // A picture shows the left-out pixels in the mask colour, or the back colour
  // when the mask colour is not used.
  put(*list, "BackColor", Value::integer(0x00FF00));  // green
  // The mask belongs to the image, but the colour that fills it is chosen when Picture is read:
  // the same pixel is green now and blue once UseMaskColor is back on.
  EXPECT_EQ(pixels_of(get(*after, "Picture")).pixels.at(1, 1), kGreen);
  put(*list, "UseMaskColor", Value::logical(true));
  EXPECT_EQ(pixels_of(get(*after, "Picture")).pixels.at(1, 1), kBlue);
  EXPECT_EQ(pixels_of(get(*after, "Picture")).pixels.at(0, 0), kWhite);
  // An icon's own mask is kept.
  windows::ico::IconImage im{4, 4, 24, std::vector<uint32_t>(16, 0xFF00FF00u), std::vector<uint8_t>(16, 0)};
  // Entry 5 is pixel (1, 1). The icon is green throughout and the mask colour is blue, so the 1
  // found later can come only from the icon's own mask.
  im.mask[5] = 1;
  ComPtr icon = windows::make_picture(windows::kPicTypeIcon, windows::create_icon(im), true);
  const std::vector<uint8_t> i = icon_of(add(Value(), Value(), icon));
  EXPECT_EQ(i[5], 1);
  EXPECT_EQ(i[6], 0);
  // Colours are OLE colours: RGB or a system colour's index.
  put(*list, "MaskColor", Value::integer(0x8000000F));
  // The value comes back as the positive number 2147483663, not as a negative 32-bit integer.
  EXPECT_EQ(get(*list, "MaskColor").value.as_int(), 0x8000000F);
  for (Variant bad : {Variant(Value::integer(0x01000000)), Variant(Value::integer(0x800000FF)),
                      Variant(Value::integer(-7))})
    EXPECT_EQ(failure([&] { windows::com_put(*list, "BackColor", {}, bad); }), hresult::kInvalidArg);
  EXPECT_EQ(failure([&] { windows::com_put(*list, "UseMaskColor", {}, Value::integer(1)); }),
            hresult::kTypeMismatch);
}

TEST_F(ImageListControlTest, PicturesAreCopiesWithRealPixels) {
  make();
  ComPtr image = add(Value(), Value::str("a"), bitmap(3, 2, kWhite, {{2, 1}}, kRed));
  const Variant one = get(*image, "Picture"), two = get(*image, "Picture");
  EXPECT_NE(one.object, two.object) << "a new picture each time";
  // Two picture objects could still share one bitmap; different handles show that they do not.
  EXPECT_NE(windows::picture_info(*one.object)->handle, windows::picture_info(*two.object)->handle);
  EXPECT_EQ(windows::picture_info(*one.object)->type, windows::kPicTypeBitmap);
  EXPECT_EQ(pixels_of(one).pixels.at(2, 1), kRed);
  // Writing takes the new pixels, at the list's size.
  put(*image, "Picture", Variant(bitmap(6, 4, kBlue)));
  EXPECT_EQ(pixels_of(get(*image, "Picture")).pixels.at(2, 1), kBlue);
  EXPECT_EQ(pixels_of(get(*image, "Picture")).pixels.width(), 3);
  EXPECT_EQ(pixels_of(one).pixels.at(2, 1), kRed) << "a picture answered before keeps its pixels";
  EXPECT_EQ(failure([&] { windows::com_put(*image, "Picture", {}, Value::integer(1)); }), hresult::kTypeMismatch);
}

TEST_F(ImageListControlTest, OverlayDrawsTheSecondImageOverTheFirstByItsMask) {
  make();
  // MaskColor is left at its default, which the grey pixels below rely on. Overlay fills with the
  // back colour although UseMaskColor is on, unlike Picture, which would show the mask colour
  // there.
  put(*list, "BackColor", Value::integer(0xFFFFFF));
  add(Value(), Value::str("under"), bitmap(4, 4, kBlue, {{0, 0}}, kGrey));            // grey is left out
  add(Value(), Value::str("over"), bitmap(4, 4, kGrey, {{1, 1}, {2, 1}}, kRed));  // only red shows
  // The images are named once by key and once by position. At (3, 3) the upper image is grey and
  // so left out, which lets the blue of the lower one through.
  const auto p = pixels_of(call(*images(), "Overlay", {Value::str("under"), Value::integer(2)}));
  EXPECT_EQ(p.pixels.at(0, 0), kWhite) << "the first image's left-out pixel takes the back colour";
  EXPECT_EQ(p.pixels.at(1, 1), kRed);
  EXPECT_EQ(p.pixels.at(2, 1), kRed);
  EXPECT_EQ(p.pixels.at(3, 3), kBlue);
  EXPECT_EQ(failure([&] { call(*images(), "Overlay", {Value::integer(1), Value::str("x")}); }),
            hresult::kBadIndex);
}

TEST_F(ImageListControlTest, AnImageMovesByItsIndexAndRenamesByItsKey) {
  make();
  for (const char* k : {"a", "b", "c"}) add(Value(), Value::str(k), bitmap(2, 2, kRed));
  ComPtr a = call(*images(), "Item", {Value::str("a")}).object;
  put(*a, "Index", Value::integer(3));
  EXPECT_EQ(keys(), (std::vector<std::string>{"b", "c", "a"}));
  // A move accepts 1 to Count, here 3. Count + 1 is valid for Add alone, since a move adds no
  // place.
  EXPECT_EQ(failure([&] { windows::com_put(*a, "Index", {}, Value::integer(4)); }), hresult::kBadIndex);
  put(*a, "Key", Value::str("z"));
  EXPECT_EQ(call(*images(), "Item", {Value::str("z")}).object, a);
  // The check for a taken key covers the other images but not the image itself, which is why
  // putting "z" again below succeeds.
  EXPECT_EQ(failure([&] { windows::com_put(*a, "Key", {}, Value::str("b")); }), hresult::kInvalidArg);
  put(*a, "Key", Value::str("z"));  // its own key again
  put(*a, "Key", Value());
  EXPECT_EQ(get(*a, "Key").value.as_str(), "");
  EXPECT_EQ(keys(), (std::vector<std::string>{"b", "c", ""}));
}

TEST_F(ImageListControlTest, NothingOutlivesTheList) {
  make();
  ComPtr image = add(Value(), Value::str("a"), bitmap(8, 8, kRed));
  Variant picture = get(*image, "Picture");
  Variant icon = call(*image, "ExtractIcon");
  // The picture and the icon are objects of their own with their own handles, so they are dropped
  // here as well as the image and the list.
  picture = Variant();
  icon = Variant();
  image.reset();
  list.reset();
  // TearDown compares the live handles with the baseline.
}

}  // namespace
}  // namespace cvn::controls
