// The standard error handler: LineSplit, the error message, the quick answers,
// the GUI message boxes, the text-mode alert and the road from a raised
// exception to the log and the end of the program.
#include <string>
#include <vector>

#include "library/frame/error_handler.h"
#include "library/frame/exception.h"
#include "library/names.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/threads.h"
#include "platform/screen/alert.h"
#include "platform/screen/app_window.h"
#include "platform/screen/channels.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/library/frame/error_road_fixture.h"
#include "tests/support/keys.h"

namespace cvn::lib {
namespace {

// What became of one error handed to the handler.
struct Handled {
  // A quit shows up in the TopLevelResult and not in the outcome of the block, so handle() first
  // assumes an answer or a Break and overwrites the kind after run_top_level() has returned.
  enum Kind { answered, broke, quit } kind = answered;
  Value value;  // the answer, or the value of the Break
  int status = 0;
};

// The platform's window, keyboard, alert, sound and dialog state is shared by the whole process,
// so the fixture resets it before and after each test. Without that, a key or dialog answer left
// over from one test would steer the next.
class ErrorHandlerTest : public ErrorRoadTest {
 protected:
  // The base fixture is set up first here and torn down last in TearDown(). With the application
  // window cleared, a text-mode test that wants to be asked must open its own window.
  void SetUp() override {
    ErrorRoadTest::SetUp();
    screen::set_app_window(Value());
    screen::reset_keyboard();
    screen::clear_alerts();
    screen::clear_sounds();
    screen::reset_screen();
    gui::reset_dialogs();
  }
  void TearDown() override {
    // The hook is registered by name and would otherwise stay in place for later tests, whose
    // errors would then pick up a session's cargo.
    remove_function("DACSESSION");  // a test's database-session hook
    set_thread_manual_mode(false);
    screen::set_app_window(Value());
    screen::reset_keyboard();
    screen::clear_alerts();
    gui::reset_dialogs();
    screen::reset_channels();
    ErrorRoadTest::TearDown();
  }

  // Hands `e` to the error block ErrorSys installs, under frames a program
  // would have, and tells what came of it. The log of an earlier case goes first.
  Handled handle(const Value& e) {
    // Tests call this once per case in a loop, and their checks with exists() would otherwise see
    // the file a previous case wrote.
    std::filesystem::remove(dir_ + "/CVNERROR.LOG");
    // Starting from 0 gives both later checks a meaning: 1 shows that the handler set the level, 0
    // that a quick answer left it alone.
    set_error_level(0);
    Handled h;
    TopLevelResult r = run_top_level([&] {
      // The names and line numbers come back in the call stack of the message, innermost first:
      // "Aufgerufen von KUNDENMASKE(34)", then "Aufgerufen von MAIN(12)".
      Frame main("MAIN");
      set_current_line(12);
      Frame form("KUNDENMASKE");
      set_current_line(34);
      call("ERRORSYS");
      // guarded() stops a Break raised by the handler and reports it in o.broke. Otherwise o.value
      // is what the error block returned to the place of the error.
      cvn::Outcome o = guarded(Value(), [&] { return raise_error(e); });
      h.kind = o.broke ? Handled::broke : Handled::answered;
      h.value = o.value;
    });
    if (r.quit) {
      h.kind = Handled::quit;
      h.status = r.status;
    }
    // Whatever the handler decides, the error itself must not reach the top level as an unhandled
    // one.
    EXPECT_FALSE(r.unhandled.has_value());
    return h;
  }

  // The handler wrote the log, set the error level and ended the program.
  void expect_log_and_quit(const Handled& h) {
    // The order of events matters to callers: handle() deletes the log and zeroes the level before
    // the error is raised, so both checks speak of this one error.
    EXPECT_EQ(h.kind, Handled::quit);
    EXPECT_EQ(h.status, 1);
    EXPECT_EQ(error_level(), 1);
    EXPECT_TRUE(exists("CVNERROR.LOG"));
  }

  // Text-mode tests need this before handle(): with no application window the handler logs and
  // quits without showing an alert.
  static void open_root_window() {
    const Value w = send(call("ROOTCRT"), "new");
    put(w, "CreateBuffer", Value::logical(true));
    send(w, "create");
    screen::set_app_window(w);
  }

  // The two flags decide which buttons or choices are offered. The default severity of 2 gives a
  // message that starts with "Fehler", and "FWRITE" appears there as the operation.
  static Value error_with(bool can_default, bool can_retry, int severity = 2) {
    return new_error(err::write,
                     {.operation = "FWRITE", .severity = severity, .can_default = can_default, .can_retry = can_retry});
  }
};

Value num(int64_t n) { return Value::integer(n); }
Value str(const std::string& s) { return Value::str(s); }

// ---- LineSplit ----------------------------------------------------------------

TEST_F(ErrorHandlerTest, LineSplitWrapsAndNeverEndsInASemicolon) {
  struct Case {
    std::string text;
    int width;
    std::string want;
  };
  // Lines are joined with ";" and may fill the width exactly, as "exactly 10" does with its ten
  // characters. At width 10, "the quick" takes 9 and " brown" would make it 15, so the line breaks
  // there; "brown fox" takes 9 again and leaves "jumps" for the third line.
  const Case cases[] = {
      {"", 10, ""},
      {"short", 10, "short"},
      {"exactly 10", 10, "exactly 10"},
      {"the quick brown fox jumps", 10, "the quick;brown fox;jumps"},
      {"abcdefghijklmno", 10, "abcdefghij;klmno"},      // a word longer than the width is split
      {"one\r\ntwo", 10, "one;two"},                    // hard line breaks
      {"one\r\n\r\ntwo", 10, "one;;two"},               // an empty line inside stays
      {"last\r\n\r\n\r\n", 10, "last"},                 // empty last lines leave no ";"
      {"ends with;", 20, "ends with"},                  // nor does a ";" of the text itself
      {";;;", 20, ""},
      {"   ", 10, ""},
      {"words", 0, ""},                                 // no width, no lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("LineSplit(\"" + c.text + "\", " + std::to_string(c.width) + ")");
    Value got = call("LINESPLIT", c.text, c.width);
    ASSERT_TRUE(got.is_str());
    EXPECT_EQ(got.as_str(), c.want);
  }
  // An empty text, a text of blanks and a width of 0 are valid input: they give an empty string
  // and raise nothing.
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ErrorHandlerTest, LineSplitRaisesAParameterTypeErrorForWrongTypes) {
  // The second case passes the width as the text "10", which is refused and not converted. The
  // last two leave out one or both parameters.
  const std::vector<Value> cases[] = {
      {num(5), num(10)},
      {str("text"), str("10")},
      {str("text")},
      {},
  };
  for (const std::vector<Value>& args : cases) {
    // The count is expected to be exactly 1, so errors recorded by the previous case have to go
    // first.
    errors().clear();
    Value got = call_function("LINESPLIT", args);
    // The error block of this test lets the call go on, so LineSplit still has to return
    // something: an empty string and not NIL.
    EXPECT_EQ(got.as_str(), "");
    EXPECT_TRUE(got.is_str());
    ASSERT_EQ(errors().count(), 1u);
    const Value e = errors().last();
    EXPECT_EQ(get(e, "subSystem").as_str(), "BASE");
    EXPECT_EQ(get(e, "genCode").as_int(), gen::arg_type);
    EXPECT_EQ(get(e, "operation").as_str(), "LINESPLIT");
    // Both declared parameters, NIL for those not passed.
    const Value a = get(e, "args");
    // With only "text" passed, element 0 is that text and element 1 is NIL. With nothing passed
    // the array still has two elements, both NIL.
    ASSERT_EQ(a.len(), 2u);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_TRUE(a.as_array()->items[i].identical(i < args.size() ? args[i] : Value()));
  }
}

// ---- the message --------------------------------------------------------------

TEST_F(ErrorHandlerTest, MessageOfAnExceptionClassError) {
  // A thread number set by hand makes the last part of the text independent of the thread the test
  // runs on.
  Value e = cvp_error();
  put(e, "thread", num(7));
  EXPECT_EQ(error_message(e),
            "Fehler CVP/0;Beschreibung : Parameter has a wrong data type;Operation : CVPSTATUSBAR:ADDITEM;"
            "Thread ID : 7");
}

TEST_F(ErrorHandlerTest, MessageShowsWrongTypesAsQuestionMarksAndLeavesOutEmptyParts) {
  // Each case changes one member of an otherwise unchanged division-by-zero error, so any
  // difference in the text comes from that member.
  struct Case {
    const char* what;
    const char* member;
    Value value;
    std::string want;
  };
  // The thread part follows description, file name and operation, and comes before the cargo
  // texts. Cases that change the thread itself spell out their own ending.
  const std::string tail = ";Thread ID : 1";
  const Case cases[] = {
      {"severity 1 warns", "severity", num(1), "Warnung BASE/0;Beschreibung : Division by zero" + tail},
      {"severity 0 warns", "severity", num(0), "Warnung BASE/0;Beschreibung : Division by zero" + tail},
      {"severity 3", "severity", num(3), "Fehler BASE/0;Beschreibung : Division by zero" + tail},
      {"severity not a number", "severity", str("2"), "Warnung BASE/0;Beschreibung : Division by zero" + tail},
      {"subsystem not a text", "subSystem", num(1), "Fehler ????" "/0;Beschreibung : Division by zero" + tail},
      {"subcode not a number", "subCode", str("9"), "Fehler BASE/????;Beschreibung : Division by zero" + tail},
      {"subcode 1003", "subCode", num(1003), "Fehler BASE/1003;Beschreibung : Division by zero" + tail},
      {"description not a text", "description", num(5), "Fehler BASE/0" + tail},
      {"file name", "filename", str("KUNDEN.DBF"), "Fehler BASE/0;Beschreibung : Division by zero;Datei : KUNDEN.DBF" + tail},
      {"blank file name", "filename", str("   "), "Fehler BASE/0;Beschreibung : Division by zero" + tail},
      {"file name not a text", "filename", num(3), "Fehler BASE/0;Beschreibung : Division by zero;Datei : ????" + tail},
      {"operation", "operation", str("/"), "Fehler BASE/0;Beschreibung : Division by zero;Operation : /" + tail},
      {"thread not a number", "thread", str("main"), "Fehler BASE/0;Beschreibung : Division by zero;Thread ID : ????"},
      {"thread NIL", "thread", Value(), "Fehler BASE/0;Beschreibung : Division by zero;Thread ID : ????"},
      {"cargo of three", "cargo", Value::array({str("DBFNTX meldet"), num(1001), str("Satz ist gesperrt")}),
       "Fehler BASE/0;Beschreibung : Division by zero" + tail + ";DBFNTX meldet;Satz ist gesperrt"},
      {"cargo whose first is no text", "cargo", Value::array({Value(), num(1001), str("Satz ist gesperrt")}),
       "Fehler BASE/0;Beschreibung : Division by zero" + tail + ";Satz ist gesperrt"},
      {"cargo whose third is no text", "cargo", Value::array({str("alt"), num(1001), num(42)}),
       "Fehler BASE/0;Beschreibung : Division by zero" + tail + ";alt;????"},
      {"cargo wrapped at 50", "cargo",
       Value::array({Value(), num(1), str("Der Datensatz kann nicht gesperrt werden, weil ein anderer "
                                          "Arbeitsplatz ihn bearbeitet")}),
       "Fehler BASE/0;Beschreibung : Division by zero" + tail +
           ";Der Datensatz kann nicht gesperrt werden, weil ein;anderer Arbeitsplatz ihn bearbeitet"},
      {"cargo of two is not shown", "cargo", Value::array({str("a"), str("b")}),
       "Fehler BASE/0;Beschreibung : Division by zero" + tail},
      {"cargo not an array", "cargo", str("x"), "Fehler BASE/0;Beschreibung : Division by zero" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value e = new_error(err::zero_div, {});
    // This must come before the member of the case is put, because two cases replace the thread
    // and would otherwise get the 1 back.
    put(e, "thread", num(1));
    put(e, c.member, c.value);
    EXPECT_EQ(error_message(e), c.want);
  }
  EXPECT_EQ(errors().count(), 0u);  // nothing in the message raised
}

TEST_F(ErrorHandlerTest, MessageOfSomethingThatIsNoErrorObject) {
  EXPECT_EQ(error_message(Value()), "Warnung ????" "/????;Thread ID : ????");
  EXPECT_EQ(error_message(num(3)), "Warnung ????" "/????;Thread ID : ????");
  EXPECT_EQ(errors().count(), 0u);
}

// ---- the quick answers ----------------------------------------------------------

TEST_F(ErrorHandlerTest, QuickAnswersShowNothing) {
  struct Case {
    int gen_code;
    int os_code;
    bool can_default;
    Value answer;  // NIL: not a quick case, the handler goes on (log and quit here)
  };
  // Division by zero is answered with 0 whatever the flags and the system code. A failed open is
  // answered with false only for system code 32 together with canDefault; code 5 or 0, or a
  // missing canDefault, is not enough. A lock error needs canDefault alone, with code 0 as well as
  // 33.
  const Case cases[] = {
      {gen::zero_div, 0, false, Value::integer(0)},
      {gen::zero_div, 32, true, Value::integer(0)},
      {gen::open, 32, true, Value::logical(false)},
      {gen::open, 32, false, Value()},
      {gen::open, 5, true, Value()},
      {gen::open, 0, true, Value()},
      {gen::lock, 0, true, Value::logical(false)},
      {gen::lock, 33, true, Value::logical(false)},
      {gen::lock, 0, false, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("genCode " + std::to_string(c.gen_code) + " osCode " + std::to_string(c.os_code) +
                 (c.can_default ? " canDefault" : ""));
    // canRetry and a cargo are set in every case to show that neither changes which errors are
    // answered quickly.
    const ErrorSite s{.os_code = c.os_code, .can_default = c.can_default, .can_retry = true, .cargo = Value::str("any")};
    // A case that goes to the log can leave output behind, and the lock cases that follow it
    // expect both streams to be empty.
    out_.clear();
    err_.clear();
    screen::clear_sounds();
    Handled h = handle(new_error(*general_error(c.gen_code), s));
    // No application window is open, so an error without a quick answer goes straight to the log
    // and the end. That is why the alerts and dialogs are still empty after the loop.
    if (c.answer.is_nil()) {
      expect_log_and_quit(h);
      continue;
    }
    ASSERT_EQ(h.kind, Handled::answered);
    // Integer 0 and logical false are different answers to the program, so the kind of value is
    // compared as well as the value.
    EXPECT_EQ(h.value.letter(), c.answer.letter());
    EXPECT_TRUE(h.value.identical(c.answer));
    EXPECT_FALSE(exists("CVNERROR.LOG"));
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "");
    EXPECT_TRUE(screen::sounds().empty());
    EXPECT_EQ(error_level(), 0);
  }
  EXPECT_TRUE(screen::alerts().empty());
  EXPECT_TRUE(gui::dialogs().empty());
}

// ---- GUI message boxes ----------------------------------------------------------

TEST_F(ErrorHandlerTest, GuiBoxButtonsAndStyleFollowTheErrorsFlagsAndSeverity) {
  // With this application type the handler asks through message boxes. The other tests leave it
  // alone and get the text-mode road.
  environment().app_type = 3;
  struct Case {
    bool can_default, can_retry;
    int severity;
    int buttons, style;
  };
  // The flags choose the buttons: canDefault alone OK and Cancel, canRetry alone Retry and Cancel,
  // both Abort, Retry and Ignore, neither just OK. The severity chooses the first part of the
  // style: 16 for 2 and 3, 48 for 1, 64 for 0 and 4. 131072 is added in all cases.
  const Case cases[] = {
      {true, false, 2, gui::buttons::ok_cancel, 16 + 131072},
      {true, true, 2, gui::buttons::abort_retry_ignore, 16 + 131072},
      {false, true, 2, gui::buttons::retry_cancel, 16 + 131072},
      {false, false, 2, gui::buttons::ok, 16 + 131072},
      {true, false, 3, gui::buttons::ok_cancel, 16 + 131072},
      {true, false, 1, gui::buttons::ok_cancel, 48 + 131072},
      {true, false, 0, gui::buttons::ok_cancel, 64 + 131072},
      {true, false, 4, gui::buttons::ok_cancel, 64 + 131072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.can_default ? "canDefault " : "") + (c.can_retry ? "canRetry " : "") + "severity " +
                 std::to_string(c.severity));
    gui::reset_dialogs();
    // The scripted answer has to be a button the box really has; any other is refused with an
    // error of its own, raised inside the handler. Retry exists in both of the remaining button
    // sets.
    gui::push_dialog_answer(c.buttons == gui::buttons::ok || c.buttons == gui::buttons::ok_cancel
                                ? gui::answer::ok
                                : gui::answer::retry);
    handle(error_with(c.can_default, c.can_retry, c.severity));
    const std::vector<gui::DialogBox> boxes = gui::dialogs();
    // After an answer of OK the program ends, and the message box naming the log is recorded as
    // well, so the number of boxes differs between cases. The box under test is the first.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].routine, "CONFIRMBOX");
    EXPECT_TRUE(boxes[0].owner.is_nil());
    EXPECT_EQ(boxes[0].title, "Corvane Fehlermeldung");
    EXPECT_EQ(boxes[0].buttons, c.buttons);
    EXPECT_EQ(boxes[0].style, c.style);
    // The wording and the style follow different rules: severity 4 still reads "Fehler" although
    // its style is the one of severity 0.
    EXPECT_EQ(boxes[0].text.rfind(c.severity > 1 ? "Fehler " : "Warnung ", 0), 0u) << boxes[0].text;
  }
  EXPECT_TRUE(screen::alerts().empty());
}

TEST_F(ErrorHandlerTest, GuiAnswersDecideTheOutcome) {
  environment().app_type = 3;
  struct Case {
    bool can_default, can_retry;
    std::vector<int> answers;
    Handled::Kind kind;
    bool answer;  // for answered
  };
  // Cancel does not decide anything yet but leads to a second question, where Yes ends with the
  // log and No breaks. Retry answers the error with true and Ignore with false. In the OK and
  // Cancel box, OK means the end of the program and not the default.
  const Case cases[] = {
      {true, false, {gui::answer::ok}, Handled::quit, false},
      {true, false, {gui::answer::cancel, gui::answer::yes}, Handled::quit, false},
      {true, false, {gui::answer::cancel, gui::answer::no}, Handled::broke, false},
      {true, true, {gui::answer::abort}, Handled::quit, false},
      {true, true, {gui::answer::retry}, Handled::answered, true},
      {true, true, {gui::answer::ignore}, Handled::answered, false},
      {false, true, {gui::answer::retry}, Handled::answered, true},
      {false, true, {gui::answer::cancel, gui::answer::yes}, Handled::quit, false},
      {false, true, {gui::answer::cancel, gui::answer::no}, Handled::broke, false},
      {false, false, {gui::answer::ok}, Handled::quit, false},
  };
  for (const Case& c : cases) {
    std::string trace = std::string(c.can_default ? "canDefault " : "") + (c.can_retry ? "canRetry " : "") + "answers";
    for (int a : c.answers) trace += " " + std::to_string(a);
    SCOPED_TRACE(trace);
    gui::reset_dialogs();
    for (int a : c.answers) gui::push_dialog_answer(a);
    const Value e = error_with(c.can_default, c.can_retry);
    Handled h = handle(e);
    const std::vector<gui::DialogBox> boxes = gui::dialogs();
    // Nothing may be left over: a remaining answer would mean that a question was not asked.
    EXPECT_EQ(gui::dialog_answers_left(), 0u);
    ASSERT_GE(boxes.size(), c.answers.size());
    if (c.answers.size() == 2) {
      // The follow-up question.
      EXPECT_EQ(boxes[1].routine, "CONFIRMBOX");
      EXPECT_TRUE(boxes[1].owner.is_nil());
      EXPECT_EQ(boxes[1].text, "Ende mit LOG-Datei");
      EXPECT_EQ(boxes[1].title, "Corvane Fehlermeldung");
      EXPECT_EQ(boxes[1].buttons, gui::buttons::yes_no);
      // This is 48 + 131072, the same style a first box gets for severity 1.
      EXPECT_EQ(boxes[1].style, 131120);
    }
    ASSERT_EQ(h.kind, c.kind);
    switch (c.kind) {
      case Handled::answered:
        EXPECT_TRUE(h.value.identical(Value::logical(c.answer)));
        EXPECT_EQ(boxes.size(), 1u);
        break;
      case Handled::broke:
        EXPECT_TRUE(h.value.identical(e));  // Break with the error object itself
        EXPECT_EQ(boxes.size(), 2u);
        EXPECT_FALSE(exists("CVNERROR.LOG"));
        break;
      case Handled::quit:
        expect_log_and_quit(h);
        // The log tells its name in a message box.
        ASSERT_EQ(boxes.size(), c.answers.size() + 1);
        EXPECT_EQ(boxes.back().routine, "MSGBOX");
        EXPECT_EQ(boxes.back().text, "Fehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben");
        break;
    }
  }
}

TEST_F(ErrorHandlerTest, GuiBoxWithNoAnswerPossibleWritesTheLogAndQuits) {
  environment().app_type = 3;
  // No scripted answer and no display: a box fails at once with the no-input
  // error. That counts as the end with the log, for the first box and for the
  // follow-up question after Cancel; the log's own message then goes to standard error.
  struct Case {
    std::vector<int> answers;
    size_t boxes;  // shown or tried, the log's message box included
  };
  // With no answer at all, the first box and the log's box make 2. After Cancel the follow-up
  // question is tried too, which makes 3.
  const Case cases[] = {{{}, 2}, {{gui::answer::cancel}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxes);
    gui::reset_dialogs();
    for (int a : c.answers) gui::push_dialog_answer(a);
    // The text is compared as a whole, so the message written by the first case must not stand
    // before that of the second.
    err_.clear();
    expect_log_and_quit(handle(error_with(true, false)));
    EXPECT_EQ(gui::dialogs().size(), c.boxes);
    EXPECT_EQ(err_, "\n\rFehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben");
  }
}

TEST_F(ErrorHandlerTest, GuiMessageHoldsTheOperatingSystemPartThenTheCallStack) {
  environment().app_type = 3;
  gui::push_dialog_answer(gui::answer::ok);
  Value e = error_with(true, false);
  // A system code other than 0 adds two lines to the message, the number and the system's text for
  // it, here "Disk full".
  put(e, "osCode", Value::integer(39));
  put(e, "thread", Value::integer(1));
  handle(e);
  ASSERT_GE(gui::dialogs().size(), 1u);
  // The parts are the same as in error_message(), but separated by carriage returns where that has
  // ";". The stack comes last, with the innermost routine first.
  EXPECT_EQ(gui::dialogs()[0].text,
            "Fehler BASE/0\rBeschreibung : Write error\rOperation : FWRITE\rThread ID : 1"
            "\rBetriebsystem Fehler : 39\rDisk full"
            "\rAufgerufen von KUNDENMASKE(34)\rAufgerufen von MAIN(12)");
}

// An error class of a runtime that lists the call stack itself.
Value stack_of(Call& c) { return Value::str("DIALOG(7)" + c.arg(1).as_str() + "MAIN(3)"); }
// The handler recognises the method by its presence in the class. stack_of() puts its argument
// between the two entries, so the tests can see which separator the handler passed.
void define_stack_error(ClassBuilder& b) {
  b.inherit(error_class());
  b.method("getCallstack", stack_of);
}

TEST_F(ErrorHandlerTest, GuiMessageTakesTheCallStackFromTheErrorWhenItOffersOne) {
  environment().app_type = 3;
  gui::push_dialog_answer(gui::answer::ok);
  Value e = send(class_function("StackError", define_stack_error), "new");
  // The members are put one by one because new() is called without any values here.
  put(e, "genCode", Value::integer(gen::write));
  put(e, "subSystem", Value::str("BASE"));
  put(e, "thread", Value::integer(1));
  handle(e);
  ASSERT_GE(gui::dialogs().size(), 1u);
  // Error():new() leaves an empty description, which is still a text.
  EXPECT_EQ(gui::dialogs()[0].text, "Fehler BASE/0\rBeschreibung : \rThread ID : 1DIALOG(7)\rMAIN(3)");
  // The log asks for the stack with "\\r\\n" as the separator, while the message box asks for
  // "\\r".
  EXPECT_NE(read("CVNERROR.LOG").find("\nCALLSTACK:\n" + std::string(78, '-') + "\n(EVM Ereignis-Dispatcher)\nDIALOG(7)\r\nMAIN(3)\n"),
            std::string::npos)
      << read("CVNERROR.LOG");
}

// ---- text mode ------------------------------------------------------------------

TEST_F(ErrorHandlerTest, TextModeAlertOffersChoicesByTheFlagsAndActsOnThem) {
  open_root_window();
  struct Case {
    bool can_default, can_retry;
    std::vector<std::string> choices;
    const char* keys;
    Handled::Kind kind;
    bool answer;
  };
  // "Abbrechen" and "Ende mit LOG-Datei" are offered in every case; the flags add "Wiederholen"
  // and "Ignorieren" behind them, in that order. A first letter picks its choice in either case.
  // Without one the selection starts on the first choice, so Enter alone breaks and two steps to
  // the right reach "Wiederholen".
  const Case cases[] = {
      {true, false, {"Abbrechen", "Ende mit LOG-Datei", "Ignorieren"}, "I", Handled::answered, false},
      {true, false, {"Abbrechen", "Ende mit LOG-Datei", "Ignorieren"}, "A", Handled::broke, false},
      {true, false, {"Abbrechen", "Ende mit LOG-Datei", "Ignorieren"}, "E", Handled::quit, false},
      {false, true, {"Abbrechen", "Ende mit LOG-Datei", "Wiederholen"}, "W", Handled::answered, true},
      {true, true, {"Abbrechen", "Ende mit LOG-Datei", "Wiederholen", "Ignorieren"}, "{Right}{Right}{Enter}",
       Handled::answered, true},
      {true, true, {"Abbrechen", "Ende mit LOG-Datei", "Wiederholen", "Ignorieren"}, "i", Handled::answered, false},
      {false, false, {"Abbrechen", "Ende mit LOG-Datei"}, "{Enter}", Handled::broke, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.can_default ? "canDefault " : "") + (c.can_retry ? "canRetry " : "") + c.keys);
    // Exactly one alert is expected per case, so the records of the previous case have to go.
    screen::clear_alerts();
    testing::script_keys(c.keys);
    const Value e = error_with(c.can_default, c.can_retry);
    Handled h = handle(e);
    const std::vector<screen::AlertRecord> shown = screen::alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].choices, c.choices);
    EXPECT_EQ(shown[0].message, error_message(e));  // no call stack in text mode
    ASSERT_EQ(h.kind, c.kind);
    if (c.kind == Handled::answered) {
      EXPECT_TRUE(h.value.identical(Value::logical(c.answer)));
    } else if (c.kind == Handled::broke) {
      EXPECT_TRUE(h.value.identical(e));
    }
    if (c.kind == Handled::quit) {
      expect_log_and_quit(h);
    } else {
      EXPECT_FALSE(exists("CVNERROR.LOG"));
    }
  }
  EXPECT_TRUE(gui::dialogs().empty());
}

TEST_F(ErrorHandlerTest, TextModeAlertClosedWithoutAChoiceIsShownAgainAndTheCursorGoesBack) {
  open_root_window();
  // The position is set away from the corner so that the checks of ROW and COL at the end can tell
  // a restored cursor from one that was merely reset.
  call("SETPOS", 5, 7);
  testing::script_keys("{Esc}{Esc}I");
  Value e = error_with(true, false);
  put(e, "osCode", Value::integer(39));
  Handled h = handle(e);
  ASSERT_EQ(h.kind, Handled::answered);
  EXPECT_TRUE(h.value.identical(Value::logical(false)));
  const std::vector<screen::AlertRecord> shown = screen::alerts();
  // Esc closes an alert with answer 0, which counts as no decision, so two of them lead to a third
  // alert. There "I" picks the third choice, and answers count from 1.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].answer, 0);
  EXPECT_EQ(shown[1].answer, 0);
  EXPECT_EQ(shown[2].answer, 3);
  for (const screen::AlertRecord& a : shown)
    EXPECT_EQ(a.message, error_message(e) + ";Betriebsystem Fehler : 39;Disk full");
  EXPECT_EQ(call("ROW").as_int(), 5);
  EXPECT_EQ(call("COL").as_int(), 7);
}

TEST_F(ErrorHandlerTest, TextModeWithoutInputEndsWithTheLog) {
  open_root_window();
  struct Case {
    const char* what;
    const char* keys;  // nullptr: none scripted at all
    size_t alerts;
  };
  // After an alert is closed without a choice it is shown again only if a key can still come. One
  // Esc leaves none, so one alert is recorded; with two, the second is still waiting after the
  // first alert, so there are two.
  const Case cases[] = {
      {"no key can come", nullptr, 1},         // the alert's wait fails with the no-input error
      {"keys run out", "{Esc}", 1},            // closed without a choice, and nothing more can come
      {"keys run out later", "{Esc}{Esc}", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen::reset_keyboard();
    screen::clear_alerts();
    if (c.keys) {
      std::string why;
      testing::script_keys(c.keys);
    }
    // The text is searched on the whole screen, and the line left by the previous case would
    // satisfy the check.
    screen::text_screen().clear();
    call("SETPOS", 3, 4);
    expect_log_and_quit(handle(error_with(true, true)));
    EXPECT_EQ(screen::alerts().size(), c.alerts);
    // The log, written with the console on, scrolls over the screen from the
    // cursor the choice put back, and its last line names the file.
    EXPECT_NE(screen::screen_text().find("Fehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben\n"),
              std::string::npos);
  }
}

TEST_F(ErrorHandlerTest, TextModeWithoutApplicationWindowLogsAndQuitsWithoutAsking) {
  std::string why;
  testing::script_keys("I");  // would ignore, if asked
  expect_log_and_quit(handle(error_with(true, true)));
  EXPECT_TRUE(screen::alerts().empty());
  EXPECT_TRUE(gui::dialogs().empty());
  // The key is still waiting, so the handler did not read the keyboard at all.
  EXPECT_EQ(screen::scripted_keys_left(), 1u);
}

// ---- the database session ---------------------------------------------------------

Value session_last_error(Call&) { return Value::integer(1001); }
// The text is longer than 50 characters, so it also shows the wrapping: up to "im" it has 46, and
// " Netz" would make it 51.
Value session_last_message(Call&) {
  return Value::str("Der Satz ist von einem anderen Arbeitsplatz im Netz gesperrt");
}
Value session_no_error(Call&) { return Value::integer(0); }
void define_session(ClassBuilder& b) {
  b.method("getLastError", session_last_error);
  b.method("getLastMessage", session_last_message);
}
// This session reports error number 0 but still has a message, which shows that the number decides
// whether the cargo is changed.
void define_quiet_session(ClassBuilder& b) {
  b.method("getLastError", session_no_error);
  b.method("getLastMessage", session_last_message);
}
// Class methods are plain functions without captured state, so the session a case wants to be
// found travels through this variable. The handler reaches it by calling DACSESSION and then
// getDefault on the class it returns.
Value g_session;
Value dac_get_default(Call&) { return g_session; }
void define_dac(ClassBuilder& b) { b.class_method("getDefault", dac_get_default); }
Value fn_dac_session(Call&) { return class_function("TestDac", define_dac); }

TEST_F(ErrorHandlerTest, ADatabaseSessionsLastErrorGoesIntoCargoAndTheMessage) {
  define_function("DACSESSION", fn_dac_session);
  open_root_window();
  struct Case {
    ClassDefiner session;
    bool changed;
  };
  const Case cases[] = {{define_session, true}, {define_quiet_session, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed ? "a session error" : "no session error");
    // The two classes have different names, so the second case gets its own class and not the one
    // already defined for the first.
    g_session = send(class_function(c.changed ? "TestSession" : "QuietSession", c.session), "new");
    screen::clear_alerts();
    std::string why;
    testing::script_keys("A");
    Value e = error_with(true, false);
    // The old cargo is not lost: it becomes the first element of the new array, followed by the
    // session's error number and its message.
    put(e, "cargo", Value::str("vorher"));
    Handled h = handle(e);
    ASSERT_EQ(h.kind, Handled::broke);
    // A Break carries the error object itself, so its cargo is what the handler left there.
    const Value cargo = get(h.value, "cargo");
    ASSERT_EQ(screen::alerts().size(), 1u);
    if (!c.changed) {
      EXPECT_TRUE(cargo.identical(Value::str("vorher")));
      continue;
    }
    ASSERT_TRUE(cargo.is_array());
    ASSERT_EQ(cargo.len(), 3u);
    EXPECT_EQ(cargo.as_array()->items[0].as_str(), "vorher");
    EXPECT_EQ(cargo.as_array()->items[1].as_int(), 1001);
    const std::string shown = screen::alerts()[0].message;
    EXPECT_EQ(shown, error_message(e));  // the message is made after cargo changed
    EXPECT_TRUE(shown.ends_with(";Thread ID : 1;vorher;Der Satz ist von einem anderen Arbeitsplatz im;Netz gesperrt"))
        << shown;
  }
  // The variable outlives the test, so the session object is let go here.
  g_session = Value();
}

// ---- an error inside the handler ---------------------------------------------------

TEST_F(ErrorHandlerTest, AnErrorInsideTheHandlerEndsTheProgramInsteadOfRecursing) {
  environment().app_type = 3;
  // An answer that is no button of OK and Cancel: the box refuses it with an error
  // of its own, raised while the handler runs.
  gui::push_dialog_answer(gui::answer::no);
  Handled h = handle(error_with(true, false));
  EXPECT_EQ(h.kind, Handled::quit);
  EXPECT_EQ(h.status, 1);
  EXPECT_EQ(error_level(), 1);
  // No second box is shown for the inner error and no log is written. Both errors are reported on
  // standard error: first the one being handled, then the one that came up meanwhile.
  EXPECT_EQ(gui::dialogs().size(), 1u);
  EXPECT_FALSE(exists("CVNERROR.LOG"));
  EXPECT_NE(err_.find("Operation : FWRITE"), std::string::npos) << err_;  // the error being handled
  // The byte 0x84 is the letter ä in code pages 437 and 850. The escape ends before "h" because
  // that is not a hexadecimal digit.
  EXPECT_NE(err_.find("Fehler w\x84hrend der Fehlerbehandlung:"), std::string::npos) << err_;
  EXPECT_NE(err_.find("BASE/0"), std::string::npos) << err_;
}

// While the main thread is inside the handler, another thread's error is handled
// as usual: the guard is per thread. The database-session hook, called inside
// the handler, runs one step of a manually stepped thread whose work divides by 0.
Value g_worker;
// The handler calls this hook while its guard is set for the main thread, which places the
// worker's error exactly inside the handling of another.
Value fn_dac_steps_worker(Call&) {
  run_thread_step(g_worker);
  return Value();  // no session
}

TEST_F(ErrorHandlerTest, TheGuardAgainstAnErrorInsideTheHandlerIsPerThread) {
  // In manual mode the worker runs only when stepped, so its division happens inside the hook and
  // not at some moment chosen by the scheduler.
  set_thread_manual_mode(true);
  auto result = std::make_shared<Value>();
  g_worker = send(thread_class(), "new");
  // The block shares ownership of the result, so it can be read after the worker has run.
  send(g_worker, "start", make_block([result](Call&) {
         *result = macro_eval("10 / 0");
         return Value();
       }));
  define_function("DACSESSION", fn_dac_steps_worker);
  expect_log_and_quit(handle(error_with(true, false)));
  // One step shows that the worker's work really ran, and that the hook was called once for the
  // one error.
  EXPECT_EQ(thread_step_count(g_worker), 1);
  EXPECT_TRUE(result->identical(Value::integer(0)));  // the worker's handler answered
  EXPECT_EQ(err_.find("Fehlerbehandlung"), std::string::npos) << err_;
  g_worker = Value();
}

// ---- the one road ---------------------------------------------------------------

TEST_F(ErrorHandlerTest, OneRoadFromABadArgumentToTheLogAndTheEndOfTheProgram) {
  environment().app_type = 3;
  struct Case {
    const char* what;
    std::vector<int> answers;
  };
  const Case cases[] = {{"OK", {gui::answer::ok}}, {"Cancel, then Yes", {gui::answer::cancel, gui::answer::yes}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui::reset_dialogs();
    // This test does not go through handle(), so it has to remove the old log and reset the error
    // level for each case itself.
    std::filesystem::remove(dir_ + "/CVNERROR.LOG");
    for (int a : c.answers) gui::push_dialog_answer(a);
    set_error_level(0);
    bool went_on = false;
    TopLevelResult r = run_top_level([&] {
      Frame main("MAIN");
      set_current_line(12);
      Frame form("KUNDENMASKE");
      set_current_line(34);
      call("ERRORSYS");
      Frame add_item("CVPSTATUSBAR:ADDITEM");
      raise_cvp(msg::raiseParameterType, Value::array({Value::str("Panel1"), Value::str("bold")}));
      // Not reached: the quit leaves the whole block from inside the raise, so the bad argument is
      // not acted on.
      went_on = true;
    });
    EXPECT_FALSE(went_on);
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(error_level(), 1);
    const std::vector<gui::DialogBox> boxes = gui::dialogs();
    ASSERT_EQ(boxes.size(), c.answers.size() + 1);
    // OK and Cancel show that the raised error allows a default but no retry.
    EXPECT_EQ(boxes[0].buttons, gui::buttons::ok_cancel);
    // The two 65536 add up to 131072, so this is the style the earlier table expects for severity
    // 2 and 3.
    EXPECT_EQ(boxes[0].style, 16 + 65536 + 65536);
    EXPECT_EQ(boxes[0].text,
              "Fehler CVP/0\rBeschreibung : Parameter has a wrong data type\rOperation : CVPSTATUSBAR:ADDITEM"
              "\rThread ID : 1"
              "\rAufgerufen von EXCEPTION:RAISE(0)\rAufgerufen von EXCEPTION:RAISEPARAMETERTYPE(0)"
              "\rAufgerufen von CVPSTATUSBAR:ADDITEM(0)\rAufgerufen von KUNDENMASKE(34)\rAufgerufen von MAIN(12)");
    EXPECT_EQ(boxes.back().routine, "MSGBOX");
    EXPECT_EQ(boxes.back().text, "Fehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben");
    const std::string log = read("CVNERROR.LOG");
    // The arguments given to the raise are listed one per line with their type, so the log shows
    // which values were refused.
    EXPECT_NE(log.find("          -> VALTYPE: C VALUE: Panel1\n          -> VALTYPE: C VALUE: bold\n"),
              std::string::npos)
        << log;
    // The call stack from the routine that evaluated the error block, then an empty line.
    EXPECT_TRUE(log.ends_with("\n(EVM Ereignis-Dispatcher)\nAufgerufen von EXCEPTION:RAISE(0)\n"
                              "Aufgerufen von EXCEPTION:RAISEPARAMETERTYPE(0)\nAufgerufen von CVPSTATUSBAR:ADDITEM(0)\n"
                              "Aufgerufen von KUNDENMASKE(34)\nAufgerufen von MAIN(12)\n"))
        << log;
  }
}

}  // namespace
}  // namespace cvn::lib
