// ReadModal over a few Gets driven by scripted keys: moving between Gets, typing,
// WHEN and VALID blocks, SET KEY blocks and nested reads, the accessors of the
// read state and the scoreboard.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "library/library.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "platform/screen/channels.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/keys.h"

namespace cvn {
namespace {

using testing::WatchingSource;

class ReadTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(lib::attach(), 1);
    record_live_counts();  // the library's module state lasts
    screen::reset_keyboard();
    screen::reset_screen();
  }
  void TearDown() override {
    screen::set_key_source(nullptr);
    screen::reset_keyboard();
    screen::reset_screen();
    lib::detach();
    RuntimeTest::TearDown();
  }
  // A Get at row `row` over a variable the test keeps.
  Value make(int row, Value initial, const char* name, const char* picture = nullptr) {
    auto v = std::make_shared<Value>(std::move(initial));
    vars.push_back(v);
    Value block = make_block([v](Call& c) {
      if (c.count() > 0) *v = c.arg(1);
      return *v;
    });
    return call("GETNEW", row, 10, block, name, picture ? Value::str(picture) : Value());
  }
  static void keys(const char* notation) { testing::script_keys(notation); }
  static Value list(std::initializer_list<Value> gets) { return Value::array(std::vector<Value>(gets)); }
  static Value read(const Value& gets, Value pos = Value()) { return call("READMODAL", gets, pos); }
  std::string var(size_t i) const { return vars[i]->as_str(); }
  static Value block(std::function<Value(Call&)> f) { return make_block(std::move(f)); }
  static Value state(std::string_view m) { return slot(call("READSTATUS"), m); }
  std::vector<std::shared_ptr<Value>> vars;
};

TEST_F(ReadTest, EmptyListAnswersFalseAndParksTheCursor) {
  screen::text_screen().set_pos(3, 3);
  EXPECT_FALSE(read(Value::array()).as_log());
  EXPECT_EQ(screen::text_screen().row(), 23);
  EXPECT_EQ(screen::text_screen().col(), 0);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ReadTest, EnterMovesOnAndEndsAfterTheLastGet) {
  Value a = make(1, Value::str("    "), "cA"), b = make(2, Value::str("    "), "cB");
  keys("ab{Enter}cd{Enter}");
  EXPECT_TRUE(read(list({a, b})).as_log());
  EXPECT_EQ(var(0), "ab  ");
  EXPECT_EQ(var(1), "cd  ");
  EXPECT_TRUE(call("UPDATED").as_log());
  EXPECT_EQ(screen::scripted_keys_left(), 0u);
  EXPECT_EQ(screen::text_screen().row_text(2).substr(10, 4), "cd  ");
}

TEST_F(ReadTest, UpAndDownMoveAndBounceAtTheEnds) {
  Value a = make(1, Value::str("..."), "cA"), b = make(2, Value::str("..."), "cB"),
        c = make(3, Value::str("..."), "cC");
  // down twice, past the bottom (bounces), type in C, up three times (bounces at
  // the top), type in A, then Esc leaves B without assigning it.
  keys("{Down}{Down}{Down}z{Up}{Up}{Up}q{Enter}x{Esc}");
  EXPECT_TRUE(read(list({a, b, c})).as_log());
  EXPECT_EQ(var(0), "q..");
  EXPECT_EQ(var(1), "...");
  EXPECT_EQ(var(2), "z..");
  EXPECT_EQ(get(b, "exitState").as_int(), 7);

  // with leaving at the ends allowed, Up on the first Get ends the read
  call("READEXIT", true);
  keys("{Up}");
  EXPECT_FALSE(read(list({a, b, c})).as_log());
  EXPECT_EQ(screen::scripted_keys_left(), 0u);
}

TEST_F(ReadTest, EscWithTheEscapeSettingOffDoesNothing) {
  set_setting(set_id::escape, Value::logical(false));
  Value a = make(1, Value::str("abc"), "cA");
  keys("{Esc}x{Enter}");
  EXPECT_TRUE(read(list({a})).as_log());
  EXPECT_EQ(var(0), "xbc");
}

TEST_F(ReadTest, InsertModeKeepsTheLengthAndInsToggles) {
  Value a = make(1, Value::str("abcd"), "cA");
  EXPECT_FALSE(call("READINSERT", true).as_log());
  keys("X{Ins}{End}Y");
  EXPECT_TRUE(read(list({a})).as_log());
  EXPECT_EQ(var(0), "XabY");  // inserted X pushed d out; after Ins, Y overwrote c
  EXPECT_FALSE(call("READINSERT").as_log());
}

TEST_F(ReadTest, FillingAGetEndsItUnlessConfirmationIsOn) {
  Value a = make(1, Value::str("  "), "cA"), b = make(2, Value::str("  "), "cB");
  keys("abcd");
  EXPECT_TRUE(read(list({a, b})).as_log());
  EXPECT_EQ(var(0), "ab");
  EXPECT_EQ(var(1), "cd");

  set_setting(set_id::confirm, Value::logical(true));
  keys("efg{Enter}h{Enter}");
  read(list({a, b}));
  EXPECT_EQ(var(0), "eg");  // the last position is typed over until Enter
  EXPECT_EQ(var(1), "hd");
}

TEST_F(ReadTest, TheBellSoundsOnlyWhenTheBellSettingIsOn) {
  Value a = make(1, Value::str(" "), "cA");
  screen::clear_sounds();
  keys("a");
  read(list({a}));
  EXPECT_TRUE(screen::sounds().empty());
  set_setting(set_id::bell, Value::logical(true));
  keys("b");
  read(list({a}));
  EXPECT_EQ(screen::sounds().size(), 1u);
  EXPECT_EQ(var(0), "b");
  screen::clear_sounds();
}

TEST_F(ReadTest, AGetWithNothingToTypeEndsAtOnceButRunsItsBlocks) {
  Value a = make(1, Value(), "xA");  // NIL: no position to type into
  int when = 0, valid = 0;
  put(a, "preBlock", block([&](Call&) { ++when; return Value::logical(true); }));
  put(a, "postBlock", block([&](Call&) { ++valid; return Value::logical(true); }));
  EXPECT_FALSE(read(list({a})).as_log());
  EXPECT_EQ(when, 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(get(a, "exitState").as_int(), 5);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ReadTest, WhenRefusalSkipsAGetAndBlocksCannotChangeUpdated) {
  Value a = make(1, Value::str(" "), "cA"), b = make(2, Value::str(" "), "cB"), c = make(3, Value::str(" "), "cC");
  int when_calls = 0;
  put(b, "preBlock", block([&](Call&) {
        ++when_calls;
        call("READUPDATED", true);
        return Value::logical(false);
      }));
  keys("{Enter}c");
  EXPECT_TRUE(read(list({a, b, c})).as_log());
  EXPECT_EQ(when_calls, 1);
  EXPECT_EQ(var(1), " ");
  EXPECT_EQ(var(2), "c");

  // nothing changed: the flag the WHEN block set is put back
  when_calls = 0;
  keys("{Enter}{Enter}");
  EXPECT_FALSE(read(list({a, b, c})).as_log());
  EXPECT_EQ(when_calls, 1);
  EXPECT_FALSE(call("UPDATED").as_log());
}

TEST_F(ReadTest, AStartPositionIsEnteredAsAMoveDown) {
  Value a = make(1, Value::str(" "), "cA"), b = make(2, Value::str(" "), "cB"), c = make(3, Value::str(" "), "cC");
  put(b, "exitState", Value::integer(5));  // left over from an earlier read
  keys("b");
  EXPECT_TRUE(read(list({a, b, c}), Value::integer(2)).as_log());
  EXPECT_EQ(var(1), "b");
  EXPECT_EQ(var(0), " ");

  // a start Get that refuses passes the read on to the next one
  int calls = 0;
  put(b, "preBlock", block([&](Call&) {
        ++calls;
        return Value::logical(false);
      }));
  keys("c");
  EXPECT_TRUE(read(list({a, b, c}), Value::integer(2)).as_log());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(var(2), "c");
}

TEST_F(ReadTest, EveryGetRefusingTriesEachOnceAndEnds) {
  Value a = make(1, Value::str(" "), "cA"), b = make(2, Value::str(" "), "cB");
  int calls = 0;
  Value no = block([&](Call&) {
    ++calls;
    return Value::logical(false);
  });
  put(a, "preBlock", no);
  put(b, "preBlock", no);
  EXPECT_FALSE(read(list({a, b})).as_log());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(errors().count(), 0u);  // no key was ever waited for
}

TEST_F(ReadTest, RangeCheckKeepsTheGetAndShowsTheRange) {
  Value n = make(1, Value::integer(5, 2), "nA", "99");
  put(n, "postBlock", block([](Call& c) { return call("RANGECHECK", c.arg(1), 1, 10); }));
  auto src = std::make_shared<WatchingSource>();
  std::vector<std::string> seen;
  src->before_each = [&] { seen.push_back(screen::text_screen().row_text(0).substr(50)); };
  for (int k : {'4', '2', 'x', '0', '7'}) src->keys.push_back(k);
  screen::set_key_source(src);
  EXPECT_TRUE(read(list({n})).as_log());
  EXPECT_EQ(vars[0]->as_int(), 7);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[2].substr(0, 12), "Range: 1 - 1");  // shown while the key is awaited
  EXPECT_EQ(seen[3].find_first_not_of(' '), std::string::npos);  // and blanked after it

  // an unchanged Get is not checked
  Value g = make(2, Value::integer(50, 2), "nB");
  send(g, "setFocus");
  EXPECT_TRUE(call("RANGECHECK", g, 1, 10).as_log());
}

TEST_F(ReadTest, ReadKillInAValidBlockEndsTheRead) {
  Value a = make(1, Value::str(" "), "cA"), b = make(2, Value::str(" "), "cB");
  put(a, "postBlock", block([](Call&) {
        call("READKILL", true);
        return Value::logical(false);  // counts as valid once the read is killed
      }));
  keys("k{Enter}z{Enter}");
  EXPECT_TRUE(read(list({a, b})).as_log());
  EXPECT_EQ(var(0), "k");
  EXPECT_EQ(var(1), " ");
  EXPECT_EQ(get(a, "exitState").as_int(), 7);
  EXPECT_FALSE(call("READKILL").as_log());  // the outer (idle) state is back
}

TEST_F(ReadTest, SetKeyBlockRunsANestedReadAndTheOuterStateComesBack) {
  Value outer = make(1, Value::str("  "), "cOuter"), inner = make(2, Value::str("  "), "cInner");
  std::string var_in_block, var_after_inner, proc;
  bool inner_updated = false;
  Value active_after;
  call("SETKEY", 28, block([&](Call& c) {
         proc = c.arg(1).as_str();
         var_in_block = c.arg(3).as_str();
         inner_updated = call("READMODAL", Value::array(std::vector<Value>{inner})).as_log();
         var_after_inner = call("READVAR").as_str();
         active_after = call("GETACTIVE");
         return Value();
       }));
  keys("o{28}i{Enter}{Enter}");
  EXPECT_TRUE(read(list({outer})).as_log());
  EXPECT_EQ(var_in_block, "COUTER");
  EXPECT_TRUE(inner_updated);
  EXPECT_EQ(var_after_inner, "COUTER");
  EXPECT_TRUE(active_after.identical(outer));
  EXPECT_EQ(var(0), "o ");  // assigned before the block ran
  EXPECT_EQ(var(1), "i ");
  EXPECT_EQ(state("lastStatus").len(), 0u);
}

TEST_F(ReadTest, AFailedValidationBeforeASetKeyBlockUndoesTheEdit) {
  Value a = make(1, Value::str("ab"), "cA");
  put(a, "postBlock", block([](Call& c) {
        return Value::logical(send(c.arg(1), "varGet").as_str() != "zb");
      }));
  std::string seen;
  call("SETKEY", 28, block([&](Call&) {
         seen = var(0);
         return Value();
       }));
  set_setting(set_id::bell, Value::logical(true));
  screen::clear_sounds();
  keys("z{28}{Esc}");
  EXPECT_FALSE(read(list({a})).as_log());
  EXPECT_EQ(seen, "ab");  // the block ran all the same, after the undone value was assigned
  EXPECT_EQ(var(0), "ab");
  EXPECT_EQ(screen::sounds().size(), 1u);
  screen::clear_sounds();
}

TEST_F(ReadTest, SetKeyWinsOverTheKeyTable) {
  Value a = make(1, Value::str("  "), "cA");
  int hits = 0;
  call("SETKEY", 13, block([&](Call&) {
         ++hits;
         return Value();
       }));
  keys("a{Enter}{PgDn}");
  EXPECT_TRUE(read(list({a})).as_log());  // assigned before the block ran
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(get(a, "exitState").as_int(), 6);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ReadTest, GetActiveMovesTheReadToAnotherGet) {
  Value a = make(1, Value::str(" "), "cA"), b = make(2, Value::str(" "), "cB"), c = make(3, Value::str(" "), "cC");
  Value was;
  call("SETKEY", 28, block([&](Call&) {
         was = call("GETACTIVE", c);
         return Value();
       }));
  keys("{28}c{Enter}");
  EXPECT_TRUE(read(list({a, b, c})).as_log());
  EXPECT_TRUE(was.identical(a));
  EXPECT_EQ(var(2), "c");
  EXPECT_EQ(var(1), " ");
  EXPECT_TRUE(call("GETACTIVE").is_nil());  // idle again
}

TEST_F(ReadTest, AccessorsAnswerTheOldValueAndIgnoreWrongTypes) {
  EXPECT_EQ(call("READVAR", "X").as_str(), "");
  EXPECT_EQ(call("READVAR", 123).as_str(), "X");
  EXPECT_EQ(call("READVAR").as_str(), "X");
  EXPECT_FALSE(call("READUPDATED", true).as_log());
  EXPECT_TRUE(call("UPDATED").as_log());
  EXPECT_FALSE(call("READEXIT", true).as_log());
  EXPECT_TRUE(setting_on(set_id::exit));
  EXPECT_TRUE(call("READEXIT", "yes").as_log());
  EXPECT_TRUE(setting_on(set_id::exit));
  Value cls = call("READSTATUS");
  send(cls, "restore");  // an empty stack: nothing changes
  EXPECT_EQ(call("READVAR").as_str(), "X");
}

TEST_F(ReadTest, ScoreboardShowsTheInsertModeAndPutsTheCursorBack) {
  screen::text_screen().set_pos(5, 7);
  call("READINSERT", true);
  call("DISPSCOREBOARD");
  EXPECT_EQ(screen::text_screen().row_text(0).substr(50, 3), "Ins");
  EXPECT_EQ(screen::text_screen().row(), 5);
  EXPECT_EQ(screen::text_screen().col(), 7);
  call("READINSERT", false);
  call("DISPSCOREBOARD");
  EXPECT_EQ(screen::text_screen().row_text(0).substr(50, 3), "   ");
  set_setting(set_id::scoreboard, Value::logical(false));
  call("READINSERT", true);
  call("DISPSCOREBOARD");
  EXPECT_EQ(screen::text_screen().row_text(0).substr(50, 3), "   ");
}

TEST_F(ReadTest, BadDateKeepsTheGetUntilItIsMended) {
  set_setting(set_id::date_format, Value::str("dd.mm.yyyy"));
  Value d = make(1, Value::date(Date{}), "dA");
  keys("31022023{Esc}28{Enter}");  // the key after the message is consumed
  EXPECT_TRUE(read(list({d})).as_log());
  EXPECT_EQ(vars[0]->as_date(), Date::from_ymd(2023, 2, 28));
}

TEST_F(ReadTest, NoInputEndsTheReadWithTheNoInputError) {
  Value a = make(1, Value::str("  "), "cA");
  keys("a");
  EXPECT_FALSE(read(list({a})).as_log());
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(var(0), "  ");
}

// The choice of the next Get, from a given state of a read over three Gets.
TEST_F(ReadTest, SettleChoosesTheNextGet) {
  struct Case {
    const char* what;
    Value arg;       // settle's argument
    int this_pos;    // thisPos before
    int last_pos;    // lastPos before
    int exit;        // exitState of the Get at this_pos (when there is one)
    int last_exit;   // lastExitState before
    bool read_exit;  // setting 30
    int next_pos;    // nextPos before
    bool outsider;   // lastActiveGet is a Get outside the list
    int want_pos;
    int want_exit;   // exitState of the Get moved to (when there is one)
    bool want_top, want_bottom;
  } cases[] = {
      {"no position starts at the first", Value(), 0, 0, 0, 0, false, 0, false, 1, 2, false, false},
      {"a start beyond the list starts at the first", Value::integer(7), 0, 0, 0, 0, false, 0, false, 1, 2, false, false},
      {"exit 0 reads the same Get", Value(), 2, 2, 0, 2, false, 0, false, 2, 0, false, false},
      {"up on the first bounces", Value(), 1, 1, 1, 2, false, 0, false, 1, 2, true, false},
      {"up on the first ends with ReadExit", Value(), 1, 1, 1, 2, true, 0, false, 0, 0, false, false},
      {"down on the last bounces", Value(), 3, 2, 2, 2, false, 0, false, 3, 1, false, true},
      {"Enter on the last ends", Value(), 3, 2, 5, 2, false, 0, false, 0, 0, false, false},
      {"top", Value(), 2, 1, 3, 2, false, 0, false, 1, 2, true, false},
      {"bottom", Value(), 2, 1, 4, 2, false, 0, false, 3, 1, false, true},
      {"refused repeats the move", Value(), 2, 1, 8, 2, false, 0, false, 3, 2, false, false},
      {"a click jumps", Value(), 1, 1, 9, 2, false, 3, false, 3, 9, false, false},
      {"GetActive to an outsider bounces", Value(), 2, 1, 10, 2, false, 0, true, 2, 2, true, false},
      {"write ends", Value(), 2, 1, 6, 2, false, 0, false, 0, 0, false, false},
  };
  Value cls = call("READSTATUS");
  for (const Case& k : cases) {
    Value g[] = {make(1, Value::str(" "), "a"), make(2, Value::str(" "), "b"), make(3, Value::str(" "), "c")};
    slot(cls, "getList") = list({g[0], g[1], g[2]});
    slot(cls, "thisPos") = Value::integer(k.this_pos);
    slot(cls, "lastPos") = Value::integer(k.last_pos);
    slot(cls, "lastExitState") = Value::integer(k.last_exit);
    slot(cls, "nextPos") = Value::integer(k.next_pos);
    slot(cls, "hitTop") = Value::logical(false);
    slot(cls, "hitBottom") = Value::logical(false);
    slot(cls, "lastActiveGet") = k.outsider ? make(5, Value::str(" "), "x") : Value();
    if (k.this_pos) put(g[k.this_pos - 1], "exitState", Value::integer(k.exit));
    set_setting(set_id::exit, Value::logical(k.read_exit));
    send(cls, "settle", k.arg);
    EXPECT_EQ(state("thisPos").as_int(), k.want_pos) << k.what;
    if (k.want_pos) {
      EXPECT_EQ(get(g[k.want_pos - 1], "exitState").as_int(), k.want_exit) << k.what;
    }
    EXPECT_EQ(state("hitTop").as_log(), k.want_top) << k.what;
    EXPECT_EQ(state("hitBottom").as_log(), k.want_bottom) << k.what;
  }
}

TEST_F(ReadTest, SaveAndRestoreKeepTheOuterStateButNotUpdated) {
  Value cls = call("READSTATUS");
  Value a = make(1, Value::str(" "), "a");
  slot(cls, "getList") = list({a});
  slot(cls, "readVar") = Value::str("OUTER");
  slot(cls, "killRead") = Value::logical(true);
  slot(cls, "thisPos") = Value::integer(1);
  send(cls, "save");
  EXPECT_EQ(state("readVar").as_str(), "");
  EXPECT_FALSE(state("killRead").as_log());
  EXPECT_EQ(state("thisPos").as_int(), 0);
  EXPECT_EQ(state("lastStatus").len(), 1u);
  slot(cls, "updated") = Value::logical(true);
  slot(cls, "getList") = Value::array();
  send(cls, "restore");
  EXPECT_EQ(state("readVar").as_str(), "OUTER");
  EXPECT_TRUE(state("killRead").as_log());
  EXPECT_EQ(state("thisPos").as_int(), 1);
  EXPECT_EQ(state("getList").len(), 1u);
  EXPECT_TRUE(state("updated").as_log());  // the inner read's flag
  EXPECT_EQ(state("lastStatus").len(), 0u);
}

TEST_F(ReadTest, ClicksMoveTheCursorOrMarkAJump) {
  Value cls = call("READSTATUS");
  Value a = make(1, Value::str("abc"), "a"), b = make(2, Value::str("xyz"), "b");
  slot(cls, "getList") = list({a, b});
  slot(cls, "activeGet") = a;
  send(a, "setFocus");
  send(cls, "LbClick", 1, 12);
  EXPECT_EQ(get(a, "pos").as_int(), 3);
  EXPECT_EQ(get(a, "exitState").as_int(), 0);
  send(cls, "LbClick", 9, 9);  // outside every Get
  EXPECT_EQ(state("nextPos").as_int(), 0);
  EXPECT_EQ(get(a, "exitState").as_int(), 0);
  send(cls, "LbClick", 2, 10);
  EXPECT_EQ(state("nextPos").as_int(), 2);
  EXPECT_EQ(get(a, "exitState").as_int(), 9);
}

}  // namespace
}  // namespace cvn
