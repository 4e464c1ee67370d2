// The runtime's Get class: one edited variable on the text screen, reached through
// its get/set block, with picture handling for character, number, date and
// logical values, and GetNew().
#pragma once

#include "platform/runtime/value.h"

namespace cvn::screen {

Value get_class();  // the class object of "Get" (created on first call)

// GET (class function), GETNEW(nRow, nCol, bBlock, cName, cPicture, cColor) (idempotent)
void register_get_functions();

}  // namespace cvn::screen
