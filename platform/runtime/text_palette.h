// The 16 colours of the text screen's attribute byte, as 0xRRGGBB: the classic
// text-mode palette (brown, not yellow, for 6). The terminal shows them, the GUI
// text window paints them, and the runtime UI library translates colour numbers
// 0-15 through them.
#pragma once

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::array<uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace cvn
