// Fuzz target: icon files straight from memory. Whatever the reader accepts
// stays inside the file and the size caps, and what it decodes our writer
// writes and reads back unchanged. An accepted file is then a module's icon
// resource: loaded at a size taken from the bytes, described, copied, wrapped
// in a picture and drawn normally and disabled at sizes and places from the
// bytes; nothing may crash, and once all of it is released the live handles
// are back where they started.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/ico.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/structs.h"

using namespace cvn::windows;
using namespace cvn::windows::ico;

namespace {

uint32_t g_module = 0;

void setup() {
  cvn::lib::attach();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
  register_module("fuzz.dll", [] { return ModuleState::Installed; });
  g_module = module_handle("fuzz.dll");
}

int64_t api(const char* dll, const char* entry, std::vector<cvn::Value> args) {
  std::vector<cvn::Value> all = {cvn::Value::str(dll), cvn::Value::integer(32), cvn::Value::str(entry)};
  all.insert(all.end(), args.begin(), args.end());
  const cvn::Value r = cvn::call_function("DLLCALL", all);
  return r.is_num() ? r.as_int() : 0;
}

cvn::Value n(int64_t v) { return cvn::Value::integer(v); }

// Loads, describes, copies, wraps and draws the module's icon, releasing it all.
void exercise(const uint8_t* data, size_t size) {
  auto byte = [&](size_t i) -> int { return i < size ? data[i] : 0; };
  api("KERNEL32", "LoadLibraryA", {cvn::Value::str("fuzz.dll")});
  const int64_t icon = api("USER32", "LoadImageA", {n(g_module), n(1), n(1), n(byte(6) % 80), n(byte(7) % 80), n(0)});
  if (icon) {
    auto info = cvn::make<cvn::Cell>(cvn::Value::str(std::string(24, '\0')));
    if (api("USER32", "GetIconInfo", {n(icon), cvn::ref_to(info)})) {
      const std::string b = info->value.as_str();
      api("GDI32", "DeleteObject", {n(read_u32(b, 12))});
      if (read_u32(b, 16)) api("GDI32", "DeleteObject", {n(read_u32(b, 16))});
    }
    const uint32_t bmp = bitmap_of_pixels(*cvn::windows::raster::Surface::create(40, 40));
    const uint32_t dc = create_bitmap_dc(bmp);
    const int x = static_cast<int8_t>(byte(8)) / 4, y = static_cast<int8_t>(byte(9)) / 4;
    api("USER32", "DrawIconEx", {n(dc), n(x), n(y), n(icon), n(byte(10) % 90), n(byte(11) % 90), n(0), n(0),
                                 n(byte(12) % 16)});
    api("USER32", "DrawStateA", {n(dc), n(0), n(0), n(icon), n(0), n(x), n(y), n(byte(13) % 90), n(byte(14) % 90),
                                 n(byte(15) % 2 ? 35 : 3)});
    close_dc(dc);
    delete_bitmap(bmp);
    const int64_t copy = api("USER32", "CopyIcon", {n(icon)});
    std::string desc(20, '\0'), iid(16, '\0');
    write_u32(desc, 0, 20);
    write_u32(desc, 4, 3);
    write_u32(desc, 8, static_cast<uint32_t>(copy));
    write_u32(iid, 0, 0x00020400);
    iid[8] = static_cast<char>(0xC0);
    iid[15] = 0x46;
    auto out = cvn::make<cvn::Cell>(cvn::Value::integer(0));
    api("OLEAUT32", "OleCreatePictureIndirect", {cvn::Value::str(desc), cvn::Value::str(iid), n(1), cvn::ref_to(out)});
    if (out->value.as_int()) com_release(static_cast<uint32_t>(out->value.as_int()));  // destroys the copy
    api("USER32", "DestroyIcon", {n(icon)});
  }
  api("KERNEL32", "FreeLibrary", {n(g_module)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setup(), true);
  (void)ready;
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

  // A file the whole reader takes becomes the module's resource.
  std::vector<IconImage> images;
  if (!read_icon(file, &images).empty()) return 0;
  const HandleCounts baseline = live_handles();
  if (!register_module_icon("fuzz.dll", 1, std::vector<uint8_t>(data, data + size)).empty()) __builtin_trap();
  exercise(data, size);
  if (live_handles() != baseline) std::abort();  // a handle outlived everything that could release it
  return 0;
}
