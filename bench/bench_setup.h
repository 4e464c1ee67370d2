// What the benchmarks over tables do first, in one place.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace cvn::bench {

// The library attached with its table engines, and an error block that ends the
// run at the first error: a benchmark has no one to answer it.
inline void start_engines() {
  lib::attach();
  tables::load_standard_engines();
  set_error_block(make_block([](Call& c) {
    std::fprintf(stderr, "error: %s\n", describe_error(c.arg(1)).c_str());
    std::exit(2);
    return Value();
  }));
}

// A new directory /tmp/NAME-XXXXXX, made the default directory; "" when it cannot be made.
inline std::string fresh_default_dir(const char* name) {
  std::string dir = std::string("/tmp/") + name + "-XXXXXX";
  if (!mkdtemp(dir.data())) return "";
  set_setting(set_id::default_dir, Value::str(dir));
  return dir;
}

}  // namespace cvn::bench
