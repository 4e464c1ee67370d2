// Fields through the macro compiler: an identifier is a field of the current
// area first, then a memory variable; ALIAS->field, FIELD->x and (n)->(expr).
#include "platform/runtime/memvars.h"
#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Macro text is evaluated against two open tables that both have a QTY field, so the number
// returned tells which area was read. SetUp leaves cust in area 1 on its single record (QTY 7) and
// orders in area 2, current, on the second of two records (QTY 100). The tests then switch areas,
// assign through aliases and evaluate compiled blocks, relying on that starting position.
class MacroFieldsTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    ASSERT_TRUE(log(call("DBCREATE", "cust", structure({field("NAME", "C", 6), field("QTY", "N", 4)}))));
    ASSERT_TRUE(log(call("DBCREATE", "orders", structure({field("QTY", "N", 4), field("REF", "C", 3)}))));
    call("DBUSEAREA", true, Value(), "cust");
    call("DBAPPEND");
    call("FIELDPUT", 1, "alice");
    call("FIELDPUT", 2, 7);
    call("DBUSEAREA", true, Value(), "orders");
    call("DBAPPEND");
    call("FIELDPUT", 1, 99);
    call("DBAPPEND");
    call("FIELDPUT", 1, 100);
  }
};

TEST_F(MacroFieldsTest, IdentifiersAreFieldsOfTheCurrentAreaFirst) {
  // The variable shares its name with a field and holds -1, a value no record has, so a mix-up
  // between the two shows at once.
  memvar_set(intern("QTY"), N(-1), true);
  memvar_set(intern("ONLYVAR"), S("memvar"), true);
  EXPECT_EQ(num(ev("QTY")), 100);  // area 2 is current, on its second record
  EXPECT_EQ(num(ev("M->QTY")), -1);
  EXPECT_EQ(str(ev("ONLYVAR")), "memvar");
  call("DBSELECTAREA", "cust");
  EXPECT_EQ(num(ev("QTY")), 7);
  EXPECT_EQ(str(ev("NAME")), "alice ");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(MacroFieldsTest, AliasExpressionsEvaluateInTheirAreaAndComeBack) {
  EXPECT_EQ(str(ev("cust->NAME")), "alice ");
  EXPECT_EQ(num(ev("CUST->QTY")), 7);
  // RecNo() would be 2 in the current area; 1 proves that the parenthesised expression ran in area
  // 1.
  EXPECT_EQ(num(ev("(1)->(RecNo())")), 1);
  EXPECT_EQ(num(ev("cust->(LastRec())")), 1);
  EXPECT_EQ(num(call("SELECT")), 2);
  EXPECT_EQ(num(ev("FIELD->QTY")), 100);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(MacroFieldsTest, AssignmentsWriteTheField) {
  ev("QTY := 5");
  EXPECT_EQ(num(call("FIELDGET", 1)), 5);
  ev("cust->NAME := 'bob'");
  call("DBSELECTAREA", 1);
  EXPECT_EQ(str(call("FIELDGET", 1)), "bob   ");
  // Area 1 is current by now, so this is 7 + 3 in cust, not a change to the 5 written in orders.
  ev("QTY += 3");
  EXPECT_EQ(num(call("FIELDGET", 2)), 10);
  // A value of the wrong type is refused by the field.
  ev("QTY := 'x'");
  EXPECT_EQ(errors().last_gen(), gen::data_type);
  EXPECT_EQ(num(call("FIELDGET", 2)), 10);
}

TEST_F(MacroFieldsTest, BlocksFromTextReadTheFieldOfTheAreaCurrentWhenEvaluated) {
  // Called without an argument the block reads the field, otherwise it assigns. FIELD is not tied
  // to an area when the text is compiled: the same block gives 100 in area 2 and 7 in area 1.
  Value b = compile_block("{|x| IIf(x==NIL,FIELD->QTY,FIELD->QTY:=x) }");
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(num(eval(b, {})), 100);
  call("DBSELECTAREA", 1);
  EXPECT_EQ(num(eval(b, {})), 7);
  eval_with(b, 8);
  EXPECT_EQ(num(call("FIELDGET", 2)), 8);
  // The alias inside the block fixes area 2 whatever area is current, and area 1 is current again
  // afterwards.
  Value w = compile_block("{|x| (2)->(IIf(x==NIL,FIELD->QTY,FIELD->QTY:=x)) }");
  EXPECT_EQ(num(eval(w, {})), 100);
  EXPECT_EQ(num(call("SELECT")), 1);
}

}  // namespace
}  // namespace cvn

namespace cvn {
namespace {

class MemoTypeTest : public testing::TablesTest {};

TEST_F(MemoTypeTest, TypeTellsAMemoFieldByTheField) {
  using testing::field;
  using testing::structure;
  ASSERT_TRUE(call("DBCREATE", "notes", structure({field("TEXT", "M", 10), field("NAME", "C", 4)})).as_log());
  call("DBUSEAREA", true, Value(), "notes");
  call("DBAPPEND");
  call("FIELDPUT", 1, "a memo");
  // The answer M belongs to a bare field reference, with or without alias and blanks. Joining an
  // empty string makes it an ordinary expression of type C, and M->TEXT is U because no such
  // variable exists.
  const std::pair<const char*, const char*> cases[] = {
      {"TEXT", "M"}, {" notes->TEXT ", "M"}, {"FIELD->TEXT", "M"}, {"NAME", "C"},
      {"M->TEXT", "U"}, {"TEXT + ''", "C"}, {"nosuch->TEXT", "U"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(call("TYPE", text).as_str(), want) << text;
}

}  // namespace
}  // namespace cvn
