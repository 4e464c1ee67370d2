// The error log file: its exact bytes for fixed inputs, the names it falls back
// to, the settings it borrows and gives back, where its report and its final
// message go, and an error while it is written.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/frame/error_handler.h"
#include "library/frame/exception.h"
#include "library/names.h"
#include "platform/runtime/threads.h"
#include "platform/screen/app_window.h"
#include "platform/screen/channels.h"
#include "tests/library/frame/error_road_fixture.h"
#include "tests/support/golden.h"

namespace cvn::lib {
namespace {

// Drives the error log by two roads and compares the exact bytes it leaves in files, on the
// console and on standard error. Tests in which the program must end run inside run_top_level,
// mostly through run_program, and read the outcome from its TopLevelResult; the others call
// error_log directly and expect it to return. Log files lie in the fixture's temporary directory,
// and console and error output collect in out_ and err_, which a test clears before a second run.
// Sounds, application window, GUI thread id and channels outlive a single test, so SetUp and
// TearDown put them back.
const std::filesystem::path kGolden = std::filesystem::path(__FILE__).parent_path() / "golden";


void define_panel(ClassBuilder& b) { b.var("caption"); }
// Serves twice: as an object among the logged arguments, and as an application window that is not
// a RootCrt.
Value panel() { return send(class_function("KundenPanel", define_panel), "new"); }

// A member that raises whenever the log reads it.
Value raising_class_name(Call&) {
  // A text of the test's own, as a program's Error():new() can carry.
  Value e = new_error(err::no_method, {.operation = "CLASSNAME"});
  // Replaces the description of the new error, so a test can find this very text in err_ and tell
  // the nested error from the one being logged.
  slot(e, "description") = Value::str("class name not available");
  return raise_error(e);
}
void define_broken(ClassBuilder& b) { b.method("className", raising_class_name); }

class ErrorLogTest : public ErrorRoadTest {
 protected:
  // The base goes first because it attaches the library. Tests compare the whole list of sounds,
  // so a tone left by an earlier test would fail them.
  void SetUp() override {
    ErrorRoadTest::SetUp();
    screen::clear_sounds();
    screen::set_app_window(Value());
  }
  // Undoes the screen and thread state before the base detaches the library and deletes the
  // directory where the channels' files lie.
  void TearDown() override {
    screen::set_app_window(Value());
    set_ui_thread_id(1);
    screen::reset_channels();
    ErrorRoadTest::TearDown();
  }

  // Runs `body` under frames a program would have, with the handler installed as
  // the error block, until the program ends.
  TopLevelResult run_program(const std::function<void()>& body) {
    return run_top_level([&] {
      Frame main("MAIN");
      set_current_line(12);
      Frame form("KUNDENMASKE");
      set_current_line(34);
      call("ERRORSYS");
      body();
    });
  }

  // The closing message without its line ends, since these differ: standard error gets "\n\r"
  // before it, the console "\n".
  static std::string written(const std::string& file) {
    return "Fehlerprotokoll wurde in die Datei " + file + " geschrieben";
  }
};

TEST_F(ErrorLogTest, GoldenLogOfAnExceptionWithArguments) {
  // The stream is a temporary, closed at the end of this statement, so the old bytes are on disk
  // before the handler opens the file. Any that survived would break the golden comparison.
  std::ofstream(dir_ + "/CVNERROR.LOG") << std::string(5000, 'x');  // an old, longer log is emptied
  const Value args = Value::array({Value::integer(1234), Value::str("Kunde M\x81ller"), panel(),
                                   Value::logical(true), Value::date(Date::from_ymd(2024, 3, 9)), Value(),
                                   Value::array({Value::integer(1), Value::str("b")}), Value::number(2.5, 2)});
  TopLevelResult r = run_program([&] {
    Frame raiser("CVPSTATUSBAR:ADDITEM");
    raise_cvp(msg::raiseParameterType, args);
    // Reached only if raise_cvp comes back; the handler must leave through run_top_level instead.
    ADD_FAILURE() << "the handler returned";
  });
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(error_level(), 1);
  EXPECT_TRUE(testing::matches_golden(kGolden / "error_log_args.golden", read("CVNERROR.LOG")));
  // Without an application window the report reaches the file only; the message
  // goes to standard error since the console is off.
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "\n\r" + written("CVNERROR.LOG"));
  const std::vector<screen::Sound> tone = {{screen::Sound::Kind::tone, 660, 5}};
  EXPECT_EQ(screen::sounds(), tone);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ErrorLogTest, GoldenLogOfAnErrorWithoutArgumentsOutsideTheGuiThread) {
  // The test's thread is no longer the GUI thread once another id is named; TearDown sets the id
  // back to 1.
  set_ui_thread_id(77);
  const Value e = new_error(
      err::open, {.operation = "DBUSEAREA",
                  .filename = "KUNDEN.DBF",
                  .subsystem = "DBFNTX",
                  .sub_code = 1001,
                  .os_code = 32,
                  .severity = 3,
                  .can_retry = true,
                  .cargo = Value::array({Value::str("alt"), Value::integer(17), Value::str("Datei ist gesperrt")})});
  put(e, "tries", Value::integer(2));
  TopLevelResult r = run_program([&] {
    raise_error(e);
    ADD_FAILURE() << "the handler returned";
  });
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(testing::matches_golden(kGolden / "error_log_nil_args.golden", read("CVNERROR.LOG")));
}

TEST_F(ErrorLogTest, FallsBackToNumberedNamesWhileEarlierOnesCannotBeOpened) {
  struct Case {
    std::vector<std::string> blocked;
    std::string used;
  };
  const Case cases[] = {
      {{}, "CVNERROR.LOG"},
      {{"CVNERROR.LOG"}, "CVNERROR.001"},
      {{"CVNERROR.LOG", "CVNERROR.001"}, "CVNERROR.002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    for (const std::string& b : c.blocked) make_dir(b);  // a directory cannot be opened, even as root
    err_.clear();
    // Declared outside the block so that the CALLER frame is closed before the checks. No line was
    // set in that frame, hence "CALLER(0)" in the log.
    Value answer;
    {
      Frame caller("CALLER");
      answer = error_log(cvp_error(), 0);
    }
    EXPECT_TRUE(answer.is_nil());
    const std::string log = read(c.used);
    EXPECT_NE(log.find("oError:genCode      :          2"), std::string::npos) << log;
    EXPECT_NE(log.find("Aufgerufen von CALLER(0)"), std::string::npos) << log;
    EXPECT_EQ(err_, "\n\r" + written(c.used));
    // Each case needs an empty directory: the log CVNERROR.001 of the second case would stand
    // where the third makes a directory.
    for (const std::string& b : c.blocked) std::filesystem::remove(dir_ + "/" + b);
    std::filesystem::remove(dir_ + "/" + c.used);
  }
  EXPECT_EQ(errors().count(), 0u);  // a name that fails is skipped silently
}

TEST_F(ErrorLogTest, TriesAThousandNamesAndEndsTheProgramWhenNoneOpens) {
  make_dir("CVNERROR.LOG");
  // With CVNERROR.LOG this blocks 999 names, 001 to 998 among them, and leaves CVNERROR.999 as the
  // thousandth.
  for (int i = 1; i <= 998; ++i) {
    char ext[4];
    std::snprintf(ext, sizeof ext, "%03d", i);
    make_dir(std::string("CVNERROR.") + ext);
  }
  // The last name there is.
  error_log(cvp_error(), 2);
  EXPECT_NE(read("CVNERROR.999"), "");
  EXPECT_EQ(err_, "\n\r" + written("CVNERROR.999"));
  // The log just written has to go before a directory can take its name.
  std::filesystem::remove(dir_ + "/CVNERROR.999");
  make_dir("CVNERROR.999");
  err_.clear();
  screen::clear_sounds();

  // No error is raised here, so no handler is installed: error_log itself must end the program.
  TopLevelResult r = run_top_level([&] {
    error_log(cvp_error(), 2);
    ADD_FAILURE() << "ErrorLog returned";
  });
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(error_level(), 1);
  // The literal is split because "f" is a hex digit: unsplit, the escape \x94 would swallow the
  // "ff" that follows.
  EXPECT_EQ(err_, "\n\rDatei f\x81r Fehlerprotokoll kann nicht ge\x94" "ffnet werden");
  const std::vector<screen::Sound> tone = {{screen::Sound::Kind::tone, 660, 5}};
  EXPECT_EQ(screen::sounds(), tone);
  EXPECT_FALSE(screen::alternate_open());
  EXPECT_FALSE(exists("CVNERROR.1000"));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ErrorLogTest, GivesBackTheSettingsAndTheProgramsAlternateFileKeepsItsContent) {
  set_setting(set_id::alt_file, Value::str("program.txt"));
  set_setting(set_id::alternate, Value::logical(true));
  call("QOUT", "before");
  set_setting(set_id::printer_file, Value::str("printer.txt"));
  set_setting(set_id::printer, Value::logical(true));
  set_setting(set_id::extra, Value::logical(true));
  set_setting(set_id::console, Value::logical(false));
  // Drops "before", which also reached the console while that was still on.
  out_.clear();
  const int ids[] = {set_id::printer, set_id::console, set_id::alt_file, set_id::alternate, set_id::extra};
  std::vector<Value> before;
  for (int id : ids) before.push_back(get_setting(id));

  EXPECT_TRUE(error_log(cvp_error(), 0).is_nil());

  for (size_t i = 0; i < std::size(ids); ++i) {
    SCOPED_TRACE("setting " + std::to_string(ids[i]));
    EXPECT_TRUE(get_setting(ids[i]).identical(before[i]));
  }
  EXPECT_TRUE(screen::alternate_open());
  // Written after the log is done: it must land behind "before", which shows that the program's
  // file was reopened without being emptied. The printer was switched on after "before", so its
  // file holds "after" alone.
  call("QOUT", "after");
  set_setting(set_id::alt_file, Value::str(""));
  set_setting(set_id::printer_file, Value::str(""));
  EXPECT_EQ(read("program.txt"), "\nbefore\nafter");
  EXPECT_EQ(read("printer.txt"), "\nafter");  // the report never went to the printer
  EXPECT_NE(read("CVNERROR.LOG").find("CALLSTACK:"), std::string::npos);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ErrorLogTest, TheReportReachesTheScreenOnlyUnderARootCrtWindow) {
  // Console target: the sink, which stands for the screen here.
  const Value root = send(call("ROOTCRT"), "new");
  send(root, "create");
  const Value other = panel();
  struct Case {
    const char* what;
    Value window;
    bool on_console;
  };
  const Case cases[] = {{"no window", Value(), false}, {"a RootCrt", root, true}, {"another window", other, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen::set_app_window(c.window);
    out_.clear();
    err_.clear();
    error_log(cvp_error(), 0);
    const std::string log = read("CVNERROR.LOG");
    ASSERT_NE(log, "");
    if (c.on_console) {
      // The console gets the same bytes as the file. Equality also shows that each round starts
      // the log afresh, as all three write to the same name.
      EXPECT_EQ(out_, log + "\n" + written("CVNERROR.LOG"));
      EXPECT_EQ(err_, "");
    } else {
      EXPECT_EQ(out_, "");
      EXPECT_EQ(err_, "\n\r" + written("CVNERROR.LOG"));
    }
    // The console was on before the call and must be on again, even in the rounds where nothing
    // reached it.
    EXPECT_TRUE(setting_on(set_id::console));
  }
}

TEST_F(ErrorLogTest, AnErrorWhileTheReportIsWrittenEndsTheProgramWithoutRecursion) {
  // The log's arguments hold an object whose className raises: the error goes to
  // the handler's own block while the log is being written.
  const Value broken = send(class_function("BrokenArg", define_broken), "new");
  // raise_cvp enters the handler, the log asks the argument for its className, and that raises
  // into the handler a second time. This second entry must report both errors on standard error
  // and end the program, not start another log.
  TopLevelResult r = run_program([&] {
    Frame raiser("CVPSTATUSBAR:ADDITEM");
    raise_cvp(msg::raiseParameterType, Value::array({broken}));
  });
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(error_level(), 1);
  EXPECT_NE(err_.find("Fehler w\x84hrend der Fehlerbehandlung:"), std::string::npos) << err_;
  EXPECT_NE(err_.find("class name not available"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Operation : CVPSTATUSBAR:ADDITEM"), std::string::npos) << err_;  // the error being logged
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ErrorLogTest, AFullDiskEndsTheProgramWithoutRecursion) {
  std::error_code ec;
  // /dev/full opens normally but refuses each write for lack of space. So the name is not skipped
  // as a directory would be, and the failure comes in the middle of the report.
  std::filesystem::create_symlink("/dev/full", dir_ + "/CVNERROR.LOG", ec);
  if (ec) GTEST_SKIP() << "no /dev/full here";
  TopLevelResult r = run_program([&] { raise_error(cvp_error()); });
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(err_.find("Fehler w\x84hrend der Fehlerbehandlung:"), std::string::npos) << err_;
  // The nested error names the log file and QOUT, the routine whose output failed, rather than the
  // operation of the error being logged.
  EXPECT_NE(err_.find("Beschreibung : Write error\n\rDatei : CVNERROR.LOG\n\rOperation : QOUT"), std::string::npos)
      << err_;
}

}  // namespace
}  // namespace cvn::lib
