// Orders in memory: key order navigation, DbSeek exact, partial, soft and
// last, keys following field changes and appends, IndexOrd and IndexKey.
#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Six records with names out of order, "alpha" twice, are put under an order on NAME, and the
// tests compare record numbers to see how movement and seeks follow the keys. SetUp creates that
// order after the appends; further tests add numeric, date and trimmed orders beside it. walk and
// walk_back turn an order into a list of record numbers, so they move the record pointer and leave
// it past an end of the table.
class OrdersTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    ASSERT_TRUE(log(call("DBCREATE", "names", structure({field("NAME", "C", 6), field("N", "N", 4), field("D", "D", 8)}))));
    call("DBUSEAREA", true, Value(), "names");
    const char* names[] = {"delta", "alpha", "echo", "bravo", "alpha", "carl"};
    int i = 0;
    for (const char* n : names) {
      call("DBAPPEND");
      call("FIELDPUT", 1, n);
      // The increment happens here, so the date in the next line uses the new value: record 4 gets
      // number 40 and 4 January.
      call("FIELDPUT", 2, 10 * ++i);
      call("FIELDPUT", 3, D(2020, 1, i));
    }
    // The block computes the key from the record; the text "NAME" is what INDEXKEY answers.
    ASSERT_TRUE(tables::create_order("names", "byname", "NAME", block([] { return call("FIELDGET", 1); })));
  }
  std::vector<int64_t> walk() {
    std::vector<int64_t> out;
    call("DBGOTOP");
    while (!log(call("EOF"))) {
      out.push_back(num(call("RECNO")));
      call("DBSKIP");
    }
    return out;
  }
  std::vector<int64_t> walk_back() {
    std::vector<int64_t> out;
    call("DBGOBOTTOM");
    while (!log(call("BOF"))) {
      out.push_back(num(call("RECNO")));
      // Stepping back from the first record raises BOF, which ends the loop; EOF plays that part
      // in walk.
      call("DBSKIP", -1);
    }
    return out;
  }
};

TEST_F(OrdersTest, NavigationFollowsTheKeyWithTiesByRecordNumber) {
  EXPECT_EQ(num(call("INDEXORD")), 1);
  EXPECT_EQ(str(call("INDEXKEY")), "NAME");
  EXPECT_EQ(str(call("INDEXKEY", 0)), "NAME");
  // The keys run alpha (2 and 5), bravo (4), carl (6), delta (1), echo (3).
  EXPECT_EQ(walk(), (std::vector<int64_t>{2, 5, 4, 6, 1, 3}));
  EXPECT_EQ(walk_back(), (std::vector<int64_t>{3, 1, 6, 4, 5, 2}));
  call("DBSETORDER", 0);
  EXPECT_EQ(num(call("INDEXORD")), 0);
  EXPECT_EQ(str(call("INDEXKEY", call("INDEXORD"))), "");
  EXPECT_EQ(walk(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  // ORDSETFOCUS answers the name of the order that was active before, which is empty after order
  // 0.
  EXPECT_EQ(str(call("ORDSETFOCUS", "BYNAME")), "");
  EXPECT_EQ(num(call("INDEXORD")), 1);
}

TEST_F(OrdersTest, SeekExactPartialSoftAndLast) {
  struct Case {
    const char* what;
    Value key;
    bool soft, exact, last;
    bool found;
    int64_t recno;  // 7: end of file
  };
  // The field is 6 wide, so "bravo " is a full key and "br" a partial one. "b0" sorts between
  // "alpha" and "bravo": a soft seek stops at record 4, a plain one goes to end of file, record 7
  // of a six-record table.
  const Case cases[] = {
      {"whole key", S("bravo "), false, false, false, true, 4},
      {"partial key", S("br"), false, false, false, true, 4},
      {"first of equal keys", S("alpha"), false, false, false, true, 2},
      {"last of equal keys", S("alpha"), false, false, true, true, 5},
      {"last of a partial key", S("a"), false, false, true, true, 5},
      {"missing key", S("b0"), false, false, false, false, 7},
      {"missing key, soft seek", S("b0"), true, false, false, false, 4},
      {"beyond every key, soft seek", S("zz"), true, false, false, false, 7},
      {"partial key under SET EXACT", S("br"), false, true, false, false, 7},
      {"trailing blanks under SET EXACT", S("carl"), false, true, false, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_setting(set_id::exact, L(c.exact));
    Value r = call("DBSEEK", c.key, c.soft, c.last);
    EXPECT_EQ(log(r), c.found);
    EXPECT_EQ(log(call("FOUND")), c.found);
    EXPECT_EQ(num(call("RECNO")), c.recno);
    EXPECT_EQ(log(call("EOF")), c.recno == 7);
  }
  // The last case left SET EXACT on, and the seeks below need it off.
  set_setting(set_id::exact, L(false));
  set_setting(set_id::softseek, L(true));
  EXPECT_FALSE(log(call("DBSEEK", "b0")));
  EXPECT_EQ(num(call("RECNO")), 4);  // SET SOFTSEEK is the default of the second argument
  call("DBSKIP");
  EXPECT_FALSE(log(call("FOUND")));  // moving clears it
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(OrdersTest, KeysFollowFieldChangesAppendsAndSetDeleted) {
  call("DBSEEK", "echo");
  // The key changes from the last in the order to the first. Had the order kept the old place, the
  // step would end at end of file instead of reaching record 2.
  call("FIELDPUT", 1, "aaa");
  call("DBSKIP");  // from the record's new place
  EXPECT_EQ(num(call("RECNO")), 2);
  EXPECT_TRUE(log(call("DBSEEK", "aaa")));
  EXPECT_EQ(num(call("RECNO")), 3);
  EXPECT_FALSE(log(call("DBSEEK", "echo")));
  call("DBAPPEND");
  call("FIELDPUT", 1, "beta");
  call("DBCOMMIT");
  // Record 7, "beta", falls between the second "alpha" and "bravo".
  EXPECT_EQ(walk(), (std::vector<int64_t>{3, 2, 5, 7, 4, 6, 1}));
  call("DBSEEK", "alpha");
  call("DBDELETE");
  set_setting(set_id::deleted, L(true));
  EXPECT_TRUE(log(call("DBSEEK", "alpha")));
  EXPECT_EQ(num(call("RECNO")), 5);  // the deleted first "alpha" is hidden
  EXPECT_EQ(walk(), (std::vector<int64_t>{3, 5, 7, 4, 6, 1}));
}

TEST_F(OrdersTest, NumericAndDateKeysAndWrongKeyTypes) {
  // A newly created order becomes the active one. Its keys run from -60 to -10, so the records
  // come out in reverse, and -30 finds record 3.
  ASSERT_TRUE(tables::create_order("n", "byn", "-N", block([] { return N(-call("FIELDGET", 2).as_int()); })));
  EXPECT_EQ(num(call("INDEXORD")), 2);
  EXPECT_EQ(walk(), (std::vector<int64_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(log(call("DBSEEK", -30)));
  EXPECT_EQ(num(call("RECNO")), 3);
  call("DBSEEK", "text");
  EXPECT_EQ(errors().last_gen(), gen::data_type);
  ASSERT_TRUE(tables::create_order("d", "byd", "D", block([] { return call("FIELDGET", 3); })));
  EXPECT_TRUE(log(call("DBSEEK", D(2020, 1, 4))));
  EXPECT_EQ(num(call("RECNO")), 4);
  EXPECT_EQ(str(call("ORDSETFOCUS", 1)), "BYD");
  EXPECT_EQ(num(call("ORDCOUNT")), 3);
  call("ORDLISTCLEAR");
  // The error left by the text seek is cleared, so the check that follows sees the one raised by
  // seeking without an order.
  errors().clear();
  EXPECT_FALSE(log(call("DBSEEK", "alpha")));
  EXPECT_EQ(errors().last_gen(), gen::no_order);
}

TEST_F(OrdersTest, OrdCreateBuiltinTakesKeyTextAndBlock) {
  Value b = block([] { return call("FIELDGET", 2); });
  EXPECT_TRUE(log(call("ORDCREATE", "idx", "BYNUM", "N", b)));
  EXPECT_EQ(str(call("INDEXKEY")), "N");
  EXPECT_EQ(str(call("ORDNAME")), "BYNUM");
  EXPECT_TRUE(log(call("DBSEEK", 40)));
  EXPECT_EQ(num(call("RECNO")), 4);
  errors().clear();
  EXPECT_FALSE(log(call("ORDCREATE", "idx", "BAD", "x", S("not a block"))));
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  // A key whose type changes between records is refused.
  int calls = 0;
  errors().clear();
  // The key is a string on the first call and a number on the second, so the change shows up by
  // the second record. The refused order does not replace BYNUM as the active one.
  EXPECT_FALSE(log(call("ORDCREATE", "idx", "MIXED", "?", block([&calls] {
                          return ++calls % 2 ? Value(S("x")) : Value(N(1));
                        }))));
  EXPECT_EQ(errors().last_gen(), gen::data_type);
  EXPECT_EQ(str(call("ORDNAME")), "BYNUM");
}

TEST_F(OrdersTest, KeysOfDifferentLengthsSortByteByByteWithAPrefixFirst) {
  ASSERT_TRUE(tables::create_order("t", "trimmed", "RTrim(NAME)",
                                   block([] { return call("RTRIM", call("FIELDGET", 1)); })));
  EXPECT_EQ(walk(), (std::vector<int64_t>{2, 5, 4, 6, 1, 3}));
  // A key longer than any before, a one-byte key and an empty one.
  const std::pair<int64_t, const char*> edits[] = {{3, "alphab"}, {6, "a"}, {4, ""}};
  // Records are reached by number because each edit may move a key within the active order. The
  // keys end up as "" (4), "a" (6), "alpha" (2 and 5), "alphab" (3) and "delta" (1).
  for (const auto& [recno, name] : edits) {
    call("DBGOTO", recno);
    call("FIELDPUT", 1, name);
  }
  call("DBCOMMIT");
  EXPECT_EQ(walk(), (std::vector<int64_t>{4, 6, 2, 5, 3, 1}));
  EXPECT_EQ(walk_back(), (std::vector<int64_t>{1, 3, 5, 2, 6, 4}));
  struct Case {
    const char* key;
    bool exact, last;
    int64_t recno;  // 7: not found
  };
  // SET EXACT decides whether longer keys count as matches. The last match for "a" is record 3,
  // "alphab", without it; with it, "a" finds just record 6, and the last "alpha" is 5 rather than
  // 3. "alphabet" is longer than the stored keys and matches none.
  const Case cases[] = {{"alph", false, false, 2}, {"alphab", true, false, 3}, {"alpha", true, true, 5},
                        {"a", false, true, 3},     {"a", true, false, 6},      {"alphabet", false, false, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    set_setting(set_id::exact, L(c.exact));
    EXPECT_EQ(log(call("DBSEEK", c.key, false, c.last)), c.recno != 7);
    EXPECT_EQ(num(call("RECNO")), c.recno);
  }
  set_setting(set_id::exact, L(false));
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn
