// DbEdit: the current work area as a browse whose decisions beyond cursor
// movement belong to a user function.
#pragma once

#include <string>

#include "platform/runtime/call.h"

namespace cvn::lib {

struct DbEditState {
  std::string memo_text = "  <Memo>  ";
  std::string head_sep = "\xCD\xD1\xCD";
  std::string col_sep = " \xB3 ";
};

DbEditState& db_edit_state();
int db_edit_module_init(int ignored);

// DbEdit(nTop, nLeft, nBottom, nRight, acColumns, xUserFunc, acPictures,
//        acHeaders, acHeadSep, acColSep, acFootSep, acFootings)
Value fn_db_edit(Call& c);

}  // namespace cvn::lib
