// Fuzz target: the DBF header parser straight from memory, as the first bytes of
// files of several sizes (shorter, equal, longer than what it is shown).
#include <cstdint>

#include "platform/tables/dbf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint64_t file_size : {static_cast<uint64_t>(size), static_cast<uint64_t>(size) / 2,
                             static_cast<uint64_t>(size) * 16 + 4096}) {
    cvn::tables::DbfLayout layout;
    if (cvn::tables::parse_dbf_header(data, size, file_size, "f.dbf", &layout)) continue;
    // A header that passes describes fields inside the record and records inside
    // the file.
    for (const cvn::tables::FieldDef& f : layout.fields)
      if (f.offset < 1 || static_cast<uint64_t>(f.offset) + f.size > layout.record_len) __builtin_trap();
    if (layout.fields.empty() || layout.header_len > file_size ||
        layout.header_len + uint64_t{layout.count} * layout.record_len > file_size)
      __builtin_trap();
  }
  return 0;
}
