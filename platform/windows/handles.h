// The one table of 32-bit handles of the simulated system: every window, DC,
// GDI object, module and interface is a token with its kind in the bits, mapped
// to a C++ object, never a real pointer. Tokens are never reused within a run,
// so a stale handle is caught instead of reaching another object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace cvn::windows {

// The kind sits in bits 16-19, so the first 65535 handles of a kind read as
// 0x000Kxxxx in logs; later ones carry the rest of their serial in bits 20-30.
enum class HandleKind : uint8_t {
  Window = 1,     // HWND    0x0001xxxx
  DC = 2,         // HDC     0x0002xxxx
  Icon = 3,       // HICON   0x0003xxxx
  Bitmap = 4,     // HBITMAP 0x0004xxxx
  Module = 5,     // HMODULE 0x0005xxxx
  Interface = 6,  // interface pointers 0x0006xxxx
  Brush = 7,      // HBRUSH  0x0007xxxx
  Font = 8,       // HFONT   0x0008xxxx
  Pen = 9,        // HPEN    0x0009xxxx
};
inline constexpr size_t kHandleKinds = 10;  // index 0 is no kind

// The kind a token claims (0 for none); says nothing about liveness.
HandleKind handle_kind_of(uint32_t handle);

// Creates a live handle for `object`; 0 when the kind's serials are spent
// (ERROR_NOT_ENOUGH_MEMORY).
uint32_t new_handle(HandleKind kind, std::shared_ptr<void> object);

// The object behind a live handle of `kind`, or nullptr with the last error set
// (ERROR_INVALID_WINDOW_HANDLE for windows, ERROR_INVALID_HANDLE otherwise): the
// one place where wrong-kind, stale and invented handles fail.
std::shared_ptr<void> find_handle(uint32_t handle, HandleKind kind);
template <class T>
std::shared_ptr<T> find_as(uint32_t handle, HandleKind kind) {
  return std::static_pointer_cast<T>(find_handle(handle, kind));
}

// Ends a live handle of `kind`; false (last error set) as find_handle fails.
bool close_handle(uint32_t handle, HandleKind kind);

// Live handles per kind, for leak checks: a test takes this before and asserts
// it again after.
using HandleCounts = std::array<int, kHandleKinds>;
HandleCounts live_handles();
int live_handles(HandleKind kind);

}  // namespace cvn::windows
