// KERNEL32.DLL of the simulated system: the code-page conversions
// MultiByteToWideChar and WideCharToMultiByte over the 850 and 1252 tables.
#include <optional>

#include "platform/windows/code_pages.h"
#include "platform/windows/dll.h"

namespace cvn::windows {

namespace {

// Flags of MultiByteToWideChar.
constexpr uint32_t kMbPrecomposed = 0x1;
constexpr uint32_t kMbErrInvalidChars = 0x8;
// Flags of WideCharToMultiByte.
constexpr uint32_t kWcDiscardNs = 0x10;
constexpr uint32_t kWcSepChars = 0x20;
constexpr uint32_t kWcDefaultChar = 0x40;
constexpr uint32_t kWcCompositeCheck = 0x200;
constexpr uint32_t kWcNoBestFitChars = 0x400;

constexpr uint8_t kPageDefaultChar = '?';  // the default character of both pages

uint32_t fail(uint32_t code) {
  set_last_error(code);
  return 0;
}

uint16_t unit_at(const std::string& s, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[2 * i]) | (static_cast<uint8_t>(s[2 * i + 1]) << 8));
}

// Output room in elements of `size` bytes: the declared capacity, never more than
// the buffer really passed, so nothing is written past its end.
size_t room(const std::string& buffer, int32_t declared, size_t size) {
  const size_t real = buffer.size() / size;
  return static_cast<size_t>(declared) < real ? static_cast<size_t>(declared) : real;
}

// MultiByteToWideChar(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar)
uint32_t multi_byte_to_wide_char(ApiArgs& a) {
  const std::optional<CodePage> cp = code_page_of(a.dword(0));
  const uint32_t flags = a.dword(1);
  const int32_t in_len = a.int32(3);
  const int32_t out_cap = a.int32(5);
  if (!cp) return fail(win_error::invalid_parameter);
  // Composition and glyph characters are not simulated; only these flags are.
  if (flags & ~(kMbPrecomposed | kMbErrInvalidChars)) return fail(win_error::invalid_flags);
  if (a.null(2) || in_len == 0 || in_len < -1 || out_cap < 0) return fail(win_error::invalid_parameter);
  if (out_cap > 0 && a.null(4)) return fail(win_error::invalid_parameter);
  const std::string& in = a.bytes(2);
  size_t n;
  if (in_len == -1) {  // up to and including the terminating zero
    const size_t z = in.find('\0');
    n = z == std::string::npos ? in.size() : z + 1;
  } else {
    if (static_cast<size_t>(in_len) > in.size()) return fail(win_error::invalid_parameter);  // would read past the text
    n = static_cast<size_t>(in_len);
  }
  // Every byte of both pages is defined: one unit per byte, never an invalid one.
  if (out_cap == 0) return static_cast<uint32_t>(n);
  if (n > room(a.bytes(4), out_cap, 2)) return fail(win_error::insufficient_buffer);
  std::string& out = a.buffer(4);
  for (size_t i = 0; i < n; ++i) {
    const uint16_t u = to_utf16(*cp, static_cast<uint8_t>(in[i]));
    out[2 * i] = static_cast<char>(u & 0xFF);
    out[2 * i + 1] = static_cast<char>(u >> 8);
  }
  return static_cast<uint32_t>(n);
}

// WideCharToMultiByte(CodePage, dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr,
//                     cbMultiByte, lpDefaultChar, lpUsedDefaultChar)
uint32_t wide_char_to_multi_byte(ApiArgs& a) {
  const std::optional<CodePage> cp = code_page_of(a.dword(0));
  const uint32_t flags = a.dword(1);
  const int32_t in_len = a.int32(3);
  const int32_t out_cap = a.int32(5);
  if (!cp) return fail(win_error::invalid_parameter);
  if (flags & ~(kWcDiscardNs | kWcSepChars | kWcDefaultChar | kWcCompositeCheck | kWcNoBestFitChars))
    return fail(win_error::invalid_flags);
  if (a.null(2) || in_len == 0 || in_len < -1 || out_cap < 0) return fail(win_error::invalid_parameter);
  if (out_cap > 0 && a.null(4)) return fail(win_error::invalid_parameter);
  const std::string& in = a.bytes(2);
  const size_t units_there = in.size() / 2;
  size_t m;
  if (in_len == -1) {
    m = units_there;
    for (size_t i = 0; i < units_there; ++i)
      if (unit_at(in, i) == 0) { m = i + 1; break; }
  } else {
    if (static_cast<size_t>(in_len) > units_there) return fail(win_error::invalid_parameter);
    m = static_cast<size_t>(in_len);
  }
  // A default character given by pointer is its first byte (a pointer to "" points at the zero).
  const uint8_t default_char =
      a.null(6) ? kPageDefaultChar : (a.bytes(6).empty() ? 0 : static_cast<uint8_t>(a.bytes(6)[0]));

  std::string out;
  out.reserve(m);
  bool used_default = false;
  auto emit_default = [&] { out.push_back(static_cast<char>(default_char)); used_default = true; };
  auto emit = [&](uint16_t u) {
    if (std::optional<uint8_t> b = from_utf16(*cp, u)) out.push_back(static_cast<char>(*b));
    else emit_default();
  };
  for (size_t i = 0; i < m; ++i) {
    const uint16_t u = unit_at(in, i);
    const bool has_next = i + 1 < m;
    const uint16_t next = has_next ? unit_at(in, i + 1) : 0;
    if (u >= 0xD800 && u <= 0xDBFF && has_next && next >= 0xDC00 && next <= 0xDFFF) {
      emit_default();  // a character beyond the BMP: one default character for the pair
      ++i;
      continue;
    }
    if ((flags & kWcCompositeCheck) && has_next && is_combining_mark(next)) {
      const std::optional<uint16_t> composed = compose(u, next);
      if (composed && from_utf16(*cp, *composed)) {
        emit(*composed);
        ++i;
        continue;
      }
      if (flags & kWcDiscardNs) { emit(u); ++i; continue; }
      if (flags & kWcDefaultChar) { emit_default(); ++i; continue; }
      // WC_SEPCHARS, the default: base and mark convert one by one.
    }
    emit(u);
  }
  if (!a.null(7)) a.target(7) = used_default ? 1u : 0u;
  if (out_cap == 0) return static_cast<uint32_t>(out.size());
  if (out.size() > room(a.bytes(4), out_cap, 1)) return fail(win_error::insufficient_buffer);
  a.buffer(4).replace(0, out.size(), out);
  return static_cast<uint32_t>(out.size());
}

}  // namespace

void register_kernel32() {
  using P = Param;
  register_api("KERNEL32", "MultiByteToWideChar",
               {P::Dword, P::Dword, P::InBuffer, P::Dword, P::OutBuffer, P::Dword}, multi_byte_to_wide_char);
  register_api("KERNEL32", "WideCharToMultiByte",
               {P::Dword, P::Dword, P::InBuffer, P::Dword, P::OutBuffer, P::Dword, P::InBuffer, P::DwordPtr},
               wide_char_to_multi_byte);
}

}  // namespace cvn::windows
