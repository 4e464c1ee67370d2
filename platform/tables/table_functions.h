// Registration of the work-area built-ins.
#pragma once

#include "platform/runtime/call.h"

namespace cvn::tables {

void register_table_functions();

// The natives behind a few record built-ins: a command that looked a name up can
// tell it still means the engine's own function and work on the areas directly.
struct RecordNatives {
  Native deleted, field_get, field_put, select_area, append, remove;
};
const RecordNatives& record_natives();

}  // namespace cvn::tables
