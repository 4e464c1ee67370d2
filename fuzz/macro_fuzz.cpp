// libFuzzer target for the macro compiler: arbitrary text compiled as a block and
// evaluated, and asked for its Type(), under an error block that breaks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"

namespace {

// Routines that reach outside the process (files, threads, sleeping) find
// nothing to test here and would leave traces between runs.
const char* const kDenied[] = {
    "FOPEN", "FCREATE", "FREAD",     "FREADSTR", "FWRITE", "FSEEK",        "FSIZE", "FCLOSE",
    "FERASE", "FRENAME", "FERROR",   "FILE",     "DIRECTORY", "CURDIR",    "THREAD", "THREADOBJECT",
    "SLEEP",
};

// Two small work areas, so fields, aliases and area selection are reached too.
struct FuzzAreas final : cvn::WorkAreaHooks {
  struct Field {
    const char* name;
    cvn::Value value;
  };
  std::vector<Field> areas[3] = {{}, {{"NAME", {}}, {"AGE", {}}}, {{"TOTAL", {}}, {"NAME", {}}}};
  int current = 1;
  void reset() {
    current = 1;
    areas[1][0].value = cvn::Value::str("Ann");
    areas[1][1].value = cvn::Value::integer(30);
    areas[2][0].value = cvn::Value::integer(5);
    areas[2][1].value = cvn::Value::str("Ord");
  }
  int current_area() override { return current; }
  int select_area(int a) override {
    int old = current;
    current = a;
    return old;
  }
  int area_of_alias(std::string_view alias) override {
    if (cvn::iequals(alias, "CUST")) return 1;
    if (cvn::iequals(alias, "ORD")) return 2;
    return 0;
  }
  int field_pos(int area, std::string_view name) override {
    if (area < 1 || area > 2) return 0;
    for (size_t i = 0; i < areas[area].size(); ++i)
      if (cvn::iequals(areas[area][i].name, name)) return static_cast<int>(i) + 1;
    return 0;
  }
  cvn::Value field_get(int area, int pos) override { return areas[area].at(pos - 1).value; }
  void field_put(int area, int pos, cvn::Value v) override { areas[area].at(pos - 1).value = std::move(v); }
  cvn::Rc<cvn::RefTarget> field_ref(int, int) override { return {}; }
};

FuzzAreas g_areas;

bool init() {
  cvn::install_runtime();
  cvn::install_work_area_hooks(&g_areas);
  for (const char* name : kDenied) cvn::remove_function(name);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = init();
  (void)ready;
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  g_areas.reset();
  cvn::run_top_level([&] {
    try {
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
    } catch (const std::exception& e) {
      // Only the runtime's own signals may unwind this far; a C++ exception is a bug.
      std::fprintf(stderr, "C++ exception escaped: %s\n", e.what());
      std::abort();
    }
  });
  cvn::release_publics();
  cvn::reset_settings();
  cvn::set_error_level(0);
  return 0;
}
