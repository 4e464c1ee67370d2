// CvpBitmap: its memory space covering the pixels in either order of Make and
// PresSpace, drawing onto a window at its size, scaled, from a part and
// transparently, a deep copy from a GDI bitmap, pictures made of it and taken
// from one, BMP and PNG files (and refused ones), and no GDI handle left behind.
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/bitmap_file.h"
#include "platform/gui/gra.h"
#include "platform/gui/gui.h"
#include "platform/gui/pres_space.h"
#include "platform/windows/bitmap_resources.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/platform/gui/ps_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/values.h"

namespace cvn::gui {
namespace {

using namespace cvn::testing;
using windows::raster::Rect;
using windows::raster::Surface;

constexpr int64_t kRgb = 16777216;
constexpr uint32_t kWhite = 0xFFFFFF;

class BitmapTest : public cvn::gui::testing::PsTest {
 protected:
  void TearDown() override {
    if (window_) keep_picture(*window_, "bitmap_failed");
    window_.reset();
    keep_.clear();
    PsTest::TearDown();
  }
  // A space on a white window of w x h.
  Value window_ps(int w, int h) {
    const Value p = part(w, h);
    window_ = pixels_of(p);
    Value ps = send(pres_space_class(), "New");
    send(ps, "Create", p);
    return ps;
  }
  // A bitmap of w x h with its memory space, red with a blue bottom-left pixel
  // and a green top-right one.
  Value bitmap(int w, int h, bool space_first = true) {
    Value bmp = send(send(bitmap_class(), "New"), "Create");
    Value mem = send(pres_space_class(), "New");
    send(mem, "Create");
    if (space_first) send(bmp, "PresSpace", mem);
    EXPECT_TRUE(send(bmp, "Make", w, h).as_log());
    if (!space_first) send(bmp, "PresSpace", mem);
    send(mem, "setAttrArea", A({N(kRgb + 0x0000FF)}));
    call("GRABOX", mem, A({N(0), N(0)}), A({N(w - 1), N(h - 1)}), N(2));
    send(mem, "setAttrLine", A({N(kRgb + 0xFF0000)}));
    call("GRALINE", mem, A({N(0), N(0)}), A({N(0), N(0)}));
    send(mem, "setAttrLine", A({N(kRgb + 0x00FF00)}));
    call("GRALINE", mem, A({N(w - 1), N(h - 1)}), A({N(w - 1), N(h - 1)}));
    keep_.push_back(mem);
    return bmp;
  }
  std::shared_ptr<Surface> window_;
  std::vector<Value> keep_;
};

TEST_F(BitmapTest, TheMemorySpaceCoversThePixelsInEitherOrder) {
  for (bool space_first : {true, false}) {
    SCOPED_TRACE(space_first ? "PresSpace, then Make" : "Make, then PresSpace");
    Value bmp = bitmap(7, 5, space_first);
    Value mem = send(bmp, "PresSpace");
    ASSERT_TRUE(is_pres_space(mem));
    EXPECT_TRUE(send(mem, "Device").identical(bmp));
    EXPECT_EQ(ints(send(mem, "SetPageSize").as_array()->items[0]), (std::vector<int64_t>{7, 5}));
    EXPECT_EQ(ints(send(mem, "SetViewport")), (std::vector<int64_t>{0, 0, 7, 5}));
    const auto px = bitmap_pixels(bmp);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->at(0, 4), 0x0000FFu);  // y 0 is the bottom row
    EXPECT_EQ(px->at(6, 0), 0x00FF00u);
    EXPECT_EQ(px->at(3, 2), 0xFF0000u);
    EXPECT_EQ(send(bmp, "GetDefaultBGColor").as_int(), kRgb + 0xFF0000);  // blue, as R + G*256 + B*65536
    EXPECT_EQ(send(bmp, "XSize").as_int(), 7);
    EXPECT_EQ(send(bmp, "YSize").as_int(), 5);
    EXPECT_EQ(send(bmp, "Planes").as_int(), 1);
    EXPECT_EQ(send(bmp, "Bits").as_int(), 32);
    EXPECT_EQ(send(bmp, "Status").as_int(), 1);
    // A lock on the memory space hands a DC on the bitmap's pixels.
    auto cell = make<Cell>(N(0));
    const int64_t token = send(mem, "LockHDC", 4100, ref_to(cell)).as_int();
    ASSERT_NE(token, 0);
    EXPECT_EQ(windows::dc_surface(static_cast<uint32_t>(cell->value.as_int())), px);
    // Destroying the bitmap while the space holds a DC on it gives the DC back.
    send(bmp, "Destroy");
    EXPECT_EQ(send(bmp, "Status").as_int(), 0);
    EXPECT_EQ(send(bmp, "Handle").as_int(), 0);
    EXPECT_TRUE(send(mem, "Device").is_nil());
    send(mem, "Destroy");
  }
}

TEST_F(BitmapTest, DrawAtItsSizeScaledFromAPartAndTransparently) {
  Value ps = window_ps(40, 30);
  Value bmp = bitmap(4, 3);
  // At its size, its bottom-left pixel on the point (y up).
  EXPECT_TRUE(send(bmp, "Draw", ps, A({N(2), N(1)})).as_log());
  EXPECT_EQ(window_->at(2, 28), 0x0000FFu);
  EXPECT_EQ(window_->at(5, 26), 0x00FF00u);
  EXPECT_EQ(window_->at(3, 27), 0xFF0000u);
  EXPECT_EQ(window_->at(6, 27), kWhite);
  EXPECT_EQ(window_->at(2, 25), kWhite);
  // Scaled into {10, 10}-{18, 16}: each source pixel twice as wide and high.
  EXPECT_TRUE(send(bmp, "Draw", ps, A({N(10), N(10), N(18), N(16)})).as_log());
  EXPECT_EQ(window_->at(10, 19), 0x0000FFu);
  EXPECT_EQ(window_->at(11, 18), 0x0000FFu);
  EXPECT_EQ(window_->at(12, 19), 0xFF0000u);
  EXPECT_EQ(window_->at(17, 14), 0x00FF00u);
  EXPECT_EQ(window_->at(18, 14), kWhite);
  EXPECT_EQ(window_->at(10, 13), kWhite);
  // Part of it: the top row only, at its size.
  send(bmp, "Draw", ps, A({N(30), N(20)}), A({N(0), N(2), N(4), N(3)}));
  EXPECT_EQ(window_->at(33, 9), 0x00FF00u);
  EXPECT_EQ(window_->at(30, 9), 0xFF0000u);
  EXPECT_EQ(window_->at(30, 8), kWhite);
  EXPECT_EQ(window_->at(30, 10), kWhite);
  // Mode 3 leaves out the transparent colour: the bottom-left pixel's.
  windows::raster::fill_rect(*window_, window_->bounds(), kWhite);
  put(bmp, "TransparentClr", send(bmp, "GetDefaultBGColor"));
  send(bmp, "Draw", ps, A({N(2), N(1)}), NIL(), NIL(), N(3));
  EXPECT_EQ(window_->at(2, 28), kWhite);
  EXPECT_EQ(window_->at(3, 28), 0xFF0000u);
  // Without mode 3 the colour is drawn; with TransparentClr -6 nothing is left out.
  send(bmp, "Draw", ps, A({N(2), N(1)}));
  EXPECT_EQ(window_->at(2, 28), 0x0000FFu);
  windows::raster::fill_rect(*window_, window_->bounds(), kWhite);
  put(bmp, "TransparentClr", N(-6));
  send(bmp, "Draw", ps, A({N(2), N(1)}), NIL(), NIL(), N(3));
  EXPECT_EQ(window_->at(2, 28), 0x0000FFu);
  // SRCAND of red onto white keeps red; SRCINVERT of red onto red is black.
  send(bmp, "Draw", ps, A({N(2), N(1)}), NIL(), N(0x00660046));
  EXPECT_EQ(window_->at(3, 27), 0u);

  errors().clear();
  EXPECT_FALSE(send(bmp, "Draw", ps, N(3)).as_log());
  EXPECT_FALSE(send(bmp, "Draw", N(1), A({N(0), N(0)})).as_log());
  EXPECT_FALSE(send(bmp, "Draw", ps, A({N(0), N(0)}), NIL(), N(12345)).as_log());
  EXPECT_EQ(errors().count(), 3u);
  // A bitmap without pixels draws nothing.
  Value empty = send(send(bitmap_class(), "New"), "Create");
  EXPECT_FALSE(send(empty, "Draw", ps, A({N(0), N(0)})).as_log());
  EXPECT_TRUE(send(empty, "GetDefaultBGColor").is_nil());
  EXPECT_FALSE(send(empty, "Make", 0, 5).as_log());
  EXPECT_FALSE(send(empty, "Make", 9000, 5).as_log());
}

TEST_F(BitmapTest, CreateFromHandleCopiesThePixels) {
  auto api = [](const char* dll, const char* entry, std::vector<Value> args) {
    std::vector<Value> all = {S(dll), N(32), S(entry)};
    all.insert(all.end(), args.begin(), args.end());
    return call_function("DLLCALL", all).as_int();
  };
  const int64_t hbm = api("GDI32", "CreateBitmap", {N(3), N(2), N(1), N(32), N(0)});
  ASSERT_NE(hbm, 0);
  windows::bitmap_surface(static_cast<uint32_t>(hbm))->set(1, 0, 0x123456);
  Value bmp = send(bitmap_class(), "CreateFromHandle", N(hbm));
  ASSERT_TRUE(bmp.is_object());
  EXPECT_EQ(send(bmp, "Status").as_int(), 1);
  EXPECT_NE(send(bmp, "Handle").as_int(), hbm);
  EXPECT_EQ(api("GDI32", "DeleteObject", {N(hbm)}), 1);  // the source goes right after
  const auto px = bitmap_pixels(bmp);
  ASSERT_TRUE(px);
  EXPECT_EQ(px->at(1, 0), 0x123456u);
  EXPECT_EQ(send(bmp, "XSize").as_int(), 3);
  EXPECT_EQ(send(bmp, "YSize").as_int(), 2);
  EXPECT_TRUE(send(bitmap_class(), "CreateFromHandle", N(hbm)).is_nil());  // stale
  EXPECT_TRUE(send(bitmap_class(), "CreateFromHandle", N(0)).is_nil());
  EXPECT_TRUE(send(bitmap_class(), "CreateFromHandle", NIL()).is_nil());
  send(bmp, "Destroy");
}

TEST_F(BitmapTest, PicturesOfTheBitmapAreCopiesBothWays) {
  automation::install_automation();
  Value bmp = bitmap(4, 3);
  const Value picture = send(bmp, "GetIPicture");
  ASSERT_TRUE(picture.is_object());
  EXPECT_EQ(get(picture, "Type").as_int(), windows::kPicTypeBitmap);
  const auto token = static_cast<uint32_t>(get(picture, "Interface").as_int());
  const uint32_t handle = windows::picture_info(token)->handle;
  EXPECT_NE(handle, static_cast<uint32_t>(send(bmp, "Handle").as_int())) << "a copy";
  send(bmp, "Destroy");  // the picture keeps its own pixels
  EXPECT_EQ(windows::bitmap_surface(handle)->at(0, 2), 0x0000FFu) << "the blue bottom-left pixel";
  // Back into a new bitmap: the pixels again, again a copy.
  Value other = send(send(bitmap_class(), "New"), "Create");
  EXPECT_TRUE(send(other, "SetIPicture", picture).as_log());
  EXPECT_EQ(send(other, "XSize").as_int(), 4);
  EXPECT_EQ(bitmap_pixels(other)->at(0, 2), 0x0000FFu);
  EXPECT_EQ(bitmap_pixels(other)->at(3, 0), 0x00FF00u);
  send(picture, "Destroy");
  EXPECT_EQ(bitmap_pixels(other)->at(3, 0), 0x00FF00u);
  // An icon picture: what its mask leaves out comes in white.
  windows::ico::IconImage im{2, 2, 24, std::vector<uint32_t>(4, 0xFFFF0000u), {0, 1, 0, 0}};
  const uint32_t icon_token = windows::com_register(
      windows::make_picture(windows::kPicTypeIcon, windows::create_icon(im), true));
  const Value icon = send(send(call_function("AUTOMATIONOBJECT", {}), "New"), "Create", N(icon_token));
  EXPECT_TRUE(send(other, "SetIPicture", icon).as_log());
  EXPECT_EQ(bitmap_pixels(other)->at(0, 0), 0xFF0000u);
  EXPECT_EQ(bitmap_pixels(other)->at(1, 0), kWhite);
  send(icon, "Destroy");
  // What is no live picture changes nothing.
  EXPECT_FALSE(send(other, "SetIPicture", icon).as_log());
  EXPECT_EQ(bitmap_pixels(other)->at(0, 0), 0xFF0000u);
  EXPECT_EQ(errors().count(), 0u);
  send(other, "SetIPicture", N(5));
  EXPECT_EQ(errors().last_gen(), 2);
  // Without pixels there is no picture.
  Value empty = send(send(bitmap_class(), "New"), "Create");
  EXPECT_TRUE(send(empty, "GetIPicture").is_nil());
  send(other, "Destroy");
  send(empty, "Destroy");
}

// A BMP file of our own making: 24 bits bottom-up, or paletted.
std::string bmp_file(int w, int h, int bits, const std::vector<uint32_t>& palette, bool top_down,
                     const std::function<uint32_t(int, int)>& value, uint32_t compression = 0,
                     std::vector<uint32_t> masks = {}) {
  const int stride = ((w * bits + 31) / 32) * 4;
  const int header = masks.size() == 4 ? 108 : 40;
  const int extra = masks.size() == 3 ? 12 : 0;
  const int off = 14 + header + extra + static_cast<int>(palette.size()) * 4;
  std::string f(static_cast<size_t>(off + stride * h), '\0');
  f[0] = 'B', f[1] = 'M';
  windows::write_u32(f, 2, static_cast<uint32_t>(f.size()));
  windows::write_u32(f, 10, static_cast<uint32_t>(off));
  windows::write_u32(f, 14, static_cast<uint32_t>(header));
  windows::write_u32(f, 18, static_cast<uint32_t>(w));
  windows::write_u32(f, 22, static_cast<uint32_t>(top_down ? -h : h));
  windows::write_u16(f, 26, 1);
  windows::write_u16(f, 28, static_cast<uint16_t>(bits));
  windows::write_u32(f, 30, compression);
  windows::write_u32(f, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < masks.size(); ++i) windows::write_u32(f, 54 + 4 * i, masks[i]);
  for (size_t i = 0; i < palette.size(); ++i) windows::write_u32(f, static_cast<size_t>(14 + header + extra) + 4 * i, palette[i]);
  for (int row = 0; row < h; ++row) {
    const int y = top_down ? row : h - 1 - row;  // the picture's row, from the top
    for (int x = 0; x < w; ++x) {
      const uint32_t v = value(x, y);
      const size_t at = static_cast<size_t>(off + row * stride);
      if (bits == 24) {
        f[at + 3 * x] = static_cast<char>(v & 0xFF);
        f[at + 3 * x + 1] = static_cast<char>((v >> 8) & 0xFF);
        f[at + 3 * x + 2] = static_cast<char>((v >> 16) & 0xFF);
      } else if (bits == 32) {
        windows::write_u32(f, at + 4 * static_cast<size_t>(x), v);
      } else if (bits == 16) {
        windows::write_u16(f, at + 2 * static_cast<size_t>(x), static_cast<uint16_t>(v));
      } else {
        const int bit = x * bits;
        f[at + bit / 8] = static_cast<char>(f[at + bit / 8] | (v << (8 - bits - bit % 8)));
      }
    }
  }
  return f;
}

TEST_F(BitmapTest, BmpAndPngFilesLoadAndBadOnesAreRefused) {
  TempDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(dir.path()) / name, std::ios::binary) << bytes;
    return (std::filesystem::path(dir.path()) / name).string();
  };
  auto checker = [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); };
  const struct {
    const char* name;
    std::string bytes;
    uint32_t top_left, next;  // pixels (0xRRGGBB) at (0, 0) and (1, 0), from the top
  } good[] = {
      {"rgb24.bmp", bmp_file(5, 3, 24, {}, false, [](int x, int y) { return x == 0 && y == 0 ? 0x112233u : 0x445566u; }),
       0x112233, 0x445566},
      {"pal8.bmp", bmp_file(4, 2, 8, {0x0000FF, 0xFFFFFF}, false, checker), 0x0000FF, 0xFFFFFF},
      {"pal1.bmp", bmp_file(9, 2, 1, {0x000000, 0xFF0000}, true, checker), 0x000000, 0xFF0000},
      {"pal4.bmp", bmp_file(3, 3, 4, {0, 0x00FF00, 0x0000FF}, false, [](int x, int) { return uint32_t(x); }), 0, 0x00FF00},
      {"rgb565.bmp", bmp_file(2, 2, 16, {}, false, [](int x, int) { return x ? 0xF800u : 0x001Fu; }, 3, {0xF800, 0x07E0, 0x001F}),
       0x0000FF, 0xFF0000},
      {"rgb555.bmp", bmp_file(2, 1, 16, {}, false, [](int x, int) { return x ? 0x7C00u : 0x03E0u; }), 0x00FF00, 0xFF0000},
  };
  Value bmp = send(send(bitmap_class(), "New"), "Create");
  for (const auto& k : good) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(send(bmp, "LoadFile", S(write(k.name, k.bytes))).as_log());
    const auto px = bitmap_pixels(bmp);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->at(0, 0), k.top_left);
    EXPECT_EQ(px->at(1, 0), k.next);
  }
  // 32 bits with an alpha field keep it; a PNG we wrote reads back the same.
  ASSERT_TRUE(send(bmp, "LoadFile", S(write("argb.bmp", bmp_file(2, 1, 32, {}, false, [](int x, int) { return x ? 0x80FF0000u : 0xFF00FF00u; }, 3,
                                                                   {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}))))
                  .as_log());
  EXPECT_EQ(bitmap_pixels(bmp)->at(1, 0), 0x80FF0000u);
  EXPECT_TRUE(bitmap_pixels(bmp)->alpha());
  auto picture = Surface::create(6, 4, 0x336699);
  picture->set(5, 3, 0xABCDEF);
  const std::string png = (std::filesystem::path(dir.path()) / "p.png").string();
  ASSERT_TRUE(windows::raster::write_png(*picture, png));
  ASSERT_TRUE(send(bmp, "LoadFile", S(png)).as_log());
  EXPECT_EQ(*bitmap_pixels(bmp), *picture);
  EXPECT_EQ(send(bmp, "Bits").as_int(), 24);

  // Refused files answer .F. and keep the pixels there are.
  const std::string ok = bmp_file(2, 2, 24, {}, false, checker);
  std::string big_palette = bmp_file(2, 1, 8, {1, 2}, false, checker);
  windows::write_u32(big_palette, 46, 200);
  std::string past = ok;
  windows::write_u32(past, 10, 1 << 30);
  std::string huge = ok;
  windows::write_u32(huge, 18, 100000);
  std::string rle = ok;
  windows::write_u32(rle, 30, 1);
  std::string odd_mask = bmp_file(2, 1, 16, {}, false, checker, 3, {0xF00F, 0x0F00, 0x00F0});
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {{"short.bmp", ok.substr(0, 20)},   {"cut.bmp", ok.substr(0, ok.size() - 1)},
             {"palette.bmp", big_palette.substr(0, 14 + 40 + 8 + 1)},
             {"offset.bmp", past},              {"huge.bmp", huge},
             {"rle.bmp", rle},                  {"mask.bmp", odd_mask},
             {"text.bmp", "hello"},             {"png.png", std::string("\x89PNG\r\n\x1a\nxxxx", 12)}};
  for (const auto& k : bad) {
    SCOPED_TRACE(k.name);
    std::string why;
    std::vector<uint8_t> bytes(k.bytes.begin(), k.bytes.end());
    EXPECT_FALSE(decode_picture(bytes, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(send(bmp, "LoadFile", S(write(k.name, k.bytes))).as_log());
    EXPECT_EQ(*bitmap_pixels(bmp), *picture);
  }
  EXPECT_FALSE(send(bmp, "LoadFile", S((std::filesystem::path(dir.path()) / "missing.bmp").string())).as_log());
  send(bmp, "Destroy");
}

// Load(cDll, nId) finds bitmap resources of modules, installed or loaded, the
// program's own under NIL, and the standard strips of the common controls;
// what no module holds answers .F. and keeps the pixels the bitmap had.
TEST_F(BitmapTest, LoadsBitmapResourcesOfModules) {
  auto own = Surface::create(3, 2, 0x112233);
  own->set(0, 1, 0x445566);
  ASSERT_EQ(windows::register_module_bitmap("CVN.EXE", 7, *own), "");
  ASSERT_EQ(windows::register_module_bitmap("MSCOMCTL.OCX", 9, Surface::create(5, 4, 0x00FF00).value()), "");
  Value bmp = send(send(bitmap_class(), "New"), "Create");
  const struct {
    Value module;
    int64_t id;
    bool loads;
    int width, height;
  } cases[] = {{Value(), 7, true, 3, 2},         {S("cvn.exe"), 7, true, 3, 2},
               {S("mscomctl.ocx"), 9, true, 5, 4},   {S("MSCOMCTL.OCX"), 120, true, 16 * 15, 16},
               {S("mscomctl.ocx"), 131, true, 24 * 5, 24},
               {Value(), 8, false, 24 * 5, 24},  {S("NOWHERE.DLL"), 7, false, 24 * 5, 24},
               {S("MSCOMCTL.OCX"), 0, false, 24 * 5, 24}, {S("MSCOMCTL.OCX"), 70000, false, 24 * 5, 24}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(send(bmp, "Load", k.module, N(k.id)).as_log(), k.loads);
    EXPECT_EQ(send(bmp, "XSize").as_int(), k.width);
    EXPECT_EQ(send(bmp, "YSize").as_int(), k.height);
  }
  send(bmp, "Load", Value(), N(7));
  EXPECT_EQ(*bitmap_pixels(bmp), *own);
  // Every cell of a strip has a face colour of its own on the grey ground.
  send(bmp, "Load", S("MSCOMCTL.OCX"), N(124));
  auto strip = bitmap_pixels(bmp);
  std::set<uint32_t> faces;
  for (int cell = 1; cell <= 12; ++cell) {
    const int x = (cell - 1) * 16;
    EXPECT_EQ(strip->at(x, 15), windows::kStripGround);
    EXPECT_EQ(strip->at(x + 8, 8), windows::standard_strip_face(124, cell));
    faces.insert(strip->at(x + 8, 8));
  }
  EXPECT_EQ(faces.size(), 12u);
  EXPECT_EQ(errors().count(), 0u);
  for (const Value& bad : {S("MSCOMCTL.OCX"), N(5)}) send(bmp, "Load", bad, S("120"));
  EXPECT_EQ(errors().count(), 2u);
  send(bmp, "Destroy");
}

// The road an icon takes onto a printer: drawn at its size into a bitmap's
// memory space through a LockHDC(4100) loop, then the bitmap drawn onto the
// printer's space with its background left out.
TEST_F(BitmapTest, ThroughABitmapOntoAPrinter) {
  Value prn = send(send(call("CVPPRINTER"), "New"), "Create");
  Value ps = send(send(pres_space_class(), "New"), "Create", prn);
  EXPECT_TRUE(is_derived_from(send(ps, "Device"), call("CVPPRINTER")));
  TempDir dir;
  ASSERT_TRUE(send(prn, "StartDoc", S(dir.path() + "/icon.pdf")).as_log());

  Value bmp = send(send(bitmap_class(), "New"), "Create", ps);
  Value mem = send(send(pres_space_class(), "New"), "Create");
  send(bmp, "PresSpace", mem);
  send(bmp, "Make", 6, 4);
  put(bmp, "TransparentClr", send(bmp, "GetDefaultBGColor"));
  // The icon's placement test: the page's far corner lies above the origin on
  // the device, so y is the viewport's height minus the point's minus the height.
  const Value origin = send(mem, "MapPoint", A({N(0), N(0)}), L(true), L(true));
  const Value corner = send(mem, "MapPoint", send(mem, "SetPageSize").as_array()->items[0], L(true), L(true));
  EXPECT_LT(corner.as_array()->items[1].as_int(), origin.as_array()->items[1].as_int());
  const int64_t y = ints(send(mem, "SetViewport"))[3] - 0 - 4;
  int drawn = 0;
  for (;;) {
    auto cell = make<Cell>(N(0));
    const int64_t token = send(mem, "LockHDC", 4100, ref_to(cell)).as_int();
    if (token == 0) break;
    // A 2 x 2 "icon" in device pixels at {1, y}: green.
    std::string r(windows::kRectSize, '\0');
    windows::write_rect(r, {1, static_cast<int>(y), 3, static_cast<int>(y) + 2});
    const int64_t brush = call_function("DLLCALL", std::vector<Value>{S("GDI32"), N(32), S("CreateSolidBrush"), N(0x00FF00)}).as_int();
    call_function("DLLCALL", std::vector<Value>{S("USER32"), N(32), S("FillRect"), cell->value, S(r), N(brush)});
    call_function("DLLCALL", std::vector<Value>{S("GDI32"), N(32), S("DeleteObject"), N(brush)});
    EXPECT_TRUE(send(mem, "UnlockHDC", N(token), cell->value).as_log());
    ++drawn;
  }
  EXPECT_EQ(drawn, 1);
  send(mem, "Destroy");
  EXPECT_TRUE(send(bmp, "Draw", ps, A({N(100), N(200), N(112), N(208)}), NIL(), NIL(), N(3)).as_log());
  send(bmp, "Destroy");
  ASSERT_TRUE(send(prn, "EndDoc").as_log());
  const auto page = windows::printer_pages(static_cast<uint32_t>(send(prn, "GetHDC").as_int()))->front();
  // Scaled twice: the icon's device rows 0-1 of the bitmap's 4 are its top half.
  const int top = page.height() - 208;
  EXPECT_EQ(page.at(102, top), 0x00FF00u);
  EXPECT_EQ(page.at(105, top + 3), 0x00FF00u);
  EXPECT_EQ(page.at(101, top), 0xFFFFFFu);  // the bitmap's background left out
  EXPECT_EQ(page.at(106, top), 0xFFFFFFu);
  EXPECT_EQ(page.at(102, top + 4), 0xFFFFFFu);
  send(prn, "Destroy");
}

}  // namespace
}  // namespace cvn::gui
