// Field definitions of a table and the fixed-width record bytes they occupy:
// decoding a field to a value and encoding a value into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/texts.h"
#include "platform/runtime/value.h"

namespace cvn::tables {

// What a low-level table call reports when it fails; it never raises itself.
struct TableError {
  ErrorText what;
  int os_code = 0;
  std::string filename;
};
using Status = std::optional<TableError>;  // empty: all went well

Status table_error(ErrorText what, const std::string& filename, int os_code = 0);
// A failed system call: the C errno gives the reason and the operating-system code.
Status os_error(ErrorText what, int err, const std::string& filename);


struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N D L M
  int len = 0;       // as the structure gives it
  int dec = 0;
  int offset = 0;    // in the record; byte 0 is the deleted mark
  int size = 0;      // bytes in the record; 0 for a field that takes no column
  bool binary_memo = false;  // a 4-byte binary memo pointer instead of 10 digits
};

// Lays the fields out one after the other from byte 1; answers the record size.
int layout_fields(std::vector<FieldDef>& fields, bool text_columns);

// A record of blanks: the deleted mark ' ' and every field blank.
void blank_record(char* rec, int size);

// The value of a field in the record bytes; memo fields answer "" (the caller
// reads the memo text through the table).
Value decode_field(const FieldDef& f, const char* rec);
// The block number of a memo field, 0 when it has none.
uint32_t memo_block(const FieldDef& f, const char* rec);
void set_memo_block(const FieldDef& f, char* rec, uint32_t block);

enum class PutResult { ok, type_mismatch, too_wide };
// Writes the value into the record bytes of a non-memo field. C takes C and cuts,
// N takes N that fits the width, D takes D, L takes L.
PutResult encode_field(const FieldDef& f, const Value& v, char* rec);

// Stores number text into an N field: as encoding its value writes it, unless
// that would read as another value (more decimals than the field's, or too wide
// for them, as other tools write) and the text fits: then the text itself.
void store_number_text(const FieldDef& f, std::string_view text, char* rec);

// Parses number text as it stands in an N field or a text file ("  -12.50").
Value parse_number(std::string_view text, int len, int dec);
// Text of a date as YYYYMMDD, or 8 blanks for the empty date.
void date_digits(Date d, char* out8);
Date parse_date_digits(std::string_view text);  // the empty date when not YYYYMMDD

// A valid field name or alias: a letter or "_", then letters, digits, "_".
bool valid_identifier(std::string_view s);

// Structure array rows {name, type, len, dec}.
Value structure_array(const std::vector<FieldDef>& fields);

}  // namespace cvn::tables
