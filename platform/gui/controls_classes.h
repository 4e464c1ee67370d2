// The class objects of the control classes (each made on first call) and the
// editing state the entry fields share. Internal to platform/gui/controls_*.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/controls_common.h"

namespace cvn::gui {

Value sle_class();          // CvpBaseSLE
Value mle_class();          // CvpBaseMLE
Value spinbutton_class();   // CvpBaseSpinbutton, derived from CvpBaseSLE
Value combobox_class();     // CvpBaseCombobox
Value push_button_class();  // CvpBasePushButton
Value check_box_class();    // CvpBaseCheckBox
Value radio_button_class(); // CvpBaseRadioButton
Value three_state_class();  // CvpBase3State
Value list_box_class();     // CvpBaseListBox
Value scroll_bar_class();   // CvpBaseScrollBar
Value tree_view_class();    // CvpBaseTreeView
Value tree_view_item_class();  // CvpBaseTreeViewItem (not a window)
Value menubar_class();      // CvpBaseMenubar
Value menu_class();         // CvpBaseMenu
Value tab_page_class();     // CvpBaseTabPage
Value static_class();       // CvpBaseStatic
Value image_class();        // CvpBaseImage (not a window)

namespace controls {

// The text of an entry field with its caret and selection. Positions are caret
// positions: 0 before the first character, size() after the last; the
// selection runs between `anchor` and `caret`.
struct EditState : ControlExtra {
  std::string text;
  int caret = 0, anchor = 0;
  int first_line = 0;             // the top line a multi-line field shows
  std::u32string cue;             // the cue banner (EM_SETCUEBANNER)
  bool cue_when_focused = false;
  int low() const { return std::min(caret, anchor); }
  int high() const { return std::max(caret, anchor); }
  // Puts the caret and selection back inside the text.
  void clamp();
  // Replaces the selection with `s`, keeping at most `limit` characters in all;
  // answers whether the text changed.
  bool replace_selection(std::string_view s, size_t limit);
  // One key of a keyboard event: characters type (CR LF for Enter in a
  // multi-line field), Backspace and Delete erase, the arrows, Home and End
  // move. Answers 1 when the text changed, 0 when only the caret moved, -1 for
  // a key an entry field does not take.
  int key(int64_t code, bool multi_line, size_t limit);
};

}  // namespace controls

}  // namespace cvn::gui
