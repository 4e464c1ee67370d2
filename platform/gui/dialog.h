// CvpBaseDialog: a top-level window with a frame and title bar in the classic
// look. Members TaskList (.F. after Init) and title (""). Init/Create/Configure
// take the part arguments (oParent, oOwner, aPos, aSize, aPresParam, lVisible);
// aSize is the outer size, frame included (300 x 200 when none). The close
// button or WM_CLOSE posts the close event (1048632), whose default handling
// hides the window. SetModalState(2) disables the owner's window, 1 enables it.
#pragma once

#include "platform/runtime/value.h"

namespace cvn::gui {

Value dialog_class();  // the class object of CvpBaseDialog

}  // namespace cvn::gui
