// Icons through DllCall: LoadImageA from module resources and icon files,
// CopyIcon, DestroyIcon, GetIconInfo with its two new bitmaps, DrawIconEx and
// DrawStateA's disabled look; OLE pictures over them (OleCreatePictureIndirect,
// OleSavePictureFile) and the round trip file -> picture -> file. Every test
// ends with the live handles back at its baseline. The drawing is also
// compared, pixel for pixel, with a peer implementation of the API running a
// probe of our own, when one is installed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/platform/windows/windows_fixture.h"
#include "tests/support/icon_files.h"
#include "tests/support/peer_oracle.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::windows {
namespace {

using raster::Surface;
using testing::Bytes;

// The expected pixels in the drawing tests follow from this value. An untouched or transparent
// pixel keeps it, and an inverted one reads 0x00A040 ^ 0xFFFFFF = 0xFF5FBF. It must stay equal to
// the background the peer's probe draws on, or the pixel comparison at the end of the file differs
// wherever the background shows through.
constexpr uint32_t kBackground = 0x00A040;  // the probe's background, as a pixel
// HRESULTs are compared as unsigned 32-bit values. The failure codes have their top bit set, so
// the tests pass each result through u() before comparing it with one of these.
constexpr uint32_t kSOk = 0, kEInvalidArg = 0x80070057u, kEPointer = 0x80004003u, kENoInterface = 0x80004002u,
                   kENotImpl = 0x80004001u;

// --- Test icons, made here --------------------------------------------------------

// 16 x 16 at 24 bits: a colour pattern, a transparent corner (mask, black), and
// a masked diagonal of white (which inverts what is under it).
Bytes icon24() {
  // The last argument, 16, is the side written in the icon directory. The two lambdas give the
  // colour and the mask of each pixel, and a true mask means the screen shows through or is
  // inverted, depending on the colour there.
  return testing::icon_file(
      {testing::dib(
          16, 16, 24, {},
          [](int x, int y) -> uint32_t {
            // This test comes before the diagonal's, so (0, 0), (1, 1) and (2, 2) are black under
            // the mask and therefore transparent. The inverting diagonal starts at (3, 3).
            if (x + y < 5) return 0;
            if (x == y) return 0xFFFFFF;
            // Each pixel's colour tells its position, so a shifted or flipped drawing shows up at
            // once. Pixel (3, 4) is 45, 60, 7 * 13 = 91, that is 0x2D3C5B, which the drawing tests
            // look for. The largest values are 225 and 195, so no channel spills into the next.
            return (uint32_t(x * 15) << 16) | (uint32_t(y * 15) << 8) | uint32_t(((x ^ y) * 13) & 0xFF);
          },
          [](int x, int y) { return x + y < 5 || x == y; })},
      16);
}

// 16 x 16 at 32 bits with bands of alpha 0, 0x40, 0x80, 0xC0 and 0xFF.
Bytes icon32() {
  // The mask is set just where the alpha is 0, so the mask and the alpha channel agree on which
  // pixels are transparent.
  return testing::icon_file(
      {testing::dib(
          16, 16, 32, {},
          [](int x, int y) -> uint32_t {
            // Integer division of y * 5 by 16 gives the bands rows 0-3, 4-6, 7-9, 10-12 and 13-15.
            // Row 7 gives 35 / 16 = 2 and so alpha 0x80, and row 15 gives 75 / 16 = 4 and so 0xFF.
            static const uint32_t alpha[] = {0, 0x40, 0x80, 0xC0, 0xFF};
            // The colour is stored as it is, not multiplied by alpha; the blending test relies on
            // that. Column 4 is 0x40, 0x20, 255 - 64 = 0xBF, so 0x4020BF in all rows, whatever
            // their alpha.
            return (alpha[y * 5 / 16] << 24) | (uint32_t(x * 16) << 16) | 0x2000 | uint32_t(255 - x * 16);
          },
          [](int, int y) { return y * 5 / 16 == 0; })},
      16);
}

// 16 x 16 at 32 bits with alpha only 0 or 0xFF and colour under the
// transparent pixels too: blended, so those pixels leave what is under them.
Bytes icon32_cutout() {
  // Colour and mask use the same (x + y) % 3 rule and must be changed together, since the colour
  // left under the transparent pixels is the point of this icon. The x * 3 term reaches 45 at most
  // and so stays in the blue byte.
  return testing::icon_file(
      {testing::dib(
          16, 16, 32, {},
          [](int x, int y) -> uint32_t { return ((x + y) % 3 == 0 ? 0u : 0xFF000000u) | 0x8040C0u | uint32_t(x * 3); },
          [](int x, int y) { return (x + y) % 3 == 0; })},
      16);
}

// 16 x 16 at 32 bits with alpha 0 everywhere, an icon made before alpha: its
// mask makes it transparent, and masked white (x < 2) inverts.
Bytes icon32_no_alpha() {
  // The top byte must stay 0 in every pixel, or the icon would count as one with alpha. The
  // largest colour, at x 15, y 15, is 15 * 0x0F0F00 + 15 = 0xE1E10F, which still fits in 24 bits.
  // Columns 2 and 3 are black under the mask, so they are transparent where columns 0 and 1
  // invert.
  return testing::icon_file(
      {testing::dib(
          16, 16, 32, {}, [](int x, int y) -> uint32_t { return x < 2 ? 0xFFFFFFu : x < 4 ? 0u : uint32_t(y * 0x0F0F00 + x); },
          [](int x, int) { return x < 4; })},
      16);
}

// An icon with a colour table of 1 << bits entries. The mask covers whole 4 x 4 blocks, and the
// colours under it are not made black, so drawing combines them with the background by XOR: pixel
// (0, 0) has entry 0, 0x203040, and the background under it does not stay as it was.
Bytes paletted(int bits) {
  std::vector<uint32_t> palette;
  // The mask to 24 bits is needed at 8 bits a pixel, where the product for entry 255 runs past
  // 0xFFFFFF and would otherwise fill the top byte of the entry.
  for (int i = 0; i < (1 << bits); ++i) palette.push_back(uint32_t(i * 0x0B1D07 + 0x203040) & 0xFFFFFF);
  return testing::icon_file(
      {testing::dib(
          16, 16, bits, palette, [bits](int x, int y) { return uint32_t(x * 3 + y) % (1u << bits); },
          [](int x, int y) { return (x / 4 + y / 4) % 3 == 0; })},
      16);
}

// 16 x 16 black and white: a checker, a masked frame, white pixels under the mask.
Bytes icon1() {
  // Masked white inverts and masked black is transparent, so the frame shows both effects. In the
  // bottom row just the even columns and the last one are masked, which makes an icon drawn upside
  // down or with the wrong row padding differ from the right one.
  return testing::icon_file(
      {testing::dib(
          16, 16, 1, {0x000000, 0xFFFFFF}, [](int x, int y) { return uint32_t((x / 2 + y / 2) % 2); },
          [](int x, int y) { return x == 0 || y == 0 || x == 15 || (y == 15 && x % 2 == 0); })},
      16);
}

// Two entries: 16 x 16 (red) and 32 x 32 (blue).
Bytes multi() {
  // The two images have different colours, so a single pixel tells which entry was picked. The
  // larger one also has two halves, 0x0000FF and 0x0080FF, to show that its whole width was scaled
  // and not just cut.
  Bytes f = testing::icon_file(
      {testing::dib(16, 16, 24, {}, [](int, int) { return 0xFF0000u; }, [](int, int) { return false; }),
       testing::dib(32, 32, 24, {}, [](int x, int) { return x < 16 ? 0x0000FFu : 0x0080FFu; },
                    [](int, int) { return false; })},
      16);
  // An icon file starts with a 6-byte header followed by 16-byte directory entries, so the second
  // entry begins at byte 22 with its width and then its height. The call above gives one side, 16,
  // for the directory; these two bytes make the second entry state its real 32 x 32.
  f[6 + 16] = 32;  // the second entry's side
  f[6 + 16 + 1] = 32;
  return f;
}

// A NUL-terminated UTF-16LE name.
std::string wide(const std::string& ascii) {
  // Right for ASCII names alone, as each byte becomes one UTF-16 unit with a zero high byte: "ab"
  // turns into 61 00 62 00 00 00.
  std::string w;
  for (char ch : ascii) {
    w.push_back(ch);
    w.push_back('\0');
  }
  // The terminator is built with an explicit count because a literal "\0" would be taken as an
  // empty C string and add nothing.
  return w + std::string(2, '\0');
}

// Builds a PICTDESC as 32-bit code lays it out: stated size, type, handle, and a last field that
// for a bitmap is its palette. The buffer is 20 bytes long whatever `size` says, so a test can
// state 24 or 8 and check how a wrong size is met.
std::string pictdesc(uint32_t size, uint32_t type, uint32_t handle, uint32_t extra = 0) {
  std::string d(20, '\0');
  write_u32(d, 0, size);
  write_u32(d, 4, type);
  write_u32(d, 8, handle);
  write_u32(d, 12, extra);
  return d;
}

// IID_IDispatch as 16 bytes.
std::string iid_dispatch() {
  // The first field of a GUID is a little-endian number, while its last eight bytes are stored in
  // written order. That is why 0x00020400 goes through write_u32 and C0 and 46 are set as single
  // bytes at 8 and 15.
  std::string g(16, '\0');
  write_u32(g, 0, 0x00020400);
  g[8] = static_cast<char>(0xC0);
  g[15] = 0x46;
  return g;
}

// The fixture for all tests here. Handles are counted against the baseline of WindowsTest, so a
// test must give back each icon, bitmap, DC, window and picture it makes. An early ASSERT that
// skips the cleanup therefore tends to bring a second failure about handles, and the first message
// is the one to read.
class IconTest : public WindowsTest {
 protected:
  void SetUp() override {
    // A module, once known, lives for the run: made before the baseline.
    register_module("res.dll", [] { return ModuleState::Installed; });
    WindowsTest::SetUp();
    // Module icons are kept outside the fixture object and would outlast a test. They are cleared
    // at both ends, so that a test neither sees icons registered earlier nor leaves its own
    // behind.
    clear_module_icons();
  }
  void TearDown() override {
    clear_module_icons();
    WindowsTest::TearDown();
  }
  // Cuts a DllCall result to its low 32 bits. A failing HRESULT then compares equal whether it
  // arrived as a negative number or as a large positive one: both forms of 0x80070057 give the
  // same value.
  static uint32_t u(int64_t v) { return static_cast<uint32_t>(v); }
  // Writes the bytes into the test's own temporary directory and returns the path. The stream is a
  // temporary that closes at the end of the statement, so the file is complete before the path is
  // handed on. A name used twice replaces the earlier file.
  std::string file(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
    return dir_ / name;
  }
  // Loads through the public entry with type 1, an icon, and by default flag 16, LR_LOADFROMFILE.
  // A size of 0 x 0 means the file's own size. The result is 0 on failure and is not checked here;
  // a handle that comes back belongs to the test, which must destroy it.
  int64_t load_file(const std::string& path, int cx, int cy, uint32_t flags = 16) {
    return api("USER32", "LoadImageA", {n(0), s(path), n(1), n(cx), n(cy), n(flags)});
  }
  // A visible w x h window filled with the background, and a DC on it.
  std::pair<uint32_t, int64_t> canvas(int w, int h) {
    // The window handle is returned with the DC because both are needed afterwards: the DC to draw
    // through the API, the window to read the pixels straight from its surface. Each canvas must
    // be handed to done().
    WindowParams params;
    params.class_name = "Static";
    params.style = kWsVisible;
    params.rect = {0, 0, w, h};
    const uint32_t hwnd = create_window(params);
    raster::fill_rect(*window_surface(hwnd), {0, 0, w, h}, kBackground);
    return {hwnd, api("USER32", "GetDC", {n(hwnd)})};
  }
  // The DC goes first, since ReleaseDC names the window it came from and that window has to exist
  // still.
  void done(std::pair<uint32_t, int64_t> c) {
    api("USER32", "ReleaseDC", {n(c.first), n(c.second)});
    destroy_window(c.first);
  }
  // Keeps the picture of a failed test for a person to look at. HasFailure() covers the whole test
  // so far, so the image may be written because of an earlier, unrelated expectation.
  void check_surface(const Surface& got, const std::string& name) {
    if (HasFailure()) raster::write_png(got, ::testing::TempDir() + name + ".png");
  }
  // The size GetIconInfo and GetObjectA report: the colour bitmap's, else half the mask's.
  std::pair<int, int> icon_size(int64_t hicon) {
    // The icon's size is found the way a script has to find it: ask for the two bitmaps, measure
    // one, delete both. If GetIconInfo fails there are no bitmaps to delete and the answer is {0,
    // 0}.
    auto info = make<Cell>(Value::str(std::string(24, '\0')));
    if (api("USER32", "GetIconInfo", {n(hicon), ref_to(info)}) == 0) return {0, 0};
    const std::string b = info->value.as_str();
    // In the 32-bit ICONINFO the mask handle is at byte 12 and the colour handle at 16. A colour
    // handle of 0 marks a monochrome icon, whose mask bitmap is twice the icon's height: 16 x 32
    // for a 16 x 16 icon, hence the halving at the end.
    const uint32_t mask = read_u32(b, 12), colour = read_u32(b, 16);
    auto bm = make<Cell>(Value::str(std::string(24, '\0')));
    api("GDI32", "GetObjectA", {n(colour ? colour : mask), n(24), ref_to(bm)});
    const std::string o = bm->value.as_str();
    // GetIconInfo makes new bitmaps at every call, so without these deletions each size check
    // would leave one or two behind and the test would miss its baseline.
    api("GDI32", "DeleteObject", {n(mask)});
    if (colour) api("GDI32", "DeleteObject", {n(colour)});
    const int w = static_cast<int>(read_u32(o, 4)), h = static_cast<int>(read_u32(o, 8));
    return {w, colour ? h : h / 2};
  }
  testing::TempDir dir_;
};

// --- LoadImageA ---------------------------------------------------------------------

TEST_F(IconTest, LoadImageFindsModuleResourcesByNumberAndName) {
  // "res.dll" and "RES" name the same module, as the cases below show by finding both icon 7 and
  // "Main" through one handle. An empty string is the answer for success; otherwise the text says
  // what was wrong.
  ASSERT_EQ(register_module_icon("res.dll", 7, multi()), "");
  ASSERT_EQ(register_module_icon("RES", "Main", icon24()), "");
  const uint32_t app = exe_module();
  ASSERT_EQ(register_module_icon(loaded_module_name(app), 1, icon1()), "");
  EXPECT_NE(register_module_icon("res.dll", 8, Bytes{0, 0, 1, 0}), "");  // not an icon file
  EXPECT_NE(register_module_icon("res.dll", uint16_t{0}, icon24()), "");
  const uint32_t res = module_handle("Res.DLL");
  ASSERT_EQ(handle_kind_of(res), HandleKind::Module);
  // Not loaded yet: its resources are not reached; loading runs no code.
  set_last_error(0);
  EXPECT_EQ(api("USER32", "LoadImageA", {n(res), n(7), n(1), n(32), n(32), n(0)}), 0);
  EXPECT_EQ(last_error(), win_error::invalid_handle);
  // A module that is known but not loaded has a handle inside the simulation, yet GetModuleHandleA
  // does not give it out. LoadLibraryA then returns the very handle seen before, and the icons
  // registered earlier become reachable through it.
  ASSERT_EQ(api("KERNEL32", "GetModuleHandleA", {s("res.dll")}), 0);
  ASSERT_EQ(api("KERNEL32", "LoadLibraryA", {s("res.dll")}), res);

  // One row is one LoadImageA call. A size of {0, 0} marks a call that must fail, and `error` is
  // looked at just then. Error 1814 is the system's code for a resource name that is not found, as
  // opposed to a bad handle or a bad argument.
  struct Case {
    const char* what;
    uint32_t module;
    // Either a number or a string, as in MAKEINTRESOURCE. A number has to fit in 16 bits and be
    // above 0, so 0x10007 is refused as a parameter and is not cut down to the existing id 7.
    Value id;
    int cx, cy;
    uint32_t flags;
    std::pair<int, int> size;  // {0, 0}: fails
    uint32_t error = 0;
  } cases[] = {
      {"a number, the exact entry", res, n(7), 32, 32, 0, {32, 32}},
      {"16 x 32 scales the best entry", res, n(7), 16, 32, 0, {16, 32}},
      {"0 x 0 is the chosen entry's own size", res, n(7), 0, 0, 0, {32, 32}},
      {"0 x 0 with LR_DEFAULTSIZE is the system's", app, n(1), 0, 0, 0x40, {32, 32}},
      {"a name in any case", res, s("mAIN"), 0, 0, 0, {16, 16}},
      {"#7 is the number 7", res, s("#7"), 20, 20, 0, {20, 20}},
      {"the own program", app, n(1), 16, 16, 0, {16, 16}},
      {"no such number", res, n(9), 32, 32, 0, {0, 0}, 1814},
      {"no such name", res, s("Other"), 32, 32, 0, {0, 0}, 1814},
      {"a resource of another module", app, n(7), 32, 32, 0, {0, 0}, 1814},
      {"module 0 loads no system icon", 0, n(7), 32, 32, 0, {0, 0}, win_error::invalid_handle},
      {"a number too large for an id", res, n(0x10007), 32, 32, 0, {0, 0}, win_error::invalid_parameter},
      {"id 0", res, n(0), 32, 32, 0, {0, 0}, win_error::invalid_parameter},
      {"a negative size", res, n(7), -1, 32, 0, {0, 0}, win_error::invalid_parameter},
      {"a size past 256", res, n(7), 257, 32, 0, {0, 0}, win_error::invalid_parameter},
      {"a flag not simulated", res, n(7), 32, 32, 0x8000, {0, 0}, win_error::invalid_flags},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, so that a code left by the case before cannot pass for the one expected
    // here.
    set_last_error(0);
    const int64_t h = api("USER32", "LoadImageA", {n(c.module), c.id, n(1), n(c.cx), n(c.cy), n(c.flags)});
    if (c.size.first == 0) {
      EXPECT_EQ(h, 0);
      EXPECT_EQ(last_error(), c.error);
      continue;
    }
    ASSERT_EQ(handle_kind_of(u(h)), HandleKind::Icon);
    EXPECT_EQ(icon_size(h), c.size);
    // Destroyed inside the loop: the answer 1 also proves that the call returned a live icon of
    // its own.
    EXPECT_EQ(api("USER32", "DestroyIcon", {n(h)}), 1);
  }
  // Only icons are loaded; a window handle is no module.
  EXPECT_EQ(api("USER32", "LoadImageA", {n(res), n(7), n(0), n(32), n(32), n(0)}), 0);
  auto c = canvas(4, 4);
  EXPECT_EQ(api("USER32", "LoadImageA", {n(c.first), n(7), n(1), n(32), n(32), n(0)}), 0);
  done(c);

  // The entry picked, then scaled: the nearest, the smaller of two as near;
  // 28 x 28 comes from the 32 x 32 entry (blue on the left), 20 and 24 from the
  // 16 x 16 one (red).
  auto pixel = [&](int side, int x) {
    // Reads from the first stored row. Both images of multi() have identical rows, so the column
    // alone decides the colour. The distances for side 28 are 12 and 4, so the larger entry wins;
    // for 24 they are 8 and 8, and the smaller does; for 20 they are 4 and 12.
    const int64_t h = api("USER32", "LoadImageA", {n(res), n(7), n(1), n(side), n(side), n(0)});
    // The top byte is dropped because it is not part of the colour being compared.
    const uint32_t p = icon_image(u(h))->pixels[static_cast<size_t>(x)] & 0xFFFFFF;
    api("USER32", "DestroyIcon", {n(h)});
    return p;
  };
  EXPECT_EQ(pixel(28, 0), 0x0000FFu);
  EXPECT_EQ(pixel(28, 27), 0x0080FFu);
  EXPECT_EQ(pixel(24, 0), 0xFF0000u);
  EXPECT_EQ(pixel(20, 19), 0xFF0000u);
  // The module stays known for the whole run, so the load has to be undone. Otherwise a repeat of
  // this test would find it loaded and fail at the checks made before LoadLibraryA.
  EXPECT_EQ(api("KERNEL32", "FreeLibrary", {n(res)}), 1);
}

TEST_F(IconTest, LoadImageReadsIconFilesWhateverTheModule) {
  const std::string good = file("good.ico", icon24());
  Bytes cut = icon24();
  // In an icon image the mask comes last, here 16 rows of 4 bytes, 64 in all. Cutting 40 bytes
  // leaves the header, the directory and the colours whole and ends the file inside the mask,
  // which must still be refused as invalid data and not loaded in part.
  cut.resize(cut.size() - 40);
  const std::string broken = file("cut.ico", cut);
  const std::string empty = file("empty.ico", {});
  // As in the test above, {0, 0} marks a call that must fail. Error 2 is a file not found and 13
  // is invalid data, so a missing file and a damaged one can be told apart by the script.
  struct Case {
    const char* what;
    Value module;
    Value name;
    int cx, cy;
    std::pair<int, int> size;
    uint32_t error = 0;
  } cases[] = {
      {"the module is not looked at", n(12345), s(good), 16, 16, {16, 16}},
      {"upscaled", n(0), s(good), 32, 32, {32, 32}},
      {"the file's own size", n(0), s(good), 0, 0, {16, 16}},
      {"a name ends at its zero byte", n(0), s(good + std::string("\0junk", 5)), 16, 16, {16, 16}},
      {"backslashes are separators", n(0), s(dir_.path() + "\\good.ico"), 16, 16, {16, 16}},
      {"a missing file", n(0), s(dir_ / "none.ico"), 16, 16, {0, 0}, 2},
      {"a cut file", n(0), s(broken), 16, 16, {0, 0}, 13},
      {"an empty file", n(0), s(empty), 16, 16, {0, 0}, 13},
      {"an empty name", n(0), s(""), 16, 16, {0, 0}, win_error::invalid_name},
      {"a number is no file name", n(0), n(7), 16, 16, {0, 0}, win_error::invalid_parameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_last_error(0);
    const int64_t h = api("USER32", "LoadImageA", {c.module, c.name, n(1), n(c.cx), n(c.cy), n(16)});
    if (c.size.first == 0) {
      EXPECT_EQ(h, 0);
      EXPECT_EQ(last_error(), c.error);
      continue;
    }
    EXPECT_EQ(icon_size(h), c.size);
    EXPECT_EQ(api("USER32", "DestroyIcon", {n(h)}), 1);
  }
  // What the file holds, pixel for pixel, at its own size.
  const int64_t h = load_file(good, 16, 16);
  std::vector<ico::IconImage> images;
  // The same bytes are parsed directly with the icon reader. At its own size an icon must reach
  // the handle table unscaled and with its mask unchanged, so both arrays have to be equal element
  // by element.
  ASSERT_EQ(ico::read_icon(icon24(), &images), "");
  EXPECT_EQ(icon_image(u(h))->pixels, images[0].pixels);
  EXPECT_EQ(icon_image(u(h))->mask, images[0].mask);
  api("USER32", "DestroyIcon", {n(h)});
}

// --- CopyIcon, DestroyIcon, GetIconInfo ---------------------------------------------------

TEST_F(IconTest, CopiesAreIndependentAndEachIsDestroyedOnce) {
  const int64_t a = load_file(file("a.ico", icon24()), 16, 16);
  const int64_t b = api("USER32", "CopyIcon", {n(a)});
  ASSERT_EQ(handle_kind_of(u(b)), HandleKind::Icon);
  EXPECT_NE(a, b);
  // The original and the copy count as two separate live icons. That is what lets either be
  // destroyed without touching the other.
  EXPECT_EQ(live_handles(HandleKind::Icon), baseline_[static_cast<size_t>(HandleKind::Icon)] + 2);
  EXPECT_EQ(api("USER32", "DestroyIcon", {n(a)}), 1);
  set_last_error(0);
  EXPECT_EQ(api("USER32", "DestroyIcon", {n(a)}), 0);  // the second release fails
  EXPECT_EQ(last_error(), win_error::invalid_handle);
  EXPECT_EQ(api("USER32", "CopyIcon", {n(a)}), 0);  // nor copies a stale one
  EXPECT_EQ(icon_size(b), (std::pair{16, 16}));  // the copy lives on
  auto c = canvas(20, 20);
  EXPECT_EQ(api("USER32", "DrawIconEx", {n(c.second), n(0), n(0), n(b), n(0), n(0), n(0), n(0), n(3)}), 1);
  // Other kinds of handle are no icons.
  for (int64_t other : {int64_t{0}, c.second, int64_t{c.first}, int64_t{0x30000}})
    EXPECT_EQ(api("USER32", "DestroyIcon", {n(other)}), 0) << other;
  done(c);
  EXPECT_EQ(api("USER32", "DestroyIcon", {n(b)}), 1);
}

TEST_F(IconTest, GetIconInfoMakesTwoNewBitmapsTheCallerDeletes) {
  const int64_t colour_icon = load_file(file("c.ico", icon24()), 16, 16);
  const int64_t mono_icon = load_file(file("m.ico", icon1()), 16, 16);
  // Counted after both icons are loaded, so the differences below come from GetIconInfo alone.
  const int bitmaps = live_handles(HandleKind::Bitmap);
  // The two kinds of icon give different answers: a colour icon has two bitmaps of its own size, a
  // monochrome one a single mask of double height and a colour handle of 0.
  struct Case {
    int64_t icon;
    bool mono;
  } cases[] = {{colour_icon, false}, {mono_icon, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mono ? "monochrome" : "colour");
    // 24 bytes: the tail past the 20 of ICONINFO stays as it was.
    auto info = make<Cell>(Value::str(std::string(20, '\0') + "tail"));
    ASSERT_EQ(api("USER32", "GetIconInfo", {n(c.icon), ref_to(info)}), 1);
    const std::string b = info->value.as_str();
    EXPECT_EQ(b.substr(20), "tail");
    EXPECT_EQ(read_u32(b, 0), 1u);  // an icon
    EXPECT_EQ(read_u32(b, 4), 8u);  // the hotspot in the middle
    EXPECT_EQ(read_u32(b, 8), 8u);
    const uint32_t mask = read_u32(b, 12), colour = read_u32(b, 16);
    EXPECT_EQ(handle_kind_of(mask), HandleKind::Bitmap);
    EXPECT_EQ(colour == 0, c.mono);
    EXPECT_EQ(live_handles(HandleKind::Bitmap), bitmaps + (c.mono ? 1 : 2));  // until deleted, they leak
    auto bm = make<Cell>(Value::str(std::string(24, '\0')));
    ASSERT_EQ(api("GDI32", "GetObjectA", {n(mask), n(24), ref_to(bm)}), 24);
    EXPECT_EQ(read_u32(bm->value.as_str(), 4), 16u);
    EXPECT_EQ(read_u32(bm->value.as_str(), 8), c.mono ? 32u : 16u);  // a monochrome mask holds the XOR bits below
    EXPECT_EQ(read_u16(bm->value.as_str(), 18), 1);
    // Mask set is white; the monochrome icon's lower half is its colour.
    auto mpix = bitmap_surface(mask);
    // Pixel (0, 0) is masked in both icons: in the transparent corner of the one, in the frame of
    // the other.
    EXPECT_EQ(mpix->at(0, 0), 0xFFFFFFu);
    if (c.mono) {
      EXPECT_EQ(mpix->at(5, 5), 0u);
      EXPECT_EQ(mpix->at(2, 16 + 1), 0xFFFFFFu);  // the XOR bits: (2 / 2 + 1 / 2) % 2 is white
      EXPECT_EQ(mpix->at(3, 16 + 3), 0u);
    } else {
      ASSERT_EQ(api("GDI32", "GetObjectA", {n(colour), n(24), ref_to(bm)}), 24);
      EXPECT_EQ(read_u32(bm->value.as_str(), 8), 16u);
      EXPECT_EQ(read_u16(bm->value.as_str(), 18), 32);
      EXPECT_EQ(bitmap_surface(colour)->at(5, 1), 0x4B0F34u);  // x 5, y 1: (75, 15, (5 ^ 1) * 13)
      EXPECT_EQ(api("GDI32", "DeleteObject", {n(colour)}), 1);
    }
    EXPECT_EQ(api("GDI32", "DeleteObject", {n(mask)}), 1);
    EXPECT_EQ(live_handles(HandleKind::Bitmap), bitmaps);
  }
  // Bad calls write nothing and make no bitmap.
  auto shortbuf = make<Cell>(Value::str(std::string(12, 'x')));
  // Twelve bytes cannot hold the 20 of ICONINFO. The length has to be checked before any bitmap is
  // made, because a handle that could not be written back could never be deleted by the caller;
  // the count at the end of the test shows that none was left.
  EXPECT_EQ(api("USER32", "GetIconInfo", {n(colour_icon), ref_to(shortbuf)}), 0);
  EXPECT_EQ(shortbuf->value.as_str(), std::string(12, 'x'));
  auto info = make<Cell>(Value::str(std::string(20, 'x')));
  api("USER32", "DestroyIcon", {n(mono_icon)});
  EXPECT_EQ(api("USER32", "GetIconInfo", {n(mono_icon), ref_to(info)}), 0);  // stale
  EXPECT_EQ(api("USER32", "GetIconInfo", {n(colour_icon), n(0)}), 0);
  EXPECT_EQ(live_handles(HandleKind::Bitmap), bitmaps);
  api("USER32", "DestroyIcon", {n(colour_icon)});
}

// --- Drawing -------------------------------------------------------------------------

TEST_F(IconTest, DrawIconExMasksXorsAndBlends) {
  const int64_t i24 = load_file(file("c.ico", icon24()), 16, 16);
  const int64_t i32 = load_file(file("a.ico", icon32()), 16, 16);
  auto c = canvas(40, 40);
  // A reference to the live surface, so each draw is visible through it at once. The copy named
  // `before` further down is what makes a later comparison mean something.
  const Surface& got = *window_surface(c.first);
  // Draws on the first canvas alone. A width and height of 0 mean the icon's own size, and flags 3
  // is DI_NORMAL, mask and image together.
  auto draw = [&](int64_t icon, int x, int y, int w, int h, uint32_t flags) {
    return api("USER32", "DrawIconEx", {n(c.second), n(x), n(y), n(icon), n(w), n(h), n(0), n(0), n(flags)});
  };
  ASSERT_EQ(draw(i24, 2, 3, 0, 0, 3), 1);
  EXPECT_EQ(got.at(2, 3), kBackground);                    // under the mask, black: transparent
  EXPECT_EQ(got.at(2 + 7, 3 + 7), kBackground ^ 0xFFFFFF);  // under the mask, white: inverted
  EXPECT_EQ(got.at(2 + 3, 3 + 4), 0x2D3C5Bu);              // (45, 60, (3 ^ 4) * 13)
  EXPECT_EQ(got.at(1, 3), kBackground);                    // nothing outside
  EXPECT_EQ(got.at(2 + 16, 3), kBackground);

  // Blending: alpha 0x80 over the background, each channel (s a + d (255 - a) + 127) / 255.
  ASSERT_EQ(draw(i32, 20, 0, 0, 0, 3), 1);
  // Adding 127 before the division rounds to the nearest value. For 0x4020BF at alpha 0x80 over
  // 0x00A040, red is (64 * 128 + 0 + 127) / 255 = 32, green (32 * 128 + 160 * 127 + 127) / 255 =
  // 96 and blue 128, so 0x206080 is expected.
  auto blend = [](uint32_t s, uint32_t d, uint32_t a) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8)
      out |= ((((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255) << sh;
    return out;
  };
  const int y80 = 7;  // 7 * 5 / 16 == 2: the 0x80 band
  EXPECT_EQ(got.at(20 + 4, y80), blend(0x4020BF, kBackground, 0x80));
  EXPECT_EQ(got.at(20 + 4, 15), 0x4020BFu);  // opaque
  EXPECT_EQ(got.at(20 + 4, 0), kBackground);  // alpha 0

  // Scaled twice as large: each source pixel becomes a 2 x 2 block.
  ASSERT_EQ(draw(i24, 0, 20, 32, 32, 3), 1);
  // The icon starts at row 20, so target pixel (6, 28) is 6 / 2 = 3 across and 8 / 2 = 4 down in
  // the source. The lower rows run to 52, past the 40 of the surface, and are cut off.
  EXPECT_EQ(got.at(6, 20 + 8), got.at(7, 20 + 8));
  EXPECT_EQ(got.at(6, 20 + 8), 0x2D3C5Bu);  // x 3, y 4 of the icon

  // DI_MASK alone copies the mask (white where set); DI_IMAGE alone the colour.
  auto c2 = canvas(20, 20);
  const Surface& s2 = *window_surface(c2.first);
  // These two draws copy without looking at what is under them, so they need no particular
  // background. The second covers the first completely, which is why each is checked before the
  // next is made.
  EXPECT_EQ(api("USER32", "DrawIconEx", {n(c2.second), n(0), n(0), n(i24), n(0), n(0), n(0), n(0), n(1)}), 1);
  EXPECT_EQ(s2.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(s2.at(3, 4), 0u);
  EXPECT_EQ(api("USER32", "DrawIconEx", {n(c2.second), n(0), n(0), n(i24), n(0), n(0), n(0), n(0), n(2)}), 1);
  EXPECT_EQ(s2.at(0, 0), 0u);
  EXPECT_EQ(s2.at(7, 7), 0xFFFFFFu);

  // Drawn partly off the surface: clipped.
  EXPECT_EQ(draw(i24, -8, 36, 0, 0, 3), 1);

  // Bad calls draw nothing.
  const Surface before = got;
  // Each row has one thing wrong and expects its own error code. Flag value 0x23 contains the
  // valid 3, so the extra bit alone must be enough to refuse the call.
  struct Bad {
    const char* what;
    int64_t dc, icon, w, h, brush, flags;
    uint32_t error;
  } bad[] = {
      {"no flags", c.second, i24, 0, 0, 0, 0, win_error::invalid_parameter},
      {"unknown flags", c.second, i24, 0, 0, 0, 0x23, win_error::invalid_parameter},
      {"a flicker-free brush", c.second, i24, 0, 0, 0x70001, 3, win_error::invalid_parameter},
      {"a negative size", c.second, i24, -1, 4, 0, 3, win_error::invalid_parameter},
      {"a bitmap for an icon", c.second, 0x40001, 0, 0, 0, 3, win_error::invalid_handle},
      {"an icon for a DC", i24, i24, 0, 0, 0, 3, win_error::invalid_handle},
  };
  for (const Bad& b : bad) {
    set_last_error(0);
    // Aimed at (1, 1), well inside the canvas, so a call that drew before checking its arguments
    // would change the surface compared after the loop.
    EXPECT_EQ(api("USER32", "DrawIconEx", {n(b.dc), n(1), n(1), n(b.icon), n(b.w), n(b.h), n(0), n(b.brush), n(b.flags)}),
              0)
        << b.what;
    EXPECT_EQ(last_error(), b.error) << b.what;
  }
  EXPECT_EQ(got, before);
  check_surface(got, "draw-icon-ex");
  done(c2);
  done(c);
  api("USER32", "DestroyIcon", {n(i24)});
  api("USER32", "DestroyIcon", {n(i32)});
  // A stale icon draws nothing either.
  auto c3 = canvas(4, 4);
  EXPECT_EQ(api("USER32", "DrawIconEx", {n(c3.second), n(0), n(0), n(i24), n(0), n(0), n(0), n(0), n(3)}), 0);
  done(c3);
}

TEST_F(IconTest, DrawStateDisabledEmbossesTheInk) {
  const int64_t icon = load_file(file("c.ico", icon24()), 16, 16);
  auto c = canvas(30, 30);
  const Surface& got = *window_surface(c.first);
  // Flags 35 is 0x23: an icon, 3, drawn disabled, 0x20. The arguments after the icon are an unused
  // value, the position (4, 4) and the size 16 x 16.
  ASSERT_EQ(api("USER32", "DrawStateA", {n(c.second), n(0), n(0), n(icon), n(0), n(4), n(4), n(16), n(16), n(35)}), 1);
  // System colours are not stored in the form of the surface's pixels, so they go through pixel_of
  // before being compared.
  const uint32_t light = raster::pixel_of(sys_colors()[raster::sys::btn_highlight]);
  const uint32_t shadow = raster::pixel_of(sys_colors()[raster::sys::btn_shadow]);
  // Only the background and the two 3D colours, the shadow where the icon has
  // ink, the highlight peeking out one pixel right and down.
  for (uint32_t p : got.pixels()) EXPECT_TRUE(p == kBackground || p == light || p == shadow) << std::hex << p;
  EXPECT_EQ(got.at(4 + 3, 4 + 4), shadow);
  EXPECT_EQ(got.at(4 + 16, 4 + 16), light);  // the last ink pixel's highlight, past the rectangle
  EXPECT_EQ(got.at(4, 4), kBackground);      // the transparent corner has no ink
  // The diagonal inverts white to black on white: ink.
  EXPECT_EQ(got.at(4 + 8, 4 + 8), shadow);
  check_surface(got, "draw-state");

  // DSS_NORMAL draws as DrawIconEx does.
  auto c2 = canvas(30, 30);
  auto c3 = canvas(30, 30);
  // The 3 in these two calls means different things: DST_ICON with the normal state for
  // DrawStateA, mask plus image for DrawIconEx. Both leave the size at 0 and so draw the icon at
  // its own size at (2, 3).
  api("USER32", "DrawStateA", {n(c2.second), n(0), n(0), n(icon), n(0), n(2), n(3), n(0), n(0), n(3)});
  api("USER32", "DrawIconEx", {n(c3.second), n(2), n(3), n(icon), n(0), n(0), n(0), n(0), n(3)});
  EXPECT_EQ(*window_surface(c2.first), *window_surface(c3.first));

  // The refusals are checked on the canvas that already holds the embossed icon, so overdrawing
  // and erasing would both be noticed. An output function is refused for being non-zero; the
  // address is not a real one.
  struct Bad {
    const char* what;
    int64_t dc, fn, icon, flags;
    uint32_t error;
  } bad[] = {
      {"text is not simulated", c.second, 0, icon, 1, win_error::invalid_parameter},
      {"a bitmap is not simulated", c.second, 0, icon, 4, win_error::invalid_parameter},
      {"DSS_MONO is not simulated", c.second, 0, icon, 0x83, win_error::invalid_parameter},
      {"an output function is never called", c.second, 0x401000, icon, 35, win_error::invalid_parameter},
      {"a stale DC", 0x20000, 0, icon, 35, win_error::invalid_handle},
      {"a DC for an icon", c.second, 0, c.second, 35, win_error::invalid_handle},
  };
  const Surface before = got;
  for (const Bad& b : bad) {
    set_last_error(0);
    EXPECT_EQ(api("USER32", "DrawStateA", {n(b.dc), n(0), n(b.fn), n(b.icon), n(0), n(0), n(0), n(0), n(0), n(b.flags)}),
              0)
        << b.what;
    EXPECT_EQ(last_error(), b.error) << b.what;
  }
  EXPECT_EQ(got, before);
  done(c);
  done(c2);
  done(c3);
  api("USER32", "DestroyIcon", {n(icon)});
}

// A presentation space's transform on the DC: the icon fills the mapped
// rectangle, upright, as the other painting entries map theirs.
TEST_F(IconTest, DrawingFollowsTheDcsTransform) {
  const int64_t icon = load_file(file("c.ico", icon24()), 16, 16);
  auto c = canvas(40, 40);
  const Surface& got = *window_surface(c.first);
  // Twice as large, y upward from the bottom row 39.
  ASSERT_TRUE(set_dc_transform(u(c.second), DcTransform{2, 2, 10, 39, true}));
  // The logical size 8 x 8 is chosen so that the doubled rectangle is exactly the icon's 16 x 16,
  // columns 10-25 and rows 23-38. No scaling takes place, and a single pixel can be checked. With
  // y pointing upward the icon must still not be turned over.
  EXPECT_EQ(api("USER32", "DrawIconEx", {n(c.second), n(0), n(0), n(icon), n(8), n(8), n(0), n(0), n(3)}), 1);
  EXPECT_EQ(got.at(10 + 3, 23 + 4), 0x2D3C5Bu);  // x 3, y 4 of the icon: (0, 0) maps to (10, 39), (8, 8) to (26, 23)
  // The right edge, column 26, is outside the rectangle, and so is row 22 above it; the next two
  // checks catch a mapping that is one pixel off.
  EXPECT_EQ(got.at(26, 30), kBackground);
  EXPECT_EQ(got.at(12, 22), kBackground);
  // DrawStateA puts the icon at its own size at the mapped rectangle's top-left.
  raster::fill_rect(*window_surface(c.first), {0, 0, 40, 40}, kBackground);
  EXPECT_EQ(api("USER32", "DrawStateA", {n(c.second), n(0), n(0), n(icon), n(0), n(0), n(8), n(8), n(8), n(3)}), 1);
  EXPECT_EQ(got.at(10 + 3, 7 + 4), 0x2D3C5Bu);  // (0, 8) maps to (10, 23), (8, 16) to (26, 7)
  // A transform that maps to nothing draws nothing.
  raster::fill_rect(*window_surface(c.first), {0, 0, 40, 40}, kBackground);
  // With both scales 0 the rectangle has no area. The call still succeeds, and the 0 x 0 size,
  // which otherwise means the icon's own, must not bring the icon back.
  ASSERT_TRUE(set_dc_transform(u(c.second), DcTransform{0, 0, 5, 5, false}));
  EXPECT_EQ(api("USER32", "DrawIconEx", {n(c.second), n(0), n(0), n(icon), n(0), n(0), n(0), n(0), n(3)}), 1);
  for (uint32_t p : got.pixels()) ASSERT_EQ(p, kBackground);
  check_surface(got, "transform");
  done(c);
  api("USER32", "DestroyIcon", {n(icon)});
}

// The drawn icons side by side, as a picture to look at: normal, scaled,
// disabled, for the colour, alpha and monochrome icons.
TEST_F(IconTest, APictureOfDrawnIcons) {
  const int64_t icons[] = {load_file(file("c.ico", icon24()), 16, 16), load_file(file("a.ico", icon32()), 16, 16),
                           load_file(file("m.ico", icon1()), 16, 16), load_file(file("p.ico", paletted(4)), 16, 16)};
  // One column of 44 pixels for each icon. The widest drawing, 36 pixels from x 4, ends at 40, and
  // the rows start at 4, 40 and 84, so that no drawing reaches its neighbour.
  auto c = canvas(4 * 44, 3 * 40);
  for (int i = 0; i < 4; ++i) {
    const int x = i * 44 + 4;
    EXPECT_EQ(api("USER32", "DrawIconEx", {n(c.second), n(x), n(4), n(icons[i]), n(0), n(0), n(0), n(0), n(3)}), 1);
    EXPECT_EQ(api("USER32", "DrawIconEx", {n(c.second), n(x), n(40), n(icons[i]), n(36), n(30), n(0), n(0), n(3)}), 1);
    EXPECT_EQ(api("USER32", "DrawStateA", {n(c.second), n(0), n(0), n(icons[i]), n(0), n(x), n(84), n(0), n(0), n(35)}),
              1);
  }
  const Surface& got = *window_surface(c.first);
  // A single pixel is enough here to notice that nothing was drawn; exact pixels are the business
  // of the other tests.
  EXPECT_NE(got.at(4 + 3, 4 + 4), kBackground);
  if (const char* out = std::getenv("CVN_ICON_PICTURE")) {  // four times as large, for a person to look at
    // Each pixel becomes a 4 x 4 block by integer division, so target columns 0 to 3 all read
    // source column 0 and nothing is smoothed.
    auto big = Surface::create(got.width() * 4, got.height() * 4);
    for (int y = 0; y < big->height(); ++y)
      for (int x = 0; x < big->width(); ++x) big->set(x, y, got.at(x / 4, y / 4));
    raster::write_png(*big, out);
  }
  check_surface(got, "icons");
  done(c);
  for (int64_t i : icons) api("USER32", "DestroyIcon", {n(i)});
}

// --- OLE pictures ------------------------------------------------------------------------

TEST_F(IconTest, OleCreatePictureIndirectChecksWhatItIsGiven) {
  const int64_t icon = load_file(file("c.ico", icon24()), 16, 16);
  auto c = canvas(4, 4);
  // The unusual size 5 x 3 gives the bitmap picture a width and a height that cannot be mistaken
  // for each other or for the icon's.
  const int64_t bmp = api("GDI32", "CreateCompatibleBitmap", {n(c.second), n(5), n(3)});
  // `out` says whether a place for the answer is passed. A stated size of 8 ends before the handle
  // at byte 8, and 24 claims more than the 20 bytes given; both must be refused before the handle
  // is used.
  struct Case {
    const char* what;
    Value desc, riid;
    bool out;
    uint32_t result;
  } cases[] = {
      {"an icon picture", s(pictdesc(20, 3, u(icon))), s(iid_dispatch()), true, kSOk},
      {"a bitmap picture", s(pictdesc(20, 1, u(bmp))), s(iid_dispatch()), true, kSOk},
      {"no place for the answer", s(pictdesc(20, 3, u(icon))), s(iid_dispatch()), false, kEPointer},
      {"no description", n(0), s(iid_dispatch()), true, kEInvalidArg},
      {"a short description", s(pictdesc(20, 3, u(icon)).substr(0, 6)), s(iid_dispatch()), true, kEInvalidArg},
      {"a size larger than the record", s(pictdesc(24, 3, u(icon))), s(iid_dispatch()), true, kEInvalidArg},
      {"a size too small for an icon", s(pictdesc(8, 3, u(icon))), s(iid_dispatch()), true, kEInvalidArg},
      {"an unknown type", s(pictdesc(20, 2, u(icon))), s(iid_dispatch()), true, kEInvalidArg},
      {"a stale icon", s(pictdesc(20, 3, 0x30000 | 0xFFFF)), s(iid_dispatch()), true, kEInvalidArg},
      {"a bitmap called an icon", s(pictdesc(20, 3, u(bmp))), s(iid_dispatch()), true, kEInvalidArg},
      {"a palette", s(pictdesc(20, 1, u(bmp), 5)), s(iid_dispatch()), true, kEInvalidArg},
      {"an unknown interface", s(pictdesc(20, 3, u(icon))), s(std::string(16, '\x11')), true, kENoInterface},
      {"a short interface id", s(pictdesc(20, 3, u(icon))), s(iid_dispatch().substr(0, 8)), true, kEInvalidArg},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Starts at 77 so that a failing call is seen to write 0 and not merely to leave the place
    // alone.
    auto out = make<Cell>(Value::integer(77));
    const int64_t hr = api("OLEAUT32", "OleCreatePictureIndirect", {k.desc, k.riid, Value::logical(false),
                                                                      k.out ? ref_to(out) : n(0)});
    EXPECT_EQ(u(hr), k.result);
    if (!k.out) continue;
    const uint32_t token = u(out->value.as_int());
    if (k.result != kSOk) {
      EXPECT_EQ(token, 0u);
      continue;
    }
    EXPECT_EQ(handle_kind_of(token), HandleKind::Interface);
    const auto info = picture_info(token);
    ASSERT_TRUE(info);
    // The logical false passed as the third argument arrives here: this picture must leave its
    // handle alone when it is released.
    EXPECT_FALSE(info->own);
    // Properties by name, in any case; sizes in HIMETRIC at 96 pixels an inch.
    auto object = com_object(token);
    auto read = [&](std::string_view name) { return com_get(*object, name, {}); };
    EXPECT_EQ(read("type")->value.as_int(), info->type);
    EXPECT_EQ(read("HANDLE")->value.as_int(), info->handle);
    // HIMETRIC is a hundredth of a millimetre, 2540 to the inch. So 16 pixels give 16 * 2540 / 96
    // = 423, 5 give 132 and 3 give 79, each rounded.
    EXPECT_EQ(read("Width")->value.as_int(), info->type == 3 ? 423 : 132);  // 16 or 5 pixels
    EXPECT_EQ(read("Height")->value.as_int(), info->type == 3 ? 423 : 79);
    // A name the picture does not offer as a property yields no value, which a caller can tell
    // from a property that is 0.
    EXPECT_FALSE(read("Render"));
    EXPECT_EQ(com_release(token), 0u);
  }
  // Not owned: the handles live on after the pictures.
  EXPECT_EQ(api("USER32", "DestroyIcon", {n(icon)}), 1);
  EXPECT_EQ(api("GDI32", "DeleteObject", {n(bmp)}), 1);
  done(c);
}

TEST_F(IconTest, AnOwningPictureDestroysItsIconWithTheLastReference) {
  const int64_t icon = load_file(file("c.ico", icon24()), 16, 16);
  auto out = make<Cell>(Value::integer(0));
  ASSERT_EQ(api("OLEAUT32", "OleCreatePictureIndirect",
                {s(pictdesc(20, 3, u(icon))), s(iid_dispatch()), Value::logical(true), ref_to(out)}),
            0);
  const uint32_t token = u(out->value.as_int());
  // A new picture starts with one reference, held by the caller. The icon has to outlive the first
  // release and go with the second; the picture now owns it, so the test has no icon left to
  // destroy.
  EXPECT_EQ(com_ref_count(token), 1u);
  EXPECT_EQ(com_add_ref(token), 2u);
  EXPECT_EQ(com_release(token), 1u);
  EXPECT_TRUE(icon_image(u(icon)));  // still alive
  EXPECT_EQ(com_release(token), 0u);
  EXPECT_FALSE(icon_image(u(icon)));  // destroyed with the picture
  EXPECT_EQ(api("USER32", "DestroyIcon", {n(icon)}), 0);
  EXPECT_EQ(com_release(token), 0u);  // a stale token counts nothing
  EXPECT_EQ(com_add_ref(token), 0u);
  EXPECT_FALSE(com_object(token));
}

TEST_F(IconTest, SavedPicturesReadBackPixelIdentical) {
  // The last case is loaded at 24 x 20 from a 16 x 16 file, so saving must keep the size and
  // pixels of the loaded icon, not those of the file it came from.
  struct Case {
    const char* what;
    Bytes file;
    int cx, cy;
  } cases[] = {
      {"24 bits with XOR pixels", icon24(), 16, 16},
      {"alpha", icon32(), 16, 16},
      {"monochrome", icon1(), 16, 16},
      {"8 bits, scaled at load", paletted(8), 24, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t first = load_file(file("in.ico", c.file), c.cx, c.cy);
    // The picture is given a copy because it owns its icon and destroys it on release. The first
    // icon stays alive for the comparison with what was saved.
    const int64_t copy = api("USER32", "CopyIcon", {n(first)});
    auto out = make<Cell>(Value::integer(0));
    ASSERT_EQ(api("OLEAUT32", "OleCreatePictureIndirect",
                  {s(pictdesc(20, 3, u(copy))), s(iid_dispatch()), Value::logical(true), ref_to(out)}),
              0);
    const uint32_t token = u(out->value.as_int());
    const std::string saved = dir_ / "out.ico";
    // The name is used again in each case. Without the removal a save that did nothing could go
    // unnoticed, and the file of the case before would be read back.
    std::filesystem::remove(saved);
    EXPECT_EQ(api("OLEAUT32", "OleSavePictureFile", {n(token), s(wide(saved))}), 0);
    com_release(token);
    // Loaded at 0 x 0 to get the size stored in the file. Asking for a size here would scale the
    // icon and hide a wrong one.
    const int64_t again = load_file(saved, 0, 0);
    ASSERT_NE(again, 0);
    EXPECT_EQ(icon_size(again), (std::pair{c.cx, c.cy}));
    EXPECT_EQ(icon_image(u(again)), icon_image(u(first)));
    // And they draw alike.
    auto a = canvas(30, 30), b = canvas(30, 30);
    api("USER32", "DrawIconEx", {n(a.second), n(1), n(1), n(first), n(0), n(0), n(0), n(0), n(3)});
    api("USER32", "DrawIconEx", {n(b.second), n(1), n(1), n(again), n(0), n(0), n(0), n(0), n(3)});
    EXPECT_EQ(*window_surface(a.first), *window_surface(b.first));
    done(a);
    done(b);
    api("USER32", "DestroyIcon", {n(first)});
    api("USER32", "DestroyIcon", {n(again)});
  }
}

TEST_F(IconTest, OleSavePictureFileRefusesBadNamesAndPictures) {
  const int64_t icon = load_file(file("c.ico", icon24()), 16, 16);
  auto out = make<Cell>(Value::integer(0));
  // Made without ownership, so that the test can destroy the icon itself later on while the
  // picture still refers to it.
  api("OLEAUT32", "OleCreatePictureIndirect",
      {s(pictdesc(20, 3, u(icon))), s(iid_dispatch()), Value::logical(false), ref_to(out)});
  const uint32_t token = u(out->value.as_int());
  auto c = canvas(4, 4);
  const int64_t bmp = api("GDI32", "CreateCompatibleBitmap", {n(c.second), n(5), n(3)});
  // This one owns its bitmap, so the release after the loop must delete it.
  api("OLEAUT32", "OleCreatePictureIndirect",
      {s(pictdesc(20, 1, u(bmp))), s(iid_dispatch()), Value::logical(true), ref_to(out)});
  const uint32_t bitmap_picture = u(out->value.as_int());
  const std::string target = dir_ / "x.ico";
  // Two ways a name can end badly: with both bytes of the terminator gone, or with one of them
  // left, which makes the length odd. Neither may be read past its end.
  std::string unterminated = wide(target);
  unterminated.resize(unterminated.size() - 2);
  std::string odd_wide = wide(target);
  odd_wide.pop_back();
  struct Case {
    const char* what;
    int64_t picture;
    Value name;
    uint32_t result;
  } cases[] = {
      {"an empty name", token, s(std::string(2, '\0')), kEInvalidArg},
      {"no bytes at all", token, s(""), kEInvalidArg},
      {"no name", token, n(0), kEInvalidArg},
      {"a name without its terminator", token, s(unterminated), kEInvalidArg},
      {"a name cut in the terminator", token, s(odd_wide), kEInvalidArg},
      {"a character ANSI has not", token, s(std::string("a\0\x3A\x26\0\0", 6)), kEInvalidArg},
      {"no picture", 0, s(wide(target)), kEPointer},
      {"an icon is no picture", icon, s(wide(target)), kEPointer},
      {"a bitmap picture is not saved", bitmap_picture, s(wide(target)), kENotImpl},
  };
  for (const Case& k : cases) {
    // The file's absence is checked after each refusal, so a call that creates the target first
    // and then finds its argument wrong fails here.
    EXPECT_EQ(u(api("OLEAUT32", "OleSavePictureFile", {n(k.picture), k.name})), k.result) << k.what;
    EXPECT_FALSE(std::filesystem::exists(target)) << k.what;
  }
  com_release(bitmap_picture);
  EXPECT_FALSE(bitmap_surface(u(bmp)));  // owned, so deleted
  // The picture's icon destroyed under it: nothing to save.
  api("USER32", "DestroyIcon", {n(icon)});
  // The picture is still live, so the answer is the general failure E_FAIL and not the pointer
  // error given for something that is no picture.
  EXPECT_EQ(u(api("OLEAUT32", "OleSavePictureFile", {n(token), s(wide(target))})), 0x80004005u);
  com_release(token);
  done(c);
}

// --- The peer oracle -----------------------------------------------------------------

TEST_F(IconTest, DrawingMatchesThePeerPixelForPixel) {
  // The process id keeps test runs that go on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "icon-oracle-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::map<std::string, Bytes> files = {{"i24.ico", icon24()},     {"i32.ico", icon32()},
                                              {"i4.ico", paletted(4)},   {"i8.ico", paletted(8)},
                                              {"i1.ico", icon1()},       {"multi.ico", multi()},
                                              {"i32c.ico", icon32_cutout()}, {"i32z.ico", icon32_no_alpha()}};
  for (const auto& [name, bytes] : files)
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // `lx` and `ly` are the size asked of LoadImageA, `w` and `h` the size asked of the drawing
  // call. The two scale separately: case 10 loads at 32 x 32 and draws at that size, case 8 loads
  // at 16 x 16 and is enlarged while drawing.
  struct Draw {
    const char* file;
    int lx, ly, x, y, w, h;
    uint32_t flags;
    bool state;  // DrawStateA rather than DrawIconEx
  };
  // The cases, ours and the peer's: the probe takes them from its command line.
  const std::map<int, Draw> ours = {
      {1, {"i24.ico", 16, 16, 3, 5, 0, 0, 3, false}},    {2, {"i4.ico", 16, 16, 3, 5, 0, 0, 3, false}},
      {3, {"i8.ico", 16, 16, 3, 5, 0, 0, 3, false}},     {4, {"i1.ico", 16, 16, 3, 5, 0, 0, 3, false}},
      {5, {"i32.ico", 16, 16, 3, 5, 0, 0, 3, false}},    {6, {"i24.ico", 16, 16, 3, 5, 0, 0, 1, false}},
      {7, {"i24.ico", 16, 16, 3, 5, 0, 0, 2, false}},    {8, {"i24.ico", 16, 16, 1, 2, 32, 32, 3, false}},
      {9, {"i24.ico", 16, 16, 4, 4, 32, 16, 3, false}},   {10, {"i24.ico", 32, 32, 2, 2, 0, 0, 3, false}},
      {11, {"i32.ico", 16, 16, 2, 3, 32, 32, 3, false}}, {12, {"multi.ico", 24, 24, 2, 2, 0, 0, 3, false}},
      {13, {"multi.ico", 16, 16, 2, 2, 0, 0, 3, false}}, {14, {"i1.ico", 16, 16, 1, 1, 32, 32, 3, false}},
      {15, {"i24.ico", 16, 16, -4, 30, 0, 0, 3, false}}, {16, {"multi.ico", 20, 20, 2, 2, 0, 0, 3, false}},
      {17, {"multi.ico", 28, 28, 2, 2, 0, 0, 3, false}}, {18, {"i32c.ico", 16, 16, 3, 5, 0, 0, 3, false}},
      {19, {"i32z.ico", 16, 16, 3, 5, 0, 0, 3, false}},  {29, {"i32c.ico", 16, 16, 4, 4, 0, 0, 35, true}},
      {30, {"i32z.ico", 16, 16, 4, 4, 0, 0, 35, true}},  {20, {"i24.ico", 16, 16, 4, 4, 0, 0, 35, true}},
      {21, {"i32.ico", 16, 16, 4, 4, 0, 0, 35, true}},   {22, {"i1.ico", 16, 16, 4, 4, 0, 0, 35, true}},
      {23, {"i4.ico", 16, 16, 4, 4, 0, 0, 35, true}},    {24, {"i24.ico", 16, 16, 4, 4, 30, 30, 35, true}},
      {25, {"i24.ico", 16, 16, 4, 4, 0, 0, 3, true}},    {26, {"i24.ico", 16, 16, 4, 4, 30, 24, 3, true}},
      {27, {"i24.ico", 16, 16, 4, 4, 8, 6, 35, true}},   {28, {"i24.ico", 16, 16, 4, 4, 8, 6, 3, true}},
      // Scaled by ratios that are not whole numbers, larger and smaller.
      {40, {"i24.ico", 16, 16, 1, 2, 37, 23, 3, false}}, {41, {"i24.ico", 16, 16, 4, 4, 11, 7, 3, false}},
      {42, {"i32.ico", 16, 16, 2, 3, 35, 30, 3, false}}, {43, {"i1.ico", 16, 16, 1, 1, 33, 31, 3, false}},
      {44, {"i8.ico", 16, 16, 3, 3, 13, 29, 3, false}},  {45, {"i24.ico", 27, 27, 2, 2, 0, 0, 3, false}},
      {46, {"i24.ico", 16, 16, 2, 2, 5, 3, 3, false}},
  };
  // Ten words for each case, in an order the probe must share. Case 8 becomes: 8 0 i24.ico 16 16 1
  // 2 32 32 3. Adding a field means changing the probe as well.
  std::vector<std::string> args;
  for (const auto& [id, d] : ours)
    for (const std::string& word :
         {std::to_string(id), std::string(d.state ? "1" : "0"), std::string(d.file), std::to_string(d.lx),
          std::to_string(d.ly), std::to_string(d.x), std::to_string(d.y), std::to_string(d.w), std::to_string(d.h),
          std::to_string(d.flags)})
      args.push_back(word);
  const testing::ProbeRun probe =
      testing::run_peer_probe(CVN_ORACLE_DIR "/icon_probe.c", "-lgdi32 -luser32", dir, args);
  // No usable peer is a reason to skip, not to fail. GTEST_SKIP leaves the function, so the
  // directory has to be removed before it.
  if (!probe.skip.empty()) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << probe.skip;
  }
  ASSERT_EQ(probe.error, "");

  // The canvas must have the size the probe draws on, because the pixels are compared as one flat
  // array with W as the row length.
  constexpr int W = 40, H = 40;
  for (const auto& [id, d] : ours) {
    SCOPED_TRACE("case " + std::to_string(id));
    // Each case sent has to come back. A probe that stopped half way would otherwise look like
    // agreement in the cases it left out.
    auto it = probe.cases.find(id);
    ASSERT_NE(it, probe.cases.end());
    // Loaded from the same file the probe read, so a difference comes from loading, scaling or
    // drawing and not from the input.
    const int64_t icon = load_file(dir + "/" + d.file, d.lx, d.ly);
    ASSERT_NE(icon, 0);
    auto c = canvas(W, H);
    if (d.state)
      api("USER32", "DrawStateA", {n(c.second), n(0), n(0), n(icon), n(0), n(d.x), n(d.y), n(d.w), n(d.h), n(d.flags)});
    else
      api("USER32", "DrawIconEx", {n(c.second), n(d.x), n(d.y), n(icon), n(d.w), n(d.h), n(0), n(0), n(d.flags)});
    const Surface& got = *window_surface(c.first);
    std::string diff;
    EXPECT_EQ(testing::probe_diff(it->second, got.pixels(), W, &diff), 0) << "pixels that differ from the peer:\n"
                                                                            << diff;
    // HasFailure() stays true after the first case that differs, so pictures of later cases are
    // written too, even where those agree.
    if (HasFailure()) raster::write_png(got, ::testing::TempDir() + "icon-oracle-" + std::to_string(id) + ".png");
    done(c);
    api("USER32", "DestroyIcon", {n(icon)});
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cvn::windows
