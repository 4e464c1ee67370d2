// The base control classes: entry fields (CvpBaseSLE, CvpBaseMLE,
// CvpBaseSpinbutton, CvpBaseCombobox), buttons (CvpBasePushButton,
// CvpBaseCheckBox, CvpBaseRadioButton, CvpBase3State), lists (CvpBaseListBox,
// CvpBaseScrollBar, CvpBaseTreeView, CvpBaseTreeViewItem), menus
// (CvpBaseMenubar, CvpBaseMenu), CvpBaseTabPage, CvpBaseStatic and CvpBaseImage.
// Each window part draws itself with raster/controls.h and turns the pointer
// and key messages of its window into its kind's behaviour; the classes are
// documented beside their definitions (controls_*.cpp) and in README.md.
#pragma once

#include "platform/runtime/value.h"

namespace cvn::gui {

// The class functions CVPBASESLE ... CVPBASEIMAGE (idempotent).
void register_control_classes();

// A drop on a part, as the drop target's protocol runs it: DragEnter(NIL, oData)
// and, when that answers 1, DragDrop(NIL, oData), oData a drag-data object
// (drag_data.h). Answers DragDrop's answer,
// 0 when the part refused or is no entry field.
int drop_on_part(const Value& part, const Value& data);

// Chooses item n (1-based) of a menu or menu bar as a click on it does: the
// item's block is evaluated with (n, NIL, oMenu), the activate event posted
// to the menu with mp1 n and an open popup closed. False for a separator, a
// disabled item or a position out of range.
bool choose_menu_item(const Value& menu, int n);
// What a menu's PopUp calls were given, oldest first: {oPart, aPos, nDefault, nFlags} each.
Value popup_calls(const Value& menu);

}  // namespace cvn::gui
