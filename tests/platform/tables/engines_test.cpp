// Database engines: loading, building, the default, the engine list and the
// information items.
#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

class EnginesTest : public TablesTest {};

// Flattens the array of name and flag pairs into plain pairs in list order, so a comparison checks
// the order of the engines as well as their contents.
std::vector<std::pair<std::string, bool>> listed() {
  std::vector<std::pair<std::string, bool>> out;
  Value list = call("DBELIST");
  for (const Value& e : list.as_array()->items)
    out.emplace_back(e.as_array()->items[0].as_str(), e.as_array()->items[1].as_log());
  return out;
}

TEST_F(EnginesTest, StandardEnginesLoadAndDbfntxIsBuiltAsTheDefault) {
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, bool>>{
                          {"DBFDBE", true}, {"NTXDBE", true}, {"DELDBE", false}, {"SDFDBE", false}, {"DBFNTX", false}}));
  EXPECT_EQ(str(call("DBESETDEFAULT")), "DBFNTX");
  EXPECT_EQ(str(call("DBEINFO", 1, 1)), "DBFNTX");
  EXPECT_EQ(str(call("DBEINFO", 1, 4)), "CDLMN");
  // The first argument picks the component: 1 answers for the table side, 2 for the order side of
  // the built engine.
  EXPECT_EQ(str(call("DBEINFO", 2, 1)), "NTXDBE");
  EXPECT_TRUE(log(call("DBELOAD", "dbfdbe", true)));  // loaded already
  // Loading an engine twice succeeds but adds no second entry.
  EXPECT_EQ(listed().size(), 5u);
}

TEST_F(EnginesTest, LoadingFromNothing) {
  // The fixture's engines are dropped here, and each later step depends on what has been loaded so
  // far, so the order of the calls is part of the test.
  tables::reset_tables();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(str(call("DBESETDEFAULT")), "");
  EXPECT_TRUE(call("DBEINFO", 1, 1).is_nil());
  EXPECT_FALSE(log(call("DBEBUILD", "DBFNTX", "DBFDBE", "NTXDBE")));  // parts not loaded
  EXPECT_FALSE(log(call("DBELOAD", "NODBE")));
  EXPECT_FALSE(log(call("DBELOAD", "")));
  tables::set_engine_available("DELDBE", false);
  EXPECT_FALSE(log(call("DBELOAD", "DELDBE", false)));
  EXPECT_TRUE(log(call("DBELOAD", "NTXDBE", true)));
  EXPECT_EQ(str(call("DBESETDEFAULT")), "");  // an order engine alone serves no table
  // Blanks around the name and its case are ignored. As the first engine able to serve tables, it
  // becomes the default by itself.
  EXPECT_TRUE(log(call("DBELOAD", " sdfdbe ", false)));
  EXPECT_EQ(str(call("DBESETDEFAULT")), "SDFDBE");
  EXPECT_TRUE(log(call("DBELOAD", "DBFDBE", true)));
  EXPECT_FALSE(log(call("DBEBUILD", "DBFNTX", "NTXDBE", "DBFDBE")));  // components swapped
  EXPECT_FALSE(log(call("DBEBUILD", "SDFDBE", "DBFDBE", "NTXDBE")));  // a base name
  EXPECT_TRUE(log(call("DBEBUILD", "DBFNTX", "DBFDBE", "NTXDBE")));
  // A successful build takes over as the default, although SDFDBE held that place before.
  EXPECT_EQ(str(call("DBESETDEFAULT")), "DBFNTX");
  // Refused loads and builds answer false and record no error.
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(EnginesTest, SetDefaultComparesWithoutCaseAndRefusesUnknownEngines) {
  // The answer is the default in force before the call, so the change shows only in the next call.
  EXPECT_EQ(str(call("DBESETDEFAULT", "sdfdbe")), "DBFNTX");
  EXPECT_EQ(str(call("DBESETDEFAULT")), "SDFDBE");
  EXPECT_EQ(str(call("DBESETDEFAULT", "NOPE")), "SDFDBE");
  EXPECT_EQ(errors().count(), 1u);
  // An empty name is not the same as no argument: it is refused with an error, while the bare call
  // only reads.
  EXPECT_EQ(str(call("DBESETDEFAULT", "")), "SDFDBE");
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_EQ(str(call("DBESETDEFAULT")), "SDFDBE");
  EXPECT_EQ(str(call("DBESETDEFAULT", "NTXDBE")), "SDFDBE");  // not a table engine
  EXPECT_EQ(str(call("DBESETDEFAULT")), "SDFDBE");
}

TEST_F(EnginesTest, InformationItemsAnswerTheValueInForceBefore) {
  struct Case {
    const char* engine;
    int item;
    Value initial;
    Value next;
  };
  const Case cases[] = {
      {"SDFDBE", 1001, S("txt"), S("dat")}, {"SDFDBE", 1004, L(false), L(true)},
      {"DELDBE", 1001, N(3), N(2)},         {"DELDBE", 1003, S(","), S(";")},
      {"DELDBE", 1005, S("\""), S("'")},    {"DELDBE", 1008, S(""), S("CNDL")},
  };
  // Settings stay in force from row to row and after the loop; the checks below rely on the ";"
  // and "dat" set here.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + " " + std::to_string(c.item));
    // DBEINFO works on the default engine, so the row's engine has to be selected first.
    call("DBESETDEFAULT", c.engine);
    EXPECT_TRUE(call("DBEINFO", 1, c.item).identical(c.initial));
    // Setting answers the old value, just as DBESETDEFAULT does; the two reads after it confirm
    // the new one.
    EXPECT_TRUE(call("DBEINFO", 1, c.item, c.next).identical(c.initial));
    EXPECT_TRUE(call("DBEINFO", 1, c.item, Value()).identical(c.next));  // NIL reads only
    EXPECT_TRUE(call("DBEINFO", 1, c.item).identical(c.next));
    // Unlike DBFNTX with "CDLMN", these text engines list no M, the memo type.
    EXPECT_EQ(str(call("DBEINFO", 1, 4)), "CDLN");
  }
  // The name is read-only; a value of the wrong kind is refused.
  EXPECT_EQ(str(call("DBEINFO", 1, 1, "OTHER")), "DELDBE");
  EXPECT_EQ(str(call("DBEINFO", 1, 1)), "DELDBE");
  EXPECT_EQ(errors().count(), 0u);
  // A number where the item holds a string records an argument error and leaves ";" in force.
  EXPECT_EQ(str(call("DBEINFO", 1, 1003, N(5))), ";");
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
  EXPECT_EQ(str(call("DBEINFO", 1, 1003)), ";");
  EXPECT_TRUE(call("DBEINFO", 1, 9999).is_nil());
  // The extension item decides the default extension of SDF files.
  call("DBESETDEFAULT", "SDFDBE");
  ASSERT_TRUE(log(call("DBCREATE", "plain", structure({field("A", "C", 2)}))));
  // The extension "dat" comes from the loop's first row, which replaced "txt" in item 1001.
  EXPECT_TRUE(file_exists(path("plain.dat")));
}

TEST_F(EnginesTest, OpeningWithAnEngineThatIsNotLoaded) {
  ASSERT_TRUE(log(call("DBCREATE", "t", structure({field("A", "C", 2)}))));
  EXPECT_FALSE(log(call("DBUSEAREA", true, "NOSUCHDBE", "t")));
  EXPECT_EQ(errors().last_gen(), gen::unsupported);
  // NTXDBE is loaded but serves orders only, so creating a table with it fails and must leave no
  // file behind.
  EXPECT_FALSE(log(call("DBCREATE", "u", structure({field("A", "C", 2)}), "NTXDBE")));
  EXPECT_FALSE(file_exists(path("u.dbf")));
  EXPECT_TRUE(log(call("DBUSEAREA", true, "dbfdbe", "t")));  // names without regard to case
}

}  // namespace
}  // namespace cvn
