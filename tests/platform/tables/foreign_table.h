// Tables as other tools write them, made byte by byte by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvn::testing {

struct Desc {
  std::string name;  // raw bytes, at most 11
  char type;
  int len_byte, dec_byte;
};

// A version-3 table without memos: descriptors, `end` after them, the records as given.
inline std::string foreign_table(const std::vector<Desc>& fields, const std::vector<std::string>& records,
                          int record_len, char end = '\x0D') {
  std::string h(32, '\0');
  h[0] = '\x03';
  h[1] = 124, h[2] = 1, h[3] = 1;
  const uint32_t n = static_cast<uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(n >> (8 * i) & 0xFF);
  const int header_len = 32 + 32 * static_cast<int>(fields.size()) + 1;
  h[8] = static_cast<char>(header_len & 0xFF), h[9] = static_cast<char>(header_len >> 8);
  h[10] = static_cast<char>(record_len & 0xFF), h[11] = static_cast<char>(record_len >> 8);
  for (const Desc& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.len_byte);
    d[17] = static_cast<char>(f.dec_byte);
    h += d;
  }
  h += end;
  for (const std::string& r : records) h += r;
  return h + "\x1A";
}

inline std::string right(const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; }

}  // namespace cvn::testing
