// The simulated image list, its ListImages collection and its images.
#include "platform/controls/image_list.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/windows/gdi.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

using windows::ComError;
using windows::ComPtr;
using windows::Variant;
using windows::raster::Surface;
namespace hresult = windows::hresult;

namespace {

constexpr std::string_view kIUnknown = "{00000000-0000-0000-C000-000000000046}";
constexpr std::string_view kIDispatch = "{00020400-0000-0000-C000-000000000046}";

// Ignores case because the hex digits of an interface id may be written either way. The size test
// comes first, since std::equal reads as many characters of b as a has.
bool same_iid(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The noreturn mark lets functions that answer a value, such as ole_color, end in a call to fail.
[[noreturn]] void fail(int32_t code, std::string text) { throw ComError{code, std::move(text)}; }

// An argument left out reads as a default Variant, so handlers treat it like an explicit NIL. The
// static object keeps the returned reference valid.
const Variant& arg(std::span<const Variant> a, size_t i) {
  static const Variant nil;
  return i < a.size() ? a[i] : nil;
}

// A value that is no number is a type mismatch; a number with a fraction is an invalid argument.
// 2.0 passes, while 2.5 truncates to 2 and fails the comparison.
int64_t whole_number(const Variant& v, std::string_view what) {
  if (v.is_object() || !v.value.is_num()) fail(hresult::kTypeMismatch, std::string(what) + " must be a number");
  const double d = v.value.as_num();
  if (d != static_cast<double>(static_cast<int64_t>(d))) fail(hresult::kInvalidArg, std::string(what) + " must be whole");
  return static_cast<int64_t>(d);
}

// An OLE colour: an RGB value, or 0x80000000 with a system colour's index.
uint32_t ole_color(const Variant& v) {
  const int64_t n = whole_number(v, "a colour");
  // Both signed and unsigned spellings are taken: -2147483643 and 2147483653 both become
  // 0x80000005 after the mask.
  if (n < INT32_MIN || n > int64_t{UINT32_MAX}) fail(hresult::kInvalidArg, "not a colour");
  const auto u = static_cast<uint64_t>(n) & 0xFFFFFFFFull;
  // The index limit matters because pixel_of_ole uses the low byte to index the system colours
  // without a test of its own.
  if ((u & 0xFF000000u) == 0 || ((u & 0xFFFFFF00u) == 0x80000000u && (u & 0xFFu) < windows::raster::kSysColorCount))
    return static_cast<uint32_t>(u);
  fail(hresult::kInvalidArg, "not a colour");
}

uint32_t pixel_of_ole(uint32_t ole) {
  // System colours are looked up at each use, not when the property is written, so the stored
  // value stays as the program gave it.
  const uint32_t colorref = (ole & 0x80000000u) ? windows::sys_colors()[ole & 0xFFu] : ole;
  return windows::raster::pixel_of(colorref & 0xFFFFFFu);
}

// A key as given to Add or written: NIL or "" for none, else a text.
std::string key_of(const Variant& v) {
  if (v.is_nil()) return "";
  if (v.is_object() || !v.value.is_str()) fail(hresult::kInvalidArg, "a key is a text");
  return v.value.as_str();
}

Variant number(int64_t n) { return Variant(Value::integer(n)); }

}  // namespace

// --- ListImages -------------------------------------------------------------------

class ListImagesObject final : public windows::DispatchObject {
 public:
  // The list owns this object through a shared pointer, so the way back must be weak; two shared
  // pointers would keep both alive for ever.
  explicit ListImagesObject(std::weak_ptr<ImageListControl> owner) : list_(std::move(owner)) {
    computed("Count", [this](auto) { return number(static_cast<int64_t>(live().images_.size())); });
    method("Add", [this](std::span<Variant> a) { return add(a); });
    method("Item", [this](std::span<Variant> a) {
      ImageListControl& l = live();
      return Variant(ComPtr(l.images_[l.find(arg(a, 0))]));
    });
    method("Remove", [this](std::span<Variant> a) {
      ImageListControl& l = live();
      const size_t at = l.find(arg(a, 0));
      // A program may still hold the image after it leaves the vector. Detaching it makes its
      // later calls fail in live_list instead of acting on a list it has left.
      l.images_[at]->detach();
      l.images_.erase(l.images_.begin() + static_cast<std::ptrdiff_t>(at));
      return Variant();
    });
    method("Clear", [this](auto) {
      ImageListControl& l = live();
      for (auto& image : l.images_) image->detach();
      l.images_.clear();
      return Variant();
    });
    method("Overlay", [this](std::span<Variant> a) { return overlay(a); });
  }
  std::string_view type_name() const override { return "ListImages"; }

 private:
  ImageListControl& live() const {
    auto l = list_.lock();
    if (!l) fail(hresult::kFail, "the image list is gone");
    return *l;
  }

  // Add([nIndex], [cKey], oPicture)
  Variant add(std::span<const Variant> a) {
    ImageListControl& l = live();
    const Variant& index = arg(a, 0);
    const int64_t count = static_cast<int64_t>(l.images_.size());
    // With three images, NIL means position 4, which inserts at the end; 1 inserts before the
    // first.
    const int64_t at = index.is_nil() ? count + 1 : whole_number(index, "an index");
    if (at < 1 || at > count + 1) fail(hresult::kBadIndex, "index out of bounds");
    const std::string key = key_of(arg(a, 1));
    // Index and key are checked before take_picture because that call may set the list's size. An
    // Add refused here leaves the size as it was.
    l.check_key(key, nullptr);
    auto [pixels, clear] = l.take_picture(arg(a, 2));
    auto image = std::make_shared<ListImageObject>(std::static_pointer_cast<ImageListControl>(l.shared_from_this()),
                                                   key, std::move(pixels), std::move(clear));
    l.images_.insert(l.images_.begin() + static_cast<std::ptrdiff_t>(at - 1), image);
    return Variant(ComPtr(image));
  }

  // Overlay(x1, x2): image x1 on the back colour, image x2 over it by its mask.
  Variant overlay(std::span<const Variant> a) {
    ImageListControl& l = live();
    // Both images come from the same list, whose size is fixed while it holds images, so one index
    // i addresses the same pixel in all the buffers below.
    const ListImageObject& under = *l.images_[l.find(arg(a, 0))];
    const ListImageObject& over = *l.images_[l.find(arg(a, 1))];
    Surface out = under.pixels();
    const uint32_t back = pixel_of_ole(l.back_color_);
    for (size_t i = 0; i < out.pixels().size(); ++i) {
      // The order matters: the back colour fills what the lower image leaves out, then the upper
      // image's kept pixels win. Where both leave a pixel out, the back colour stays.
      if (under.clear()[i]) out.pixels()[i] = back;
      if (!over.clear()[i]) out.pixels()[i] = over.pixels().pixels()[i];
    }
    return Variant(l.bitmap_picture(out));
  }

  std::weak_ptr<ImageListControl> list_;
};

// --- one image ---------------------------------------------------------------------

ListImageObject::ListImageObject(std::weak_ptr<ImageListControl> owner, std::string key, Surface pixels,
                                 std::vector<uint8_t> clear)
    : list_(std::move(owner)), key_(std::move(key)), pixels_(std::move(pixels)), clear_(std::move(clear)) {
  // Finds the image by identity, as its place shifts when others are added, moved or removed.
  // Callers go through live_list first, and Remove and Clear detach, so the image is still in the
  // vector.
  auto position = [this](const ImageListControl& l) {
    const auto it = std::find_if(l.images_.begin(), l.images_.end(), [this](const auto& p) { return p.get() == this; });
    return static_cast<size_t>(it - l.images_.begin());
  };
  computed(
      "Index", [this, position](auto) { return number(static_cast<int64_t>(position(*live_list())) + 1); },
      [this, position](auto, const Variant& v) {
        auto l = live_list();
        const int64_t to = whole_number(v, "an index");
        if (to < 1 || to > static_cast<int64_t>(l->images_.size())) fail(hresult::kBadIndex, "index out of bounds");
        const size_t from = position(*l);
        // Holds the image while it is out of the vector; without it, erase could destroy the
        // object whose setter is running.
        auto self = l->images_[from];
        l->images_.erase(l->images_.begin() + static_cast<std::ptrdiff_t>(from));
        // The position counts after the removal: moving a to 3 in a, b, c leaves b, c, and
        // inserting at offset 2 gives b, c, a.
        l->images_.insert(l->images_.begin() + static_cast<std::ptrdiff_t>(to - 1), self);
      });
  computed(
      "Key", [this](auto) {
        // Called only for its throw when the image has been removed.
        live_list();
        return Variant(Value::str(key_));
      },
      [this](auto, const Variant& v) {
        auto l = live_list();
        const std::string key = key_of(v);
        // The image itself is excepted, so writing back its present key is no duplicate.
        l->check_key(key, this);
        key_ = key;
      });
  computed(
      "Picture", [this](auto) {
        auto l = live_list();
        // Paints on a copy, so the stored pixels stay intact. The fill colour is the list's
        // present one: changing MaskColor or BackColor later changes what this answers, but not
        // which pixels are left out.
        Surface shown = pixels_;
        const uint32_t fill = l->fill_pixel();
        for (size_t i = 0; i < clear_.size(); ++i)
          if (clear_[i]) shown.pixels()[i] = fill;
        return Variant(l->bitmap_picture(shown));
      },
      [this](auto, const Variant& v) {
        auto l = live_list();
        // The list holds this image, so its size is already set and the new picture is scaled to
        // it. The members are replaced only after this call has succeeded.
        auto [pixels, clear] = l->take_picture(v);
        pixels_ = std::move(pixels);
        clear_ = std::move(clear);
      });
  method("ExtractIcon", [this](auto) {
    live_list();
    windows::ico::IconImage icon{pixels_.width(), pixels_.height(), 24, {}, {}};
    icon.pixels.reserve(pixels_.pixels().size());
    // Kept pixels get a full alpha byte, so 0x0000FF becomes 0xFF0000FF; left-out ones become 0,
    // in agreement with the mask below.
    for (size_t i = 0; i < clear_.size(); ++i)
      icon.pixels.push_back(clear_[i] ? 0u : 0xFF000000u | pixels_.pixels()[i]);
    icon.mask = clear_;
    const uint32_t handle = windows::create_icon(icon);
    ComPtr picture = handle ? windows::make_picture(windows::kPicTypeIcon, handle, true) : nullptr;
    if (!picture) {
      // No picture has taken the handle on here, so it must be destroyed before the throw or it
      // would leak.
      if (handle) windows::destroy_icon(handle);
      fail(hresult::kFail, "no icon could be made");
    }
    return Variant(picture);
  });
}

std::shared_ptr<ImageListControl> ListImageObject::live_list() const {
  auto l = list_.lock();
  if (!l) fail(hresult::kFail, "the image is no longer in a list");
  return l;
}

// --- the image list -------------------------------------------------------------------

std::shared_ptr<ImageListControl> ImageListControl::make(std::string_view iid) {
  std::shared_ptr<ImageListControl> list(new ImageListControl(std::string(iid)));
  list->list_images_ = std::make_shared<ListImagesObject>(list);
  list->declare();
  return list;
}

bool ImageListControl::supports(std::string_view iid) const {
  return same_iid(iid, iid_) || same_iid(iid, kIUnknown) || same_iid(iid, kIDispatch);
}

void ImageListControl::declare() {
  // Makes the setter for either side; the member pointer selects the field, and the captured name
  // must outlive the lambda, as the literals passed below do.
  auto side = [this](int ImageListControl::*field, std::string_view what) {
    return [this, field, what](auto, const Variant& v) {
      const int64_t n = whole_number(v, what);
      if (n < 0 || n > kMaxImageSide) fail(hresult::kInvalidArg, std::string(what) + " out of range");
      // Writing the present size again is allowed. In an empty list any size in range is, and 0
      // makes the next picture decide that side.
      if (!images_.empty() && n != this->*field) fail(hresult::kFail, "the size is fixed while the list holds images");
      this->*field = static_cast<int>(n);
    };
  };
  computed("ImageWidth", [this](auto) { return number(width_); }, side(&ImageListControl::width_, "ImageWidth"));
  computed("ImageHeight", [this](auto) { return number(height_); }, side(&ImageListControl::height_, "ImageHeight"));
  computed("MaskColor", [this](auto) { return number(mask_color_); },
           [this](auto, const Variant& v) { mask_color_ = ole_color(v); });
  computed("BackColor", [this](auto) { return number(back_color_); },
           [this](auto, const Variant& v) { back_color_ = ole_color(v); });
  computed("UseMaskColor", [this](auto) { return Variant(Value::logical(use_mask_)); },
           [this](auto, const Variant& v) {
             if (v.is_object() || !v.value.is_log()) fail(hresult::kTypeMismatch, "UseMaskColor is logical");
             use_mask_ = v.value.as_log();
           });
  computed("ListImages", [this](auto) { return Variant(ComPtr(list_images_)); });
}

size_t ImageListControl::find(const Variant& which) const {
  // A text is always taken as a key, never as a number: "2" looks for the key "2". An empty text
  // fails even when images without a key exist.
  if (!which.is_object() && which.value.is_str()) {
    const std::string& key = which.value.as_str();
    for (size_t i = 0; i < images_.size(); ++i)
      if (!key.empty() && images_[i]->key() == key) return i;
    fail(hresult::kBadIndex, "no image has the key " + key);
  }
  const int64_t n = whole_number(which, "an index");
  if (n < 1 || n > static_cast<int64_t>(images_.size())) fail(hresult::kBadIndex, "index out of bounds");
  return static_cast<size_t>(n - 1);
}

void ImageListControl::check_key(const std::string& key, const ListImageObject* except) const {
  // Any number of images may have no key.
  if (key.empty()) return;
  for (const auto& image : images_)
    if (image.get() != except && image->key() == key) fail(hresult::kInvalidArg, "the key is not unique: " + key);
}

// Used for both Add and writing Picture. The list's size is written only at the end, so a picture
// that is refused leaves it unchanged.
std::pair<Surface, std::vector<uint8_t>> ImageListControl::take_picture(const Variant& picture) {
  if (!picture.is_object()) fail(hresult::kTypeMismatch, "not a picture");
  auto shown = windows::picture_pixels(*picture.object);
  if (!shown) fail(hresult::kInvalidArg, "not a picture");
  const Surface& from = shown->pixels;
  // Each side is decided on its own: with ImageWidth 16 and ImageHeight 0, a 32 by 48 picture
  // becomes 16 by 48, without keeping its proportions.
  const int w = width_ ? width_ : std::min(from.width(), kMaxImageSide);
  const int h = height_ ? height_ : std::min(from.height(), kMaxImageSide);
  auto out = Surface::create(w, h);
  if (!out) fail(hresult::kFail, "no pixels");
  // One byte per pixel, row by row, in the order of the pixels; nonzero means left out.
  std::vector<uint8_t> clear(static_cast<size_t>(w) * h);
  const uint32_t mask = pixel_of_ole(mask_color_);
  // Integer division keeps the source position inside the picture: from 48 wide to 32, x = 31
  // reads column 31 * 48 / 32 = 46. The product is 64-bit so it cannot overflow an int.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Nearest neighbour when the sizes differ.
      const int sx = static_cast<int>(int64_t{x} * from.width() / w), sy = static_cast<int>(int64_t{y} * from.height() / h);
      const size_t si = static_cast<size_t>(sy) * from.width() + sx, di = static_cast<size_t>(y) * w + x;
      const uint32_t p = from.at(sx, sy);
      out->set(x, y, p);
      // The mask colour is applied once, here, and only the result is kept, so later changes to
      // MaskColor or UseMaskColor leave this image's mask alone. The pixel keeps its own colour
      // even when left out, so readers must consult clear.
      clear[di] = shown->clear[si] || (use_mask_ && p == mask);
    }
  width_ = w;
  height_ = h;
  return {std::move(*out), std::move(clear)};
}

uint32_t ImageListControl::fill_pixel() const { return pixel_of_ole(use_mask_ ? mask_color_ : back_color_); }

ComPtr ImageListControl::bitmap_picture(const Surface& pixels) const {
  const uint32_t hbm = windows::bitmap_of_pixels(pixels, 24);
  ComPtr picture = hbm ? windows::make_picture(windows::kPicTypeBitmap, hbm, true) : nullptr;
  if (!picture) {
    // As with icons, a bitmap that ended up in no picture is deleted before the throw.
    if (hbm) windows::delete_bitmap(hbm);
    fail(hresult::kFail, "no bitmap could be made");
  }
  return picture;
}

void install_image_lists() {
  // Each creation gives a separate list. The two ProgIDs differ only in the interface id that
  // supports() will accept.
  windows::register_progid(std::string(kImageListProgId), [] { return ImageListControl::make(kImageListIid); });
  windows::register_progid(std::string(kOldImageListProgId), [] { return ImageListControl::make(kOldImageListIid); });
}

}  // namespace cvn::controls
