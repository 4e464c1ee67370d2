// TOTAL and UPDATE: groups of consecutive keys with their sums, NIL keys, exact key
// comparison, memo fields left empty, the errors raised before anything is created;
// updates by sequential and random keys, no update on a failed seek, the alias
// that is not open.
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/macro.h"
#include "tests/library/data/data_fixture.h"

#include "tests/support/shell.h"

namespace cvn {
namespace {

using namespace cvn::testing;

Value sales_structure() {
  return structure({field("KEY", "C", 4), field("NOTE", "M", 10), field("AMT", "N", 8, 2), field("QTY", "N", 4),
                    field("DAY", "D", 8)});
}

Value amt(double d) { return Value::number(d, 2); }

class TotalTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Keys A, A, B, A: not sorted, so A comes back as a group of its own.
    make_table("sales", sales_structure(),
               {{S("A"), S("memo one"), amt(1.25), N(1), D(2020, 1, 1)},
                {S("A"), S("memo two"), amt(2.50), N(2), D(2020, 1, 2)},
                {S("B"), S("memo three"), amt(4.00), N(4), D(2020, 1, 3)},
                {S("A"), S("memo four"), amt(8.00), N(8), D(2020, 1, 4)}},
               "SALES");
    errors().clear();
  }

  static Value total(const Value& file, const Value& key, const Value& names, const Value& for_block = {},
                     const Value& while_block = {}, const Value& next = {}) {
    return call("DBTOTAL", file, key, names, for_block, while_block, next, NIL(), NIL());
  }

  // Opens a table in a new area, reads all its records and closes it again; the
  // area current before comes back.
  std::vector<std::vector<Value>> table_records(const std::string& file) {
    const Value before = call("SELECT");
    call("DBUSEAREA", true, NIL(), file);
    auto out = records();
    call("DBCLOSEAREA");
    call("DBSELECTAREA", before);
    return out;
  }

  bool exists(const std::string& file) { return call("FILE", file).as_log(); }
};

TEST_F(TotalTest, OneRecordPerRunOfEqualKeysWithSumsAndTheRunsFirstValues) {
  EXPECT_TRUE(total(S("tot"), compile_block("{|| KEY }"), Value::array({S("amt"), S("QTY")})).is_nil());
  ASSERT_EQ(errors().count(), 0u) << describe_error(errors().last());
  const auto rows = table_records("tot");
  ASSERT_EQ(rows.size(), 3u);
  struct Expected {
    const char* key;
    double amt;
    int64_t qty;
    Date day;
  };
  const Expected expected[] = {{"A   ", 3.75, 3, Date::from_ymd(2020, 1, 1)},
                               {"B   ", 4.00, 4, Date::from_ymd(2020, 1, 3)},
                               {"A   ", 8.00, 8, Date::from_ymd(2020, 1, 4)}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i][0].as_str(), expected[i].key);
    EXPECT_EQ(rows[i][1].as_str(), "") << "memo fields stay empty";
    EXPECT_DOUBLE_EQ(rows[i][2].as_num(), expected[i].amt);
    EXPECT_EQ(rows[i][3].as_int(), expected[i].qty);
    EXPECT_EQ(rows[i][4].as_date(), expected[i].day) << "the run's first record";
  }
  // The area current at the call is current again; the new table is closed.
  EXPECT_EQ(call("ALIAS").as_str(), "SALES");
  EXPECT_EQ(open_areas(), std::vector<int64_t>{1});
}

TEST_F(TotalTest, AnIndependentReaderSeesTheStructureAndTheTotals) {
  int status = std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1");
  if (status != 0) GTEST_SKIP() << "python3-dbfread is not installed";
  total(S("tot"), compile_block("{|| KEY }"), Value::array({S("AMT")}));
  ASSERT_EQ(errors().count(), 0u);
  dir.write("check.py",
            "import dbfread\n"
            "t = dbfread.DBF('" + (dir / "tot.dbf") + "')\n"
            "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
            "for r in t: print(r['KEY'], r['NOTE'] or '-', r['AMT'], r['QTY'])\n");
  int python_status = 0;
  const std::string out = run_shell("/usr/bin/python3 " + (dir / "check.py") + " 2>&1", &python_status);
  ASSERT_EQ(python_status, 0) << out;
  // QTY is not summed: each record keeps its run's first value.
  EXPECT_EQ(out,
            "KEY C 4 0\nNOTE M 10 0\nAMT N 8 2\nQTY N 4 0\nDAY D 8 0\n"
            "A - 3.75 1\nB - 4.0 4\nA - 8.0 8\n");
}

TEST_F(TotalTest, KeysCompareExactlyWhateverSetExactSays) {
  // "AB" = "A" holds with SET EXACT off; the groups must not merge.
  call("DBCLOSEAREA");
  make_table("codes", structure({field("CODE", "C", 4), field("N", "N", 3)}),
             {{S("AB"), N(1)}, {S("A"), N(2)}, {S("A"), N(4)}, {S("AB"), N(8)}, {S(""), N(16)}, {S("A"), N(32)}},
             "CODES");
  for (bool exact : {false, true}) {
    SCOPED_TRACE(exact);
    set_setting(set_id::exact, L(exact));
    total(S("tot"), compile_block("{|| Trim(CODE) }"), Value::array({S("N")}));
    ASSERT_EQ(errors().count(), 0u);
    const auto rows = table_records("tot");
    std::vector<std::pair<std::string, int64_t>> got;
    for (const auto& r : rows) got.emplace_back(r[0].as_str(), r[1].as_int());
    const std::vector<std::pair<std::string, int64_t>> want = {
        {"AB  ", 1}, {"A   ", 6}, {"AB  ", 8}, {"    ", 16}, {"A   ", 32}};
    EXPECT_EQ(got, want);
    call("FERASE", "tot.dbf");
  }
  set_setting(set_id::exact, L(false));
}

TEST_F(TotalTest, NilIsAnOrdinaryKeyAndEveryGroupGetsItsSums) {
  // Keys NIL, NIL, "X", NIL: leading NIL records form a group, and a NIL group
  // followed by another keeps its sums as well.
  const Value key = make_block([](Call&) -> Value {
    const int64_t r = call("RECNO").as_int();
    return r == 3 ? S("X") : NIL();
  });
  total(S("tot"), key, Value::array({S("AMT"), S("QTY")}));
  ASSERT_EQ(errors().count(), 0u);
  const auto rows = table_records("tot");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 3.75);
  EXPECT_EQ(rows[0][3].as_int(), 3);
  EXPECT_DOUBLE_EQ(rows[1][2].as_num(), 4.0);
  EXPECT_DOUBLE_EQ(rows[2][2].as_num(), 8.0);
  EXPECT_EQ(rows[2][0].as_str(), "A   ");
}

TEST_F(TotalTest, DefaultsScopeAndTheEmptyScope) {
  struct Case {
    const char* what;
    Value key, names, for_block, while_block, next;
    std::vector<double> amounts;
  };
  const std::vector<Case> cases = {
      // Without a key every record is a group of its own.
      {"no key", NIL(), Value::array({S("AMT")}), NIL(), NIL(), NIL(), {1.25, 2.50, 4.00, 8.00}},
      // Without names nothing is summed: each group keeps its first record's values.
      {"no names", compile_block("{|| KEY }"), NIL(), NIL(), NIL(), NIL(), {1.25, 4.00, 8.00}},
      {"empty names", compile_block("{|| KEY }"), Value::array(), NIL(), NIL(), NIL(), {1.25, 4.00, 8.00}},
      // The scope reaches DbEval unchanged: A, A, A after FOR drops B.
      {"FOR", compile_block("{|| KEY }"), Value::array({S("AMT")}), compile_block("{|| KEY = 'A' }"), NIL(), NIL(),
       {11.75}},
      {"NEXT", compile_block("{|| KEY }"), Value::array({S("AMT")}), NIL(), NIL(), N(3), {3.75, 4.00}},
      {"WHILE", compile_block("{|| KEY }"), Value::array({S("AMT")}), NIL(), compile_block("{|| QTY < 3 }"), NIL(),
       {3.75}},
      // No record in scope: the structure and no records.
      {"none in scope", compile_block("{|| KEY }"), Value::array({S("AMT")}), compile_block("{|| .F. }"), NIL(),
       NIL(), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    call("DBGOTOP");
    total(S("tot"), k.key, k.names, k.for_block, k.while_block, k.next);
    ASSERT_EQ(errors().count(), 0u) << describe_error(errors().last());
    const auto rows = table_records("tot");
    std::vector<double> got;
    for (const auto& r : rows) got.push_back(r[2].as_num());
    EXPECT_EQ(got, k.amounts);
    call("DBUSEAREA", true, NIL(), "tot");
    EXPECT_EQ(names(), (std::vector<std::string>{"KEY", "NOTE", "AMT", "QTY", "DAY"}));
    call("DBCLOSEAREA");
    call("DBSELECTAREA", "SALES");
    EXPECT_EQ(call("FERASE", "tot.dbf").as_int(), 0);
    call("FERASE", "tot.dbt");
  }
}

TEST_F(TotalTest, BadSumNamesAndArgumentsRaiseBeforeAnythingIsCreated) {
  struct Case {
    const char* what;
    Value file, names, for_block;
    int gen;
    const char* named;  // the end of the description: the offending value
  };
  const Case cases[] = {
      {"no such field", S("tot"), Value::array({S("AMT"), S("NOPE")}), NIL(), gen::arg_value, ": NOPE"},
      {"not numeric", S("tot"), Value::array({S("KEY")}), NIL(), gen::data_type, ""},
      {"memo", S("tot"), Value::array({S("note")}), NIL(), gen::data_type, ""},
      {"not a name", S("tot"), Value::array({N(5)}), NIL(), gen::arg_value, ": 5"},
      {"no file name", NIL(), Value::array({S("AMT")}), NIL(), gen::arg_type, ""},
      {"FOR not a block", S("tot"), Value::array({S("AMT")}), S(".T."), gen::arg_type, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    EXPECT_TRUE(total(k.file, compile_block("{|| KEY }"), k.names, k.for_block).is_nil());
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), k.gen);
    const std::string description = get(errors().last(), "description").as_str();
    EXPECT_TRUE(description.ends_with(k.named)) << description;
    EXPECT_FALSE(exists("tot.dbf")) << "nothing may be created";
    EXPECT_EQ(open_areas(), std::vector<int64_t>{1});
    EXPECT_EQ(call("ALIAS").as_str(), "SALES");
  }
}

TEST_F(TotalTest, ASumTooWideForItsFieldIsAnError) {
  call("DBCLOSEAREA");
  make_table("small", structure({field("K", "C", 1), field("V", "N", 3)}), {{S("a"), N(600)}, {S("a"), N(500)},
                                                                            {S("b"), N(1)}},
             "SMALL");
  total(S("tot"), compile_block("{|| K }"), Value::array({S("V")}));
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::data_width);
  // The error block went on: the next group is still totalled and the new table
  // closed.
  const auto rows = table_records("tot");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1].as_int(), 1);
  EXPECT_EQ(open_areas(), std::vector<int64_t>{1});
}

TEST_F(TotalTest, ATableThatCannotBeCreatedEndsTheCommand) {
  // The source's own file is open: DbCreate refuses it, and nothing is totalled
  // into the existing table.
  const int64_t before = call("LASTREC").as_int();
  total(S("sales"), compile_block("{|| KEY }"), Value::array({S("AMT")}));
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::create);
  EXPECT_EQ(open_areas(), std::vector<int64_t>{1});
  EXPECT_EQ(call("LASTREC").as_int(), before);
  EXPECT_EQ(call("ALIAS").as_str(), "SALES");
}

TEST_F(TotalTest, NoTableInUseRaises) {
  call("DBCLOSEAREA");
  total(S("tot"), NIL(), NIL());
  EXPECT_EQ(errors().last_gen(), gen::no_table);
  EXPECT_FALSE(exists("tot.dbf"));
}

// ---- UPDATE

class UpdateTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Area 1: the updated table, indexed on KEY.
    make_table("stock", structure({field("KEY", "C", 3), field("AMT", "N", 8, 2), field("HITS", "N", 3)}),
               {{S("k3"), amt(30), N(0)}, {S("k1"), amt(10), N(0)}, {S("k2"), amt(20), N(0)}, {S("k4"), amt(40), N(0)}},
               "STOCK");
    ASSERT_TRUE(call("ORDCREATE", "stock", "KEY", "KEY").as_log());
    errors().clear();
  }

  void make_source(const std::vector<std::pair<std::string, double>>& rows) {
    std::vector<std::vector<Value>> values;
    for (const auto& [k, a] : rows) values.push_back({S(k), amt(a)});
    make_table("moves", structure({field("KEY", "C", 3), field("AMT", "N", 8, 2)}), values, "MOVES");
    call("DBSELECTAREA", "STOCK");
  }

  // The replace block: adds the source's amount, counts the hits and notes the
  // record it ran on.
  Value assign_block() {
    hits_.clear();
    auto hits = &hits_;
    return make_block([hits](Call&) -> Value {
      hits->push_back(call("RECNO").as_int());
      ev("STOCK->AMT := STOCK->AMT + MOVES->AMT");
      ev("STOCK->HITS := STOCK->HITS + 1");
      return Value();
    });
  }

  // {key: (amount, hits)} of the updated table in record order.
  std::vector<std::tuple<std::string, double, int64_t>> stock() {
    const Value before = call("SELECT");
    call("DBSELECTAREA", "STOCK");
    std::vector<std::tuple<std::string, double, int64_t>> out;
    for (int64_t r = 1; r <= call("LASTREC").as_int(); ++r) {
      call("DBGOTO", r);
      out.emplace_back(call("TRIM", call("FIELDGET", 1)).as_str(), call("FIELDGET", 2).as_num(), call("FIELDGET", 3).as_int());
    }
    call("DBSELECTAREA", before);
    return out;
  }

  std::vector<int64_t> hits_;
};

using Stock = std::vector<std::tuple<std::string, double, int64_t>>;

TEST_F(UpdateTest, SequentialKeysUpdateTheRecordReachedLastWithoutSeekingAgain) {
  make_source({{"k1", 1}, {"k1", 2}, {"k2", 3}, {"k4", 4}});
  for (const Value& random : {L(false), NIL(), S("yes")}) {
    SCOPED_TRACE(random.letter());
    hits_.clear();
    call("DBUPDATE", "MOVES", assign_block(), compile_block("{|| KEY }"), random);
    ASSERT_EQ(errors().count(), 0u) << describe_error(errors().last());
    // Record 2 (k1) twice, then k2 and k4 once.
    EXPECT_EQ(hits_, (std::vector<int64_t>{2, 2, 3, 4}));
  }
  EXPECT_EQ(stock(), (Stock{{"k3", 30, 0}, {"k1", 19, 6}, {"k2", 29, 3}, {"k4", 52, 3}}));
  // The updated area is current; the source is at its end.
  EXPECT_EQ(call("ALIAS").as_str(), "STOCK");
  EXPECT_TRUE(ev("MOVES->(Eof())").as_log());
}

TEST_F(UpdateTest, RandomKeysAreEachSought) {
  make_source({{"k4", 1}, {"k1", 2}, {"k4", 4}, {"k3", 8}});
  call("DBUPDATE", "MOVES", assign_block(), compile_block("{|| KEY }"), L(true));
  ASSERT_EQ(errors().count(), 0u);
  EXPECT_EQ(hits_, (std::vector<int64_t>{4, 2, 4, 1}));
  EXPECT_EQ(stock(), (Stock{{"k3", 38, 1}, {"k1", 12, 1}, {"k2", 20, 0}, {"k4", 45, 2}}));
}

TEST_F(UpdateTest, AKeyThatIsNotFoundUpdatesNothingNotEvenTheBlankRecord) {
  // "k0" sorts first, "zz" after every key (the seek ends at end of file), and a
  // blank key equals the key of the blank record a failed seek leaves.
  make_source({{"k0", 1}, {"zz", 2}, {"", 4}, {"", 8}, {"k2", 16}});
  for (const Value& random : {L(false), L(true)}) {
    SCOPED_TRACE(random.as_log());
    const Stock before = stock();
    call("DBUPDATE", "MOVES", assign_block(), compile_block("{|| KEY }"), random);
    ASSERT_EQ(errors().count(), 0u) << describe_error(errors().last());
    EXPECT_EQ(hits_, std::vector<int64_t>{3});
    Stock after = before;
    std::get<1>(after[2]) += 16;
    std::get<2>(after[2]) += 1;
    EXPECT_EQ(stock(), after);
    EXPECT_EQ(call("LASTREC").as_int(), 4) << "nothing appended";
  }
}

TEST_F(UpdateTest, ASoftSeekThatLandsOnARecordIsNoFind) {
  // With SET SOFTSEEK on, a seek that finds nothing stops on the next record. The
  // order here is on Lower(KEY), so "K1" is not found but lands on the record whose
  // KEY is "K1": only a found record is updated.
  call("DBCLOSEAREA");
  make_table("upper", structure({field("KEY", "C", 3), field("AMT", "N", 8, 2), field("HITS", "N", 3)}),
             {{S("K1"), amt(10), N(0)}, {S("K2"), amt(20), N(0)}}, "STOCK");
  ASSERT_TRUE(call("ORDCREATE", "upper", "LOW", "Lower(KEY)").as_log());
  make_source({{"K1", 1}, {"k2", 2}});
  set_setting(set_id::softseek, L(true));
  call("DBUPDATE", "MOVES", assign_block(), compile_block("{|| KEY }"), L(true));
  set_setting(set_id::softseek, L(false));
  ASSERT_EQ(errors().count(), 0u) << describe_error(errors().last());
  EXPECT_TRUE(hits_.empty());
  EXPECT_EQ(stock(), (Stock{{"K1", 10, 0}, {"K2", 20, 0}}));
}

TEST_F(UpdateTest, AnEmptyUpdatedTableGetsNoUpdate) {
  make_source({{"", 1}, {"k1", 2}});
  call("DBSELECTAREA", "STOCK");
  call("DBCLOSEAREA");
  make_table("empty", structure({field("KEY", "C", 3), field("AMT", "N", 8, 2), field("HITS", "N", 3)}), {}, "STOCK");
  call("ORDCREATE", "empty", "KEY", "KEY");
  call("DBUPDATE", "MOVES", assign_block(), compile_block("{|| KEY }"), L(false));
  ASSERT_EQ(errors().count(), 0u) << describe_error(errors().last());
  EXPECT_TRUE(hits_.empty());
}

TEST_F(UpdateTest, AnAliasThatIsNotOpenReachesTheErrorBlock) {
  make_source({{"k1", 1}});
  const Stock before = stock();
  for (const char* alias : {"NOSUCH", "", "  "}) {
    SCOPED_TRACE(alias);
    errors().clear();
    EXPECT_TRUE(call("DBUPDATE", alias, assign_block(), compile_block("{|| KEY }"), L(true)).is_nil());
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::no_alias);
    EXPECT_TRUE(hits_.empty());
    EXPECT_EQ(call("ALIAS").as_str(), "STOCK");
  }
  EXPECT_EQ(stock(), before);
}

TEST_F(UpdateTest, BadArgumentsRaiseAndUpdateNothing) {
  make_source({{"k1", 1}});
  const Stock before = stock();
  const Value key = compile_block("{|| KEY }");
  struct Case {
    const char* what;
    Value alias, assign, key;
  };
  const Case cases[] = {{"alias not a text", N(2), assign_block(), key},
                        {"no replace block", S("MOVES"), NIL(), key},
                        {"no key block", S("MOVES"), assign_block(), S("KEY")}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    errors().clear();
    call("DBUPDATE", k.alias, k.assign, k.key, L(false));
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::arg_type);
  }
  EXPECT_TRUE(hits_.empty());
  EXPECT_EQ(stock(), before);
}

TEST_F(UpdateTest, ASelfUpdateWithSequentialKeysReplacesEachRecordOnce) {
  // Source and target are one area: without lRandom every record is the record
  // last reached, so each is replaced once and the scan reaches the end.
  std::vector<int64_t> seen;
  const Value assign = make_block([&seen](Call&) -> Value {
    seen.push_back(call("RECNO").as_int());
    ev("FIELD->HITS := FIELD->HITS + 1");
    return Value();
  });
  call("DBUPDATE", "STOCK", assign, compile_block("{|| KEY }"), L(false));
  ASSERT_EQ(errors().count(), 0u);
  EXPECT_EQ(seen, (std::vector<int64_t>{2, 3, 1, 4})) << "in index order";
  for (const auto& row : stock()) EXPECT_EQ(std::get<2>(row), 1);
}

}  // namespace
}  // namespace cvn
