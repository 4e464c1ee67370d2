// File operations of the runtime that other layers call directly (the file
// built-ins themselves are reached by name: FOpen, FCreate, ...).
#pragma once

#include <string_view>

namespace cvn {

// Creates a new, empty file under the resolved name, only when no file or
// directory of that name exists (matched without regard to case, as every lookup
// is), atomically against other creators of the exact name. Answers 0 when the
// file was made, else the operating-system error code (80 when the name exists),
// which also becomes FError() and DosError().
int create_new_file(std::string_view name);

}  // namespace cvn
