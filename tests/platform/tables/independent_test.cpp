// Independent readers and writers: tables we write read correctly with
// python3-dbfread and dbf_dump; tables python3-dbf writes read through us.
#include <cstdio>

#include "tests/platform/tables/tables_fixture.h"

#include "tests/support/shell.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Tables pass between this engine and outside programs in both directions. Two tests let
// write_ours build a table through the builtins and close it, then compare what dbfread and
// dbf_dump print about it with fixed text. The third has python-dbf write a table, reads and
// extends it through the engine, and hands it back to python-dbf. The probe in have() looks at a
// command's exit status alone, so a machine without the tool skips the test instead of failing it.
bool have(const std::string& probe) {
  int status = 0;
  run_shell(probe + " >/dev/null 2>&1", &status);
  return status == 0;
}

class IndependentTest : public TablesTest {
 protected:
  // Our table: every type, a deleted record, memos of one and several blocks.
  void write_ours() {
    // The widths fix numbers the readers check later: a record is 1 mark byte + 10 + 8 + 8 + 1 +
    // 10 + 5 = 43 bytes, and the header is 32 + 6 * 32 + 1 = 225.
    ASSERT_TRUE(log(call("DBCREATE", "ours",
                         structure({field("NAME", "C", 10), field("AMT", "N", 8, 2), field("BORN", "D", 8),
                                    field("OK", "L", 1), field("NOTES", "M", 10), field("QTY", "N", 5)}))));
    call("DBUSEAREA", true, Value(), "ours");
    call("DBAPPEND");
    call("FIELDPUT", 1, "Ann");
    call("FIELDPUT", 2, Value::number(1234.5, 2));
    call("FIELDPUT", 3, D(1990, 2, 28));
    call("FIELDPUT", 4, true);
    call("FIELDPUT", 5, "first memo");
    call("FIELDPUT", 6, 42);
    call("DBAPPEND");
    // BORN is left unset here, and the last record gets nothing but a name, so the readers also
    // meet blank fields.
    call("FIELDPUT", 1, "Bob");
    call("FIELDPUT", 2, Value::number(-0.5, 2));
    call("FIELDPUT", 4, false);
    call("FIELDPUT", 5, std::string(1200, 'z'));
    call("FIELDPUT", 6, -7);
    // The mark goes on the current record, so this must come before the next append, which moves
    // to a new one.
    call("DBDELETE");
    call("DBAPPEND");
    call("FIELDPUT", 1, "Cy");
    // Closing comes before an outside program opens the file, so the readers see the finished
    // table.
    call("DBCLOSEAREA");
    ASSERT_EQ(errors().count(), 0u);
  }
};

TEST_F(IndependentTest, DbfreadReadsHeaderFieldsValuesDeletedMarksAndMemos) {
  if (!have("/usr/bin/python3 -c 'import dbfread'")) GTEST_SKIP() << "python3-dbfread is not installed";
  write_ours();
  // Strict decoding makes a byte that does not decode raise an error, which ends the script with a
  // nonzero status. len(t) counts undeleted records while numrecords comes from the header, hence
  // 2 and 3 in the expected text.
  std::string script =
      "import dbfread\n"
      "t = dbfread.DBF('" + path("ours.dbf") + "', char_decode_errors='strict')\n"
      "print(hex(t.header.dbversion), len(t), t.header.numrecords, t.header.headerlen, t.header.recordlen)\n"
      "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
      "for r in t: print(repr(r['NAME']), r['AMT'], r['BORN'], r['OK'], len(r['NOTES'] or ''), "
      "(r['NOTES'] or '')[:5], r['QTY'])\n"
      "for r in t.deleted: print('deleted', repr(r['NAME']), r['AMT'], r['OK'], len(r['NOTES']), r['QTY'])\n";
  dir.write("check.py", script);
  int status = 0;
  // Standard error is joined to the output, so a Python traceback shows up in the failure message.
  std::string out = run_shell("/usr/bin/python3 " + path("check.py") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "0x83 2 3 225 43\n"
            "NAME C 10 0\n"
            "AMT N 8 2\n"
            "BORN D 8 0\n"
            "OK L 1 0\n"
            "NOTES M 10 0\n"
            "QTY N 5 0\n"
            "'Ann' 1234.5 1990-02-28 True 10 first 42\n"
            "'Cy' None None None 0  None\n"
            "deleted 'Bob' -0.5 False 1200 -7\n");
}

TEST_F(IndependentTest, DbfDumpReadsTheSameRecords) {
  if (!have("command -v dbf_dump")) GTEST_SKIP() << "dbf_dump (libdbd-xbase-perl) is not installed";
  write_ours();
  int status = 0;
  std::string out = run_shell("dbf_dump --fs '|' --fields NAME,AMT,BORN,OK,QTY " + path("ours.dbf") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  // dbf_dump skips deleted records.
  EXPECT_EQ(out, "Ann|1234.5|19900228|1|42\nCy||||\n");
  out = run_shell("dbf_dump --fs '|' --fields NOTES " + path("ours.dbf") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  // Two lines for two undeleted records: the second is empty because that record has no memo.
  EXPECT_EQ(out, "first memo\n\n");
  out = run_shell("dbf_dump --info " + path("ours.dbf") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  for (const char* line : {"Version:\t0x83", "Num of records:\t3", "Header length:\t225", "Record length:\t43",
                           "NOTES           M       10      0"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
}

TEST_F(IndependentTest, TablesWrittenByPythonDbfReadThroughOurEngine) {
  if (!have("/usr/bin/python3 -c 'import dbf'")) GTEST_SKIP() << "python3-dbf is not installed";
  // The second memo is 603 bytes, longer than one 512-byte memo block, and its closing "end" shows
  // whether the tail survives.
  std::string script =
      "import dbf\n"
      "t = dbf.Table('" + path("pyfix.dbf") + "', 'name C(10); age N(5,1); born D; ok L; notes M', dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Ann', 31.5, dbf.Date(1990, 2, 28), True, 'memo one'))\n"
      "t.append(('Bob', -2.0, None, False, 'x' * 600 + 'end'))\n"
      "t.append(('Cy', 0, dbf.Date(2000, 1, 1), None, ''))\n"
      "dbf.delete(t[1])\n"
      "t.close()\n";
  dir.write("make.py", script);
  int status = 0;
  std::string out = run_shell("/usr/bin/python3 " + path("make.py") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  call("DBUSEAREA", true, Value(), "pyfix");
  ASSERT_TRUE(log(call("USED")));
  Value s = call("DBSTRUCT");
  ASSERT_EQ(s.as_array()->items.size(), 5u);
  // The script names the field in lower case; the engine answers it in upper case.
  EXPECT_EQ(s.as_array()->items[1].as_array()->items[0].as_str(), "AGE");
  EXPECT_EQ(s.as_array()->items[1].as_array()->items[3].as_int(), 1);
  EXPECT_EQ(num(call("LASTREC")), 3);
  EXPECT_EQ(str(call("FIELDGET", 1)), "Ann       ");
  EXPECT_DOUBLE_EQ(call("FIELDGET", 2).as_num(), 31.5);
  EXPECT_EQ(call("FIELDGET", 3).as_date(), Date::from_ymd(1990, 2, 28));
  EXPECT_TRUE(log(call("FIELDGET", 4)));
  EXPECT_EQ(str(call("FIELDGET", 5)), "memo one");
  EXPECT_FALSE(log(call("DELETED")));
  call("DBSKIP");
  EXPECT_TRUE(log(call("DELETED")));
  EXPECT_DOUBLE_EQ(call("FIELDGET", 2).as_num(), -2);
  // Python's None comes back as an empty date here, and as false for the logical field of the
  // third record.
  EXPECT_TRUE(call("FIELDGET", 3).as_date().empty());
  EXPECT_EQ(str(call("FIELDGET", 5)), std::string(600, 'x') + "end");
  call("DBSKIP");
  EXPECT_EQ(str(call("FIELDGET", 1)), "Cy        ");
  EXPECT_FALSE(log(call("FIELDGET", 4)));
  EXPECT_EQ(str(call("FIELDGET", 5)), "");
  // We append to their table, and they read it back.
  call("DBAPPEND");
  // This fills record 4, which the script below reaches as t[3], since python-dbf counts from 0.
  call("FIELDPUT", 1, "Dee");
  call("FIELDPUT", 5, "added here");
  call("DBCLOSEAREA");
  ASSERT_EQ(errors().count(), 0u);
  dir.write("read.py",
            "import dbf\n"
            "t = dbf.Table('" + path("pyfix.dbf") + "')\n"
            "t.open()\n"
            "print(len(t), t[3].name.strip(), t[3].notes.strip(), t[1].notes[-3:], dbf.is_deleted(t[1]))\n"
            "t.close()\n");
  out = run_shell("/usr/bin/python3 " + path("read.py") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  // Here len(t) is 4 because python-dbf counts the deleted record too, unlike dbfread above.
  EXPECT_EQ(out, "4 Dee added here end True\n");
}

}  // namespace
}  // namespace cvn
