// BMP and PNG pictures from memory, every field checked before it is used.
#include "platform/gui/bitmap_file.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvn::gui {

namespace {

// Turns the bytes of a BMP or PNG file into a surface, or into nothing plus a reason.
// decode_picture chooses the decoder by the signature; the BMP one reads headers, masks, palette
// and rows itself, the PNG one hands the work to libpng. The small readers u32 and u16 take
// little-endian numbers and check no bounds, so the length test must come before each call. In the
// same way channel relies on masks that contiguous has already accepted.
uint32_t u32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t u16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Returns the empty result itself, so a decoder can leave with one return statement. why may be
// null when the caller wants no reason.
std::optional<raster::Surface> refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return std::nullopt;
}

// A channel under a bit-field mask, scaled to 8 bits.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  // Needed for the loop below too, which looks for the lowest set bit and would find none in an
  // empty mask.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t max = mask >> shift;
  // Scales so that a full field becomes 255. Under mask 0x7C00 the shift is 10 and max 31: a field
  // of 31 gives 255, one of 16 gives 131.
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

bool contiguous(uint32_t mask) {
  if (mask == 0) return true;
  while (!(mask & 1)) mask >>= 1;
  // Once shifted down, an unbroken run of ones shares no bit with itself plus one: 0x1F & 0x20 is
  // 0 and passes, 0x5 & 0x6 is 4 and is refused.
  return (mask & (mask + 1)) == 0;
}

std::optional<raster::Surface> decode_bmp(std::span<const uint8_t> f, std::string* why) {
  constexpr size_t kFileHeader = 14;
  // 26 bytes cover the file header and the smallest info header, enough for the two reads that
  // follow.
  if (f.size() < kFileHeader + 12) return refuse(why, "the file is shorter than its headers");
  const uint32_t bits_at = u32(f, 10);
  const uint32_t header = u32(f, kFileHeader);
  const bool core = header == 12;
  if (!core && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
    return refuse(why, "the header is of no known size");
  // Once this holds, fields inside the stated header can be read without further tests.
  if (f.size() < kFileHeader + header) return refuse(why, "the header runs past the file");
  const size_t h0 = kFileHeader;
  // The 12-byte header has unsigned 16-bit sizes, the others signed 32-bit ones, where a negative
  // height means that the top row comes first.
  const int64_t width = core ? u16(f, h0 + 4) : static_cast<int32_t>(u32(f, h0 + 4));
  const int64_t raw_height = core ? u16(f, h0 + 6) : static_cast<int32_t>(u32(f, h0 + 8));
  const int planes = u16(f, h0 + (core ? 8 : 12));
  const int bits = u16(f, h0 + (core ? 10 : 14));
  const uint32_t compression = core ? 0 : u32(f, h0 + 16);
  const bool top_down = raw_height < 0;
  // Done in 64 bits, since the lowest 32-bit value has no positive counterpart in 32 bits.
  const int64_t height = top_down ? -raw_height : raw_height;
  if (planes != 1) return refuse(why, "the planes are not 1");
  // The sides are limited before they are multiplied, so the area can't overflow.
  if (width <= 0 || height <= 0 || width > raster::kMaxSurfaceSide || height > raster::kMaxSurfaceSide ||
      width * height > raster::kMaxSurfacePixels)
    return refuse(why, "the size is zero or beyond the largest picture");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return refuse(why, "the bits per pixel are not 1, 4, 8, 16, 24 or 32");
  constexpr uint32_t kRgb = 0, kBitFields = 3;
  if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32)))
    return refuse(why, "the pixels are compressed");

  // Bit fields: after a 40-byte header, or inside a larger one.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == kBitFields) {
    const size_t at = h0 + 40;
    if (f.size() < at + 12) return refuse(why, "the bit fields run past the file");
    for (int i = 0; i < 3; ++i) masks[i] = u32(f, at + 4 * static_cast<size_t>(i));
    // Headers of 56 bytes or more hold the alpha mask right after the three colours, inside the
    // length already checked.
    if (header >= 56) masks[3] = u32(f, at + 12);
  } else if (bits == 16) {
    // Without bit fields a 16-bit pixel has five bits for each channel, and the top bit is unused.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    // masks[3] stays 0, so the fourth byte is ignored and the surface gets no alpha.
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  for (uint32_t m : masks)
    if (!contiguous(m)) return refuse(why, "a bit field is not contiguous");

  // The palette follows the header (and the bit fields of a 40-byte header).
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    const uint32_t used = core ? 0 : u32(f, h0 + 32);
    // A count of 0 means the full palette, 16 colours at 4 bits. A larger count than the depth can
    // address is cut to that number.
    const uint32_t count = used == 0 ? (1u << bits) : std::min<uint32_t>(used, 1u << bits);
    const size_t entry = core ? 3 : 4;
    const size_t at = h0 + header;
    if (at + count * entry > f.size()) return refuse(why, "the palette runs past the file");
    for (uint32_t i = 0; i < count; ++i) {
      const size_t p = at + i * entry;
      // Palette entries are stored blue, green, red.
      palette.push_back(raster::rgb_pixel(f[p + 2], f[p + 1], f[p]));
    }
  }
  // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 =
  // 4 words or 16 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first, otherwise the subtraction could wrap around and let a bad offset
  // through.
  if (bits_at > f.size() || stride * static_cast<uint64_t>(height) > f.size() - bits_at)
    return refuse(why, "the pixels run past the file");

  const bool alpha = bits == 32 && masks[3] != 0;
  auto out = raster::Surface::create(static_cast<int>(width), static_cast<int>(height), 0, alpha);
  if (!out) return refuse(why, "the size is beyond the largest picture");
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = f.data() + bits_at + row * stride;
    // Files normally start with the bottom row: of 3 rows, the first one read goes to y = 2.
    const int y = static_cast<int>(top_down ? row : height - 1 - row);
    for (int64_t x = 0; x < width; ++x) {
      uint32_t px = 0;
      if (bits <= 8) {
        const int64_t bit = x * bits;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 starts at bit
        // 12, which is byte 1 with shift 8 - 4 - 4 = 0, the low half.
        const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        px = index < palette.size() ? palette[index] : 0;  // past a short palette: black
      } else if (bits == 24) {
        px = raster::rgb_pixel(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
      } else {
        const uint32_t v = bits == 16 ? u16({src, static_cast<size_t>(stride)}, static_cast<size_t>(2 * x))
                                      : u32({src, static_cast<size_t>(stride)}, static_cast<size_t>(4 * x));
        px = raster::rgb_pixel(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
        if (alpha) px |= uint32_t{channel(v, masks[3])} << 24;
      }
      out->set(static_cast<int>(x), y, px);
    }
  }
  return out;
}

std::optional<raster::Surface> decode_png(std::span<const uint8_t> f, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng's simplified interface requires a zeroed structure with the version set before the
  // first call.
  image.version = PNG_IMAGE_VERSION;
  // Reads only the header, so an oversized picture is refused before memory for its pixels is
  // taken.
  if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) return refuse(why, "the PNG data is unreadable");
  if (image.width == 0 || image.height == 0 || image.width > raster::kMaxSurfaceSide ||
      image.height > raster::kMaxSurfaceSide || int64_t{image.width} * image.height > raster::kMaxSurfacePixels) {
    png_image_free(&image);
    return refuse(why, "the size is zero or beyond the largest picture");
  }
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer's size from the format.
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return refuse(why, "the PNG data is unreadable");
  }
  bool opaque = true;
  // Looks at each pixel's alpha byte. A PNG whose pixels are all opaque becomes a surface without
  // alpha, so Draw copies it instead of blending.
  for (size_t i = 3; i < pixels.size(); i += 4) opaque &= pixels[i] == 0xFF;
  auto out = raster::Surface::create(static_cast<int>(image.width), static_cast<int>(image.height), 0, !opaque);
  for (size_t i = 0; i < out->pixels().size(); ++i) {
    const uint8_t* p = &pixels[4 * i];
    const uint32_t rgb = raster::rgb_pixel(p[2], p[1], p[0]);
    out->pixels()[i] = opaque ? rgb : rgb | uint32_t{p[3]} << 24;
  }
  return out;
}

}  // namespace

std::optional<raster::Surface> decode_picture(std::span<const uint8_t> file, std::string* why) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is tested first because std::equal would otherwise read beyond a shorter file.
  if (file.size() >= 8 && std::equal(kPng, kPng + 8, file.begin())) return decode_png(file, why);
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return decode_bmp(file, why);
  return refuse(why, "neither a BMP nor a PNG file");
}

}  // namespace cvn::gui
