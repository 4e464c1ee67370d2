// File operations of the runtime that other layers call directly (the file
// built-ins themselves are reached by name: FOpen, FCreate, ...).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace cvn {

// Creates a new, empty file under the resolved name, only when no file or
// directory of that name exists (matched without regard to case, as every lookup
// is), atomically against other creators of the exact name. Answers 0 when the
// file was made, else the operating-system error code (80 when the name exists),
// which also becomes FError() and DosError().
int create_new_file(std::string_view name);

// Creates a new, empty file in the directory `dir` (resolved like any name; ""
// is the default directory) under the first of the names candidate(0) ..
// candidate(count - 1) that no entry of the directory has, matched without
// regard to case. The directory is read once, however many names are taken.
// Answers the index of the name used, or -1 with the operating-system error
// code in FError() and DosError() (80 when every name is taken).
long create_first_new_file(std::string_view dir, const std::function<std::string(size_t)>& candidate, size_t count);

}  // namespace cvn
