// The tables behind texts.h: error entries in identity order, the numbered
// messages and the operating-system error texts.
#include "platform/runtime/texts.h"

#include <array>

namespace cvn {

namespace {

// Expands the lists of texts.h into constant tables and answers the lookups on them. kErrors is
// reached by position, so error_entry() goes from identity to row in one step; messages, general
// codes and system codes are found by linear search, where the first match wins. ErrorText::text()
// takes its raw text from the row and has fill_placeholders() finish it. The second expansion
// writes gen::code, so recursion_too_deep, listed with complexity, gets 14.
constexpr ErrorEntry kErrors[] = {
#define CVN_X(name, code, text) {ErrorIndex::name, #name, code, "BASE", text, placeholder_count(text)},
    CVN_GENERAL_ERRORS(CVN_X)
#undef CVN_X
#define CVN_X(name, code, subsystem, text) \
  {ErrorIndex::name, #name, gen::code, subsystem, text, placeholder_count(text)},
        CVN_ERRORS(CVN_X)
#undef CVN_X
};

constexpr bool in_identity_order() {
  for (size_t i = 0; i < std::size(kErrors); ++i)
    if (static_cast<size_t>(kErrors[i].index) != i) return false;
  return true;
}
// error_entry() relies on this order; a row out of step with the enum would yield another error's
// text.
static_assert(in_identity_order());

#define CVN_X(number, text) +1
// Each row becomes +1, so three rows would give 0 +1 +1 +1 = 3 and the array size follows the
// list.
constexpr size_t kMessageCount = 0 CVN_MESSAGES(CVN_X);
#undef CVN_X

constexpr std::array<NumberedText, kMessageCount> kMessages{{
#define CVN_X(number, text) {number, text},
    CVN_MESSAGES(CVN_X)
#undef CVN_X
}};

#define CVN_X(name, code, text) +1
constexpr size_t kGeneralCount = 0 CVN_GENERAL_ERRORS(CVN_X);
#undef CVN_X

constexpr std::array<ErrorKind, kGeneralCount> kGeneral{{
#define CVN_X(name, code, text) err::name,
    CVN_GENERAL_ERRORS(CVN_X)
#undef CVN_X
}};

struct DosText {
  int code;
  const char* text;
};

const DosText kDosTexts[] = {
    {0, "No error"},
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {8, "Not enough memory"},
    {12, "Invalid access"},
    {15, "Invalid drive"},
    {16, "Directory cannot be removed"},
    {17, "Not the same device"},
    {18, "No more files"},
    {19, "Disk write-protected"},
    {21, "Drive not ready"},
    {25, "Seek error"},
    {29, "Write fault"},
    {30, "Read fault"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {39, "Disk full"},
    {80, "File exists"},
    {87, "Invalid parameter"},
    {112, "Disk full"},
    {123, "Invalid file name"},
    {145, "Directory not empty"},
    {183, "File already exists"},
    {206, "File name too long"},
};

}  // namespace

std::span<const ErrorEntry> error_table() { return kErrors; }

const ErrorEntry& error_entry(ErrorIndex index) { return kErrors[static_cast<size_t>(index)]; }

const ErrorKind* general_error(int gen_code) {
  for (const ErrorKind& k : kGeneral)
    if (error_entry(k.index).gen_code == gen_code) return &k;
  return nullptr;
}

std::string_view gen_text(int gen_code) {
  const ErrorKind* k = general_error(gen_code);
  return k ? error_entry(k->index).text : std::string_view();
}

std::string fill_placeholders(std::string_view text, std::span<const std::string> fills) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      size_t j = i + 1;
      size_t n = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') n = n * 10 + static_cast<size_t>(text[j++] - '0');
      // For "{1} has length 0" and the fill AGE, j stops at the brace with n = 1, AGE is appended
      // and i jumps to the brace, which ++i then passes. {0}, a number beyond the fills and a
      // brace without digits are copied as they stand. Inserted fills are not scanned again.
      if (j > i + 1 && j < text.size() && text[j] == '}' && n >= 1 && n <= fills.size()) {
        out += fills[n - 1];
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ErrorText::text() const {
  std::string t = fill_placeholders(entry().text, fills_);
  if (!reason_.empty()) t += ": " + reason_;
  return t;
}

std::span<const NumberedText> runtime_messages()
 { return kMessages; }

std::string_view runtime_message(int number) {
  for (const NumberedText& m : kMessages)
    if (m.number == number) return m.text;
  return {};
}

std::string dos_error_text(int os_code) {
  for (const DosText& d : kDosTexts)
    if (d.code == os_code) return d.text;
  // Code 7 has no row, so it gives "Operating system error 7".
  return "Operating system error " + std::to_string(os_code);
}

}  // namespace cvn
