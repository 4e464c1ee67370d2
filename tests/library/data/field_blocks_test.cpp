// Field, variable and anchor blocks: the texts they are compiled from, reading
// and writing through them, the areas they use; Scatter and Gather.
#include <string>
#include <vector>

#include "platform/runtime/macro.h"
#include "platform/runtime/memvars.h"
#include "platform/runtime/object.h"
#include "tests/library/data/data_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Three areas share the field NAME with different contents, so a value read shows which area it
// came from. The log of compiled texts shows what the functions handed to the compiler.
class FieldBlocksTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Area 1: CUST, area 2: ITEMS (both have NAME), area 3: OTHER.
    make_table("cust", structure({field("NAME", "C", 10), field("AGE", "N", 3)}),
               {{S("Ann"), N(31)}, {S("Bob"), N(42)}});
    make_table("items", structure({field("NAME", "C", 10), field("PRICE", "N", 8, 2)}),
               {{S("Bolt"), Value::number(1.5, 2)}});
    make_table("other", structure({field("NAME", "C", 10), field("FLAG", "L", 1)}), {{S("Third"), L(true)}});
    call("DBSELECTAREA", 1);
    errors().clear();
    // Setup may have compiled texts of its own; tests that expect an empty log count from here.
    clear_compile_log();
  }
  static std::string last_compiled() {
    const std::vector<std::string> log = compile_log();
    return log.empty() ? "" : log.back();
  }
  // With no argument the block's x is NIL, which the field and variable blocks take as a read.
  static Value eval0(const Value& b) { return eval(b, {}); }
  static Value eval1(const Value& b, const Value& x) { return eval(b, std::span<const Value>(&x, 1)); }
};

TEST_F(FieldBlocksTest, FieldBlockReadsWritesAndNeverAssignsOnARead) {
  const Value b = call("FIELDBLOCK", "NAME");
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(last_compiled(), "{|x| IIf(x==NIL,FIELD->NAME,FIELD->NAME:=x) }");
  EXPECT_EQ(text(eval0(b)), "Ann       ");
  // A read with NIL must not reach the assignment: NIL into a C field would raise.
  EXPECT_EQ(text(eval1(b, NIL())), "Ann       ");
  EXPECT_EQ(errors().count(), 0u);
  // The assignment answers the value as given; the field itself holds it padded to its width of
  // 10, as the next line shows.
  EXPECT_EQ(text(eval1(b, S("Zoe"))), "Zoe");
  EXPECT_EQ(text(call("FIELDGET", 1)), "Zoe       ");
  // The block names the field, not the area: another current area gives its NAME.
  call("DBSELECTAREA", 2);
  EXPECT_EQ(text(eval0(b)), "Bolt      ");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FieldBlocksTest, FieldBlockAnswersNilWithoutCompilingForWhatIsNoWholeFieldName) {
  // A missing field, the start of a real name, a name with more behind it, an alias, and a list:
  // each must be refused before anything is compiled.
  for (const char* name : {"NOSUCH", "NAM", "NAMEX", "CUST->NAME", "NAME,AGE"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(call("FIELDBLOCK", name).is_nil());
  }
  call("DBSELECTAREA", 9);  // an unused area has no fields
  EXPECT_TRUE(call("FIELDBLOCK", "NAME").is_nil());
  EXPECT_TRUE(compile_log().empty());
  EXPECT_EQ(errors().count(), 0u);
  // A name that is not text goes to FieldPos as it came, which rejects it.
  EXPECT_TRUE(call("FIELDBLOCK", 1).is_nil());
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_TRUE(compile_log().empty());
}

TEST_F(FieldBlocksTest, FieldWBlockCompilesItsAreaIntoTheTextAndKeepsTheCurrentArea) {
  struct Case {
    Value area;
    const char* field;
    const char* text;  // "" : no block
  };
  // A number goes into the text in parentheses and an alias just as it was written, lower case
  // included. PRICE with area 3 must give no block although the current area 2 has such a field:
  // the name is looked up in the area given.
  const Case cases[] = {
      {N(3), "NAME", "{|x| (3)->(IIf(x==NIL,FIELD->NAME,FIELD->NAME:=x)) }"},
      {S("ITEMS"), "NAME", "{|x| ITEMS->(IIf(x==NIL,FIELD->NAME,FIELD->NAME:=x)) }"},
      {S("items"), "PRICE", "{|x| items->(IIf(x==NIL,FIELD->PRICE,FIELD->PRICE:=x)) }"},
      {N(1), "AGE", "{|x| (1)->(IIf(x==NIL,FIELD->AGE,FIELD->AGE:=x)) }"},
      {N(3), "PRICE", ""},
      {S("OTHER"), "NOSUCH", ""},
      {N(7), "NAME", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.field) + " in " + (k.area.is_str() ? k.area.as_str() : std::to_string(k.area.as_int())));
    clear_compile_log();
    // Area 2 is current before every case, so the check after the call shows that the function
    // went back to it.
    call("DBSELECTAREA", 2);
    const Value b = call("FIELDWBLOCK", k.field, k.area);
    EXPECT_EQ(call("SELECT").as_int(), 2);
    if (*k.text == '\0') {
      EXPECT_TRUE(b.is_nil());
      EXPECT_TRUE(compile_log().empty());
    } else {
      ASSERT_TRUE(b.is_block());
      EXPECT_EQ(last_compiled(), k.text);
    }
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FieldBlocksTest, FieldWBlockEvaluatesInItsOwnArea) {
  const Value b = call("FIELDWBLOCK", "NAME", 3);
  ASSERT_TRUE(b.is_block());
  // 5 is an unused area; the block must still read area 3 and leave 5 current.
  for (int current : {1, 2, 3, 5}) {
    call("DBSELECTAREA", current);
    EXPECT_EQ(text(eval0(b)), "Third     ") << current;
    EXPECT_EQ(call("SELECT").as_int(), current);
  }
  // Writes from area 1, which has a NAME of its own: that one must stay "Ann" while area 3
  // changes.
  call("DBSELECTAREA", 1);
  EXPECT_EQ(text(eval1(b, S("Changed"))), "Changed");
  EXPECT_EQ(text(call("FIELDGET", 1)), "Ann       ");
  call("DBSELECTAREA", 3);
  EXPECT_EQ(text(call("FIELDGET", 1)), "Changed   ");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FieldBlocksTest, FieldWBlockOfAnAliasNotInUseAnswersNilInTheSameArea) {
  call("DBSELECTAREA", 2);
  EXPECT_TRUE(call("FIELDWBLOCK", "NAME", "NOWHERE").is_nil());
  EXPECT_EQ(call("SELECT").as_int(), 2);
  EXPECT_EQ(errors().last_gen(), gen::no_alias);  // DbSelectArea's own error
  EXPECT_TRUE(compile_log().empty());
}

TEST_F(FieldBlocksTest, FieldWBlockPutsTheAreaBackWhenTheErrorBlockBreaksOut) {
  call("DBSELECTAREA", 2);
  // The error block breaks out of the function in the middle of its work, so the area has to be
  // restored on that way out as well as on a normal return.
  const Outcome out = guarded(break_block(), [] { return call("FIELDWBLOCK", "NAME", "NOWHERE"); });
  EXPECT_TRUE(out.broke);
  EXPECT_EQ(call("SELECT").as_int(), 2);
}

TEST_F(FieldBlocksTest, MemvarBlockOverPublicAndPrivateVariables) {
  declare_public(intern("PUBX"))->set(N(5));
  // The private variable is declared under this frame, so the frame must live until the last block
  // is evaluated.
  const Frame frame("TESTPROC");
  declare_private(intern("PRIVY"))->set(S("p"));
  struct Case {
    const char* name;
    const char* probe;
    const char* text;
  };
  // A bare name gets "M->" in front and keeps its case; a name that has an alias is used
  // unchanged.
  const Case cases[] = {
      {"PUBX", "M->PUBX", "{|x| IIf(x==NIL,M->PUBX,M->PUBX:=x) }"},
      {"privy", "M->privy", "{|x| IIf(x==NIL,M->privy,M->privy:=x) }"},
      {"M->PUBX", "M->PUBX", "{|x| IIf(x==NIL,M->PUBX,M->PUBX:=x) }"},
      {"MEMVAR->PRIVY", "MEMVAR->PRIVY", "{|x| IIf(x==NIL,MEMVAR->PRIVY,MEMVAR->PRIVY:=x) }"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clear_compile_log();
    const Value b = call("MEMVARBLOCK", k.name);
    ASSERT_TRUE(b.is_block());
    // Two texts in this order: first the reference alone, as a probe that the variable exists,
    // then the block.
    EXPECT_EQ(compile_log(), (std::vector<std::string>{k.probe, k.text}));
  }
  const Value b = call("MEMVARBLOCK", "PUBX");
  EXPECT_EQ(eval0(b).as_int(), 5);
  EXPECT_EQ(eval1(b, N(8)).as_int(), 8);
  EXPECT_EQ(memvar_get(intern("PUBX")).as_int(), 8);
  EXPECT_EQ(eval1(b, NIL()).as_int(), 8);  // NIL reads: this kind of block cannot assign NIL
  EXPECT_EQ(memvar_get(intern("PUBX")).as_int(), 8);
  EXPECT_EQ(errors().count(), 0u);
  release_publics();
}

TEST_F(FieldBlocksTest, MemvarBlockWithAnAliasReachesAField) {
  const Value b = call("MEMVARBLOCK", "ITEMS->NAME");
  // Area 1 is current, so the value below can only come through the alias.
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(last_compiled(), "{|x| IIf(x==NIL,ITEMS->NAME,ITEMS->NAME:=x) }");
  EXPECT_EQ(text(eval0(b)), "Bolt      ");
}

TEST_F(FieldBlocksTest, MemvarBlockOfAMissingVariableAnswersNilWithTheCallersErrorBlock) {
  // The probe of a missing variable raises an error that the function keeps to itself. Afterwards
  // the very same error block must be in place again.
  const Value before = error_block();
  EXPECT_TRUE(call("MEMVARBLOCK", "NOSUCHVAR").is_nil());
  EXPECT_TRUE(call("MEMVARBLOCK", "NOWHERE->NAME").is_nil());
  EXPECT_TRUE(error_block().identical(before));
  EXPECT_EQ(errors().count(), 0u) << "the probe's error reached the caller's block";
  // The probes were compiled but no block text followed them.
  EXPECT_EQ(compile_log(), (std::vector<std::string>{"M->NOSUCHVAR", "NOWHERE->NAME"}));
}

TEST_F(FieldBlocksTest, MemvarBlockRunsNoTextThatIsNoVariableReference) {
  declare_public(intern("PUBX"))->set(N(5));
  // Several of these would do something if they were run: the first would set PUBX to 99. The
  // empty log shows they are refused before the probe, and PUBX still holding 5 confirms it.
  for (const char* t : {"PUBX:=99", "Set(4, \"x\")", "PUBX+1", "QOut(1)", "&PUBX", "", "  ", "1X", "PUBX PUBX",
                        "A->B->C", "->PUBX", "M->", "(1)->NAME", "{|| PUBX:=1}"}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(call("MEMVARBLOCK", t).is_nil());
  }
  EXPECT_TRUE(call("MEMVARBLOCK", 12).is_nil());
  EXPECT_TRUE(compile_log().empty());
  EXPECT_EQ(memvar_get(intern("PUBX")).as_int(), 5);
  EXPECT_EQ(errors().count(), 0u);
  release_publics();
}

// Unlike the field and variable blocks, this one goes by whether an argument was passed, not by
// its value: no argument reads, and NIL as an argument is stored.
TEST_F(FieldBlocksTest, AnchorBlockAssignsEveryArgumentNilIncluded) {
  // The block gets a reference to this cell, so the test can watch its writes from outside.
  const Rc<Cell> cell = make<Cell>(N(1));
  const Value b = call("ANCHORCB", ref_to(cell));
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(eval0(b).as_int(), 1);
  EXPECT_EQ(eval1(b, N(4)).as_int(), 4);
  EXPECT_EQ(cell->value.as_int(), 4);
  EXPECT_TRUE(eval1(b, NIL()).is_nil());
  EXPECT_TRUE(cell->value.is_nil());
  // Passed a value, the block keeps its own copy.
  const Value own = call("ANCHORCB", N(10));
  EXPECT_EQ(eval1(own, N(11)).as_int(), 11);
  EXPECT_EQ(eval0(own).as_int(), 11);
  // The cell still holds the NIL stored above, so the second block did not write to it.
  EXPECT_TRUE(cell->value.is_nil());
  EXPECT_TRUE(compile_log().empty()) << "the anchor block is no run-time text";
}

TEST_F(FieldBlocksTest, AnAnchorBlockKeptInItsOwnVariableIsCollected) {
  const int64_t blocks = live_counts()["(blocks)"];
  {
    const Rc<Cell> cell = make<Cell>();
    // Closes a ring: the cell holds the block and the block holds the cell.
    cell->value = call("ANCHORCB", ref_to(cell));
    EXPECT_TRUE(eval0(cell->value).identical(cell->value));
  }
  // The test's own reference is gone, yet the block is still counted, because the two keep each
  // other alive. Counting references alone cannot free them; collect_cycles does.
  EXPECT_EQ(live_counts()["(blocks)"], blocks + 1);
  collect_cycles();
  EXPECT_EQ(live_counts()["(blocks)"], blocks);
}

TEST_F(FieldBlocksTest, AnchorBlockOverAFieldReferenceWritesTheFieldAndRefusesNil) {
  // The reference is made while area 1 is current, which ties the block to that area. A block from
  // FIELDBLOCK, in contrast, follows the current area.
  const Value b = ev("anchorCB(@FIELD->NAME)");
  ASSERT_TRUE(b.is_block());
  EXPECT_EQ(text(eval0(b)), "Ann       ");
  EXPECT_EQ(text(eval1(b, S("Ida"))), "Ida");
  EXPECT_EQ(text(call("FIELDGET", 1)), "Ida       ");
  EXPECT_EQ(errors().count(), 0u);
  // The block assigns NIL as it does to a variable; a field cannot hold it.
  eval1(b, NIL());
  EXPECT_EQ(errors().last_gen(), gen::data_type);
  // The refused write left the earlier value in place.
  EXPECT_EQ(text(call("FIELDGET", 1)), "Ida       ");
  // The reference is to the field of area 1, whatever area is current.
  call("DBSELECTAREA", 2);
  EXPECT_EQ(text(eval0(b)), "Ida       ");
}

// A class whose setData/getData calls are counted.
int g_set_data = 0;
int g_get_data = 0;
// Counts the call and answers the object itself.
Value probe_set_data(Call& c) {
  ++g_set_data;
  return c.self();
}
Value probe_get_data(Call& c) {
  ++g_get_data;
  return c.self();
}
void define_probe(ClassBuilder& b) {
  b.method("setData", probe_set_data);
  b.method("getData", probe_get_data);
}
Value new_probe() { return instantiate(class_function("DataProbe", define_probe)); }

TEST_F(FieldBlocksTest, ScatterAndGatherCopyTheRecordElementByElement) {
  // Without an argument a new array is made, with one element per field in the order of the
  // fields.
  const Value a = call("SCATTER");
  ASSERT_TRUE(a.is_array());
  ASSERT_EQ(a.len(), 2u);
  EXPECT_EQ(text(a.as_array()->items[0]), "Ann       ");
  EXPECT_EQ(a.as_array()->items[1].as_int(), 31);

  a.as_array()->items[0] = S("Amy");
  a.as_array()->items[1] = N(30);
  EXPECT_TRUE(call("GATHER", a).identical(a));
  EXPECT_EQ(text(call("FIELDGET", 1)), "Amy       ");
  EXPECT_EQ(call("FIELDGET", 2).as_int(), 30);

  // The array given is filled in place and answered.
  const Value mine = Value::array({NIL(), S("x")});
  call("DBSKIP");
  EXPECT_TRUE(call("SCATTER", mine).identical(mine));
  EXPECT_EQ(text(mine.as_array()->items[0]), "Bob       ");
  EXPECT_EQ(mine.as_array()->items[1].as_int(), 42);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FieldBlocksTest, ScatterWithoutATableAndEmptyArraysChangeNothing) {
  // No table is open in this area; the answer is an empty array, not NIL.
  call("DBSELECTAREA", 8);
  const Value none = call("SCATTER");
  ASSERT_TRUE(none.is_array());
  EXPECT_EQ(none.len(), 0u);
  call("DBSELECTAREA", 1);
  const Value empty = Value::array();
  EXPECT_TRUE(call("SCATTER", empty).identical(empty));
  EXPECT_EQ(empty.len(), 0u);
  EXPECT_TRUE(call("GATHER", empty).identical(empty));
  // What is no array comes straight back and writes nothing, not even text that would fit the
  // first field.
  for (const Value& v : {S("Zed"), N(3), NIL(), L(true)}) {
    const Value back = call("GATHER", v);
    EXPECT_TRUE(back.identical(v));
  }
  EXPECT_EQ(text(call("FIELDGET", 1)), "Ann       ");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FieldBlocksTest, ArraysOfObjectsOnlyAreAskedToSetAndGetTheirData) {
  // The counters are globals and last from one test to the next, so each test that uses them
  // starts them at 0.
  g_set_data = g_get_data = 0;
  const Value o1 = new_probe(), o2 = new_probe();
  // As every element is an object, SCATTER calls setData on each and GATHER calls getData, and the
  // record is neither read into the array nor written.
  const Value objects = Value::array({o1, o2});
  EXPECT_TRUE(call("SCATTER", objects).identical(objects));
  EXPECT_EQ(g_set_data, 2);
  EXPECT_TRUE(objects.as_array()->items[0].identical(o1));
  EXPECT_TRUE(call("GATHER", objects).identical(objects));
  EXPECT_EQ(g_get_data, 2);
  EXPECT_EQ(text(call("FIELDGET", 1)), "Ann       ");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FieldBlocksTest, MixedArraysAreTreatedFieldByField) {
  g_set_data = g_get_data = 0;
  const Value o = new_probe();
  // One element that is no object is enough for the array to be treated as field values.
  const Value mixed = Value::array({S("Kim"), o});
  // Gather passes the object to FieldPut, which refuses it for the N field.
  call("GATHER", mixed);
  // The first field was written before the second was refused: the error undoes nothing, and AGE
  // keeps its 31.
  EXPECT_EQ(text(call("FIELDGET", 1)), "Kim       ");
  EXPECT_EQ(call("FIELDGET", 2).as_int(), 31);
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::data_type);
  // Scatter overwrites the object with the field's value.
  call("SCATTER", mixed);
  EXPECT_EQ(mixed.as_array()->items[1].as_int(), 31);
  // Both counters are still 0, so the object was never asked for its data.
  EXPECT_EQ(g_set_data + g_get_data, 0);
}

}  // namespace
}  // namespace cvn
