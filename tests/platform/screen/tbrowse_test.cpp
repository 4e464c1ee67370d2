// TBrowse and TBColumn over an array-backed data source: what the screen shows,
// cursor movement, hitTop/hitBottom, frozen columns and colours.
#include "platform/screen/tbrowse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/keys.h"

namespace cvn::screen {
namespace {

using cvn::testing::RuntimeTest;

struct Source {
  std::vector<std::vector<std::string>> rows;
  int pos = 0;  // 0-based current row
  int skips = 0;    // skip block calls
  int stepped = 0;  // rows moved by them
  int reads = 0;    // column blocks evaluated
  void count_from_here() { skips = stepped = reads = 0; }
};

class TBrowseTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    reset_screen();
    register_tbrowse_functions();
  }

  // A browse over rows top..bottom, left..right with one column per field.
  Value make(std::shared_ptr<Source> src, int top, int left, int bottom, int right, int fields) {
    Value b = send(tbrowse_class(), "New", top, left, bottom, right);
    put(b, "skipBlock", make_block([src](Call& c) {
          const int want = static_cast<int>(c.arg(1).as_int());
          ++src->skips;
          const int size = static_cast<int>(src->rows.size());
          const int target = std::clamp(src->pos + want, 0, std::max(0, size - 1));
          const int moved = target - src->pos;
          src->pos = target;
          src->stepped += std::abs(moved);
          return Value::integer(moved);
        }));
    put(b, "goTopBlock", make_block([src](Call&) { src->pos = 0; return Value(); }));
    put(b, "goBottomBlock", make_block([src](Call&) {
          src->pos = std::max(0, static_cast<int>(src->rows.size()) - 1);
          return Value();
        }));
    for (int f = 0; f < fields; ++f) {
      Value col = send(tbcolumn_class(), "New", "F" + std::to_string(f + 1), make_block([src, f](Call&) {
                         ++src->reads;
                         return Value::str(src->rows[src->pos][f]);
                       }));
      send(b, "addColumn", col);
    }
    return b;
  }

  static std::shared_ptr<Source> numbered(int n, int fields = 2) {
    auto s = std::make_shared<Source>();
    for (int i = 1; i <= n; ++i) {
      std::vector<std::string> row;
      for (int f = 0; f < fields; ++f) row.push_back(std::string(1, static_cast<char>('a' + f)) + std::to_string(i));
      s->rows.push_back(row);
    }
    return s;
  }

  static std::string row(int r) {
    std::string t = text_screen().row_text(r);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
  static int num(const Value& b, std::string_view m) { return static_cast<int>(get(b, m).as_int()); }
};

TEST_F(TBrowseTest, StabilizeDrawsEverythingAtOnceUnlessInputWaits) {
  auto src = numbered(10);
  Value b = make(src, 2, 0, 7, 20, 2);
  put(b, "headSep", Value::str("-"));
  EXPECT_TRUE(send(b, "stabilize").as_log());  // nothing waits: one call draws every row
  EXPECT_TRUE(get(b, "stable").as_log());
  EXPECT_EQ(row(2), "F1 F2");
  EXPECT_EQ(row(3), "-----");
  EXPECT_EQ(row(4), "a1 b1");
  EXPECT_EQ(row(7), "a4 b4");
  EXPECT_EQ(num(b, "rowCount"), 4);
  EXPECT_EQ(num(b, "colCount"), 2);
  EXPECT_EQ(src->pos, 0);  // drawing leaves the source on the cursor row
  // The current cell in the enhanced colour, the cursor at its start.
  EXPECT_EQ(text_screen().cell(4, 0).attr, 0x70);
  EXPECT_EQ(text_screen().cell(4, 3).attr, 0x07);
  EXPECT_EQ(text_screen().row(), 4);
  EXPECT_EQ(text_screen().col(), 0);

  // A key waiting: one row per call, the source back on the cursor row after each.
  set_scripted_keys({'x'});
  send(b, "refreshAll");
  int steps = 1;
  while (!send(b, "stabilize").as_log()) {
    ++steps;
    EXPECT_EQ(src->pos, 0);
  }
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(row(7), "a4 b4");
  // A scripted pause is no key waiting: the browse settles in one call.
  testing::script_keys("{Idle}x");
  send(b, "refreshAll");
  EXPECT_TRUE(send(b, "stabilize").as_log());
  EXPECT_EQ(next_key(), 0);  // the pause is still there for the program's own look
  reset_keyboard();
}

TEST_F(TBrowseTest, RowMovementScrollsAndSetsHitFlags) {
  auto src = numbered(6);
  Value b = make(src, 0, 0, 2, 20, 1);  // heading + 2 data rows
  send(b, "forceStable");
  ASSERT_EQ(num(b, "rowCount"), 2);
  send(b, "up");
  EXPECT_TRUE(get(b, "hitTop").as_log());
  send(b, "down");
  EXPECT_FALSE(get(b, "hitTop").as_log());
  send(b, "down");
  send(b, "forceStable");
  EXPECT_EQ(num(b, "rowPos"), 2);
  EXPECT_EQ(row(1), "a2");
  EXPECT_EQ(row(2), "a3");
  EXPECT_EQ(src->pos, 2);
  send(b, "pageDown");
  send(b, "forceStable");
  EXPECT_EQ(row(2), "a5");
  send(b, "goBottom");
  send(b, "forceStable");
  EXPECT_EQ(row(1), "a5");
  EXPECT_EQ(row(2), "a6");
  send(b, "down");
  EXPECT_TRUE(get(b, "hitBottom").as_log());
  send(b, "goTop");
  send(b, "forceStable");
  EXPECT_EQ(num(b, "rowPos"), 1);
  EXPECT_EQ(row(1), "a1");
  EXPECT_EQ(src->pos, 0);
}

TEST_F(TBrowseTest, FewerRowsThanTheWindowLeaveBlankRowsAndPageDownStopsOnTheLast) {
  auto src = numbered(3);
  Value b = make(src, 0, 0, 6, 20, 1);
  send(b, "forceStable");
  EXPECT_EQ(row(3), "a3");
  EXPECT_EQ(row(4), "");
  send(b, "pageDown");
  send(b, "forceStable");
  EXPECT_EQ(num(b, "rowPos"), 3);
  EXPECT_EQ(src->pos, 2);
  EXPECT_EQ(row(1), "a1");
}

TEST_F(TBrowseTest, AKeyCostsWhatChanged) {
  auto src = numbered(100);
  Value b = make(src, 0, 0, 10, 20, 2);  // heading + 10 data rows
  for (int c = 1; c <= 2; ++c) put(send(b, "getColumn", c), "width", Value::integer(3));
  send(b, "configure");
  send(b, "forceStable");
  for (int i = 0; i < 9; ++i) send(b, "down");
  send(b, "forceStable");
  ASSERT_EQ(num(b, "rowPos"), 10);
  struct Case {
    const char* message;
    int skips, stepped, reads;  // at most
    const char* top;            // the first data row afterwards
  };
  const Case cases[] = {
      {"down", 1, 1, 2, "a2  b2"},  // scrolls: one skip, the new row read
      {"up", 1, 1, 0, "a2  b2"},    // inside the window: both rows painted from what was read
      {"right", 0, 0, 0, "a2  b2"},
      {"left", 0, 0, 0, "a2  b2"},
      // Every row read again: the window re-anchored around the current record
      // (back to the top row, forward to the last), then the rows in order, one
      // skip between neighbours, and back to the cursor row.
      {"refreshAll", 13, 40, 20, "a2  b2"},
      {"pageDown", 14, 50, 20, "a12 b12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    src->count_from_here();
    send(b, c.message);
    send(b, "forceStable");
    EXPECT_LE(src->skips, c.skips);
    EXPECT_LE(src->stepped, c.stepped);
    EXPECT_LE(src->reads, c.reads);
    EXPECT_EQ(row(1), c.top) << text_screen().text();
  }
  EXPECT_EQ(row(9), "a20 b20");
  EXPECT_EQ(src->pos, 19);  // on the cursor row
  EXPECT_EQ(num(b, "rowPos"), 9);
}

TEST_F(TBrowseTest, TheWindowStaysFullWhileRecordsExistAboveOrBelow) {
  auto src = numbered(25, 1);
  Value b = make(src, 0, 0, 10, 20, 1);  // 10 data rows
  put(send(b, "getColumn", 1), "width", Value::integer(3));
  send(b, "configure");
  send(b, "forceStable");
  // A page move near the end shows the last page, the cursor on its record.
  send(b, "pageDown");
  send(b, "forceStable");
  send(b, "pageDown");
  send(b, "forceStable");
  EXPECT_EQ(src->pos, 20);
  EXPECT_EQ(row(1), "a16");
  EXPECT_EQ(row(10), "a25");
  EXPECT_EQ(num(b, "rowPos"), 6);
  // The current record moves to the end of the order (an edited index key).
  send(b, "goTop");
  send(b, "down");
  send(b, "down");
  send(b, "forceStable");
  ASSERT_EQ(src->pos, 2);
  std::vector<std::string> moved = src->rows[2];
  moved[0] = "z3";
  src->rows.erase(src->rows.begin() + 2);
  src->rows.push_back(moved);
  src->pos = 24;
  send(b, "refreshAll");
  send(b, "forceStable");
  EXPECT_EQ(row(10), "z3");
  EXPECT_EQ(row(1), "a17");
  EXPECT_EQ(num(b, "rowPos"), 10);
  EXPECT_EQ(src->pos, 24);
  // A page up near the top shows the first page.
  send(b, "goTop");
  send(b, "forceStable");
  for (int i = 0; i < 14; ++i) send(b, "down");
  send(b, "forceStable");
  ASSERT_EQ(row(1), "a7");  // a3 moved to the end
  send(b, "pageUp");
  send(b, "forceStable");
  EXPECT_EQ(row(1), "a1");
  EXPECT_EQ(row(10), "a11");
  EXPECT_EQ(src->pos, 4);
  EXPECT_EQ(num(b, "rowPos"), 5);
}

TEST_F(TBrowseTest, FrozenColumnStaysWhileOthersPan) {
  auto src = numbered(2, 5);
  Value b = make(src, 0, 0, 3, 8, 5);  // room for three two-wide columns with blanks
  put(b, "freeze", Value::integer(1));
  send(b, "forceStable");
  EXPECT_EQ(row(1), "a1 b1 c1");
  for (int i = 0; i < 4; ++i) send(b, "right");
  send(b, "forceStable");
  EXPECT_EQ(num(b, "colPos"), 5);
  EXPECT_EQ(row(0), "F1 F4 F5");
  EXPECT_EQ(row(1), "a1 d1 e1");
  EXPECT_EQ(num(b, "leftVisible"), 4);
  EXPECT_EQ(num(b, "rightVisible"), 5);
  send(b, "right");  // already in the last column
  EXPECT_EQ(num(b, "colPos"), 5);
  send(b, "panHome");
  EXPECT_EQ(num(b, "leftVisible"), 2);
  send(b, "forceStable");
  EXPECT_EQ(num(b, "leftVisible"), 2);
  EXPECT_EQ(num(b, "colPos"), 1);
  EXPECT_EQ(row(1), "a1 b1 c1");
  Value area = send(b, "viewArea");
  ASSERT_EQ(area.len(), 5u);
  EXPECT_EQ(area.as_array()->items[0].as_int(), 1);
  EXPECT_EQ(area.as_array()->items[2].as_int(), 3);
  EXPECT_EQ(area.as_array()->items[4].as_int(), 2);
  EXPECT_EQ(send(b, "firstScrCol").as_int(), 3);
}

TEST_F(TBrowseTest, TheHighlightFollowsTheCursorAndLeavesNoCellBehind) {
  auto src = numbered(10);
  Value b = make(src, 0, 0, 5, 20, 2);  // heading + 5 data rows, columns at 0 and 3
  send(b, "forceStable");
  struct Move {
    const char* message;
    int row, col;  // the screen cell that holds the highlight afterwards
  };
  const Move moves[] = {{"down", 2, 0}, {"down", 3, 0}, {"right", 3, 3}, {"up", 2, 3}, {"left", 2, 0}, {"home", 2, 0}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.message);
    send(b, m.message);
    send(b, "forceStable");
    for (int r = 1; r <= 5; ++r)
      for (int c : {0, 3}) {
        const uint8_t want = r == m.row && c == m.col ? 0x70 : 0x07;
        EXPECT_EQ(text_screen().cell(r, c).attr, want) << "row " << r << " column " << c;
      }
  }
}

TEST_F(TBrowseTest, ColoursFromColorSpecColorBlockAndColorRect) {
  auto src = numbered(3);
  Value b = make(src, 0, 0, 3, 10, 2);
  put(b, "colorSpec", Value::str("W/B,GR+/R,N/W"));
  Value col2 = send(b, "getColumn", 2);
  put(col2, "colorBlock", make_block([](Call& c) {
        return c.arg(1).as_str() == "b2" ? Value::array({Value::integer(3), Value::integer(2)}) : Value();
      }));
  send(b, "forceStable");
  TextScreen& s = text_screen();
  EXPECT_EQ(s.cell(1, 0).attr, 0x4E);  // current cell: GR+/R
  EXPECT_EQ(s.cell(2, 0).attr, 0x17);  // W/B
  EXPECT_EQ(s.cell(2, 3).attr, 0x70);  // colour block: N/W
  EXPECT_EQ(s.cell(3, 3).attr, 0x17);
  send(b, "colorRect", Value::array({Value::integer(3), Value::integer(1), Value::integer(3), Value::integer(2)}),
       Value::array({Value::integer(2), Value::integer(2)}));
  send(b, "forceStable");
  EXPECT_EQ(s.cell(3, 0).attr, 0x4E);
  EXPECT_EQ(s.cell(3, 3).attr, 0x4E);
  send(b, "deHilite");
  EXPECT_EQ(s.cell(1, 0).attr, 0x17);
}

TEST_F(TBrowseTest, PictureAndWidthFormatCellsAndBadArgumentsRaise) {
  auto src = numbered(2);
  Value b = make(src, 0, 0, 2, 20, 1);
  Value col = send(b, "getColumn", 1);
  put(col, "picture", Value::str("@!"));
  put(col, "width", Value::integer(5));
  send(b, "forceStable");
  EXPECT_EQ(send(b, "colWidth", 1).as_int(), 5);
  EXPECT_EQ(row(1), "A1");
  EXPECT_EQ(errors().count(), 0u);
  send(b, "addColumn", Value::integer(3));
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_TRUE(send(b, "getColumn", 9).is_nil());
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_EQ(num(b, "colCount"), 1);
}

TEST_F(TBrowseTest, MultiLineHeadingsFootingsSeparatorsAndColumnEdits) {
  auto src = numbered(5, 3);
  Value b = make(src, 0, 0, 7, 20, 2);
  put(send(b, "getColumn", 1), "heading", Value::str("Top;F1"));
  put(send(b, "getColumn", 2), "footing", Value::str("sum"));
  put(send(b, "getColumn", 2), "colSep", Value::str("|"));
  put(b, "footSep", Value::str("="));
  send(b, "configure");
  send(b, "forceStable");
  EXPECT_EQ(row(0), "Top");
  EXPECT_EQ(row(1), "F1  F2");  // headings keep blanks between columns
  EXPECT_EQ(row(2), "a1 |b1");
  EXPECT_EQ(row(5), "a4 |b4");
  EXPECT_EQ(row(6), "=======");
  EXPECT_EQ(row(7), "    sum");
  EXPECT_EQ(num(b, "rowCount"), 4);
  Value third = send(tbcolumn_class(), "New", "F3", make_block([src](Call&) { return Value::str(src->rows[src->pos][2]); }));
  send(b, "insColumn", 1, third);
  send(b, "configure");
  send(b, "forceStable");
  EXPECT_EQ(row(2), "c1 a1 |b1");
  Value old = send(b, "delColumn", 2);
  EXPECT_EQ(get(old, "heading").as_str(), "Top;F1");
  send(b, "configure");
  send(b, "forceStable");
  EXPECT_EQ(row(0), "F3 F2");  // one heading line now
  EXPECT_EQ(row(1), "c1|b1");
  EXPECT_EQ(num(b, "colCount"), 2);
  // New data: refreshAll reads every row again.
  src->rows[1][2] = "zz";
  send(b, "refreshAll");
  send(b, "forceStable");
  EXPECT_EQ(row(2), "zz|b2");
}

TEST_F(TBrowseTest, OddSourcesAndCornersDrawWithoutFault) {
  // No columns, no blocks, a skip block that answers text, corners far outside.
  Value bare = send(tbrowse_class(), "New");
  EXPECT_EQ(get(bare, "nBottom").as_int(), text_screen().max_row());
  send(bare, "forceStable");
  send(bare, "down");
  send(bare, "panEnd");
  EXPECT_TRUE(send(bare, "stabilize").as_log());
  Value odd = send(tbrowse_class(), "New", -5, -9, 99999999, 77777777);
  put(odd, "skipBlock", make_block([](Call&) { return Value::str("x"); }));
  send(odd, "addColumn", send(tbcolumn_class(), "New", "H", make_block([](Call&) { return Value::integer(42); })));
  send(odd, "forceStable");
  send(odd, "pageDown");
  EXPECT_TRUE(get(odd, "hitBottom").as_log());
  send(odd, "forceStable");
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::screen
