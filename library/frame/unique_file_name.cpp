// GetUniqueFileName and the two temporary-file functions of the operating system
// it stands on, kept private to this module.
#include "library/frame/unique_file_name.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/frame/windows_call.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/paths.h"

namespace cvn::lib {

namespace {

UniqueFileNameState g_state;

constexpr int64_t kDirectoryBufferLength = 255;
constexpr size_t kMaxPath = 260;  // the longest name, its closing zero included
constexpr size_t kPrefixInUse = 3;


bool is_separator(char ch) { return ch == '\\' || ch == '/'; }

// The two Windows call wrappers: the last argument by reference.
int64_t get_temp_path_a(int64_t length, std::string& buffer) {
  auto cell = make<Cell>(Value::str(buffer));
  const Value r = windows_call(g_state.kernel32, g_state.get_temp_path, {Value::integer(length), ref_to(cell)});
  buffer = cell->value.as_str();
  return r.as_int();
}

int64_t get_temp_file_name_a(const std::string& path, const std::string& prefix, int64_t unique, std::string& buffer) {
  auto cell = make<Cell>(Value::str(buffer));
  const Value r = windows_call(g_state.kernel32, g_state.get_temp_file_name,
                               {Value::str(path), Value::str(prefix), Value::integer(unique), ref_to(cell)});
  buffer = cell->value.as_str();
  return r.as_int();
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
  g_state.kernel32 = "KERNEL32.DLL";
  g_state.get_temp_path = "GetTempPathA";
  g_state.get_temp_file_name = "GetTempFileNameA";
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
    raise_base(msg::raiseParameterValue, Value::integer(2));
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
    // A name no file can have names no directory either, without asking File.
    if (!valid_file_name(dir) || !call("FILE", dir, g_state.directory_attr).as_log())
      raise_base(msg::raiseParameterValue, Value::integer(1));
  }

  std::string name(kMaxPath, ' ');
  if (get_temp_file_name_a(dir, prefix, 0, name) == 0) return Value::str("");
  return Value::str(from_buffer(std::move(name)));
}

}  // namespace cvn::lib
