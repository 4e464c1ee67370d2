// The modal text-mode read: ReadModal over a list of Gets, the key reader and its
// key table, the WHEN/VALID validation, SET KEY blocks, the accessor functions of
// the read state and the scoreboard at row 0, column 50.
#pragma once

#include <span>

#include <string>

#include "platform/runtime/call.h"

namespace cvn::lib {

struct ReadModalState {
  Value scoreboard;  // the scoreboard block {|nRow, nCol, xMsg| ...}
};

// The text of the runtime's national message n (NationMsg), as the read and the
// browse show them.
std::string nation_msg(int n);

ReadModalState& read_modal_state();
int read_modal_module_init(int ignored);

// Runs a SET KEY or event block over the active Get: the pending edit is assigned
// and validated first, the read's state settled after. Answers the block's result.
Value run_read_handler(const Value& block, std::span<const Value> args, const Value& g);

Value fn_read_modal(Call& c);        // ReadModal(aGetList, nPos)
Value fn_get_reader(Call& c);        // GetReader(oGet)
Value fn_get_apply_key(Call& c);     // GetApplyKey(oGet, nKey)
Value fn_get_pre_validate(Call& c);  // GetPreValidate(oGet)
Value fn_get_post_validate(Call& c); // GetPostValidate(oGet)
Value fn_get_do_set_key(Call& c);    // GetDoSetKey(bKey, oGet)
Value fn_get_active(Call& c);        // GetActive([oGet])
Value fn_updated(Call& c);           // Updated()
Value fn_read_exit(Call& c);         // ReadExit([lNew])
Value fn_read_insert(Call& c);       // ReadInsert([lNew])
Value fn_read_kill(Call& c);         // ReadKill([lKill])
Value fn_read_updated(Call& c);      // ReadUpdated([lUpdated])
Value fn_read_var(Call& c);          // ReadVar([cVarName])
Value fn_disp_scoreboard(Call& c);   // DispScoreboard()
Value fn_range_check(Call& c);       // RangeCheck(oGet, nLow, nHigh)

}  // namespace cvn::lib
