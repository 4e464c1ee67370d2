// Icon files: a directory of entries, each a DIB (1, 4, 8, 24 or 32 bits per
// pixel with an AND mask) or a PNG stream. Icon files come from outside, so the
// reader checks every count, offset and size against the bytes it was given
// before it reads them and answers a reason instead of an image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cvn::windows::ico {

// The largest icon side we decode or write; an entry that claims more fails.
inline constexpr int kMaxIconSide = 256;
// A file of more images fails, so decoding one is bounded work (16 Mi pixels)
// even when all its entries point at the same bytes.
inline constexpr int kMaxImages = 256;

// A directory entry as the file states it (before decoding).
struct IconEntry {
  int width = 0, height = 0;  // 1..256 (the file's 0 means 256)
  int bits = 0;               // bits per pixel as stated, 0 when not stated (cursors)
  bool png = false;           // the data starts with a PNG signature
  uint32_t offset = 0, size = 0;
};

// A decoded image: rows top-down, pixels 0xAARRGGBB (not premultiplied) and one
// mask byte per pixel, 1 where the AND mask is set (transparent). `bits` says
// how it draws: 1 (black and white), 4, 8 or 24 (colour whose mask alone makes
// it transparent, a masked colour inverting what is under it) or 32 (colour
// with alpha). A DIB of up to 24 bits gets alpha 0 under the mask and 0xFF
// elsewhere; a 32-bit DIB keeps its own alpha unless it is 0 everywhere (an
// icon made before alpha), when the mask gives it and it reads as 24 bits; a
// PNG is 32 bits and its mask is where its alpha is 0.
struct IconImage {
  int width = 0, height = 0;
  int bits = 32;  // 1, 4, 8, 24 or 32 as decoded; written as 32, 24 or 1
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
  bool operator==(const IconImage&) const = default;
};

// Each answers "" on success, else the reason the file was refused.
std::string read_directory(std::span<const uint8_t> file, std::vector<IconEntry>* entries);
std::string decode_entry(std::span<const uint8_t> file, const IconEntry& entry, IconImage* image);
std::string read_icon(std::span<const uint8_t> file, std::vector<IconImage>* images);

// Writes 32-bit entries (alpha kept) and 24-bit ones (alpha left out) with a
// mask, and 1-bit entries for images of bits 1 (every pixel's colour black
// 0x000000 or white 0xFFFFFF). An empty mask is taken from alpha 0. Fails for
// no images, a side outside 1..256, pixel or mask counts that do not match the
// size, other bits, or a 1-bit image of another colour.
std::string write_icon(const std::vector<IconImage>& images, std::vector<uint8_t>* file);

// The entry to show at width x height: the nearest size (the sum of the two
// sides' differences), the smaller of two as near, then the most bits, then the
// first. Answers -1 for no entries.
int best_entry(const std::vector<IconEntry>& entries, int width, int height);

}  // namespace cvn::windows::ico
