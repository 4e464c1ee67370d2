// ImageList and ListImage over the simulated image list: Create with the
// defaults and with the older control, AddItem from a resource, a file and an
// image object with its checks in order, a refused key reported as the
// duplicate-key error and any other failure as itself, GetItem quiet on a
// failure, ReplaceItem in place (and leaving the old image when the new one
// cannot be made), the five properties before and after creation with the
// colours translated, the list image's properties, Draw, ExtractIcon and
// Overlay, and no picture, bitmap or wrapper left behind.
#include <fstream>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/automation/automation.h"
#include "platform/controls/image_list.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/object.h"
#include "platform/windows/bitmap_resources.h"
#include "platform/windows/com.h"
#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/structs.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib {
namespace {

using windows::raster::Surface;

// Pixels here are written 0xRRGGBB, the reverse of the 0x00BBGGRR that OLE colours use, so
// 0x0000FF is blue as a pixel but red as a colour property.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
// Two to the power 24, one above the largest 24-bit colour. Added to a colour it makes the
// runtime's RGB value: pure red is 16777216 + 255 = 16777471.
constexpr int64_t kRgb = 16777216;

// A 24-bit BMP file of w x h in one colour.
std::string bmp_file(int w, int h, uint32_t pixel) {
  // BMP rows are padded to a multiple of 4 bytes. For w = 8, (192 + 31) / 32 = 6 and the row takes
  // 24 bytes; for w = 3, 9 bytes of pixels take 12.
  const int stride = ((w * 24 + 31) / 32) * 4;
  // 54 is the 14-byte file header plus the 40-byte info header, so an 8 x 8 file has 54 + 24 * 8 =
  // 246 bytes. Zero filling also settles the header fields not written below, such as compression,
  // where 0 means none.
  std::string f(static_cast<size_t>(54 + stride * h), '\0');
  f[0] = 'B', f[1] = 'M';
  windows::write_u32(f, 2, static_cast<uint32_t>(f.size()));
  windows::write_u32(f, 10, 54);
  windows::write_u32(f, 14, 40);
  windows::write_u32(f, 18, static_cast<uint32_t>(w));
  // A positive height means the rows are stored bottom up. With one colour throughout, the loop
  // can ignore that.
  windows::write_u32(f, 22, static_cast<uint32_t>(h));
  windows::write_u16(f, 26, 1);
  windows::write_u16(f, 28, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(54 + y * stride + 3 * x);
      // BMP stores blue first, then green, then red: kBlue becomes the bytes FF 00 00.
      f[at] = static_cast<char>(pixel & 0xFF);
      f[at + 1] = static_cast<char>((pixel >> 8) & 0xFF);
      f[at + 2] = static_cast<char>((pixel >> 16) & 0xFF);
    }
  return f;
}

// Gives each test three image sources of different colours, so that a pixel read back tells which
// source an image came from: red for resource 7 of RES.DLL, green for resource 9 of the program's
// own module, blue for the file.
class ImageListTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // A failure here ends SetUp at once and the test body is not run, though TearDown still is.
    ASSERT_EQ(attach(), 1);
    windows::reset_com();
    windows::register_module_bitmap("RES.DLL", 7, *Surface::create(8, 8, kRed));
    windows::register_module_bitmap(windows::loaded_module_name(windows::exe_module()), 9, *Surface::create(8, 8, kGreen));
    dir.write("blue.bmp", bmp_file(8, 8, kBlue));
    record_live_counts();
    // Taken as the last step, so that bitmap handles existing by now are not held against the test
    // when TearDown compares the count.
    bitmaps_ = windows::live_handles(windows::HandleKind::Bitmap);
  }
  void TearDown() override {
    // Wrappers that refer to each other can outlive the test's own variables; they must be
    // collected before the handles are counted, or bitmaps they hold would look like leaks.
    collect_cycles();
    EXPECT_EQ(windows::live_handles(windows::HandleKind::Bitmap), bitmaps_) << "a bitmap was left behind";
    windows::reset_com();
    detach();
    RuntimeTest::TearDown();
  }
  // Arguments left out reach Create as NIL, which selects its defaults. The answer is passed on
  // unchecked, so a failed Create shows up as NIL in the caller.
  static Value list(Value owner = {}, Value progid = {}, Value iid = {}) {
    return send(call_function("IMAGELIST", {}), "Create", owner, progid, iid);
  }
  // Gives null when the object behind the list is not the simulated control. The pointer owns
  // nothing: use it while the list still holds its control, not after Destroy.
  static controls::ImageListControl* control(const Value& l) {
    return dynamic_cast<controls::ImageListControl*>(automation::object_of(l).get());
  }
  // The errors raised by `operation`, each as "genCode {args}".
  std::vector<std::string> errors_of(std::string_view operation) {
    // Keeps the order in which errors() holds them. Errors of other operations are dropped
    // silently, so a test that wants no others must check errors().count() as well.
    std::vector<std::string> out;
    for (const Value& e : errors().errors())
      if (get(e, "operation").as_str() == operation)
        out.push_back(std::to_string(get(e, "genCode").as_int()) + " " + call("VAR2CHAR", get(e, "args")).as_str());
    return out;
  }
  // Positions in the list count from 1 and the vector from 0, so image 1 is element 0. at() throws
  // for a position that does not exist.
  static uint32_t pixel(const Value& l, int image, int x = 0, int y = 0) {
    return control(l)->images().at(static_cast<size_t>(image - 1))->pixels().at(x, y);
  }
  testing::TempDir dir;
  int bitmaps_ = 0;
};

TEST_F(ImageListTest, CreateWithTheDefaultsAndWithTheOlderControl) {
  const Value owner = Value::str("the owner");
  Value l = list(owner);
  ASSERT_TRUE(l.is_object());
  EXPECT_EQ(class_name_of(l), "ImageList");
  EXPECT_TRUE(get(l, "Owner").identical(owner));
  EXPECT_EQ(get(l, "CLSID").as_str(), "MSComctlLib.ImageListCtrl");
  EXPECT_FALSE(get(l, "UseMarshalling").as_log());
  EXPECT_FALSE(get(l, "SysObject").is_nil());
  ASSERT_TRUE(control(l));
  EXPECT_TRUE(control(l)->supports(controls::kImageListIid));
  send(l, "Destroy");
  // The older control needs its own interface identifier along with its ProgID; the call further
  // down leaves the identifier out and fails.
  l = list(Value(), Value::str("COMCTL.ImageListCtrl"), Value::str("{E6E17E80-DF38-11CF-8E74-00A0C90F26F8}"));
  ASSERT_TRUE(l.is_object());
  EXPECT_EQ(get(l, "CLSID").as_str(), "COMCTL.ImageListCtrl");
  EXPECT_TRUE(control(l)->supports(controls::kOldImageListIid));
  send(l, "Destroy");
  EXPECT_EQ(errors().count(), 0u);
  // The older control does not answer to the newer interface: the failure
  // is reported and nothing is answered; a ProgID nobody knows likewise.
  EXPECT_TRUE(list(Value(), Value::str("COMCTL.ImageListCtrl")).is_nil());
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kNoInterface);
  errors().clear();
  EXPECT_FALSE(list(Value(), Value::str("No.Such.Control")).is_object());
  EXPECT_EQ(errors().count(), 1u);
  errors().clear();
  // A ProgID of the wrong type is an argument error. The reported arguments are the three that
  // Create received, the NIL owner included.
  EXPECT_TRUE(list(Value(), Value::integer(5)).is_nil());
  EXPECT_EQ(errors_of("IMAGELIST:CREATE"), (std::vector<std::string>{"2 {NIL, 5, NIL}"}));
}

TEST_F(ImageListTest, AddItemFromAResourceAFileAndAnImageObject) {
  const Value l = list();
  const Value a = send(l, "AddItem", 7, "RES.DLL", "res");
  ASSERT_TRUE(a.is_object());
  EXPECT_EQ(class_name_of(a), "ListImage");
  EXPECT_EQ(get(a, "Index").as_int(), 1);
  EXPECT_EQ(get(a, "Key").as_str(), "res");
  const Value b = send(l, "AddItem", dir / "blue.bmp");
  EXPECT_EQ(get(b, "Index").as_int(), 2) << "appended at NumItems() + 1";
  // An explicit index inserts rather than overwrites: red and blue move from positions 1 and 2 to
  // 2 and 3, which the pixel checks below rely on.
  const Value own = send(l, "AddItem", 9, Value(), "own", 1);
  EXPECT_EQ(get(own, "Index").as_int(), 1) << "a NIL DLL is the program's own module";
  const Value icon = send(send(call_function("CVPICON", {}), "New"), "Create");
  // 64 opaque green pixels with FF in the top byte. The list is later compared with plain kGreen,
  // so that top byte must not turn up in the stored picture.
  windows::ico::IconImage im{8, 8, 24, std::vector<uint32_t>(64, 0xFF00FF00u), std::vector<uint8_t>(64, 0)};
  put(icon, "Handle", Value::integer(windows::create_icon(im)));
  const Value c = send(l, "AddItem", icon, Value(), "icon");
  ASSERT_TRUE(c.is_object());
  EXPECT_EQ(send(l, "NumItems").as_int(), 4);
  EXPECT_EQ(pixel(l, 1), kGreen);
  EXPECT_EQ(pixel(l, 2), kRed);
  EXPECT_EQ(pixel(l, 3), kBlue);
  EXPECT_EQ(pixel(l, 4), kGreen);
  // AddItem must not consume an image object passed to it: the handle stays with the caller, who
  // destroys the icon at the end.
  EXPECT_NE(get(icon, "Handle").as_int(), 0) << "the caller's image is left as it was";
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(live_counts()["CvpBitmap"], 0) << "the temporary bitmaps are gone";
  send(icon, "Destroy");
}

// A failed argument check does not stop the call. The later checks still run and add their own
// errors, so one call can report several, and their order is part of what is tested.
TEST_F(ImageListTest, AddItemChecksInOrderAndGoesOn) {
  const Value l = list();
  struct Case {
    const char* what;
    std::vector<Value> args;
    std::vector<std::string> errors;
  };
  // The expected text is built from this same value with VAR2CHAR, so the test does not depend on
  // the date format in force.
  const Value date = call("STOD", "20240102");
  // Code 2 reports an unsuitable argument and the closing code 1 that no image came of it. Number
  // 999 and the absent file pass the argument checks, so they give the 1 alone.
  const Case cases[] = {
      {"no image", {Value(), Value(), Value::str("k")}, {"2 {NIL, NIL, k}", "2 {NIL, NIL, k}", "1 {NIL, NIL, k}"}},
      {"an empty name", {Value::str(""), Value(), Value::str("k")}, {"2 {, NIL, k}", "1 {, NIL, k}"}},
      {"a date", {date, Value(), Value()}, {"2 {" + call("VAR2CHAR", date).as_str() + ", NIL, NIL}",
                                            "1 {" + call("VAR2CHAR", date).as_str() + ", NIL, NIL}"}},
      {"a DLL that is no name", {Value::integer(7), Value::integer(3), Value()}, {"2 {7, 3, NIL}", "1 {7, 3, NIL}"}},
      {"no such resource", {Value::integer(999), Value::str("RES.DLL"), Value()}, {"1 {999, RES.DLL, NIL}"}},
      {"no such file", {Value::str(dir / "none.bmp"), Value(), Value()}, {"1 {" + dir / "none.bmp" + ", NIL, NIL}"}},
      {"an object that is no image", {l, Value(), Value()}, {"2 {{ImageList}, NIL, NIL}", "1 {{ImageList}, NIL, NIL}"}},
  };
  for (const Case& k : cases) {
    // Each case starts with an empty error list; otherwise errors_of would return the earlier
    // cases' errors too.
    errors().clear();
    EXPECT_TRUE(send(l, "AddItem", std::span<const Value>(k.args)).is_nil()) << k.what;
    EXPECT_EQ(errors_of("IMAGELIST:ADDITEM"), k.errors) << k.what;
  }
  EXPECT_EQ(send(l, "NumItems").as_int(), 0);
  EXPECT_EQ(live_counts()["CvpBitmap"], 0);
  // A list that is not created: without an index NumItems reports it first.
  send(l, "Destroy");
  errors().clear();
  EXPECT_TRUE(send(l, "AddItem", 7, "RES.DLL", "k").is_nil());
  EXPECT_EQ(errors_of("IMAGELIST:NUMITEMS"), (std::vector<std::string>{"104 {}"}));
  EXPECT_EQ(errors_of("IMAGELIST:ADDITEM"), (std::vector<std::string>{"104 {7, RES.DLL, k}"}));
  errors().clear();
  // With the index given there is no position to work out, so NumItems is not asked and AddItem's
  // own error is the single one.
  send(l, "AddItem", 7, "RES.DLL", "k", 1);
  EXPECT_EQ(errors().count(), 1u);
}

TEST_F(ImageListTest, ARefusedKeyIsTheDuplicateKeyErrorAndOtherFailuresAreThemselves) {
  const Value l = list();
  send(l, "AddItem", 7, "RES.DLL", "a");
  // The picture may repeat, as other tests here show; it is the second use of key "a" that is
  // refused.
  EXPECT_TRUE(send(l, "AddItem", 7, "RES.DLL", "a").is_nil());
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(get(errors().last(), "genCode").as_int(), 96);
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "CVP");
  EXPECT_EQ(call("VAR2CHAR", get(errors().last(), "args")).as_str(), "{a}");
  // An index beyond Count + 1 is no duplicate key: the control's own error.
  errors().clear();
  // With one image in the list, 2 is the highest index that can be inserted at, so 5 is refused.
  EXPECT_TRUE(send(l, "AddItem", 7, "RES.DLL", "b", 5).is_nil());
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_NE(get(errors().last(), "genCode").as_int(), 96);
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kBadIndex);
  // Neither refused call changed the list, and the check below shows that the bitmaps loaded for
  // them were released as well.
  EXPECT_EQ(send(l, "NumItems").as_int(), 1);
  EXPECT_EQ(live_counts()["CvpBitmap"], 0);
}

TEST_F(ImageListTest, GetItemIsQuietAndDelItemRemoves) {
  const Value l = list();
  send(l, "AddItem", 7, "RES.DLL", "a");
  send(l, "AddItem", 7, "RES.DLL", "b");
  const Value b = send(l, "GetItem", "b");
  ASSERT_TRUE(b.is_object());
  EXPECT_EQ(get(b, "Index").as_int(), 2);
  EXPECT_EQ(class_name_of(get(b, "Owner")), "AutomationObject") << "the ListImages collection";
  EXPECT_TRUE(send(l, "GetItem", "zz").is_nil());
  EXPECT_TRUE(send(l, "GetItem", 3).is_nil());
  EXPECT_EQ(errors().count(), 0u) << "no report";
  EXPECT_TRUE(send(l, "DelItem", "a").identical(l));
  EXPECT_EQ(send(l, "NumItems").as_int(), 1);
  // The wrapper was fetched when the image stood at 2. Index follows the present position, so
  // removing "a" makes it 1.
  EXPECT_EQ(get(b, "Index").as_int(), 1);
  // DelItem passes what it is given to the control unchecked: its error.
  send(l, "DelItem", "zz");
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kBadIndex);
  errors().clear();
  // Three bad calls in a row without clearing: errors_of separates them by operation. A missing
  // argument gives code 3, one of the wrong type code 2.
  send(l, "DelItem");
  send(l, "GetItem");
  send(l, "GetItem", Value::logical(true));
  EXPECT_EQ(errors_of("IMAGELIST:DELITEM"), (std::vector<std::string>{"3 {NIL}"}));
  EXPECT_EQ(errors_of("IMAGELIST:GETITEM"), (std::vector<std::string>{"3 {NIL}", "2 {.T.}"}));
  send(l, "Clear");
  EXPECT_EQ(send(l, "NumItems").as_int(), 0);
}

TEST_F(ImageListTest, ReplaceItemKeepsThePositionAndTheOldImageWhenTheNewOneCannotBeMade) {
  const Value l = list();
  // All three start out red, so a blue pixel at 2 can come from the replacement alone.
  for (const char* k : {"a", "b", "c"}) send(l, "AddItem", 7, "RES.DLL", k);
  const Value b = send(l, "ReplaceItem", dir / "blue.bmp", Value(), "b");
  ASSERT_TRUE(b.is_object());
  EXPECT_EQ(get(b, "Index").as_int(), 2);
  EXPECT_EQ(get(b, "Key").as_str(), "b");
  EXPECT_EQ(pixel(l, 2), kBlue);
  // An unknown key answers false and raises nothing, unlike the image that cannot be loaded below,
  // which answers NIL and raises one error.
  EXPECT_FALSE(send(l, "ReplaceItem", dir / "blue.bmp", Value(), "zz").as_log());
  EXPECT_EQ(send(l, "NumItems").as_int(), 3);
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(send(l, "ReplaceItem", dir / "none.bmp", Value(), "b").is_nil());
  // The sum accepts the error under either operation name, but requires exactly one between them.
  EXPECT_EQ(errors_of("IMAGELIST:ADDITEM").size() + errors_of("IMAGELIST:REPLACEITEM").size(), 1u);
  EXPECT_EQ(send(l, "NumItems").as_int(), 3) << "the old image stays";
  // Blue is the result of the earlier successful replacement. A replacement must therefore have
  // its new image before it gives up the old one.
  EXPECT_EQ(pixel(l, 2), kBlue);
  EXPECT_TRUE(send(l, "GetItem", "b").is_object());
}

TEST_F(ImageListTest, ThePropertiesBeforeAndAfterCreation) {
  const Value l = list();
  send(l, "Destroy");
  EXPECT_EQ(get(l, "ImageWidth").as_int(), 0);
  EXPECT_EQ(get(l, "ImageHeight").as_int(), 0);
  EXPECT_EQ(get(l, "MaskColor").as_int(), -6);
  EXPECT_TRUE(get(l, "UseMaskColor").as_log());
  EXPECT_EQ(get(l, "BackColor").as_int(), -6);
  // Text is the wrong type even when it reads as a number. The assignment goes on after that error
  // and then meets the missing control, hence 104 as the second.
  put(l, "ImageWidth", Value::str("16"));
  EXPECT_EQ(call("VAR2CHAR", get(errors().errors().at(0), "args")).as_str(), "{16}");
  EXPECT_EQ(get(errors().errors().at(0), "genCode").as_int(), 2);
  EXPECT_EQ(get(errors().errors().at(1), "genCode").as_int(), 104);
  errors().clear();
  put(l, "ImageWidth", Value());
  EXPECT_EQ(errors().count(), 0u) << "NIL does nothing";

  const Value m = list();
  put(m, "ImageWidth", Value::integer(12));
  put(m, "ImageHeight", Value::integer(10));
  put(m, "MaskColor", Value::integer(kRgb + 0x0000FF));  // runtime RGB: red 255
  put(m, "BackColor", Value::integer(kRgb + 0x00FF00));  // green 255
  put(m, "UseMaskColor", Value::logical(false));
  EXPECT_EQ(errors().count(), 0u);
  // Read from the control itself, which shows that the assignment reached it and was not merely
  // remembered by the wrapper.
  EXPECT_EQ(control(m)->width(), 12);
  EXPECT_EQ(get(m, "ImageWidth").as_int(), 12);
  EXPECT_EQ(get(m, "ImageHeight").as_int(), 10);
  // The property translates in both directions: 16777471 goes in, the control keeps 255, and
  // reading adds the 16777216 again. GetProperty below skips the translation.
  EXPECT_EQ(get(m, "MaskColor").as_int(), kRgb + 0x0000FF);
  EXPECT_EQ(get(m, "BackColor").as_int(), kRgb + 0x00FF00);
  EXPECT_FALSE(get(m, "UseMaskColor").as_log());
  // The control holds them in its own form: OLE colours are 0x00BBGGRR.
  EXPECT_EQ(send(m, "GetProperty", "MaskColor").as_int(), 0x0000FF);
  EXPECT_EQ(send(m, "GetProperty", "BackColor").as_int(), 0x00FF00);
  // A value of the wrong type: the type error, then the control refuses it.
  put(m, "UseMaskColor", Value::integer(1));
  ASSERT_EQ(errors().count(), 2u);
  EXPECT_EQ(get(errors().errors()[0], "genCode").as_int(), 2);
  EXPECT_EQ(get(errors().errors()[1], "osCode").as_int(), windows::hresult::kTypeMismatch);
  // Still the false assigned earlier; the refused value changed nothing.
  EXPECT_FALSE(get(m, "UseMaskColor").as_log());
}

TEST_F(ImageListTest, AListImageAndWhatItAnswersOnceItsOwnerHasGone) {
  const Value l = list();
  const Value a = send(l, "AddItem", 7, "RES.DLL", "a");
  send(l, "AddItem", 7, "RES.DLL", "b");
  // Image: a new bitmap of the picture every time.
  const Value image = get(a, "Image");
  ASSERT_TRUE(image.is_object());
  EXPECT_EQ(class_name_of(image), "CvpBitmap");
  EXPECT_EQ(send(image, "XSize").as_int(), 8);
  const Value again = get(a, "Image");
  EXPECT_FALSE(again.identical(image));
  // Writing an image takes its pixels.
  const Value blue = send(send(call_function("CVPBITMAP", {}), "New"), "Create");
  send(blue, "LoadFile", dir / "blue.bmp");
  // The pixels go into the list and the bitmap object remains the caller's, which is why it is
  // destroyed at the end.
  put(a, "Image", blue);
  EXPECT_EQ(pixel(l, 1), kBlue);
  // A file name is good enough for AddItem but not for this property, which takes an image object.
  put(a, "Image", Value::str("blue.bmp"));
  EXPECT_EQ(errors().last_gen(), 2);
  errors().clear();
  // Index moves the image; 0 is empty and does nothing.
  put(a, "Index", Value::integer(0));
  EXPECT_EQ(get(a, "Index").as_int(), 1);
  EXPECT_EQ(errors().count(), 0u);
  // Moves "a" from 1 to 2. The Overlay call further down finds it there under its new key "z".
  put(a, "Index", Value::integer(2));
  EXPECT_EQ(get(a, "Index").as_int(), 2);
  put(a, "Key", Value::str("z"));
  EXPECT_TRUE(send(l, "GetItem", "z").is_object());
  EXPECT_TRUE(send(a, "Draw", 1, 2, 3, 4).is_nil());
  // ExtractIcon: a CvpIcon of the image; Overlay: a CvpBitmap.
  const Value icon = send(a, "ExtractIcon");
  ASSERT_TRUE(icon.is_object());
  EXPECT_EQ(class_name_of(icon), "CvpIcon");
  const auto handle = static_cast<uint32_t>(get(icon, "Handle").as_int());
  ASSERT_TRUE(windows::icon_image(handle));
  // The mask drops the top byte before comparing. Blue is expected because the image written above
  // replaced the red resource.
  EXPECT_EQ(windows::icon_image(handle)->pixels[0] & 0xFFFFFFu, kBlue);
  // The two images may be named in different ways, here one by position and one by key.
  const Value over = send(l, "Overlay", 1, "z");
  EXPECT_EQ(class_name_of(over), "CvpBitmap");
  EXPECT_EQ(send(over, "XSize").as_int(), 8);
  EXPECT_EQ(errors().count(), 0u);
  // Once the list is destroyed its images answer the fixed values.
  send(l, "Destroy");
  EXPECT_EQ(get(a, "Index").as_int(), -1);
  EXPECT_TRUE(get(a, "Key").is_nil());
  EXPECT_TRUE(get(a, "Image").is_nil());
  put(a, "Key", Value::str("x"));
  EXPECT_EQ(errors().last_gen(), 104);
  EXPECT_TRUE(send(a, "ExtractIcon").is_nil());
  EXPECT_EQ(errors().last_gen(), 104);
  EXPECT_TRUE(send(l, "Overlay", 1, 2).is_nil());
  EXPECT_EQ(errors().last_gen(), 104);
  // These five objects belong to the caller and are not released with the list. They are destroyed
  // here so that TearDown finds the bitmap count it started from.
  for (const Value& v : {image, again, blue, icon, over}) send(v, "Destroy");
}

}  // namespace
}  // namespace cvn::lib
