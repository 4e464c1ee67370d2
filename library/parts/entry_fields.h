// The entry fields' cue banners (CvpSLE, CvpCombobox) and the spin button's zero
// padding on focus loss (CvpSpinButton).
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// The members and methods each class defines, in definition order, before INITCLASS.
void add_sle_members(ClassBuilder& b);  // CueBanner, Init, Create, Configure, its ASSIGN, the drops
void add_combobox_methods(ClassBuilder& b);  // Init, Create, Configure, SetCueBanner (plain)
void add_spin_button_methods(ClassBuilder& b);  // KillInputFocus

}  // namespace cvn::lib::parts
