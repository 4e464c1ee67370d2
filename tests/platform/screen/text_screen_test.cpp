// The text-screen model: cells, clipping, console output, scrolling, boxes, saving
// and restoring, batching and what the backend is sent.
#include "platform/screen/text_screen.h"

#include <thread>
#include <tuple>

#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

// Everything the model tells a backend, in a form a test can compare.
struct RecordingBackend : ScreenBackend {
  // One run of neighbouring cells on one row; col is where the run starts.
  struct Draw {
    int row, col;
    std::string bytes;
  };
  void resize(int r, int c) override { ++resizes; rows = r; cols = c; }
  // Characters only: the attribute is dropped, so a change of colour alone is recorded as a draw
  // with the same bytes. Copying them keeps the record independent of the caller's cells.
  void draw(int row, int col, std::span<const Cell> cells) override {
    std::string b;
    for (const Cell& c : cells) b += static_cast<char>(c.ch);
    draws.push_back({row, col, b});
  }
  void cursor(int r, int c, int shape, bool visible) override { cursors.emplace_back(r, c, shape, visible); }
  void present() override { ++presents; }
  void bell() override { ++bells; }
  // Notes how many draws had arrived when the notice came, so a test can check the order of the
  // notice and the drawing that caused it.
  void screen_in_use() override {
    ++uses;
    draws_before_use = draws.size();
  }
  // Starts a fresh count after the full repaint that attaching a backend causes. The size, uses
  // and draws_before_use survive, so the in-use notices add up over the life of the recorder.
  void clear() { draws.clear(); cursors.clear(); presents = resizes = bells = 0; }
  int rows = 0, cols = 0, resizes = 0, presents = 0, bells = 0, uses = 0;
  size_t draws_before_use = 0;
  std::vector<Draw> draws;
  std::vector<std::tuple<int, int, int, bool>> cursors;
};

// Works on the one screen that text_screen() answers, so its state would carry over from test to
// test. SetUp resets it, and a test that needs a small screen resizes it afterwards.
class TextScreenTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    reset_screen();
  }
  // The backend is detached before the reset, so the recorder of a finished test is not sent the
  // reset screen.
  void TearDown() override {
    screen().set_backend(nullptr);
    reset_screen();
    RuntimeTest::TearDown();
  }
  TextScreen& screen() { return text_screen(); }
  // The rows of a small screen, untrimmed.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int r = 0; r < screen().rows(); ++r) out.push_back(screen().row_text(r));
    return out;
  }
  // Fills a small screen row by row with the letters from 'a'.
  void letters(int rows, int cols) {
    // The assertion leaves only this helper, not the calling test. The letters run on across rows:
    // 4 by 4 gives a to p, while 8 by 10 needs 80 values and runs past 'z' to byte 176, still a
    // different character in each cell.
    ASSERT_TRUE(screen().resize(rows, cols));
    char ch = 'a';
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) screen().put(r, c, Cell{static_cast<uint8_t>(ch++), 0x07});
  }
};

using Rows = std::vector<std::string>;

TEST_F(TextScreenTest, StartsBlankAt25By80) {
  EXPECT_EQ(screen().rows(), 25);
  EXPECT_EQ(screen().cols(), 80);
  EXPECT_EQ(screen().max_row(), 24);
  EXPECT_EQ(screen().max_col(), 79);
  EXPECT_EQ(screen().cell(24, 79), (Cell{' ', 0x07}));
  // Trailing blanks are trimmed but each row keeps its line end, so a blank screen is 25 line
  // feeds.
  EXPECT_EQ(screen_text(), std::string(25, '\n'));
}

TEST_F(TextScreenTest, WriteIsCutAtTheEdgesAndAnswersTheNextColumn) {
  ASSERT_TRUE(screen().resize(3, 6));
  // next is the starting column plus the full text length, held between 0 and the width, whether
  // or not anything was drawn. "wxyz" at column 4 gives 8, cut to 6; at -2 it gives 2; "abc" at -9
  // gives -6, raised to 0. A row outside the screen changes nothing in this sum.
  struct Case {
    int row, col;
    std::string text;
    Rows want;
    int next;
  };
  // The last case shows the difference from write_tty: carriage return and line feed are stored as
  // cells and take one column each.
  const Case cases[] = {
      {0, 0, "abc", {"abc   ", "      ", "      "}, 3},
      {1, 4, "wxyz", {"      ", "    wx", "      "}, 6},    // tail cut, column stops at the edge
      {2, -2, "wxyz", {"      ", "      ", "yz    "}, 2},   // head cut
      {-1, 0, "abc", {"      ", "      ", "      "}, 3},    // rows outside: nothing
      {3, 0, "abc", {"      ", "      ", "      "}, 3},
      {0, 6, "abc", {"      ", "      ", "      "}, 6},
      {0, -9, "abc", {"      ", "      ", "      "}, 0},
      {0, 0, std::string("\x01\r\n\xC4", 4), {std::string("\x01\r\n\xC4  ", 6), "      ", "      "}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
    // The screen is not reset between cases, so the fill removes the previous text and its colour.
    screen().fill(Rect{0, 0, 2, 5}, Cell{' ', 0x07});
    EXPECT_EQ(screen().write(c.row, c.col, c.text, 0x1E), c.next);
    EXPECT_EQ(rows(), c.want);
  }
  // Only column 1 is overwritten, so its neighbour shows that a write leaves the colour of other
  // cells alone.
  screen().write(0, 1, "q", 0x4F);
  EXPECT_EQ(screen().cell(0, 1), (Cell{'q', 0x4F}));
  EXPECT_EQ(screen().cell(0, 0).attr, 0x1E);  // left from the last case
  // Reading outside the screen is allowed and answers a default blank; column 6 is the first one
  // outside a width of 6.
  EXPECT_EQ(screen().cell(-1, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(screen().cell(0, 6), (Cell{' ', 0x07}));
}

TEST_F(TextScreenTest, WriteTtyControlsWrapsAndScrolls) {
  struct Case {
    const char* name;
    std::string bytes;
    Rows want;
    int row, col;
    long bells;
  };
  // The wrap is deferred: after "abcde" the column is 5, one past the edge, and the row advances
  // only when another glyph arrives. A line feed at that point therefore makes no extra blank
  // line, and a backspace goes to column 4 and lets X replace the e. With 17 letters, 15 fill the
  // screen, then p wraps and scrolls, leaving "fghij", "klmno" and "pq".
  const Case cases[] = {
      {"plain", "abc", {"abc  ", "     ", "     "}, 0, 3, 0},
      {"line feed starts the next line", "ab\ncd", {"ab   ", "cd   ", "     "}, 1, 2, 0},
      {"carriage return", "abc\rX", {"Xbc  ", "     ", "     "}, 0, 1, 0},
      {"backspace does not erase", "abc\b\bX", {"aXc  ", "     ", "     "}, 0, 2, 0},
      {"backspace stops at column 0", "\b\bX", {"X    ", "     ", "     "}, 0, 1, 0},
      {"bell is no cell", "a\ab\a", {"ab   ", "     ", "     "}, 0, 2, 2},
      {"full row waits at the edge", "abcde", {"abcde", "     ", "     "}, 0, 5, 0},
      {"no blank line after a full row", "abcde\nf", {"abcde", "f    ", "     "}, 1, 1, 0},
      {"wraps at the edge", "abcdefg", {"abcde", "fg   ", "     "}, 1, 2, 0},
      {"backspace from past the edge", "abcde\bX", {"abcdX", "     ", "     "}, 0, 5, 0},
      {"scrolls at the bottom", "1\n2\n3\n4", {"2    ", "3    ", "4    "}, 2, 1, 0},
      {"wrap at the bottom scrolls", "abcdefghijklmnopq", {"fghij", "klmno", "pq   "}, 2, 2, 0},
      {"other control bytes are glyphs", "\t\x1b", {"\t\x1b   ", "     ", "     "}, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Contents, cursor and bell count all add up over calls, so each case needs the reset. It also
    // brings back the default size, which is why the resize follows it.
    reset_screen();
    ASSERT_TRUE(screen().resize(3, 5));
    screen().write_tty(c.bytes, 0x1E);
    EXPECT_EQ(rows(), c.want);
    EXPECT_EQ(screen().row(), c.row);
    EXPECT_EQ(screen().col(), c.col);
    EXPECT_EQ(screen().bells(), c.bells);
  }
}

TEST_F(TextScreenTest, WriteTtyUsesTheColourForTextAndScrolledInLines) {
  ASSERT_TRUE(screen().resize(2, 4));
  // The second line feed comes on the bottom row, so "ab" scrolls off, "cd" moves to row 0 and a
  // fresh row enters below with the cursor at its start.
  screen().write_tty("ab\ncd\n", 0x1E);
  EXPECT_EQ(rows(), (Rows{"cd  ", "    "}));
  EXPECT_EQ(screen().cell(0, 0).attr, 0x1E);
  EXPECT_EQ(screen().cell(1, 3).attr, 0x1E);  // the new line came in the same colour
  EXPECT_EQ(screen().cell(0, 3).attr, 0x07);  // the old line's blank stays as it was
  // Without a colour argument write_tty takes the standard colour. GR+ is 14 and B is 1, which
  // gives 0x1E.
  ASSERT_TRUE(set_colors("GR+/B"));
  screen().write_tty("x");
  EXPECT_EQ(screen().cell(1, 0), (Cell{'x', 0x1E}));
}

TEST_F(TextScreenTest, ScrollMovesTheRegionAndBlanksWhatIsVacated) {
  struct Case {
    const char* name;
    // Corners are top, left, bottom, right, and all four belong to the region.
    Rect r;
    // Positive v moves the contents up and positive h moves them left; negative values go the
    // other way. With 1 and 1 the f at row 1, column 1 lands at 0,0. Both zero, or a distance as
    // large as the region, clears it. The region is clipped first: {-5, 2, 9, 9} on this screen
    // becomes rows 0 to 3, columns 2 to 3, so v = 2 brings "kl" and "op" to the top.
    int v, h;
    Rows want;
  };
  // a b c d / e f g h / i j k l / m n o p
  const Case cases[] = {
      {"up", {0, 0, 3, 3}, 1, 0, {"efgh", "ijkl", "mnop", "    "}},
      {"down", {0, 0, 3, 3}, -1, 0, {"    ", "abcd", "efgh", "ijkl"}},
      {"left", {0, 0, 3, 3}, 0, 1, {"bcd ", "fgh ", "jkl ", "nop "}},
      {"right", {0, 0, 3, 3}, 0, -2, {"  ab", "  ef", "  ij", "  mn"}},
      {"diagonal", {0, 0, 3, 3}, 1, 1, {"fgh ", "jkl ", "nop ", "    "}},
      {"zero clears", {1, 1, 2, 2}, 0, 0, {"abcd", "e  h", "i  l", "mnop"}},
      {"as many rows as the region clears", {0, 0, 1, 3}, 2, 0, {"    ", "    ", "ijkl", "mnop"}},
      {"beyond the region clears", {0, 0, 3, 1}, 0, -7, {"  cd", "  gh", "  kl", "  op"}},
      {"inner region", {1, 1, 3, 2}, 1, 0, {"abcd", "ejkh", "inol", "m  p"}},
      {"clipped region", {-5, 2, 9, 9}, 2, 0, {"abkl", "efop", "ij  ", "mn  "}},
      {"empty region", {2, 2, 1, 3}, 1, 0, {"abcd", "efgh", "ijkl", "mnop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A scroll destroys what it pushes out, so each case starts from fresh letters.
    letters(4, 4);
    screen().scroll(c.r, c.v, c.h, 0x1E);
    EXPECT_EQ(rows(), c.want);
  }
  letters(4, 4);
  // The colour passed in goes to the vacated row only; the m that moved up keeps its own
  // attribute.
  screen().scroll(Rect{0, 0, 3, 3}, 1, 0, 0x1E);
  EXPECT_EQ(screen().cell(3, 0).attr, 0x1E);
  EXPECT_EQ(screen().cell(2, 0), (Cell{'m', 0x07}));
}

TEST_F(TextScreenTest, ClearUsesTheStandardColourAndHomesTheCursor) {
  // W+ is 15 and B is 1, so the cleared cells must carry 0x1F, not the default 0x07.
  ASSERT_TRUE(set_colors("W+/B"));
  screen().write(3, 3, "abc", 0x07);
  // Moved away from the corner first, otherwise the check for homing would pass without any move.
  screen().set_pos(5, 5);
  screen().clear();
  EXPECT_EQ(screen().cell(3, 3), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen().cell(24, 79), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen().row(), 0);
  EXPECT_EQ(screen().col(), 0);
}

TEST_F(TextScreenTest, BoxFrames) {
  struct Case {
    const char* name;
    Rect r;
    // Eight pieces run clockwise from the top left corner: corner, top, corner, right, corner,
    // bottom, corner, left. A ninth byte fills the inside; without it the inside is left as it
    // was.
    std::string frame;
    Rows want;
  };
  const std::string single(kFrameSingle), dbl(kFrameDouble);
  // When top and bottom fall on the same row the bottom pieces win, so "12345678" on one row shows
  // 765. Clipping does not move the edges: pieces are chosen from the full rectangle, so {3, 4, 9,
  // 9} shows only its top and left sides, and {-1, -1, 1, 1} only its right and bottom ones.
  const Case cases[] = {
      {"single", {0, 0, 3, 4}, single,
       {"\xDA\xC4\xC4\xC4\xBF.", "\xB3...\xB3.", "\xB3...\xB3.", "\xC0\xC4\xC4\xC4\xD9.", "......"}},
      {"double", {1, 1, 3, 3}, dbl,
       {"......", ".\xC9\xCD\xBB..", ".\xBA.\xBA..", ".\xC8\xCD\xBC..", "......"}},
      {"eight pieces in order", {0, 0, 2, 2}, "12345678", {"123...", "8.4...", "765...", "......", "......"}},
      {"a ninth fills", {0, 0, 2, 3}, "+-+|+-+| ", {"+--+..", "|  |..", "+--+..", "......", "......"}},
      {"a short frame repeats its last byte", {0, 0, 1, 1}, "#", {"##....", "##....", "......", "......", "......"}},
      {"empty means single", {0, 0, 1, 1}, "", {"\xDA\xBF....", "\xC0\xD9....", "......", "......", "......"}},
      {"one row", {1, 0, 1, 2}, "12345678", {"......", "765...", "......", "......", "......"}},
      {"clipped", {3, 4, 9, 9}, "12345678", {"......", "......", "......", "....12", "....8."}},
      {"clipped above and left", {-1, -1, 1, 1}, "12345678", {".4....", "65....", "......", "......", "......"}},
      {"upside down draws nothing", {3, 0, 1, 2}, "12345678", {"......", "......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(screen().resize(5, 6));
    // Dots instead of blanks, so that a cell filled with a blank differs from one that was not
    // touched.
    screen().fill(Rect{0, 0, 4, 5}, Cell{'.', 0x07});
    screen().box(c.r, c.frame, 0x1E);
    EXPECT_EQ(rows(), c.want);
  }
  screen().fill(Rect{0, 0, 4, 5}, Cell{'.', 0x07});
  screen().box(Rect{1, 1, 3, 4}, single, 0x1E);
  EXPECT_EQ(screen().cell(1, 1).attr, 0x1E);
  EXPECT_EQ(screen().cell(2, 2), (Cell{'.', 0x07}));  // no fill: the inside is kept
  // The box leaves the cursor one row and one column inside its top left corner: 1 + 1 for both
  // here.
  EXPECT_EQ(screen().row(), 2);
  EXPECT_EQ(screen().col(), 2);
}

TEST_F(TextScreenTest, SaveAndRestore) {
  letters(3, 4);  // abcd efgh ijkl
  screen().put(1, 1, Cell{'F', 0x4E});
  // Two bytes per cell, character then attribute, row by row: 3 rows of 4 cells make 24 bytes.
  const std::string all = screen().save(Rect{0, 0, 2, 3});
  ASSERT_EQ(all.size(), 24u);
  // Row 1, column 1 is cell 1 * 4 + 1 = 5, so its pair starts at byte 10.
  EXPECT_EQ(all.substr(10, 2), std::string("F\x4E"));

  const std::string part = screen().save(Rect{1, 1, 2, 2});
  EXPECT_EQ(part, std::string("F\x4Eg\x07j\x07k\x07", 8));
  // Clipped the same way on both sides, a rectangle reaching outside round-trips.
  const std::string wide = screen().save(Rect{-3, 2, 7, 99});
  // The rectangle is cut to rows 0 to 2 and columns 2 to 3 before saving, and the string holds
  // just those six cells.
  EXPECT_EQ(wide.size(), 3u * 2u * 2u);
  // An upside-down rectangle and one wholly below the screen both save as an empty string.
  EXPECT_EQ(screen().save(Rect{2, 2, 1, 3}), "");
  EXPECT_EQ(screen().save(Rect{5, 0, 9, 3}), "");

  screen().fill(Rect{0, 0, 2, 3}, Cell{' ', 0x07});
  screen().restore(Rect{-3, 2, 7, 99}, wide);
  EXPECT_EQ(rows(), (Rows{"  cd", "  gh", "  kl"}));
  screen().restore(Rect{0, 0, 2, 3}, all);
  EXPECT_EQ(screen().save(Rect{0, 0, 2, 3}), all);

  // Elsewhere, the block keeps its own width; a short or odd string restores what it covers.
  screen().restore(Rect{0, 0, 1, 1}, part);
  // Saved from 1,1 and restored at 0,0: the first two cells, F and g, go to row 0 and the next
  // two, j and k, to row 1.
  EXPECT_EQ(rows(), (Rows{"Fgcd", "jkgh", "ijkl"}));
  EXPECT_EQ(screen().cell(0, 0).attr, 0x4E);
  // Five bytes hold two whole cells, X with attribute 'x' and Y with attribute 'y'. The lone Z has
  // no attribute byte and is dropped, and the rest of the row stays.
  screen().restore(Rect{2, 0, 2, 3}, std::string("XxYyZ", 5));
  EXPECT_EQ(rows()[2], "XYkl");
  EXPECT_EQ(screen().cell(2, 0).attr, 'x');
}

TEST_F(TextScreenTest, CursorIsClampedToTheScreenAndOnePastTheRightEdge) {
  struct Case {
    int r, c, want_r, want_c;
  };
  // The row stops at 24 but the column may be 80, one past the last cell, because that is where
  // output that fills a row leaves the cursor.
  const Case cases[] = {{3, 7, 3, 7}, {-4, -1, 0, 0}, {99, 99, 24, 80}, {24, 80, 24, 80}, {24, 81, 24, 80}};
  for (const Case& c : cases) {
    screen().set_pos(c.r, c.c);
    EXPECT_EQ(screen().row(), c.want_r);
    EXPECT_EQ(screen().col(), c.want_c);
  }
  screen().set_pos(0, 78);
  // out writes at the cursor and moves it along. From column 78 only two of the four letters fit,
  // and the column stops at 80.
  screen().out("abcd", 0x07);
  EXPECT_EQ(screen().row_text(0).substr(78), "ab");
  EXPECT_EQ(screen().col(), 80);
  screen().out("zz", 0x07);  // past the edge: cut, nothing wraps
  EXPECT_EQ(screen().row_text(1), std::string(80, ' '));
}

TEST_F(TextScreenTest, ResizeKeepsWhatFits) {
  screen().write(0, 0, "hello", 0x1E);
  screen().write(24, 70, "bottom", 0x07);
  screen().set_pos(24, 79);
  EXPECT_TRUE(screen().resize(10, 3));
  EXPECT_EQ(screen().rows(), 10);
  EXPECT_EQ(screen().row_text(0), "hel");
  EXPECT_EQ(screen().cell(0, 0).attr, 0x1E);
  // The cursor is clamped to the new size by the same rule as set_pos: row 24 becomes 9, and
  // column 79 becomes 3, one past the edge.
  EXPECT_EQ(screen().row(), 9);
  EXPECT_EQ(screen().col(), 3);
  // Each dimension must lie between 1 and its maximum. A refused size answers false and leaves the
  // current size in force.
  const std::pair<int, int> bad[] = {{0, 80}, {25, 0}, {kMaxRows + 1, 80}, {25, kMaxCols + 1}, {-1, -1}};
  for (auto [r, c] : bad) EXPECT_FALSE(screen().resize(r, c));
  EXPECT_EQ(screen().rows(), 10);
  EXPECT_EQ(screen().cols(), 3);
  // Growing again does not bring back what the narrow size cut off: the column after "hel" is a
  // blank.
  EXPECT_TRUE(screen().resize(50, 132));
  EXPECT_EQ(screen().row_text(0).substr(0, 4), "hel ");
}

TEST_F(TextScreenTest, ScreenTextTrimsEachRow) {
  ASSERT_TRUE(screen().resize(3, 6));
  screen().write(0, 1, "ab", 0x07);
  screen().write(2, 0, "a  b", 0x07);
  // Leading and inner blanks stay, trailing ones go, and the blank middle row still gives its line
  // end.
  EXPECT_EQ(screen_text(), " ab\n\na  b\n");
}

TEST_F(TextScreenTest, OnlyChangedCellsReachTheBackend) {
  auto rec = std::make_shared<RecordingBackend>();
  screen().set_backend(rec);
  // A new backend gets the whole screen once.
  EXPECT_EQ(rec->resizes, 1);
  EXPECT_EQ(rec->rows, 25);
  // One full-width run per row, then a single present for all of them.
  EXPECT_EQ(rec->draws.size(), 25u);
  EXPECT_EQ(rec->presents, 1);
  rec->clear();

  screen().write(2, 10, "abcdef", 0x07);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].row, 2);
  EXPECT_EQ(rec->draws[0].col, 10);
  EXPECT_EQ(rec->draws[0].bytes, "abcdef");
  rec->clear();

  // Columns 12 and 15 differ from the "abcdef" already there. The unchanged d and e between them
  // split the change into two runs instead of being sent again.
  screen().write(2, 10, "abXdeY", 0x07);  // two cells differ: two runs
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[0].col, 12);
  EXPECT_EQ(rec->draws[0].bytes, "X");
  EXPECT_EQ(rec->draws[1].col, 15);
  rec->clear();

  screen().write(2, 10, "abXdeY", 0x07);  // nothing differs: nothing is sent
  // Rows 5 and 6 are blank already, so even a fill of 160 cells changes nothing, and without a
  // change no present follows.
  screen().fill(Rect{5, 0, 6, 79}, Cell{' ', 0x07});
  EXPECT_TRUE(rec->draws.empty());
  EXPECT_EQ(rec->presents, 0);

  screen().write(2, 10, "a", 0x70);  // an attribute alone is a change
  EXPECT_EQ(rec->draws.size(), 1u);
  screen().set_pos(4, 4);
  ASSERT_FALSE(rec->cursors.empty());
  EXPECT_EQ(rec->cursors.back(), std::make_tuple(4, 4, 1, true));
  // One for the attribute change and one for the cursor move: a move is presented even when no
  // cell changes.
  EXPECT_EQ(rec->presents, 2);
}

TEST_F(TextScreenTest, BatchesNestAndFlushOnceAtTheOutermostEnd) {
  auto rec = std::make_shared<RecordingBackend>();
  screen().set_backend(rec);
  // write leaves the cursor alone and write_tty starts at it, so column 3 puts "three" directly
  // behind the three letters on row 0.
  screen().set_pos(0, 3);
  rec->clear();
  screen().begin_update();
  screen().write(0, 0, "one", 0x07);
  screen().begin_update();
  EXPECT_EQ(screen().update_depth(), 2);
  screen().write(1, 0, "two", 0x07);
  screen().write_tty("three");
  screen().end_update();
  // Closing the inner batch only lowers the depth from 2 to 1; the backend has still received
  // nothing.
  EXPECT_EQ(rec->presents, 0);
  EXPECT_TRUE(rec->draws.empty());
  screen().write(0, 0, "ONE", 0x07);
  screen().end_update();
  EXPECT_EQ(screen().update_depth(), 0);
  EXPECT_EQ(rec->presents, 1);
  // Intermediate cursor positions are not reported either: write_tty moved it inside the batch,
  // yet the backend hears of it once.
  EXPECT_EQ(rec->cursors.size(), 1u);
  // Row 0 went once, with its final contents.
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_EQ(rec->draws[0].bytes, "ONEthree");
  EXPECT_EQ(rec->draws[1].bytes, "two");

  screen().end_update();  // unbalanced: ignored
  EXPECT_EQ(screen().update_depth(), 0);
  // Had the extra end_update taken the depth below zero, this write might not have been flushed at
  // once.
  screen().write(3, 0, "x", 0x07);
  EXPECT_EQ(rec->presents, 2);
  {
    // The batch lasts as long as the object: the write stays pending inside the braces and is
    // presented when the destructor runs.
    DispBatch batch;
    screen().write(3, 0, "y", 0x07);
    EXPECT_EQ(rec->presents, 2);
  }
  EXPECT_EQ(rec->presents, 3);
}

TEST_F(TextScreenTest, HeadlessBackendMirrorsTheModel) {
  auto headless = std::make_shared<HeadlessBackend>();
  // Attached before the resize, so the new size has to reach the backend as well as the cells.
  screen().set_backend(headless);
  ASSERT_TRUE(screen().resize(6, 9));
  screen().write(0, 0, "hello", 0x1E);
  screen().box(Rect{1, 1, 4, 7}, kFrameDouble, 0x4F);
  screen().scroll(Rect{0, 0, 5, 8}, 1, 0, 0x07);
  screen().write_tty("line\nnext\n\n\n\nlast");
  std::string saved = screen().save(Rect{0, 0, 5, 8});
  // Clearing and restoring in one batch ends with the cells it began with, so the mirror must
  // still match afterwards although the model changed twice in between.
  screen().begin_update();
  screen().clear();
  screen().restore(Rect{0, 0, 5, 8}, saved);
  screen().end_update();
  // Blinking is backend state beside the cells, so it is checked separately below.
  screen().set_blink(false);
  ASSERT_EQ(headless->rows(), 6);
  ASSERT_EQ(headless->cols(), 9);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(headless->cell(r, c), screen().cell(r, c)) << r << "," << c;
  EXPECT_EQ(headless->cursor_row(), screen().row());
  EXPECT_EQ(headless->cursor_col(), screen().col());
  EXPECT_FALSE(headless->blinking());
}

TEST_F(TextScreenTest, AWholeRowScrollMovesTheBackendsCellsAndSendsOnlyWhatDiffers) {
  auto headless = std::make_shared<HeadlessBackend>();
  screen().set_backend(headless);
  letters(8, 10);
  // In one batch: a change not yet sent (row 4, and row 1 outside the region),
  // a scroll of rows 2..6, columns 2..7, and a new bottom row of the region.
  screen().begin_update();
  // The backend has not seen this text when the scroll comes. Moving only the cells it holds would
  // bring old letters to row 2, so the pending change has to move with its row.
  screen().write(4, 3, "XY", 0x1E);
  // Outside the scrolled rows: this change must be neither moved nor lost.
  screen().write(1, 9, "Z", 0x07);
  // The region is narrower than the screen, so columns 0, 1, 8 and 9 of these rows have to stay in
  // place.
  screen().scroll(Rect{2, 2, 6, 7}, 2, 0, 0x07);
  // Moving up by two vacates rows 5 and 6, so this text goes over a blank that the same batch has
  // just made.
  screen().write(6, 2, "new", 0x07);
  screen().end_update();
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c) EXPECT_EQ(headless->cell(r, c), screen().cell(r, c)) << r << "," << c;
  EXPECT_EQ(screen().row_text(2).substr(3, 2), "XY") << "row 4 moved up two";
  // Down again: rows come back blank.
  screen().scroll(Rect{2, 2, 6, 7}, -1, 0, 0x07);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c) EXPECT_EQ(headless->cell(r, c), screen().cell(r, c)) << r << "," << c;
  // Moving down by one vacates row 2, which wipes the XY, but only in columns 2 to 7.
  EXPECT_EQ(screen().row_text(2).substr(2, 6), "      ");

  // A backend that moves its cells gets no row drawn for a scroll.
  struct Mover : RecordingBackend {
    // Answering true tells the model that the backend has moved its own cells. The vacated row is
    // then the backend's work too, since the test below expects no draw at all.
    bool scroll(int, int, int, int, int, uint8_t) override {
      ++scrolls;
      return true;
    }
    int scrolls = 0;
  };
  auto mover = std::make_shared<Mover>();
  screen().set_backend(mover);
  // Attaching sent the whole screen; without this the check for no draws would fail on that
  // repaint.
  mover->clear();
  screen().scroll(Rect{0, 0, 7, 9}, 1, 0, 0x07);
  EXPECT_EQ(mover->scrolls, 1);
  EXPECT_TRUE(mover->draws.empty());
  // One that cannot gets the moved rows drawn.
  auto rec = std::make_shared<RecordingBackend>();
  // RecordingBackend does not override scroll, so the base class answers for it and the model
  // falls back to drawing.
  screen().set_backend(rec);
  rec->clear();
  screen().scroll(Rect{0, 0, 7, 9}, 1, 0, 0x07);
  EXPECT_FALSE(rec->draws.empty());
}

TEST_F(TextScreenTest, BellReachesTheBackend) {
  auto rec = std::make_shared<RecordingBackend>();
  screen().set_backend(rec);
  screen().write_tty("\a\a");
  EXPECT_EQ(rec->bells, 2);
  // The model keeps its own count beside passing each bell on, so bells can be checked with no
  // backend attached.
  EXPECT_EQ(screen().bells(), 2);
}

TEST_F(TextScreenTest, CursorShapeFollowsSetting16) {
  auto rec = std::make_shared<RecordingBackend>();
  screen().set_backend(rec);
  EXPECT_EQ(screen().cursor_shape(), 1);
  // Changing the setting takes effect at once: the shape changes and the backend gets a new cursor
  // report, whose third value is the shape.
  set_setting(set_id::cursor, Value::integer(2));
  EXPECT_EQ(screen().cursor_shape(), 2);
  EXPECT_EQ(std::get<2>(rec->cursors.back()), 2);
  set_setting(set_id::cursor, Value::integer(7));  // not a shape: the old one comes back
  EXPECT_EQ(get_setting(set_id::cursor).as_int(), 2);
  // A fraction is refused like a number out of range, and the 2 stays.
  set_setting(set_id::cursor, Value::number(1.5, 1));
  EXPECT_EQ(get_setting(set_id::cursor).as_num(), 2);
  set_setting(set_id::cursor, Value::integer(0));
  EXPECT_EQ(std::get<2>(rec->cursors.back()), 0);
  set_setting(set_id::cursor, Value::integer(4));  // a special shape shows as the block
  EXPECT_EQ(get_setting(set_id::cursor).as_int(), 2);
  set_setting(set_id::cursor, Value::integer(0));
  // Visibility is the fourth value of the report and is set apart from the shape, which is 0 at
  // this point.
  screen().set_cursor_visible(false);
  EXPECT_FALSE(std::get<3>(rec->cursors.back()));
}

// A timer thread drawing while others write: each thread owns a row; one reads.
TEST_F(TextScreenTest, WritersOnSeveralThreads) {
  // 400 rounds over 80 columns visit each column five times, so every row must end up full.
  constexpr int kThreads = 4, kRounds = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kRounds; ++i) {
        // All the writers share one batch depth, so their batches overlap in any order. The depth
        // must still return to 0, or later drawing would stay unsent.
        DispBatch batch;
        // The thread number serves as the attribute, so a cell written by another thread would
        // show up in the colour check.
        screen().write(t, i % 80, "x", static_cast<uint8_t>(t));
        screen().put(10 + t, i % 80, Cell{'y', 0x07});
      }
    });
  // Written only by the reader thread and looked at only after the joins, so a plain variable is
  // enough.
  size_t reads = 0;
  threads.emplace_back([&reads] {
    for (int i = 0; i < kRounds; ++i) reads += screen_text().size();
  });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(screen().row_text(t), std::string(80, 'x'));
    EXPECT_EQ(screen().row_text(10 + t), std::string(80, 'y'));
    EXPECT_EQ(screen().cell(t, 40).attr, t);
  }
  EXPECT_EQ(screen().update_depth(), 0);
  // Each text has at least its 25 line ends, however far the writers have got, so 400 reads give
  // at least 10000 bytes.
  EXPECT_GE(reads, static_cast<size_t>(kRounds) * 25);
}

TEST_F(TextScreenTest, TheBackendLearnsOnceWhenTheProgramFirstDrawsOutsideTheConsole) {
  auto b = std::make_shared<RecordingBackend>();
  screen().set_backend(b);
  // Console output, a new size and clearing a blank screen are no use of it.
  screen().write_tty("line\n");
  // The resize keeps the console's line on the screen, which matters for the clear further down.
  screen().resize(10, 40);
  EXPECT_EQ(b->uses, 0);
  const size_t drawn = b->draws.size();
  screen().clear();  // the console's line made it non-blank: this is a use
  EXPECT_EQ(b->uses, 1);
  EXPECT_EQ(b->draws_before_use, drawn);  // told before the changes it comes with are sent
  EXPECT_GT(b->draws.size(), drawn);
  // The notice is given once per use of the screen, so neither this clear nor the put after it
  // repeats it.
  screen().clear();
  screen().put(1, 1, Cell{'x', 0x07});
  EXPECT_EQ(b->uses, 1);
  EXPECT_TRUE(screen().in_use());

  // A new backend of a screen in use learns it at once; after a reset nothing is used.
  auto next = std::make_shared<RecordingBackend>();
  screen().set_backend(next);
  EXPECT_EQ(next->uses, 1);
  reset_screen();
  EXPECT_FALSE(screen().in_use());
  // After the reset the screen is blank, so this clear changes nothing and does not count as a
  // use.
  screen().clear();
  screen().write_tty("only console output");
  EXPECT_EQ(next->uses, 1);
  // Placing the cursor counts as a use although no cell changes. The reset forgot the earlier use,
  // so the same backend is told a second time.
  screen().set_pos(3, 3);
  EXPECT_EQ(next->uses, 2);
}

}  // namespace
}  // namespace cvn::screen
