// Icons of the simulated system: HICONs over the handle table, the icon
// resources of simulated modules (data only: no module code is ever run), and
// the USER32 entries that load, copy, destroy, describe and draw them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/ico.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// Registers (or replaces) an icon resource of a module, by number (1..65535)
// or by name (matched without regard to case; "#12" is the number 12). A
// module first named here becomes known as installed, not loaded. The bytes
// are an icon file, checked now: answers "" or the reason they were refused.
std::string register_module_icon(std::string_view module, uint16_t id, std::vector<uint8_t> ico);
std::string register_module_icon(std::string_view module, std::string_view name, std::vector<uint8_t> ico);
// Back to the program's own module holding only the runtime's icon, resource
// 1 of "CVN.EXE" (32 x 32 and 16 x 16), which every run starts with (tests).
void clear_module_icons();

// A new icon handle holding `image` (bits 1: a monochrome icon, black and
// white; 32: blended by its alpha; any other: drawn by its mask and colour);
// 0 (last error set) for an image of no size or mismatched pixels.
uint32_t create_icon(const ico::IconImage& image);
// The pixels of a live icon as the icon-file writer takes them (bits 1 for a
// monochrome icon, 32 for one with alpha, else 24); nothing (last error set)
// for a bad handle.
std::optional<ico::IconImage> icon_image(uint32_t hicon);
// Draws a live icon at its own size with its top-left at (x, y), as
// DrawIconEx with DI_NORMAL does, touching nothing outside `clip`; false for a
// bad handle.
bool draw_icon_at(raster::Surface& s, uint32_t hicon, int x, int y, const raster::Rect& clip);
// Releases an icon handle as DestroyIcon does; false (last error set) for a
// bad or already destroyed one.
bool destroy_icon(uint32_t hicon);

// USER32's LoadImageA, CopyIcon, DestroyIcon, GetIconInfo, DrawIconEx and
// DrawStateA (DST_ICON).
void register_icons();

}  // namespace cvn::windows
