// Fuzz target: BMP and PNG pictures straight from memory. Whatever the reader
// accepts fits the surface caps, and a refusal always names its reason.
#include <cstdint>
#include <string>

#include "platform/gui/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const auto picture = cvn::gui::decode_picture({data, size}, &why);
  if (!picture) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  namespace raster = cvn::windows::raster;
  if (picture->width() < 1 || picture->height() < 1 || picture->width() > raster::kMaxSurfaceSide ||
      picture->height() > raster::kMaxSurfaceSide ||
      picture->pixels().size() != static_cast<size_t>(picture->width()) * picture->height())
    __builtin_trap();
  // Without alpha no pixel carries bits above its colour.
  if (!picture->alpha())
    for (uint32_t p : picture->pixels())
      if (p >> 24) __builtin_trap();
  return 0;
}
