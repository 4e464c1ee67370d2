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
inline constexpr int ctrl_enter = 10;  // also Ctrl+J
inline constexpr int ctrl_up = 397;
inline constexpr int ctrl_down = 401;
inline constexpr int ctrl_ins = 402;
inline constexpr int ctrl_del = 403;
// Alt forms of the cursor keys.
inline constexpr int alt_home = 407;
inline constexpr int alt_up = 408;
inline constexpr int alt_pg_up = 409;
inline constexpr int alt_left = 411;
inline constexpr int alt_right = 413;
inline constexpr int alt_end = 415;
inline constexpr int alt_down = 416;
inline constexpr int alt_pg_dn = 417;
inline constexpr int alt_ins = 418;
inline constexpr int alt_del = 419;

// Function key n (1..12), plain and with Shift, Ctrl or Alt: F1 28, F2..F10 -1..-9,
// F11 -40, F12 -41; Shift, Ctrl and Alt add -10, -20, -30 for F1..F10 and -2, -4,
// -6 for F11 and F12. 0 for another n.
enum class Mod : uint8_t { none, shift, ctrl, alt };
constexpr int fn(int n, Mod m = Mod::none) {
  const int step = static_cast<int>(m);
  if (n == 1 && m == Mod::none) return f1;
  if (n >= 1 && n <= 10) return -(n - 1) - 10 * step;
  if (n == 11 || n == 12) return -40 - (n - 11) - 2 * step;
  return 0;
}
// Alt with a letter (either case) or a digit: the letters by their keyboard scan
// code plus 256 (Alt-A 286, Alt-Q 272, Alt-Z 300), Alt-1..Alt-9 376..384, Alt-0
// 385. 0 for another character.
constexpr int alt(char c) {
  constexpr const char* kRows = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";  // scan codes 16..50
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z')
    for (int i = 0; i < 35; ++i)
      if (kRows[i] == c) return 256 + 16 + i;
  if (c >= '1' && c <= '9') return 376 + (c - '1');
  if (c == '0') return 385;
  return 0;
}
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
