// Bitmap resources of modules, and the standard strips of MSCOMCTL.OCX.
#include "platform/windows/bitmap_resources.h"

#include <array>
#include <map>
#include <mutex>

#include "platform/windows/dll.h"
#include "platform/windows/raster/paint.h"

namespace cvn::windows {

namespace {

struct BitmapTable {
  std::mutex mutex;
  std::map<std::pair<uint32_t, uint32_t>, raster::Surface> bitmaps;  // by (module handle, id)
};

BitmapTable& table() {
  static BitmapTable t;
  return t;
}

constexpr std::array<StandardStrip, 6> kStrips{{
    {120, 16, 15}, {121, 24, 15}, {124, 16, 12}, {125, 24, 12}, {130, 16, 5}, {131, 24, 5}}};

}  // namespace

std::string register_module_bitmap(std::string_view module, uint16_t id, raster::Surface pixels) {
  if (id == 0) return "a resource number is 1 to 65535";
  if (module.empty()) return "a module is named";
  if (!module_handle(module)) register_module(module, [] { return ModuleState::Installed; });
  const uint32_t handle = module_handle(module);
  BitmapTable& t = table();
  std::lock_guard lock(t.mutex);
  t.bitmaps.insert_or_assign({handle, id}, std::move(pixels));
  return "";
}

std::optional<raster::Surface> module_bitmap(std::string_view module, uint32_t id) {
  const uint32_t handle = module.empty() ? exe_module() : module_handle(module);
  if (!handle) return std::nullopt;
  BitmapTable& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.bitmaps.find({handle, id});
  if (it == t.bitmaps.end()) return std::nullopt;
  return it->second;
}

std::optional<StandardStrip> standard_strip(uint16_t id) {
  for (const StandardStrip& s : kStrips)
    if (s.id == id) return s;
  return std::nullopt;
}

// Distinct within a strip (the red and green ramps run against each other)
// and between strips (blue names the strip); never the ground's grey.
uint32_t standard_strip_face(uint16_t id, int cell) {
  const auto k = static_cast<uint8_t>(cell * 16);
  const auto strip = static_cast<uint8_t>(0x20 + (id % 20) * 12);
  return raster::rgb_pixel(k, static_cast<uint8_t>(255 - k), strip);
}

void register_standard_strips() {
  for (const StandardStrip& s : kStrips) {
    auto strip = raster::Surface::create(s.cell * s.cells, s.cell, kStripGround);
    if (!strip) continue;
    for (int i = 1; i <= s.cells; ++i) {
      const int x = (i - 1) * s.cell;
      // A dark frame around the face, one ground pixel outside it.
      raster::fill_rect(*strip, {x + 1, 1, x + s.cell - 1, s.cell - 1}, 0x202020);
      raster::fill_rect(*strip, {x + 2, 2, x + s.cell - 2, s.cell - 2}, standard_strip_face(s.id, i));
    }
    register_module_bitmap(kCommonControlsModule, s.id, std::move(*strip));
  }
}

}  // namespace cvn::windows
