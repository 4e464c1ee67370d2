// CvpIcon on the simulated system: loading from modules and files with the
// size defaults, saving, the OLE picture exchange and its ownership, the sizes
// of monochrome icons, adopting a handle, releasing once, and the drawing
// paths (direct, disabled, through a bitmap onto a printer) seen in the DLL
// log and in the pixels. Every test ends with no icon, bitmap, DC or
// interface handle left alive.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/gui/bitmap.h"
#include "platform/gui/pres_space.h"
#include "platform/windows/colors.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "tests/library/parts/gra_fixture.h"
#include "tests/support/icon_files.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib::parts::testing {
namespace {

using windows::ico::IconImage;

constexpr uint32_t kWhite = 0xFFFFFF;

uint32_t shadow() { return windows::raster::pixel_of(*windows::colorref_of_color_number(-17)); }

// 32 x 32 at 24 bits: a colour per pixel, a transparent top-left corner.
uint32_t colour_at(int x, int y) { return (uint32_t(x * 8) << 16) | (uint32_t(y * 8) << 8) | 0x40; }
bool corner_masked(int x, int y) { return x + y < 6; }
cvn::testing::Bytes colour_icon() {
  return cvn::testing::icon_file(
      {cvn::testing::dib(
          32, 32, 24, {}, [](int x, int y) { return corner_masked(x, y) ? 0u : colour_at(x, y); }, corner_masked)},
      32);
}

// 32 x 32 black and white: black left half, white right half, nothing masked.
cvn::testing::Bytes mono_icon() {
  return cvn::testing::icon_file(
      {cvn::testing::dib(
          32, 32, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return x < 16 ? 0u : 1u; },
          [](int, int) { return false; })},
      32);
}

std::vector<int64_t> ints(const std::vector<Value>& values) {
  std::vector<int64_t> out;
  for (const Value& v : values) out.push_back(v.deref().is_num() ? v.deref().as_int() : -1);
  return out;
}

// The library attached, the test icons as resources of the program ("CVN.EXE",
// id 1) and of "RES.DLL" (id 7 and "MAIN"; not loaded by the process yet, so
// the first Load loads it), and the live handles counted.
class CvpIconTest : public GraTest {
 protected:
  void SetUp() override {
    GraTest::SetUp();
    windows::reset_dlls();
    windows::clear_module_icons();
    ASSERT_EQ(windows::register_module_icon("CVN.EXE", 1, colour_icon()), "");
    ASSERT_EQ(windows::register_module_icon("RES.DLL", 7, colour_icon()), "");
    ASSERT_EQ(windows::register_module_icon("RES.DLL", "MAIN", mono_icon()), "");
    handles_ = windows::live_handles();
  }
  void TearDown() override {
    EXPECT_EQ(windows::live_handles(), handles_) << "handles leaked";
    windows::clear_module_icons();
    windows::reset_dlls();
    GraTest::TearDown();
  }
  // A new, created icon.
  static Value icon() { return send(send(call("CVPICON"), "New"), "Create"); }
  static int64_t handle(const Value& icon) { return get(icon, "Handle").as_int(); }
  static std::vector<int64_t> sizes(const Value& icon) {
    return {get(icon, "XSize").as_int(), get(icon, "YSize").as_int()};
  }
  // The calls of one entry since the log was cleared, their arguments as numbers (-1 for any other value).
  static std::vector<std::vector<int64_t>> calls(const char* entry) {
    std::vector<std::vector<int64_t>> out;
    for (const auto& e : windows::dll_calls(entry)) out.push_back(ints(e.in));
    return out;
  }
  std::string file(const std::string& name, const cvn::testing::Bytes& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  cvn::testing::TempDir dir_;
  windows::HandleCounts handles_{};
};

TEST_F(CvpIconTest, InitMakesAnImageOfTypeThreeWithoutPassingArguments) {
  const Value o = send(call("CVPICON"), "New", N(1), S("x"));
  EXPECT_EQ(get(o, "ImageType").as_int(), 3);
  EXPECT_EQ(send(o, "Status").as_int(), 0);
  EXPECT_EQ(handle(o), 0);
  EXPECT_TRUE(send(o, "IsDerivedFrom", S("CvpBaseImage")).as_log());
  EXPECT_EQ(errors().count(), 0u);
}

// Load sizes each default on its own; LoadFile resets both when one is missing.
TEST_F(CvpIconTest, SizeDefaultsOfLoadAndLoadFile) {
  const std::string path = file("app.ico", colour_icon());
  struct Case {
    bool from_file;
    Value cx, cy;
    int64_t w, h;
  } cases[] = {
      {false, N(16), NIL(), 16, 32}, {false, NIL(), N(16), 32, 16}, {false, NIL(), NIL(), 32, 32},
      {false, N(16), N(24), 16, 24}, {false, S("x"), N(20), 32, 20}, {true, N(16), NIL(), 32, 32},
      {true, NIL(), N(16), 32, 32},  {true, NIL(), NIL(), 32, 32},   {true, N(16), N(24), 16, 24},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from_file ? "LoadFile " : "Load ") + text_of(k.cx) + "/" + text_of(k.cy));
    windows::clear_dll_log();
    const Value o = icon();
    const Value loaded = k.from_file ? send(o, "LoadFile", S(path), k.cx, k.cy)
                                     : send(o, "Load", S("RES.DLL"), N(7), k.cx, k.cy);
    EXPECT_TRUE(loaded.as_log());
    EXPECT_EQ(sizes(o), (std::vector<int64_t>{k.w, k.h}));
    const auto load = windows::dll_calls("LoadImageA");
    ASSERT_EQ(load.size(), 1u);
    // module, name, IMAGE_ICON, cx, cy, flags (16: from a file)
    EXPECT_EQ(load[0].in[2].as_int(), 1);
    EXPECT_EQ(load[0].in[3].as_int(), k.w);
    EXPECT_EQ(load[0].in[4].as_int(), k.h);
    EXPECT_EQ(load[0].in[5].as_int(), k.from_file ? 16 : 0);
    if (k.from_file) {
      EXPECT_EQ(load[0].in[0].as_int(), windows::exe_module());  // the own module's handle
    }
    send(o, "Destroy");
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CvpIconTest, ANumberOrNilAsTheDllLoadsFromTheOwnProgram) {
  for (const Value& dll : {NIL(), N(0), N(5), L(true)}) {
    SCOPED_TRACE(text_of(dll));
    windows::clear_dll_log();
    const Value o = icon();
    EXPECT_TRUE(send(o, "Load", dll, N(1)).as_log());
    EXPECT_EQ(calls("GetModuleHandleA"), (std::vector<std::vector<int64_t>>{{0}}));
    EXPECT_TRUE(windows::dll_calls("LoadLibraryA").empty());
    EXPECT_EQ(windows::dll_calls("LoadImageA").at(0).in[0].as_int(), windows::exe_module());
    EXPECT_EQ(sizes(o), (std::vector<int64_t>{32, 32}));
    send(o, "Destroy");
  }
}

// A module the process has not loaded is loaded for its resources and kept, so
// the next Load finds it; a module that cannot be had loads nothing, not even a
// system icon.
TEST_F(CvpIconTest, AModuleIsLoadedOnceForItsResourcesAndAMissingOneGivesNothing) {
  const Value o = icon();
  EXPECT_TRUE(send(o, "Load", S("res.dll"), S("main")).as_log());
  EXPECT_EQ(windows::dll_calls("GetModuleHandleA").at(0).result.as_int(), 0);
  ASSERT_EQ(windows::dll_calls("LoadLibraryA").size(), 1u);
  EXPECT_EQ(windows::dll_load_count("RES.DLL"), 1);
  windows::clear_dll_log();
  EXPECT_TRUE(send(o, "Load", S("RES.DLL"), N(7)).as_log());
  EXPECT_NE(windows::dll_calls("GetModuleHandleA").at(0).result.as_int(), 0);
  EXPECT_TRUE(windows::dll_calls("LoadLibraryA").empty());
  EXPECT_EQ(windows::dll_load_count("RES.DLL"), 1);

  windows::clear_dll_log();
  EXPECT_FALSE(send(o, "Load", S("missing.dll"), N(32512)).as_log());
  EXPECT_EQ(windows::dll_calls("LoadLibraryA").size(), 1u);
  EXPECT_TRUE(windows::dll_calls("LoadImageA").empty());
  EXPECT_EQ(handle(o), 0);
  send(o, "Destroy");
}

// The handle before goes, and a failed load leaves no sizes of it behind.
TEST_F(CvpIconTest, ReloadingReleasesTheOldHandleAndAFailureLeavesNoSizes) {
  const std::string path = file("app.ico", colour_icon());
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  struct Case {
    const char* what;
    std::function<Value()> reload;
  } cases[] = {
      {"Load of a missing id", [&] { return send(o, "Load", S("RES.DLL"), N(999)); }},
      {"LoadFile of a missing file", [&] { return send(o, "LoadFile", S(dir_.path() + "/none.ico")); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(send(o, "LoadFile", S(path), N(16), N(16)).as_log());
    const int64_t before = handle(o);
    windows::clear_dll_log();
    EXPECT_FALSE(k.reload().as_log());
    EXPECT_EQ(calls("DestroyIcon"), (std::vector<std::vector<int64_t>>{{before}}));
    EXPECT_EQ(handle(o), 0);
    EXPECT_EQ(sizes(o), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(get(o, "Bits").as_int(), 0);
  }
  send(o, "Destroy");
}

TEST_F(CvpIconTest, AnIconNotCreatedRaisesAnObjectStateErrorAndGoesOn) {
  const std::string path = file("app.ico", colour_icon());
  const Value o = send(call("CVPICON"), "New");
  EXPECT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  EXPECT_TRUE(send(o, "LoadFile", S(path)).as_log());
  const Value bitmap = send(o, "GetBitmap");
  EXPECT_FALSE(send(o, "SaveFile", S(path)).as_log());  // the file exists
  ASSERT_EQ(errors().count(), 4u);
  for (const Value& e : errors().errors()) {
    EXPECT_EQ(get(e, "genCode").as_int(), 104);
    EXPECT_EQ(get(e, "subSystem").as_str(), "BASE");
    EXPECT_EQ(text_of(get(e, "args")), "{NIL}");  // sent without an argument
  }
  ASSERT_TRUE(bitmap.is_object());
  send(bitmap, "Destroy");
  send(o, "Destroy");
}

TEST_F(CvpIconTest, SaveFileKeepsAnExistingFileAndNeedsAHandle) {
  const std::string existing = file("keep.ico", {'k', 'e', 'e', 'p'});
  const Value o = icon();
  EXPECT_FALSE(send(o, "SaveFile", S(dir_.path() + "/new.ico")).as_log());  // no handle
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/new.ico"));
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  windows::clear_dll_log();
  EXPECT_FALSE(send(o, "SaveFile", S(existing)).as_log());
  std::ifstream in(existing, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  EXPECT_TRUE(windows::dll_calls("OleSavePictureFile").empty());
  EXPECT_TRUE(windows::dll_calls("CopyIcon").empty());  // no picture was made for nothing
  EXPECT_FALSE(send(o, "SaveFile", NIL()).as_log());       // File(NIL) raises the runtime's type error
  send(o, "Destroy");
}

// Saved through a picture of a copy, read back identical; the picture and its
// copy are gone afterwards.
TEST_F(CvpIconTest, SaveFileAndLoadFileRoundTrip) {
  const std::string path = dir_.path() + "/saved.ico";
  const Value a = icon(), b = icon();
  ASSERT_TRUE(send(a, "Load", S("RES.DLL"), N(7), N(24), N(24)).as_log());
  windows::clear_dll_log();
  ASSERT_TRUE(send(a, "SaveFile", S(path)).as_log());
  const auto save = windows::dll_calls("OleSavePictureFile");
  ASSERT_EQ(save.size(), 1u);
  std::string wide;
  for (char ch : path) wide += std::string{ch, '\0'};
  EXPECT_EQ(save[0].in[1].as_str().substr(0, wide.size()), wide);  // the name in UTF-16
  EXPECT_EQ(windows::live_handles(windows::HandleKind::Interface), handles_[size_t(windows::HandleKind::Interface)]);
  ASSERT_TRUE(send(b, "LoadFile", S(path), N(24), N(24)).as_log());
  EXPECT_EQ(sizes(b), (std::vector<int64_t>{24, 24}));
  const auto ia = windows::icon_image(static_cast<uint32_t>(handle(a)));
  const auto ib = windows::icon_image(static_cast<uint32_t>(handle(b)));
  ASSERT_TRUE(ia && ib);
  EXPECT_EQ(ia->pixels, ib->pixels);
  EXPECT_EQ(ia->mask, ib->mask);
  send(a, "Destroy");
  send(b, "Destroy");
}

TEST_F(CvpIconTest, GetIPictureBuildsAPictureOfACopy) {
  const Value o = icon();
  EXPECT_TRUE(send(o, "GetIPicture").is_nil());  // no handle
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  windows::clear_dll_log();
  const Value picture = send(o, "GetIPicture");
  ASSERT_TRUE(picture.is_object());
  EXPECT_TRUE(send(picture, "IsDerivedFrom", call("AUTOMATIONOBJECT")).as_log());
  const auto copy = windows::dll_calls("CopyIcon");
  ASSERT_EQ(copy.size(), 1u);
  const int64_t hcopy = copy[0].result.as_int();
  EXPECT_NE(hcopy, handle(o));
  const auto create = windows::dll_calls("OleCreatePictureIndirect");
  ASSERT_EQ(create.size(), 1u);
  std::string desc;
  for (uint32_t v : {20u, 3u, static_cast<uint32_t>(hcopy), 0u, 0u})
    for (int i = 0; i < 4; ++i) desc += static_cast<char>((v >> (8 * i)) & 0xFF);
  EXPECT_EQ(create[0].in[0].as_str(), desc);
  EXPECT_EQ(create[0].in[1].as_str(), call("IIDSTR2GUID", S("{00020400-0000-0000-C000-000000000046}")).as_str());
  EXPECT_TRUE(create[0].in[2].as_log());  // the picture owns the copy
  EXPECT_EQ(get(picture, "Type").as_int(), 3);
  EXPECT_EQ(get(picture, "Handle").as_int(), hcopy);
  send(picture, "Destroy");  // the copy goes with it
  EXPECT_FALSE(windows::icon_image(static_cast<uint32_t>(hcopy)));
  send(o, "Destroy");
}

// A picture and an icon never share a handle: after the first icon and the
// picture are gone, the second icon's copy still draws.
TEST_F(CvpIconTest, SetIPictureTakesACopyThatOutlivesThePictureAndTheFirstIcon) {
  const Value first = icon(), second = icon();
  ASSERT_TRUE(send(first, "Load", NIL(), N(1)).as_log());
  const Value picture = send(first, "GetIPicture");
  ASSERT_TRUE(picture.is_object());
  EXPECT_TRUE(send(second, "SetIPicture", picture).as_log());
  const int64_t h1 = handle(first), hp = get(picture, "Handle").as_int(), h2 = handle(second);
  EXPECT_NE(h2, h1);
  EXPECT_NE(h2, hp);
  EXPECT_EQ(sizes(second), (std::vector<int64_t>{32, 32}));
  send(picture, "Destroy");
  send(first, "Destroy");
  EXPECT_TRUE(windows::icon_image(static_cast<uint32_t>(h2)));
  PixelSpace space(40, 40, "icon_after_picture");
  EXPECT_TRUE(send(second, "Draw", space.ps(), A({N(0), N(0)})).as_log());
  EXPECT_EQ(space.at(31, 0), colour_at(31, 31));
  send(second, "Destroy");
}

TEST_F(CvpIconTest, SetIPictureWithoutAPictureRaisesAndKeepsTheIcon) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  const int64_t h = handle(o);
  for (const Value& bad : {NIL(), S("picture"), o}) {
    SCOPED_TRACE(text_of(bad));
    errors().clear();
    windows::clear_dll_log();
    EXPECT_FALSE(send(o, "SetIPicture", bad).as_log());
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(get(errors().last(), "genCode").as_int(), 2);
    EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "CVP");
    EXPECT_EQ(get(errors().last(), "args").len(), 1u);
    EXPECT_TRUE(windows::dll_log().empty());
    EXPECT_EQ(handle(o), h);
  }
  send(o, "Destroy");
}

// The mask bitmap of a monochrome icon holds two masks: the icon is half its
// height, whatever GetIconInfo and GetBitmap are asked how often.
TEST_F(CvpIconTest, AMonochromeIconKeepsItsHeightAcrossGetBitmapCalls) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", S("RES.DLL"), S("MAIN")).as_log());
  EXPECT_EQ(sizes(o), (std::vector<int64_t>{32, 32}));
  EXPECT_EQ(get(o, "Bits").as_int(), 1);
  EXPECT_EQ(get(o, "Planes").as_int(), 1);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    windows::clear_dll_log();
    const Value bitmap = send(o, "GetBitmap");
    ASSERT_TRUE(bitmap.is_object());
    EXPECT_EQ(send(bitmap, "YSize").as_int(), 64);
    EXPECT_EQ(send(bitmap, "XSize").as_int(), 32);
    EXPECT_EQ(get(bitmap, "TransparentClr").as_int(), send(bitmap, "GetDefaultBGColor").as_int());
    EXPECT_EQ(sizes(o), (std::vector<int64_t>{32, 32}));
    // The one mask bitmap deleted once: no colour bitmap to delete.
    EXPECT_EQ(windows::dll_calls("DeleteObject").size(), 1u);
    send(bitmap, "Destroy");
    EXPECT_TRUE(send(o, "GetIconInfo").as_log());
    EXPECT_EQ(sizes(o), (std::vector<int64_t>{32, 32}));
  }
  send(o, "Destroy");
}

TEST_F(CvpIconTest, GetBitmapCopiesTheColourBitmapAndNeedsAHandle) {
  const Value o = icon();
  EXPECT_TRUE(send(o, "GetBitmap").is_nil());
  EXPECT_FALSE(send(o, "GetIconInfo").as_log());
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  EXPECT_EQ(get(o, "Bits").as_int(), 32);
  windows::clear_dll_log();
  const Value bitmap = send(o, "GetBitmap");
  ASSERT_TRUE(bitmap.is_object());
  EXPECT_EQ(windows::dll_calls("DeleteObject").size(), 2u);
  const auto pixels = gui::bitmap_pixels(bitmap);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->at(20, 10) & 0xFFFFFF, colour_at(20, 10));
  send(bitmap, "Destroy");
  send(o, "Destroy");
}

TEST_F(CvpIconTest, CreateFromHandleAdoptsTheHandleWithoutACopy) {
  EXPECT_TRUE(send(call("CVPICON"), "CreateFromHandle", N(0)).is_nil());
  EXPECT_TRUE(send(call("CVPICON"), "CreateFromHandle", NIL()).is_nil());
  IconImage image;
  image.width = 20, image.height = 12, image.bits = 24;
  image.pixels.assign(20 * 12, 0xFF336699);
  image.mask.assign(20 * 12, 0);
  const uint32_t h = windows::create_icon(image);
  ASSERT_NE(h, 0u);
  windows::clear_dll_log();
  const Value o = send(call("CVPICON"), "CreateFromHandle", N(h));
  ASSERT_TRUE(o.is_object());
  EXPECT_EQ(send(o, "Status").as_int(), 1);
  EXPECT_EQ(handle(o), h);
  EXPECT_EQ(get(o, "hImage").as_int(), h);
  EXPECT_EQ(sizes(o), (std::vector<int64_t>{20, 12}));
  EXPECT_TRUE(windows::dll_calls("CopyIcon").empty());
  send(o, "Destroy");
  EXPECT_FALSE(windows::icon_image(h));  // the icon released what it adopted
}

TEST_F(CvpIconTest, DestroyTwiceReleasesTheHandleOnce) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  const int64_t h = handle(o);
  windows::clear_dll_log();
  send(o, "Destroy");
  send(o, "Destroy");
  EXPECT_EQ(calls("DestroyIcon"), (std::vector<std::vector<int64_t>>{{h}}));
  EXPECT_EQ(send(o, "Status").as_int(), 0);
  EXPECT_EQ(handle(o), 0);
  EXPECT_EQ(sizes(o), (std::vector<int64_t>{0, 0}));
}

// --- Drawing --------------------------------------------------------------------

// The DCs the space's locks handed out.
std::set<int64_t> target_dcs(const PixelSpace& s) {
  std::set<int64_t> out;
  for (const gui::LockEvent& e : gui::lock_log())
    if (e.kind == gui::LockEvent::Kind::Lock && e.ok && e.ps == gui::ps_serial(s.ps())) out.insert(e.hdc);
  return out;
}

// The colours a rectangle of the space holds, as a set.
std::set<uint32_t> colours_in(const PixelSpace& s, int x1, int y1, int x2, int y2) {
  std::set<uint32_t> out;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) out.insert(s.at(x, y));
  return out;
}

// At its size the icon's bottom-left pixel sits at {x, y} of the space (y up);
// four numbers scale it into the rectangle.
TEST_F(CvpIconTest, DrawAtTheNaturalSizeAndScaled) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  PixelSpace space(100, 80, "icon_natural_scaled");
  const int64_t h = handle(o);
  windows::clear_dll_log();
  EXPECT_TRUE(send(o, "Draw", space.ps(), A({N(10), N(20)})).as_log());
  EXPECT_TRUE(send(o, "Draw", space.ps(), A({N(50), N(10), N(98), N(26)}), N(1)).as_log());
  const auto draws = calls("DrawIconEx");
  ASSERT_EQ(draws.size(), 2u);
  // x, y of the top row on the device (80 - 20 - 32), the handle, the size, DI_NORMAL.
  EXPECT_EQ(std::vector<int64_t>(draws[0].begin() + 1, draws[0].end()),
            (std::vector<int64_t>{10, 28, h, 32, 32, 0, 0, 3}));
  EXPECT_EQ(std::vector<int64_t>(draws[1].begin() + 1, draws[1].end()),
            (std::vector<int64_t>{50, 80 - 10 - 16, h, 48, 16, 0, 0, 3}));
  EXPECT_TRUE(windows::dll_calls("DrawStateA").empty());
  // Natural: icon pixel (ix, iy) counted from its top-left is the space's {10 + ix, 20 + 31 - iy}.
  EXPECT_EQ(space.at(10 + 20, 20 + 31 - 10), colour_at(20, 10));
  EXPECT_EQ(space.at(10 + 31, 20), colour_at(31, 31));
  EXPECT_EQ(space.at(10, 20 + 31), kWhite);  // the masked corner
  EXPECT_EQ(space.at(9, 20), kWhite);
  EXPECT_EQ(space.at(10 + 32, 20), kWhite);
  // Scaled: the rectangle covered, nothing beyond it.
  int white = 0;
  for (int y = 10; y < 26; ++y)
    for (int x = 50; x < 98; ++x) white += space.at(x, y) == kWhite;
  EXPECT_LT(white, 48 * 16 / 10);  // only the masked corner shows through
  EXPECT_EQ(space.at(97, 10) >> 16, colour_at(31, 31) >> 16);  // the icon's right column
  EXPECT_EQ(colours_in(space, 50, 26, 98, 30), (std::set<uint32_t>{kWhite}));
  EXPECT_EQ(colours_in(space, 98, 10, 100, 26), (std::set<uint32_t>{kWhite}));
  send(o, "Destroy");
}

// Disabled at its own size: DrawStateA with the icon kind and the disabled
// flag (35), which leaves only the emboss's two colours.
TEST_F(CvpIconTest, DisabledAtTheNaturalSizeDrawsTheEmbossDirectly) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", S("RES.DLL"), S("MAIN")).as_log());
  PixelSpace space(60, 60, "icon_disabled");
  const int64_t h = handle(o);
  windows::clear_dll_log();
  EXPECT_TRUE(send(o, "Draw", space.ps(), A({N(10), N(10)}), N(4)).as_log());
  const auto states = calls("DrawStateA");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(std::vector<int64_t>(states[0].begin() + 1, states[0].end()),
            (std::vector<int64_t>{0, 0, h, 0, 10, 60 - 10 - 32, 32, 32, 35}));
  EXPECT_TRUE(windows::dll_calls("DrawIconEx").empty());
  // The black half is ink, drawn in COLOR_3DSHADOW; the white half is not.
  EXPECT_EQ(space.at(15, 20), shadow());
  EXPECT_EQ(space.at(35, 20), kWhite);
  EXPECT_EQ(colours_in(space, 0, 0, 60, 60).size(), 2u);
  send(o, "Destroy");
}

// Disabled at another size there is no direct road: the icon goes at its size
// into a bitmap's memory space, and the bitmap, its white left out, is scaled
// into the rectangle.
TEST_F(CvpIconTest, DisabledAtAnotherSizeGoesThroughABitmap) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", S("RES.DLL"), S("MAIN")).as_log());
  PixelSpace space(100, 60, "icon_disabled_scaled");
  const int64_t h = handle(o);
  gui::clear_lock_log();
  windows::clear_dll_log();
  EXPECT_TRUE(send(o, "Draw", space.ps(), A({N(10), N(10), N(74), N(42)}), N(4)).as_log());
  // Drawn once, at the icon's own size at the bitmap's origin, never on the window's DC.
  const auto states = calls("DrawStateA");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(std::vector<int64_t>(states[0].begin() + 1, states[0].end()),
            (std::vector<int64_t>{0, 0, h, 0, 0, 0, 32, 32, 35}));
  EXPECT_FALSE(target_dcs(space).contains(states[0][0]));
  // Twice as wide, as high: the black half's ink fills the left half of the rectangle.
  EXPECT_EQ(space.at(12, 20), shadow());
  EXPECT_EQ(space.at(40, 20), shadow());
  EXPECT_EQ(space.at(44, 20), kWhite);
  EXPECT_EQ(colours_in(space, 74, 0, 100, 60), (std::set<uint32_t>{kWhite}));
  EXPECT_EQ(colours_in(space, 0, 42, 100, 60), (std::set<uint32_t>{kWhite}));
  send(o, "Destroy");
}

// On a printer every state goes through a bitmap onto the page.
TEST_F(CvpIconTest, OnAPrinterTheIconGoesThroughABitmap) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  const Value printer = send(send(call("CVPPRINTER"), "New"), "Create");
  const Value ps = send(send(call("CVPPRESSPACE"), "New"), "Create", printer);
  ASSERT_TRUE(send(printer, "StartDoc", S(dir_.path() + "/icon.pdf")).as_log());
  windows::clear_dll_log();
  gui::clear_lock_log();
  EXPECT_TRUE(send(o, "Draw", ps, A({N(100), N(200)})).as_log());
  EXPECT_TRUE(send(o, "Draw", ps, A({N(300), N(200)}), N(4)).as_log());
  // Drawn into the bitmaps at their origin, never on the printer's DC.
  const auto normal = calls("DrawIconEx");
  ASSERT_EQ(normal.size(), 1u);
  EXPECT_EQ(std::vector<int64_t>(normal[0].begin() + 1, normal[0].begin() + 6),
            (std::vector<int64_t>{0, 0, handle(o), 32, 32}));
  ASSERT_EQ(calls("DrawStateA").size(), 1u);
  for (const gui::LockEvent& e : gui::lock_log())
    if (e.kind == gui::LockEvent::Kind::Lock && e.ps == gui::ps_serial(ps)) ADD_FAILURE() << "the printer's DC was locked";
  ASSERT_TRUE(send(printer, "EndDoc").as_log());
  const auto pages = windows::printer_pages(static_cast<uint32_t>(send(printer, "GetHDC").as_int()));
  ASSERT_TRUE(pages && pages->size() == 1u);
  const windows::raster::Surface& page = pages->front();
  // The icon's bottom-left pixel at the space's {100, 200}: device row H - 1 - 200.
  const Value corner = send(ps, "MapPoint", A({N(100), N(200)}));
  const int x0 = static_cast<int>(corner.as_array()->items[0].as_int());
  const int bottom = static_cast<int>(corner.as_array()->items[1].as_int());
  EXPECT_EQ(page.at(x0 + 20, bottom - 31 + 10) & 0xFFFFFF, colour_at(20, 10));
  EXPECT_EQ(page.at(x0, bottom - 31) & 0xFFFFFF, kWhite);  // the masked corner
  // The disabled one: the emboss's shadow where the icon is dark, its white highlight left out.
  const int x1 = static_cast<int>(send(ps, "MapPoint", A({N(300), N(200)})).as_array()->items[0].as_int());
  EXPECT_EQ(page.at(x1 + 4, bottom - 2) & 0xFFFFFF, shadow());
  send(ps, "Destroy");
  send(printer, "Destroy");
  send(o, "Destroy");
}

// Every device the space hands out gets the icon; no device context means .F.,
// and so does a device that could not be drawn on.
TEST_F(CvpIconTest, DrawAnswersWhetherEveryDeviceWasDrawnOn) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  PixelSpace a(40, 40, "icon_device_a"), b(40, 40, "icon_device_b");
  const Value both = send(send(call("CVPPRESSPACE"), "New"), "Create",
                          A({send(a.ps(), "Device"), send(b.ps(), "Device")}));
  windows::clear_dll_log();
  EXPECT_TRUE(send(o, "Draw", both, A({N(4), N(4)})).as_log());
  EXPECT_EQ(windows::dll_calls("DrawIconEx").size(), 2u);
  EXPECT_EQ(a.at(24, 4 + 31 - 10), colour_at(20, 10));
  EXPECT_EQ(b.at(24, 4 + 31 - 10), colour_at(20, 10));
  send(both, "Destroy");

  const Value nowhere = send(send(call("CVPPRESSPACE"), "New"), "Create");
  windows::clear_dll_log();
  EXPECT_FALSE(send(o, "Draw", nowhere, A({N(0), N(0)})).as_log());
  EXPECT_FALSE(send(o, "Draw", nowhere, A({N(0), N(0)}), N(4)).as_log());
  EXPECT_TRUE(windows::dll_calls("DrawIconEx").empty());
  EXPECT_TRUE(windows::dll_calls("DrawStateA").empty());
  send(nowhere, "Destroy");

  // The handle released behind the icon's back: the drawing call fails.
  ASSERT_TRUE(windows::destroy_icon(static_cast<uint32_t>(handle(o))));
  EXPECT_FALSE(send(o, "Draw", a.ps(), A({N(0), N(0)})).as_log());
  put(o, "Handle", N(0));
  EXPECT_EQ(errors().count(), 0u);
  send(o, "Destroy");
}

// A space that is none, or a rectangle that is none, raises with the three
// arguments; nothing is drawn and the answer is .F.
TEST_F(CvpIconTest, DrawRaisesForABadSpaceOrRectangleAndDrawsNothing) {
  const Value o = icon();
  ASSERT_TRUE(send(o, "Load", NIL(), N(1)).as_log());
  PixelSpace space(40, 40, "icon_bad_args");
  struct Case {
    const char* what;
    std::vector<Value> args;
    std::vector<std::string> raised;
  } cases[] = {
      {"a string as the space", {S("ps"), A({N(1), N(1)}), N(4)}, {"2 {ps,{1,1},4}"}},
      {"an object of no space class", {recording_ps("R"), A({N(1), N(1)})}, {"2 {R,{1,1},1}"}},
      {"no rectangle", {space.ps(), NIL()}, {"2 {O,NIL,1}"}},
      {"a short rectangle", {space.ps(), A({N(1)})}, {"2 {O,{1},1}"}},
      {"a rectangle of text", {space.ps(), A({N(1), N(1), S("x"), N(4)})}, {"2 {O,{1,1,x,4},1}"}},
      {"both wrong", {N(3), S("r")}, {"2 {3,r,1}", "2 {3,r,1}"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    windows::clear_dll_log();
    EXPECT_FALSE(send(o, "Draw", k.args).as_log());
    EXPECT_EQ(raises(), k.raised);
    EXPECT_TRUE(windows::dll_calls("DrawIconEx").empty());
  }
  EXPECT_EQ(colours_in(space, 0, 0, 40, 40), (std::set<uint32_t>{kWhite}));
  send(o, "Destroy");
}

}  // namespace
}  // namespace cvn::lib::parts::testing
