// The platform profile: what the simulated machine is like beyond its window
// table: whether the theme and common-control libraries are there and loaded,
// the theme's state, the common controls' version and the keys held down. The
// UXTHEME and COMCTL32 entries answer from it; tests set it per case.
#pragma once

#include <cstdint>

#include "platform/windows/dll.h"

namespace cvn::windows {

// GetThemeAppProperties' bits.
inline constexpr uint32_t kStapAllowNonClient = 1, kStapAllowControls = 2, kStapAllowWebContent = 4;
inline constexpr uint32_t kStapAll = 7;

struct Profile {
  ModuleState uxtheme = ModuleState::Loaded;   // "uxtheme.dll"
  ModuleState comctl32 = ModuleState::Loaded;  // "comctl32.dll"
  bool theme_active = true;  // IsThemeActive
  bool app_themed = true;    // IsAppThemed answers this while the theme is active
  uint32_t theme_app_properties = kStapAll;  // GetThemeAppProperties
  uint32_t comctl32_major = 6, comctl32_minor = 0, comctl32_build = 0;  // DllGetVersion
};

// The defaults above: a themed machine with the common controls 6.0 loaded.
Profile profile();
void set_profile(const Profile& p);

// Keys held down, by virtual-key code (VK_SHIFT 16, VK_CONTROL 17, VK_MENU 18,
// ...; 0-255): GetKeyState and GetAsyncKeyState answer them, the GUI layer's
// AppKeyState reads them.
inline constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18;
bool key_down(int vk);
void set_key_down(int vk, bool down);

// Keys toggled on (Caps Lock, Num Lock, Scroll Lock, the Insert mode): the low
// bit of GetKeyState, and what a control's key-state panel shows.
inline constexpr int kVkCapital = 20, kVkInsert = 45, kVkNumLock = 144, kVkScroll = 145;
bool key_toggled(int vk);
void set_key_toggled(int vk, bool on);

// The defaults again: the profile above, no key down or toggled, and the window table's
// part of the machine (desktop size, cursor position, system colours) as a new
// run has them (tests).
void reset_profile();

// UXTHEME (IsThemeActive, IsAppThemed, GetThemeAppProperties,
// SetThemeAppProperties), COMCTL32 (DllGetVersion) and USER32's GetKeyState and
// GetAsyncKeyState.
void register_profile_entries();

}  // namespace cvn::windows
