// Automation objects of the simulated system behind 32-bit interface tokens
// (the interface range of the handle table), with a reference count, and the
// OLE pictures OLEAUT32 makes of icons and bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/runtime/value.h"

namespace cvn::windows {

// An object reached through an interface token. Each kind answers its own
// properties and methods by name (matched without regard to case), so a
// dispatcher per interface grows here, not in the callers.
class ComObject {
 public:
  virtual ~ComObject() = default;
  // A property's value; nothing when the object has no such property.
  virtual std::optional<Value> get_property(std::string_view name) const = 0;
  // A method's result; nothing when the object has no such method.
  virtual std::optional<Value> call_method(std::string_view name, std::span<const Value> args) {
    (void)name;
    (void)args;
    return std::nullopt;
  }
};

// A new token for `object`, holding one reference; 0 when no token is left.
uint32_t com_register(std::shared_ptr<ComObject> object);
// The object behind a live token; nullptr (last error set) for anything else.
std::shared_ptr<ComObject> com_object(uint32_t token);
// AddRef and Release: the new count, 0 for a token that is not live. The last
// Release ends the token and lets the object go.
uint32_t com_add_ref(uint32_t token);
uint32_t com_release(uint32_t token);
// The current count (0 for a token that is not live), for tests.
uint32_t com_ref_count(uint32_t token);

// OLE picture types.
inline constexpr int kPicTypeBitmap = 1;
inline constexpr int kPicTypeIcon = 3;

// What a picture holds: its type, its handle (an HICON or HBITMAP), whether it
// destroys the handle when its last reference goes, and its size in pixels.
struct PictureInfo {
  int type = 0;
  uint32_t handle = 0;
  bool own = false;
  int width = 0, height = 0;
};
std::optional<PictureInfo> picture_info(uint32_t token);

// OleCreatePictureIndirect and OleSavePictureFile.
void register_oleaut32();

}  // namespace cvn::windows
