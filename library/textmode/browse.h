// Browse: the ready-made table browser of the text screen, with in-place editing,
// deleting and recalling, and appending through an empty row after the last record.
#pragma once

#include "platform/runtime/call.h"

namespace cvn::lib {

struct BrowseState {};

BrowseState& browse_state();
int browse_module_init(int ignored);

Value fn_browse(Call& c);  // Browse([nTop], [nLeft], [nBottom], [nRight])

}  // namespace cvn::lib
