// DBF tables in the classic version-3 layout: header and field descriptors, records,
// the 0x1A end mark, memos in a .dbt. Foreign files of the same family are read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/tables/dbt_memo.h"
#include "platform/tables/table.h"

namespace cvn::tables {

// What the header of a DBF file says, checked against the file's real size.
struct DbfLayout {
  uint8_t version = 0x03;
  uint32_t count = 0;
  uint32_t header_len = 0;
  uint32_t record_len = 0;
  std::vector<FieldDef> fields;
  bool has_memo = false;
  MemoFlavour memo = MemoFlavour::dbt3;
};

// Parses and validates a header read from memory: `data` holds the first
// `avail` bytes of a file of `file_size` bytes. Never allocates from the
// header's numbers before checking them against the file size.
Status parse_dbf_header(const unsigned char* data, size_t avail, uint64_t file_size, const std::string& name,
                        DbfLayout* out);

// The memo file belonging to a table file: same name, extension .dbt (or .fpt),
// found without regard to case; for_create gives the spelling to create.
std::string memo_path_for(const std::string& table_path, MemoFlavour flavour, bool for_create);

// Writes a new empty table (and its memo file when a field is M). `fields`
// must be valid already (DbCreate checks them).
Status create_dbf(const std::string& path, std::vector<FieldDef> fields);

Status open_dbf(const std::string& path, OpenMode mode, std::unique_ptr<Table>* out);

}  // namespace cvn::tables
