// Text redirection around a stretch of output (_TextSave, _TextRestore) and
// typing a file to the output (_TypeFile).
#pragma once

#include "platform/runtime/call.h"

namespace cvn::lib {

struct TextRedirectionState {
  Value saved_printer;       // setting 23 before the last _TextSave; NIL before any
  Value saved_printer_file;  // setting 24 before the last _TextSave with a file, else NIL
};

TextRedirectionState& text_redirection_state();
int text_redirection_module_init(int ignored);

Value fn_text_save(Call& c);     // _TextSave([cFile])
Value fn_text_restore(Call& c);  // _TextRestore()
Value fn_type_file(Call& c);     // _TypeFile(cFile[, lPrint])

}  // namespace cvn::lib
