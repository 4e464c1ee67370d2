// FileWrite: a text written into a file, replacing what it held.
#pragma once

#include "platform/runtime/call.h"

namespace cvn::lib {

struct FileWriteState {};  // no texts or statics of its own

int file_write_module_init(int ignored);

// FileWrite(cFile, cText): .T. when the file was created and the whole text
// written, .F. otherwise. Bad arguments raise through CVPException first.
Value fn_file_write(Call& c);

}  // namespace cvn::lib
