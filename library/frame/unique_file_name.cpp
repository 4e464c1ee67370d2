// GetUniqueFileName and the two temporary-file functions of the operating system
// it stands on, kept private to this module.
#include "library/frame/unique_file_name.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

namespace cvn::lib {

namespace {

UniqueFileNameState g_state;

constexpr int64_t kDirectoryBufferLength = 255;
constexpr size_t kMaxPath = 260;  // the longest name, its closing zero included
constexpr size_t kPrefixInUse = 3;
constexpr uint32_t kUniqueNumbers = 0xFFFF;

constexpr int kFileExists = 80;
constexpr int kInvalidName = 123;
constexpr int kNameTooLong = 206;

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
int64_t get_temp_path_a(int64_t length, std::string& buffer) {
  std::string dir = temp_dir();
  if (dir.empty()) {
    set_dos_error(3);
    return 0;
  }
  if (!is_separator(dir.back())) dir += '/';
  const auto needed = static_cast<int64_t>(dir.size()) + 1;
  if (needed > length) return needed;
  write_buffer(buffer, dir);
  return needed - 1;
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
uint32_t get_temp_file_name_a(std::string_view path, std::string_view prefix, uint32_t unique, std::string& buffer) {
  if (path.find('\0') != std::string_view::npos || prefix.substr(0, kPrefixInUse).find('\0') != std::string_view::npos) {
    set_dos_error(kInvalidName);
    return 0;
  }
  if (temp_name(path, prefix, kUniqueNumbers).size() >= kMaxPath) {
    set_dos_error(kNameTooLong);
    return 0;
  }
  if (unique != 0) {
    write_buffer(buffer, temp_name(path, prefix, unique));
    return unique & kUniqueNumbers;
  }
  uint32_t n = first_unique();
  for (uint32_t tries = 0; tries < kUniqueNumbers; ++tries) {
    const std::string name = temp_name(path, prefix, n);
    const int code = create_new_file(name);
    if (code == 0) {
      write_buffer(buffer, name);
      return n;
    }
    if (code != kFileExists) return 0;  // DosError already tells why
    n = n == kUniqueNumbers ? 1 : n + 1;
  }
  set_dos_error(kFileExists);
  return 0;
}

// Characters of the prefix that would take the name out of its directory.
bool unsafe_prefix(std::string_view prefix) {
  for (char ch : prefix.substr(0, kPrefixInUse))
    if (is_separator(ch) || ch == '\0') return true;
  return false;
}

// The name Windows wrote: trailing blanks and every zero character removed.
std::string from_buffer(std::string buffer) {
  const size_t end = buffer.find_last_not_of(' ');
  buffer.resize(end == std::string::npos ? 0 : end + 1);
  std::erase(buffer, '\0');
  return buffer;
}

}  // namespace

UniqueFileNameState& unique_file_name_state() { return g_state; }

int unique_file_name_module_init(int) {
  g_state = UniqueFileNameState{};
  g_state.default_prefix = Value::str("cvn");
  g_state.separator = Value::str("\\");
  g_state.directory_attr = Value::str("D");
  return kModuleInitialised;
}

Value fn_get_unique_file_name(Call& c) {
  const Value path = c.arg(1);
  const Value prefix_arg = c.arg(2);
  const std::string prefix = prefix_arg.is_str() ? prefix_arg.as_str() : g_state.default_prefix.as_str();
  if (unsafe_prefix(prefix)) {
    raise_base("raiseParameterValue", Value::integer(2));
    return Value::str("");
  }

  std::string dir;
  if (!path.is_str() || path.as_str().empty()) {
    std::string buffer(kDirectoryBufferLength, ' ');
    const int64_t n = get_temp_path_a(kDirectoryBufferLength, buffer);
    if (n == 0 || n > kDirectoryBufferLength) return Value::str("");
    dir = buffer.substr(0, static_cast<size_t>(n));
  } else {
    dir = path.as_str();
    if (!is_separator(dir.back())) dir += g_state.separator.as_str();
    if (!call("FILE", dir, g_state.directory_attr).as_log()) raise_base("raiseParameterValue", Value::integer(1));
  }

  std::string name(kMaxPath, ' ');
  if (get_temp_file_name_a(dir, prefix, 0, name) == 0) return Value::str("");
  return Value::str(from_buffer(std::move(name)));
}

}  // namespace cvn::lib
