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
// GUI parts (posted to the part; mp1/mp2 as each says).
inline constexpr int64_t activate = 1048600;        // a push button clicked, a menu item chosen (mp1 its position)
inline constexpr int64_t item_selected = 1048601;   // list box, combo box, tree view
inline constexpr int64_t set_focus = 1048602;       // the part got the input focus
inline constexpr int64_t kill_focus = 1048603;      // the part lost it
inline constexpr int64_t paint = 1048604;
inline constexpr int64_t resize = 1048605;          // mp1 the old size, mp2 the new {w, h}
inline constexpr int64_t move = 1048606;            // mp1 the old position, mp2 the new {x, y}
inline constexpr int64_t enter = 1048607;           // the pointer entered (while tracking)
inline constexpr int64_t leave = 1048608;           // the pointer left (while tracking)
inline constexpr int64_t tab_activated = 1048609;
inline constexpr int64_t scroll = 1048610;          // mp1 {position, command}
inline constexpr int64_t selected = 1048611;        // check box, radio button, 3-state: mp1 the new state
// The pointer over a part: mp1 {nButton, {x, y}} in the part's pixels, y from
// the bottom (a text window converts it to {row, col}).
inline constexpr int64_t pointer_down = 1048650;
inline constexpr int64_t pointer_up = 1048651;
inline constexpr int64_t pointer_motion = 1048652;  // never converted by the text window
inline constexpr int64_t pointer_double = 1048653;
inline constexpr int64_t owner_draw = 1048655;      // mp1 a CvpMicroPS, mp2 {nItem, nPhase, nState, {x1,y1,x2,y2}}

}  // namespace cvn::event
