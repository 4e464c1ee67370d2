// GetUniqueFileName: a new, empty file with a name no other file in its directory
// has, in a given directory or the temporary directory.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by unique_file_name_module_init.
struct UniqueFileNameState {
  std::string kernel32;            // "KERNEL32.DLL"
  std::string get_temp_path;       // "GetTempPathA"
  std::string get_temp_file_name;  // "GetTempFileNameA"
  Value default_prefix;  // "cvn"
  Value separator;       // "\", appended to a directory given without one
  Value directory_attr;  // "D", File()'s attribute for directories
};

UniqueFileNameState& unique_file_name_state();
int unique_file_name_module_init(int ignored);

// GetUniqueFileName([cPath], [cPrefix]): creates the file and answers its full
// name: the directory as given (a "\" appended when it ends in no separator; the
// temporary directory when cPath is not a string or is ""), the first three
// characters of the prefix ("cvn" when cPrefix is not a string), a hexadecimal
// number and ".tmp". Answers "" when no file was made. A directory that does not
// exist raises Exception:raiseParameterValue with {1}; a prefix whose characters
// in use hold a path separator or a zero byte raises it with {2} and makes no file.
Value fn_get_unique_file_name(Call& c);

}  // namespace cvn::lib
