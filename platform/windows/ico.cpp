/*
 * Reads and writes icon files held in memory, turning their images into top-down ARGB pixels with
 * a mask and back. Reading runs in two steps: the directory is checked and listed first, then an
 * entry goes to the DIB decoder or to libpng, as the signature found in its data decides. Writing
 * checks all its input first, then builds one DIB blob per image, because the directory ahead of
 * them has to state their sizes and offsets. Failures come back as text, and no state is kept
 * between calls.
 */
#include "platform/windows/ico.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <tuple>

namespace cvn::windows::ico {
namespace {

constexpr size_t kDirSize = 6, kEntrySize = 16, kInfoSize = 40;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: a top byte of 0x80 or more, shifted left by 24 as a plain
// int, would reach the sign bit.
uint32_t u32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
int32_t s32(const uint8_t* p) { return static_cast<int32_t>(u32(p)); }

// Only the low 16 bits of `v` are written, low byte first, so put32 can pass its two halves in
// file order.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Bytes of one bottom-up row, padded to 4 bytes.
size_t row_bytes(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// Takes 64 bits so that a signed DIB side and an unsigned PNG side both arrive unchanged, with no
// large value wrapping into the range.
bool side_ok(int64_t side) { return side >= 1 && side <= kMaxIconSide; }

// Alpha from the mask for images that carry none of their own.
void alpha_from_mask(IconImage* image) {
  for (size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = (image->pixels[i] & 0xFFFFFF) | (image->mask[i] ? 0u : 0xFF000000u);
}

// Checks the whole layout (header, palette, colour rows, mask rows) before it touches `image`, so
// the pixel loop needs no bounds checks of its own.
std::string decode_dib(std::span<const uint8_t> data, IconImage* image) {
  if (data.size() < kInfoSize) return "the image header is cut short";
  const uint8_t* p = data.data();
  const uint32_t header = u32(p);
  if (header < kInfoSize || header > data.size()) return "the image header size is wrong";
  const int64_t width = s32(p + 4), double_height = s32(p + 8);
  const int planes = u16(p + 12), bits = u16(p + 14);
  const uint32_t compression = u32(p + 16), colours_used = u32(p + 32);
  // The stored height counts colour rows and mask rows together, so a 32-pixel icon states 64. A
  // negative height, which marks a top-down DIB, is refused here too.
  if (double_height <= 0 || double_height % 2 != 0)
    return "the image height is not twice the icon's (colour rows and mask rows)";
  const int64_t height = double_height / 2;
  // Must come before the strides and the casts to int below, which rely on sides of at most 256.
  if (!side_ok(width) || !side_ok(height)) return "the image size is zero or larger than 256";
  if (planes != 1) return "the image has more than one plane";
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return "the image has " + std::to_string(bits) + " bits per pixel";
  if (compression != 0) return "the image is compressed";
  // A palette for up to 8 bits; for more, a stated colour table is skipped over.
  const uint64_t max_colours = bits <= 8 ? (uint64_t{1} << bits) : 0;
  if (bits <= 8 && colours_used > max_colours) return "the palette is larger than the bits allow";
  // A stated count of 0 means the full palette, so 4 bits give 16 colours. Above 8 bits the count
  // only moves the start of the colour rows.
  const uint64_t colours = bits <= 8 ? (colours_used ? colours_used : max_colours) : colours_used;
  // The offsets are 64-bit because a 24- or 32-bit image may state any 32-bit colour count; times
  // 4, that would wrap in 32 bits and pass the checks below.
  const uint64_t palette_at = header, colour_at = palette_at + colours * 4;
  const size_t colour_stride = row_bytes(static_cast<int>(width), bits);
  // Mask rows are padded to 4 bytes as well: a width of 32 takes 4 bytes, a width of 33 takes 8.
  const size_t mask_stride = row_bytes(static_cast<int>(width), 1);
  const uint64_t mask_at = colour_at + uint64_t{colour_stride} * height;
  const uint64_t end = mask_at + uint64_t{mask_stride} * height;
  if (colour_at > data.size()) return "the palette runs past the entry";
  if (mask_at > data.size()) return "the colour rows run past the entry";
  // A 32-bit image may leave the mask out: its alpha says it all.
  const bool has_mask = end <= data.size();
  if (!has_mask && bits != 32) return "the mask rows run past the entry";

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  image->width = w;
  image->height = h;
  image->bits = bits;
  image->pixels.assign(static_cast<size_t>(w) * h, 0);
  image->mask.assign(static_cast<size_t>(w) * h, 0);
  const uint8_t* palette = p + palette_at;
  // Stays false until some 32-bit pixel has a nonzero alpha; only after the last pixel is it known
  // whether the alpha channel means anything.
  bool any_alpha = false;
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom-up: with h = 32, output row 0 comes from stored row 31.
    const uint8_t* row = p + colour_at + static_cast<size_t>(h - 1 - y) * colour_stride;
    const uint8_t* mrow = p + mask_at + static_cast<size_t>(h - 1 - y) * mask_stride;
    for (int x = 0; x < w; ++x) {
      uint32_t argb = 0;
      if (bits <= 8) {
        const int per_byte = 8 / bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives 8 - 4 * (1 + 1) = 0,
        // the low half of byte 1; x = 2 gives 4, its high half.
        const int shift = 8 - bits * (x % per_byte + 1);
        const uint32_t index = (row[x / per_byte] >> shift) & ((1u << bits) - 1);
        // An index past a short palette is black.
        if (index < colours) argb = u32(palette + index * 4) & 0xFFFFFF;
      } else if (bits == 24) {
        const uint8_t* q = row + x * 3;
        // Stored as blue, green, red. Alpha stays 0 here and is filled in from the mask after the
        // loop.
        argb = (uint32_t{q[2]} << 16) | (uint32_t{q[1]} << 8) | q[0];
      } else {
        argb = u32(row + x * 4);
        any_alpha = any_alpha || (argb >> 24) != 0;
      }
      const size_t i = static_cast<size_t>(y) * w + x;
      image->pixels[i] = argb;
      if (has_mask) image->mask[i] = (mrow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  // Without mask rows the mask comes from alpha, so later users find one mask byte per pixel
  // either way.
  if (bits == 32 && !has_mask)
    for (size_t i = 0; i < image->pixels.size(); ++i) image->mask[i] = (image->pixels[i] >> 24) == 0;
  if (bits != 32 || !any_alpha) alpha_from_mask(image);
  // Alpha 0 everywhere: an icon made before alpha, whose mask alone says what
  // is transparent (and whose masked colours invert what is under them).
  if (bits == 32 && !any_alpha) image->bits = 24;
  return "";
}

// libpng reads from the entry's bytes only and reports errors by longjmp.
struct PngSource {
  std::span<const uint8_t> data;
  size_t at = 0;
  char error[200] = {};
};

void png_read(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->data.size() - src->at) png_error(png, "the PNG data is cut short");
  std::memcpy(out, src->data.data() + src->at, count);
  src->at += count;
}
// libpng requires its error handler not to return, hence the jump to the setjmp in run_png. The
// message is copied first, cut to 199 characters if longer.
void png_fail(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(src->error, sizeof src->error, "%s", message);
  png_longjmp(png, 1);
}
void png_warn(png_structp, png_const_charp) {}

// Reads the stream into `rgba` (4 bytes a pixel). The buffers belong to the
// caller, so a longjmp out of libpng leaves no object here half-made.
bool run_png(PngSource* src, std::vector<uint8_t>* rgba, std::vector<png_bytep>* rows, png_uint_32* w,
             png_uint_32* h) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, png_fail, png_warn);
  if (!png) {
    std::snprintf(src->error, sizeof src->error, "the reader could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Tested only after setjmp, since png_error needs a place to jump to. The cleanup there copes
  // with a null `info`.
  if (!info) png_error(png, "out of memory");
  png_set_read_fn(png, src, png_read);
  // Limits what libpng allocates for a single chunk to 1 MiB, whatever length the chunk states.
  png_set_chunk_malloc_max(png, 1 << 20);
  png_read_info(png, info);
  *w = png_get_image_width(png, info);
  *h = png_get_image_height(png, info);
  // Comes before the buffers are sized from these values, so `rgba` takes at most 256 * 256 * 4 =
  // 262144 bytes.
  if (!side_ok(*w) || !side_ok(*h)) png_error(png, "the size is zero or larger than 256");
  // These transforms bring every PNG colour type to 8-bit RGBA: palettes, low-depth grey and
  // transparency chunks are expanded, 16-bit samples cut to 8, grey spread to RGB, and 0xFF added
  // where there is no alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row size counts the transforms only after png_read_update_info. The row pointers below
  // assume exactly 4 bytes a pixel, and any other layout would make libpng write outside its row.
  if (png_get_rowbytes(png, info) != size_t{*w} * 4) png_error(png, "unexpected row layout");
  rgba->resize(size_t{*w} * *h * 4);
  rows->resize(*h);
  // The row pointers point into `rgba`, which must not be resized from here until the image is
  // read.
  for (png_uint_32 y = 0; y < *h; ++y) (*rows)[y] = rgba->data() + size_t{y} * *w * 4;
  png_read_image(png, rows->data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string decode_png(std::span<const uint8_t> data, IconImage* image) {
  PngSource src{data};
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  png_uint_32 w = 0, h = 0;
  if (!run_png(&src, &rgba, &rows, &w, &h)) return std::string("bad PNG data: ") + src.error;
  image->width = static_cast<int>(w);
  image->height = static_cast<int>(h);
  image->bits = 32;
  image->pixels.resize(size_t{w} * h);
  image->mask.resize(size_t{w} * h);
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    const uint8_t* q = rgba.data() + i * 4;
    // libpng delivers bytes in the order R, G, B, A; they are repacked as 0xAARRGGBB.
    image->pixels[i] = (uint32_t{q[3]} << 24) | (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
    image->mask[i] = q[3] == 0;
  }
  return "";
}

}  // namespace

// Lists the entries without decoding them. An error partway leaves the entries before it in the
// list, so the returned text must be checked first.
std::string read_directory(std::span<const uint8_t> file, std::vector<IconEntry>* entries) {
  entries->clear();
  if (file.size() < kDirSize) return "the file is shorter than an icon directory";
  const uint8_t* p = file.data();
  const int type = u16(p + 2);
  if (u16(p) != 0 || (type != 1 && type != 2)) return "the file is not an icon or cursor file";
  const size_t count = u16(p + 4);
  if (count == 0) return "the icon file has no images";
  if (count > kMaxImages) return "the icon file has more than 256 images";
  if (kDirSize + count * kEntrySize > file.size()) return "the directory runs past the end of the file";
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kDirSize + i * kEntrySize;
    IconEntry entry;
    entry.width = e[0] ? e[0] : 256;
    entry.height = e[1] ? e[1] : 256;
    entry.bits = type == 1 ? u16(e + 6) : 0;  // a cursor keeps its hotspot there
    // Finds the smallest depth that holds the stated colours: 16 gives 4 bits, 17 gives 5. A count
    // of 1 leaves 0, the same as not stated.
    if (entry.bits == 0 && e[2] != 0) {  // only the colour count is stated
      while ((1 << entry.bits) < e[2]) ++entry.bits;
    }
    entry.size = u32(e + 8);
    entry.offset = u32(e + 12);
    const std::string which = "image " + std::to_string(i + 1) + ": ";
    if (entry.size == 0) return which + "the entry is empty";
    // Summed in 64 bits, as two 32-bit fields could wrap to a small number and pass.
    if (uint64_t{entry.offset} + entry.size > file.size())
      return which + "the entry runs past the end of the file";
    if (entry.offset < kDirSize + count * kEntrySize) return which + "the entry overlaps the directory";
    entry.png = entry.size >= sizeof kPngSignature &&
                std::memcmp(p + entry.offset, kPngSignature, sizeof kPngSignature) == 0;
    entries->push_back(entry);
  }
  return "";
}

// The image's size and depth come from its own data; those in `entry` are not compared with them.
std::string decode_entry(std::span<const uint8_t> file, const IconEntry& entry, IconImage* image) {
  *image = IconImage{};
  // Checked again because `entry` comes from the caller and need not belong to this `file`;
  // subspan requires the range to fit.
  if (uint64_t{entry.offset} + entry.size > file.size()) return "the entry runs past the end of the file";
  const std::span<const uint8_t> data = file.subspan(entry.offset, entry.size);
  std::string error = entry.png ? decode_png(data, image) : decode_dib(data, image);
  if (!error.empty()) *image = IconImage{};
  return error;
}

// All or nothing: one bad entry empties `images`, and the error names it, counting from 1.
std::string read_icon(std::span<const uint8_t> file, std::vector<IconImage>* images) {
  images->clear();
  std::vector<IconEntry> entries;
  if (std::string error = read_directory(file, &entries); !error.empty()) return error;
  for (size_t i = 0; i < entries.size(); ++i) {
    IconImage image;
    if (std::string error = decode_entry(file, entries[i], &image); !error.empty()) {
      images->clear();
      return "image " + std::to_string(i + 1) + ": " + error;
    }
    images->push_back(std::move(image));
  }
  return "";
}

std::string write_icon(const std::vector<IconImage>& images, std::vector<uint8_t>* file) {
  file->clear();
  if (images.empty()) return "no images to write";
  if (images.size() > 0xFFFF) return "too many images";
  // Every image is checked before any byte is produced, so a refusal leaves `file` empty.
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& im = images[i];
    const std::string which = "image " + std::to_string(i + 1) + ": ";
    if (!side_ok(im.width) || !side_ok(im.height)) return which + "the size is zero or larger than 256";
    const size_t n = static_cast<size_t>(im.width) * im.height;
    if (im.pixels.size() != n || (!im.mask.empty() && im.mask.size() != n))
      return which + "the pixels do not match the size";
    if (im.bits != 32 && im.bits != 24 && im.bits != 1) return which + "only 32-, 24- and 1-bit images are written";
    if (im.bits == 1)
      for (size_t k = 0; k < n; ++k) {
        const bool masked = im.mask.empty() ? (im.pixels[k] >> 24) == 0 : im.mask[k] != 0;
        const uint32_t rgb = im.pixels[k] & 0xFFFFFF, alpha = im.pixels[k] >> 24;
        // A 1-bit entry has no room for alpha, so alpha must already be what the decoder would
        // rebuild from the mask: 0 under it, 0xFF elsewhere.
        if ((rgb != 0 && rgb != 0xFFFFFF) || alpha != (masked ? 0u : 0xFFu))
          return which + "a 1-bit image holds only black and white, opaque outside the mask";
      }
  }

  std::vector<std::vector<uint8_t>> blobs;
  for (const IconImage& im : images) {
    const int w = im.width, h = im.height;
    const size_t colour_stride = row_bytes(w, im.bits), mask_stride = row_bytes(w, 1);
    std::vector<uint8_t> b;
    put32(b, kInfoSize);
    put32(b, static_cast<uint32_t>(w));
    // Doubled to count the mask rows, as decode_dib expects.
    put32(b, static_cast<uint32_t>(h * 2));
    put16(b, 1);
    put16(b, static_cast<uint32_t>(im.bits));
    put32(b, 0);  // uncompressed
    put32(b, static_cast<uint32_t>((colour_stride + mask_stride) * h));
    put32(b, 0);
    put32(b, 0);
    put32(b, im.bits == 1 ? 2 : 0);
    put32(b, 0);
    if (im.bits == 1) {
      // Index 0 is black and index 1 white, so a set bit in the colour rows below means white.
      put32(b, 0x000000);
      put32(b, 0xFFFFFF);
    }
    const size_t colour_at = b.size(), mask_at = colour_at + colour_stride * h;
    // The zero fill matters: the loop only sets bits, leaving black pixels, unmasked pixels and
    // row padding as they are.
    b.resize(mask_at + mask_stride * h, 0);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = b.data() + colour_at + static_cast<size_t>(h - 1 - y) * colour_stride;
      uint8_t* mrow = b.data() + mask_at + static_cast<size_t>(h - 1 - y) * mask_stride;
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const uint32_t px = im.pixels[i];
        const bool masked = im.mask.empty() ? (px >> 24) == 0 : im.mask[i] != 0;
        if (im.bits == 1) {
          if (px & 0xFFFFFF) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
          const int bytes = im.bits / 8;  // 24 bits leave alpha out
          // Low byte first, so 0xFF112233 is stored as 33 22 11, followed by FF at 32 bits.
          for (int k = 0; k < bytes; ++k) row[x * bytes + k] = static_cast<uint8_t>(px >> (8 * k));
        }
        if (masked) mrow[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    blobs.push_back(std::move(b));
  }

  put16(*file, 0);
  put16(*file, 1);
  put16(*file, static_cast<uint32_t>(images.size()));
  // The first blob follows the directory: with two images, at 6 + 2 * 16 = 38. The blobs must be
  // appended in this same order for the offsets to hold.
  uint64_t offset = kDirSize + kEntrySize * images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& im = images[i];
    // 256 does not fit in a byte and is written as 0, which read_directory turns back into 256.
    file->push_back(static_cast<uint8_t>(im.width == 256 ? 0 : im.width));
    file->push_back(static_cast<uint8_t>(im.height == 256 ? 0 : im.height));
    file->push_back(im.bits == 1 ? 2 : 0);
    file->push_back(0);
    put16(*file, 1);
    put16(*file, static_cast<uint32_t>(im.bits));
    put32(*file, static_cast<uint32_t>(blobs[i].size()));
    put32(*file, static_cast<uint32_t>(offset));
    offset += blobs[i].size();
  }
  for (const std::vector<uint8_t>& b : blobs) file->insert(file->end(), b.begin(), b.end());
  return "";
}

int best_entry(const std::vector<IconEntry>& entries, int width, int height) {
  // Lower ranks win: the nearest size, then the smaller of two as near, then
  // the most bits; the first of equals.
  auto rank = [&](const IconEntry& e) {
    const int64_t distance = std::abs(int64_t{e.width} - width) + std::abs(int64_t{e.height} - height);
    // Compared left to right, with the bits negated so that more of them rank lower. For 32x32,
    // entries of 16x16 and 48x48 are both 32 away, and 16x16 wins on area, 256 against 2304.
    return std::tuple{distance, int64_t{e.width} * e.height, -e.bits};
  };
  int best = -1;
  for (size_t i = 0; i < entries.size(); ++i)
    if (best < 0 || rank(entries[i]) < rank(entries[static_cast<size_t>(best)])) best = static_cast<int>(i);
  return best;
}

}  // namespace cvn::windows::ico
