// The modal dialog loop and the form helpers: DisplayModalDlg, GetParentForm,
// CenterControl, IsThemeActive, GetPointerPos.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// The module's constants, reset by modal_module_init.
struct ModalState {
  Value dialog_class;   // "CvpDialog"
  Value crt_class;      // "CvpCrt"
  Value uxtheme;        // "uxtheme.dll"
  Value is_theme_active;
  Value is_app_themed;
  Value comctl32;       // "comctl32.dll"
  Value dll_get_version;
  Value user32;         // "USER32.DLL"
  Value enable_window;  // "EnableWindow", for the owner of a window destroyed during its run
};

ModalState& modal_state();
int modal_module_init(int ignored);

// DisplayModalDlg(oDlg, oFocus): runs a dialog or text window modally and answers
// the value that ended the run: its ModalResult, or 2 when it was closed (event
// 1048632) or hidden; -1 for anything that is not such a window, and -1 after
// the object-state error for one that is not created (nothing is shown). A run
// whose window is destroyed meanwhile ends with the ModalResult it had (its
// owner enabled and focused again); a run that can get no more input ends with
// the ModalResult it has.
Value fn_display_modal_dlg(Call& c);
// GetParentForm(oPart): the nearest CvpDialog or CvpCrt above oPart; NIL when
// there is none before the chain of parents ends.
Value fn_get_parent_form(Call& c);
// CenterControl(oPart, oRef): centres oPart in oRef (its parent by default); NIL.
Value fn_center_control(Call& c);
// IsThemeActive(lFull, nMask): whether visual styles are in force.
Value fn_is_theme_active(Call& c);
// GetPointerPos(): the pointer on the desktop, {x, y}, y from the bottom
// (H - 1 - y) unless the desktop's parameter 300 is 1.
Value fn_get_pointer_pos(Call& c);

}  // namespace cvn::lib::parts
