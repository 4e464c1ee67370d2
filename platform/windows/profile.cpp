// The platform profile, and the entries that answer from it: UXTHEME's theme
// queries, COMCTL32's DllGetVersion, USER32's key states.
#include "platform/windows/profile.h"

#include <bitset>
#include <mutex>

#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

namespace {

struct Machine {
  std::mutex mutex;
  Profile profile;
  std::bitset<256> keys;
  std::bitset<256> toggled;
};

Machine& machine() {
  static Machine m;
  return m;
}

// --- UXTHEME ------------------------------------------------------------------

uint32_t is_theme_active(ApiArgs&) { return profile().theme_active; }

// An application is themed only while the theme is active.
uint32_t is_app_themed(ApiArgs&) {
  const Profile p = profile();
  return p.theme_active && p.app_themed;
}

uint32_t get_theme_app_properties(ApiArgs&) { return profile().theme_app_properties; }

// SetThemeAppProperties(dwFlags) returns nothing; bits past the three defined
// ones are dropped.
uint32_t set_theme_app_properties(ApiArgs& a) {
  std::lock_guard lock(machine().mutex);
  machine().profile.theme_app_properties = a.dword(0) & kStapAll;
  return 0;
}

// --- COMCTL32 -----------------------------------------------------------------

constexpr uint32_t kEInvalidArg = 0x80070057u;
constexpr size_t kDllVersionInfoSize = 20, kDllVersionInfo2Size = 32;
constexpr uint32_t kDllVerPlatformNt = 2;

// DllGetVersion(pdvi): cbSize must name DLLVERSIONINFO (20 bytes) or
// DLLVERSIONINFO2 (32, with dwFlags and the packed ullVersion), and the buffer
// must hold that much; else E_INVALIDARG and nothing written.
uint32_t dll_get_version(ApiArgs& a) {
  if (a.null(0) || a.bytes(0).size() < 4) return kEInvalidArg;
  std::string& b = a.buffer(0);
  const uint32_t size = read_u32(b, 0);
  if ((size != kDllVersionInfoSize && size != kDllVersionInfo2Size) || b.size() < size) return kEInvalidArg;
  const Profile p = profile();
  write_u32(b, 4, p.comctl32_major);
  write_u32(b, 8, p.comctl32_minor);
  write_u32(b, 12, p.comctl32_build);
  write_u32(b, 16, kDllVerPlatformNt);
  if (size == kDllVersionInfo2Size) {
    write_u32(b, 20, 0);  // dwFlags
    // ullVersion: major, minor, build, QFE as four 16-bit fields, major highest.
    write_u16(b, 24, 0);
    write_u16(b, 26, static_cast<uint16_t>(p.comctl32_build));
    write_u16(b, 28, static_cast<uint16_t>(p.comctl32_minor));
    write_u16(b, 30, static_cast<uint16_t>(p.comctl32_major));
  }
  return 0;
}

// --- USER32 key states ----------------------------------------------------------

// GetKeyState(nVirtKey): a SHORT with the high bit set while the key is down
// (sign-extended as a 32-bit caller reads it) and the low bit while it is
// toggled on; a code past 255 is no key.
uint32_t get_key_state(ApiArgs& a) {
  const uint32_t vk = a.dword(0);
  if (vk > 255) return 0;
  const int k = static_cast<int>(vk);
  return (key_down(k) ? 0xFFFF8000u : 0u) | (key_toggled(k) ? 1u : 0u);
}

// GetAsyncKeyState(vKey): only whether the key is down.
uint32_t get_async_key_state(ApiArgs& a) {
  const uint32_t vk = a.dword(0);
  if (vk > 255 || !key_down(static_cast<int>(vk))) return 0;
  return 0xFFFF8000u;
}

}  // namespace

Profile profile() {
  std::lock_guard lock(machine().mutex);
  return machine().profile;
}

void set_profile(const Profile& p) {
  std::lock_guard lock(machine().mutex);
  machine().profile = p;
  machine().profile.theme_app_properties &= kStapAll;
}

bool key_down(int vk) {
  if (vk < 0 || vk > 255) return false;
  std::lock_guard lock(machine().mutex);
  return machine().keys.test(static_cast<size_t>(vk));
}

void set_key_down(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  std::lock_guard lock(machine().mutex);
  machine().keys.set(static_cast<size_t>(vk), down);
}

bool key_toggled(int vk) {
  if (vk < 0 || vk > 255) return false;
  std::lock_guard lock(machine().mutex);
  return machine().toggled.test(static_cast<size_t>(vk));
}

void set_key_toggled(int vk, bool on) {
  if (vk < 0 || vk > 255) return;
  std::lock_guard lock(machine().mutex);
  machine().toggled.set(static_cast<size_t>(vk), on);
}

void reset_profile() {
  {
    std::lock_guard lock(machine().mutex);
    machine().profile = Profile{};
    machine().keys.reset();
    machine().toggled.reset();
  }
  set_desktop_size(1024, 768);
  set_cursor_pos({});
  reset_sys_colors();
}

void register_profile_entries() {
  register_module("UXTHEME", [] { return profile().uxtheme; });
  register_api("UXTHEME", "IsThemeActive", {}, is_theme_active);
  register_api("UXTHEME", "IsAppThemed", {}, is_app_themed);
  register_api("UXTHEME", "GetThemeAppProperties", {}, get_theme_app_properties);
  register_api("UXTHEME", "SetThemeAppProperties", {Param::Dword}, set_theme_app_properties);
  register_module("COMCTL32", [] { return profile().comctl32; });
  register_api("COMCTL32", "DllGetVersion", {Param::OutBuffer}, dll_get_version);
  register_api("USER32", "GetKeyState", {Param::Dword}, get_key_state);
  register_api("USER32", "GetAsyncKeyState", {Param::Dword}, get_async_key_state);
}

}  // namespace cvn::windows
