// The file-name resolver: separators, the default directory, default
// extensions, the search path and case-insensitive lookup of each component.
#include "platform/runtime/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/symbols.h"

namespace cvn {

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string join(std::string_view dir, std::string_view rest) {
  std::string r(dir);
  if (r.empty()) return std::string(rest);
  if (r.back() != '/') r += '/';
  r += rest;
  return r;
}

// The entry of `dir` ("" is the current directory) whose name equals `comp`
// without regard to case; "" when none does.
std::string find_folded(const std::string& dir, std::string_view comp) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (iequals(n, comp) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

// Matches each component of `path` (separators already "/") against the file system.
std::string match_components(const std::string& path) {
  bool absolute = !path.empty() && path[0] == '/';
  bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string_view> comps;
  std::string_view p = path;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    if (j > i) comps.push_back(p.substr(i, j - i));
    i = j + 1;
  }
  std::string cur = absolute ? "/" : "";
  bool matching = true;
  for (std::string_view comp : comps) {
    std::string next = join(cur, comp);
    if (matching && comp != "." && comp != ".." && !exists(next)) {
      std::string found = find_folded(cur, comp);
      if (found.empty()) matching = false;
      else next = join(cur, found);
    }
    cur = std::move(next);
  }
  if (trailing && !cur.empty() && cur.back() != '/') cur += '/';
  return cur;
}

// Whether the last component of a name has an extension of its own. A name
// ending in "." is taken as explicitly without one.
bool has_extension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.empty()) return true;  // a directory: nothing to add
  size_t dot = last.rfind('.');
  return dot != std::string_view::npos && dot > 0 ? true : last.back() == '.';
}

std::vector<std::string> search_path() {
  std::vector<std::string> dirs;
  std::string s = with_slashes(setting_str(set_id::path));
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find_first_of(";,", i);
    if (j == std::string::npos) j = s.size();
    std::string d = s.substr(i, j - i);
    size_t b = d.find_first_not_of(' '), e = d.find_last_not_of(' ');
    if (b != std::string::npos) dirs.push_back(d.substr(b, e - b + 1));
    i = j + 1;
  }
  return dirs;
}

}  // namespace

std::string with_slashes(std::string_view name) {
  std::string r(name);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string default_directory() {
  std::string d = with_slashes(setting_str(set_id::default_dir));
  if (!d.empty() && d[0] == '/') return match_components(d);
  std::string cwd;
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) cwd = buf;
  return d.empty() ? cwd : match_components(join(cwd, d));
}

bool valid_file_name(std::string_view name) { return name.find('\0') == std::string_view::npos; }

Value raise_invalid_file_name(std::string_view operation, std::string_view name) {
  constexpr int kInvalidName = 123;
  set_dos_error(kInvalidName);
  std::string shown;
  for (char ch : name) {
    if (ch == '\0') shown += "\\0";
    else shown += ch;
  }
  return raise(err::file_name_zero_byte,
               {.operation = upper(operation), .filename = shown, .os_code = kInvalidName, .can_default = true});
}

std::string resolve_path(std::string_view name_in, std::string_view default_ext, bool for_create) {
  if (!valid_file_name(name_in)) {
    set_dos_error(123);
    return std::string();
  }
  std::string name = with_slashes(name_in);
  if (name.empty()) return name;
  if (!default_ext.empty() && default_ext[0] == '.') default_ext.remove_prefix(1);
  if (!default_ext.empty() && !has_extension(name)) {
    name += '.';
    name += default_ext;
  }
  if (name[0] == '/') return match_components(name);
  std::string dd = with_slashes(setting_str(set_id::default_dir));
  // A relative default directory is applied here once, from the current
  // directory: the answer is absolute, so resolving it again changes nothing.
  if (!dd.empty() && dd[0] != '/') dd = default_directory();
  std::string r = match_components(dd.empty() ? name : join(dd, name));
  if (for_create || name.find('/') != std::string::npos || exists(r)) return r;
  for (const std::string& dir : search_path()) {
    std::string base = dir[0] == '/' || dd.empty() ? dir : join(dd, dir);
    std::string cand = match_components(join(base, name));
    if (exists(cand)) return cand;
  }
  return r;
}

bool file_exists(std::string_view name, std::string_view default_ext) {
  if (name.empty()) return false;
  struct stat st;
  return ::stat(resolve_path(name, default_ext).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directory_exists(std::string_view name) {
  if (name.empty()) return false;
  struct stat st;
  return ::stat(resolve_path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool wildcard_match(std::string_view mask, std::string_view name) {
  // A trailing ".*" also matches a name without any dot.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return wildcard_match(mask.substr(0, mask.size() - 2), name);
  // Greedy matching with one backtrack point: linear in practice, never exponential.
  size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && fold(mask[m]) == fold(name[n])))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace cvn
