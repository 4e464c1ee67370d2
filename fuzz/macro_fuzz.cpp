// libFuzzer target for the macro compiler: arbitrary text compiled as a block and
// evaluated, and asked for its Type(), under an error block that breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace {

// Routines that reach outside the process (files, threads, sleeping) find
// nothing to test here and would leave traces between runs.
const char* const kDenied[] = {
    "FOPEN", "FCREATE", "FREAD",     "FREADSTR", "FWRITE", "FSEEK",        "FSIZE", "FCLOSE",
    "FERASE", "FRENAME", "FERROR",   "FILE",     "DIRECTORY", "CURDIR",    "THREAD", "THREADOBJECT",
    "SLEEP",
};

bool init() {
  cvn::install_runtime();
  for (const char* name : kDenied) cvn::remove_function(name);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = init();
  (void)ready;
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cvn::run_top_level([&] {
    cvn::Frame frame("FUZZ");  // PRIVATE variables the text makes end with it
    cvn::guarded(cvn::break_block(), [&] {
      cvn::Value b = cvn::compile_block(text);
      if (b.is_block()) {
        cvn::eval(b, {});
        cvn::eval_with(b, 1, "a", cvn::Value());
      }
      return cvn::Value();
    });
    cvn::guarded(cvn::break_block(), [&] { return cvn::Value::str(cvn::macro_type(text)); });
  });
  cvn::release_publics();
  cvn::reset_settings();
  cvn::set_error_level(0);
  return 0;
}
