// SDF and delimited text through SDFDBE and DELDBE: the exact bytes written,
// reading by widths and delimiters, how a text file's fields are known.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Text files are written and read through the same builtins as DBF tables, and the tests compare
// exact bytes or the values read back. source makes a DBF table in area 1; export_to copies the
// current area into a new text file, and rows_of_current collects the records of an area. Text
// without a known structure takes its fields from the current area, so which area is selected
// before an open matters. Engine settings changed through DBEINFO apply to the default engine and
// stay in force for later opens, hence the switching of DBESETDEFAULT around them.
class TextFilesTest : public TablesTest {
 protected:
  // Long texts compared by their first difference (a full diff of them is huge).
  static ::testing::AssertionResult same_text(const std::string& got, const std::string& want) {
    // The four-iterator form stops at the end of the shorter text, so the offset lies within both
    // strings or at their end and substr accepts it. For "abc" against "abcd" the difference is at
    // 3.
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (diff.first == got.end() && diff.second == want.end()) return ::testing::AssertionSuccess();
    const size_t at = static_cast<size_t>(diff.first - got.begin());
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size() << ", first difference at "
                                         << at << ": \"" << got.substr(at, 40) << "\" against \"" << want.substr(at, 40)
                                         << "\"";
  }
  // The memo stands second on purpose of the column checks: without it the text columns are 8 + 7
  // + 8 + 1 = 24 wide, and the later fields must not shift.
  Value people() {
    return structure({field("NAME", "C", 8), field("NOTES", "M", 10), field("AMT", "N", 7, 2), field("WHEN", "D", 8),
                      field("OK", "L", 1)});
  }
  // A DBF source of three records, current in area 1.
  void source() {
    ASSERT_TRUE(log(call("DBCREATE", "src", people(), "DBFNTX")));
    call("DBUSEAREA", true, "DBFNTX", "src");
    struct Row { const char* name; double amt; Value when; bool ok; };
    // The rows cover a name holding the delimiter, an empty date, a negative amount, and a blank
    // name with a zero amount.
    const Row rows[] = {{"Ann", 12.5, D(2021, 3, 4), true}, {"O\"Neil  ", -0.25, Value::date(Date{}), false},
                        {"", 0, D(1999, 12, 31), true}};
    for (const Row& r : rows) {
      call("DBAPPEND");
      call("FIELDPUT", 1, r.name);
      call("FIELDPUT", 2, "memo text");
      call("FIELDPUT", 3, Value::number(r.amt, 2));
      call("FIELDPUT", 4, r.when);
      call("FIELDPUT", 5, r.ok);
    }
    call("DBCOMMIT");
  }
  // Copies every record of the current area into a new text file via `engine`.
  void export_to(const std::string& file, const std::string& engine) {
    // The two areas are remembered by number because DBUSEAREA makes the new target current.
    int from = static_cast<int>(num(call("SELECT")));
    ASSERT_TRUE(log(call("DBCREATE", file, call("DBSTRUCT"), engine)));
    call("DBUSEAREA", true, engine, file);
    int to = static_cast<int>(num(call("SELECT")));
    call("DBSELECTAREA", from);
    call("DBGOTOP");
    while (!log(call("EOF"))) {
      // Values are collected before the switch, since FIELDGET reads whichever area is current.
      // The loops take exactly five fields, so the source must have the structure of people().
      std::vector<Value> values;
      for (int i = 1; i <= 5; ++i) values.push_back(call("FIELDGET", i));
      call("DBSELECTAREA", to);
      call("DBAPPEND");
      for (int i = 1; i <= 5; ++i) call("FIELDPUT", i, values[static_cast<size_t>(i) - 1]);
      call("DBSELECTAREA", from);
      call("DBSKIP");
    }
    call("DBSELECTAREA", to);
    // Closing completes the file, which is why callers read it only after this function returns.
    call("DBCLOSEAREA");
    call("DBSELECTAREA", from);
  }
  std::vector<std::vector<Value>> rows_of_current() {
    std::vector<std::vector<Value>> out;
    call("DBGOTOP");
    while (!log(call("EOF"))) {
      std::vector<Value> r;
      // FCOUNT includes the memo, so column indexes in the result follow the table's fields and
      // not the columns of the text.
      for (int i = 1; i <= num(call("FCOUNT")); ++i) r.push_back(call("FIELDGET", i));
      out.push_back(r);
      call("DBSKIP");
    }
    return out;
  }
};

TEST_F(TextFilesTest, SdfWritesFieldsAtTheirWidthsWithoutMemos) {
  source();
  export_to("out", "SDFDBE");
  // Numbers are right-aligned in 7 columns and the empty date is eight blanks. The file name was
  // given without an extension and gets .txt.
  EXPECT_EQ(dir.read("out.txt"),
            "Ann       12.5020210304T\r\n"
            "O\"Neil    -0.25        F\r\n"
            "           0.0019991231T\r\n");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TextFilesTest, SdfEndMarkWhenAskedFor) {
  source();
  call("DBESETDEFAULT", "SDFDBE");
  // DBEINFO answers the value in force before the change, here false.
  EXPECT_FALSE(log(call("DBEINFO", 1, 1004, true)));
  call("DBESETDEFAULT", "DBFNTX");
  export_to("marked.txt", "SDFDBE");
  std::string t = dir.read("marked.txt");
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\x1A');
}

TEST_F(TextFilesTest, SdfReadsByTheWidthsOfTheCurrentArea) {
  source();
  // The lines cover a full record, a short one ended by a bare line feed, an empty one, and one
  // with an unreadable date and surplus text. Reading stops at the 0x1A, so the last line must not
  // become a fifth record.
  dir.write("in.txt",
            "Zed       99.9920200101Y\r\n"
            "Short\n"
            "\r\n"
            "TooLongN   1.23xxxxxxxx?extra\r\n"
            "\x1A\r\n"
            "after the end mark\r\n");
  call("DBUSEAREA", true, "SDFDBE", "in", Value(), true, true);
  ASSERT_TRUE(log(call("USED")));
  auto rows = rows_of_current();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0].as_str(), "Zed     ");
  EXPECT_EQ(rows[0][1].as_str(), "");  // the memo takes no column
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 99.99);
  EXPECT_EQ(rows[0][3].as_date(), Date::from_ymd(2020, 1, 1));
  EXPECT_TRUE(rows[0][4].as_log());
  EXPECT_EQ(rows[1][0].as_str(), "Short   ");
  // Fields past the end of a short line read as blank: zero, an empty date and false.
  EXPECT_EQ(rows[1][2].as_num(), 0);
  EXPECT_TRUE(rows[1][3].as_date().empty());
  EXPECT_FALSE(rows[1][4].as_log());
  EXPECT_EQ(rows[2][0].as_str(), "        ");  // an empty line is a blank record
  EXPECT_EQ(rows[3][0].as_str(), "TooLongN");
  EXPECT_DOUBLE_EQ(rows[3][2].as_num(), 1.23);
  // Eight characters that form no date give an empty date, and no error is raised.
  EXPECT_TRUE(rows[3][3].as_date().empty());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TextFilesTest, DelimitedWritesQuotedTrimmedValuesAndDoublesDelimiters) {
  source();
  export_to("out", "DELDBE");
  // Character values alone are put between delimiters and lose their trailing blanks. A delimiter
  // inside a value is doubled, and an empty date leaves nothing between its separators.
  EXPECT_EQ(dir.read("out.txt"),
            "\"Ann\",12.50,20210304,T\r\n"
            "\"O\"\"Neil\",-0.25,,F\r\n"
            "\"\",0.00,19991231,T\r\n");
}

TEST_F(TextFilesTest, DelimitedWithOtherSeparatorDelimiterAndBlank) {
  source();
  call("DBESETDEFAULT", "DELDBE");
  EXPECT_EQ(str(call("DBEINFO", 1, 1003, ";")), ",");
  EXPECT_EQ(str(call("DBEINFO", 1, 1005, "'")), "\"");
  call("DBESETDEFAULT", "DBFNTX");
  export_to("semi", "DELDBE");
  // The double quote in the name is no longer doubled, because the delimiter is now the single
  // quote.
  EXPECT_EQ(dir.read("semi.txt"), "'Ann';12.50;20210304;T\r\n'O\"Neil';-0.25;;F\r\n'';0.00;19991231;T\r\n");
  call("DBESETDEFAULT", "DELDBE");
  call("DBEINFO", 1, 1003, " ");
  // The string holds one zero byte, which turns delimiters off. A plain "\0" literal would end at
  // its first byte and arrive as an empty string.
  call("DBEINFO", 1, 1005, std::string(1, '\0'));
  call("DBESETDEFAULT", "DBFNTX");
  export_to("blank", "DELDBE");
  // Empty values still keep their separators: two blanks in a row stand around the missing date,
  // and the last line starts with one.
  EXPECT_EQ(dir.read("blank.txt"), "Ann 12.50 20210304 T\r\nO\"Neil -0.25  F\r\n 0.00 19991231 T\r\n");
}

TEST_F(TextFilesTest, DelimitedReadingUndoublesDelimitersAndBlankRunsSeparate) {
  source();
  // The comma inside the delimiters belongs to the name, and the doubled quotes become single
  // ones. In the second line the blanks around separators are dropped, and a lower-case f counts
  // as false.
  dir.write("in.txt", "\"A, \"\"B\"\"\",1.5,20200202,T\r\n\"x\"  ,  -3  ,,f\n");
  call("DBUSEAREA", true, "DELDBE", "in", Value(), true, true);
  auto rows = rows_of_current();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].as_str(), "A, \"B\"  ");
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 1.5);
  EXPECT_EQ(rows[0][3].as_date(), Date::from_ymd(2020, 2, 2));
  EXPECT_TRUE(rows[0][4].as_log());
  EXPECT_EQ(rows[1][0].as_str(), "x       ");
  EXPECT_DOUBLE_EQ(rows[1][2].as_num(), -3);
  EXPECT_FALSE(rows[1][4].as_log());
  call("DBCLOSEAREA");
  // Closing left an empty area current. Area 1 is selected again because the next open takes its
  // fields from it.
  call("DBSELECTAREA", 1);
  call("DBESETDEFAULT", "DELDBE");
  call("DBEINFO", 1, 1003, " ");
  call("DBEINFO", 1, 1005, std::string(1, '\0'));
  // With a blank as separator, a run of blanks counts as one separator and leading blanks are
  // skipped, so the line gives four values.
  dir.write("blank.txt", "  Bee    7   20010101   T\r\n");
  call("DBUSEAREA", true, "DELDBE", "blank", Value(), true, true);
  rows = rows_of_current();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].as_str(), "Bee     ");
  EXPECT_EQ(rows[0][2].as_num(), 7);
  EXPECT_EQ(rows[0][3].as_date(), Date::from_ymd(2001, 1, 1));
  EXPECT_TRUE(rows[0][4].as_log());
}

TEST_F(TextFilesTest, LettersOfUnsupportedTypesTakeNoColumn) {
  // A target with the memo in the middle: information 1008 names it, and the
  // columns of the file stay in place.
  source();
  // DELDBE stays the default here, and the opens below name no engine and so get this one.
  call("DBESETDEFAULT", "DELDBE");
  // One letter stands for each field of the target. The M field gets no column, so the second
  // value of the line, 2.00, goes to AMT.
  call("DBEINFO", 1, 1008, "CMNDL");
  dir.write("in.txt", "\"Kim\",2.00,20220202,T\r\n");
  call("DBUSEAREA", true, Value(), "in", Value(), true, true);
  auto rows = rows_of_current();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].as_str(), "Kim     ");
  EXPECT_EQ(rows[0][1].as_str(), "");
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 2);
  EXPECT_TRUE(rows[0][4].as_log());
  // A letter the engine does not support takes the numeric field's column away.
  call("DBCLOSEAREA");
  call("DBSELECTAREA", 1);
  // X takes the place of N, so AMT reads as 0 and the date takes the second column of a line that
  // has three values.
  call("DBEINFO", 1, 1008, "CMXDL");
  dir.write("in2.txt", "\"Kim\",20220202,T\r\n");
  call("DBUSEAREA", true, Value(), "in2", Value(), true, true);
  rows = rows_of_current();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][2].as_num(), 0);
  EXPECT_EQ(rows[0][3].as_date(), Date::from_ymd(2022, 2, 2));
  EXPECT_TRUE(rows[0][4].as_log());
}

TEST_F(TextFilesTest, TextFileCreatedHereKeepsItsOwnStructure) {
  source();
  ASSERT_TRUE(log(call("DBCREATE", "own", structure({field("CODE", "C", 3), field("QTY", "N", 4)}), "SDFDBE")));
  call("DBUSEAREA", true, "SDFDBE", "own");  // area 1 has other fields: the created ones apply
  EXPECT_EQ(num(call("FCOUNT")), 2);
  call("DBAPPEND");
  call("FIELDPUT", 1, "abc");
  call("FIELDPUT", 2, 12);
  call("DBCLOSEAREA");
  // The code fills its 3 columns and the number is right-aligned in 4.
  EXPECT_EQ(dir.read("own.txt"), "abc  12\r\n");
}

TEST_F(TextFilesTest, UnknownTextFileWithoutACurrentTableIsAnError) {
  dir.write("lost.txt", "abc\r\n");
  // Area 3 has no table open, so there is nothing to take the fields from and the open is refused.
  call("DBSELECTAREA", 3);
  EXPECT_FALSE(log(call("DBUSEAREA", true, "SDFDBE", "lost")));
  EXPECT_EQ(errors().last_gen(), gen::open);
  EXPECT_FALSE(log(call("USED")));
}

TEST_F(TextFilesTest, DeletedMarksOfATextAreaLiveInMemory) {
  source();
  export_to("del", "DELDBE");
  // The file is opened writable here, so closing it after the deletion is what could change its
  // text.
  call("DBUSEAREA", true, "DELDBE", "del");
  call("DBGOTO", 2);
  call("DBDELETE");
  EXPECT_TRUE(log(call("DELETED")));
  call("DBCLOSEAREA");
  EXPECT_NE(dir.read("del.txt").find("O\"\"Neil"), std::string::npos);  // still written as a line
}

TEST_F(TextFilesTest, AGrowingTargetGoesOutAsAStreamAndStillReadsBack) {
  static constexpr int kRows = 70000;  // more than one slice of records goes out before the end
  const Value fields = structure({field("C", "C", 10), field("N", "N", 8)});
  // Builds the line expected for one record, apart from the engine's own formatting: 10 + 8
  // columns for SDF, a quoted name and a bare number for delimited text.
  auto line = [](bool sdf, const std::string& c, int n) {
    if (!sdf) return "\"" + c + "\"," + std::to_string(n) + "\r\n";
    std::string num = std::to_string(n);
    return c + std::string(10 - c.size(), ' ') + std::string(8 - num.size(), ' ') + num + "\r\n";
  };
  auto append = [](int from, int to) {
    for (int i = from; i <= to; ++i) {
      call("DBAPPEND");
      call("FIELDPUT", 1, "r" + std::to_string(i));
      call("FIELDPUT", 2, i);
    }
  };
  struct Case {
    const char* what;
    const char* engine;
    bool end_mark;
    std::function<void()> after;  // on the open target, after kRows appends
    // The SDF case ends with nine rows more than the others because it appends 5 and then 4 after
    // commits.
    int rows;                     // at the end
    bool seventh_changed;
  };
  const Case cases[] = {
      {"delimited, closed at once", "DELDBE", false, [] {}, kRows, false},
      {"delimited, an early record read back and changed", "DELDBE", false,
       [] {
         // The line of record 7 is already in the file at this point. It has to be read back from
         // there, and the change must reach the final file without disturbing its neighbours.
         call("DBGOTO", 7);
         EXPECT_EQ(str(call("FIELDGET", 1)), "r7        ");
         EXPECT_EQ(num(call("FIELDGET", 2)), 7);
         call("FIELDPUT", 1, "changed");
         call("FIELDPUT", 2, -7);
         call("DBGOBOTTOM");
         EXPECT_EQ(num(call("FIELDGET", 2)), kRows);
       },
       kRows, true},
      {"SDF with an end mark, committed between appends", "SDFDBE", true,
       [&append] {
         // Appending goes on after a commit, so an end mark written by the commit must not remain
         // in the middle of the file.
         call("DBCOMMIT");
         append(kRows + 1, kRows + 5);
         call("DBCOMMIT");
         append(kRows + 6, kRows + 9);
       },
       kRows + 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool sdf = std::string(c.engine) == "SDFDBE";
    call("DBESETDEFAULT", c.engine);
    if (sdf) call("DBEINFO", 1, 1004, c.end_mark);
    call("DBESETDEFAULT", "DBFNTX");
    // appended holds the lines as first written and is compared with the partly written file;
    // expected holds the final text, with record 7 changed where the case does so.
    std::string appended, expected;
    for (int i = 1; i <= c.rows; ++i) {
      appended += line(sdf, "r" + std::to_string(i), i);
      expected += c.seventh_changed && i == 7 ? line(sdf, "changed", -7) : line(sdf, "r" + std::to_string(i), i);
    }
    if (c.end_mark) expected += '\x1A';
    // The name is the same for every case, so each one begins by creating the file anew.
    ASSERT_TRUE(log(call("DBCREATE", "stream", fields, c.engine)));
    call("DBUSEAREA", true, c.engine, "stream");
    append(1, kRows);
    // Whole lines of the first records are in the file before it is closed.
    const std::string early = dir.read("stream.txt");
    ASSERT_GT(early.size(), 2u);
    // The file is still shorter than the full text, so part of the records is held back, and what
    // is there ends on a line boundary.
    EXPECT_LT(early.size(), appended.size());
    EXPECT_TRUE(same_text(early, appended.substr(0, early.size())));
    EXPECT_EQ(early.substr(early.size() - 2), "\r\n");
    c.after();
    call("DBCLOSEAREA");
    EXPECT_TRUE(same_text(dir.read("stream.txt"), expected));
    if (sdf) {
      call("DBESETDEFAULT", "SDFDBE");
      // The end mark setting belongs to the engine and outlives the table, so it is turned off
      // again.
      call("DBEINFO", 1, 1004, false);
      call("DBESETDEFAULT", "DBFNTX");
    }
  }
  EXPECT_EQ(errors().count(), 0u);
  // A value holding a line end cannot be read back once its line is written.
  ASSERT_TRUE(log(call("DBCREATE", "broken", fields, "DELDBE")));
  call("DBUSEAREA", true, "DELDBE", "broken");
  append(1, 2);
  call("DBAPPEND");
  call("FIELDPUT", 1, "a\r\nb");
  // These appends push the line of record 3 out to the file. The jump to record 2 then has to read
  // the written text again, and the extra line end makes that fail with a read error, although
  // record 2 itself is sound.
  append(4, kRows);
  call("DBGOTO", 2);
  EXPECT_EQ(errors().last_gen(), gen::read);
  call("DBCLOSEAREA");
}

TEST_F(TextFilesTest, AKillDuringCommitsNeverLosesACommittedRow) {
  // A delimited table of 20000 rows; a child process appends and commits in a
  // loop, telling each committed count; it is killed at a random moment.
  const Value fields = structure({field("ID", "N", 8), field("NAME", "C", 20)});
  const int kFirst = 20000, kBatch = 500;
  auto line = [](int i) { return std::to_string(i) + ",\"row " + std::to_string(i) + "\"\r\n"; };
  // The fixed seed repeats the same delays on each run; the point the child has reached when it is
  // killed still varies.
  std::mt19937 random(12345);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(log(call("DBCREATE", "kill", fields, "DELDBE")));
    call("DBUSEAREA", true, "DELDBE", "kill");
    for (int i = 1; i <= kFirst; ++i) {
      call("DBAPPEND");
      call("FIELDPUT", 1, i);
      call("FIELDPUT", 2, "row " + std::to_string(i));
    }
    // The table is closed before the fork, so the child opens it for itself and the parent holds
    // no open area on it.
    call("DBCLOSEAREA");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      call("DBUSEAREA", true, "DELDBE", "kill");
      // The loop has no exit of its own: the child runs until it is killed or a write to the pipe
      // fails, and so never reaches the parent's code below.
      for (int n = kFirst;;) {
        for (int k = 0; k < kBatch; ++k) {
          call("DBAPPEND");
          call("FIELDPUT", 1, ++n);
          call("FIELDPUT", 2, "row " + std::to_string(n));
        }
        // The commit comes before the count is told. In the reverse order, a kill between the two
        // would announce rows that were not yet committed.
        call("DBCOMMIT");
        if (::write(pipe_fds[1], &n, sizeof n) != sizeof n) ::_exit(1);
      }
    }
    ::close(pipe_fds[1]);
    // Wait for the first commit, then kill somewhere in the following ones.
    int committed = 0;
    // This read blocks until the first commit has been told, so committed is at least 20500 from
    // here on.
    ASSERT_EQ(::read(pipe_fds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
    // The delay is between 0 and 150 milliseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Counts told before the kill may still wait in the pipe, and the last one read is the
    // highest. The loop ends at end of file, which needs the child dead and the parent's own write
    // end closed; otherwise the read would block.
    for (int n = 0; ::read(pipe_fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);) committed = n;
    ::close(pipe_fds[0]);
    // The file is one whole committed state: every row up to the last count told, in order.
    const std::string text = dir.read("kill.txt");
    const int rows = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GE(rows, committed);
    // The kill can fall after a commit but before its count is told, so one extra batch is
    // allowed. With 21000 told, the file may hold 21000 or 21500 rows.
    EXPECT_LE(rows, committed + kBatch);
    // A remainder would mean that part of a batch had reached the file.
    EXPECT_EQ((rows - kFirst) % kBatch, 0);
    std::string expected;
    for (int i = 1; i <= rows; ++i) expected += line(i);
    // Counting lines is not enough; the comparison also catches damaged, repeated or reordered
    // rows.
    EXPECT_TRUE(same_text(text, expected));
    // The file is removed so that the next round starts without it.
    std::remove(path("kill.txt").c_str());
  }
}

}  // namespace
}  // namespace cvn
