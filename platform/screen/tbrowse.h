// The runtime's TBrowse and TBColumn classes: a browse of rows from a data source
// reached through code blocks, drawn on the text screen by stabilise steps.
#pragma once

#include "platform/runtime/value.h"

namespace cvn::screen {

Value tbrowse_class();   // TBrowse()
Value tbcolumn_class();  // TBColumn()

void register_tbrowse_functions();  // TBROWSE, TBCOLUMN (idempotent)

}  // namespace cvn::screen
