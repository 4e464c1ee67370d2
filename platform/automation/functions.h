// The automation layer's functions beside its classes: CVPPICKSTRING,
// AUTOMATIONBINARYSTRING and AUTOMATIONTRANSLATECOLOR.
#pragma once

namespace cvn::automation {

// Registers them (idempotent; called by install_automation).
void register_automation_functions();

}  // namespace cvn::automation
