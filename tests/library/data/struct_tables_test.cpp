// Structure-extended tables: CREATE's empty table read by an independent reader,
// CREATE FROM in a new area and in the current one, and structure tables that are
// empty, corrupt or describe a structure DbCreate refuses: nothing is created.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/library/data/data_fixture.h"

#include "tests/support/shell.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// The exit status alone decides: a missing interpreter and a missing module both give a nonzero
// one.
bool have_dbfread() {
  int status = 0;
  run_shell("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1", &status);
  return status == 0;
}

// One record of a structure table.
struct Described {
  // The values go into the record as they stand, so a test can store names and types that DbCreate
  // has to tidy up or refuse.
  Value name, type, len, dec;
  // A deleted row is appended first and then marked, so it stays in the file and in its record
  // count.
  bool deleted = false;
};

// PEOPLE is open in people_ throughout, which gives the tests a table that must survive a failed
// creation. The structure table is always ext and the table made from it goods, both in the test's
// directory.
class StructTablesTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    people_ = make_table("people", structure({field("WHO", "C", 4)}), {{S("Ann")}});
    errors().clear();
  }

  // A structure table made by CREATE in a spare area, filled and closed again.
  void make_ext(const std::string& file, const std::vector<Described>& rows) {
    const int64_t back = call("SELECT").as_int();
    // Area 9 lies apart from the areas 1 to 3 the tests look at, so building the file leaves their
    // tables alone.
    call("DBSELECTAREA", 9);
    // The new table is left open in the current area, so the records can be appended straight
    // away.
    call("DBCREATEEXTSTRUCT", file);
    for (const Described& d : rows) {
      call("DBAPPEND");
      call("FIELDPUT", 1, d.name);
      call("FIELDPUT", 2, d.type);
      call("FIELDPUT", 3, d.len);
      call("FIELDPUT", 4, d.dec);
      if (d.deleted) call("DBDELETE");
    }
    // The file has to be closed before it is read, damaged or created again, since creating over
    // an open file is refused.
    call("DBCLOSEAREA");
    call("DBSELECTAREA", back);
  }
  // NAME C 20 and PRICE N 10 2 as a program might type them, and a deleted AGE.
  void make_goods_ext() {
    // The lower-case name and type and the blank before Price are deliberate: the structure table
    // keeps them raw, and the table created from it shows NAME, C and PRICE.
    make_ext("ext", {{S("name"), S("c"), N(20), N(0)},
                     {S("AGE"), S("N"), N(3), N(0), true},
                     {S(" Price"), S("N"), N(10), N(2)}});
  }

  static Value create_from(const Value& dbe, const Value& ext_dbe, const Value& is_new, const Value& alias = {}) {
    return call("DBCREATEFROM", "goods", dbe, "ext", ext_dbe, is_new, alias);
  }


  // Nothing created and no table left open where the structure table was read.
  void expect_nothing_created(int64_t area) {
    // The caller must have selected an unused area beforehand. USED answering .F. then shows that
    // neither the structure table nor the new one was left there, and the loop allows no open area
    // but that of PEOPLE.
    EXPECT_FALSE(file_exists(dir / "goods.dbf"));
    EXPECT_EQ(call("SELECT").as_int(), area);
    EXPECT_FALSE(call("USED").as_log());
    for (int64_t a : open_areas()) EXPECT_EQ(a, people_);
  }

  int people_ = 0;
};

TEST_F(StructTablesTest, CreateMakesTheFourFieldTableInTheCurrentArea) {
  call("DBCREATEEXTSTRUCT", "ext");
  EXPECT_EQ(errors().count(), 0u);
  // In place of PEOPLE, in the same area.
  EXPECT_EQ(call("SELECT").as_int(), people_);
  EXPECT_EQ(text(call("ALIAS")), "EXT");
  EXPECT_EQ(open_areas(), (std::vector<int64_t>{people_}));
  EXPECT_EQ(structure_rows(),
            (std::vector<std::string>{"FIELD_NAME C 10 0", "FIELD_TYPE C 1 0", "FIELD_LEN N 5 0", "FIELD_DEC N 4 0"}));
  EXPECT_EQ(call("LASTREC").as_int(), 0);
  // Closed because make_goods_ext creates ext again in another area, which an open file would
  // prevent.
  call("DBCLOSEAREA");

  // The checks above have already run at this point; a missing module skips only the independent
  // reading.
  if (!have_dbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  make_goods_ext();
  dir.write("check.py",
            "import dbfread\n"
            "t = dbfread.DBF('" + (dir / "ext.dbf") + "', char_decode_errors='strict')\n"
            "print(t.header.numrecords, t.header.headerlen, t.header.recordlen)\n"
            "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
            "for r in t: print(repr(r['FIELD_NAME']), r['FIELD_TYPE'], r['FIELD_LEN'], r['FIELD_DEC'])\n"
            "for r in t.deleted: print('deleted', r['FIELD_NAME'], r['FIELD_LEN'])\n");
  int status = 0;
  const std::string out = run_shell("/usr/bin/python3 " + (dir / "check.py") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  // The first line holds three records, the deleted one included, a header of 161 bytes (32, four
  // descriptors of 32 and an end mark) and records of 21 bytes (the deleted mark plus 10, 1, 5 and
  // 4).
  EXPECT_EQ(out,
            "3 161 21\n"
            "FIELD_NAME C 10 0\n"
            "FIELD_TYPE C 1 0\n"
            "FIELD_LEN N 5 0\n"
            "FIELD_DEC N 4 0\n"
            "'name' c 20 0\n"
            "' Price' N 10 2\n"
            "deleted AGE 3\n");
}

TEST_F(StructTablesTest, CreateOverAnOpenFileIsRefusedAndTheAreaKeepsItsTable) {
  // The target is the very table open in the current area. It is still open and readable after the
  // refusal, so the area must not be emptied before the file is checked.
  call("DBCREATEEXTSTRUCT", "people");
  EXPECT_EQ(errors().last_gen(), gen::create);
  EXPECT_EQ(text(call("ALIAS")), "PEOPLE");
  EXPECT_EQ(text(call("FIELDGET", 1)), "Ann ");
}

TEST_F(StructTablesTest, CreateFromSkipsDeletedRecordsInTheCurrentOrANewArea) {
  make_goods_ext();
  struct Case {
    const char* what;
    Value dbe, ext_dbe, is_new, alias;
    int64_t area;  // where GOODS ends up
    const char* alias_after;
    std::vector<int64_t> areas;
  };
  // In the current area GOODS takes the place of PEOPLE, so area 1 alone stays open. A new area
  // leaves PEOPLE in 1 and puts GOODS in 2. Without an alias the file name serves, and blank
  // engine names act like NIL.
  const Case cases[] = {
      {"current area, engines NIL", NIL(), NIL(), NIL(), NIL(), 1, "GOODS", {1}},
      {"current area, lNew .F., engines blank", S(""), S("  "), L(false), S("stock"), 1, "STOCK", {1}},
      {"new area, engines named", S("DBFNTX"), S("DBFDBE"), L(true), S("g"), 2, "G", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no open tables, so area numbers begin at 1 again. Only then is the
    // goods file of the case before removed, as it was still open until the reset.
    tables::reset_tables();
    tables::load_standard_engines();
    std::remove((dir / "goods.dbf").c_str());
    people_ = make_table("people", structure({field("WHO", "C", 4)}), {{S("Ann")}});
    // The area numbers in the cases hold only if PEOPLE is in area 1.
    ASSERT_EQ(people_, 1);
    errors().clear();

    create_from(c.dbe, c.ext_dbe, c.is_new, c.alias);
    EXPECT_EQ(errors().count(), 0u);
    EXPECT_EQ(call("SELECT").as_int(), c.area);
    EXPECT_EQ(text(call("ALIAS")), c.alias_after);
    EXPECT_EQ(open_areas(), c.areas);  // the structure table is closed again
    // Raw values: " Price" and "c" are trimmed and upper-cased by DbCreate.
    EXPECT_EQ(structure_rows(), (std::vector<std::string>{"NAME C 20 0", "PRICE N 10 2"}));
    EXPECT_EQ(call("LASTREC").as_int(), 0);
    if (c.is_new.as_log()) {
      call("DBSELECTAREA", 1);
      EXPECT_EQ(text(call("ALIAS")), "PEOPLE");
    }
  }
}

TEST_F(StructTablesTest, AStructureTableWithoutLiveRecordsRaisesBeforeAnythingIsCreated) {
  // One table has no records at all, the other two that are both deleted; either way no field is
  // left to create.
  const std::vector<std::vector<Described>> tables = {
      {},
      {{S("AGE"), S("N"), N(3), N(0), true}, {S("NAME"), S("C"), N(5), N(0), true}},
  };
  for (const auto& rows : tables) {
    SCOPED_TRACE(rows.size());
    errors().clear();
    make_ext("ext", rows);
    call("DBSELECTAREA", 3);
    create_from(NIL(), NIL(), NIL());
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::arg_value);
    // The operation tells who refused: here it is DBCREATEFROM itself, before DBCREATE gets a
    // structure to judge.
    EXPECT_EQ(text(get(errors().last(), "operation")), "DBCREATEFROM");
    expect_nothing_created(3);
  }
}

TEST_F(StructTablesTest, StructuresDbCreateRefusesCreateNothing) {
  struct Case {
    const char* what;
    std::vector<Described> rows;
    int gen_code;
  };
  // Each structure is stored without complaint and fails only when DbCreate gets it. In the
  // decimals case, four decimals and the point fill all five places and leave none for a digit
  // before them. The repeated name differs in case only, and still counts as the same name.
  const Case cases[] = {
      {"unknown type", {{S("PRICE"), S("X"), N(5), N(0)}}, gen::data_type},
      {"character length 0", {{S("NAME"), S("C"), N(0), N(0)}}, gen::data_width},
      {"character length 300", {{S("NAME"), S("C"), N(300), N(0)}}, gen::data_width},
      {"decimals too many", {{S("AMT"), S("N"), N(5), N(4)}}, gen::data_width},
      {"blank name", {{S(""), S("C"), N(5), N(0)}}, gen::arg_value},
      {"name starting with a digit", {{S("1ST"), S("C"), N(5), N(0)}}, gen::arg_value},
      {"a name twice", {{S("NAME"), S("C"), N(5), N(0)}, {S("name"), S("C"), N(6), N(0)}}, gen::arg_value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors().clear();
    make_ext("ext", c.rows);
    call("DBSELECTAREA", 3);
    create_from(NIL(), NIL(), L(false));
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), c.gen_code);
    // Exactly one error, carrying DBCREATE's name, shows that its refusal is not raised a second
    // time by DBCREATEFROM.
    EXPECT_EQ(text(get(errors().last(), "operation")), "DBCREATE");
    expect_nothing_created(3);
  }
}

TEST_F(StructTablesTest, TablesOfAnotherShapeCreateNothing) {
  struct Case {
    const char* what;
    Value fields;
    int gen_code;
    const char* operation;
  };
  // A missing field is noticed by DBCREATEFROM itself, while a length of the wrong type is passed
  // on and refused by DBCREATE.
  const Case cases[] = {
      {"no FIELD_DEC",
       structure({field("FIELD_NAME", "C", 10), field("FIELD_TYPE", "C", 1), field("FIELD_LEN", "N", 5)}),
       gen::arg_value, "DBCREATEFROM"},
      {"FIELD_LEN of characters",
       structure({field("FIELD_NAME", "C", 10), field("FIELD_TYPE", "C", 1), field("FIELD_LEN", "C", 5),
                  field("FIELD_DEC", "N", 4)}),
       gen::arg_type, "DBCREATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors().clear();
    call("DBSELECTAREA", 9);
    // Built by hand, because DBCREATEEXTSTRUCT makes only the regular four fields.
    ASSERT_TRUE(call("DBCREATE", "ext", c.fields).as_log());
    call("DBUSEAREA", false, NIL(), "ext");
    call("DBAPPEND");
    call("FIELDPUT", 1, "NAME");
    call("FIELDPUT", 2, "C");
    // The fresh record's value shows the type of FIELD_LEN, so the length is stored as text or as
    // a number to match.
    call("FIELDPUT", 3, call("FIELDGET", 3).is_str() ? S("5") : N(5));
    call("DBCLOSEAREA");
    call("DBSELECTAREA", 3);
    create_from(NIL(), NIL(), NIL());
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), c.gen_code);
    EXPECT_EQ(text(get(errors().last(), "operation")), c.operation);
    expect_nothing_created(3);
  }
}

TEST_F(StructTablesTest, AMissingStructureTableRaisesAndCreatesNothing) {
  call("DBSELECTAREA", 3);
  // This test has made no ext file, so opening it is what fails.
  create_from(NIL(), NIL(), NIL());
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::open);
  expect_nothing_created(3);
}

TEST_F(StructTablesTest, CorruptStructureTablesRaiseAtOpenAndCreateNothing) {
  make_goods_ext();
  const std::string good = dir.read("ext.dbf");
  // The header of 161 bytes, three records of 21 and one closing byte make 225. The offsets used
  // for the damage below rely on this layout.
  ASSERT_EQ(good.size(), 161u + 3 * 21 + 1);
  struct Broken {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Bytes 4 and 10 are the low bytes of the record count and the record length. Descriptors are 32
  // bytes each and start at 32, with the field length at 16 and the decimals at 17; 32 * 3 is
  // therefore the third one, FIELD_LEN. Byte 160 ends the header, and 161 + 21 + 5 cuts the file
  // inside its second record.
  const Broken cases[] = {
      {"truncated header", [](std::string& f) { f.resize(20); }},
      {"truncated descriptors", [](std::string& f) { f.resize(100); }},
      {"record count beyond the file", [](std::string& f) { f[4] = 50; }},
      {"records cut off", [](std::string& f) { f.resize(161 + 21 + 5); }},
      {"record length too short for the fields", [](std::string& f) { f[10] = 12; }},
      {"FIELD_NAME of length 0", [](std::string& f) { f[32 + 16] = 0; }},
      {"decimals beyond FIELD_LEN's length", [](std::string& f) { f[32 * 3 + 17] = 9; }},
      {"no descriptor end mark", [](std::string& f) { f[160] = 'X'; }},
      {"not a table", [](std::string& f) { f[0] = 0x02; }},
      {"empty file", [](std::string& f) { f.clear(); }},
  };
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.what);
    // Damage is done to a fresh copy, so one case's fault does not carry over into the next.
    std::string bytes = good;
    b.damage(bytes);
    dir.write("ext.dbf", bytes);
    errors().clear();
    call("DBSELECTAREA", 3);
    create_from(NIL(), NIL(), L(true));
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::corruption);
    EXPECT_NE(text(get(errors().last(), "filename")).find("ext.dbf"), std::string::npos);
    EXPECT_FALSE(file_exists(dir / "goods.dbf"));
    EXPECT_FALSE(call("USED").as_log());
    EXPECT_EQ(open_areas(), (std::vector<int64_t>{people_}));
    EXPECT_EQ(dir.read("ext.dbf"), bytes);  // never written
  }
}

}  // namespace
}  // namespace cvn
