// JOIN: a new table from every pair of records of two work areas for which a
// condition holds, filled by one assignment block compiled from text.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by join_module_init.
struct JoinState {
  // Pieces of the source expressions and of the assignment-block text.
  std::string arrow;        // "->"
  std::string block_open;   // "{||"
  std::string assign;       // ":="
  std::string comma;        // ","
  std::string block_close;  // "}"
  std::string blank;        // " ", removed from listed names
  std::string empty;        // ""
  // Kind letters compared with Valtype().
  char kind_array = 0, kind_block = 0, kind_char = 0;
  Value default_for;  // {||.T.}
};

JoinState& join_state();
int join_module_init(int ignored);

// DbJoin(cAlias, cFile, aFields, bFor): answers NIL.
Value fn_db_join(Call& c);

}  // namespace cvn::lib
