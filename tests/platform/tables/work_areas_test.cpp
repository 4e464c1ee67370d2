// Work areas: navigation and the phantom record, SET DELETED, DbEval's scope,
// area numbers and aliases, DbCreate's checks, FieldPut's types, the hooks.
#include "platform/runtime/work_area_hooks.h"
#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Fixture that adds tables of known numbers and a way to list what a scan visits. The block from
// recorder() appends to seen_, and visit() empties seen_, runs the scan and returns the list, so a
// recorder's results count only inside the visit() that runs it.
class WorkAreaTest : public TablesTest {
 protected:
  // A table NUM N(3) with the values 1..n, opened in a new area.
  void numbers(const std::string& name, int n) {
    // ASSERT_TRUE in a helper returns from the helper only, so after a failed create the calling
    // test still goes on, without this table.
    ASSERT_TRUE(log(call("DBCREATE", name, structure({field("NUM", "N", 3)}))));
    call("DBUSEAREA", true, Value(), name);
    // Each append makes the new record current, so FIELDPUT fills that one. In record order the
    // value equals the record number, which lets the tests read scan results as record numbers
    // too.
    for (int i = 1; i <= n; ++i) {
      call("DBAPPEND");
      call("FIELDPUT", 1, i);
    }
    // The last append leaves the area on record n, so callers would otherwise start at the end.
    call("DBGOTOP");
  }
  std::vector<int64_t> visit(std::function<void()> scan) {
    seen_.clear();
    scan();
    return seen_;
  }
  Value recorder() {
    // The block reads field 1 of whichever area is current when it runs, not of the area that was
    // current when it was made.
    return block([this] {
      seen_.push_back(call("FIELDGET", 1).as_int());
      return Value();
    });
  }
  std::vector<int64_t> seen_;
};

TEST_F(WorkAreaTest, PhantomRecordAtEndOfFileHoldsBlankValuesOfEachType) {
  ASSERT_TRUE(log(call("DBCREATE", "t", structure({field("C", "C", 4), field("N", "N", 7, 2), field("D", "D", 8),
                                                    field("L", "L", 1), field("M", "M", 10)}))));
  call("DBUSEAREA", true, Value(), "t");
  // With no records the cursor is on the phantom record at once: LASTREC is 0, so RECNO is 0 + 1,
  // and both ends are reported together.
  EXPECT_TRUE(log(call("EOF")));
  EXPECT_TRUE(log(call("BOF")));
  EXPECT_EQ(num(call("RECNO")), 1);
  call("DBAPPEND");
  call("FIELDPUT", 1, "abcd");
  call("FIELDPUT", 2, 5.25);
  // A second record, left blank, makes the bottom record 2 and the phantom record 3, so real and
  // phantom positions cannot be confused.
  call("DBAPPEND");
  call("DBGOBOTTOM");
  EXPECT_EQ(num(call("RECNO")), 2);
  call("DBSKIP");
  EXPECT_TRUE(log(call("EOF")));
  EXPECT_EQ(num(call("RECNO")), num(call("LASTREC")) + 1);
  EXPECT_EQ(str(call("FIELDGET", 1)), "    ");
  Value n = call("FIELDGET", 2);
  EXPECT_TRUE(n.is_num());
  EXPECT_EQ(n.as_num(), 0);
  // The blank number still carries the field's declared width and decimals. Comparing with 0 would
  // not show that, so both are checked.
  EXPECT_EQ(n.decimals(), 2);
  EXPECT_EQ(n.width(), 7);
  EXPECT_TRUE(call("FIELDGET", 3).is_date());
  EXPECT_TRUE(call("FIELDGET", 3).as_date().empty());
  EXPECT_TRUE(call("FIELDGET", 4).is_log());
  EXPECT_FALSE(log(call("FIELDGET", 4)));
  EXPECT_EQ(str(call("FIELDGET", 5)), "");
  // Writing to the phantom record changes nothing.
  call("FIELDPUT", 1, "zzzz");
  // The write must not turn the phantom into a real record 3.
  EXPECT_EQ(num(call("LASTREC")), 2);
  // Skipping forward at the end stays there. One step back from phantom record 3 then reaches
  // record 2, the last real one.
  call("DBSKIP", 1);
  EXPECT_TRUE(log(call("EOF")));
  call("DBSKIP", -1);
  EXPECT_FALSE(log(call("EOF")));
  EXPECT_EQ(num(call("RECNO")), 2);
  // Five back from record 2 would pass the top, so the cursor stops on record 1 with BOF set, and
  // that record can still be read.
  call("DBSKIP", -5);
  EXPECT_TRUE(log(call("BOF")));
  EXPECT_EQ(num(call("RECNO")), 1);
  EXPECT_EQ(str(call("FIELDGET", 1)), "abcd");
  // A target past the end lands on the phantom record, LASTREC + 1 = 3, and does not keep the
  // number asked for.
  call("DBGOTO", 99);
  EXPECT_TRUE(log(call("EOF")));
  EXPECT_EQ(num(call("RECNO")), 3);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WorkAreaTest, SetDeletedHidesDeletedRecordsFromNavigation) {
  numbers("n", 5);
  // Deleting 1, 3 and 5 hides both ends and the middle, so top, bottom and a skip each have to
  // step over a hidden record. Only 2 and 4 stay visible.
  for (int r : {1, 3, 5}) {
    call("DBGOTO", r);
    call("DBDELETE");
  }
  set_setting(set_id::deleted, L(true));
  call("DBGOTOP");
  EXPECT_EQ(num(call("RECNO")), 2);
  call("DBSKIP");
  EXPECT_EQ(num(call("RECNO")), 4);
  call("DBSKIP");
  EXPECT_TRUE(log(call("EOF")));
  call("DBGOBOTTOM");
  EXPECT_EQ(num(call("RECNO")), 4);
  call("DBSKIP", -1);
  EXPECT_EQ(num(call("RECNO")), 2);
  // Record 1 lies before 2 but is hidden, so the skip sets BOF and the cursor stays on the first
  // visible record.
  call("DBSKIP", -1);
  EXPECT_TRUE(log(call("BOF")));
  EXPECT_EQ(num(call("RECNO")), 2);
  call("DBGOTO", 3);  // a deleted record can still be gone to
  EXPECT_EQ(num(call("RECNO")), 3);
  EXPECT_TRUE(log(call("DELETED")));
  // LASTREC counts deleted records too, whatever the setting hides.
  EXPECT_EQ(num(call("LASTREC")), 5);
  set_setting(set_id::deleted, L(false));
  call("DBGOTOP");
  EXPECT_EQ(num(call("RECNO")), 1);
}

TEST_F(WorkAreaTest, DbEvalScopeTable) {
  numbers("n", 5);
  Value odd = block([] { return L(call("FIELDGET", 1).as_int() % 2 == 1); });
  Value below4 = block([] { return L(call("FIELDGET", 1).as_int() < 4); });
  Value never = block([] { return L(false); });
  Value nil;
  struct Case {
    const char* what;
    // Record made current before the scan. Rows that start past 1 show whether a scope begins at
    // the top or at the current record.
    int start;
    Value for_b, while_b, next, record, rest;
    std::vector<int64_t> expect;
  };
  // WHILE and NEXT start at the current record even without REST, while FOR alone starts at the
  // top. NEXT limits the records visited, not those accepted: from 2, NEXT 3 visits 2, 3 and 4,
  // and the odd filter keeps only 3. In the last row WHILE stops the scan at 4, and FOR picks 1
  // and 3 from what came before.
  const Case cases[] = {
      {"no scope: all from the top", 3, nil, nil, nil, nil, nil, {1, 2, 3, 4, 5}},
      {"FOR", 3, odd, nil, nil, nil, nil, {1, 3, 5}},
      {"WHILE from the current record", 2, nil, below4, nil, nil, nil, {2, 3}},
      {"WHILE false at once", 1, nil, never, nil, nil, nil, {}},
      {"NEXT from the current record", 3, nil, nil, N(2), nil, nil, {3, 4}},
      {"NEXT past the end", 4, nil, nil, N(10), nil, nil, {4, 5}},
      {"NEXT 0", 2, nil, nil, N(0), nil, nil, {}},
      {"NEXT counts visited records, FOR picks", 2, odd, nil, N(3), nil, nil, {3}},
      {"RECORD", 1, nil, nil, nil, N(4), nil, {4}},
      {"RECORD with a FOR that fails", 1, odd, nil, nil, N(4), nil, {}},
      {"RECORD beyond the end", 1, nil, nil, nil, N(9), nil, {}},
      {"REST", 3, nil, nil, nil, nil, L(true), {3, 4, 5}},
      {"REST .F. is from the top", 3, nil, nil, nil, nil, L(false), {1, 2, 3, 4, 5}},
      {"WHILE with REST and FOR", 1, odd, below4, nil, nil, L(true), {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scan before this one moved the cursor, so each row sets its own start.
    call("DBGOTO", c.start);
    EXPECT_EQ(visit([&] { call("DBEVAL", recorder(), c.for_b, c.while_b, c.next, c.record, c.rest); }), c.expect);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WorkAreaTest, DbEvalHonoursSetDeletedAndTheOrderAndKeepsItsArea) {
  numbers("n", 5);
  call("DBGOTO", 2);
  call("DBDELETE");
  set_setting(set_id::deleted, L(true));
  EXPECT_EQ(visit([&] { call("DBEVAL", recorder()); }), (std::vector<int64_t>{1, 3, 4, 5}));
  // With the setting off again the deleted record 2 is expected in the ordered scan below.
  set_setting(set_id::deleted, L(false));
  // The key is the negated value, so ascending keys -5 to -1 give the records as 5 down to 1.
  ASSERT_TRUE(tables::create_order("desc", "", "-NUM", block([] { return N(-call("FIELDGET", 1).as_int()); })));
  EXPECT_EQ(visit([&] { call("DBEVAL", recorder()); }), (std::vector<int64_t>{5, 4, 3, 2, 1}));
  // A record step that selects another area: the scan goes on in its own.
  numbers("other", 2);
  // numbers() left its new area 2 current, so the scan's own area has to be selected again.
  call("DBSELECTAREA", 1);
  // The block leaves area 2 current after each record. If the scan did not return to area 1 before
  // moving on, the next reads would come from the other table and the list would differ.
  EXPECT_EQ(visit([&] {
              call("DBEVAL", block([this] {
                     seen_.push_back(call("FIELDGET", 1).as_int());
                     call("DBSELECTAREA", 2);
                     return Value();
                   }));
            }),
            (std::vector<int64_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(num(call("SELECT")), 1);
}

TEST_F(WorkAreaTest, NewAreasTakeTheLowestFreeNumberAndAliasesFollowTheRules) {
  numbers("cust", 1);
  EXPECT_EQ(num(call("SELECT")), 1);
  EXPECT_EQ(str(call("ALIAS")), "CUST");
  call("DBUSEAREA", true, Value(), "cust", Value(), true);  // the same file again, shared
  // The first area opened it exclusively: the second open fails and says so.
  EXPECT_EQ(errors().last_gen(), gen::open);
  EXPECT_EQ(num(get(errors().last(), "osCode")), 32);
  EXPECT_TRUE(log(call("NETERR")));
  errors().clear();
  call("DBCLOSEALL");
  // numbers() opened the file exclusively. After closing everything, both opens ask for shared use
  // and so can succeed together.
  call("DBUSEAREA", true, Value(), "cust", Value(), true);
  call("DBUSEAREA", true, Value(), "cust", Value(), true);
  EXPECT_FALSE(log(call("NETERR")));
  EXPECT_EQ(num(call("SELECT")), 2);
  // The made-up alias is not pinned to one spelling. It only has to differ from the first, be
  // non-empty and lead back to area 2.
  std::string second = str(call("ALIAS"));
  EXPECT_NE(second, "CUST");
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(num(call("SELECT", second)), 2);
  EXPECT_EQ(num(call("SELECT", "cust")), 1);
  EXPECT_EQ(num(call("SELECT", "nothing")), 0);
  // A file name that is no identifier still gives a valid alias.
  ASSERT_TRUE(log(call("DBCREATE", "9-lives.dbf", structure({field("X", "C", 1)}))));
  call("DBUSEAREA", true, Value(), "9-lives", Value(), true);
  // The leading digit gets an underscore in front, the dash becomes one, and letters go to upper
  // case.
  std::string odd = str(call("ALIAS"));
  EXPECT_EQ(num(call("SELECT")), 3);
  EXPECT_EQ(odd, "_9_LIVES");
  // An explicit alias already taken is refused and the area stays empty.
  errors().clear();
  EXPECT_FALSE(log(call("DBUSEAREA", true, Value(), "cust", "cust", true)));
  EXPECT_EQ(errors().count(), 1u);
  // The new area was selected before the alias was refused, so area 4 is current although nothing
  // is open in it.
  EXPECT_EQ(num(call("SELECT")), 4);
  EXPECT_FALSE(log(call("USED")));
  errors().clear();
  // The lowest free number is reused.
  call("DBSELECTAREA", 2);
  call("DBCLOSEAREA");
  EXPECT_EQ(num(call("SELECT")), 2);  // the closed area stays current
  EXPECT_FALSE(log(call("USED")));
  // Areas 1 and 3 are in use here. Starting from 1 shows that the new table goes to the gap at 2
  // and not to 4.
  call("DBSELECTAREA", 1);
  call("DBUSEAREA", true, Value(), "cust", "again", true);
  EXPECT_EQ(num(call("SELECT")), 2);
  EXPECT_EQ(str(call("ALIAS")), "AGAIN");
  EXPECT_EQ(str(call("ALIAS", 3)), "_9_LIVES");
  EXPECT_EQ(call("WORKSPACELIST").as_array()->items.size(), 3u);
  // Area 0 asks for the lowest unused area, which is 4 while 1 to 3 are open.
  call("DBSELECTAREA", 0);
  EXPECT_EQ(num(call("SELECT")), 4);
  // Selecting an alias that is not open is an error and changes nothing.
  call("DBSELECTAREA", "nope");
  EXPECT_EQ(errors().last_gen(), gen::no_alias);
  EXPECT_EQ(num(call("SELECT")), 4);
  call("DBSELECTAREA", "again");
  EXPECT_EQ(num(call("SELECT")), 2);
  call("DBCLOSEALL");
  // Closing everything also makes area 1 current again, although area 2 was selected.
  EXPECT_EQ(num(call("SELECT")), 1);
  EXPECT_TRUE(call("WORKSPACELIST").as_array()->items.empty());
}

TEST_F(WorkAreaTest, UseInTheCurrentAreaReplacesWhatIsOpenThere) {
  numbers("a", 2);
  numbers("b", 3);
  // Table b is open exclusively in area 2 and must be closed before area 1 can open it.
  call("DBCLOSEAREA");
  call("DBSELECTAREA", 1);
  // With false as the first argument the table goes into the current area and no new one is taken.
  call("DBUSEAREA", false, Value(), "b", Value(), true);
  EXPECT_EQ(num(call("SELECT")), 1);
  EXPECT_EQ(num(call("LASTREC")), 3);
  EXPECT_EQ(str(call("ALIAS")), "B");
  EXPECT_EQ(call("WORKSPACELIST").as_array()->items.size(), 1u);
  EXPECT_EQ(num(call("SELECT", "A")), 0);  // what was open there is closed
}

TEST_F(WorkAreaTest, DbCreateRefusesEveryFaultBeforeTouchingTheDisk) {
  struct Case {
    const char* what;
    Value structure;
    int gen_code;
  };
  // Each row breaks one rule. The numeric row with length 6 allows at most 6 - 2 = 4 decimals, so
  // 5 is refused. The two name fields differ as typed but both become NAME. A length given as the
  // string "5" is a type error, not a width error.
  const Case cases[] = {
      {"empty structure", structure({}), gen::arg_value},
      {"not a row", structure({S("NAME")}), gen::arg_value},
      {"duplicate after trimming and upper case", structure({field("name", "C", 5), field(" NAME ", "C", 3)}),
       gen::arg_value},
      {"name starting with a digit", structure({field("1ABC", "C", 5)}), gen::arg_value},
      {"name too long", structure({field("ELEVENCHARS", "C", 5)}), gen::arg_value},
      {"name with a dash", structure({field("A-B", "C", 5)}), gen::arg_value},
      {"empty name", structure({field("  ", "C", 5)}), gen::arg_value},
      {"unknown type", structure({field("A", "X", 5)}), gen::data_type},
      {"empty type", structure({field("A", "", 5)}), gen::data_type},
      {"character of length 0", structure({field("A", "C", 0)}), gen::data_width},
      {"character of length 255", structure({field("A", "C", 255)}), gen::data_width},
      {"numeric of length 20", structure({field("A", "N", 20)}), gen::data_width},
      {"numeric with decimals beyond length-2", structure({field("A", "N", 6, 5)}), gen::data_width},
      {"negative decimals", structure({field("A", "N", 6, -1)}), gen::data_width},
      {"length not a number", structure({Value::array({S("A"), S("C"), S("5"), N(0)})}), gen::arg_type},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing for each row lets the count below prove that one fault raises exactly one error.
    errors().clear();
    EXPECT_FALSE(log(call("DBCREATE", "bad", c.structure)));
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), c.gen_code);
    EXPECT_FALSE(file_exists(path("bad.dbf")));
  }
  errors().clear();
  // No clearing between these two calls, so the count of 2 covers both: an empty file name and a
  // structure that is not an array.
  EXPECT_FALSE(log(call("DBCREATE", "", structure({field("A", "C", 1)}))));
  EXPECT_FALSE(log(call("DBCREATE", "bad", S("not an array"))));
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_FALSE(file_exists(path("bad.dbf")));
}

TEST_F(WorkAreaTest, DbCreateNormalisesNamesTypesAndFixedLengths) {
  // Names and types are trimmed and put in upper case, and a type keeps only its first letter.
  // Date, logical and memo fields get lengths 8, 1 and 10 whatever was asked, and the character
  // field's 3 decimals become 0. The numeric field sits on the limit: 7 decimals = 9 - 2.
  ASSERT_TRUE(log(call("DBCREATE", "ok",
                       structure({field(" first ", "character", 12, 3), field("d", "date", 3, 2), field("l", " L", 9),
                                  field("m", "m", 1), field("n", "N", 9, 7)}))));
  call("DBUSEAREA", true, Value(), "ok");
  Value s = call("DBSTRUCT");
  // A structure row holds name, type, length and decimals, in that order.
  auto row = [&](size_t i) { return s.as_array()->items[i].as_array()->items; };
  ASSERT_EQ(s.as_array()->items.size(), 5u);
  const struct { const char* name; const char* type; int len, dec; } expect[] = {
      {"FIRST", "C", 12, 0}, {"D", "D", 8, 0}, {"L", "L", 1, 0}, {"M", "M", 10, 0}, {"N", "N", 9, 7}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(row(i)[0].as_str(), expect[i].name);
    EXPECT_EQ(row(i)[1].as_str(), expect[i].type);
    EXPECT_EQ(row(i)[2].as_int(), expect[i].len);
    EXPECT_EQ(row(i)[3].as_int(), expect[i].dec);
  }
  EXPECT_EQ(num(call("FIELDPOS", "first")), 1);
  EXPECT_EQ(num(call("FIELDPOS", "FIRS")), 0);  // whole names only
  EXPECT_EQ(str(call("FIELDNAME", 5)), "N");
  // A position past the last field answers an empty name.
  EXPECT_EQ(str(call("FIELDNAME", 6)), "");
  EXPECT_EQ(num(call("FCOUNT")), 5);
}

TEST_F(WorkAreaTest, DbCreateRefusesAFileOpenInAnyWorkArea) {
  numbers("open", 3);
  std::string before = dir.read("open.dbf");
  // Area 5 is empty, so a check of the current area alone would miss the open table.
  call("DBSELECTAREA", 5);
  // Upper case and the extension still name the same file. The bytes are compared below because a
  // create that went ahead would have replaced the table.
  EXPECT_FALSE(log(call("DBCREATE", "OPEN.DBF", structure({field("X", "C", 1)}))));
  EXPECT_EQ(errors().last_gen(), gen::create);
  EXPECT_EQ(dir.read("open.dbf"), before);
  call("DBSELECTAREA", 1);
  EXPECT_EQ(num(call("LASTREC")), 3);
}

TEST_F(WorkAreaTest, FieldPutChecksTypesAndWidths) {
  ASSERT_TRUE(log(call("DBCREATE", "t",
                       structure({field("C", "C", 3), field("N", "N", 5, 2), field("D", "D", 8), field("L", "L", 1),
                                  field("M", "M", 10)}))));
  call("DBUSEAREA", true, Value(), "t");
  // The fields need a real record, since writes to the phantom record are dropped.
  call("DBAPPEND");
  struct Case {
    int pos;
    Value value;
    int gen_code;  // 0: accepted
    Value reads;
  };
  // The rows share one record and run in order, so a refused value must leave what an earlier row
  // stored. For the numeric field of 5 with 2 decimals, 12.345 is rounded to 12.35, -9.99 fills
  // all five places, and 123 would need six as 123.00 and is refused.
  const Case cases[] = {
      {1, S("abcdef"), 0, S("abc")},  {1, N(5), gen::data_type, S("abc")},
      {2, Value::number(12.345, 3), 0, Value::number(12.35, 2)},
      {2, Value::number(-9.99, 2), 0, Value::number(-9.99, 2)},
      {2, N(123), gen::data_width, Value::number(-9.99, 2)},
      {2, Value::number(std::numeric_limits<double>::infinity(), 2), gen::data_width, Value::number(-9.99, 2)},
      {2, Value::number(-std::numeric_limits<double>::infinity(), 2), gen::data_width, Value::number(-9.99, 2)},
      {2, Value::number(std::numeric_limits<double>::quiet_NaN(), 2), gen::data_width, Value::number(-9.99, 2)},
      {2, S("5"), gen::data_type, Value::number(-9.99, 2)},
      {3, D(2024, 2, 29), 0, D(2024, 2, 29)}, {3, S("20240229"), gen::data_type, D(2024, 2, 29)},
      {4, L(true), 0, L(true)},          {4, N(1), gen::data_type, L(true)},
      {5, S("memo"), 0, S("memo")},      {5, N(1), gen::data_type, S("memo")},
      {1, Value::array(), gen::data_type, S("abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.pos));
    errors().clear();
    Value answer = call("FIELDPUT", c.pos, c.value);
    // A refused value raises its error and also answers nil.
    if (c.gen_code) {
      EXPECT_EQ(errors().last_gen(), c.gen_code);
      EXPECT_TRUE(answer.is_nil());
    } else {
      EXPECT_EQ(errors().count(), 0u);
    }
    Value now = call("FIELDGET", c.pos);
    // Numbers are compared with the small tolerance for doubles because the stored value is
    // rounded; the other types must match exactly.
    if (now.is_num()) EXPECT_DOUBLE_EQ(now.as_num(), c.reads.as_num());
    else EXPECT_TRUE(now.identical(c.reads)) << now.as_str();
  }
  errors().clear();
  EXPECT_TRUE(call("FIELDPUT", 9, S("x")).is_nil());  // no such field: nothing, no error
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WorkAreaTest, ActionsWithoutATableRaiseQueriesAnswerDefaults) {
  call("DBSELECTAREA", 7);
  // These need a table to act on, so each raises an error in an empty area. The queries after the
  // loop answer zero, false, empty or nil instead.
  const char* actions[] = {"DBGOTOP", "DBGOBOTTOM", "DBSKIP", "DBAPPEND", "DBDELETE", "DBRECALL"};
  for (const char* a : actions) {
    SCOPED_TRACE(a);
    errors().clear();
    call(a);
    EXPECT_EQ(errors().last_gen(), gen::no_table);
  }
  errors().clear();
  EXPECT_EQ(num(call("RECNO")), 0);
  EXPECT_EQ(num(call("LASTREC")), 0);
  EXPECT_EQ(num(call("FCOUNT")), 0);
  EXPECT_FALSE(log(call("EOF")));
  EXPECT_FALSE(log(call("DELETED")));
  EXPECT_EQ(str(call("ALIAS")), "");
  EXPECT_TRUE(call("DBSTRUCT").as_array()->items.empty());
  EXPECT_TRUE(call("FIELDGET", 1).is_nil());
  // Closing or committing an empty area has nothing to do and is not an error.
  call("DBCLOSEAREA");
  call("DBCOMMIT");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(WorkAreaTest, RollbackDropsTheUnwrittenBufferAndCommitWritesIt) {
  numbers("n", 2);
  // The value waits in the record buffer, so the rollback brings back the 1 that numbers() wrote
  // to record 1.
  call("FIELDPUT", 1, 42);
  call("DBRROLLBACK");
  EXPECT_EQ(num(call("FIELDGET", 1)), 1);
  call("FIELDPUT", 1, 43);
  call("DBCOMMIT");
  // After the commit nothing is pending, so this rollback leaves 43 in place.
  call("DBRROLLBACK");
  EXPECT_EQ(num(call("FIELDGET", 1)), 43);
  call("DBCLOSEAREA");
  // Opening the table again shows that 43 was written to the file and not just kept by the open
  // area.
  call("DBUSEAREA", true, Value(), "n");
  EXPECT_EQ(num(call("FIELDGET", 1)), 43);
}

TEST_F(WorkAreaTest, HooksReachFieldsAliasesAndMemoTypes) {
  ASSERT_TRUE(log(call("DBCREATE", "h", structure({field("NAME", "C", 5), field("TEXT", "M", 10)}))));
  call("DBUSEAREA", true, Value(), "h");
  call("DBAPPEND");
  WorkAreaHooks* hooks = work_area_hooks();
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->area_of_alias("h"), 1);
  EXPECT_EQ(hooks->area_of_alias("none"), 0);
  int pos = hooks->field_pos(1, "name");
  ASSERT_EQ(pos, 1);
  hooks->field_put(1, pos, S("abc"));
  // The value comes back padded to the field's width of 5, as it does through FIELDGET.
  EXPECT_EQ(hooks->field_get(1, pos).as_str(), "abc  ");
  EXPECT_EQ(hooks->field_type(1, 2), 'M');
  EXPECT_EQ(hooks->field_type(1, 1), 'C');
  // A position past the last field answers a blank type.
  EXPECT_EQ(hooks->field_type(1, 3), ' ');
  // The reference stands for field 2 of area 1: set() writes to the table and get() reads from it,
  // so FIELDGET sees the new text.
  Rc<RefTarget> ref = hooks->field_ref(1, 2);
  ref->set(S("through a reference"));
  EXPECT_EQ(call("FIELDGET", 2).as_str(), "through a reference");
  EXPECT_EQ(ref->get().as_str(), "through a reference");
  call("DBSELECTAREA", 3);
  // select_area() answers the area that was current before, here 3, so a caller can go back to it.
  EXPECT_EQ(hooks->select_area(1), 3);
  EXPECT_EQ(num(call("SELECT")), 1);
  EXPECT_EQ(hooks->current_area(), 1);
}

}  // namespace
}  // namespace cvn
