// Key codes, one table for every layer: the text-mode codes that Inkey answers
// and the event codes that AppEvent answers for keys.
#pragma once

#include <cstdint>

namespace cvn {

// Text-mode key codes of the named keys. Several share their code with a Ctrl
// letter (Ctrl+End is Ctrl+W, 23).
namespace key {
inline constexpr int home = 1;
inline constexpr int ctrl_right = 2;
inline constexpr int pg_dn = 3;
inline constexpr int right = 4;
inline constexpr int up = 5;
inline constexpr int end = 6;
inline constexpr int del = 7;
inline constexpr int bs = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int pg_up = 18;
inline constexpr int left = 19;
inline constexpr int ctrl_t = 20;
inline constexpr int ctrl_u = 21;
inline constexpr int ins = 22;
inline constexpr int ctrl_end = 23;  // also Ctrl+W
inline constexpr int down = 24;
inline constexpr int ctrl_y = 25;
inline constexpr int ctrl_left = 26;
inline constexpr int esc = 27;
inline constexpr int f1 = 28;
inline constexpr int ctrl_home = 29;
inline constexpr int ctrl_pg_dn = 30;
inline constexpr int ctrl_pg_up = 31;
inline constexpr int ctrl_bs = 127;
inline constexpr int sh_tab = 271;
}  // namespace key

// Event key codes of the named keys, all below the first event number 1048576:
// a character is its own code, another key 65536 plus its virtual-key code, plus
// 131072 for Shift, 262144 for Alt and 524288 for Ctrl.
namespace event_key {
inline constexpr int64_t virtual_key = 65536;
inline constexpr int64_t up = 65574, down = 65576, left = 65573, right = 65575;
inline constexpr int64_t home = 65572, end = 65571, pg_up = 65569, pg_dn = 65570;
inline constexpr int64_t ins = 65581, del = 65582, f1 = 65648;
inline constexpr int64_t sh_tab = 131081, ctrl_home = 589860, ctrl_end = 589859;
inline constexpr int64_t ctrl_left = 589861, ctrl_right = 589863, ctrl_pg_up = 589857, ctrl_pg_dn = 589858;
inline constexpr int64_t ctrl_bs = 524415;
inline constexpr int64_t caps_lock = 65556, num_lock = 65680, scroll_lock = 65681;
inline constexpr int64_t shift = 131072, alt = 262144, ctrl = 524288;
}  // namespace event_key

}  // namespace cvn
