// COPY TO and APPEND FROM: copying the records in scope of a work area into a new
// table or text file, and appending the records of a file to a work area.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by copy_append_module_init.
struct CopyAppendState {
  std::string sdf_engine;  // "SDFDBE"
  std::string del_engine;  // "DELDBE"
  std::string blank;       // "BLANK", looked for in the DELIMITED argument
  std::string quote;       // "\"", the default delimiter
  std::string comma;       // ",", the export's separator
  std::string space;       // " ", the separator with BLANK
  std::string no_delimiter;  // Chr(0)
};

CopyAppendState& copy_append_state();
int copy_append_module_init(int ignored);

// _DbExport / _DbImport (cFile, aFieldNames, bFor, bWhile, nNext, nRecord, lRest,
// cDbe, cDelimiter): the command forms. DbExport / DbImport take aInfo, a list of
// engine-information pairs {nInfo, xValue}, in place of cDelimiter. All answer NIL.
Value fn_db_export_command(Call& c);
Value fn_db_export(Call& c);
Value fn_db_import_command(Call& c);
Value fn_db_import(Call& c);

}  // namespace cvn::lib
