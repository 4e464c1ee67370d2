// Bitmap resources of simulated modules (data only, like their icons: no module
// code is ever run), and the standard image strips of the common-controls file
// "MSCOMCTL.OCX", drawn by our own code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// Registers (or replaces) bitmap resource `id` (1..65535) of a module; a module
// first named here becomes known as installed, not loaded. Answers "" or the
// reason the bitmap was refused.
std::string register_module_bitmap(std::string_view module, uint16_t id, raster::Surface pixels);
// A copy of the pixels of bitmap resource `id` of the module named (in any
// case; "" is the program's own module), loaded or only installed; nothing for
// an unknown module or resource.
std::optional<raster::Surface> module_bitmap(std::string_view module, uint32_t id);

// The standard strips: horizontal rows of square cells as high as the strip,
// each cell a face of its own colour on a grey ground (the ground is the
// bottom-left pixel, so a list's mask colour taken from it leaves the face).
inline constexpr std::string_view kCommonControlsModule = "MSCOMCTL.OCX";
inline constexpr uint32_t kStripGround = 0xC0C0C0;
struct StandardStrip {
  uint16_t id = 0;
  int cell = 0;   // the side of a cell in pixels
  int cells = 0;  // how many
};
// 120/121 the standard set, 124/125 the view set, 130/131 the history set;
// the even ids small (16), the odd ones large (24).
std::optional<StandardStrip> standard_strip(uint16_t id);
// The face colour (0x00RRGGBB) of cell `cell` (from 1) of strip `id`.
uint32_t standard_strip_face(uint16_t id, int cell);
// Registers the strips as bitmap resources of MSCOMCTL.OCX (install_windows).
void register_standard_strips();

}  // namespace cvn::windows
