// Application event numbers, one table for every layer. Keys are their event key
// codes (key_codes.h), all below `base`.
#pragma once

#include <cstdint>

namespace cvn::event {

inline constexpr int64_t base = 1048576;
inline constexpr int64_t keyboard = 1048580;         // mp1 the key code
inline constexpr int64_t mouse_button = 1048583;     // mp1 {row, column}
inline constexpr int64_t left_click = 1048589;       // mp1 {row, column}
inline constexpr int64_t passed_by = 1048598;        // for its source object
inline constexpr int64_t close = 1048632;
inline constexpr int64_t power_status = 1048662;     // passed to the application object
inline constexpr int64_t system_property = 1048663;  // passed to the application object

}  // namespace cvn::event
