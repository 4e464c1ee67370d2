// Browse helper functions: making browses and columns, the counting skip over a
// work area, and turning keys, events and mouse clicks into browse movements.
#pragma once

#include <memory>

#include "platform/runtime/call.h"

namespace cvn::lib {

// Direction codes: where the cursor went, laid out like a numeric keypad.
namespace direction {
inline constexpr int taken = -1;  // a SET KEY or event block took the input
inline constexpr int none = 0;
inline constexpr int down = 2;
inline constexpr int left = 4;
inline constexpr int same_cell = 5;
inline constexpr int right = 6;
inline constexpr int up = 8;
}  // namespace direction

// The work-area functions the counting skip calls for every skip, looked up once.
struct WorkAreaCalls {
  LateFunction last_rec{"LASTREC"}, skip{"DBSKIP"}, eof{"EOF"}, bof{"BOF"}, rec_no{"RECNO"}, go_to{"DBGOTO"};
};

struct BrowseHelpersState {
  std::shared_ptr<const WorkAreaCalls> calls = std::make_shared<const WorkAreaCalls>();
};

int browse_helpers_module_init(int ignored);

Value fn_tbrowse_new(Call& c);     // TBrowseNew(nTop, nLeft, nBottom, nRight)
Value fn_tbcolumn_new(Call& c);    // TBColumnNew(cHeading, bBlock)
Value fn_tbrowse_db(Call& c);      // TBrowseDB(nTop, nLeft, nBottom, nRight)
Value fn_db_skipper(Call& c);      // DbSkipper(nRequest, lAppend)
Value fn_tb_apply_key(Call& c);    // TBApplyKey(oTB, nKey)
Value fn_tb_handle_event(Call& c); // TBHandleEvent(oTB, nEvent, mp1, mp2, oSource)
Value fn_tb_to_mouse_pos(Call& c); // TBtoMousePos(oTB, nRow, nCol)

// C++ forms for the library's own browse loops.
int db_skipper(int64_t request, bool append);
int tb_apply_key(const Value& browse, int key);
int tb_handle_event(const Value& browse, int64_t event, const Value& mp1, const Value& mp2, const Value& source);
int tb_to_mouse_pos(const Value& browse, int64_t row, int64_t col);
Value tbrowse_db(const Value& top, const Value& left, const Value& bottom, const Value& right);

}  // namespace cvn::lib
