// Every database command under a relative default directory (Set(7, "dd")): the
// file it creates lands in dd once, and it opens what it created.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/runtime/macro.h"
#include "tests/library/data/data_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Moves the process into the test's directory, so that the relative setting "dd" means a folder
// there. The two tables made in SetUp already go through that setting.
class DefaultDirectoryTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    char buf[4096];
    // The working directory belongs to the whole process, so it is kept here for TearDown to
    // restore.
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    dir.mkdir("dd");
    // Replaces the absolute directory the base fixture set; the base TearDown puts back the value
    // from before both.
    set_setting(set_id::default_dir, S("dd"));
    make_table("src", structure({field("KEY", "C", 3), field("AMT", "N", 5)}),
               {{S("a"), N(1)}, {S("a"), N(2)}, {S("b"), N(4)}}, "SRC");
    make_table("other", structure({field("KEY", "C", 3), field("CITY", "C", 6)}), {{S("a"), S("Rome")}}, "OTHER");
    // make_table leaves its own table current, so OTHER is current until this line.
    call("DBSELECTAREA", "SRC");
    errors().clear();
  }
  void TearDown() override {
    // The tables are reset while the relative directory still resolves; only then does the process
    // leave it.
    DataTest::TearDown();
    EXPECT_EQ(::chdir(cwd_.c_str()), 0);
  }
  bool in_dd(const std::string& file) const { return std::filesystem::exists(dir / ("dd/" + file)); }
  // Applying the relative setting twice to c1 would give dd/dd/c1.dbf.
  bool in_dd_twice() const { return std::filesystem::exists(dir / "dd/dd"); }

  std::string cwd_;
};

TEST_F(DefaultDirectoryTest, EveryCommandCreatesInTheDefaultDirectoryOnceAndOpensWhatItMade) {
  EXPECT_TRUE(in_dd("src.dbf"));
  EXPECT_TRUE(in_dd("other.dbf"));
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* file;      // what it creates, "" for none
    const char* reopen;    // opened afterwards by its relative name, "" for none
    const char* engine;
    int64_t records;       // in the reopened file, or in SRC afterwards for APPEND FROM
  };
  // The order matters, since the imports read what the exports wrote. SRC starts with 3 records
  // and each import adds 3: 6, 9, 12. TOTAL then sees the keys a, a, b four times over and writes
  // one record per run of equal keys, 4 x 2 = 8. JOIN has no condition and pairs 12 records with
  // the 1 of OTHER, which gives 12.
  const Case cases[] = {
      {"COPY TO", [] { call("_DBEXPORT", "c1"); }, "c1.dbf", "c1", "DBFNTX", 3},
      {"COPY TO SDF", [] { call("_DBEXPORT", "c2", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "SDF"); }, "c2.txt", "",
       "", 0},
      {"COPY TO DELIMITED", [] { call("_DBEXPORT", "c3", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "DEL"); },
       "c3.txt", "", "", 0},
      {"APPEND FROM", [] { call("_DBIMPORT", "c1"); }, "", "", "", 6},
      {"APPEND FROM SDF", [] { call("_DBIMPORT", "c2", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "SDF"); }, "", "",
       "", 9},
      {"APPEND FROM DELIMITED", [] { call("_DBIMPORT", "c3", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "DEL"); }, "",
       "", "", 12},
      {"TOTAL", [] { call("DBTOTAL", "tt", macro_eval("{|| KEY}"), Value::array({S("AMT")})); }, "tt.dbf", "tt",
       "DBFNTX", 8},
      {"JOIN", [] { call("DBJOIN", "OTHER", "jj", Value::array({S("AMT"), S("OTHER->CITY")})); }, "jj.dbf", "jj",
       "DBFNTX", 12},
      {"CREATE", [] { call("DBCREATEEXTSTRUCT", "st"); }, "st.dbf", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may have opened and closed another area, so SRC is made current again.
    call("DBSELECTAREA", "SRC");
    errors().clear();
    c.run();
    EXPECT_EQ(errors().count(), 0u);
    if (*c.file) {
      EXPECT_TRUE(in_dd(c.file));
    }
    EXPECT_FALSE(in_dd_twice());
    if (*c.reopen) {
      ASSERT_TRUE(call("DBUSEAREA", true, c.engine, c.reopen).as_log());
      EXPECT_EQ(call("LASTREC").as_int(), c.records);
      call("DBCLOSEAREA");
    } else if (c.records) {
      call("DBSELECTAREA", "SRC");
      EXPECT_EQ(call("LASTREC").as_int(), c.records);
    }
  }

  // CREATE FROM the structure table CREATE made (st is open in SRC's place now).
  call("DBAPPEND");
  call("FIELDPUT", 1, "NAME");
  call("FIELDPUT", 2, "C");
  call("FIELDPUT", 3, 9);
  // Closed so that the next command opens st by its relative name.
  call("DBCLOSEAREA");
  errors().clear();
  call("DBCREATEFROM", "fr", NIL(), "st", NIL(), true, "FR");
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(in_dd("fr.dbf"));
  EXPECT_EQ(call("ALIAS").as_str(), "FR");
  EXPECT_EQ(call("FIELDNAME", 1).as_str(), "NAME");

  // UPDATE: the updated table and its source opened by their relative names.
  call("DBCLOSEALL");
  ASSERT_TRUE(call("DBUSEAREA", true, "DBFNTX", "other", "OTHER").as_log());
  ASSERT_TRUE(call("DBUSEAREA", true, "DBFNTX", "c1", "UPD").as_log());
  // Orders the updated table by the key the update matches on.
  call("ORDCREATE", NIL(), "K", "KEY");
  errors().clear();
  call("DBUPDATE", "OTHER", macro_eval("{|| FIELD->AMT := 99}"), macro_eval("{|| KEY}"));
  EXPECT_EQ(errors().count(), 0u);
  call("DBGOTOP");
  // The single "a" of OTHER matches the first "a" in c1, whose AMT goes from 1 to 99.
  EXPECT_EQ(call("FIELDGET", 2).as_int(), 99);
  EXPECT_FALSE(in_dd_twice());
}

}  // namespace
}  // namespace cvn
