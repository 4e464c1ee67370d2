// The single-byte code pages of the simulated system (850 and 1252) and their
// conversions to and from UTF-16, as the Windows conversion functions make them.
#include "platform/windows/code_pages.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/runtime/code_page_tables.h"

namespace cvn::windows {

namespace {

// Bytes 0x80..0xFF; 0x00..0x7F map to themselves in both pages. Both tables
// are the runtime's.
constexpr const std::array<char16_t, 128>& kCp850 = kCp850High;
constexpr const std::array<char16_t, 128>& kCp1252 = kCp1252High;

// Base letter + combining mark -> the precomposed letter, for the letters the
// two pages hold (sorted by base, then mark).
struct Composition { uint16_t base, mark, composed; };
// compose() finds entries by binary search, so a new row must go in at its sorted place; one out
// of order can make its own pair or others unfindable.
constexpr Composition kCompositions[] = {
    {0x0041, 0x0300, 0x00C0},
    {0x0041, 0x0301, 0x00C1},
    {0x0041, 0x0302, 0x00C2},
    {0x0041, 0x0303, 0x00C3},
    {0x0041, 0x0308, 0x00C4},
    {0x0041, 0x030A, 0x00C5},
    {0x0043, 0x0327, 0x00C7},
    {0x0045, 0x0300, 0x00C8},
    {0x0045, 0x0301, 0x00C9},
    {0x0045, 0x0302, 0x00CA},
    {0x0045, 0x0308, 0x00CB},
    {0x0049, 0x0300, 0x00CC},
    {0x0049, 0x0301, 0x00CD},
    {0x0049, 0x0302, 0x00CE},
    {0x0049, 0x0308, 0x00CF},
    {0x004E, 0x0303, 0x00D1},
    {0x004F, 0x0300, 0x00D2},
    {0x004F, 0x0301, 0x00D3},
    {0x004F, 0x0302, 0x00D4},
    {0x004F, 0x0303, 0x00D5},
    {0x004F, 0x0308, 0x00D6},
    {0x0053, 0x030C, 0x0160},
    {0x0055, 0x0300, 0x00D9},
    {0x0055, 0x0301, 0x00DA},
    {0x0055, 0x0302, 0x00DB},
    {0x0055, 0x0308, 0x00DC},
    {0x0059, 0x0301, 0x00DD},
    {0x0059, 0x0308, 0x0178},
    {0x005A, 0x030C, 0x017D},
    {0x0061, 0x0300, 0x00E0},
    {0x0061, 0x0301, 0x00E1},
    {0x0061, 0x0302, 0x00E2},
    {0x0061, 0x0303, 0x00E3},
    {0x0061, 0x0308, 0x00E4},
    {0x0061, 0x030A, 0x00E5},
    {0x0063, 0x0327, 0x00E7},
    {0x0065, 0x0300, 0x00E8},
    {0x0065, 0x0301, 0x00E9},
    {0x0065, 0x0302, 0x00EA},
    {0x0065, 0x0308, 0x00EB},
    {0x0069, 0x0300, 0x00EC},
    {0x0069, 0x0301, 0x00ED},
    {0x0069, 0x0302, 0x00EE},
    {0x0069, 0x0308, 0x00EF},
    {0x006E, 0x0303, 0x00F1},
    {0x006F, 0x0300, 0x00F2},
    {0x006F, 0x0301, 0x00F3},
    {0x006F, 0x0302, 0x00F4},
    {0x006F, 0x0303, 0x00F5},
    {0x006F, 0x0308, 0x00F6},
    {0x0073, 0x030C, 0x0161},
    {0x0075, 0x0300, 0x00F9},
    {0x0075, 0x0301, 0x00FA},
    {0x0075, 0x0302, 0x00FB},
    {0x0075, 0x0308, 0x00FC},
    {0x0079, 0x0301, 0x00FD},
    {0x0079, 0x0308, 0x00FF},
    {0x007A, 0x030C, 0x017E},
};

// Reverse tables, built once: UTF-16 unit -> byte, 0 meaning "not in the page"
// (U+0000 itself is handled before the lookup).
struct Reverse {
  // One entry for each value a uint16_t can hold, so a lookup by unit needs no range check.
  std::array<uint8_t, 65536> bytes{};
};

// The table is picked by the address of `high`, not its contents: pass the reference high_of()
// gives. A copy of the 850 table would get the 1252 answers.
const Reverse& reverse_of(const std::array<char16_t, 128>& high) {
  static Reverse r850, r1252;
  static std::once_flag once;
  // Both tables are filled together on the first call for either page; threads arriving meanwhile
  // wait, and afterwards the tables are only read.
  std::call_once(once, [] {
    // Starts at 1 because a stored 0 means the page lacks the unit.
    for (int b = 1; b < 128; ++b) r850.bytes[b] = r1252.bytes[b] = static_cast<uint8_t>(b);
    for (int i = 0; i < 128; ++i) {
      r850.bytes[kCp850[i]] = static_cast<uint8_t>(0x80 + i);
      r1252.bytes[kCp1252[i]] = static_cast<uint8_t>(0x80 + i);
    }
  });
  return &high == &kCp850 ? r850 : r1252;
}

const std::array<char16_t, 128>& high_of(CodePage cp) { return cp == CodePage::Oem850 ? kCp850 : kCp1252; }

}  // namespace

// The system aliases 0 and 1 resolve to fixed pages here; a number such as 65001 (UTF-8) gives
// nothing.
std::optional<CodePage> code_page_of(uint32_t windows_code_page) {
  switch (windows_code_page) {
    case 0: case 1252: return CodePage::Ansi1252;  // CP_ACP
    case 1: case 850: return CodePage::Oem850;     // CP_OEMCP
    default: return std::nullopt;
  }
}

// The high table starts at byte 0x80, hence the subtraction: 0xE9 reads entry 0x69, which in 1252
// is U+00E9.
uint16_t to_utf16(CodePage cp, uint8_t byte) { return byte < 0x80 ? byte : high_of(cp)[byte - 0x80]; }

std::optional<uint8_t> from_utf16(CodePage cp, uint16_t unit) {
  // Without this early answer U+0000 would find the 0 that marks a missing unit and be reported as
  // not in the page.
  if (unit == 0) return uint8_t{0};
  const uint8_t b = reverse_of(high_of(cp)).bytes[unit];
  if (b == 0) return std::nullopt;
  return b;
}

bool is_combining_mark(uint16_t unit) { return unit >= 0x0300 && unit <= 0x036F; }

// The result may belong to just one of the pages: 0x0053 with 0x030C gives 0x0160, which 1252 has
// and 850 lacks. A caller that needs a byte still has to check from_utf16() for its page.
std::optional<uint16_t> compose(uint16_t base, uint16_t mark) {
  const Composition* end = std::end(kCompositions);
  // The 0 is only a filler, since the comparison ignores `composed`.
  const Composition* it = std::lower_bound(std::begin(kCompositions), end, Composition{base, mark, 0},
                                           [](const Composition& a, const Composition& b) {
                                             return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                                           });
  // The search stops at the first row not below the pair, which may be another pair: 0x0041 with
  // 0x0304 lands on the row for 0x0308. Hence both parts are compared again.
  if (it != end && it->base == base && it->mark == mark) return it->composed;
  return std::nullopt;
}

}  // namespace cvn::windows
