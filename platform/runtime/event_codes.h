// Application event numbers, one table for every layer. Keys are their event key
// codes (key_codes.h), all below `base`.
#pragma once

#include <cstdint>

namespace cvn::event {

inline constexpr int64_t base = 1048576;
inline constexpr int64_t keyboard = 1048580;         // mp1 the key code
inline constexpr int64_t mouse_button = 1048583;     // mp1 {row, column}: the left button pressed
inline constexpr int64_t left_click = 1048589;       // mp1 {row, column}
inline constexpr int64_t passed_by = 1048598;        // for its source object
inline constexpr int64_t close = 1048632;
inline constexpr int64_t power_status = 1048662;     // passed to the application object
inline constexpr int64_t system_property = 1048663;  // passed to the application object
// The mouse (mp1 {row, column} of the cell under it), from a terminal while
// SetMouse(.T.): a press is mouse_button (left), middle_down or right_down; a
// release is left_up, middle_up or right_up, and a left release is followed by
// left_click; a second press soon after on the same cell is followed by its
// double click; the wheel is `wheel` with mp2 1 (away from the user) or -1.
inline constexpr int64_t middle_down = 1048584;
inline constexpr int64_t right_down = 1048585;
inline constexpr int64_t left_up = 1048586;
inline constexpr int64_t middle_up = 1048587;
inline constexpr int64_t right_up = 1048588;
inline constexpr int64_t left_double = 1048592;
inline constexpr int64_t middle_double = 1048593;
inline constexpr int64_t right_double = 1048594;
inline constexpr int64_t wheel = 1048599;

}  // namespace cvn::event
