// TOTAL and UPDATE: a new table with one record per group of consecutive records
// that share a key, holding sums; and updating records from another work area by key.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by total_update_module_init.
struct TotalUpdateState {
  std::string recno_block;  // "{|| Recno() }", the key when DbTotal gets none
  std::string memo_type;    // "M", what Type() answers for a memo field
  char numeric = 0;         // 'N', the only field type a sum may name
};

TotalUpdateState& total_update_state();
int total_update_module_init(int ignored);

// DbTotal(cFile, bIndex, aFields, bFor, bWhile, nNext, nRecord, lRest) -> NIL
Value fn_db_total(Call& c);
// DbUpdate(cAlias, bAssign, bKey, lRandom) -> NIL
Value fn_db_update(Call& c);

}  // namespace cvn::lib
