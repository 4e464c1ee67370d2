// Where the simulated browser's pages come from: real files for FILE:
// addresses, the built-in about:blank, and a table of addresses that tests
// and programs fill. There is no network, ever.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvn::controls::browser {

// The status codes a failed load reports (NavigateError), signed as callers see them.
namespace load_status {
inline constexpr int32_t kOk = 200;
inline constexpr int32_t kInvalidUrl = static_cast<int32_t>(0x800C0002u);        // INET_E_INVALID_URL
inline constexpr int32_t kResourceNotFound = static_cast<int32_t>(0x800C0005u);  // INET_E_RESOURCE_NOT_FOUND
inline constexpr int32_t kDownloadFailure = static_cast<int32_t>(0x800C0008u);   // INET_E_DOWNLOAD_FAILURE
inline constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);      // E_ACCESSDENIED
}  // namespace load_status

// An entry of the address table: a status (200 loads the page; anything else
// is a failure with that status, and the HTML is the page shown after it).
struct WebResource {
  int32_t status = load_status::kOk;
  std::string html;
};
// Addresses are matched without regard to case.
void set_web_resource(std::string url, WebResource resource);
void clear_web_resources();

// The longest path a FILE: address may name (MAX_PATH less its zero).
inline constexpr size_t kMaxFilePath = 259;

struct Fetched {
  bool ok = false;
  int32_t status = load_status::kOk;  // of a failure
  std::string bytes;                  // the page (after a failure: the page to show, maybe empty)
  std::string path;                   // the file read for a FILE: address
};

// Loads an address. A FILE: address names an absolute path (with "/" or "\"
// as separators; "file:///" and "file://localhost/" are accepted); a path with
// a ".." component, a zero byte, more than kMaxFilePath characters, or a name
// that is not a regular file fails, and nothing but the file named is opened.
Fetched fetch(std::string_view url);

// A link's address made absolute against the page's address.
std::string resolve_url(std::string_view base, std::string_view href);

// Whether the address is a FILE: one.
bool is_file_url(std::string_view url);

}  // namespace cvn::controls::browser
