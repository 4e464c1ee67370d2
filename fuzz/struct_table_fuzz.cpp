// Fuzz target: a structure-extended table (and its memo file) from fuzz bytes,
// read by CREATE FROM, which creates and opens the table it describes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

std::string g_dir;

void setup() {
  cvn::lib::attach();
  cvn::tables::load_standard_engines();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
  char tmpl[] = "/tmp/struct-table-fuzz-XXXXXX";
  if (char* d = mkdtemp(tmpl)) g_dir = d;
  cvn::set_setting(cvn::set_id::default_dir, cvn::Value::str(g_dir));
}

void write(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(g_dir + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setup(), true);
  (void)ready;
  if (size < 2) return 0;
  // The first two bytes split the input into the table and its memo file.
  size_t split = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % (size - 1);
  const uint8_t* table = data + 2;
  size_t table_size = std::min(split, size - 2);
  write("s.dbf", table, table_size);
  write("s.dbt", table + table_size, size - 2 - table_size);
  cvn::call("DBCREATEFROM", "out", cvn::Value(), "s", cvn::Value(), true, cvn::Value());
  if (cvn::call("USED").as_log()) {
    cvn::call("DBAPPEND");
    int64_t n = cvn::call("FCOUNT").as_int();
    for (int64_t i = 1; i <= n; ++i) cvn::call("FIELDPUT", i, cvn::call("FIELDGET", i));
  }
  cvn::call("DBCLOSEALL");
  std::remove((g_dir + "/out.dbf").c_str());
  std::remove((g_dir + "/out.dbt").c_str());
  return 0;
}
