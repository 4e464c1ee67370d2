// Shared fixture of the table tests: a started runtime with the tables layer,
// the standard engines loaded, and a directory of its own as default directory.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/paths.h"
#include "platform/tables/tables.h"
#include "tests/platform/runtime/temp_dir.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::testing {

inline Value S(std::string s) { return Value::str(std::move(s)); }
inline Value N(int64_t n) { return Value::integer(n); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(Date::from_ymd(y, m, d)); }

inline Value field(std::string name, std::string type, int len, int dec = 0) {
  return Value::array({S(std::move(name)), S(std::move(type)), N(len), N(dec)});
}
inline Value structure(std::vector<Value> rows) { return Value::array(std::move(rows)); }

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
