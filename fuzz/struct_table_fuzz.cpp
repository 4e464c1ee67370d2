// Fuzz target: a structure-extended table (and its memo file) from fuzz bytes,
// read by CREATE FROM, which creates and opens the table it describes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "library/library.h"
#include "tests/support/fuzz_files.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

std::string g_dir;

// Runs once per process, from the static initialiser in the entry point; the error block answers
// every runtime error with an empty value, so a refused table does not stop the run.
void setup() {
  cvn::lib::attach();
  cvn::tables::load_standard_engines();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
  g_dir = cvn::fuzzing::use_scratch_directory("struct-table-fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setup(), true);
  (void)ready;
  if (size < 2) return 0;
  const cvn::fuzzing::TwoFiles in = cvn::fuzzing::split_input(data, size);
  cvn::fuzzing::write_file(g_dir, "s.dbf", in.table, in.table_size);
  cvn::fuzzing::write_file(g_dir, "s.dbt", in.memo, in.memo_size);
  cvn::call("DBCREATEFROM", "out", cvn::Value(), "s", cvn::Value(), true, cvn::Value());
  // Bytes that describe no usable table can leave nothing open, and the calls below need a current
  // table.
  if (cvn::call("USED").as_log()) {
    cvn::call("DBAPPEND");
    int64_t n = cvn::call("FCOUNT").as_int();
    // Positions count from 1. Each value is put straight back where it was read, so both
    // directions run for whatever field types the bytes described.
    for (int64_t i = 1; i <= n; ++i) cvn::call("FIELDPUT", i, cvn::call("FIELDGET", i));
  }
  // Close before removing, so no open table still holds the files and the next run creates its
  // own; a missing memo file only makes std::remove fail, which is ignored.
  cvn::call("DBCLOSEALL");
  std::remove((g_dir + "/out.dbf").c_str());
  std::remove((g_dir + "/out.dbt").c_str());
  return 0;
}
