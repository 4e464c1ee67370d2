// The one resolver of file names: every file name the runtime and the tables
// layer open, create, test or erase goes through resolve_path.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace cvn {

// Resolves a file name as a program writes it to the name of a real file:
//  - "\" is a separator like "/" (both come out as "/");
//  - a relative name is taken relative to the default directory (setting 7,
//    set_id::default_dir) when that is not empty, else to the process's current
//    directory (and then stays relative); a relative default directory is taken
//    from the current directory, so the answer is absolute and resolving it
//    again answers it unchanged;
//  - `default_ext` (given without the dot, e.g. "dbf"; a leading dot is ignored)
//    is added only when the name's last component has no extension; a name
//    ending in "." or "/" gets none;
//  - every component is matched against the entries of its directory without
//    regard to case: an exact match is preferred, else the existing entry's
//    spelling is used (the first in byte order when several differ only in case);
//  - from the first component that matches nothing the rest is kept as given, so
//    creating the file uses the caller's spelling;
//  - for a lookup (for_create false) of a relative name without a directory part
//    that exists nowhere under the default directory, the directories of the
//    search path (setting 6, separated by ";" or ",") are tried in order, and the
//    first existing match answers. A name to create is never searched for.
// An empty name answers "", and so does a name that is not valid_file_name
// (DosError() then 123): no file is ever reached through such a name.
std::string resolve_path(std::string_view name, std::string_view default_ext = "", bool for_create = false);

// Whether `name` can name a file at all: a zero byte cannot be part of a file
// name (the operating system would end the name there and reach another file).
bool valid_file_name(std::string_view name);
// The error of a file function given a name that is not valid: genCode 1
// (parameter value), osCode 123 (invalid name), the name (its zero bytes shown
// as "\0") as filename, DosError() 123. Answers the error block's result.
Value raise_invalid_file_name(std::string_view operation, std::string_view name);

// Whether a file (not a directory) exists under the resolved name.
bool file_exists(std::string_view name, std::string_view default_ext = "");
// Whether a directory exists under the resolved name.
bool directory_exists(std::string_view name);

// The directory relative names are taken from, absolute: setting 7 (resolved
// like any name), else the process's current directory.
std::string default_directory();

// The name with every "\" turned into "/".
std::string with_slashes(std::string_view name);

// Wildcard matching of one name component without regard to case: "*" matches
// any run of characters, "?" exactly one, and a mask ending in ".*" also matches
// names without a dot ("*.*" matches every name, "readme.*" matches "README").
bool wildcard_match(std::string_view mask, std::string_view name);
bool has_wildcards(std::string_view name);

}  // namespace cvn
