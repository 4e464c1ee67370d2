// Alert: the box it draws, how keys choose, what it gives back to the screen,
// and what happens when no key can come.
#include "platform/screen/alert.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/screen/colors.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/keys.h"

namespace cvn::screen {
namespace {

using cvn::testing::ev;

using cvn::testing::WatchingSource;

// Drives alert() directly and through Alert(...) calls, with keys either scripted or handed out by
// a WatchingSource whose before_each hook looks at the screen during the wait. The tests check the
// answer, the AlertRecord kept in alerts(), and the text screen before, during and after the box.
// Keyboard, screen and records are global state, so SetUp empties them once the runtime is up.
// TearDown takes the key source away because the hooks hold references to locals of the test body,
// which has ended by then.
class AlertTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    register_screen_functions();
    register_keyboard_functions();
    register_alert_functions();
    reset_keyboard();
    reset_screen();
    clear_alerts();
  }
  void TearDown() override {
    set_key_source(nullptr);
    reset_keyboard();
    reset_screen();
    RuntimeTest::TearDown();
  }
  static TextScreen& screen() { return text_screen(); }
};

TEST_F(AlertTest, KeysChooseAButton) {
  struct Case {
    const char* keys;
    int answer;
    int left;  // keys not taken
  };
  // Buttons count from 1, and Esc answers 0. With four buttons, four Rights go 2, 3, 4 and back to
  // 1. A key left over shows that reading stopped at the key that answered: after {Esc} the
  // {Enter} is still waiting.
  const Case cases[] = {
      {"{Enter}", 1, 0},
      {"{Right}{Enter}", 2, 0},
      {"{Right}{Right}{Right}{Right}{Enter}", 1, 0},  // wraps past the last
      {"{Left}{Enter}", 4, 0},                 // and before the first
      {"{Right}{Left}{Enter}", 1, 0},
      {"i", 3, 0},    // first letter, case-insensitive
      {"A", 1, 0},    // the first choice of that letter
      {"zq{Up}{Enter}x", 1, 1},  // other keys change nothing
      {"{Right}{Esc}{Enter}", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing::script_keys(c.keys);
    EXPECT_EQ(ev("Alert('Question', {'Abbrechen', 'Ende', 'ignorieren', 'abort'})").as_int(), c.answer);
    EXPECT_EQ(scripted_keys_left(), static_cast<size_t>(c.left));
  }
  EXPECT_EQ(errors().count(), 0u);
  // The loop does not clear the records, so they line up with the table: record 4 is
  // {Right}{Left}{Enter} and record 8 is the {Esc} row. A row put in before them shifts these
  // indexes.
  ASSERT_EQ(alerts().size(), std::size(cases));
  EXPECT_EQ(alerts()[4].answer, 1);
  EXPECT_EQ(alerts()[8].answer, 0);
  EXPECT_EQ(alerts()[0].choices, (std::vector<std::string>{"Abbrechen", "Ende", "ignorieren", "abort"}));
}

TEST_F(AlertTest, DrawsACentredBoxWithLinesAndButtons) {
  testing::script_keys("{Esc}");
  // An empty list of choices still gives a box with one button, Ok.
  EXPECT_EQ(alert("Hi;there", {}), 0);
  ASSERT_EQ(alerts().size(), 1u);
  const AlertRecord r = alerts()[0];
  EXPECT_EQ(r.message, "Hi;there");
  EXPECT_EQ(r.choices, std::vector<std::string>{"Ok"});
  // The longest line, "there", has 5 columns; a blank on either side and the frame make 9. "Hi"
  // leaves 7 - 2 = 5 blanks, and the odd one goes to the right. The rows are frame, two lines, a
  // blank row, buttons, frame.
  const std::vector<std::string> want = {
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
      "\xB3  Hi   \xB3",
      "\xB3 there \xB3",
      "\xB3       \xB3",
      "\xB3  Ok   \xB3",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
  };
  EXPECT_EQ(r.box, want);
}

TEST_F(AlertTest, TheSelectedButtonIsHighlightedAsItMoves) {
  auto src = std::make_shared<WatchingSource>();
  src->keys = {key::right, key::enter};
  std::vector<std::string> seen;  // per read: the attribute under each button's first letter
  const uint8_t box = *parse_color_pair("W+/R"), sel = *parse_color_pair("W+/B");
  // The hook runs before a key is handed over, so the first entry shows the box as it was drawn
  // and the second shows it after {Right}.
  src->before_each = [&] {
    // A 15 x 5 box at row 10, column 32: " Yes " from column 34, " No " from 41.
    const int row = 13, yes = 35, no = 42;
    std::string s;
    for (int col : {yes, no}) {
      Cell c = screen().cell(row, col);
      s += c.ch;
      s += c.attr == sel ? '*' : c.attr == box ? '-' : '?';
    }
    seen.push_back(s);
  };
  set_key_source(src);
  EXPECT_EQ(alert("Really?", {"Yes", "No"}), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"Y*N-", "Y-N*"}));
}

TEST_F(AlertTest, TheScreenAndTheCursorComeBack) {
  TextScreen& s = screen();
  // Rows with different letters make a restore to the wrong row visible, which a uniform fill
  // would hide.
  for (int r = 0; r <= s.max_row(); ++r) s.write(r, 0, std::string(80, static_cast<char>('A' + r)), 0x1E);
  s.set_pos(3, 77);
  s.set_cursor_visible(true);
  const std::string before = s.save(Rect{0, 0, s.max_row(), s.max_col()});

  auto src = std::make_shared<WatchingSource>();
  // The first letter of "Ok" answers by itself, without Enter.
  src->keys = {'o'};
  bool hidden = false;
  std::string during;
  src->before_each = [&] {
    hidden = !s.cursor_visible();
    // Two message lines make a box of 6 rows starting at (25 - 6) / 2 = 9, so row 10 holds the
    // first line.
    during = s.row_text(10);
  };
  set_key_source(src);
  EXPECT_EQ(ev("Alert('Saved?;Yes or no', {'Ok', 'Cancel'})").as_int(), 1);
  EXPECT_TRUE(hidden);
  EXPECT_NE(during.find("Saved?"), std::string::npos);
  EXPECT_EQ(s.save(Rect{0, 0, s.max_row(), s.max_col()}), before);
  EXPECT_EQ(s.row(), 3);
  EXPECT_EQ(s.col(), 77);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(ev("LastKey()").as_int(), 'o');
}

TEST_F(AlertTest, NoPossibleInputFailsAtOnceAndStillRestores) {
  TextScreen& s = screen();
  // A one-line alert covers rows 10 to 14, so row 12 lies under the box and shows whether the
  // screen was put back.
  s.write(12, 0, std::string(80, '#'), 0x07);
  s.set_pos(20, 5);
  EXPECT_EQ(ev("Alert('Nobody answers')").as_int(), 0);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "ALERT");
  EXPECT_EQ(s.row_text(12), std::string(80, '#'));

  // An error block that breaks out of the wait leaves the same clean screen.
  Outcome o = guarded(break_block(), [] { return Value::integer(alert("Broken off", {"A", "B"})); });
  // The break leaves alert() without an answer of its own, yet the screen, the cursor and the
  // record (answer 0) must come out as after Esc.
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(s.row_text(12), std::string(80, '#'));
  EXPECT_EQ(s.row(), 20);
  EXPECT_EQ(s.col(), 5);
  ASSERT_EQ(alerts().size(), 2u);
  EXPECT_EQ(alerts()[1].answer, 0);
  // Position 0 is the frame and 1 the blank beside it, so the text starts at 2.
  EXPECT_EQ(alerts()[1].box[1].find("Broken off"), 2u);

  // A limited wait that no key can end answers 0 without an error.
  errors().clear();
  EXPECT_EQ(ev("Alert('Timed', NIL, NIL, 30)").as_int(), 0);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(AlertTest, LongMessagesWrapAndTallOnesAreCut) {
  testing::script_keys("{Enter}{Enter}");
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  alert(words, {"Ok"});
  // 74 columns fit on 80: the first line breaks at the last blank before them.
  const std::string first = words.substr(0, words.find("word12") - 1);
  // word0 to word9 take 10 x 6 = 60 columns with their blanks, word10 and word11 another 14. So
  // word12 starts at 74, and without the blank before it the first line has 73.
  ASSERT_EQ(first.size(), 73u);
  const AlertRecord wide = alerts().back();
  ASSERT_EQ(wide.box.size(), 6u);
  EXPECT_EQ(wide.box[1], "\xB3 " + first + " \xB3");
  // word12 to word19 take 8 x 7 = 56 columns, trailing blank included. Centred in the 75 inside
  // the frame, they get 9 blanks in front.
  EXPECT_EQ(wide.box[2].substr(0, 16), "\xB3         word12");
  EXPECT_NE(wide.box[2].find("word19"), std::string::npos);

  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "L" + std::to_string(i) + ";";
  alert(tall, {"Ok"});
  const AlertRecord cut = alerts().back();
  // 19 lines, a blank row, the button row and two frame rows make 23. Row 0 is the frame, so L18
  // stands in row 19 and the buttons in row 21.
  EXPECT_EQ(cut.box.size(), 23u);  // 19 lines fit a 25-row screen with the frame and the buttons
  EXPECT_NE(cut.box[19].find("L18"), std::string::npos);
  EXPECT_NE(cut.box[21].find("Ok"), std::string::npos);
}

TEST_F(AlertTest, ChoicesThatAreNotTextAreLeftOutAndBadArgumentsRaise) {
  testing::script_keys("{Right}{Enter}");
  // Buttons are numbered after the other values are dropped: 'Two' is fourth in the array but
  // answers 2.
  EXPECT_EQ(ev("Alert('x', {1, 'One', NIL, 'Two'})").as_int(), 2);
  EXPECT_EQ(alerts().back().choices, (std::vector<std::string>{"One", "Two"}));
  testing::script_keys("{Enter}");
  EXPECT_EQ(ev("Alert('x', {})").as_int(), 1);
  EXPECT_EQ(alerts().back().choices, std::vector<std::string>{"Ok"});
  EXPECT_EQ(errors().count(), 0u);

  // No keys are scripted here, as the arguments are refused before a box is drawn or a key read.
  for (const char* bad : {"Alert(12)", "Alert('x', 'Ok')", "Alert('x', NIL, 3)", "Alert('x', NIL, NIL, -1)"}) {
    SCOPED_TRACE(bad);
    errors().clear();
    EXPECT_EQ(ev(bad).as_int(), 0);
    EXPECT_EQ(errors().count(), 1u);
  }
  EXPECT_EQ(alerts().size(), 2u);  // none of them showed a box
}

TEST_F(AlertTest, ColoursComeFromTheColourArgument) {
  const uint8_t gr = *parse_color_pair("GR+/B"), w = *parse_color_pair("W/N");
  auto src = std::make_shared<WatchingSource>();
  std::optional<Cell> frame, button;
  src->before_each = [&] {
    // The box starts at row (25 - 6) / 2 = 9 and column (80 - 9) / 2 = 35. The buttons are 4 rows
    // further down, and the "O" 3 columns in.
    frame = screen().cell(9, 35);    // the top-left corner of a 9 x 6 box
    button = screen().cell(13, 38);  // the "O" of " Ok "
  };
  src->keys = {key::enter};
  set_key_source(src);
  // The first colour pair paints the box, the second the selected button.
  EXPECT_EQ(ev("Alert('Hi;there', NIL, 'GR+/B,W/N')").as_int(), 1);
  // Both stay empty if the hook did not run, and reading an empty optional is undefined, so the
  // test must stop here.
  ASSERT_TRUE(frame && button);
  EXPECT_EQ(frame->attr, gr);
  EXPECT_EQ(button->ch, 'O');
  EXPECT_EQ(button->attr, w);
}

}  // namespace
}  // namespace cvn::screen
