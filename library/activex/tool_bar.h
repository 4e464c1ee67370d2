// The tool bar part CvpToolBar, its buttons CvpToolBarButton and their
// drop-down menu entries CvpToolBarButtonMenuItem: classes over the hosted
// tool-bar control, reached by the program through their class functions.
#pragma once

#include <cstdint>
#include <set>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex {

// The module's constants and statics, reset by tool_bar_module_init.
struct ToolBarState {
  Value restore_block;  // {|x| x[1]:SetProperty("Image", x[2])}
  // The image lists the tool bars made themselves (by Interface), which they
  // destroy; a list the program assigned stays the program's.
  std::set<int64_t> own_lists;
  // initClass runs, counted under the class lock (observable by tests).
  int bar_init_class_runs = 0, button_init_class_runs = 0, entry_init_class_runs = 0;
};

ToolBarState& tool_bar_state();
int tool_bar_module_init(int ignored);

// Class functions CVPTOOLBAR, CVPTOOLBARBUTTON and CVPTOOLBARBUTTONMENUITEM.
Value fn_cvp_tool_bar(Call& c);
Value fn_cvp_tool_bar_button(Call& c);
Value fn_cvp_tool_bar_button_menu_item(Call& c);

}  // namespace cvn::lib::activex
