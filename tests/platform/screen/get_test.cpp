// The Get class: edit buffers under pictures, the editing methods, assignment
// back through the block, and what it draws on the screen.
#include "platform/screen/get.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

// Exercises a Get from its first buffer to the value it writes back and the cells it paints. Each
// test makes a Get over a variable reached through a block, gives it focus, sends editing messages
// and reads buffer, pos and the flags. The variable changes on assign, not while typing. The date
// format has to be set before the Get is made, and the screen is reset around each test because
// the Gets draw on it.
class GetTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_screen();
    reset_screen();
  }
  void TearDown() override {
    reset_screen();
    RuntimeTest::TearDown();
  }
  // A Get over a variable of its own, at row 2 column 5.
  Value make(Value initial, const char* picture = nullptr, Value color = Value()) {
    var = std::make_shared<Value>(std::move(initial));
    // The block holds its own share of the variable, so a Get made earlier in a test keeps working
    // after var is pointed at a new one.
    auto v = var;
    Value block = make_block([v](Call& c) {
      // Called with an argument the block stores it, and in both cases it answers the current
      // value.
      if (c.count() > 0) *v = c.arg(1);
      return *v;
    });
    return call("GETNEW", 2, 5, block, "cVar", picture ? Value::str(picture) : Value(), color);
  }
  static std::string buffer(const Value& g) { return get(g, "buffer").as_str(); }
  static int pos(const Value& g) { return static_cast<int>(get(g, "pos").as_int()); }
  static void type(const Value& g, std::string_view text, bool insert = false) {
    // One message is sent for each character, as the methods take a single key at a time.
    for (char ch : text) send(g, insert ? "insert" : "overstrike", std::string(1, ch));
  }
  std::shared_ptr<Value> var;
};

TEST_F(GetTest, BuffersFollowThePicture) {
  set_setting(set_id::date_format, Value::str("dd.mm.yyyy"));
  // The picture sets the buffer's width. Under "9,999" the number 42 fills five places and its
  // unused comma turns blank, while 123456 does not fit "999" and shows as stars. With @R the dash
  // is put in between the characters of the value instead of replacing one.
  struct Case {
    Value value;
    const char* picture;
    std::string buffer;
  } cases[] = {
      {Value::str("abc "), nullptr, "abc "},
      {Value::str("abc "), "@!", "ABC "},
      {Value::str("ab12"), "!!99", "AB12"},
      {Value::str("1234567"), "@R 999-9999", "123-4567"},
      {Value::number_fmt(12.5, 7, 2), nullptr, "  12.50"},
      {Value::number_fmt(-3.25, 7, 2), nullptr, "  -3.25"},
      {Value::integer(1234567), "9,999,999", "1,234,567"},
      {Value::integer(42), "9,999", "   42"},
      {Value::integer(0), "@Z 9999", "    "},
      {Value::integer(123456), "999", "***"},
      {Value::date(Date::from_ymd(2024, 3, 9)), nullptr, "09.03.2024"},
      {Value::date(Date{}), nullptr, "  .  .    "},
      {Value::logical(true), nullptr, "T"},
      {Value::logical(false), "Y", "N"},
  };
  for (const Case& k : cases) {
    Value g = make(k.value, k.picture);
    send(g, "setFocus");
    EXPECT_EQ(buffer(g), k.buffer) << (k.picture ? k.picture : "(none)");
  }
}

TEST_F(GetTest, TypingHonoursTheTemplateAndAssignsThroughTheBlock) {
  Value g = make(Value::str("      "), "@R AA-999");
  send(g, "setFocus");
  EXPECT_EQ(pos(g), 1);
  // The refused "1" leaves the cursor where it was, so the "y" typed next lands in the second
  // position.
  type(g, "x1");  // "1" is no letter: refused
  EXPECT_TRUE(get(g, "rejected").as_log());
  type(g, "y");
  EXPECT_FALSE(get(g, "rejected").as_log());
  EXPECT_EQ(buffer(g), "xy-   ");
  EXPECT_EQ(pos(g), 4);  // the literal is skipped
  send(g, "overstrike", "z");  // a 9 position
  EXPECT_TRUE(get(g, "rejected").as_log());
  type(g, "12");
  EXPECT_FALSE(get(g, "typeOut").as_log());
  type(g, "3");
  // typeOut is set by the key that fills the last position, not by one typed after it.
  EXPECT_TRUE(get(g, "typeOut").as_log());  // no position left
  EXPECT_EQ(buffer(g), "xy-123");
  send(g, "assign");
  EXPECT_EQ(var->as_str(), "xy123 ");  // the literal is not part of the value; the length is kept
  EXPECT_TRUE(get(g, "changed").as_log());
}

TEST_F(GetTest, InsertDeleteAndWordEditing) {
  Value g = make(Value::str("one two three"));
  send(g, "setFocus");
  send(g, "insert", "X");
  EXPECT_EQ(buffer(g), "Xone two thre");  // never longer: the last character falls off
  // The cursor goes to the start of the next word: in "Xone two thre" the "t" of "two" is
  // character 6.
  send(g, "wordRight");
  EXPECT_EQ(pos(g), 6);
  // The word goes together with the blank behind it, and blanks fill up the end, so the buffer
  // keeps its 13 characters.
  send(g, "delWordRight");
  EXPECT_EQ(buffer(g), "Xone thre    ");
  send(g, "_end");
  // _end stops just behind the last character that is not blank: "Xone thre" has nine, hence 10.
  EXPECT_EQ(pos(g), 10);
  send(g, "backSpace");
  EXPECT_EQ(buffer(g), "Xone thr     ");
  send(g, "home");
  send(g, "delete");
  EXPECT_EQ(buffer(g), "one thr      ");
  send(g, "right");
  send(g, "delEnd");
  EXPECT_EQ(buffer(g), "o            ");
  // Brings back the value the edit began with, however many changes were made, and clears the
  // changed flag.
  send(g, "undo");
  EXPECT_EQ(buffer(g), "one two three");
  EXPECT_FALSE(get(g, "changed").as_log());
  send(g, "_end");
  EXPECT_EQ(pos(g), 13);  // a full buffer: the cursor stays on the last character

  Value h = make(Value::str("one two three   "));
  send(h, "setFocus");
  send(h, "_end");
  EXPECT_EQ(pos(h), 14);  // behind the last word
  // From behind "three" the word to the left is deleted, which leaves the cursor at 9, where the
  // word began.
  send(h, "delWordLeft");
  EXPECT_EQ(buffer(h), "one two         ");
  send(h, "wordLeft");
  EXPECT_EQ(pos(h), 5);
}

TEST_F(GetTest, NumbersClearOnFirstKeyAndTakeTheDecimalPoint) {
  Value g = make(Value::number_fmt(12.5, 7, 2));
  send(g, "setFocus");
  type(g, "7");  // a fresh edit of a number starts from blank
  EXPECT_EQ(buffer(g), "7   .  ");
  type(g, "3");
  // A key has been typed already, so this must not blank the buffer a second time.
  send(g, "condClear");
  // Moves the digits typed so far up against the point: "73  .  " becomes "  73.  ", with the
  // cursor on the first decimal.
  send(g, "toDecPos");
  EXPECT_EQ(buffer(g), "  73.  ");
  EXPECT_EQ(pos(g), 6);
  type(g, "5");
  send(g, "assign");
  ASSERT_TRUE(var->is_num());
  EXPECT_DOUBLE_EQ(var->as_num(), 73.5);
  // The value keeps its two decimals although just one was typed.
  EXPECT_EQ(var->decimals(), 2);
  // a minus sign anywhere makes the number negative
  send(g, "home");
  // The sign goes into the first column, apart from the digits, and is still read as part of the
  // number.
  type(g, "-");
  send(g, "assign");
  EXPECT_DOUBLE_EQ(var->as_num(), -73.5);
  // Formats the buffer again from the variable, which moves the sign next to the digits and fills
  // in the second decimal.
  send(g, "updateBuffer");
  EXPECT_EQ(buffer(g), " -73.50");
}

TEST_F(GetTest, DatesAndLogicals) {
  set_setting(set_id::date_format, Value::str("dd.mm.yyyy"));
  Value g = make(Value::date(Date{}));
  send(g, "setFocus");
  EXPECT_FALSE(send(g, "badDate").as_log());  // blank is an empty date, not a bad one
  type(g, "3102");
  // The four digits fill positions 1, 2, 4 and 5, and the dot at 6 is passed over as well.
  EXPECT_EQ(pos(g), 7);  // the literal is skipped
  type(g, "2023");
  EXPECT_TRUE(send(g, "badDate").as_log());  // 31 February
  send(g, "home");
  // Only the day is typed over; month and year stay, so the date becomes 28.02.2023.
  type(g, "28");
  EXPECT_FALSE(send(g, "badDate").as_log());
  send(g, "assign");
  EXPECT_TRUE(var->as_date() == Date::from_ymd(2023, 2, 28));

  Value l = make(Value::logical(false));
  send(l, "setFocus");
  type(l, "x");
  EXPECT_TRUE(get(l, "rejected").as_log());
  // A small "y" is accepted and shown as a capital, and assign turns it into true.
  type(l, "y");
  EXPECT_EQ(buffer(l), "Y");
  send(l, "assign");
  EXPECT_TRUE(var->as_log());
}

TEST_F(GetTest, DisplayUsesStandardWithoutAndEnhancedWithFocus) {
  // The first pair, W/B or 0x17, is for display without focus, the second, GR+/R or 0x4E, for
  // display with it.
  Value g = make(Value::str("abc"), nullptr, Value::str("W/B,GR+/R"));
  send(g, "display");
  TextScreen& ts = text_screen();
  EXPECT_EQ(ts.row_text(2).substr(5, 3), "abc");
  EXPECT_EQ(ts.cell(2, 5).attr, 0x17);
  send(g, "setFocus");
  EXPECT_EQ(ts.cell(2, 6).attr, 0x4E);
  send(g, "right");
  EXPECT_EQ(ts.row(), 2);
  EXPECT_EQ(ts.col(), 6);
  // The position counts from 1 at the Get's own column: 7 - 5 + 1 = 3. Column 8 is past the three
  // characters and row 3 is another line, so both answer 0.
  EXPECT_EQ(send(g, "posInBuffer", 2, 7).as_int(), 3);
  EXPECT_EQ(send(g, "posInBuffer", 2, 8).as_int(), 0);
  EXPECT_EQ(send(g, "posInBuffer", 3, 6).as_int(), 0);
  send(g, "killFocus");
  EXPECT_EQ(ts.cell(2, 6).attr, 0x17);
  EXPECT_FALSE(get(g, "hasFocus").as_log());
}

TEST_F(GetTest, ShownWithoutFocusUnderTheFunctions) {
  // @B moves the number to the left but keeps its width of five, and "!X!X" raises just the first
  // and third letters.
  struct Case {
    Value value;
    const char* picture;
    std::string shown;
  } cases[] = {
      {Value::integer(42, 5), "@B", "42   "},
      {Value::integer(0, 4), "@Z", "    "},
      {Value::str("abc"), "@!", "ABC"},
      {Value::str("abcd"), "!X!X", "AbCd"},
      {Value::logical(true), "@Y", "Y"},
  };
  for (const Case& k : cases) {
    Value g = make(k.value, k.picture);
    send(g, "display");
    EXPECT_EQ(text_screen().row_text(2).substr(5, k.shown.size()), k.shown) << k.picture;
    // The width has to match the text shown even when that text is all blanks, as under @Z.
    EXPECT_EQ(send(g, "width").as_int(), static_cast<int64_t>(k.shown.size())) << k.picture;
  }
}

TEST_F(GetTest, KClearsOnTheFirstKeyAndResetKeepsTheChange) {
  Value g = make(Value::str("abcd"), "@K");
  send(g, "setFocus");
  // @K empties the whole buffer on the first key, so nothing of "abcd" remains behind the "x".
  type(g, "x");
  EXPECT_EQ(buffer(g), "x   ");
  type(g, "y");
  EXPECT_EQ(buffer(g), "xy  ");
  send(g, "assign");
  // Puts the cursor back at 1 without reading the variable again or starting a fresh edit.
  send(g, "reset");
  EXPECT_EQ(pos(g), 1);
  EXPECT_EQ(buffer(g), "xy  ");
  EXPECT_TRUE(get(g, "changed").as_log());  // a VALID block still sees the edit
  type(g, "z");
  EXPECT_EQ(buffer(g), "zy  ");  // no second clear
}

TEST_F(GetTest, BadArgumentsRaiseAndKeepDefaults) {
  // A row of the wrong type raises one error, but the call still answers a Get with a number for
  // its row.
  Value g = call("GETNEW", "x", 3);
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_TRUE(get(g, "row").is_num());
  EXPECT_TRUE(send(g, "varGet").is_nil());  // no block: nothing to read
  send(g, "setFocus");
  send(g, "insert", 5);
  // Just the integer given to insert adds an error; reading and focusing a Get that has no block
  // raise none.
  EXPECT_EQ(errors().count(), 2u);
}

}  // namespace
}  // namespace cvn::screen
