// Icon files built byte by byte for tests: DIB entries at any depth and the
// directory around them, so readers are tested on layouts our writer never makes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace cvn::testing {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v);
void put32(Bytes& b, uint32_t v);
void set32(Bytes& b, size_t at, uint32_t v);

// A w x h DIB entry (header, palette, colour rows, mask rows; rows bottom-up):
// `value(x, y)` is each pixel's palette index (bits <= 8) or its colour
// (0xRRGGBB for 24 bits, 0xAARRGGBB for 32), `masked(x, y)` its mask bit.
Bytes dib(int w, int h, int bits, const std::vector<uint32_t>& palette, const std::function<uint32_t(int, int)>& value,
          const std::function<bool(int, int)>& masked);

// An icon file of the entries, each stated in the directory as side x side.
Bytes icon_file(const std::vector<Bytes>& entries, int side);

}  // namespace cvn::testing
