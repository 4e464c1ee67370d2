// CvpStatusBarPanel: a typed view of one panel of the status-bar control. It
// keeps no state: each property reads or writes the control's panel while the
// panel is live (its Owner is set and the bar's Status() is 1) and answers a
// fixed value otherwise.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// The module's statics, reset by status_bar_panel_module_init.
struct StatusBarPanelState {
  int init_class_runs = 0;  // INITCLASS runs, under the class lock
};

StatusBarPanelState& status_bar_panel_state();
int status_bar_panel_module_init(int ignored);

// Class function CVPSTATUSBARPANEL.
Value fn_cvp_status_bar_panel(Call& c);

}  // namespace cvn::lib::activex
