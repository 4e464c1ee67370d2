// Automation objects behind interface tokens, and OLEAUT32's OLE pictures:
// OleCreatePictureIndirect wraps an icon or a bitmap, OleSavePictureFile
// writes an icon picture as an icon file, losslessly, with our own writer.
#include "platform/windows/oleaut32.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/runtime/paths.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/structs.h"

namespace cvn::windows {

namespace {

// HRESULTs the entries answer.
constexpr uint32_t kSOk = 0;
constexpr uint32_t kENotImpl = 0x80004001u, kENoInterface = 0x80004002u, kEPointer = 0x80004003u,
                   kEFail = 0x80004005u, kEAccessDenied = 0x80070005u, kEInvalidArg = 0x80070057u;

// Pixels in HIMETRIC units (0.01 mm) at 96 pixels an inch, as pictures report their size.
int64_t himetric(int pixels) { return (int64_t{pixels} * 2540 + 48) / 96; }

class Picture final : public DispatchObject {
 public:
  explicit Picture(const PictureInfo& info) : info_(info) {
    computed("Type", [this](auto) { return Variant(Value::integer(info_.type)); });
    computed("Handle", [this](auto) { return Variant(Value::integer(info_.handle)); });
    computed("Width", [this](auto) { return Variant(Value::integer(himetric(info_.width))); });
    computed("Height", [this](auto) { return Variant(Value::integer(himetric(info_.height))); });
  }
  std::string_view type_name() const override { return "Picture"; }
  ~Picture() override {
    if (!info_.own) return;
    if (info_.type == kPicTypeIcon)
      destroy_icon(info_.handle);
    else
      delete_bitmap(info_.handle);
  }
  const PictureInfo& info() const { return info_; }

 private:
  PictureInfo info_;
};

std::shared_ptr<Picture> find_picture(uint32_t token) {
  return std::dynamic_pointer_cast<Picture>(com_object(token));
}

// The interfaces a picture answers: IUnknown, IDispatch, IPicture, IPictureDisp.
using Guid = std::array<uint8_t, 16>;
Guid guid(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4) {
  Guid g{};
  for (int i = 0; i < 4; ++i) g[static_cast<size_t>(i)] = static_cast<uint8_t>(d1 >> (8 * i));
  for (int i = 0; i < 2; ++i) g[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(d2 >> (8 * i));
  for (int i = 0; i < 2; ++i) g[static_cast<size_t>(6 + i)] = static_cast<uint8_t>(d3 >> (8 * i));
  std::copy(d4.begin(), d4.end(), g.begin() + 8);
  return g;
}
bool picture_interface(const std::string& riid) {
  static const Guid known[] = {
      guid(0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}),     // IUnknown
      guid(0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}),     // IDispatch
      guid(0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}),  // IPicture
      guid(0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}),  // IPictureDisp
  };
  return std::any_of(std::begin(known), std::end(known),
                     [&](const Guid& g) { return std::equal(g.begin(), g.end(), riid.begin(), riid.begin() + 16,
                                                            [](uint8_t x, char y) { return x == static_cast<uint8_t>(y); }); });
}

// OleCreatePictureIndirect(lpPictDesc, riid, fOwn, lplpvObj): PICTDESC {cbSizeofstruct,
// picType, then for an icon hicon, for a bitmap hbitmap and hpal (palettes are
// not simulated: 0)}. The handle must be live; the new picture holds one reference.
uint32_t create_picture(ApiArgs& a) {
  if (a.null(3)) return kEPointer;
  a.target(3) = 0;
  if (a.null(1) || a.bytes(1).size() < 16) return kEInvalidArg;
  if (!picture_interface(a.bytes(1))) return kENoInterface;
  if (a.null(0)) return kEInvalidArg;  // no uninitialised pictures
  const std::string& desc = a.bytes(0);
  if (desc.size() < 8) return kEInvalidArg;
  const uint32_t size = read_u32(desc, 0);
  const int type = static_cast<int32_t>(read_u32(desc, 4));
  if (size > desc.size()) return kEInvalidArg;
  if ((type == kPicTypeIcon && size < 12) || (type == kPicTypeBitmap && (size < 16 || read_u32(desc, 12) != 0)))
    return kEInvalidArg;
  ComPtr picture = make_picture(type, type == kPicTypeIcon || type == kPicTypeBitmap ? read_u32(desc, 8) : 0,
                                a.dword(2) != 0);
  if (!picture) return kEInvalidArg;
  const uint32_t token = com_register(std::move(picture));
  if (!token) return kEFail;
  a.target(3) = token;
  return kSOk;
}

// A NUL-terminated UTF-16LE file name as ANSI bytes; nothing for a name without
// its terminator, an empty one, or one with a character ANSI has not.
std::optional<std::string> wide_file_name(const std::string& bytes) {
  std::string name;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const uint16_t unit = read_u16(bytes, at);
    if (unit == 0) {
      if (name.empty()) return std::nullopt;
      return name;
    }
    const std::optional<uint8_t> b = from_utf16(CodePage::Ansi1252, unit);
    if (!b) return std::nullopt;
    name.push_back(static_cast<char>(*b));
  }
  return std::nullopt;
}

// OleSavePictureFile(lpdispPicture, bstrFileName): the name is taken as a
// NUL-terminated wide string (no length prefix is read) and an empty one is
// refused. An icon picture is written with our icon-file writer, every pixel
// and mask bit as it is; saving a bitmap picture is not simulated.
uint32_t save_picture_file(ApiArgs& a) {
  auto picture = find_picture(a.dword(0));
  if (!picture) return kEPointer;
  if (a.null(1)) return kEInvalidArg;
  const std::optional<std::string> name = wide_file_name(a.bytes(1));
  if (!name || !valid_file_name(*name)) return kEInvalidArg;
  if (picture->info().type != kPicTypeIcon) return kENotImpl;
  auto image = icon_image(picture->info().handle);
  if (!image) return kEFail;
  std::vector<uint8_t> file;
  if (!ico::write_icon({*image}, &file).empty()) return kEFail;
  const std::string path = resolve_path(*name, "", true);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (path.empty() || !out) return kEAccessDenied;
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  return out ? kSOk : kEAccessDenied;
}

}  // namespace

ComPtr make_picture(int type, uint32_t handle, bool own) {
  PictureInfo info{type, handle, own};
  if (type == kPicTypeIcon) {
    auto image = icon_image(handle);
    if (!image) return nullptr;
    info.width = image->width;
    info.height = image->height;
  } else if (type == kPicTypeBitmap) {
    auto pixels = bitmap_surface(handle);
    if (!pixels) return nullptr;
    info.width = pixels->width();
    info.height = pixels->height();
  } else {
    return nullptr;
  }
  return std::make_shared<Picture>(info);
}

std::optional<PicturePixels> picture_pixels(const ComObject& object) {
  const auto info = picture_info(object);
  if (!info) return std::nullopt;
  if (info->type == kPicTypeIcon) {
    auto icon = icon_image(info->handle);
    if (!icon) return std::nullopt;
    auto s = raster::Surface::create(icon->width, icon->height);
    if (!s) return std::nullopt;
    PicturePixels out{std::move(*s), std::vector<uint8_t>(icon->pixels.size())};
    for (size_t i = 0; i < icon->pixels.size(); ++i) {
      out.pixels.pixels()[i] = icon->pixels[i] & 0xFFFFFFu;
      out.clear[i] = icon->bits == 32 ? (icon->pixels[i] >> 24) < 128 : icon->mask[i] != 0;
    }
    return out;
  }
  auto surface = bitmap_surface(info->handle);
  if (!surface) return std::nullopt;
  auto s = raster::Surface::create(surface->width(), surface->height());
  if (!s) return std::nullopt;
  PicturePixels out{std::move(*s), std::vector<uint8_t>(surface->pixels().size())};
  for (size_t i = 0; i < surface->pixels().size(); ++i) {
    const uint32_t p = surface->pixels()[i];
    out.pixels.pixels()[i] = p & 0xFFFFFFu;
    out.clear[i] = surface->alpha() && (p >> 24) < 128;
  }
  return out;
}

std::optional<PictureInfo> picture_info(uint32_t token) {
  auto picture = find_picture(token);
  if (!picture) return std::nullopt;
  return picture->info();
}

std::optional<PictureInfo> picture_info(const ComObject& object) {
  auto* picture = dynamic_cast<const Picture*>(&object);
  if (!picture) return std::nullopt;
  return picture->info();
}

bool draw_picture(const ComObject& picture, raster::Surface& s, int x, int y, const raster::Rect& clip) {
  const std::optional<PictureInfo> info = picture_info(picture);
  if (!info) return false;
  if (info->type == kPicTypeIcon) return draw_icon_at(s, info->handle, x, y, clip);
  auto pixels = bitmap_surface(info->handle);
  if (!pixels) return false;
  raster::blit(s, *pixels, x, y, clip);
  return true;
}

void register_oleaut32() {
  using P = Param;
  register_api("OLEAUT32", "OleCreatePictureIndirect", {P::InBuffer, P::InBuffer, P::Dword, P::DwordPtr},
               create_picture);
  register_api("OLEAUT32", "OleSavePictureFile", {P::Dword, P::InBuffer}, save_picture_file);
}

}  // namespace cvn::windows
