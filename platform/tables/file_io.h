// Whole-buffer positioned reads and writes, and little-endian fields: what every
// file format of the engine uses.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace cvn::tables {

// Reads exactly n bytes at `at`; false on a short read or an error.
inline bool read_all(int fd, void* buf, size_t n, off_t at) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = pread(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
  return true;
}

// Writes exactly n bytes at `at`; false on an error.
inline bool write_all(int fd, const void* buf, size_t n, off_t at) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = pwrite(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
  return true;
}

inline uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
inline uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void put_le16(unsigned char* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8 & 0xFF;
}
inline void put_le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace cvn::tables
