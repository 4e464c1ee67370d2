// Shared fixture of the table tests: a started runtime with the tables layer,
// the standard engines loaded, and a directory of its own as default directory.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/paths.h"
#include "platform/tables/tables.h"
#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::testing {


class TablesTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    tables::install_tables();
    tables::reset_tables();
    tables::load_standard_engines();
    ASSERT_FALSE(dir.path().empty());
    set_setting(set_id::default_dir, S(dir.path()));
  }
  void TearDown() override {
    tables::reset_tables();
    RuntimeTest::TearDown();
  }
  std::string path(const std::string& rel) const { return dir / rel; }

  // A block that calls fn without arguments.
  static Value block(std::function<Value()> fn) {
    return make_block([fn](Call&) { return fn(); });
  }
  static int64_t num(const Value& v) { return v.as_int(); }
  static std::string str(const Value& v) { return v.as_str(); }
  static bool log(const Value& v) { return v.as_log(); }
  int gen_of_last() { return errors().last_gen(); }

  TempDir dir;
};

}  // namespace cvn::testing
