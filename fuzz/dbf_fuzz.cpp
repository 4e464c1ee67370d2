// Fuzz target: a table and its memo file from fuzz bytes, opened and read
// record by record in both directions.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

std::string g_dir;

void setup() {
  cvn::install_runtime();
  cvn::tables::install_tables();
  cvn::tables::load_standard_engines();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
  char tmpl[] = "/tmp/dbf-fuzz-XXXXXX";
  if (char* d = mkdtemp(tmpl)) g_dir = d;
  cvn::set_setting(cvn::set_id::default_dir, cvn::Value::str(g_dir));
}

void write(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(g_dir + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
  // The first two bytes split the input into the table and its memo file.
  size_t split = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % (size - 1);
  const uint8_t* table = data + 2;
  size_t table_size = std::min(split, size - 2);
  write("f.dbf", table, table_size);
  write("f.dbt", table + table_size, size - 2 - table_size);
  write("f.fpt", table + table_size, size - 2 - table_size);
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
