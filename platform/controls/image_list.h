// The simulated image list: an automation object without a window that holds
// images of one size, named by position and by key, through its ListImages
// collection. Pictures go in and come out as OLE pictures over GDI bitmaps and
// icons (platform/windows/oleaut32.h), so every image has real pixels.
//  - ImageWidth, ImageHeight: the size of every image; while 0 the first image
//    added gives it; fixed while the list holds images.
//  - MaskColor, BackColor (OLE colours), UseMaskColor: while UseMaskColor is
//    set, an image added leaves out its pixels of the mask colour; an image
//    added before keeps what it had (its own icon mask only).
//  - ListImages: Add(nIndex, cKey, oPicture) inserts at nIndex (NIL: at the
//    end) and answers the new image; a key taken already and an index beyond
//    Count + 1 fail, as does a picture that is none. Item(nIndex or cKey)
//    answers the image (the same object every time) and fails for one that is
//    not there; Remove(x), Clear(), Count; Overlay(x1, x2) answers a new bitmap
//    picture of image x1 with image x2 drawn over it by its mask.
//  - An image: Index (writing it moves the image), Key ("" when it has none;
//    keys match exactly), Picture (a new bitmap picture of its pixels, with the
//    pixels it leaves out in the mask colour, or the back colour when the mask
//    colour is not used; writing it takes the new pixels), ExtractIcon() (a new
//    icon picture whose mask is what the image leaves out). An image removed
//    from its list fails every call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/windows/com.h"
#include "platform/windows/raster/surface.h"

namespace cvn::controls {

inline constexpr std::string_view kImageListProgId = "MSComctlLib.ImageListCtrl";
inline constexpr std::string_view kImageListIid = "{2C247F21-8591-11D1-B16A-00C0F0283628}";
inline constexpr std::string_view kOldImageListProgId = "COMCTL.ImageListCtrl";
inline constexpr std::string_view kOldImageListIid = "{E6E17E80-DF38-11CF-8E74-00A0C90F26F8}";

// The control's own colours as it starts: a light grey mask and the window colour.
inline constexpr uint32_t kDefaultMaskColor = 0x00C0C0C0u;
inline constexpr uint32_t kDefaultBackColor = 0x80000005u;

// The size an image list takes at most a side.
inline constexpr int kMaxImageSide = 1024;

class ImageListControl;
class ListImagesObject;

// One image: pixels at the list's size and the ones it leaves out.
class ListImageObject final : public windows::DispatchObject {
 public:
  ListImageObject(std::weak_ptr<ImageListControl> list, std::string key, windows::raster::Surface pixels,
                  std::vector<uint8_t> clear);
  std::string_view type_name() const override { return "ListImage"; }

  const std::string& key() const { return key_; }
  const windows::raster::Surface& pixels() const { return pixels_; }
  const std::vector<uint8_t>& clear() const { return clear_; }
  void detach() { list_.reset(); }

 private:
  std::shared_ptr<ImageListControl> live_list() const;  // throws for a removed image
  std::weak_ptr<ImageListControl> list_;
  std::string key_;
  windows::raster::Surface pixels_;
  std::vector<uint8_t> clear_;
};

class ImageListControl final : public windows::DispatchObject {
 public:
  // `iid`: the interface the object answers QueryInterface for (with IUnknown
  // and IDispatch).
  static std::shared_ptr<ImageListControl> make(std::string_view iid);
  std::string_view type_name() const override { return "ImageListCtrl"; }
  bool supports(std::string_view iid) const override;

  const std::vector<std::shared_ptr<ListImageObject>>& images() const { return images_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  friend class ListImageObject;
  friend class ListImagesObject;
  explicit ImageListControl(std::string iid) : iid_(std::move(iid)) {}
  void declare();
  // Position (0-based) of an image given by 1-based index or key; throws when
  // there is none.
  size_t find(const windows::Variant& which) const;
  // A picture's pixels at the list's size (the size taken from it while 0),
  // with what it leaves out under the current mask settings.
  std::pair<windows::raster::Surface, std::vector<uint8_t>> take_picture(const windows::Variant& picture);
  void check_key(const std::string& key, const ListImageObject* except) const;
  // The colour a pixel the image leaves out shows in a picture made of it.
  uint32_t fill_pixel() const;
  windows::ComPtr bitmap_picture(const windows::raster::Surface& pixels) const;

  std::string iid_;
  int width_ = 0, height_ = 0;
  uint32_t mask_color_ = kDefaultMaskColor, back_color_ = kDefaultBackColor;
  bool use_mask_ = true;
  std::vector<std::shared_ptr<ListImageObject>> images_;
  std::shared_ptr<ListImagesObject> list_images_;
};

}  // namespace cvn::controls
