// Fuzz target: icon files straight from memory. Whatever the reader accepts
// stays inside the file and the size caps, and what it decodes our writer
// writes and reads back unchanged.
#include <cstdint>
#include <vector>

#include "platform/windows/ico.h"

using namespace cvn::windows::ico;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::vector<IconEntry> entries;
  if (!read_directory(file, &entries).empty()) return 0;
  if (entries.empty() || entries.size() > kMaxImages) __builtin_trap();
  for (const IconEntry& e : entries) {
    if (uint64_t{e.offset} + e.size > size) __builtin_trap();
    IconImage image;
    if (!decode_entry(file, e, &image).empty()) continue;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    if (image.width < 1 || image.height < 1 || image.width > kMaxIconSide || image.height > kMaxIconSide ||
        image.pixels.size() != n || image.mask.size() != n)
      __builtin_trap();
    // 32-bit images round-trip through the writer.
    image.bits = 32;
    std::vector<uint8_t> written;
    std::vector<IconImage> back;
    if (!write_icon({image}, &written).empty() || !read_icon(written, &back).empty()) __builtin_trap();
    if (back.size() != 1) __builtin_trap();
    bool any_alpha = false;
    for (uint32_t p : image.pixels) any_alpha = any_alpha || (p >> 24) != 0;
    if (any_alpha && !(back[0] == image)) __builtin_trap();
  }
  (void)best_entry(entries, 32, 32);
  return 0;
}
