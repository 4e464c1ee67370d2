/*
 * Assembles DIB entries and icon files in memory as little-endian bytes. `dib` writes the header
 * and palette, then asks its two callbacks about each pixel to fill the colour and mask rows.
 * `icon_file` takes such finished entries and puts a directory before them, with offsets worked
 * out from their sizes.
 */
#include "tests/support/icon_files.h"

namespace cvn::testing {

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Overwrites bytes already present: `at + 3` must be inside `b`, which is not grown.
void set32(Bytes& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

Bytes dib(int w, int h, int bits, const std::vector<uint32_t>& palette, const std::function<uint32_t(int, int)>& value,
          const std::function<bool(int, int)>& masked) {
  Bytes b;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits need 15 bytes and take 16.
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4, mstride = (size_t(w) + 31) / 32 * 4;
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  // An icon's DIB header counts the colour and the mask rows together, hence twice the height.
  put32(b, static_cast<uint32_t>(h * 2));
  put16(b, 1);
  put16(b, static_cast<uint32_t>(bits));
  for (int k = 0; k < 4; ++k) put32(b, 0);
  put32(b, static_cast<uint32_t>(palette.size()));
  put32(b, 0);
  for (uint32_t c : palette) put32(b, c);
  const size_t at = b.size(), mat = at + stride * h;
  // The zero fill matters, because packed pixels and mask bits are ORed in.
  b.resize(mat + mstride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* row = b.data() + at + (h - 1 - y) * stride;
      const uint32_t v = value(x, y);
      if (bits == 32) {
        for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
      } else if (bits == 24) {
        row[x * 3] = v & 0xFF;
        row[x * 3 + 1] = (v >> 8) & 0xFF;
        row[x * 3 + 2] = (v >> 16) & 0xFF;
      } else {
        const int per = 8 / bits;
        // The leftmost pixel takes the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0. An
        // index too large for `bits` would spill into its neighbour.
        row[x / per] |= static_cast<uint8_t>(v << (8 - bits * (x % per + 1)));
      }
      if (masked(x, y)) b[mat + (h - 1 - y) * mstride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return b;
}

Bytes icon_file(const std::vector<Bytes>& entries, int side) {
  Bytes f;
  put16(f, 0);
  put16(f, 1);
  put16(f, static_cast<uint32_t>(entries.size()));
  // Data starts after the 6-byte header and 16 bytes per entry, so at 38 for two entries.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (const Bytes& b : entries) {
    f.push_back(static_cast<uint8_t>(side));
    f.push_back(static_cast<uint8_t>(side));
    f.push_back(0);
    f.push_back(0);
    put16(f, 1);
    put16(f, 0);
    put32(f, static_cast<uint32_t>(b.size()));
    put32(f, offset);
    offset += static_cast<uint32_t>(b.size());
  }
  for (const Bytes& b : entries) f.insert(f.end(), b.begin(), b.end());
  return f;
}

}  // namespace cvn::testing
