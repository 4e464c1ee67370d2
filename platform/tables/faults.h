// Injected faults, so tests can see how callers handle a failing commit, open,
// create or record write.
#pragma once

#include <string>
#include <string_view>

namespace cvn::tables {

// count: the write of a table's record count after its new records, as a kill
// between writing a record and counting it would leave the file.
enum class Fault { commit, open, create, write, count };

// The next `times` operations of that kind on `name` fail: an alias for commit
// and write, a file's base name (no directory or extension, any case) for open,
// create and count.
void inject_fault(Fault kind, std::string_view name, int times = 1);
void clear_faults();
// Consumes one pending fault; true when the operation must fail.
bool take_fault(Fault kind, std::string_view name);
// The name a file's faults go by: its base name without directory or extension.
std::string fault_name(const std::string& path);

}  // namespace cvn::tables
