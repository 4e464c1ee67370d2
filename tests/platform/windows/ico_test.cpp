// Icon files made here: our writer's 32-bit and 1-bit entries read back
// pixel-identical; hand-built DIB entries at 4, 8 and 24 bits and PNG entries
// decode to the colours they hold; damaged files fail with a reason; the best
// entry for a size.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/ico.h"
#include "tests/support/icon_files.h"

namespace cvn::windows::ico {
namespace {

using testing::Bytes;
using testing::dib;
using testing::icon_file;
using testing::put16;
using testing::put32;
using testing::set32;

// A 32x32 colour icon: a gradient with a translucent band and a masked corner.
IconImage colour_icon() {
  IconImage im{32, 32, 32, {}, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool masked = x + y < 10;
      const uint32_t alpha = masked ? 0 : (y >= 12 && y < 16 ? 0x80 : 0xFF);
      im.pixels.push_back((alpha << 24) | (uint32_t(x * 8) << 16) | (uint32_t(y * 8) << 8) | uint32_t((x ^ y) & 0xFF));
      im.mask.push_back(masked);
    }
  return im;
}

// A 32x32 black-and-white icon: a checker of 4-pixel squares, a masked ring,
// and white pixels under the mask (the ones that invert the screen).
IconImage mono_icon() {
  IconImage im{32, 32, 1, {}, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool masked = x == 0 || y == 0 || x == 31 || y == 31;
      const bool white = ((x / 4) + (y / 4)) % 2 == 0;
      im.pixels.push_back((masked ? 0u : 0xFF000000u) | (white ? 0xFFFFFFu : 0u));
      im.mask.push_back(masked);
    }
  return im;
}

TEST(Ico, WrittenIconsReadBackPixelIdentical) {
  // The third is 256 wide, which the directory states as 0.
  const std::vector<IconImage> images = {colour_icon(), mono_icon(),
                                         IconImage{256, 1, 32, std::vector<uint32_t>(256, 0xFF123456),
                                                   std::vector<uint8_t>(256, 0)}};
  Bytes file;
  ASSERT_EQ(write_icon(images, &file), "");
  // The layout: directory, then per entry header, palette, colour rows, mask rows.
  const size_t mono_size = 40 + 8 + 4 * 32 + 4 * 32, colour_size = 40 + 32 * 32 * 4 + 4 * 32, wide_size = 40 + 1024 + 32;
  EXPECT_EQ(file.size(), 6 + 3 * 16 + colour_size + mono_size + wide_size);
  std::vector<IconEntry> entries;
  ASSERT_EQ(read_directory(file, &entries), "");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].bits, 32);
  EXPECT_EQ(entries[1].bits, 1);
  EXPECT_EQ(entries[2].width, 256);  // stated as 0
  EXPECT_EQ(entries[1].size, mono_size);
  // The DIB header states twice the height, for the colour and the mask rows.
  EXPECT_EQ(file[entries[1].offset + 8], 64);
  // Bottom-up: the last colour row of the mono entry is the icon's top row.
  const size_t top_row = entries[1].offset + 48 + 31 * 4;
  EXPECT_EQ(file[top_row], 0xF0);  // white, white, ... at x 0-3, black at x 4-7
  std::vector<IconImage> back;
  ASSERT_EQ(read_icon(file, &back), "");
  EXPECT_EQ(back, images);
  // As a cursor file the same directory states a hotspot, not bits.
  Bytes cursor = file;
  cursor[2] = 2;
  ASSERT_EQ(read_directory(cursor, &entries), "");
  EXPECT_EQ(entries[0].bits, 0);
  ASSERT_EQ(read_icon(cursor, &back), "");
  EXPECT_EQ(back, images);
}

// Colour without alpha is written as 24 bits and reads back as it was: the
// mask alone makes it transparent, a masked white inverts.
TEST(Ico, TwentyFourBitImagesKeepTheirMaskAndXorColours) {
  IconImage im{4, 2, 24, {}, {}};
  for (int i = 0; i < 8; ++i) {
    const bool masked = i == 0 || i == 5;
    im.pixels.push_back((masked ? 0u : 0xFF000000u) | (i == 5 ? 0xFFFFFFu : uint32_t(i * 0x112233)));
    im.mask.push_back(masked);
  }
  Bytes file;
  ASSERT_EQ(write_icon({im}, &file), "");
  EXPECT_EQ(file.size(), 6u + 16 + 40 + 12 * 2 + 4 * 2);  // 3 bytes a pixel, rows padded to 4
  std::vector<IconImage> back;
  ASSERT_EQ(read_icon(file, &back), "");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], im);
}

std::vector<uint32_t> ramp(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(uint32_t(i * 0x010203 + 0x102030) & 0xFFFFFF);
  return p;
}

TEST(Ico, PalettedAndTrueColourEntriesDecode) {
  struct Case {
    int bits;
    std::vector<uint32_t> palette;
    uint32_t (*index)(int, int);
  };
  const Case cases[] = {
      {4, ramp(16), [](int x, int y) { return uint32_t(x + y) % 16; }},
      {8, ramp(256), [](int x, int y) { return uint32_t(x * 16 + y) % 256; }},
      {8, ramp(20), [](int x, int y) { return uint32_t(x + y) % 20; }},  // a short palette
      {1, {0x000000, 0xFF8800}, [](int x, int y) { return uint32_t(x * y) % 2; }},
      {24, {}, [](int x, int y) { return uint32_t(x * 0x0F0000 + y * 0x000F00 + 0x42); }},
  };
  auto masked = [](int x, int y) { return x == y; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const Bytes file = icon_file({dib(16, 16, c.bits, c.palette, c.index, masked)}, 16);
    std::vector<IconImage> images;
    ASSERT_EQ(read_icon(file, &images), "");
    ASSERT_EQ(images.size(), 1u);
    const IconImage& im = images[0];
    EXPECT_EQ(im.bits, c.bits);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t rgb = c.bits == 24 ? c.index(x, y) : c.palette[c.index(x, y)];
        const bool m = masked(x, y);
        ASSERT_EQ(im.pixels[y * 16 + x], rgb | (m ? 0u : 0xFF000000u)) << x << "," << y;
        ASSERT_EQ(im.mask[y * 16 + x], m);
      }
  }
}

TEST(Ico, ThirtyTwoBitEntriesWithoutAlphaOrWithoutMask) {
  auto colour = [](int x, int y) { return uint32_t(x * 0x100000 + y * 0x1000 + 7); };  // alpha 0
  auto left = [](int x, int) { return x < 2; };
  std::vector<IconImage> images;
  ASSERT_EQ(read_icon(icon_file({dib(8, 8, 32, {}, colour, left)}, 8), &images), "");
  for (int x = 0; x < 8; ++x) EXPECT_EQ(images[0].pixels[x], colour(x, 0) | (x < 2 ? 0u : 0xFF000000u));
  EXPECT_EQ(images[0].bits, 24);  // drawn by its mask, as an icon made before alpha

  // Mask rows left out: the mask is where alpha is 0.
  auto with_alpha = [](int x, int y) { return (x < 3 ? 0u : 0xC0000000u) | uint32_t(y); };
  Bytes blob = dib(8, 8, 32, {}, with_alpha, left);
  blob.resize(40 + 8 * 8 * 4);
  ASSERT_EQ(read_icon(icon_file({blob}, 8), &images), "");
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(images[0].pixels[8 + x], with_alpha(x, 1));
    EXPECT_EQ(images[0].mask[8 + x], x < 3);
  }
}

// A PNG stream of `w` x 2 pixels made here; `rgba` holds 4 bytes per pixel, or
// 2 per pixel for 16-bit grey.
Bytes png(int w, int colour_type, int depth, const std::vector<uint8_t>& samples) {
  Bytes out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  png_set_write_fn(
      p, &out,
      [](png_structp s, png_bytep d, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(s));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(p, info, w, 2, depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  const size_t row = samples.size() / 2;
  for (int y = 0; y < 2; ++y) png_write_row(p, samples.data() + y * row);
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

TEST(Ico, PngEntriesDecodeWithTheirAlpha) {
  const Bytes rgba = png(3, PNG_COLOR_TYPE_RGBA, 8,
                         {10, 20, 30, 0, 40, 50, 60, 0x80, 70, 80, 90, 0xFF,  //
                          1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0});
  const Bytes grey16 = png(2, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x00, 0x00});
  struct Case {
    const Bytes* stream;
    int width;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
  } cases[] = {
      {&rgba, 3, {0x000A141E, 0x8028323C, 0xFF46505A, 0xFF010203, 0xFF040506, 0x00070809}, {1, 0, 0, 0, 0, 1}},
      {&grey16, 2, {0xFF121212, 0xFFABABAB, 0xFFFFFFFF, 0xFF000000}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Bytes file = icon_file({*c.stream}, c.width);
    std::vector<IconEntry> entries;
    ASSERT_EQ(read_directory(file, &entries), "");
    EXPECT_TRUE(entries[0].png);
    IconImage im;
    ASSERT_EQ(decode_entry(file, entries[0], &im), "");
    EXPECT_EQ(im.width, c.width);
    EXPECT_EQ(im.height, 2);
    EXPECT_EQ(im.pixels, c.pixels);
    EXPECT_EQ(im.mask, c.mask);
  }
}

TEST(Ico, DamagedFilesFailWithAReason) {
  Bytes good;
  ASSERT_EQ(write_icon({colour_icon()}, &good), "");
  const size_t dib_at = 22;  // the one entry's data
  Bytes four_bit = icon_file({dib(16, 16, 4, ramp(16), [](int, int) { return 3u; }, [](int, int) { return false; })}, 16);
  const Bytes whole_png = png(3, PNG_COLOR_TYPE_RGBA, 8, Bytes(24, 9));
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  };
  auto edit = [](Bytes b, auto f) {
    f(b);
    return b;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "shorter than an icon directory"},
      {"not an icon", edit(good, [](Bytes& b) { b[2] = 7; }), "not an icon"},
      {"no images", edit(good, [](Bytes& b) { b[4] = 0; }), "no images"},
      {"directory past the end", edit(Bytes(good.begin(), good.begin() + 22), [](Bytes& b) { b[4] = 2; }), "directory runs past the end"},
      {"too many images", edit(Bytes(6 + 16 * 300, 0), [](Bytes& b) { b[2] = 1, b[4] = 0x2C, b[5] = 1; }),
       "more than 256 images"},
      {"entry past the end", Bytes(good.begin(), good.end() - 1), "runs past the end of the file"},
      {"offset and size overflow", edit(good, [](Bytes& b) { set32(b, 18, 0xFFFFFFF0), set32(b, 14, 0x20); }),
       "runs past the end of the file"},
      {"empty entry", edit(good, [](Bytes& b) { set32(b, 14, 0); }), "entry is empty"},
      {"entry over the directory", edit(good, [](Bytes& b) { set32(b, 18, 2); }), "overlaps the directory"},
      {"short header", edit(good, [](Bytes& b) { set32(b, 14, 30); }), "header is cut short"},
      {"header larger than the entry", edit(good, [&](Bytes& b) { set32(b, dib_at, 0x10000); }), "header size"},
      {"zero width", edit(good, [&](Bytes& b) { set32(b, dib_at + 4, 0); }), "zero or larger than 256"},
      {"huge width", edit(good, [&](Bytes& b) { set32(b, dib_at + 4, 0x7FFFFFFF); }), "zero or larger than 256"},
      {"negative height", edit(good, [&](Bytes& b) { set32(b, dib_at + 8, 0xFFFFFFC0); }), "twice the icon's"},
      {"odd height", edit(good, [&](Bytes& b) { set32(b, dib_at + 8, 33); }), "twice the icon's"},
      {"huge height", edit(good, [&](Bytes& b) { set32(b, dib_at + 8, 0x7FFFFFFE); }), "zero or larger than 256"},
      {"16 bits", edit(good, [&](Bytes& b) { b[dib_at + 14] = 16; }), "16 bits per pixel"},
      {"compressed", edit(good, [&](Bytes& b) { b[dib_at + 16] = 1; }), "compressed"},
      {"colour rows cut", edit(good, [](Bytes& b) { set32(b, 14, 40 + 100); }), "colour rows run past"},
      {"palette over the bits", edit(four_bit, [&](Bytes& b) { set32(b, dib_at + 32, 17); }),
       "larger than the bits allow"},
      {"palette past the entry", edit(good, [&](Bytes& b) { set32(b, dib_at + 32, 0x40000000); }),
       "palette runs past"},
      {"mask rows cut", edit(four_bit, [](Bytes& b) { set32(b, 14, 40 + 64 + 128 + 10); }), "mask rows run past"},
      {"png cut", icon_file({Bytes(whole_png.begin(), whole_png.begin() + 40)}, 3), "bad PNG data"},
      {"png too wide", icon_file({png(300, PNG_COLOR_TYPE_GRAY, 8, Bytes(600, 1))}, 0), "larger than 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<IconImage> images(1);
    const std::string reason = read_icon(c.file, &images);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_TRUE(images.empty());
  }
}

TEST(Ico, WriterRefusesWhatItCannotWrite) {
  IconImage grey = mono_icon();
  grey.pixels[40] = 0xFF808080;
  IconImage short_pixels = colour_icon();
  short_pixels.pixels.pop_back();
  const struct {
    std::vector<IconImage> images;
    const char* reason;
  } cases[] = {
      {{}, "no images"},
      {{IconImage{0, 4, 32, {}, {}}}, "zero or larger than 256"},
      {{IconImage{257, 1, 32, std::vector<uint32_t>(257), {}}}, "zero or larger than 256"},
      {{short_pixels}, "do not match the size"},
      {{IconImage{2, 2, 8, std::vector<uint32_t>(4), {}}}, "only 32-, 24- and 1-bit"},
      {{colour_icon(), grey}, "image 2: a 1-bit image holds only black and white"},
  };
  for (const auto& c : cases) {
    Bytes file{1, 2, 3};
    const std::string reason = write_icon(c.images, &file);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_TRUE(file.empty());
  }
}

TEST(Ico, BestEntryForASize) {
  auto e = [](int side, int bits) { return IconEntry{side, side, bits, false, 0, 0}; };
  const std::vector<IconEntry> set = {e(16, 4), e(32, 8), e(32, 32), e(48, 32), e(256, 32), e(16, 32)};
  const struct {
    int side;
    int best;
  } cases[] = {
      {32, 2},   // the same size, most bits
      {16, 5},   // the same size, most bits, later in the file
      {28, 2},   // the nearest
      {20, 5},
      {24, 5},   // as near as 32: the smaller
      {64, 3},
      {300, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(best_entry(set, c.side, c.side), c.best) << c.side;
  EXPECT_EQ(best_entry({}, 32, 32), -1);
  EXPECT_EQ(best_entry({e(8, 1), e(4, 32)}, 32, 32), 0);  // the nearest before more bits
  EXPECT_EQ(best_entry({IconEntry{16, 48, 32, false, 0, 0}, e(32, 32)}, 16, 32), 0);  // both sides count
}

}  // namespace
}  // namespace cvn::windows::ico
