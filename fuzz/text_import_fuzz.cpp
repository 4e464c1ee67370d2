// Fuzz target: SDF and delimited text from fuzz bytes, imported by the fields
// of a current table, with the separator and delimiter also taken from the input.
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"
#include "tests/support/fuzz_files.h"

namespace {

std::string g_dir;

cvn::Value row(const char* name, const char* type, int len, int dec) {
  return cvn::Value::array(
      {cvn::Value::str(name), cvn::Value::str(type), cvn::Value::integer(len), cvn::Value::integer(dec)});
}

void setup() {
  cvn::install_runtime();
  cvn::tables::install_tables();
  cvn::tables::load_standard_engines();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
  g_dir = cvn::fuzzing::use_scratch_directory("text-fuzz");
  // Created once and reopened by each run. The fields cover five types, and BIG is wide enough for
  // 19 digits, more than a 64-bit signed integer can always hold.
  cvn::call("DBCREATE", "target",
            cvn::Value::array({row("NAME", "C", 6, 0), row("NOTE", "M", 10, 0), row("AMT", "N", 9, 3),
                               row("WHEN", "D", 8, 0), row("OK", "L", 1, 0), row("BIG", "N", 19, 0)}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setup(), true);
  (void)ready;
  // Three bytes steer the run and the rest is the text, so exactly 3 bytes give an empty file; the
  // check also keeps size - 3 from wrapping.
  if (size < 3) return 0;
  // Bit 0 picks the engine and bit 1 matters only when it is set: 1 and 3 are both delimited but
  // differ in the last setting, while 2 is SDF and ignores the separator and delimiter.
  const bool delimited = data[0] & 1;
  const char sep = static_cast<char>(data[1]);
  const char delim = static_cast<char>(data[2]);
  cvn::fuzzing::write_file(g_dir, "in.txt", data + 3, size - 3);
  // Opened first, so that it is the current table when the text is opened.
  cvn::call("DBUSEAREA", false, "DBFNTX", "target", cvn::Value(), true, true);
  const char* engine = delimited ? "DELDBE" : "SDFDBE";
  if (delimited) {
    cvn::call("DBESETDEFAULT", "DELDBE");
    // A zero separator byte becomes a comma; a zero delimiter is passed on as a one-character
    // string.
    cvn::call("DBEINFO", 1, 1003, std::string(1, sep == 0 ? ',' : sep));
    cvn::call("DBEINFO", 1, 1005, std::string(1, delim));
    cvn::call("DBEINFO", 1, 1008, (data[0] & 2) ? "CMNDLN" : "");
    cvn::call("DBESETDEFAULT", "DBFNTX");
  }
  cvn::call("DBUSEAREA", true, engine, "in", cvn::Value(), true, true);
  if (cvn::call("USED").as_log()) {
    int64_t n = cvn::call("FCOUNT").as_int();
    // The cap bounds the time one input can take; later records are left unread.
    for (int i = 0; i < 5000 && !cvn::call("EOF").as_log(); ++i) {
      for (int64_t f = 1; f <= n; ++f) cvn::call("FIELDGET", f);
      cvn::call("DBSKIP");
    }
  }
  // Closes the text and the target, so the next run can rewrite in.txt and start with no table
  // open.
  cvn::call("DBCLOSEALL");
  return 0;
}
