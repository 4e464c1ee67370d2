// The two top-level window classes: CvpDialog on CvpBaseDialog and CvpCrt (a text
// window) on CvpBaseCrt, with the modal-result protocol, main-form registration,
// HasDisplayFocus, the power and settings events, and CvpCrt's pointer cells.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// The module's statics, reset by forms_module_init: INITCLASS runs per class.
struct FormsState {
  int dialog_init_class_runs = 0;
  int crt_init_class_runs = 0;
};

FormsState& forms_state();
int forms_module_init(int ignored);

Value fn_cvp_dialog(Call& c);  // CvpDialog()
Value fn_cvp_crt(Call& c);     // CvpCrt()

}  // namespace cvn::lib::parts
