// Registration of the work-area built-ins.
#pragma once

#include <vector>

#include "platform/runtime/call.h"
#include "platform/tables/fields.h"

namespace cvn::tables {

void register_table_functions();

// The natives behind a few record built-ins: a command that looked a name up can
// tell it still means the engine's own function and work on the areas directly.
struct RecordNatives {
  Native deleted, field_get, field_put, select_area, append, remove;
};
const RecordNatives& record_natives();

// DbCreate's native, and its creation for fields an open table already has:
// they are written as they were read (a table target) or need no rules at all
// (a text target), so a table that opens can always be copied. Raises as
// DbCreate does when the file cannot be made; answers whether it was.
Native db_create_native();
bool create_like(const Value& file, std::vector<FieldDef> fields, const Value& dbe);

}  // namespace cvn::tables
