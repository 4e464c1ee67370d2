// The output channels: console, alternate file, printer file and spool, the
// printer device, and the sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/platform/screen/channels_fixture.h"

namespace cvn::screen {
namespace {

using cvn::testing::ev;

// Writes through QOut, QQOut, DevOut and Tone and compares what reaches the console sink, the
// alternate file, the printer file or spool, the screen and the list of sounds. The settings steer
// the routing: 18 switches the alternate channel, 19 names its file, 20 picks the device and 24
// names the printer file. Naming a file opens it at once in the fixture's temporary directory, and
// an empty name closes it. The fixture collects the console's output in out_, which keeps growing
// until a test clears it.
TEST_F(ChannelsTest, EveryActiveChannelGetsTheSameBytes) {
  struct Case {
    bool console, alternate, printer;
  };
  const Case cases[] = {{true, false, false}, {false, true, false}, {false, false, true},
                        {true, true, true},   {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.console << c.alternate << c.printer);
    out_.clear();
    // The spool gathers output until it is taken, so the previous case would show up in this one.
    take_printer_spool();
    set_setting(set_id::alt_file, Value::str("alt.txt"));  // emptied each time
    set_setting(set_id::console, Value::logical(c.console));
    set_setting(set_id::alternate, Value::logical(c.alternate));
    set_setting(set_id::printer, Value::logical(c.printer));
    ev("QOut('a', 12, .T., NIL)");
    ev("QQOut('', 'b')");
    call("OUTERR", "only on standard error");
    set_setting(set_id::alt_file, Value::str(""));
    // QOut begins with a line end, QQOut does not. Values are parted by one blank and a number
    // fills 10 columns, so 9 blanks stand before 12. The empty string adds nothing, but the blank
    // after it stays: " b".
    const std::string want = "\na         12 .T. NIL b";
    EXPECT_EQ(out_, c.console ? want : "");
    EXPECT_EQ(file("alt.txt"), c.alternate ? want : "");
    EXPECT_EQ(printer_spool(), c.printer ? want : "");
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ChannelsTest, AlternateFileIsEmptiedOrAppendedToAndClosedByAnEmptyName) {
  dir_.write("Old.Txt", "before");
  set_setting(set_id::alternate, Value::logical(true));
  // Set() answers the previous value, and .T. as third argument appends instead of emptying.
  EXPECT_EQ(ev("Set(19, 'old.txt', .T.)").as_str(), "");  // found without regard to case
  EXPECT_TRUE(alternate_open());
  EXPECT_EQ(alternate_path(), dir_ / "Old.Txt");
  ev("QQOut('+one')");
  EXPECT_EQ(file("Old.Txt"), "before+one");  // written at once, no buffer to flush

  // Without the third argument the same file is emptied, so "before+one" is gone.
  EXPECT_EQ(ev("Set(19, ' OLD.TXT ')").as_str(), "old.txt");  // blanks around the name do not count
  ev("QQOut('fresh')");
  EXPECT_EQ(file("Old.Txt"), "fresh");

  // The setting keeps the name as it was given, blanks and capitals included, although the file
  // was found by the trimmed name.
  EXPECT_EQ(ev("Set(19, '')").as_str(), " OLD.TXT ");
  EXPECT_FALSE(alternate_open());
  ev("QQOut('after closing')");
  EXPECT_EQ(file("Old.Txt"), "fresh");

  ev("Set(19, 'sub\\new.log', .T.)");  // a missing file is created, "\" is a separator
  EXPECT_FALSE(alternate_open());      // sub/ does not exist
  EXPECT_EQ(errors().last_gen(), gen::open);
  errors().clear();
  dir_.mkdir("sub");
  ev("Set(19, 'sub\\new.log', .T.)");
  ev("QQOut('x')");
  // Naming the open file again reopens it for appending, so y lands behind x.
  ev("Set(19, 'sub\\new.log', .T.)");
  ev("QQOut('y')");
  set_setting(set_id::alt_file, Value::str(""));
  EXPECT_EQ(file("sub/new.log"), "xy");
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(out_, "+onefreshafter closingxy");  // the console got all of it
}

TEST_F(ChannelsTest, AFileThatCannotBeOpenedRaisesAndLeavesNothingOpen) {
  dir_.mkdir("CVNERROR.LOG");
  dir_.write("held.txt", "kept");
  struct Case {
    int setting;
    const char* name;
    int os_code;
  };
  const Case cases[] = {
      {set_id::alt_file, "cvnerror.log", 5},     // a directory of that name
      {set_id::printer_file, "CVNERROR.LOG", 5},
      {set_id::alt_file, "nodir/x.txt", 2},     // no such directory
      {set_id::printer_file, "held.txt", 32},   // held by the alternate channel below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors().clear();
    // The true appends: held.txt must keep its contents while the alternate channel holds it, and
    // opening it for the printer must then fail with 32. Both channels get a working file first,
    // so that the refused name has something to replace.
    set_setting(set_id::alt_file, Value::str(c.os_code == 32 ? "held.txt" : "first.txt"), true);
    set_setting(set_id::printer_file, Value::str("first.prn"));
    set_setting(c.setting, Value::str(c.name));
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::open);
    EXPECT_EQ(err_member("osCode").as_int(), c.os_code);
    EXPECT_EQ(err_member("canDefault").as_log(), true);
    EXPECT_NE(err_member("filename").as_str().find(dir_.path()), std::string::npos);
    // A refused name does not bring back the earlier file; the channel ends up closed.
    EXPECT_EQ(setting_str(c.setting), "");  // the setting names no file
    EXPECT_EQ(c.setting == set_id::alt_file ? alternate_open() : printer_file_open(), false);
  }
  EXPECT_EQ(file("held.txt"), "kept");  // a refused open empties nothing
}

TEST_F(ChannelsTest, AnErrorBlockThatBreaksLeavesTheSettingEmpty) {
  dir_.mkdir("busy");
  set_setting(set_id::alt_file, Value::str("a.txt"));
  // The block breaks out in the middle of set_setting() and carries the error object along as
  // o.value.
  Outcome o = guarded(break_block(), [] { return set_setting(set_id::alt_file, Value::str("busy")); });
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(get(o.value, "genCode").as_int(), gen::open);
  EXPECT_EQ(setting_str(set_id::alt_file), "");
  EXPECT_FALSE(alternate_open());
  // Nothing stays locked: the next open of the earlier file succeeds.
  set_setting(set_id::alt_file, Value::str("a.txt"));
  EXPECT_TRUE(alternate_open());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ChannelsTest, DevicesAreOpenedAsTheyAreAndAFailedWriteRaises) {
  // The device exists on Linux but not on every platform the test may run on.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  set_setting(set_id::alternate, Value::logical(true));
  set_setting(set_id::alt_file, Value::str("/dev/null"));  // a device is not emptied: no error
  ev("QQOut('gone')");
  EXPECT_EQ(errors().count(), 0u);
  // /dev/full opens normally and refuses the bytes, so the error comes from the write and not from
  // the open.
  set_setting(set_id::alt_file, Value::str("/dev/full"));
  EXPECT_TRUE(alternate_open());
  ev("QQOut('no room')");
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::write);
  EXPECT_EQ(err_member("osCode").as_int(), 112);
  // The operation is reported as QOUT although QQOut was called.
  EXPECT_EQ(err_member("operation").as_str(), "QOUT");
  EXPECT_EQ(err_member("filename").as_str(), "/dev/full");
  EXPECT_EQ(out_, "goneno room");  // the console got it all the same
}

TEST_F(ChannelsTest, PrinterWritesToItsFileOrElseToTheSpool) {
  set_setting(set_id::printer, Value::logical(true));
  set_setting(set_id::console, Value::logical(false));
  // With no printer file named, output goes to the spool. The spool keeps its text while a file
  // takes over, so both parts come out joined below.
  ev("QQOut('spool 1')");
  ev("Set(24, 'lpt.prn')");
  ev("QQOut('file')");
  ev("Set(24, '')");
  ev("QQOut(' spool 2')");
  EXPECT_EQ(file("lpt.prn"), "file");
  EXPECT_EQ(take_printer_spool(), "spool 1 spool 2");
  EXPECT_EQ(printer_spool(), "");
  set_setting(set_id::printer, Value::logical(false));
  ev("QQOut('not printed')");
  EXPECT_EQ(printer_spool(), "");
  EXPECT_EQ(out_, "");
}

TEST_F(ChannelsTest, DevOutOnThePrinterDeviceAndThePrintHead) {
  ev("Set(20, 'PRINTER')");
  // From 0,0 the head gets to 2,3 by two line ends and three blanks, and "ab" takes it to column
  // 5. Column 1 then needs a carriage return and one blank, and row 0 a form feed.
  ev("DevPos(2, 3)");
  ev("DevOut('ab')");
  EXPECT_EQ(ev("PRow()").as_int(), 2);
  EXPECT_EQ(ev("PCol()").as_int(), 5);
  ev("DevPos(2, 1)");  // left of the head: back to column 0 first
  ev("DevOut('c')");
  ev("DevPos(0, 0)");  // above the head: a new page
  EXPECT_EQ(take_printer_spool(), "\n\n   ab\r c\f");
  EXPECT_EQ(screen_text().find_first_not_of('\n'), std::string::npos);  // nothing on the screen
  // SetPrc changes the counted position and prints nothing. The next move, from row 5 to 6,
  // therefore costs a single line end, then 10 blanks from column 0.
  ev("SetPrc(5, 10)");
  EXPECT_EQ(printer_row(), 5);
  EXPECT_EQ(printer_col(), 10);
  ev("DevPos(6, 10)");
  ev("__Eject()");
  EXPECT_EQ(take_printer_spool(), "\n          \f");  // a new row starts at column 0
  EXPECT_EQ(printer_row(), 0);
  EXPECT_EQ(printer_col(), 0);
  // QOut to the printer moves the same head.
  set_setting(set_id::printer, Value::logical(true));
  // After the eject the head is at 0,0; the line end of QOut takes it to row 1 and "xyz" to column
  // 3.
  ev("QOut('xyz')");
  EXPECT_EQ(printer_row(), 1);
  EXPECT_EQ(printer_col(), 3);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ChannelsTest, BellsAndTonesAreRecordedNeverWritten) {
  ev("Set(19, 'alt.txt')");
  ev("Set(18, .T.)");
  ev("QQOut('a' + Chr(7) + 'b' + Chr(7))");
  ev("Tone(660, 5)");
  ev("Tone(440)");
  EXPECT_EQ(out_, "ab");
  EXPECT_EQ(file("alt.txt"), std::string("a\ab\a"));  // the file keeps what QOut wrote
  // The two Chr(7) count as bells, in the order they were written. Tone(440) has no duration and
  // gets 1.
  const std::vector<Sound> want = {{Sound::Kind::bell, 0, 0},
                                   {Sound::Kind::bell, 0, 0},
                                   {Sound::Kind::tone, 660, 5},
                                   {Sound::Kind::tone, 440, 1}};
  EXPECT_EQ(sounds(), want);

  std::vector<Sound> played;
  SoundPlayer old = set_sound_player([&](const Sound& s) { played.push_back(s); });
  ev("Tone(100, 0)");
  // The player refers to the local list, so it must be gone before the test returns.
  set_sound_player(old);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].frequency, 100);

  // Starting from an empty list, the check after the loop proves that refused calls record no
  // sound.
  clear_sounds();
  for (const char* bad : {"Tone()", "Tone('x', 1)", "Tone(1, 'y')", "Tone(-1, 1)", "Tone(1, -1)"}) {
    SCOPED_TRACE(bad);
    errors().clear();
    ev(bad);
    EXPECT_EQ(errors().count(), 1u);
  }
  EXPECT_TRUE(sounds().empty());
}

TEST_F(ChannelsTest, ConsoleOnTheScreenWrapsScrollsAndRings) {
  // Outside line mode the console writes to the screen alone, so out_ stays empty.
  set_line_mode(false);
  TextScreen& s = text_screen();
  s.resize(3, 10);
  ev("QQOut('0123456789AB')");  // wraps at the right edge
  ev("QOut('line' + Chr(7))");
  ev("QOut('last')");           // scrolls at the bottom
  EXPECT_EQ(out_, "");
  // Ten digits fill row 0 and AB goes to row 1. "line" takes row 2, the last one, so "last"
  // scrolls the digits off the top.
  EXPECT_EQ(s.text(), "AB\nline\nlast\n");
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.col(), 4);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(sounds(), std::vector<Sound>{Sound{}});
  set_setting(set_id::console, Value::logical(false));
  ev("QQOut('hidden')");
  EXPECT_EQ(s.text(), "AB\nline\nlast\n");
  // The answer is the mode before the call, here false, and line mode is on again afterwards.
  EXPECT_FALSE(set_line_mode(true));
}

TEST_F(ChannelsTest, LineModeCopiesTheConsoleToTheSinkAndTheScreenGetsItAnyway) {
  TextScreen& s = text_screen();
  s.resize(4, 20);
  ASSERT_TRUE(line_mode());
  ev("SetPos(2, 5)");
  ev("QQOut('at' + Chr(7) + 'cursor')");
  EXPECT_EQ(out_, "atcursor");  // the plain copy, without the bell
  // 5 blanks, 8 letters and 7 blanks fill the 20 columns. The bell takes no cell, so the cursor
  // stands at 5 + 8 = 13.
  EXPECT_EQ(s.row_text(2), "     atcursor       ");
  EXPECT_EQ(s.col(), 13);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_TRUE(set_line_mode(false));
  ev("QOut('only on the screen')");
  EXPECT_EQ(out_, "atcursor");
  EXPECT_EQ(s.row_text(3), "only on the screen  ");
}

TEST_F(ChannelsTest, OneQOutStaysTogetherWhenThreadsWrite) {
  set_setting(set_id::console, Value::logical(false));
  set_setting(set_id::alternate, Value::logical(true));
  set_setting(set_id::alt_file, Value::str("threads.txt"));
  constexpr int kLines = 300;
  auto writer = [](char ch) {
    const Value line[] = {Value::str(std::string(200, ch))};
    // One call writes a line end and 200 equal letters, 201 bytes, which have to reach the file in
    // one piece.
    for (int i = 0; i < kLines; ++i) qout(line);
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  set_setting(set_id::alt_file, Value::str(""));
  std::string text = file("threads.txt");
  // Two writers with 300 lines of 201 bytes make 120600; a lost or doubled line changes the size.
  ASSERT_EQ(text.size(), 2u * kLines * 201);
  // Steps from line to line. The order of the a and b lines is left open, but a line with both
  // letters, or a line end out of place, means that two calls got mixed.
  for (size_t at = 0; at < text.size(); at += 201) {
    ASSERT_EQ(text[at], '\n');
    std::string_view body(text.data() + at + 1, 200);
    ASSERT_EQ(body.find_first_not_of(body[0]), std::string_view::npos) << "line at " << at;
  }
}

}  // namespace
}  // namespace cvn::screen
