// The runner: its script reader and command line (compiled in from tools/cvn,
// which is an executable), and the built runner itself run as a child process.
#include <fstream>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/environment.h"
#include "tools/cvn/options.cpp"
#include "tools/cvn/script.cpp"
#include "tests/support/run_runner.h"

namespace cvn::runner {
namespace {

// --- the script reader -----------------------------------------------------

struct ReadCase {
  const char* source;
  // The line is the source line a statement starts on, counted from 1, and the text has its
  // continuations joined: "a ;\n;\nb\nc" gives {1, "a b"} and {4, "c"}.
  std::vector<Statement> want;
};

// The cases fix what ends a statement and what joins one. A ";" at the end of a line joins the
// next with a single blank, also when a comment follows the ";", but not when it stands inside a
// string. "#!" is skipped on the first line only, and a bracket opens a string or an index
// depending on what stands before it.
TEST(ScriptReader, StatementsCommentsAndContinuations) {
  const ReadCase cases[] = {
      {"", {}},
      {"\n\n   \n", {}},
      {"a := 1\nb := 2", {{1, "a := 1"}, {2, "b := 2"}}},
      {"a := 1\r\nb := 2\r\n", {{1, "a := 1"}, {2, "b := 2"}}},
      {"// c\n* c\n&& c\n  // c\n\t* c\nx", {{6, "x"}}},
      {"#!/usr/bin/env cvn\nx", {{2, "x"}}},
      {"x\n#!not a shebang", {{1, "x"}, {2, "#!not a shebang"}}},
      {"\xEF\xBB\xBFx", {{1, "x"}}},
      {"QOut(1, ;\n  2)", {{1, "QOut(1, 2)"}}},
      {"a ;\n;\nb\nc", {{1, "a b"}, {4, "c"}}},
      {"x := 2 ;\n * 3", {{1, "x := 2 * 3"}}},      // "*" continues, it is no comment there
      {"x := 1 ;\n// note\n+ 2", {{1, "x := 1"}, {3, "+ 2"}}},  // a comment-only line ends it
      {"x := 1 ;\n\ny", {{1, "x := 1"}, {3, "y"}}},
      {"x := 1 ;", {{1, "x := 1"}}},
      {"? 1 // expect: 1", {{1, "? 1"}}},
      {"? 1 && note", {{1, "? 1"}}},
      {"? \"a // b\", 'c && d', [e // f]", {{1, "? \"a // b\", 'c && d', [e // f]"}}},
      {"x := a[1] // c", {{1, "x := a[1]"}}},
      {"x := \"a;\"", {{1, "x := \"a;\""}}},
      {"x := 1 ; // more\n+ 1", {{1, "x := 1 + 1"}}},
  };
  for (const ReadCase& c : cases) {
    std::vector<Statement> got = read_script(c.source);
    // Stops the test on a wrong count, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(got.size(), c.want.size()) << "source: " << c.source;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.want[i].line) << "source: " << c.source;
      EXPECT_EQ(got[i].text, c.want[i].text) << "source: " << c.source;
    }
  }
}

// A blank list has no pieces, but once there is a comma both its sides count, even when empty:
// "1," gives "1" and "", and "1, , 3" gives three pieces.
TEST(ScriptReader, SplitsAtTopLevelCommasOnly) {
  struct Case {
    const char* list;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"1", {"1"}},
      {" 1 , 2 ", {"1", "2"}},
      {"f(1, 2), g(3)", {"f(1, 2)", "g(3)"}},
      {"{1, {2, 3}}, 4", {"{1, {2, 3}}", "4"}},
      {"{|a, b| a + b}, 5", {"{|a, b| a + b}", "5"}},
      {"a[1, 2], b", {"a[1, 2]", "b"}},
      {"\"x, y\", 'p, q', [r, s]", {"\"x, y\"", "'p, q'", "[r, s]"}},
      {"[a \"b, c\"], 1", {"[a \"b, c\"]", "1"}},          // a bracket string may hold quotes
      {"\"a ( b\", 1", {"\"a ( b\"", "1"}},                // brackets inside strings do not nest
      {"e\"a\\\", b\", 1", {"e\"a\\\", b\"", "1"}},       // escaped quote in an e-string
      {"1, , 3", {"1", "", "3"}},
      {"1,", {"1", ""}},
      {"f(1, 2", {"f(1, 2"}},                              // unbalanced: one piece, the compiler complains
  };
  for (const Case& c : cases) EXPECT_EQ(split_top_level(c.list), c.want) << "list: " << c.list;
}

TEST(ScriptReader, PrintLinesAndExpressions) {
  Command p = parse_command("? 1, \"a\"");
  EXPECT_EQ(p.kind, Command::Print);
  EXPECT_EQ(p.values, (std::vector<std::string>{"1", "\"a\""}));

  Command pp = parse_command("  ??x");
  EXPECT_EQ(pp.kind, Command::PrintSameLine);
  EXPECT_EQ(pp.values, (std::vector<std::string>{"x"}));

  Command empty = parse_command("?");
  EXPECT_EQ(empty.kind, Command::Print);
  EXPECT_TRUE(empty.values.empty());

  Command e = parse_command("x := f(1, 2) ");
  EXPECT_EQ(e.kind, Command::Eval);
  EXPECT_EQ(e.expr, "x := f(1, 2)");
}

// --- the command line --------------------------------------------------------

TEST(Options, ParsesEveryForm) {
  std::string error;
  // Mixes the ways to pass an argument: as the next word, joined to -e, and after "=". Repeated -e
  // options keep their order.
  auto o = parse_options({"-e", "? 1", "-e?? 2", "--keys", "a{Enter}", "--screen=out.txt", "s.cvn"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->exprs, (std::vector<std::string>{"? 1", "?? 2"}));
  ASSERT_TRUE(o->keys);
  // Plain characters stand for themselves and a name in braces for one key, so "a{Enter}" is two
  // keys, 'a' and 13.
  EXPECT_TRUE(*o->keys == (std::vector<screen::ScriptedKey>{'a', 13}));
  EXPECT_EQ(o->screen_file, "out.txt");
  EXPECT_TRUE(o->has_script);
  EXPECT_EQ(o->script, "s.cvn");

  // After "--" a name that begins with a dash is the script and not an option.
  auto dash = parse_options({"--", "-odd-name.cvn"}, error);
  ASSERT_TRUE(dash);
  EXPECT_EQ(dash->script, "-odd-name.cvn");

  // A lone "-" is accepted as the script's name and passed on unchanged.
  auto in = parse_options({"-"}, error);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->script, "-");

  auto sized = parse_options({"--size", "30x100", "--headless", "-e", "1"}, error);
  ASSERT_TRUE(sized) << error;
  EXPECT_EQ(sized->rows, 30);
  EXPECT_EQ(sized->cols, 100);
  EXPECT_FALSE(sized->size_terminal);
  EXPECT_TRUE(sized->headless);
  auto term = parse_options({"--size=terminal", "-e", "1"}, error);
  ASSERT_TRUE(term) << error;
  // The terminal's size is not looked up while parsing: the flag is set and rows stays 0.
  EXPECT_TRUE(term->size_terminal);
  EXPECT_EQ(term->rows, 0);
  EXPECT_FALSE(term->headless);

  auto gui = parse_options({"--gui", "--desktop", "800x600", "--snapshot=end.png", "--keys", "{Click 3,4}", "s.cvn"},
                           error);
  ASSERT_TRUE(gui) << error;
  EXPECT_TRUE(gui->gui);
  EXPECT_EQ(gui->desktop_width, 800);
  EXPECT_EQ(gui->desktop_height, 600);
  EXPECT_EQ(gui->snapshot_file, "end.png");
  EXPECT_TRUE(*gui->keys == (std::vector<screen::ScriptedKey>{screen::PointerInput{screen::PointerInput::Kind::Click, 3, 4}}));
  auto plain = parse_options({"--gui", "-e", "1"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->desktop_width, 0);  // the window system's own size
  EXPECT_EQ(plain->snapshot_file, "");
}

TEST(Options, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The size cases sit just outside their limits: 1025 columns against 1024, a width of 63 against
  // 64. 8192x8192 has both sides in range, but its 67108864 pixels exceed the 16777216 allowed.
  // "25x80x" shows that text after a good size is refused, and --desktop and --snapshot are
  // refused without --gui.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"-e"}, "option -e needs an argument"},
      {{"--keys"}, "option --keys needs an argument"},
      {{"--keys", "{Nope}"}, "--keys: unknown key name {Nope}"},
      {{"--screen="}, "--screen needs a file name"},
      {{"--gui=yes"}, "option --gui takes no argument"},
      {{"--headless=1"}, "option --headless takes no argument"},
      {{"--size", "25"}, "--size needs ROWSxCOLS (1..512 x 1..1024) or 'terminal', not '25'"},
      {{"--size", "0x80"}, "--size needs ROWSxCOLS (1..512 x 1..1024) or 'terminal', not '0x80'"},
      {{"--size", "25x1025"}, "--size needs ROWSxCOLS (1..512 x 1..1024) or 'terminal', not '25x1025'"},
      {{"--size", "25x80x"}, "--size needs ROWSxCOLS (1..512 x 1..1024) or 'terminal', not '25x80x'"},
      {{"a.cvn", "b.cvn"}, "only one script can run, but 'a.cvn' and 'b.cvn' were given"},
      {{"--memory", "10"}, "--memory needs a number of megabytes from 64, not '10'"},
      {{"--memory=lots"}, "--memory needs a number of megabytes from 64, not 'lots'"},
      {{"--keys", "{Click 5}"},
       "--keys: bad pointer input {Click 5}: Click needs X,Y in desktop pixels (0..32767, y from the top)"},
      {{"--desktop", "800x600"}, "--desktop needs --gui"},
      {{"--snapshot", "a.png", "-e", "1"}, "--snapshot needs --gui"},
      {{"--gui", "--snapshot="}, "--snapshot needs a file name"},
      {{"--gui", "--desktop", "800"},
       "--desktop needs WIDTHxHEIGHT (64..8192 each, 16777216 pixels at most), not '800'"},
      {{"--gui", "--desktop", "63x600"},
       "--desktop needs WIDTHxHEIGHT (64..8192 each, 16777216 pixels at most), not '63x600'"},
      {{"--gui", "--desktop", "8192x8192"},
       "--desktop needs WIDTHxHEIGHT (64..8192 each, 16777216 pixels at most), not '8192x8192'"},
      {{"--gui", "--desktop=1024x-768"},
       "--desktop needs WIDTHxHEIGHT (64..8192 each, 16777216 pixels at most), not '1024x-768'"},
  };
  for (const Case& c : cases) {
    // A new string for each case, so a message left by the one before cannot satisfy the
    // comparison.
    std::string error;
    EXPECT_FALSE(parse_options(c.args, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// --- the built runner ----------------------------------------------------------

using testing::RunResult;
using testing::run_cvn;
using testing::runner_path;

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing runner is reported
    // once per test and not as a string of wrong outputs.
    ASSERT_NE(runner_path(), "") << "the cvn runner is not built next to the tests (build the cvn target)";
  }
};

TEST_F(RunnerTest, ExpressionsOnTheCommandLineWriteExactBytes) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // "? 1+1" writes a line break, then the number right-aligned in ten columns; the runner adds the
  // last line break because the line is still open. Output that already ends with a line break
  // gets no second one.
  const Case cases[] = {
      {{"-e", "? 1+1"}, "\n         2\n"},                      // QOut starts a new line; exit ends the last
      {{"-e", "?? 'a'", "-e", "?? 'b'"}, "ab\n"},
      {{"-e", "?? 'a'", "-e", "? 'b'"}, "a\nb\n"},
      {{"-e", "QQOut('x', 'y')", "-e", "QOut()"}, "x y\n"},  // ends terminated: nothing is added
      {{"-e", "x := 1"}, ""},                                 // nothing written, nothing added
  };
  for (const Case& c : cases) {
    RunResult r = run_cvn(c.args);
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
    EXPECT_EQ(r.status, 0) << c.args.back();
  }
}

TEST_F(RunnerTest, ErrorsGoToStandardErrorOnALineOfTheirOwn) {
  // OutErr leaves its line open, so the report has to begin with a line break to stand on its own
  // line. A Break that reaches the top ends the run with status 1, while the tests below expect 2
  // when the runner cannot read its script, write its screen or find something to run.
  RunResult r = run_cvn({"-e", "OutErr('partial')", "-e", "Break(1)"});
  EXPECT_EQ(r.err, "partial\ncvn: Break with a value of type N\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(RunnerTest, ReportsAnUnreadableScript) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("cvn_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // This device never ends, so the reader has to stop at its size limit; reading to the end would
  // last until run_cvn kills the child.
  RunResult endless = run_cvn({"/dev/zero"});
  EXPECT_EQ(endless.err, "cvn: cannot read /dev/zero: a script is at most 64 MB\n");
  EXPECT_EQ(endless.status, 2);
  RunResult missing = run_cvn({(dir / "missing.cvn").string()});
  EXPECT_EQ(missing.err, "cvn: cannot read " + (dir / "missing.cvn").string() + ": No such file or directory\n");
  EXPECT_EQ(missing.status, 2);
  // The -e expression comes first on the command line, yet its output must be absent: an
  // unreadable script is found before anything runs.
  RunResult directory = run_cvn({"-e", "? 'not run'", dir.string()});
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err, "cvn: cannot read " + dir.string() + ": Is a directory\n");
  EXPECT_EQ(directory.status, 2);
  std::filesystem::remove_all(dir);
}

TEST_F(RunnerTest, WritesTheFinalTextScreen) {
  // An alert answered by a scripted key leaves the screen under it as it was.
  auto file = std::filesystem::temp_directory_path() / ("cvn_screen_" + std::to_string(getpid()) + ".txt");
  RunResult r = run_cvn({"--screen", file.string(), "--keys", "{Enter}", "-e", "DispOutAt(1, 3, 'top')", "-e",
                         "DispOutAt(24, 0, 'bottom')", "-e", "Alert('covers;the middle')"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The 25 rows, each cut after its last text and ended by a line break: row 0 is empty, row 1
  // holds "top" from column 3, rows 2 to 23 are the 22 empty ones, and row 24 holds "bottom".
  std::string want = "\n   top\n" + std::string(22, '\n') + "bottom\n";
  EXPECT_EQ(text, want);
  std::filesystem::remove(file);
  RunResult bad = run_cvn({"--screen", "/nonexistent-dir/s.txt", "-e", "1"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "cvn: cannot write the screen to /nonexistent-dir/s.txt\n");
}

TEST_F(RunnerTest, ConsoleOutputBelongsToTheScreenAndIsCopiedOnlyInLineMode) {
  // Through a pipe (line mode) the console's text reaches standard output.
  RunResult piped = run_cvn({"-e", "? 1+1"});
  EXPECT_EQ(piped.out, "\n         2\n");
  EXPECT_EQ(piped.status, 0) << piped.err;

  // Under --screen a browse writes nothing to standard output, and its status line
  // stands at its row, the one above the headings: F2 copies that row below the
  // browse, which puts the screen under it back when it ends.
  auto dir = std::filesystem::temp_directory_path() / ("cvn_status_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "screen.txt").string();
  // The block copies row 6, columns 10 to 40, to row 20. That lies below the browse, which ends at
  // row 15, so the copy survives when the browse restores what it covered.
  RunResult r = run_cvn({"--screen", file, "--keys", "{-1}{Esc}", "-e",
                         "DbCreate('t', {{'NAME', 'C', 6, 0}})", "-e", "DbUseArea(.T., , 't')", "-e",
                         "DbAppend(), DbAppend(), DbAppend(), DbGoTop()", "-e", "QQOut('before')", "-e",
                         "SetKey(-1, {|| RestScreen(20, 10, 20, 40, SaveScreen(6, 10, 6, 40))})", "-e",
                         "Browse(5, 10, 15, 40)", "-e", "DbCloseArea()"},
                        dir.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  // The checks below index up to row 20, so a short file must end the test here.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "before");  // console output at the cursor, on the screen
  // Ten blanks stand before column 10. The copied part is 31 wide, as columns 10 to 40 are: a
  // frame byte, 13 characters of text, 16 blanks and a frame byte.
  EXPECT_EQ(rows[20], std::string(10, ' ') + "\xB3 Record 1 / 3" + std::string(16, ' ') + "\xB3");
  EXPECT_EQ(rows[6], "");  // the browse's frame is gone again
  std::filesystem::remove_all(dir);
}

TEST_F(RunnerTest, VersionHelpAndNothingToRun) {
  RunResult v = run_cvn({"--version"});
  // The expected version and help text come from calls in the test process, so new wording needs
  // no change here as long as both are built from the same sources.
  EXPECT_EQ(v.out, "cvn " + environment().version + "\n");
  EXPECT_EQ(v.status, 0);
  RunResult h = run_cvn({"--help"});
  EXPECT_EQ(h.out, help_text());
  EXPECT_EQ(h.status, 0);
  RunResult none = run_cvn({});
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("nothing to run"), std::string::npos) << none.err;
  EXPECT_EQ(none.status, 2);
}

TEST_F(RunnerTest, AWriteThatFailsAtTheEndIsReportedLikeAnyOther) {
  // Tables left open at the end on a disk that is full (files may not grow
  // beyond 16 KB): the implicit close reports as DbCloseAll() does.
  const std::string dir = std::filesystem::temp_directory_path() / ("cvn_full_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* err;  // a part of the report
    const char* kept;  // text that must have reached the table, "" for none
  };
  // The sizes are chosen against the 16 KB limit: 300 records with a 200-byte field need over
  // 60000 bytes and a memo of 40000 does not fit either, while a single record does.
  const std::string create = "DbCreate('t', {{'NAME', 'C', 200, 0}, {'NOTE', 'M', 10, 0}})";
  const std::string use = "DbUseArea(.T., , 't')";
  const Case cases[] = {
      {"records still buffered",
       {"-e", create, "-e", use, "-e", "AEval(Array(300), {|| DbAppend(), FieldPut(1, 'x')})"},
       1, "cannot append to table", ""},
      {"a memo edit still in the record: the other fields are kept",
       {"-e", create, "-e", use, "-e", "DbAppend()", "-e", "FieldPut(1, 'kept')", "-e",
        "FieldPut(2, Replicate('m', 40000))"},
       1, "cannot write memo file", "kept"},
      {"ended by Quit", {"-e", create, "-e", use, "-e", "AEval(Array(300), {|| DbAppend()})", "-e", "Quit()"}, 1,
       "cannot append to table", ""},
      {"nothing left to write", {"-e", create, "-e", use, "-e", "DbAppend()"}, 0, "", ""},
  };
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal kills a process that writes past its file size limit. Ignored, the
  // write fails with an error the program can report. The child inherits both the ignored signal
  // and the limit.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the table, memo file and log of the one before, so the bytes read
    // below come from this run.
    std::filesystem::remove(dir + "/t.dbf");
    std::filesystem::remove(dir + "/t.dbt");
    std::filesystem::remove(dir + "/CVNERROR.LOG");
    rlimit now = old;
    // Only the soft limit is lowered, to 16384 bytes; the hard limit stays, so the old value can
    // be set again without special rights.
    now.rlim_cur = 16 << 10;
    setrlimit(RLIMIT_FSIZE, &now);
    RunResult r = run_cvn(c.args, dir);
    // Restored as soon as the child has ended, so that the limit does not bind the test process's
    // own files.
    setrlimit(RLIMIT_FSIZE, &old);
    // The standard error handler writes its log and ends the program with 1.
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Both streams are searched, so the report may come on either. An empty text is found at
    // position 0, so the case without an error rests on its status and the table checks.
    EXPECT_NE((r.out + r.err).find(c.err), std::string::npos) << r.out << r.err;
    // The table stays consistent: its count, then the end mark.
    std::ifstream in(dir + "/t.dbf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The header fields read below lie in these first 32 bytes.
    ASSERT_GE(bytes.size(), 32u);
    // Goes through unsigned char because a plain char of 0x80 or more may be negative and would
    // widen to a huge number.
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    // Header length plus record count times record length, each read low byte first. With a header
    // of 100 bytes and two records of 211, the end mark would be at 522 and the file 523 bytes
    // long. The low 16 bits of the count are enough for a file held to 16 KB.
    const size_t end = (b(8) | b(9) << 8) + size_t{b(4) | b(5) << 8} * (b(10) | b(11) << 8);
    ASSERT_LT(end, bytes.size());
    EXPECT_EQ(bytes[end], '\x1A');
    // Nothing may follow the end mark, so a record written only in part would show here.
    EXPECT_EQ(bytes.size(), end + 1);
    EXPECT_NE(bytes.find(c.kept), std::string::npos);
  }
  // Signal handling belongs to the whole process, so later tests would otherwise run with the
  // signal ignored.
  signal(SIGXFSZ, previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cvn::runner
