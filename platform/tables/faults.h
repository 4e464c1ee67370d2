// Injected faults, so tests can see how callers handle a failing commit, open,
// create or record write.
#pragma once

#include <string_view>

namespace cvn::tables {

enum class Fault { commit, open, create, write };

// The next `times` operations of that kind on `name` fail: an alias for commit
// and write, a file's base name (no directory, any case) for open and create.
void inject_fault(Fault kind, std::string_view name, int times = 1);
void clear_faults();
// Consumes one pending fault; true when the operation must fail.
bool take_fault(Fault kind, std::string_view name);

}  // namespace cvn::tables
