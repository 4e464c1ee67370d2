// CvpStatusBar: the part that hosts the status-bar control. It mirrors the
// control's panels in a Collection of CvpStatusBarPanel, shows a caption as
// the control's simple text, turns panel clicks into application events it
// handles later, keeps a size grip at its right end (inside it or beside it)
// and keeps the key-state panels fresh through a keyboard hook and a timer
// thread.
#pragma once

#include <cstdint>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// The bar's application events (1048576 plus 700, 701, 702).
inline constexpr int64_t kPanelClickEvent = 1049276;
inline constexpr int64_t kPanelDblClickEvent = 1049277;
inline constexpr int64_t kRefreshEvent = 1049278;
// The timer's interval in the runtime's units (hundredths: 5 seconds).
inline constexpr int64_t kKeyStateInterval = 500;

// The module's statics, reset by status_bar_module_init.
struct StatusBarState {
  int init_class_runs = 0;  // INITCLASS runs, under the class lock
};

StatusBarState& status_bar_state();
int status_bar_module_init(int ignored);

// Class function CVPSTATUSBAR.
Value fn_cvp_status_bar(Call& c);

}  // namespace cvn::lib::activex
