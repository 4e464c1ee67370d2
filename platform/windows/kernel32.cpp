// KERNEL32.DLL of the simulated system: the code-page conversions
// MultiByteToWideChar and WideCharToMultiByte over the 850 and 1252 tables, and
// the temporary-file functions GetTempPathA and GetTempFileNameA.
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/runtime/environment.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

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

constexpr size_t kMaxPath = 260;  // the longest name, its closing zero included
constexpr size_t kPrefixInUse = 3;
constexpr uint32_t kUniqueNumbers = 0xFFFF;

bool is_separator(char ch) { return ch == '\\' || ch == '/'; }

// Writes `text` and a closing zero over the start of a by-reference buffer.
void write_buffer(std::string& buffer, const std::string& text) {
  const size_t n = text.size() + 1;
  if (buffer.size() < n) buffer.resize(n, ' ');
  buffer.replace(0, n, text + '\0');
}

// GetTempPathA(nLength, @cBuffer): writes the temporary directory, ending in a
// separator, into the buffer and answers its length; when it does not fit in
// nLength characters with its closing zero, answers the length it needs and
// leaves the buffer alone; 0 on failure.
uint32_t get_temp_path(ApiArgs& a) {
  const int64_t length = a.int32(0);
  std::string& buffer = a.buffer(1);
  std::string dir = temp_dir();
  if (dir.empty()) {
    return fail(win_error::path_not_found);
  }
  if (!is_separator(dir.back())) dir += '/';
  const auto needed = static_cast<int64_t>(dir.size()) + 1;
  if (needed > length) return static_cast<uint32_t>(needed);
  write_buffer(buffer, dir);
  return static_cast<uint32_t>(needed - 1);
}

// The unique number Windows would start from: the low 16 bits of a millisecond
// tick, never 0.
uint32_t first_unique() {
  const LocalTime t = now();
  const auto ms = static_cast<uint64_t>(std::llround(t.seconds * 1000.0)) + static_cast<uint64_t>(t.date.day) * 86400000u;
  const auto n = static_cast<uint32_t>(ms & kUniqueNumbers);
  return n == 0 ? 1 : n;
}

std::string temp_name(std::string_view path, std::string_view prefix, uint32_t unique) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", unique & kUniqueNumbers);
  std::string name(path);
  name.append(prefix.substr(0, kPrefixInUse));
  name.append(hex);
  name.append(".tmp");
  return name;
}

// GetTempFileNameA(cPath, cPrefix, nUnique, @cBuffer): forms path + the first
// three characters of the prefix + the number in hexadecimal + ".tmp" and writes
// it into the buffer. With nUnique 0 it picks a number whose file does not exist
// yet and creates that file, atomically, so two callers never get the same name.
// Answers the number used, 0 on failure (with DosError set).
uint32_t get_temp_file_name(ApiArgs& a) {
  const std::string& path = a.bytes(0);
  const std::string_view prefix = a.bytes(1);
  const uint32_t unique = a.dword(2);
  std::string& buffer = a.buffer(3);
  if (path.find('\0') != std::string_view::npos || prefix.substr(0, kPrefixInUse).find('\0') != std::string_view::npos) {
    return fail(win_error::invalid_name);
  }
  if (temp_name(path, prefix, kUniqueNumbers).size() >= kMaxPath) {
    return fail(win_error::filename_too_long);
  }
  if (unique != 0) {
    write_buffer(buffer, temp_name(path, prefix, unique));
    return unique & kUniqueNumbers;
  }
  // The directory is read once; names are tried from the clock's number on.
  const uint32_t first = first_unique();
  auto number = [first](size_t i) { return static_cast<uint32_t>((first - 1 + i) % kUniqueNumbers) + 1; };
  const long used = create_first_new_file(
      path, [&](size_t i) { return temp_name("", prefix, number(i)); }, kUniqueNumbers);
  if (used < 0) return fail(static_cast<uint32_t>(dos_error()));
  const uint32_t n = number(static_cast<size_t>(used));
  write_buffer(buffer, temp_name(path, prefix, n));
  return n;
}

}  // namespace

void register_kernel32() {
  using P = Param;
  register_api("KERNEL32", "MultiByteToWideChar",
               {P::Dword, P::Dword, P::InBuffer, P::Dword, P::OutBuffer, P::Dword}, multi_byte_to_wide_char);
  register_api("KERNEL32", "WideCharToMultiByte",
               {P::Dword, P::Dword, P::InBuffer, P::Dword, P::OutBuffer, P::Dword, P::InBuffer, P::DwordPtr},
               wide_char_to_multi_byte);
  register_api("KERNEL32", "GetTempPathA", {P::Dword, P::OutBuffer}, get_temp_path);
  register_api("KERNEL32", "GetTempFileNameA", {P::InBuffer, P::InBuffer, P::Dword, P::OutBuffer},
               get_temp_file_name);
}

}  // namespace cvn::windows
