// Icons: the icon objects behind HICONs, the icon resources of simulated
// modules, and USER32's icon entries. Module resources are data registered by
// C++ (the simulation never runs module code); LoadImageA picks the best entry
// of a resource or an icon file and scales it to the size asked.
#include "platform/windows/icons.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/runtime/paths.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

namespace {

using raster::Surface;

// Error codes of the icon entries beyond dll.h's.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorInvalidData = 13;
constexpr uint32_t kErrorResourceNameNotFound = 1814;

// LoadImageA's image types and flags.
constexpr uint32_t kImageIcon = 1;
constexpr uint32_t kLrLoadFromFile = 0x10, kLrDefaultSize = 0x40;
// DrawIconEx's flags.
constexpr uint32_t kDiMask = 1, kDiImage = 2, kDiCompat = 4, kDiDefaultSize = 8, kDiNoMirror = 16;
// DrawStateA's image type and states.
constexpr uint32_t kDstIcon = 3, kDssDisabled = 0x20;
// The system's icon size (SM_CXICON, SM_CYICON).
constexpr int kSystemIconSide = 32;
// An icon file is read whole; a larger one is refused rather than read.
constexpr std::streamoff kMaxIconFileBytes = 16 << 20;

// An icon: immutable once made, so copies may share it.
struct Icon {
  int width = 0, height = 0;
  bool mono = false;   // black and white: one mask bitmap twice as high, no colour bitmap
  bool alpha = false;  // a 32-bit image, drawn by its alpha rather than by AND mask and XOR colour
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down
  std::vector<uint8_t> mask;     // 1 where the AND mask is set
};

// Nearest neighbour: the source column and row that destination pixel d of
// dest_size takes, as the peer oracle samples them. Enlarging takes
// (2ds + s - 1) / 2D; shrinking ((2d + 2)s - D) / 2D, rows counted from the
// bottom (the way a bottom-up bitmap shrinks).
int source_x(int d, int dest_size, int source_size) {
  const int64_t dd = d, dn = dest_size, s = source_size;
  return static_cast<int>(dn >= s ? (2 * dd * s + s - 1) / (2 * dn) : ((2 * dd + 2) * s - dn) / (2 * dn));
}
int source_y(int d, int dest_size, int source_size) {
  if (dest_size >= source_size) return source_x(d, dest_size, source_size);
  return source_size - 1 - source_x(dest_size - 1 - d, dest_size, source_size);
}

std::shared_ptr<Icon> icon_of(const ico::IconImage& im, int width, int height) {
  auto icon = std::make_shared<Icon>();
  icon->width = width;
  icon->height = height;
  icon->mono = im.bits == 1;
  icon->alpha = im.bits == 32;
  const size_t n = static_cast<size_t>(width) * height;
  icon->pixels.resize(n);
  icon->mask.resize(n);
  for (int y = 0; y < height; ++y) {
    const int sy = source_y(y, height, im.height);
    for (int x = 0; x < width; ++x) {
      const size_t from = static_cast<size_t>(sy) * im.width + source_x(x, width, im.width);
      const size_t to = static_cast<size_t>(y) * width + x;
      icon->pixels[to] = im.pixels[from];
      icon->mask[to] = im.mask[from] ? 1 : 0;
    }
  }
  return icon;
}

std::shared_ptr<Icon> find_icon(uint32_t h) { return find_as<Icon>(h, HandleKind::Icon); }

uint32_t fail(uint32_t code) {
  set_last_error(code);
  return 0;
}

// --- Module resources ----------------------------------------------------------

// Resources of one module by key: "#12" for a number, the upper-case name otherwise.
using Resources = std::map<std::string, std::vector<uint8_t>, std::less<>>;

struct ResourceTable {
  std::mutex mutex;
  std::map<uint32_t, Resources> modules;  // by module handle
};

ResourceTable& resources() {
  static ResourceTable t;
  return t;
}

std::string number_key(uint32_t id) { return "#" + std::to_string(id); }

// A name's key; "#digits" is the number.
std::string name_key(std::string_view name) {
  if (name.size() > 1 && name[0] == '#' && name.size() <= 6 &&
      name.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    const unsigned long id = std::stoul(std::string(name.substr(1)));
    if (id >= 1 && id <= 0xFFFF) return number_key(static_cast<uint32_t>(id));
  }
  std::string key(name);
  for (char& ch : key) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  return key;
}

std::string add_resource(std::string_view module, std::string key, std::vector<uint8_t> ico) {
  std::vector<ico::IconImage> images;
  if (std::string why = ico::read_icon(ico, &images); !why.empty()) return why;
  // A module first named here is on the machine, not loaded: a program loads it
  // (LoadLibraryA) before it reads its resources.
  if (!module_handle(module)) register_module(module, [] { return ModuleState::Installed; });
  const uint32_t handle = module_handle(module);
  ResourceTable& t = resources();
  std::lock_guard lock(t.mutex);
  t.modules[handle][std::move(key)] = std::move(ico);
  return "";
}

// The runtime's own icon, resource 1 of the program's module (as a program
// carries its icon), at 32 and 16 pixels: a blue rounded square, darker
// towards the bottom, with a yellow ring open to the right; outside the
// corners the mask is set.
ico::IconImage runtime_icon_image(int side) {
  ico::IconImage im;
  im.width = im.height = side;
  im.bits = 24;
  const double c = (side - 1) / 2.0, r = side / 5.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Inside the rounded square: within r of the inner rectangle.
      const double dx = std::max({r - x, x - (side - 1 - r), 0.0}), dy = std::max({r - y, y - (side - 1 - r), 0.0});
      const double edge = std::hypot(dx, dy);
      const bool inside = edge <= r;
      const double ring = std::hypot(x - c, y - c), angle = std::atan2(y - c, x - c);
      uint32_t colour = 0;
      if (inside) {
        const auto shade = static_cast<uint32_t>(0xD8 - 0x60 * y / side);
        colour = edge > r - 1.2 ? 0x10306A : (0x30u << 16) | ((shade / 2) << 8) | shade;
        if (ring >= side * 0.2 && ring <= side * 0.34 && std::abs(angle) > 0.7) colour = 0xFFD24A;
      }
      im.pixels.push_back(0xFF000000u | colour);
      im.mask.push_back(inside ? 0 : 1);
    }
  return im;
}

void add_runtime_icon() {
  std::vector<uint8_t> file;
  ico::write_icon({runtime_icon_image(32), runtime_icon_image(16)}, &file);
  add_resource("CVN.EXE", number_key(1), std::move(file));
}

std::optional<std::vector<uint8_t>> find_resource(uint32_t module, const std::string& key) {
  ResourceTable& t = resources();
  std::lock_guard lock(t.mutex);
  auto m = t.modules.find(module);
  if (m == t.modules.end()) return std::nullopt;
  auto r = m->second.find(key);
  if (r == m->second.end()) return std::nullopt;
  return r->second;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& name) {
  const std::string path = resolve_path(name);
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (path.empty() || !in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxIconFileBytes) return std::vector<uint8_t>{};  // refused as bad data
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

// The text a string argument points at, up to its first zero byte.
std::string c_string(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// --- Drawing -------------------------------------------------------------------

// x / 255 rounded to nearest.
uint32_t div255(uint32_t x) { return (x + 127) / 255; }

// DrawIconEx's rule for one destination pixel. DI_NORMAL: blended by alpha
// (the colour premultiplied, then the destination's share added, each rounded),
// or (dst AND mask) XOR colour; DI_MASK alone copies the mask (white where it
// is set); DI_IMAGE alone copies the colour (blended, for an alpha icon). The
// destination's top byte stays.
uint32_t composite(uint32_t dst, uint32_t src, bool masked, bool alpha, uint32_t flags) {
  const uint32_t top = dst & 0xFF000000u;
  if (alpha && (flags & kDiImage)) {
    const uint32_t a = src >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
      out |= std::min<uint32_t>(div255(s * a) + div255(d * (255 - a)), 255) << shift;
    }
    return top | out;
  }
  const uint32_t colour = src & 0xFFFFFF, mask = masked ? 0xFFFFFFu : 0u;
  switch (flags & (kDiMask | kDiImage)) {
    case kDiMask: return top | mask;
    case kDiImage: return top | colour;
    default: return top | (((dst & 0xFFFFFF) & mask) ^ colour);
  }
}

// Draws the icon into the w x h rectangle at (x, y), scaled by nearest
// neighbour, touching nothing outside `clip`.
void draw_icon(Surface& s, const Icon& icon, int x, int y, int w, int h, uint32_t flags, const raster::Rect& clip) {
  const raster::Rect r = raster::intersect(raster::intersect({x, y, x + w, y + h}, s.bounds()), clip);
  for (int dy = r.top; dy < r.bottom; ++dy) {
    const int sy = source_y(dy - y, h, icon.height);
    for (int dx = r.left; dx < r.right; ++dx) {
      const size_t i = static_cast<size_t>(sy) * icon.width + source_x(dx - x, w, icon.width);
      s.set(dx, dy, composite(s.at(dx, dy), icon.pixels[i], icon.mask[i] != 0, icon.alpha, flags));
    }
  }
}

// The disabled look. The icon's ink is what stays black when it is drawn in
// black and white on white: a colour counts as white only when it is white, so
// an unmasked pixel is ink unless white and a masked one only when white (it
// inverts); an alpha icon is blended on white and every pixel not left white is
// ink. The ink is drawn in the 3D highlight one pixel right and down, then in
// the 3D shadow in place, at the icon's own size, clipped to w x h.
void draw_disabled(Surface& s, const Icon& icon, int x, int y, int w, int h) {
  auto ink = [&](int i, int j) {
    const size_t k = static_cast<size_t>(j) * icon.width + i;
    const uint32_t rgb = icon.pixels[k] & 0xFFFFFF;
    if (icon.alpha) return composite(0xFFFFFF, icon.pixels[k], icon.mask[k] != 0, true, kDiMask | kDiImage) != 0xFFFFFF;
    return icon.mask[k] ? rgb == 0xFFFFFF : rgb != 0xFFFFFF;
  };
  const uint32_t light = raster::pixel_of(sys_colors()[raster::sys::btn_highlight]);
  const uint32_t shadow = raster::pixel_of(sys_colors()[raster::sys::btn_shadow]);
  const int iw = std::min(w, icon.width), ih = std::min(h, icon.height);
  for (const auto& [offset, pixel] : {std::pair{1, light}, std::pair{0, shadow}})
    for (int j = 0; j < ih; ++j)
      for (int i = 0; i < iw; ++i) {
        const int px = x + i + offset, py = y + j + offset;
        if (ink(i, j) && px >= 0 && py >= 0 && px < s.width() && py < s.height())
          s.set(px, py, pixel | (s.at(px, py) & 0xFF000000u));
      }
}

// --- Entries -------------------------------------------------------------------

// The w x h rectangle at (x, y) of a DC's coordinates on its surface: through
// the transform a presentation space installed, corners ordered again (the
// icon stays upright), as the other painting entries map theirs.
raster::Rect device_rect(uint32_t hdc, int x, int y, int w, int h) {
  const std::optional<DcTransform> t = dc_transform(hdc);
  if (!t) return {x, y, x + w, y + h};
  const raster::Point a = t->map(x, y), b = t->map(static_cast<double>(x) + w, static_cast<double>(y) + h);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// LoadImageA(hInst, name, type, cx, cy, fuLoad): IMAGE_ICON from a module's
// resource (a number or a name) or, with LR_LOADFROMFILE, from an icon file
// (the module is then not looked at). cx or cy 0 takes the picked entry's own
// side, or the system's with LR_DEFAULTSIZE.
uint32_t load_image(ApiArgs& a) {
  const uint32_t type = a.dword(2), flags = a.dword(5);
  const int32_t cx = a.int32(3), cy = a.int32(4);
  if (type != kImageIcon || cx < 0 || cy < 0 || cx > ico::kMaxIconSide || cy > ico::kMaxIconSide)
    return fail(win_error::invalid_parameter);
  if (flags & ~(kLrLoadFromFile | kLrDefaultSize)) return fail(win_error::invalid_flags);

  std::optional<std::vector<uint8_t>> bytes;
  if (flags & kLrLoadFromFile) {
    if (!a.is_buffer(1)) return fail(win_error::invalid_parameter);
    const std::string name = c_string(a.bytes(1));
    if (name.empty() || !valid_file_name(name)) return fail(win_error::invalid_name);
    bytes = read_file(name);
    if (!bytes) return fail(kErrorFileNotFound);
  } else {
    if (loaded_module_name(a.dword(0)).empty()) return fail(win_error::invalid_handle);
    std::string key;
    if (a.is_buffer(1)) {
      key = name_key(c_string(a.bytes(1)));
    } else if (a.dword(1) >= 1 && a.dword(1) <= 0xFFFF) {  // MAKEINTRESOURCE
      key = number_key(a.dword(1));
    } else {
      return fail(win_error::invalid_parameter);
    }
    bytes = find_resource(a.dword(0), key);
    if (!bytes) return fail(kErrorResourceNameNotFound);
  }

  std::vector<ico::IconEntry> entries;
  if (!ico::read_directory(*bytes, &entries).empty()) return fail(kErrorInvalidData);
  const int want_w = cx ? cx : kSystemIconSide, want_h = cy ? cy : kSystemIconSide;
  const int best = ico::best_entry(entries, want_w, want_h);
  ico::IconImage image;
  if (best < 0 || !ico::decode_entry(*bytes, entries[static_cast<size_t>(best)], &image).empty())
    return fail(kErrorInvalidData);
  const bool default_size = flags & kLrDefaultSize;
  const int w = cx ? cx : default_size ? kSystemIconSide : image.width;
  const int h = cy ? cy : default_size ? kSystemIconSide : image.height;
  return new_handle(HandleKind::Icon, icon_of(image, w, h));
}

uint32_t copy_icon(ApiArgs& a) {
  auto icon = find_icon(a.dword(0));
  if (!icon) return 0;
  return new_handle(HandleKind::Icon, icon);
}

// GetIconInfo(hIcon, piconinfo): two new bitmaps the caller deletes: the mask
// (1 bit; twice as high for a monochrome icon, its XOR bits below) and the
// colour bitmap (32 bits; none for a monochrome icon).
uint32_t get_icon_info(ApiArgs& a) {
  auto icon = find_icon(a.dword(0));
  if (!icon) return 0;
  if (a.null(1) || a.bytes(1).size() < kIconInfoSize) return fail(win_error::invalid_parameter);
  const int w = icon->width, h = icon->height;
  auto mask = Surface::create(w, icon->mono ? 2 * h : h);
  auto colour = Surface::create(w, h, 0, icon->alpha);
  if (!mask || !colour) return fail(win_error::not_enough_memory);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      mask->set(x, y, icon->mask[i] ? 0xFFFFFF : 0);
      const uint32_t px = icon->pixels[i];
      if (icon->mono) mask->set(x, y + h, px & 0xFFFFFF);
      colour->set(x, y, icon->alpha ? px : px & 0xFFFFFF);
    }
  IconInfo info;
  info.hot_x = static_cast<uint32_t>(w / 2);
  info.hot_y = static_cast<uint32_t>(h / 2);
  info.mask = bitmap_of_pixels(std::move(*mask), 1);
  if (!info.mask) return 0;
  if (!icon->mono) {
    info.color = bitmap_of_pixels(std::move(*colour), 32);
    if (!info.color) {
      delete_bitmap(info.mask);
      return 0;
    }
  }
  write_icon_info(a.buffer(1), info);
  return 1;
}

// DrawIconEx(hdc, x, y, hIcon, cx, cy, istepIfAniCur, hbrFlickerFreeDraw, diFlags).
// The step is for animated cursors and ignored; a flicker-free brush is not
// simulated and fails. With a DC's transform the icon fills the mapped rectangle.
uint32_t draw_icon_ex(ApiArgs& a) {
  auto surface = dc_surface(a.dword(0));
  if (!surface) return 0;
  auto icon = find_icon(a.dword(3));
  if (!icon) return 0;
  const uint32_t flags = a.dword(8);
  const int32_t cx = a.int32(4), cy = a.int32(5);
  if (a.dword(7) != 0 || !(flags & (kDiMask | kDiImage)) ||
      (flags & ~(kDiMask | kDiImage | kDiCompat | kDiDefaultSize | kDiNoMirror)) || cx < 0 || cy < 0 ||
      cx > raster::kMaxSurfaceSide || cy > raster::kMaxSurfaceSide)
    return fail(win_error::invalid_parameter);
  const bool default_size = flags & kDiDefaultSize;
  const int w = cx ? cx : default_size ? kSystemIconSide : icon->width;
  const int h = cy ? cy : default_size ? kSystemIconSide : icon->height;
  const raster::Rect r = device_rect(a.dword(0), a.int32(1), a.int32(2), w, h);
  if (!r.empty()) draw_icon(*surface, *icon, r.left, r.top, r.width(), r.height(), flags, surface->bounds());
  return 1;
}

// DrawStateA(hdc, hbrFore, lpOutputFunc, lData, wData, x, y, cx, cy, uFlags):
// DST_ICON only, normal or DSS_DISABLED; no output function is ever called.
// The icon is drawn at its own size at the top-left of the (mapped) cx x cy
// rectangle (0 takes the icon's side); the disabled look is clipped to it, the
// normal one is not.
uint32_t draw_state(ApiArgs& a) {
  auto surface = dc_surface(a.dword(0));
  if (!surface) return 0;
  const uint32_t flags = a.dword(9);
  const int32_t cx = a.int32(7), cy = a.int32(8);
  if ((flags & 0xF) != kDstIcon || (flags & ~(0xFu | kDssDisabled)) || a.dword(2) != 0 || cx < 0 || cy < 0 ||
      cx > raster::kMaxSurfaceSide || cy > raster::kMaxSurfaceSide)
    return fail(win_error::invalid_parameter);
  auto icon = find_icon(a.dword(3));
  if (!icon) return 0;
  const raster::Rect r =
      device_rect(a.dword(0), a.int32(5), a.int32(6), cx ? cx : icon->width, cy ? cy : icon->height);
  if (flags & kDssDisabled)
    draw_disabled(*surface, *icon, r.left, r.top, r.width(), r.height());
  else
    draw_icon(*surface, *icon, r.left, r.top, icon->width, icon->height, kDiMask | kDiImage, surface->bounds());
  return 1;
}

}  // namespace

std::string register_module_icon(std::string_view module, uint16_t id, std::vector<uint8_t> ico) {
  if (id == 0) return "a resource number is 1 to 65535";
  return add_resource(module, number_key(id), std::move(ico));
}

std::string register_module_icon(std::string_view module, std::string_view name, std::vector<uint8_t> ico) {
  if (name.empty()) return "a resource name is not empty";
  return add_resource(module, name_key(name), std::move(ico));
}

void clear_module_icons() {
  {
    std::lock_guard lock(resources().mutex);
    resources().modules.clear();
  }
  add_runtime_icon();
}

uint32_t create_icon(const ico::IconImage& image) {
  const size_t n = static_cast<size_t>(std::max(image.width, 0)) * std::max(image.height, 0);
  if (image.width < 1 || image.height < 1 || image.width > ico::kMaxIconSide || image.height > ico::kMaxIconSide ||
      image.pixels.size() != n || image.mask.size() != n)
    return fail(win_error::invalid_parameter);
  return new_handle(HandleKind::Icon, icon_of(image, image.width, image.height));
}

std::optional<ico::IconImage> icon_image(uint32_t hicon) {
  auto icon = find_icon(hicon);
  if (!icon) return std::nullopt;
  ico::IconImage im;
  im.width = icon->width;
  im.height = icon->height;
  im.bits = icon->mono ? 1 : icon->alpha ? 32 : 24;
  im.pixels = icon->pixels;
  im.mask = icon->mask;
  return im;
}

bool draw_icon_at(Surface& s, uint32_t hicon, int x, int y, const raster::Rect& clip) {
  auto icon = find_icon(hicon);
  if (!icon) return false;
  draw_icon(s, *icon, x, y, icon->width, icon->height, kDiMask | kDiImage, clip);
  return true;
}

bool destroy_icon(uint32_t hicon) { return close_handle(hicon, HandleKind::Icon); }

void register_icons() {
  add_runtime_icon();
  using P = Param;
  register_api("USER32", "LoadImageA", {P::Dword, P::Lparam, P::Dword, P::Dword, P::Dword, P::Dword}, load_image);
  register_api("USER32", "CopyIcon", {P::Dword}, copy_icon);
  register_api("USER32", "DestroyIcon", {P::Dword}, [](ApiArgs& a) -> uint32_t { return destroy_icon(a.dword(0)); });
  register_api("USER32", "GetIconInfo", {P::Dword, P::OutBuffer}, get_icon_info);
  register_api("USER32", "DrawIconEx",
               {P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword}, draw_icon_ex);
  register_api("USER32", "DrawStateA",
               {P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword},
               draw_state);
}

}  // namespace cvn::windows
