// LIST and DISPLAY: the transcript with and without record numbers, deleted
// marks, the scope, the page pause counted in keys, and the output settings of
// TO PRINT and TO FILE afterwards.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/macro.h"
#include "platform/screen/channels.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "tests/library/data/data_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// A key source that answers at once and notes how much had been written by then.
class CountingKeys final : public screen::KeySource {
 public:
  explicit CountingKeys(const std::string* out) : out_(out) {}
  // The count is taken before the key is handed back, so each entry tells how many lines were out
  // when the pause began. Both arguments are ignored and the wait ends at once.
  std::optional<screen::Key> read_key(int, bool&) override {
    lines_at_key.push_back(count_lines());
    return 'k';
  }
  // A listed record starts with its newline instead of ending with one, so the newlines count the
  // records begun.
  size_t count_lines() const {
    size_t n = 0;
    for (char ch : *out_) n += ch == '\n';
    return n;
  }
  std::vector<size_t> lines_at_key;

 private:
  // Not owned: the string has to outlive this source.
  const std::string* out_;
};

// Keeps a three-record table in the current area and collects console output in out_. The sink
// captures the fixture itself, so TearDown has to put previous_ back before the object is gone.
class ListTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    screen::reset_channels();
    screen::reset_keyboard();
    previous_ = screen::set_console_sink(screen::ConsoleSink{[this](std::string_view b) { out_ += b; }, {}});
    // Record 2 is deleted.
    make_table("people", structure({field("NAME", "C", 6), field("AGE", "N", 3), field("OK", "L", 1)}),
               {{S("Ann"), N(30), L(true)}, {S("Bob"), N(41), L(false)}, {S("Cy"), N(7), L(true)}});
    // DBDELETE works on the current record, hence the move to 2 first. Going back to the top gives
    // the tests a known starting record.
    call("DBGOTO", 2);
    call("DBDELETE");
    call("DBGOTOP");
    errors().clear();
  }
  void TearDown() override {
    screen::reset_channels();
    screen::reset_keyboard();
    screen::set_console_sink(previous_);
    DataTest::TearDown();
  }

  // DbList with the arguments in their order; those not given are NIL.
  static Value list(std::vector<Value> args) {
    // Pads the call to ten arguments. The positions used in these tests are 1 columns, 2 lOff, 3
    // lAll, 4 FOR, 5 WHILE, 6 NEXT, 9 lToPrint and 10 the output file.
    args.resize(10);
    return call_function("DBLIST", args);
  }
  // Seven records of one narrow field, for the pause.
  void seven_records() {
    make_table("seven", structure({field("N", "N", 1)}),
               {{N(1)}, {N(2)}, {N(3)}, {N(4)}, {N(5)}, {N(6)}, {N(7)}});
  }

  std::string out_;
  screen::ConsoleSink previous_;
};

// Layout of a line: a newline, the record number right-aligned in ten places, a blank, the deleted
// mark (* or a blank), then each field at its full width followed by a blank. "Ann" thus takes six
// places, its separator one, and AGE three, which puts five blanks between "Ann" and "30". Without
// numbers the mark comes straight after the newline.
const char* const kWithNumbers =
    "\n         1  Ann     30 .T. "
    "\n         2 *Bob     41 .F. "
    "\n         3  Cy       7 .T. ";
const char* const kWithoutNumbers =
    "\n Ann     30 .T. "
    "\n*Bob     41 .F. "
    "\n Cy       7 .T. ";

TEST_F(ListTest, ListsEveryFieldWithOrWithoutRecordNumbersAndMarksDeletedRecords) {
  struct Case {
    const char* what;
    Value blocks, off;
    const char* want;
  };
  const Case cases[] = {
      {"NIL columns, numbers", NIL(), NIL(), kWithNumbers},
      {"empty array, lOff .F.", Value::array(), L(false), kWithNumbers},
      {"lOff not logical", NIL(), S("yes"), kWithNumbers},
      {"lOff .T.", NIL(), L(true), kWithoutNumbers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out_.clear();
    call("DBGOTO", 3);  // LIST without a scope starts at the top
    list({c.blocks, c.off});
    EXPECT_EQ(out_, c.want);
  }
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(call("EOF").as_log());
  // The default columns are blocks compiled from text.
  std::vector<std::string> fields;
  for (const std::string& t : compile_log())
    if (t.rfind("{||FIELD->", 0) == 0) fields.push_back(t);
  // Four listings ran, so the log may hold these texts more than once and only the first three are
  // compared. The assertion keeps begin() + 3 inside the vector.
  ASSERT_GE(fields.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 3),
            (std::vector<std::string>{"{||FIELD->NAME}", "{||FIELD->AGE}", "{||FIELD->OK}"}));
}

TEST_F(ListTest, GivenBlocksAreTheColumnsAndDisplayListsTheCurrentRecord) {
  // The first block shows that a column's width follows the block's value, not the field's, and
  // the second that a NIL value is printed as the word NIL.
  const Value blocks = Value::array({ev("{|| Trim(NAME) + '!' }"), make_block([](Call&) { return Value(); })});
  struct Case {
    const char* what;
    Value all, next;
    const char* want;
  };
  // Each case starts on record 2. NEXT 5 finds only records 2 and 3 and stops at the end of the
  // table; NEXT 1 stays on record 2 even with lAll .T.; without lAll and NEXT the listing goes
  // back to record 1.
  const Case cases[] = {
      {"DISPLAY: the current record", L(false), NIL(), "\n         2 *Bob! NIL "},
      {"DISPLAY NEXT 5", L(false), N(5), "\n         2 *Bob! NIL \n         3  Cy! NIL "},
      {"lAll .T. with NEXT 1", L(true), N(1), "\n         2 *Bob! NIL "},
      {"lAll NIL: every record", NIL(), NIL(), "\n         1  Ann! NIL \n         2 *Bob! NIL \n         3  Cy! NIL "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out_.clear();
    call("DBGOTO", 2);
    list({blocks, NIL(), c.all, NIL(), NIL(), c.next});
    EXPECT_EQ(out_, c.want);
  }
  // FOR and WHILE reach DbEval unchanged.
  out_.clear();
  list({NIL(), L(true), NIL(), ev("{|| OK }")});
  EXPECT_EQ(out_, "\n Ann     30 .T. \n Cy       7 .T. ");
  out_.clear();
  // The FOR listing has run through the table, so the pointer is put back on Ann before the WHILE
  // run. That run takes ages 30 and 41 and stops at 7.
  call("DBGOTOP");
  list({NIL(), L(true), NIL(), NIL(), ev("{|| AGE > 20 }")});
  EXPECT_EQ(out_, "\n Ann     30 .T. \n*Bob     41 .F. ");
  EXPECT_EQ(errors().count(), 0u);

  // Something that is not empty and no array cannot be a column list.
  out_.clear();
  list({S("NAME")});
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  EXPECT_EQ(out_, "");
}

TEST_F(ListTest, SetListLinesAnswersTheOldLengthAndTakesNumbersOnly) {
  struct Step {
    Value arg;
    bool given;
    double answer;
  };
  // The steps form one sequence: an answer is the length left by the steps before it. N(20)
  // answers 0, and the logical after it is ignored and answers 20. Fractions and negative numbers
  // are stored as given, so 2.5 and -3 come back one step later.
  const Step steps[] = {
      {NIL(), false, 0}, {S("20"), true, 0}, {N(20), true, 0}, {NIL(), false, 20}, {L(true), true, 20},
      {Value::number(2.5, 1), true, 20}, {N(-3), true, 2.5}, {N(0), true, -3}, {NIL(), true, 0},
  };
  for (const Step& s : steps) {
    const Value got = s.given ? call("DBSETLISTLINES", s.arg) : call("DBSETLISTLINES");
    EXPECT_TRUE(got.is_num());
    EXPECT_EQ(got.as_num(), s.answer);
  }
}

TEST_F(ListTest, TheListingPausesAfterExactlyAPageOfRecords) {
  seven_records();
  struct Case {
    Value lines;
    size_t pauses;
  };
  // For a positive whole length the pauses are 7 divided by it, rounded down: length 2 pauses
  // after records 2, 4 and 6. Length 7 still pauses after the last record, while 0, -3 and 2.5
  // give no pause. 2.0 counts as 2 despite its decimal.
  const Case cases[] = {{N(1), 7}, {N(2), 3}, {N(3), 2}, {N(7), 1}, {N(8), 0}, {N(0), 0},
                        {Value::number(2.5, 1), 0}, {N(-3), 0}, {Value::number(2.0, 1), 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.as_num());
    out_.clear();
    call("DBSETLISTLINES", c.lines);
    // Ten keys are more than the seven pauses of the longest case, so the number used up is the
    // number of pauses.
    screen::set_scripted_keys(std::vector<screen::ScriptedKey>(10, 'x'));
    list({NIL(), L(true)});
    EXPECT_EQ(10 - screen::scripted_keys_left(), c.pauses);
    EXPECT_EQ(out_, "\n 1 \n 2 \n 3 \n 4 \n 5 \n 6 \n 7 ");
  }
  EXPECT_EQ(errors().count(), 0u);

  // Each pause comes after the page's last line and before the next one.
  call("DBSETLISTLINES", 3);
  // The last case leaves seven scripted keys over; they are dropped before the counting source
  // takes their place.
  screen::set_scripted_keys({});
  out_.clear();
  auto keys = std::make_shared<CountingKeys>(&out_);
  screen::set_key_source(keys);
  list({});
  // The source points into out_, so it is uninstalled here; the local shared pointer keeps its
  // counts readable.
  screen::set_key_source(nullptr);
  EXPECT_EQ(keys->lines_at_key, (std::vector<size_t>{3, 6}));
  EXPECT_EQ(keys->count_lines(), 7u);
}

TEST_F(ListTest, APauseWithoutPossibleInputFailsAtOnce) {
  seven_records();
  call("DBSETLISTLINES", 3);
  // The error block returns: every pause fails and the listing goes on.
  list({NIL(), L(true)});
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(out_, "\n 1 \n 2 \n 3 \n 4 \n 5 \n 6 \n 7 ");

  // An error block that leaves the listing ends it at the first pause; no guard
  // puts the output settings back then.
  out_.clear();
  call("DBGOTOP");
  const Outcome out = guarded(break_block(), [] {
    return list({NIL(), L(true), NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), S("cut.txt")});
  });
  EXPECT_TRUE(out.broke);
  // The file is read while it is still open, so the three lines must already have been written
  // through to it.
  EXPECT_EQ(dir.read("cut.txt"), "\n 1 \n 2 \n 3 ");
  EXPECT_FALSE(setting_on(set_id::console));
  EXPECT_TRUE(setting_on(set_id::printer));
  EXPECT_TRUE(screen::printer_file_open());
}

TEST_F(ListTest, PrinterAndFileOutputLeaveTheConsoleOnThePrinterOffAndTheFileClosed) {
  struct Case {
    const char* what;
    bool console_before, printer_before;
    Value to_print, to_file;
    bool on_console, on_spool, in_file;
    bool console_after, printer_after;
  };
  // A logical lToPrint or a text file name ends with the console on and the printer off, whatever
  // was set before. With neither, as in the last case where 5 is no file name, both settings stay
  // as they were.
  const Case cases[] = {
      {"TO PRINT", true, false, L(true), NIL(), false, true, false, true, false},
      {"TO PRINT with the console off and the printer on", false, true, L(true), NIL(), false, true, false, true,
       false},
      {"TO FILE", true, false, NIL(), S("list.txt"), false, false, true, true, false},
      {"TO FILE with lToPrint .F.", false, true, L(false), S("list.txt"), false, false, true, true, false},
      {"lToPrint .F.: the console alone", true, false, L(false), NIL(), true, false, false, true, false},
      {"lToPrint NIL: the settings untouched", false, true, NIL(), N(5), false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out_.clear();
    // Empties the spool, so the check below sees this case's output alone. The old file contents
    // tell a rewritten file from an untouched one.
    screen::take_printer_spool();
    dir.write("list.txt", "old contents");
    set_setting(set_id::console, L(c.console_before));
    set_setting(set_id::printer, L(c.printer_before));
    list({NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), c.to_print, c.to_file});
    EXPECT_EQ(errors().count(), 0u);
    EXPECT_EQ(out_, c.on_console ? kWithNumbers : "");
    EXPECT_EQ(screen::take_printer_spool(), c.on_spool ? kWithNumbers : "");
    EXPECT_EQ(dir.read("list.txt"), c.in_file ? kWithNumbers : "old contents");
    EXPECT_EQ(setting_on(set_id::console), c.console_after);
    EXPECT_EQ(setting_on(set_id::printer), c.printer_after);
    EXPECT_FALSE(screen::printer_file_open());
    EXPECT_EQ(setting_str(set_id::printer_file), "");
  }
}

TEST_F(ListTest, AnOpenPrinterFileStaysOpenAfterListingToThePrinter) {
  // The printer file is set by the caller here, not by the listing, so TO PRINT writes into it and
  // must leave it open.
  set_setting(set_id::printer_file, S("printer.txt"));
  list({NIL(), L(true), NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), L(true)});
  EXPECT_EQ(out_, "");
  EXPECT_TRUE(screen::printer_file_open());
  set_setting(set_id::printer_file, S(""));
  EXPECT_EQ(dir.read("printer.txt"), kWithoutNumbers);
}

}  // namespace
}  // namespace cvn
