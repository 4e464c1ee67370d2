// Structure-extended tables: a table with one record per field of another table.
// CREATE makes an empty one; CREATE FROM makes a table from what one describes.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by struct_tables_module_init.
struct StructTablesState {
  // The four fields of a structure-extended table, in order.
  std::string name_field;  // "FIELD_NAME" C 10
  std::string type_field;  // "FIELD_TYPE" C 1
  std::string len_field;   // "FIELD_LEN"  N 5
  std::string dec_field;   // "FIELD_DEC"  N 4
  std::string char_type;   // "C"
  std::string num_type;    // "N"
  int name_len = 0, type_len = 0, len_len = 0, dec_len = 0;
};

StructTablesState& struct_tables_state();
int struct_tables_module_init(int ignored);

// DbCreateExtStruct(cFile): answers NIL.
Value fn_db_create_ext_struct(Call& c);
// DbCreateFrom(cFile, cDbe, cExtFile, cExtDbe, lNew, cAlias): answers NIL.
Value fn_db_create_from(Call& c);

}  // namespace cvn::lib
