// CvpRtf, the rich-text editor part: a hosted rich-text control
// (CvpActiveXControl) with a data link (DataRef), its popup menu, edit
// commands, search, events and keys, properties and printing.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::richtext {

// The module's statics, reset by rtf_module_init.
struct RtfState {
  int init_class_runs = 0;  // INITCLASS runs, counted under the class lock
};

RtfState& rtf_state();
int rtf_module_init(int ignored);

// The class function CVPRTF.
Value fn_cvp_rtf(Call& c);

}  // namespace cvn::lib::richtext
