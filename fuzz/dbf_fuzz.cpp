// Fuzz target: a table and its memo file from fuzz bytes, opened and read
// record by record in both directions. A header the parser refuses in memory
// costs no file; the memo is written under the one name the header asks for.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/support/fuzz_files.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/dbf_file.h"
#include "platform/tables/tables.h"

namespace {

std::string g_dir;

void setup() {
  cvn::install_runtime();
  cvn::tables::install_tables();
  cvn::tables::load_standard_engines();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
  g_dir = cvn::fuzzing::use_scratch_directory("dbf-fuzz");
}

void read_all_fields() {
  int64_t n = cvn::call("FCOUNT").as_int();
  for (int64_t i = 1; i <= n; ++i) cvn::call("FIELDGET", i);
  cvn::call("DELETED");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setup(), true);
  (void)ready;
  if (size < 2) return 0;
  const cvn::fuzzing::TwoFiles in = cvn::fuzzing::split_input(data, size);
  cvn::tables::DbfLayout layout;
  if (cvn::tables::parse_dbf_header(in.table, in.table_size, in.table_size, "f.dbf", &layout)) return 0;
  cvn::fuzzing::write_file(g_dir, "f.dbf", in.table, in.table_size);
  if (layout.has_memo) {
    const std::string memo = cvn::tables::memo_path_for(g_dir + "/f.dbf", layout.memo, true);
    cvn::fuzzing::write_file(g_dir, memo.substr(memo.rfind('/') + 1), in.memo, in.memo_size);
  }
  cvn::call("DBUSEAREA", true, cvn::Value(), "f", cvn::Value(), true, false);
  if (cvn::call("USED").as_log()) {
    for (int i = 0; i < 2000 && !cvn::call("EOF").as_log(); ++i) {
      read_all_fields();
      cvn::call("DBSKIP");
    }
    cvn::call("DBGOBOTTOM");
    for (int i = 0; i < 50 && !cvn::call("BOF").as_log(); ++i) {
      read_all_fields();
      cvn::call("DBSKIP", -1);
    }
    cvn::call("DBGOTO", 3);
    read_all_fields();
  }
  cvn::call("DBCLOSEALL");
  return 0;
}
