// The screen built-ins as a program calls them.
#include "platform/screen/text_screen.h"

#include "platform/runtime/format.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::screen {
namespace {

using testing::S;
using testing::N;

// Calls the screen built-ins by name, as a program does, and reads the effect back from the shared
// text screen: its cells, colours and cursor, the settings and the error list. The fixture starts
// each test on a reset screen and unplugs the backend and printer device afterwards. A backend
// that draws nothing and only counts calls shows when output is flushed. Colours are checked as PC
// text attributes, background in the high four bits and foreground in the low four, so yellow on
// blue is 0x1E.
struct CountingBackend : ScreenBackend {
  void resize(int, int) override {}
  void draw(int, int, std::span<const Cell>) override { ++draws; }
  void cursor(int, int, int, bool) override {}
  void present() override { ++presents; }
  int draws = 0, presents = 0;
};

class ScreenFunctionsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    register_screen_functions();
    reset_screen();
  }
  // The printer callbacks and the counting backend come from the test body, whose locals are gone
  // by now, so both are detached before the screen is reset.
  void TearDown() override {
    text_screen().set_backend(nullptr);
    set_printer_device({});
    reset_screen();
    RuntimeTest::TearDown();
  }
  static TextScreen& screen() { return text_screen(); }
  static std::string row(int r) { return screen().row_text(r); }
};


TEST_F(ScreenFunctionsTest, SizeAndCursor) {
  EXPECT_EQ(call("MAXROW").as_int(), 24);
  EXPECT_EQ(call("MaxCol").as_int(), 79);
  struct Case {
    Value r, c;
    int row, col;
  };
  // Positions are cut to whole numbers and then held to the screen, also for values far beyond an
  // int such as 1e300. The row stops at 24, but the column may reach 80, one past the last cell,
  // which is where the cursor stands after a full line.
  const Case cases[] = {
      {N(5), N(10), 5, 10},
      {Value::number(7.9, 1), Value::number(3.2, 1), 7, 3},  // truncated
      {N(-3), N(-3), 0, 0},
      {N(100), N(200), 24, 80},
      {Value::number(1e300), Value::number(-1e300), 24, 0},
  };
  for (const Case& c : cases) {
    call("SETPOS", c.r, c.c);
    EXPECT_EQ(call("ROW").as_int(), c.row);
    EXPECT_EQ(call("COL").as_int(), c.col);
    // While output goes to the screen, DEVPOS moves the same cursor as SETPOS.
    call("DEVPOS", c.r, c.c);
    EXPECT_EQ(call("ROW").as_int(), c.row);
    EXPECT_EQ(call("COL").as_int(), c.col);
  }
  EXPECT_EQ(errors().count(), 0u);

  // Sizes are counts and MAXROW and MAXCOL are last indexes, so 50 by 132 gives 49 and 131.
  EXPECT_TRUE(call("SETMODE", 50, 132).as_log());
  EXPECT_EQ(call("MAXROW").as_int(), 49);
  EXPECT_EQ(call("MAXCOL").as_int(), 131);
  // Refused without an error and without effect: the next call keeps the rows and still finds 49
  // as the last one.
  EXPECT_FALSE(call("SETMODE", 0, 80).as_log());
  EXPECT_TRUE(call("SETMODE", Value(), 40).as_log());  // NIL keeps the rows
  EXPECT_EQ(call("MAXROW").as_int(), 49);
  EXPECT_EQ(call("MAXCOL").as_int(), 39);
}

TEST_F(ScreenFunctionsTest, DispOutWritesTheDisplayTextAtTheCursor) {
  call("SETPOS", 2, 5);
  call("DISPOUT", "abc");
  EXPECT_EQ(row(2).substr(5, 3), "abc");
  EXPECT_EQ(screen().cell(2, 5).attr, 0x07);
  EXPECT_EQ(call("COL").as_int(), 8);
  call("DISPOUT", "de", "GR+/B");
  EXPECT_EQ(row(2).substr(8, 2), "de");
  EXPECT_EQ(screen().cell(2, 8).attr, 0x1E);
  // A number is taken as the attribute itself. The column is 10 because "abc" filled 5 to 7 and
  // "de" 8 and 9.
  call("DISPOUT", "f", 0x4F);
  EXPECT_EQ(screen().cell(2, 10), (Cell{'f', 0x4F}));

  // Every type as QOut shows it.
  const Value values[] = {N(42), Value::number(3.25, 2), Value::logical(true), Value(),
                          Value::date(Date::from_ymd(2024, 3, 1)), Value::array({N(1)})};
  for (const Value& v : values) {
    call("SETPOS", 4, 0);
    call("DISPOUT", v);
    // Output starts in column 0, so the cursor must end at the length of the text.
    const std::string want = display_text(v);
    EXPECT_EQ(row(4).substr(0, want.size()), want);
    EXPECT_EQ(call("COL").as_int(), static_cast<int64_t>(want.size()));
    screen().fill(Rect{4, 0, 4, 79}, Cell{});
  }

  ASSERT_TRUE(set_colors("W+/B"));
  call("SETPOS", 4, 0);
  call("DISPOUT", "g");
  EXPECT_EQ(screen().cell(4, 0).attr, 0x1F);
  call("DISPOUT", "h", "not a colour");  // the standard colour instead
  EXPECT_EQ(screen().cell(4, 1).attr, 0x1F);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ScreenFunctionsTest, DispOutAtClipsAndMovesTheCursor) {
  // Only columns 77 to 79 are left, so "def" is cut off and the cursor stops at 80.
  call("DISPOUTAT", 1, 77, "abcdef", "GR+/B");
  EXPECT_EQ(row(1).substr(77), "abc");
  EXPECT_EQ(screen().cell(1, 77).attr, 0x1E);
  EXPECT_EQ(call("ROW").as_int(), 1);
  EXPECT_EQ(call("COL").as_int(), 80);
  // "ab" falls left of the screen and "cdef" lands in columns 0 to 3. The cursor counts the whole
  // text: -2 + 6 = 4.
  call("DISPOUTAT", 3, -2, "abcdef");
  EXPECT_EQ(row(3).substr(0, 5), "cdef ");
  EXPECT_EQ(call("COL").as_int(), 4);
  call("DISPOUTAT", 30, 0, "below");  // off the screen: nothing written
  EXPECT_EQ(screen_text().find("below"), std::string::npos);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ScreenFunctionsTest, DevOutGoesToThePrinterDeviceWhenSetting20SaysSo) {
  std::string printed;
  std::vector<std::pair<int, int>> moves;
  // The first callback collects the bytes and the second the positions, so the test sees which
  // calls reached the device.
  set_printer_device({[&](std::string_view b) { printed += b; }, [&](int r, int c) { moves.emplace_back(r, c); }});
  call("DEVOUT", "screen");
  set_setting(set_id::device, S("PRINTER"));
  call("DEVPOS", 3, 4);
  call("DEVOUT", "paper");
  call("DISPOUT", "always");  // DispOut never goes to the device
  set_setting(set_id::device, S("SCREEN"));
  call("DEVOUT", "!");
  EXPECT_EQ(printed, "paper");
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 4}}));
  // The three texts join without a gap, 6 + 6 + 1 = 13 characters, because DEVPOS and DEVOUT left
  // the screen cursor alone while the printer was the device.
  EXPECT_EQ(row(0).substr(0, 13), "screenalways!");
}

TEST_F(ScreenFunctionsTest, DispBoxFramesAndColours) {
  // The expected bytes are the line-drawing characters of the PC character set. Without a frame
  // argument the box gets single lines.
  call("DISPBOX", 1, 1, 3, 4);
  EXPECT_EQ(row(1).substr(1, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(row(2).substr(1, 4), "\xB3  \xB3");
  EXPECT_EQ(row(3).substr(1, 4), "\xC0\xC4\xC4\xD9");
  call("DISPBOX", 5, 0, 7, 2, 2, "W+/R");
  EXPECT_EQ(row(5).substr(0, 3), "\xC9\xCD\xBB");
  EXPECT_EQ(row(7).substr(0, 3), "\xC8\xCD\xBC");
  EXPECT_EQ(screen().cell(6, 0), (Cell{0xBA, 0x4F}));
  call("DISPBOX", 5, 0, 7, 2, 1);
  EXPECT_EQ(row(5).substr(0, 3), "\xDA\xC4\xBF");
  // Eight frame characters run clockwise from the top left corner, and the ninth fills the inside:
  // A, C, E and G are corners, B, D, F and H sides.
  call("DISPBOX", 10, 10, 12, 13, "ABCDEFGH.");
  EXPECT_EQ(row(10).substr(10, 4), "ABBC");
  EXPECT_EQ(row(11).substr(10, 4), "H..D");
  EXPECT_EQ(row(12).substr(10, 4), "GFFE");
  // The cursor ends just inside the top left corner: 10 + 1 in both directions.
  EXPECT_EQ(call("ROW").as_int(), 11);
  EXPECT_EQ(call("COL").as_int(), 11);
  // The right and bottom sides lie off the screen and are not pulled in to its edge. The left line
  // runs down to row 24, and cell 24,79 is inside the box and stays untouched.
  call("DISPBOX", 20, 70, 30, 90, "", 0x1E);  // clipped to the corner
  EXPECT_EQ(screen().cell(20, 70), (Cell{0xDA, 0x1E}));
  EXPECT_EQ(screen().cell(24, 79), (Cell{' ', 0x07}));
  EXPECT_EQ(screen().cell(24, 70), (Cell{0xB3, 0x1E}));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ScreenFunctionsTest, SaveScreenAndRestScreen) {
  call("DISPOUTAT", 0, 0, "corner", "GR+/B");
  call("DISPOUTAT", 24, 75, "end");
  Value all = call("SAVESCREEN");
  // A saved cell is two bytes, the character and then its attribute, so 25 by 80 gives 4000.
  ASSERT_EQ(all.len(), 25u * 80u * 2u);
  Value part = call("SAVESCREEN", 0, 0, 0, 5);
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and \x1Ee would be read as one number.
  EXPECT_EQ(part.as_str(), std::string("c\x1Eo\x1Er\x1En\x1E" "e\x1Er\x1E"));

  call("SCROLL");
  EXPECT_EQ(screen_text(), std::string(25, '\n'));
  // Saved text carries no position, so it can go back to any area of the same shape.
  call("RESTSCREEN", 10, 10, 10, 15, part);
  EXPECT_EQ(row(10).substr(10, 6), "corner");
  EXPECT_EQ(screen().cell(10, 10).attr, 0x1E);
  call("RESTSCREEN", Value(), Value(), Value(), Value(), all);
  EXPECT_EQ(call("SAVESCREEN").as_str(), all.as_str());
  // Past the edges on both calls: clipped alike, so it round-trips.
  Value edge = call("SAVESCREEN", 23, 70, 40, 100);
  // Clipped to rows 23 and 24 and columns 70 to 79: 2 * 10 * 2 = 40 bytes.
  EXPECT_EQ(edge.len(), 2u * 10u * 2u);
  call("SCROLL");
  call("RESTSCREEN", 23, 70, 40, 100, edge);
  EXPECT_EQ(row(24).substr(75, 3), "end");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ScreenFunctionsTest, ScrollUpDownAndClear) {
  for (int r = 0; r < 5; ++r) call("DISPOUTAT", r, 0, std::string(1, static_cast<char>('a' + r)));
  // A positive count moves the area up: 'a' is lost and row 4 comes in blank.
  call("SCROLL", 0, 0, 4, 0, 1);
  EXPECT_EQ(screen_text().substr(0, 9), "b\nc\nd\ne\n\n");
  // A negative count moves it down: 'e' and the blank row drop out at the bottom, and two blank
  // rows come in at the top.
  call("SCROLL", 0, 0, 4, 0, -2);
  EXPECT_EQ(screen_text().substr(0, 9), "\n\nb\nc\nd\n\n");
  ASSERT_TRUE(set_colors("W/B"));
  // A count of 0 clears the area instead of leaving it as it is.
  call("SCROLL", 0, 0, 24, 79, 0);
  EXPECT_EQ(screen_text(), std::string(25, '\n'));
  EXPECT_EQ(screen().cell(12, 40).attr, 0x17);  // cleared in the standard colour
}

TEST_F(ScreenFunctionsTest, DispBeginAndDispEndFlushOnceAtTheOutermostEnd) {
  auto counting = std::make_shared<CountingBackend>();
  screen().set_backend(counting);
  // Starts from zero so that a flush made while the backend was attached does not count.
  counting->presents = 0;
  EXPECT_EQ(call("DISPCOUNT").as_int(), 0);
  call("DISPBEGIN");
  call("DISPOUTAT", 1, 1, "a");
  call("DISPBEGIN");
  EXPECT_EQ(call("DISPCOUNT").as_int(), 2);
  call("DISPBOX", 2, 2, 5, 5);
  call("SCROLL", 0, 0, 3, 3, 1);
  call("DISPEND");
  EXPECT_EQ(call("DISPCOUNT").as_int(), 1);
  EXPECT_EQ(counting->presents, 0);
  call("DISPOUT", "b");
  call("DISPEND");
  EXPECT_EQ(call("DISPCOUNT").as_int(), 0);
  EXPECT_EQ(counting->presents, 1);
  // An end without a begin is ignored: the count stays at 0 and nothing is flushed.
  call("DISPEND");
  EXPECT_EQ(call("DISPCOUNT").as_int(), 0);
  EXPECT_EQ(counting->presents, 1);
  // Outside a begin and end pair, a write is shown at once.
  call("DISPOUT", "c");
  EXPECT_EQ(counting->presents, 2);
}

TEST_F(ScreenFunctionsTest, SetCursorAnswersThePreviousShape) {
  EXPECT_EQ(call("SETCURSOR").as_int(), 1);
  EXPECT_EQ(call("SETCURSOR", 0).as_int(), 1);
  EXPECT_EQ(get_setting(set_id::cursor).as_int(), 0);
  EXPECT_EQ(screen().cursor_shape(), 0);
  EXPECT_EQ(call("SETCURSOR", 2).as_int(), 0);
  // Answers the shape set just before, 2. The 3 itself is kept as 2, as the next call shows.
  EXPECT_EQ(call("SETCURSOR", 3).as_int(), 2);  // a special shape shows as the block
  EXPECT_EQ(call("SETCURSOR").as_int(), 2);
  // The setting and SETCURSOR share one value, so a change through either is seen by the other.
  set_setting(set_id::cursor, N(1));
  EXPECT_EQ(call("SETCURSOR").as_int(), 1);
  EXPECT_EQ(errors().count(), 0u);
  // A number out of range and a value of the wrong type raise different errors, and neither
  // changes the shape.
  call("SETCURSOR", 9);
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
  call("SETCURSOR", "2");
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  EXPECT_EQ(call("SETCURSOR").as_int(), 1);
}

TEST_F(ScreenFunctionsTest, SetColorAnswersThePreviousString) {
  EXPECT_EQ(call("SETCOLOR").as_str(), "W/N,N/W,N,N,N/W");
  // Pairs left out are filled from the standard string: two are given, and N, N and N/W follow.
  EXPECT_EQ(call("SETCOLOR", "GR+/B,W+/R").as_str(), "W/N,N/W,N,N,N/W");
  EXPECT_EQ(call("SETCOLOR").as_str(), "GR+/B,W+/R,N,N,N/W");
  EXPECT_EQ(get_setting(set_id::color).as_str(), "GR+/B,W+/R,N,N,N/W");
  // A string that is no colour is passed over without an error, while the number below raises one.
  EXPECT_EQ(call("SETCOLOR", "Z/Z").as_str(), "GR+/B,W+/R,N,N,N/W");  // kept
  EXPECT_EQ(call("SETCOLOR").as_str(), "GR+/B,W+/R,N,N,N/W");
  EXPECT_EQ(errors().count(), 0u);
  call("SETCOLOR", 7);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  EXPECT_EQ(call("SETCOLOR", "").as_str(), "GR+/B,W+/R,N,N,N/W");
  EXPECT_EQ(call("SETCOLOR").as_str(), "W/N,N/W,N,N,N/W");

  EXPECT_TRUE(call("SETBLINK").as_log());
  EXPECT_TRUE(call("SETBLINK", false).as_log());
  EXPECT_FALSE(call("SETBLINK").as_log());
}

TEST_F(ScreenFunctionsTest, BadArgumentsRaiseAndChangeNothing) {
  struct Case {
    const char* fn;
    std::vector<Value> args;
  };
  // An array fits none of the arguments it is used for here.
  const Value A = Value::array(std::vector<Value>{});
  const Case cases[] = {
      {"SETPOS", {S("1"), N(1)}},
      {"SETPOS", {N(1)}},
      {"DEVPOS", {N(1), Value()}},
      {"DISPOUT", {S("x"), A}},
      {"DEVOUT", {S("x"), Value::logical(true)}},
      {"DISPOUTAT", {N(1), S("2"), S("x")}},
      {"DISPOUTAT", {N(1), N(2), S("x"), A}},
      {"DISPBOX", {N(1), N(1), N(3)}},
      {"DISPBOX", {N(1), N(1), N(3), N(3), A}},
      {"DISPBOX", {N(1), N(1), N(3), N(3), N(1), Value::logical(false)}},
      {"SAVESCREEN", {S("0")}},
      {"RESTSCREEN", {N(0), N(0), N(0), N(0)}},
      {"RESTSCREEN", {N(0), N(0), N(0), N(0), N(5)}},
      {"RESTSCREEN", {A, N(0), N(0), N(0), S("xx")}},
      {"SCROLL", {N(0), N(0), N(5), N(5), S("1")}},
      {"SCROLL", {N(0), N(0), N(5), N(5), N(0), A}},
      {"SETBLINK", {N(1)}},
      {"SETMODE", {S("25"), N(80)}},
  };
  // The picture that each refused call must leave as it was.
  const std::string before = call("SAVESCREEN").as_str();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    errors().clear();
    call_function(c.fn, c.args);
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::arg_type);
    EXPECT_EQ(get(errors().last(), "operation").as_str(), c.fn);
    // The error carries the arguments as passed, so their number must match, with NIL counted too.
    EXPECT_EQ(get(errors().last(), "args").len(), c.args.size());
    EXPECT_EQ(call("SAVESCREEN").as_str(), before);
    EXPECT_EQ(call("ROW").as_int(), 0);
    EXPECT_EQ(call("COL").as_int(), 0);
  }
  // The error block's answer is the result.
  errors().answer(S("substitute"));
  EXPECT_EQ(call("SAVESCREEN", A).as_str(), "substitute");
}

}  // namespace
}  // namespace cvn::screen
