// QOut, QQOut and OutErr: what they write, where, and under setting 17.
#include "platform/screen/console.h"

#include <gtest/gtest.h>

#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

// Runs the console functions against a sink that appends to two strings, one for normal output and
// one for errors. SetUp installs that sink and keeps the one it replaces, and TearDown puts it
// back. The tests then compare the collected bytes, with the console setting on and off and with
// no sink at all.
class ConsoleTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    register_console_functions();
    previous_ = set_console_sink(ConsoleSink{[this](std::string_view b) { out_ += b; },
                                             [this](std::string_view b) { err_ += b; }});
  }
  void TearDown() override {
    // The sink's lambdas hold this fixture's address, so they must be gone before the fixture is
    // destroyed.
    set_console_sink(previous_);
    RuntimeTest::TearDown();
  }
  std::string out_, err_;
  ConsoleSink previous_;
};

TEST_F(ConsoleTest, QOutStartsANewLineAndSeparatesByOneBlank) {
  struct Case {
    const char* fn;
    std::vector<Value> args;
    std::string out;
  };
  // Integers are right-aligned in ten columns: after "x" come one separator, eight blanks and
  // "-3". An empty string still gets its separators, which is why "a" and "b" end up two blanks
  // apart.
  const Case cases[] = {
      {"QOUT", {}, "\n"},
      {"QOUT", {Value::integer(2)}, "\n         2"},
      {"QOUT", {Value::str("a"), Value::str(""), Value::str("b")}, "\na  b"},
      {"QOUT", {Value(), Value::logical(true), Value::logical(false)}, "\nNIL .T. .F."},
      {"QQOUT", {}, ""},
      {"QQOUT", {Value::str("x"), Value::integer(-3)}, "x         -3"},
      {"QQOUT", {Value::str(std::string("a\0b", 3))}, std::string("a\0b", 3)},  // bytes, not C strings
  };
  for (const Case& c : cases) {
    // The sink appends, so without this each case would also see the output of those before it.
    out_.clear();
    call_function(c.fn, c.args);
    EXPECT_EQ(out_, c.out) << c.fn;
  }
  EXPECT_EQ(err_, "");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ConsoleTest, ShowsValuesAsDisplayTextDoes) {
  std::vector<Value> values = {Value::number(1.5), Value::date(Date::from_ymd(2024, 3, 9)),
                               Value::array({Value::integer(1)}), Value::str("s")};
  call_function("QQOUT", values);
  std::string want;
  // The expected text is built with display_text, which ties the console to the same formatting as
  // the rest of the runtime.
  for (size_t i = 0; i < values.size(); ++i) want += (i ? " " : "") + display_text(values[i]);
  EXPECT_EQ(out_, want);
  EXPECT_EQ(output_text(values), want);
}

TEST_F(ConsoleTest, ByReferenceArgumentsShowWhatTheyReferTo) {
  auto cell = make<Cell>(Value::str("through a reference"));
  const Value args[] = {ref_to(cell)};
  call_function("QQOUT", args);
  EXPECT_EQ(out_, "through a reference");
}

TEST_F(ConsoleTest, ConsoleSettingGatesQOutButNotOutErr) {
  set_setting(set_id::console, Value::logical(false));
  call("QOUT", "hidden");
  call("QQOUT", "hidden");
  call("OUTERR", "e1", 2);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "e1          2");
  // The setting takes the string "ON" as well as a logical.
  set_setting(set_id::console, Value::str("ON"));
  call("QOUT", "shown");
  EXPECT_EQ(out_, "\nshown");
  EXPECT_EQ(err_, "e1          2");  // OutErr writes no new line of its own
}

TEST_F(ConsoleTest, SinkCanBeReplacedAndAnEmptySinkDropsOutput) {
  // The fixture's own sink comes back from this call and must be kept, as it is the one that fills
  // out_ and err_.
  ConsoleSink mine = set_console_sink(ConsoleSink{});
  call("QOUT", "dropped");
  call("OUTERR", "dropped");
  ConsoleSink none = set_console_sink(std::move(mine));
  // Replacing the empty sink hands it back with both of its targets still unset.
  EXPECT_FALSE(none.out);
  EXPECT_FALSE(none.err);
  EXPECT_EQ(out_, "");
  call("QQOUT", "kept");
  EXPECT_EQ(out_, "kept");
}

}  // namespace
}  // namespace cvn::screen
