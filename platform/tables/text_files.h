// Text tables: fixed-width SDF and delimited files, read whole into memory
// and written back when the area commits or closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/tables/table.h"

namespace cvn::tables {

struct TextOptions {
  bool delimited = false;
  int record_end = 3;     // 1 CR, 2 LF, 3 CR LF
  std::string separator = ",";
  int delimiter = '"';    // -1: none
  bool end_mark = false;  // SDF: a 0x1A line after the last record
};

// The fields a text file is read and written by: a field takes a column when
// its letter (letters[i] where given, else its own type) is one of C D L N.
std::vector<FieldDef> text_layout(std::vector<FieldDef> fields, const std::string& letters, int* record_size);

// Parses text into records of the layout (record bytes as a DBF holds them);
// false when the records would take more than max_bytes.
bool parse_text(const std::string& text, const std::vector<FieldDef>& fields, int record_size,
                const TextOptions& opt, std::vector<char>* records, uint32_t* count, size_t max_bytes);
// The text of the records.
std::string format_text(const std::vector<char>& records, uint32_t count, const std::vector<FieldDef>& fields,
                        int record_size, const TextOptions& opt);

Status create_text_file(const std::string& path, const TextOptions& opt);
Status open_text(const std::string& path, std::vector<FieldDef> fields, const TextOptions& opt, OpenMode mode,
                 std::unique_ptr<Table>* out);

// The structure a text file was created with in this process, if any.
void remember_text_structure(const std::string& path, const std::vector<FieldDef>& fields);
bool known_text_structure(const std::string& path, std::vector<FieldDef>* fields);
void forget_text_structures();

}  // namespace cvn::tables
