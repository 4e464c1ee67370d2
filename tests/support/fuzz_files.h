// What the file-reading fuzz targets share: a scratch directory made once as the
// default directory, files written from fuzz bytes, and the two-file split.
// Header-only: the fuzz build has no test library.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/runtime/runtime.h"

namespace cvn::fuzzing {

// Makes a fresh directory the default directory; answers its path.
inline std::string use_scratch_directory(const char* name) {
  std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
  std::string dir = mkdtemp(tmpl.data()) ? tmpl : std::string("/tmp");
  set_setting(set_id::default_dir, Value::str(dir));
  return dir;
}

inline void write_file(const std::string& dir, const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The first two bytes split the rest of the input into a table and its memo file.
struct TwoFiles {
  const uint8_t* table;
  size_t table_size;
  const uint8_t* memo;
  size_t memo_size;
};
inline TwoFiles split_input(const uint8_t* data, size_t size) {  // size >= 2
  size_t split = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % (size - 1);
  size_t table_size = std::min(split, size - 2);
  return TwoFiles{data + 2, table_size, data + 2 + table_size, size - 2 - table_size};
}

}  // namespace cvn::fuzzing
