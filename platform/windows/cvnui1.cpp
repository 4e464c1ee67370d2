// CVNUI1.DLL, the runtime UI library: __graTranslateColor, the one entry called
// with the C convention (code 8), over the colour numbers of colors.h.
#include "platform/runtime/text_palette.h"
#include "platform/windows/colors.h"
#include "platform/windows/dll.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

std::optional<uint32_t> colorref_of_color_number(int64_t n) {
  if (n >= 0 && n < static_cast<int64_t>(kTextPalette.size()))
    return raster::colorref_of(kTextPalette[static_cast<size_t>(n)]);
  if (n >= kRgbColorBase) return static_cast<uint32_t>(n) & 0xFFFFFFu;
  if (n <= -1 && n >= -raster::kSysColorCount) return sys_colors()[static_cast<size_t>(-n - 1)];
  if (n == kColorFace || n == kColorTransparent) return sys_colors()[raster::sys::btn_face];
  return std::nullopt;
}

namespace {

constexpr uint32_t kClrInvalid = 0xFFFFFFFFu;

// __graTranslateColor(nColor, nReserved1, nReserved2): the caller passes 0 for
// both reserved numbers; anything else answers CLR_INVALID. An unknown colour
// number answers black (the palette's 0) with ERROR_INVALID_PARAMETER, so a
// caller can tell it from a real black.
uint32_t gra_translate_color(ApiArgs& a) {
  if (a.dword(1) != 0 || a.dword(2) != 0) {
    set_last_error(win_error::invalid_parameter);
    return kClrInvalid;
  }
  // Numbers below 2^31 arrive as they are; the rest are negative.
  const int64_t n = a.dword(0) >= 0x80000000u ? a.int32(0) : static_cast<int64_t>(a.dword(0));
  if (auto c = colorref_of_color_number(n)) return *c;
  set_last_error(win_error::invalid_parameter);
  return 0;
}

}  // namespace

void register_cvnui1() {
  register_api("CVNUI1", "__graTranslateColor", {Param::Dword, Param::Dword, Param::Dword}, gra_translate_color,
               kConventionCdecl);
}

}  // namespace cvn::windows
