// ADVAPI32.DLL of the simulated system: IsTextUnicode, a statistical guess
// whether a buffer holds UTF-16LE text.
#include <bitset>

#include "platform/windows/dll.h"

namespace cvn::windows {

namespace {

// IS_TEXT_UNICODE_* result and test bits.
constexpr uint32_t kAscii16 = 0x1;
constexpr uint32_t kStatistics = 0x2;
constexpr uint32_t kControls = 0x4;
constexpr uint32_t kSignature = 0x8;
constexpr uint32_t kReverseAscii16 = 0x10;
constexpr uint32_t kReverseStatistics = 0x20;
constexpr uint32_t kReverseControls = 0x40;
constexpr uint32_t kReverseSignature = 0x80;
constexpr uint32_t kIllegalChars = 0x100;
constexpr uint32_t kOddLength = 0x200;
constexpr uint32_t kNullBytes = 0x1000;
constexpr uint32_t kUnicodeMask = 0xF;
constexpr uint32_t kNotUnicodeMask = 0xF00;
constexpr uint32_t kAllTests = 0xFFFF;

bool is_control(uint16_t u) { return u == 0x000D || u == 0x000A || u == 0x0009 || u == 0x0020 || u == 0x3000; }
uint16_t swap(uint16_t u) { return static_cast<uint16_t>((u >> 8) | (u << 8)); }

// Every test on the whole buffer; the caller keeps the requested ones.
uint32_t classify(const std::string& s) {
  uint32_t found = 0;
  const size_t n = s.size();
  if (n % 2) found |= kOddLength;
  if (s.find('\0') != std::string::npos) found |= kNullBytes;
  const size_t units = n / 2;
  auto at = [&](size_t i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[2 * i]) | (static_cast<uint8_t>(s[2 * i + 1]) << 8));
  };
  size_t first = 0, end = units;
  if (units > 0 && at(0) == 0xFEFF) { found |= kSignature; first = 1; }
  if (units > 0 && at(0) == 0xFFFE) { found |= kReverseSignature; first = 1; }
  while (end > first && at(end - 1) == 0) --end;  // a terminating zero is not content

  bool ascii = end > first, reverse_ascii = end > first;
  std::bitset<256> high, low;
  for (size_t i = first; i < end; ++i) {
    const uint16_t u = at(i);
    const uint8_t hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u & 0xFF);
    if (!(hi == 0 && lo != 0 && lo < 0x80)) ascii = false;
    if (!(lo == 0 && hi != 0 && hi < 0x80)) reverse_ascii = false;
    high.set(hi);
    low.set(lo);
    if (is_control(u)) found |= kControls;
    if (is_control(swap(u))) found |= kReverseControls;
    // Units no UTF-16 text holds: 0xFFFF, an embedded reversed mark, CR LF packed
    // into one unit (8-bit line ends), and a zero before more text.
    if (u == 0xFFFF || u == 0xFFFE || u == 0x0A0D || (u == 0 && i + 1 < end)) found |= kIllegalChars;
  }
  if (ascii) found |= kAscii16;
  if (reverse_ascii) found |= kReverseAscii16;
  // UTF-16 text of one script repeats few high bytes against many low ones.
  if (high.count() * 3 <= low.count()) found |= kStatistics;
  if (low.count() * 3 <= high.count()) found |= kReverseStatistics;
  return found;
}

// IsTextUnicode(lpv, iSize, lpiResult)
uint32_t is_text_unicode(ApiArgs& a) {
  const int32_t size = a.int32(1);
  const uint32_t requested = a.null(2) ? kAllTests : a.target(2);
  auto answer = [&](uint32_t result) {
    if (!a.null(2)) a.target(2) = result;
    return static_cast<uint32_t>((result & kUnicodeMask) && !(result & kNotUnicodeMask));
  };
  // Never read past the buffer really passed.
  if (a.null(0) || size < 0 || static_cast<size_t>(size) > a.bytes(0).size()) {
    set_last_error(win_error::invalid_parameter);
    return answer(0);
  }
  if (size < 2) return answer(0);
  return answer(classify(a.bytes(0).substr(0, static_cast<size_t>(size))) & requested);
}

}  // namespace

void register_advapi32() {
  register_api("ADVAPI32", "IsTextUnicode", {Param::InBuffer, Param::Dword, Param::DwordPtr}, is_text_unicode);
}

}  // namespace cvn::windows
