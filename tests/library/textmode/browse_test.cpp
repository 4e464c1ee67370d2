// The browse helpers over a work area (DbSkipper, TBApplyKey, TBHandleEvent,
// TBtoMousePos) and DbEdit driven by scripted keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/macro.h"
#include "platform/runtime/object.h"
#include "platform/screen/app_window.h"
#include "platform/screen/channels.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/library/data/data_fixture.h"
#include "tests/support/keys.h"

namespace cvn::testing {
namespace {

// Keys a person types once the screen is still: a look without waiting finds
// nothing, a wait gets the next key; after the last key no input can come.
class TypedKeys final : public screen::KeySource {
 public:
  explicit TypedKeys(std::vector<int> keys) : keys_(std::move(keys)) {}
  std::optional<screen::Key> read_key(int timeout_ms, bool& closed) override {
    // The end of the list is tested before the timeout, so once the last key is taken even a look
    // with timeout 0 reports closed instead of an empty keyboard.
    if (next_ >= keys_.size()) {
      closed = true;
      return std::nullopt;
    }
    // A look takes nothing from the list, so code that polls between redraw steps can finish
    // drawing before it gets the next key.
    if (timeout_ms == 0) return std::nullopt;
    return keys_[next_++];
  }
  // Tests expect 0 here after a call, which shows that it took every typed key and did not stop
  // early.
  size_t left() const { return keys_.size() - next_; }
 private:
  std::vector<int> keys_;
  size_t next_ = 0;
};

// Puts the screen, the keyboard and the line mode into a known state around each test, because
// they live outside the fixture and would otherwise carry over to the next test.
class BrowseTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    screen::reset_screen();
    screen::reset_keyboard();
    // The call hands back the mode it replaces, which TearDown needs to restore.
    old_line_mode_ = screen::set_line_mode(false);
  }
  void TearDown() override {
    screen::set_line_mode(old_line_mode_);
    screen::set_key_source(nullptr);
    screen::reset_keyboard();
    // The test of deleted records turns this setting on and leaves it on, so it is turned off here
    // for all tests.
    set_setting(set_id::deleted, L(false));
    DataTest::TearDown();
  }
  // Four records a1..a4 with numbers 1..4.
  void people(int n = 4, const std::string& file = "people") {
    // Name and number run together: row 3 is a3 with QTY 3. From ten records on, text order
    // differs from record order, as a10 sorts before a2, which matters once an index on NAME
    // controls.
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({S("a" + std::to_string(i)), N(i)});
    make_table(file, structure({field("NAME", "C", 4), field("QTY", "N", 3)}), rows);
  }
  // Gives a screen row without its trailing blanks. On a blank row find_last_not_of returns npos,
  // npos + 1 wraps to 0, and the erase leaves an empty string.
  static std::string row(int r) {
    std::string t = screen::text_screen().row_text(r);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
  // The keyboard and the test share the key source, so left() can still be asked after the call
  // that used up the keys.
  std::shared_ptr<TypedKeys> type(std::vector<int> keys) {
    auto k = std::make_shared<TypedKeys>(std::move(keys));
    screen::set_key_source(k);
    return k;
  }
  bool old_line_mode_ = true;
  static int64_t recno() { return call("RECNO").as_int(); }
  // With the default rows the heading takes row 0 and the data rows 1 to 4, so a page is four
  // records.
  static Value browse(int top = 0, int bottom = 4) {
    Value tb = call("TBROWSEDB", top, 0, bottom, 30);
    send(tb, "addColumn", call("TBCOLUMNNEW", "NAME", call("FIELDBLOCK", "NAME")));
    send(tb, "addColumn", call("TBCOLUMNNEW", "QTY", call("FIELDBLOCK", "QTY")));
    // Stabilized here so that the record pointer and the cursor position are settled before a test
    // sends a key or reads them.
    send(tb, "forceStable");
    return tb;
  }
};

TEST_F(BrowseTest, DbSkipperCountsRowsAndThePhantomAppendRow) {
  make_table("empty", structure({field("NAME", "C", 4)}), {});
  // With no records there is nowhere to go in either direction: each request answers 0 and the
  // area stays at end of file.
  for (int request : {3, -2, -1, 1, 0}) {
    EXPECT_EQ(call("DBSKIPPER", request).as_int(), 0) << request;
    EXPECT_TRUE(call("EOF").as_log()) << request;
  }
  call("DBCLOSEAREA");
  people();
  struct Case {
    int start;
    std::vector<Value> args;
    int64_t answer;
    int64_t recno;  // 5 is the phantom row (end of file)
  };
  // The answer is the number of rows really moved, not the number asked for. From record 4 of 4, a
  // request of 5 steps onto the phantom row and answers 1 in append mode; without it the pointer
  // comes back to record 4 and the answer is 0. From record 2, a request of -3 gets only to record
  // 1 and answers -1.
  const Case cases[] = {
      {4, {N(5), L(true)}, 1, 5}, {4, {N(5), L(false)}, 0, 4}, {4, {N(5)}, 0, 4}, {2, {N(-3)}, -1, 1},
      {2, {N(0)}, 0, 2},          {1, {N(2)}, 2, 3},           {3, {N(-1)}, -1, 2},
  };
  for (const Case& k : cases) {
    call("DBGOTO", k.start);
    EXPECT_EQ(call_function("DBSKIPPER", k.args).as_int(), k.answer) << k.start;
    EXPECT_EQ(recno(), k.recno) << k.start;
  }
  call("DBGOTO", 4);
  call("DBSKIPPER", 5, true);
  ASSERT_TRUE(call("EOF").as_log());
  EXPECT_EQ(call("DBSKIPPER", 1, true).as_int(), 0);  // already on the phantom row
}

TEST_F(BrowseTest, DbSkipperPassesOverDeletedRecordsUnderSetDeleted) {
  people(5);
  // Marks three of the five records, so that only 1 and 4 stay visible once the setting is turned
  // on below.
  for (int r : {2, 3, 5}) {
    call("DBGOTO", r);
    call("DBDELETE");
  }
  set_setting(set_id::deleted, L(true));
  call("DBGOTOP");
  EXPECT_EQ(recno(), 1);
  // Five rows are asked for but only record 4 follows, so the answer is 1, and the pointer ends on
  // the last visible record instead of the deleted record 5.
  EXPECT_EQ(call("DBSKIPPER", 5).as_int(), 1);
  EXPECT_EQ(recno(), 4);
  EXPECT_FALSE(call("EOF").as_log());
  EXPECT_EQ(call("DBSKIPPER", -5).as_int(), -1);
  EXPECT_EQ(recno(), 1);
  call("DBGOTO", 4);
  // Record 5 is hidden, so the phantom row comes directly after record 4 and counts as one step.
  EXPECT_EQ(call("DBSKIPPER", 1, true).as_int(), 1);
  EXPECT_TRUE(call("EOF").as_log());
}

TEST_F(BrowseTest, DbSkipperCountsInTheControllingOrder) {
  // Records 1..5 named so that the order by name runs 5, 3, 1, 4, 2.
  std::vector<std::vector<Value>> rows;
  for (const char* n : {"c", "e", "b", "d", "a"}) rows.push_back({S(n), N(0)});
  make_table("named", structure({field("NAME", "C", 4), field("QTY", "N", 3)}), rows);
  // The block computes the key of the current record from field 1, which is NAME, matching the key
  // expression given as text.
  call("DBCREATEINDEX", "named", "NAME", make_block([](Call&) { return call("FIELDGET", 1); }));
  struct Case {
    int start;
    int request;
    bool append;
    int64_t answer, recno;
  };
  // From record 1 the order goes on with 4 and 2, so a request of 5 answers 2, or 3 in append
  // mode, where the phantom row has number 6, one more than the last record. Record 2 is last in
  // this order, so it has no next row although higher record numbers exist.
  const Case cases[] = {
      {3, 2, false, 2, 4},  {1, 5, false, 2, 2}, {1, 5, true, 3, 6}, {4, -3, false, -3, 5},
      {1, -9, false, -2, 5}, {2, 1, false, 0, 2},
  };
  for (const Case& k : cases) {
    call("DBGOTO", k.start);
    EXPECT_EQ(call("DBSKIPPER", k.request, k.append).as_int(), k.answer) << k.start << " " << k.request;
    EXPECT_EQ(recno(), k.recno) << k.start << " " << k.request;
  }
}

TEST_F(BrowseTest, TBApplyKeyMovesByTheKeyTable) {
  people(8);
  struct Case {
    int key;
    // The direction as laid out on a numeric keypad: 2 down, 8 up, 6 right, 4 left, and 0 when the
    // key is not a movement key. It is given even if the cursor cannot go further: code 19 in the
    // first column answers 4 and the column stays 1.
    int answer;
    // Page Down (3) goes from record 3 to 7 because the browse has four data rows; code 30 goes to
    // the last record, 8.
    int64_t recno;
    int64_t col;
  };
  // Each case starts on record 3 in the first column of a fresh browse.
  const Case cases[] = {{24, 2, 4, 1}, {5, 8, 2, 1},  {3, 2, 7, 1}, {18, 8, 1, 1}, {30, 2, 8, 1},
                        {31, 8, 1, 1}, {4, 6, 3, 2},  {19, 4, 3, 1}, {6, 6, 3, 2},  {1, 4, 3, 1},
                        {23, 6, 3, 2}, {29, 4, 3, 1}, {2, 6, 3, 1}, {26, 4, 3, 1}, {13, 0, 3, 1},
                        {65, 0, 3, 1}};
  for (const Case& k : cases) {
    // The browse starts on the current record, so the record must be chosen before the browse is
    // built.
    call("DBGOTO", 3);
    Value tb = browse();
    EXPECT_EQ(call("TBAPPLYKEY", tb, k.key).as_int(), k.answer) << k.key;
    // The key only notes the movement; the record pointer follows when the browse is stabilized,
    // so RECNO is read after this.
    send(tb, "forceStable");
    EXPECT_EQ(recno(), k.recno) << k.key;
    EXPECT_EQ(get(tb, "colPos").as_int(), k.col) << k.key;
  }
}

TEST_F(BrowseTest, TBApplyKeyHandsKeysWithASetKeyBlockToTheBlock) {
  people();
  Value tb = browse();
  std::vector<Value> seen;
  call("SETKEY", 24, make_block([&](Call& c) {
         seen.assign(c.args().begin(), c.args().end());
         // The value of the block must not leak into the answer: TBApplyKey returns -1 for a key
         // its block took, not 99.
         return Value::integer(99);
       }));
  EXPECT_EQ(call("TBAPPLYKEY", tb, 24).as_int(), -1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].is_str());
  EXPECT_TRUE(seen[1].is_num());
  EXPECT_TRUE(seen[2].is_str());
  EXPECT_TRUE(seen[3].identical(tb));
  // The block replaced the key's own action, so Down has not moved the browse.
  EXPECT_EQ(recno(), 1);
  // With the key's block and a movement event, both happen.
  screen::set_scripted_keys({24});
  // Reading the key makes it the last key. The event passed below has another code, 65576, so the
  // last key is what leads to the block.
  call("INKEY");
  seen.clear();
  EXPECT_EQ(call("TBHANDLEEVENT", tb, 65576, NIL(), NIL(), NIL()).as_int(), 2);
  EXPECT_EQ(seen.size(), 4u);
  send(tb, "forceStable");
  EXPECT_EQ(recno(), 2);
  // The block refers to the local vector seen, so it has to be removed before the test returns.
  call("SETKEY", 24, NIL());
}

TEST_F(BrowseTest, TBHandleEventDirectionsAndMouseClicks) {
  people(6);
  Value tb = browse(0, 5);  // heading on row 0, data rows 1..5
  struct Case {
    int64_t event;
    int answer;
  };
  const Case cases[] = {{65576, 2}, {65574, 8}, {65575, 6}, {65573, 4}, {0, -1}, {1048598, -1}, {1048576, 0}, {65, 0}};
  // The movements cancel each other, down with up and right with left, so the browse should be
  // back on record 1 in the first column for the clicks below.
  for (const Case& k : cases) EXPECT_EQ(call("TBHANDLEEVENT", tb, k.event, NIL(), NIL(), NIL()).as_int(), k.answer) << k.event;
  send(tb, "forceStable");
  ASSERT_EQ(recno(), 1);
  // A TBColumn object serves as the application window. The clicks name the same object as their
  // source, which makes them clicks on the screen.
  Value window = send(call("TBCOLUMN"), "New");
  const Value old_window = screen::set_app_window(window);
  // Passes the click as a pair of screen row and column; nil fills the parameter between the
  // position and the source.
  auto click = [&](int r, int c) {
    return call("TBHANDLEEVENT", tb, 1048583, Value::array({N(r), N(c)}), NIL(), window).as_int();
  };
  EXPECT_EQ(click(1, 0), 5);  // the cursor's own cell
  // The record pointer is right without a forceStable in the test, so the click handling
  // stabilizes the browse itself.
  EXPECT_EQ(click(3, 0), 2);  // two rows down
  EXPECT_EQ(recno(), 3);
  EXPECT_EQ(click(2, 5), 9);  // up and into the second column
  EXPECT_EQ(recno(), 2);
  EXPECT_EQ(get(tb, "colPos").as_int(), 2);
  // The answers for diagonal moves follow the keypad as well: 9 is up and right, 7 is up and left.
  // Here the cursor goes from row 2, column 2 to row 1, column 1.
  EXPECT_EQ(call("TBTOMOUSEPOS", tb, 1, 0).as_int(), 7);
  EXPECT_EQ(get(tb, "colPos").as_int(), 1);
  EXPECT_EQ(call("TBTOMOUSEPOS", tb, 0, 0).as_int(), 0);  // the heading row
  EXPECT_EQ(recno(), 1);
  // A click below the last record moves only as far as there are records.
  EXPECT_EQ(call("TBTOMOUSEPOS", tb, 5, 0).as_int(), 2);
  EXPECT_EQ(recno(), 5);
  screen::set_app_window(old_window);
}

TEST_F(BrowseTest, DbEditWithoutArgumentsShowsAllFieldsAndEndsOnEsc) {
  people(3);
  // A visible cursor is set first, so that the check after DBEDIT can tell a restored cursor from
  // one left hidden.
  call("SETCURSOR", 1);
  auto keys = type({24, 27});
  EXPECT_TRUE(call("DBEDIT", 0, 0, 5, 30).is_nil());
  // The default separator is three characters wide: 4 for NAME, 3 for the separator and 3 for QTY
  // make the ten characters of the line in row 1. The data starts on row 2.
  EXPECT_EQ(row(0), "NAME   QTY");
  EXPECT_EQ(row(1), "\xCD\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD");
  EXPECT_EQ(row(2), "a1   \xB3   1");
  EXPECT_EQ(row(4), "a3   \xB3   3");
  EXPECT_EQ(recno(), 2);
  EXPECT_EQ(call("SETCURSOR").as_int(), 1);
  EXPECT_EQ(keys->left(), 0u);
}

TEST_F(BrowseTest, DbEditCallsTheUserFunctionWithItsModes) {
  people(2);
  std::vector<int64_t> modes;
  Value uf = make_block([&](Call& c) {
    modes.push_back(c.arg(1).as_int());
    // The answer 0 ends DBEDIT; with 99 it goes on. Mode 4 comes for the Esc, so the function
    // itself has to end the browse.
    return Value::integer(modes.back() == 4 ? 0 : 99);
  });
  // Up on the first record, Down twice to the last and past it, then Esc.
  type({5, 24, 24, 27});
  call("DBEDIT", 0, 0, 5, 30, Value::array({S("NAME"), S("QTY*2")}), uf, NIL(), S("H"));
  // Mode 0 comes first, when the browse is idle. Up on record 1 gives 1, the first Down 0 again,
  // the Down past record 2 gives 2, and Esc gives 4.
  EXPECT_EQ(modes, (std::vector<int64_t>{0, 1, 0, 2, 4}));
  EXPECT_EQ(row(0), "H      H");
  // The product is shown ten characters wide, not in the three of the QTY field, hence the longer
  // run of blanks.
  EXPECT_EQ(row(2), "a1   \xB3          2");
}

TEST_F(BrowseTest, DbEditUserFunctionByNameAnswerTwoAndEmptyTable) {
  make_table("empty", structure({field("NAME", "C", 4)}), {});
  // Static, so the function can reach it without a capture. It outlives one run of the test and is
  // therefore cleared first.
  static std::vector<int64_t> modes;
  modes.clear();
  define_function("CUSTFUNC", [](Call& c) {
    modes.push_back(c.arg(1).as_int());
    // The first answer 2 redraws and asks again before any key is read.
    return Value::integer(modes.size() == 1 ? 2 : modes.back() == 4 ? 0 : 1);
  });
  // Emptied just before DBEDIT, so that an entry from earlier compiling cannot satisfy the search
  // below.
  clear_compile_log();
  type({27});
  call("DBEDIT", 0, 0, 5, 30, NIL(), S("CUSTFUNC"));
  // An empty table gives mode 3. The answer 2 to the first call brings a second 3, and then Esc
  // gives 4.
  EXPECT_EQ(modes, (std::vector<int64_t>{3, 3, 4}));
  const auto log = compile_log();
  // A function given by name is compiled into a block with two parameters. The text must match
  // exactly, including the blank before the closing brace.
  EXPECT_NE(std::find(log.begin(), log.end(), "{|nMode,nColPos|CUSTFUNC(nMode,nColPos) }"), log.end());
  remove_function("CUSTFUNC");
}

TEST_F(BrowseTest, DbEditSeparatorsAsArraysAndMemoPlaceholder) {
  make_table("memos", structure({field("NAME", "C", 4), field("NOTES", "M", 10)}), {{S("x"), S("long text")}});
  type({13});
  call("DBEDIT", 0, 0, 5, 40, NIL(), NIL(), NIL(), NIL(), Value::array({S("="), S("#")}),
       Value::array({S("|"), S("!")}));
  EXPECT_EQ(row(0), "NAME NOTES");
  // A separator stands to the left of its column and the first column has none, so only the second
  // entry of each array is seen. The heading line is 4 characters for NAME, then 1 for the
  // separator and 10 for the memo column.
  EXPECT_EQ(row(1), "====###########");
  EXPECT_EQ(row(2), "x   !  <Memo>");
}

TEST_F(BrowseTest, BrowseWithoutATableAnswersFalseAndDrawsNothing) {
  // Puts text on the screen, so that clearing or drawing would show up in the comparison.
  screen::text_screen().write(3, 3, "keep", 0x07);
  const std::string before = screen::screen_text();
  EXPECT_FALSE(call("BROWSE").as_log());
  EXPECT_EQ(screen::screen_text(), before);
}

// The screen rows as they were when the key F1 (code 28) came, through a SET KEY block.
struct Snapshot {
  std::vector<std::string> rows;
  // Starts at -1, which differs from 0, the value expected for a hidden cursor.
  int cursor = -1;
};

TEST_F(BrowseTest, BrowseShowsFrameStatusAndRowsAndRestoresTheScreenOnEsc) {
  people(3);
  screen::text_screen().write(5, 2, "under", 0x07);
  const std::string before = screen::screen_text();
  call("SETCURSOR", 1);
  std::vector<Snapshot> shots;
  call("SETKEY", 28, make_block([&](Call&) {
         Snapshot s;
         // Rows 0 to 8 are the whole height of the browse opened below, frame included.
         for (int r = 0; r <= 8; ++r) s.rows.push_back(row(r));
         s.cursor = static_cast<int>(call("SETCURSOR").as_int());
         shots.push_back(s);
         return Value();
       }));
  // Down to the last record, Down onto the append row, look, Up out of it, Del, look, Del, look, Esc.
  auto keys = type({24, 24, 28, 24, 24, 28, 5, 7, 28, 7, 28, 27});
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_EQ(keys->left(), 0u);
  ASSERT_EQ(shots.size(), 4u);
  const Snapshot& s = shots[0];
  EXPECT_EQ(s.rows[0], "\xDA" + std::string(29, '\xC4') + "\xBF");
  EXPECT_EQ(s.rows[1], "\xB3 Record 3 / 3" + std::string(16, ' ') + "\xB3");
  EXPECT_EQ(s.rows[2], "\xB3NAME QTY" + std::string(21, ' ') + "\xB3");
  EXPECT_EQ(s.rows[3].substr(0, 10), "\xC3" + std::string(8, '\xC4') + " ");
  // The literal is split because a hexadecimal escape takes every hex digit that follows; written
  // as one, the a and the 1 would become part of the character code.
  EXPECT_EQ(s.rows[4].substr(0, 9), "\xB3" "a1     1");
  EXPECT_EQ(s.rows[6].substr(0, 9), "\xB3" "a3     3");
  EXPECT_EQ(s.cursor, 0);
  // On the phantom row: append mode, the cursor visible.
  EXPECT_NE(shots[1].rows[1].find("<new>"), std::string::npos);
  // Row 7 is the fourth data row, just below a3, and it is blank because the phantom row has no
  // record.
  EXPECT_EQ(shots[1].rows[7].substr(0, 5), "\xB3    ");
  EXPECT_NE(shots[1].cursor, 0);
  // Up left append mode; Del marks record 3 deleted, a second Del recalls it.
  EXPECT_NE(shots[2].rows[1].find("Record 3 / 3<Deleted>"), std::string::npos);
  EXPECT_EQ(shots[2].cursor, 0);
  EXPECT_EQ(shots[3].rows[1].find("<Deleted>"), std::string::npos);
  call("DBGOTO", 3);
  EXPECT_FALSE(call("DELETED").as_log());
  // Entering append mode and leaving it with Up adds no record; there are still three.
  EXPECT_EQ(call("LASTREC").as_int(), 3);
  EXPECT_EQ(screen::screen_text(), before);
  EXPECT_EQ(call("SETCURSOR").as_int(), 1);
  call("SETKEY", 28, NIL());
}

TEST_F(BrowseTest, BrowseEditsTheCellUnderTheCursor) {
  people(2);
  // These two settings and the cursor get known values before the call, so the checks after it
  // show that BROWSE leaves them as it found them.
  set_setting(set_id::exit, L(false));
  set_setting(set_id::scoreboard, L(true));
  call("SETCURSOR", 0);
  auto keys = type({4, 13, '7', 13, 27});  // to QTY, edit, type 7, Enter, Esc
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_FALSE(get_setting(set_id::exit).as_log());
  EXPECT_TRUE(get_setting(set_id::scoreboard).as_log());
  EXPECT_EQ(call("SETCURSOR").as_int(), 0);
  EXPECT_EQ(keys->left(), 0u);
  call("DBGOTO", 1);
  // The digit replaces the old 1 instead of being put next to it, so the field holds 7.
  EXPECT_EQ(call("FIELDGET", 2).as_int(), 7);
  EXPECT_EQ(call("LASTREC").as_int(), 2);
}

TEST_F(BrowseTest, BrowseOnAnEmptyTableAppendsWhatIsTyped) {
  make_table("empty", structure({field("NAME", "C", 4)}), {});
  // The letter opens the editor and is also the first character typed into it; Enter then writes
  // the new record and Esc leaves the browse.
  auto keys = type({'q', 13, 27});
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_EQ(keys->left(), 0u);
  ASSERT_EQ(call("LASTREC").as_int(), 1);
  call("DBGOTO", 1);
  EXPECT_EQ(call("FIELDGET", 1).as_str(), "q   ");
}

TEST_F(BrowseTest, ScriptedKeysAreTypedAheadAndAPauseLetsTheBrowseSettle) {
  struct Case {
    const char* keys;
    int64_t records;
    const char* third;  // NAME of record 3 afterwards
  };
  const Case cases[] = {
      // Typed ahead, the Enter arrives while the browse redraws, before it has
      // noticed that the cursor hit the bottom: record 3 is edited.
      {"{Down}{Down}{Down}{Enter}new{Enter}{Esc}", 3, "new "},
      // A pause: the browse settles, enters append mode, and Enter appends.
      {"{Down}{Down}{Down}{Idle}{Enter}new{Enter}{Esc}", 4, "a3  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The difference of the two pointers is the index of the case, so each run makes its own
    // table, people0 and then people1.
    people(3, "people" + std::to_string(&c - cases));
    // Unlike TypedKeys, these keys are already there when the browse looks without waiting, which
    // is what makes the two cases differ.
    testing::script_keys(c.keys);
    EXPECT_TRUE(call("BROWSE", 0, 0, 10, 30).as_log());
    EXPECT_EQ(screen::scripted_keys_left(), 0u);
    EXPECT_EQ(call("LASTREC").as_int(), c.records);
    call("DBGOTO", 3);
    // Typing overwrites from the left: "new" covers a3 and one of its blanks, giving "new " in the
    // first case, while the second leaves record 3 alone.
    EXPECT_EQ(call("FIELDGET", 1).as_str(), c.third);
    if (c.records == 4) {
      call("DBGOTO", 4);
      EXPECT_EQ(call("FIELDGET", 1).as_str(), "new ");
    }
    call("DBCLOSEAREA");
  }
}

TEST_F(BrowseTest, BrowseEditEndedWithDownMovesOneRow) {
  people(3);
  // Down ends the editor, writes the x over the a, and then moves the browse once, to record 2.
  auto keys = type({13, 'x', 24, 27});
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_EQ(keys->left(), 0u);
  EXPECT_EQ(recno(), 2);
  call("DBGOTO", 1);
  EXPECT_EQ(call("FIELDGET", 1).as_str(), "x1  ");
}

TEST_F(BrowseTest, BrowseEscInTheEditorOfAnAppendedRecordKeepsItAndStaysInAppendMode) {
  make_table("empty", structure({field("NAME", "C", 4)}), {});
  std::string status;
  call("SETKEY", 28, make_block([&](Call&) {
         status = row(1);
         return Value();
       }));
  // Enter on the phantom row adds a record and opens the editor, the first Esc leaves only the
  // editor, code 28 takes the status line, and the second Esc ends the browse.
  auto keys = type({13, 27, 28, 27});
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_EQ(keys->left(), 0u);
  EXPECT_EQ(call("LASTREC").as_int(), 1);
  EXPECT_NE(status.find("<new>"), std::string::npos) << status;
  call("SETKEY", 28, NIL());
}

TEST_F(BrowseTest, BrowseEditOfTheIndexKeyRedrawsAllRowsAroundTheEditedRecord) {
  people(3);
  call("DBCREATEINDEX", "people", "NAME", make_block([](Call&) { return call("FIELDGET", 1); }));
  // Goes to the first record in key order, so that the Down below leads to record 2.
  call("DBGOTOP");
  std::vector<std::string> rows;
  call("SETKEY", 28, make_block([&](Call&) {
         for (int r = 1; r <= 7; ++r) rows.push_back(row(r));
         return Value();
       }));
  auto keys = type({24, 13, 'z', 13, 28, 27});  // record 2 becomes "z2", last in key order
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_EQ(keys->left(), 0u);
  // Seven rows mean that the block ran exactly once; the first of them is screen row 1, the status
  // line.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].substr(0, 14), "\xB3 Record 2 / 3");
  // The edited record is current and shown on its row; the rows were read afresh in key order.
  std::string all;
  for (const auto& r : rows) all += r + "\n";
  EXPECT_NE(all.find("z2"), std::string::npos) << all;
  // If a3 were missing, find would give npos, the largest value, and this check would fail too.
  EXPECT_LT(all.find("a3"), all.find("z2")) << all;
  EXPECT_EQ(recno(), 2);
  call("SETKEY", 28, NIL());
}

TEST_F(BrowseTest, BrowseKeepsItsWindowFullAfterAnEditThatMovesTheRecordToTheEnd) {
  // By name the twelve records run a1, a10, a11, a12, a2 and so on to a9. When a1 becomes z1 it
  // goes behind a9, so the last four are a7, a8, a9 and z1.
  people(12);
  call("DBCREATEINDEX", "people", "NAME", make_block([](Call&) { return call("FIELDGET", 1); }));
  call("DBGOTOP");
  std::vector<std::string> rows;
  call("SETKEY", 28, make_block([&](Call&) {
         for (int r = 4; r <= 7; ++r) rows.push_back(row(r));  // the four data rows
         return Value();
       }));
  auto keys = type({13, 'z', 13, 28, 27});  // a1 becomes "z1", last in key order
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  EXPECT_EQ(keys->left(), 0u);
  ASSERT_EQ(rows.size(), 4u);
  // The last four records in key order, the edited one on the bottom row.
  const char* names[] = {"a7", "a8", "a9", "z1"};
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(rows[i].find(names[i]), std::string::npos) << rows[i];
  // The edit changes the place in the key order, not the record number, so the first record is
  // still current.
  EXPECT_EQ(recno(), 1);
  call("SETKEY", 28, NIL());
}

TEST_F(BrowseTest, DbEditRunsSetKeyBlocksWithTheCallerAndThenAsksTheUserFunction) {
  people(2);
  std::vector<int64_t> modes;
  std::string caller;
  call("SETKEY", 28, make_block([&](Call& c) {
         caller = c.arg(1).as_str();
         return Value();
       }));
  Value uf = make_block([&](Call& c) {
    modes.push_back(c.arg(1).as_int());
    // The first call, in mode 0, goes on; the second, which follows the key with the block, ends
    // DBEDIT.
    return Value::integer(modes.size() >= 2 ? 0 : 1);
  });
  type({28});
  {
    // Puts a named entry on the call stack for the length of the braces, so the block has a caller
    // name to receive.
    Frame program("MYPROG");
    call("DBEDIT", 0, 0, 5, 30, NIL(), uf);
  }
  EXPECT_EQ(caller, "MYPROG");
  EXPECT_EQ(modes, (std::vector<int64_t>{0, 4}));
  call("SETKEY", 28, NIL());
}

int g_sink_calls = 0;
Value sink_handle_event(Call& c) {
  // Counts this one code only, so a click or another event that reaches the object does not change
  // the total.
  if (c.arg(1).as_int() == 1048598) ++g_sink_calls;
  return Value();
}
void define_sink(ClassBuilder& b) { b.method("handleEvent", sink_handle_event); }

TEST_F(BrowseTest, DbEditTakesApplicationEventsWhenTheMouseIsOn) {
  if (!find_function("POSTAPPEVENT")) GTEST_SKIP() << "no application events";
  people(4);
  g_sink_calls = 0;
  const Value sink = send(class_function("BrowseTestSink", define_sink), "New");
  const Value old_window = screen::set_app_window(sink);
  const Value old_mouse = call("SETMOUSE", true);
  // Lets events go to the object named as their source; without it the sink would not get the
  // second event posted below.
  set_setting(set_id::events_to_source, L(true));
  // Heading and separator take rows 0 and 1, so row 4 shows record 3, and the Down posted later
  // leads to record 4.
  call("POSTAPPEVENT", 1048583, Value::array({N(4), N(0)}), NIL(), sink);  // the third data row
  call("POSTAPPEVENT", 1048598, NIL(), NIL(), sink);
  call("POSTAPPEVENT", 65576);  // Down
  call("POSTAPPEVENT", 27);
  EXPECT_TRUE(call("DBEDIT", 0, 0, 5, 30).is_nil());
  EXPECT_EQ(recno(), 4);
  EXPECT_EQ(g_sink_calls, 1);
  // The setting, the mouse, the window and the class reach beyond this test, so all four are put
  // back.
  set_setting(set_id::events_to_source, L(false));
  call("SETMOUSE", old_mouse);
  screen::set_app_window(old_window);
  forget_class("BrowseTestSink");
}

TEST_F(BrowseTest, BrowseMovesToAClickedCellAndBeepsAtAClickInAppendMode) {
  if (!find_function("POSTAPPEVENT")) GTEST_SKIP() << "no application events";
  people(3);
  const Value window = send(class_function("BrowseTestSink", define_sink), "New");
  const Value old_window = screen::set_app_window(window);
  const Value old_mouse = call("SETMOUSE", true);
  // Sounds are collected across calls, so earlier ones are dropped before the counts below.
  screen::clear_sounds();
  // Data rows start on screen row 4; the second column starts at column 6.
  call("POSTAPPEVENT", 1048583, Value::array({N(5), N(6)}), NIL(), window);
  call("POSTAPPEVENT", 27);
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  // Row 5 is the second data row, which holds record 2. The frame, four characters of NAME and one
  // separator put QTY at column 6.
  EXPECT_EQ(recno(), 2);
  EXPECT_TRUE(screen::sounds().empty());
  call("DBCLOSEAREA");
  make_table("empty", structure({field("NAME", "C", 4)}), {});
  call("POSTAPPEVENT", 1048583, Value::array({N(4), N(1)}), NIL(), window);
  call("POSTAPPEVENT", 27);
  EXPECT_TRUE(call("BROWSE", 0, 0, 8, 30).as_log());
  // The empty table opens in append mode, where the click gives one beep and adds no record.
  ASSERT_EQ(screen::sounds().size(), 1u);
  EXPECT_EQ(screen::sounds()[0].frequency, 1000);
  EXPECT_EQ(call("LASTREC").as_int(), 0);
  call("SETMOUSE", old_mouse);
  screen::set_app_window(old_window);
  forget_class("BrowseTestSink");
}

}  // namespace
}  // namespace cvn::testing
