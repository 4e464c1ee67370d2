// Fixture of the database-command tests: the library attached, the standard
// engines loaded, and a directory made for the test as the default directory.
#pragma once

#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/paths.h"
#include "platform/tables/tables.h"
#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::testing {


class DataTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(lib::attach(), 1);
    record_live_counts();  // the library's module state lasts
    tables::reset_tables();
    tables::load_standard_engines();
    ASSERT_FALSE(dir.path().empty());
    old_dir_ = get_setting(set_id::default_dir);
    set_setting(set_id::default_dir, S(dir.path()));
  }
  void TearDown() override {
    tables::reset_tables();
    set_setting(set_id::default_dir, old_dir_);
    lib::detach();
    RuntimeTest::TearDown();
  }

  // Creates a table and opens it in a new area, with one record per row.
  // Answers the area's number.
  int make_table(const std::string& file, const Value& fields, const std::vector<std::vector<Value>>& rows,
                 const std::string& alias = "") {
    EXPECT_TRUE(call("DBCREATE", file, fields, "DBFNTX").as_log()) << file;
    call("DBUSEAREA", true, "DBFNTX", file, alias.empty() ? Value() : S(alias));
    for (const auto& row : rows) {
      call("DBAPPEND");
      for (size_t i = 0; i < row.size(); ++i) call("FIELDPUT", static_cast<int64_t>(i + 1), row[i]);
    }
    call("DBCOMMIT");
    call("DBGOTOP");
    return static_cast<int>(call("SELECT").as_int());
  }

  // Every record of the current area, each its field values; `deleted` gets the marks.
  std::vector<std::vector<Value>> records(std::vector<bool>* deleted = nullptr) {
    std::vector<std::vector<Value>> out;
    const int64_t fields = call("FCOUNT").as_int();
    const int64_t count = call("LASTREC").as_int();
    for (int64_t r = 1; r <= count; ++r) {
      call("DBGOTO", r);
      std::vector<Value> row;
      for (int64_t i = 1; i <= fields; ++i) row.push_back(call("FIELDGET", i));
      out.push_back(row);
      if (deleted) deleted->push_back(call("DELETED").as_log());
    }
    return out;
  }

  // The current area's structure, a row each as "NAME T len dec".
  std::vector<std::string> structure_rows() {
    std::vector<std::string> out;
    const Value st = call("DBSTRUCT");
    for (const Value& row : st.as_array()->items) {
      const auto& r = row.as_array()->items;
      out.push_back(r[0].as_str() + " " + r[1].as_str() + " " + std::to_string(r[2].as_int()) + " " +
                    std::to_string(r[3].as_int()));
    }
    return out;
  }

  // Field names of the current area.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int64_t i = 1; i <= call("FCOUNT").as_int(); ++i) out.push_back(call("FIELDNAME", i).as_str());
    return out;
  }

  std::vector<int64_t> open_areas() {
    std::vector<int64_t> out;
    const Value list = call("WORKSPACELIST");
    if (const ArrayData* a = list.as_array())
      for (const Value& v : a->items) out.push_back(v.as_int());
    return out;
  }

  static std::string text(const Value& v) { return v.as_str(); }

  TempDir dir;

 private:
  Value old_dir_;
};

}  // namespace cvn::testing
