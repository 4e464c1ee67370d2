// FILE: pages read with every check made before the one open, about:blank,
// and the address table.
#include "platform/controls/browser/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/controls/browser/document.h"
#include "platform/runtime/paths.h"

namespace cvn::controls::browser {

namespace {

// Changes ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97), and bytes above 127
// pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lower_text(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  // The length test keeps s[i] in range below.
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Both functions that change entries and the lookup in fetch take the mutex first.
struct Table {
  std::mutex mutex;
  std::map<std::string, WebResource> entries;  // by lower-case address
};
// Built on first use, so a resource may be set even while other statics are still being
// initialised.
Table& table() {
  static Table t;
  return t;
}

Fetched failure(int32_t status) {
  Fetched f;
  f.status = status;
  return f;
}

// Compares whole components, so "/a/../b" is caught while "/a..b" passes. The loop runs while
// start <= size so that a last component is tested too: in "/a/.." it starts at 3 and ends at 5.
bool has_dot_dot(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The path of a FILE: address; empty when the address has a host we do not serve.
std::string file_path(std::string_view url) {
  // Skips "file:", so callers must have checked is_file_url first.
  std::string_view rest = url.substr(5);
  // Both cuts keep one leading slash: "///docs/a.htm" becomes "/docs/a.htm", and 11 is the length
  // of "//localhost" without its final slash.
  if (rest.starts_with("///")) return std::string(rest.substr(2));
  if (starts_with_nocase(rest, "//localhost/")) return std::string(rest.substr(11));
  if (rest.starts_with("//") || rest.starts_with("\\\\")) return {};
  return std::string(rest);
}

Fetched fetch_file(std::string_view url) {
  const std::string path = file_path(url);
  // Empty is refused here because path.front() is read below. A zero byte would end c_str() early,
  // so the file opened would not be the one whose name was checked.
  if (path.empty() || path.find('\0') != std::string::npos) return failure(load_status::kInvalidUrl);
  if (path.size() > kMaxFilePath) return failure(load_status::kInvalidUrl);
  // Tested on the path as written, before resolve_path, and before the absolute-path test:
  // "FILE:../a" therefore reports kAccessDenied, not kInvalidUrl.
  if (has_dot_dot(path)) return failure(load_status::kAccessDenied);
  if (!is_separator(path.front())) return failure(load_status::kInvalidUrl);
  const std::string real = resolve_path(path);
  if (real.empty()) return failure(load_status::kInvalidUrl);
  // Non-blocking, so a pipe or a device named here cannot hold the open up;
  // anything but a regular file is refused before a byte is read.
  const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(load_status::kResourceNotFound);
  struct stat st {};
  // Asks the open descriptor rather than the name, so the answer holds for the very file that is
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failure(load_status::kResourceNotFound);
  }
  // Checked before the buffer is sized from st_size; a file of exactly kMaxPageBytes still loads.
  if (static_cast<uint64_t>(st.st_size) > kMaxPageBytes) {
    ::close(fd);
    return failure(load_status::kDownloadFailure);
  }
  Fetched f;
  f.path = real;
  f.bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < f.bytes.size()) {
    const ssize_t n = ::read(fd, f.bytes.data() + got, f.bytes.size() - got);
    // A read interrupted by a signal has failed without losing data, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  f.bytes.resize(got);  // a file that shrank meanwhile gives what was there
  f.ok = true;
  return f;
}

// "scheme:" with a scheme of two or more letters (so "C:" is no scheme).
size_t scheme_length(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
    ++i;
  if (i >= 2 && i < s.size() && s[i] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) return i;
  return 0;
}

}  // namespace

void set_web_resource(std::string url, WebResource resource) {
  std::lock_guard lock(table().mutex);
  // Setting the same address again, in whatever case, replaces the earlier entry.
  table().entries[lower_text(url)] = std::move(resource);
}

void clear_web_resources() {
  std::lock_guard lock(table().mutex);
  table().entries.clear();
}

bool is_file_url(std::string_view url) { return starts_with_nocase(url, "file:"); }

Fetched fetch(std::string_view url) {
  // FILE: addresses and about:blank are answered before the table is consulted, so an entry stored
  // under one of them has no effect.
  if (is_file_url(url)) return fetch_file(url);
  if (lower_text(url) == "about:blank") {
    Fetched f;
    f.ok = true;
    return f;
  }
  {
    std::lock_guard lock(table().mutex);
    auto it = table().entries.find(lower_text(url));
    if (it != table().entries.end()) {
      Fetched f;
      // An entry with another status keeps its HTML in bytes although ok is false.
      f.ok = it->second.status == load_status::kOk;
      f.status = it->second.status;
      f.bytes = it->second.html;
      return f;
    }
  }
  return failure(load_status::kResourceNotFound);
}

std::string resolve_url(std::string_view base, std::string_view href) {
  const size_t hash = href.find('#');
  // The fragment is dropped, so a link such as "#top" becomes empty and resolves to the page's own
  // address.
  if (hash != std::string_view::npos) href = href.substr(0, hash);
  if (href.empty()) return std::string(base);
  if (scheme_length(href)) return std::string(href);
  if (is_file_url(base)) {
    if (is_separator(href.front())) return "FILE:" + std::string(href);
    const size_t cut = base.find_last_of("/\\");
    // Keeps the base up to its last separator: "FILE:/docs/a.htm" with "b.htm" gives
    // "FILE:/docs/b.htm". With no separator after the scheme only "FILE:" is left.
    const std::string_view dir = cut == std::string_view::npos || cut < 5 ? base.substr(0, 5) : base.substr(0, cut + 1);
    return std::string(dir) + std::string(href);
  }
  const size_t scheme = scheme_length(base);
  if (scheme && base.substr(scheme + 1).starts_with("//")) {
    const size_t host_start = scheme + 3;
    const size_t path_start = std::min(base.find('/', host_start), base.size());
    // Must come before the single-slash test, which would also match "//other/x" and put it behind
    // the old host.
    if (href.starts_with("//")) return std::string(base.substr(0, scheme + 1)) + std::string(href);
    if (href.front() == '/') return std::string(base.substr(0, path_start)) + std::string(href);
    const size_t cut = base.rfind('/');
    const std::string dir = cut == std::string_view::npos || cut < path_start ? std::string(base) + "/"
                                                                              : std::string(base.substr(0, cut + 1));
    return dir + std::string(href);
  }
  return std::string(href);
}

}  // namespace cvn::controls::browser
