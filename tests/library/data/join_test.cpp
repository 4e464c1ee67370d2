// JOIN: the fields taken without and with a list, the pairs in order, the FOR
// block and what it sees, the compiled assignment text, where the areas are left,
// and the errors raised before anything is created.
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/macro.h"
#include "tests/library/data/data_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

class JoinTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Area 1: CUST, two records. Area 2: TOWNS, three records; CODE is in both
    // areas with different widths.
    cust_ = make_table("cust", structure({field("NAME", "C", 8), field("CODE", "N", 3)}),
                       {{S("Ann"), N(1)}, {S("Bob"), N(2)}});
    towns_ = make_table("towns", structure({field("CODE", "N", 5), field("CITY", "C", 10), field("ZIP", "C", 5)}),
                        {{N(2), S("Paris"), S("75001")}, {N(1), S("Rome"), S("00100")}, {N(2), S("Oslo"), S("0150")}});
    call("DBSELECTAREA", cust_);
    clear_compile_log();
    errors().clear();
  }

  static Value join(const Value& alias, const Value& names = {}, const Value& cond = {}) {
    return call("DBJOIN", alias, "joined", names, cond);
  }

  // The joined table's records.
  std::vector<std::vector<Value>> open_joined() {
    call("DBUSEAREA", true, "DBFNTX", "joined");
    return records();
  }

  // The texts of compiled blocks that assign fields of the new area.
  static std::vector<std::string> assignment_texts() {
    std::vector<std::string> out;
    for (const std::string& t : compile_log())
      if (t.find(":=") != std::string::npos) out.push_back(t);
    return out;
  }

  void expect_areas_at_their_end() {
    EXPECT_EQ(call("SELECT").as_int(), cust_);
    EXPECT_TRUE(call("EOF").as_log());
    EXPECT_TRUE(ev("TOWNS->(Eof())").as_log());
    EXPECT_EQ(open_areas(), (std::vector<int64_t>{cust_, towns_}));  // the new area is closed
  }

  int cust_ = 0, towns_ = 0;
};

TEST_F(JoinTest, AllFieldsTakeTheSecondAreasOthersAndEveryPairInOrder) {
  join(S("Towns"));
  EXPECT_EQ(errors().count(), 0u);
  expect_areas_at_their_end();
  // The alias stands in the text as the caller wrote it.
  EXPECT_EQ(assignment_texts(), (std::vector<std::string>{"{||JOINED->NAME:=CUST->NAME,JOINED->CODE:=CUST->CODE,"
                                                          "JOINED->CITY:=Towns->CITY,JOINED->ZIP:=Towns->ZIP}"}));

  const auto rows = open_joined();
  // CODE once, with the first area's definition and values.
  EXPECT_EQ(structure_rows(), (std::vector<std::string>{"NAME C 8 0", "CODE N 3 0", "CITY C 10 0", "ZIP C 5 0"}));
  const char* want[][4] = {{"Ann", "1", "Paris", "75001"}, {"Ann", "1", "Rome", "00100"}, {"Ann", "1", "Oslo", "0150"},
                           {"Bob", "2", "Paris", "75001"}, {"Bob", "2", "Rome", "00100"}, {"Bob", "2", "Oslo", "0150"}};
  ASSERT_EQ(rows.size(), 6u);
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(text(call("TRIM", rows[r][0])), want[r][0]);
    EXPECT_EQ(std::to_string(rows[r][1].as_int()), want[r][1]);
    EXPECT_EQ(text(call("TRIM", rows[r][2])), want[r][2]);
    EXPECT_EQ(text(call("TRIM", rows[r][3])), want[r][3]);
  }
}

TEST_F(JoinTest, AFieldListTakesPlainNamesFromTheFirstAndQualifiedOnesFromTheSecond) {
  // Blanks anywhere in a name go; CODE is in both areas, so TOWNS->CODE comes from
  // the first; a plain ZIP (only in the second), another alias, and an alias that
  // merely contains the second one are skipped.
  const Value list = Value::array({S("name"), S("towns -> city"), S("Towns->Code"), S("zip"), S("OTHER->ZIP"),
                                   S("XTOWNS->ZIP"), S("TOWNS->NOPE")});
  join(S("Towns "), list);
  EXPECT_EQ(errors().count(), 0u);
  expect_areas_at_their_end();
  EXPECT_EQ(assignment_texts(), (std::vector<std::string>{"{||JOINED->NAME:=CUST->NAME,JOINED->CITY:=TOWNS->CITY,"
                                                          "JOINED->CODE:=CUST->CODE}"}));
  const auto rows = open_joined();
  EXPECT_EQ(structure_rows(), (std::vector<std::string>{"NAME C 8 0", "CITY C 10 0", "CODE N 3 0"}));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(text(rows[4][0]), "Bob     ");
  EXPECT_EQ(text(rows[4][1]), "Rome      ");
  EXPECT_EQ(rows[4][2].as_int(), 2);  // the first area's CODE, not the second's 1
  EXPECT_EQ(list.as_array()->items[1].as_str(), "towns -> city");  // the caller's list is left alone
}

TEST_F(JoinTest, TheForBlockSeesTheFirstAreaCurrentOnEachPair) {
  std::vector<std::pair<int64_t, int64_t>> seen;
  const Value recorder = make_block([&](Call&) {
    EXPECT_EQ(call("SELECT").as_int(), cust_);
    seen.emplace_back(call("RECNO").as_int(), ev("TOWNS->(RecNo())").as_int());
    return Value::logical(true);
  });
  join(S("TOWNS"), Value::array({S("NAME")}), recorder);
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));

  // CODE alone means the first area's field: only the matching pairs are taken.
  call("DBSELECTAREA", cust_);
  join(S("TOWNS"), Value::array({S("NAME"), S("TOWNS->CITY")}), ev("{|| CODE == TOWNS->CODE }"));
  EXPECT_EQ(errors().count(), 0u);
  expect_areas_at_their_end();
  const auto rows = open_joined();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(text(rows[0][0]) + text(rows[0][1]), "Ann     Rome      ");
  EXPECT_EQ(text(rows[1][0]) + text(rows[1][1]), "Bob     Paris     ");
  EXPECT_EQ(text(rows[2][0]) + text(rows[2][1]), "Bob     Oslo      ");
}

TEST_F(JoinTest, OtherArgumentTypesTakeTheDefaultsAndASelfJoinRunsAsWritten) {
  // A field list that is no array means all fields; a condition that is no block, every pair.
  join(S("TOWNS"), S("NAME"), S("not a block"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(open_joined().size(), 6u);
  EXPECT_EQ(names(), (std::vector<std::string>{"NAME", "CODE", "CITY", "ZIP"}));
  call("DBCLOSEAREA");

  // A condition answering no logical is an error for each pair; its substitute decides.
  call("DBSELECTAREA", cust_);
  errors().answer(L(false));
  join(S("TOWNS"), NIL(), make_block([](Call&) { return N(1); }));
  errors().answer(NIL());
  EXPECT_EQ(errors().count(), 6u);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  EXPECT_EQ(open_joined().size(), 0u);
  call("DBCLOSEAREA");
  errors().clear();

  // The second area is the first: its inner scan moves the outer one to the end,
  // so each record pairs with itself only.
  call("DBSELECTAREA", cust_);
  join(S("cust"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(call("SELECT").as_int(), cust_);
  EXPECT_TRUE(call("EOF").as_log());
  const auto rows = open_joined();
  EXPECT_EQ(names(), (std::vector<std::string>{"NAME", "CODE"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(text(rows[1][0]), "Bob     ");
}

TEST_F(JoinTest, BadJoinsRaiseBeforeAnythingIsCreated) {
  struct Case {
    const char* what;
    Value alias, names;
    int gen_code;
    const char* operation;
  };
  const Case cases[] = {
      {"alias not open", S("NOPE"), NIL(), gen::no_alias, "DBSELECTAREA"},
      {"alias not a text", N(2), NIL(), gen::arg_type, "DBJOIN"},
      {"no field taken", S("TOWNS"), Value::array({S("nothing"), S("zip"), S("OTHER->NAME")}), gen::arg_value,
       "DBJOIN"},
      {"a name that is no text", S("TOWNS"), Value::array({N(1), S("NAME")}), gen::arg_type, "DBJOIN"},
      {"a field taken twice", S("TOWNS"), Value::array({S("NAME"), S("TOWNS->NAME")}), gen::arg_value, "DBCREATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors().clear();
    call("DBSELECTAREA", cust_);
    call("DBGOTO", 2);
    join(c.alias, c.names);
    ASSERT_GE(errors().count(), 1u);
    const Value first = errors().errors().front();
    EXPECT_EQ(get(first, "genCode").as_int(), c.gen_code);
    EXPECT_EQ(get(first, "operation").as_str(), c.operation);
    EXPECT_FALSE(file_exists(dir / "joined.dbf"));
    EXPECT_EQ(call("SELECT").as_int(), cust_);
    EXPECT_EQ(call("RECNO").as_int(), 2);
    EXPECT_EQ(open_areas(), (std::vector<int64_t>{cust_, towns_}));
    EXPECT_TRUE(assignment_texts().empty());

    // An error block that leaves the command leaves nothing behind either.
    const Outcome out = guarded(break_block(), [&] { return join(c.alias, c.names); });
    EXPECT_TRUE(out.broke);
    EXPECT_FALSE(file_exists(dir / "joined.dbf"));
    EXPECT_EQ(call("SELECT").as_int(), cust_);
  }

  // No table in the current area.
  errors().clear();
  call("DBSELECTAREA", 5);
  join(S("TOWNS"));
  EXPECT_EQ(errors().last_gen(), gen::no_table);
  EXPECT_FALSE(file_exists(dir / "joined.dbf"));
  EXPECT_EQ(call("SELECT").as_int(), 5);
}

TEST_F(JoinTest, AnOpenTargetIsRefusedByDbCreateAndNothingIsWritten) {
  const std::string before = dir.read("towns.dbf");
  call("DBJOIN", "TOWNS", "towns");
  EXPECT_EQ(errors().last_gen(), gen::create);
  EXPECT_EQ(dir.read("towns.dbf"), before);
  EXPECT_EQ(call("SELECT").as_int(), cust_);
  EXPECT_EQ(open_areas(), (std::vector<int64_t>{cust_, towns_}));
}

}  // namespace
}  // namespace cvn
