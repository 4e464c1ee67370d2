// The number built-ins: whole parts, rounding ties, Min/Max over every
// comparable type, the transcendental functions and bad arguments.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/format.h"
#include "tests/support/runtime_fixture.h"

namespace {

using cvn::call;
using cvn::Date;
using cvn::Value;

// Runs the number built-ins by name through call and checks more than the value: whether the
// result is an integer or a float, and the decimals and width it carries, since STR output follows
// from them. Tables go through expect_numbers or a loop of their own, and single checks pass a
// result on to STR. Raised errors are counted by the fixture's errors(), so a test that provokes
// one first asserts that the count is still zero.
class Numbers : public cvn::testing::RuntimeTest {};

// An expected number: its value, whether it is an integer, and (for floats)
// the decimals it shows with.
struct NumCase {
  const char* what;
  // Filled by a call in the table's initializer, so every built-in in a table has run before the
  // first check.
  Value got;
  // A double holds every integer exactly only up to 2^53, so larger exact results are compared
  // through as_int instead.
  double want;
  bool integer;
  // Ignored when integer is true.
  int decimals = 0;
};

void expect_numbers(const std::vector<NumCase>& cases) {
  for (const NumCase& c : cases) {
    // A failure here leaves only this helper: the remaining cases are skipped, but the calling
    // test goes on.
    ASSERT_TRUE(c.got.is_num()) << c.what << " gave type " << c.got.letter();
    // Exact equality, so a result one bit away from the literal fails.
    EXPECT_EQ(c.got.as_num(), c.want) << c.what;
    EXPECT_EQ(c.got.is_int(), c.integer) << c.what;
    if (!c.integer) {
      EXPECT_EQ(c.got.decimals(), c.decimals) << c.what;
    }
  }
}

TEST_F(Numbers, WholeParts) {
  // The magnitude of INT64_MIN is 2^63, one more than a signed 64-bit integer holds, so ABS
  // answers a float there, as INT does for 1e300.
  expect_numbers({
      {"Int positive", call("INT", 3.7), 3, true},
      {"Int negative truncates", call("INT", -3.7), -3, true},
      {"Int of integer", call("INT", 5), 5, true},
      {"Int of 4294967295.9", call("INT", 4294967295.9), 4294967295.0, true},
      {"Int too big for an integer", call("INT", 1e300), 1e300, false, 0},
      {"Ceiling", call("CEILING", 2.1), 3, true},
      {"Ceiling negative", call("CEILING", -2.1), -2, true},
      {"Ceiling integer", call("CEILING", 5), 5, true},
      {"Floor", call("FLOOR", 2.9), 2, true},
      {"Floor negative", call("FLOOR", -2.1), -3, true},
      {"Abs integer", call("ABS", -5), 5, true},
      {"Abs 4294967295", call("ABS", -4294967295LL), 4294967295.0, true},
      {"Abs float keeps decimals", call("ABS", Value::number(-2.5, 3)), 2.5, false, 3},
      {"Abs of the smallest integer", call("ABS", INT64_MIN), 9223372036854775808.0, false, 0},
  });
  // The sign goes but the argument's format stays: width 8 with 2 decimals gives three blanks
  // before 12.50.
  EXPECT_EQ(call("STR", call("ABS", Value::number_fmt(-12.5, 8, 2))).as_str(), "   12.50");
  EXPECT_EQ(call("STR", call("INT", 4294967295.9)).as_str(), "4294967295");
}

TEST_F(Numbers, RoundTiesAndTens) {
  // The double nearest 2.675 lies slightly below it, so rounding the binary value would give 2.67;
  // the expected 2.68 follows the decimal text. INT64_MAX to tens would be 9223372036854775810,
  // past the integer range, hence a float.
  expect_numbers({
      {"tie up", call("ROUND", 2.5, 0), 3, true},
      {"negative tie away from zero", call("ROUND", -2.5, 0), -3, true},
      {"half", call("ROUND", 0.5, 0), 1, true},
      {"2.675 as it reads", call("ROUND", 2.675, 2), 2.68, false, 2},
      {"1.005 as it reads", call("ROUND", 1.005, 2), 1.01, false, 2},
      {"-1.005", call("ROUND", -1.005, 2), -1.01, false, 2},
      {"0.45 to one place", call("ROUND", 0.45, 1), 0.5, false, 1},
      {"below the tie", call("ROUND", 0.4449, 2), 0.44, false, 2},
      {"carry into a new digit", call("ROUND", 9.995, 2), 10, false, 2},
      {"to hundreds", call("ROUND", 1234.5678, -2), 1200, true},
      {"integer tie to hundreds", call("ROUND", 1250, -2), 1300, true},
      {"negative integer tie", call("ROUND", -1250, -2), -1300, true},
      {"4294967295 to tens", call("ROUND", 4294967295LL, -1), 4294967300.0, true},
      {"float tie to tens", call("ROUND", 15.0, -1), 20, true},
      {"far left", call("ROUND", 123.0, -400), 0, true},
      {"integer to decimals", call("ROUND", 5, 2), 5, true},
      {"largest integer to tens", call("ROUND", INT64_MAX, -1), 9223372036854775807.0, false, 0},
  });
  // Large integers round exactly.
  EXPECT_EQ(call("ROUND", 9007199254740993LL, -1).as_int(), 9007199254740990LL);
  // The value stays an integer yet shows the two places asked for: 10 columns, the point and 2
  // decimals make 13.
  EXPECT_EQ(call("STR", call("ROUND", 5, 2)).as_str(), "         5.00");
  EXPECT_EQ(call("STR", call("ROUND", 9.995, 2)).as_str(), "        10.00");
}

TEST_F(Numbers, MinMaxPairwise) {
  Value d1 = Value::date(Date::from_ymd(2024, 1, 31)), d2 = Value::date(Date::from_ymd(2023, 12, 1));
  Value field = Value::number_fmt(5, 8, 2);
  struct Case {
    const char* what;
    Value got;
    Value want;
  };
  // Byte 0xE4 is 228 and "z" is 122; compared as signed chars, 0xE4 would be negative and lose.
  const std::vector<Case> cases = {
      {"Max mixed int and float", call("MAX", 1, 2.5), Value::number(2.5)},
      {"Min ints", call("MIN", 3, 2), Value::integer(2)},
      {"Max negative", call("MAX", -3, -7), Value::integer(-3)},
      {"Max dates", call("MAX", d1, d2), d1},
      {"Min dates", call("MIN", d1, d2), d2},
      {"Min strings bytewise", call("MIN", "abd", "abc"), Value::str("abc")},
      {"Max high bytes above ASCII", call("MAX", "\xe4", "z"), Value::str("\xe4")},
      {"Max logicals", call("MAX", false, true), Value::logical(true)},
      {"Min logicals", call("MIN", false, true), Value::logical(false)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.type(), c.want.type()) << c.what;
    EXPECT_TRUE(c.got.identical(c.want)) << c.what;
  }
  Value kept = call("MAX", field, 1);
  EXPECT_EQ(kept.width(), 8) << "the chosen argument itself, with its width";
  EXPECT_EQ(call("STR", kept).as_str(), "    5.00");
}

TEST_F(Numbers, Transcendentals) {
  // Whole results are still floats, with two decimals under the setting in force here.
  expect_numbers({
      {"Sqrt", call("SQRT", 16), 4, false, 2},
      {"Sqrt of a negative", call("SQRT", -4), 0, false, 2},
      {"Exp(0)", call("EXP", 0), 1, false, 2},
      {"Log(1)", call("LOG", 1), 0, false, 2},
  });
  EXPECT_NEAR(call("SQRT", 2).as_num(), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(call("EXP", 1).as_num(), std::exp(1.0), 1e-15);
  // Near 2.5 adjacent doubles are about 4.4e-16 apart, so the tolerance allows two steps.
  EXPECT_NEAR(call("LOG", call("EXP", 2.5)).as_num(), 2.5, 1e-15);
  EXPECT_EQ(call("STR", call("SQRT", 16)).as_str(), "         4.00");
  // Affects results made from here on: five decimals widen the text to 16 columns.
  cvn::set_setting(cvn::set_id::decimals, Value::integer(5));
  EXPECT_EQ(call("STR", call("SQRT", 2)).as_str(), "         1.41421");
  // Log of zero is minus infinity: too wide for any width.
  EXPECT_EQ(call("STR", call("LOG", 0), 10, 2).as_str(), "**********");
  // Covers all calls above: neither the root of -4 nor the log of 0 raises an error.
  EXPECT_EQ(errors().count(), 0u);

  // Must come before the failing call: this 0 is what EXP then returns. e^1000 is about 10^434,
  // far beyond the largest double.
  errors().answer(Value::integer(0));
  Value r = call("EXP", 1000);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), cvn::gen::num_overflow);
  EXPECT_EQ(cvn::get(errors().last(), "operation").as_str(), "EXP");
  EXPECT_EQ(r.as_int(), 0);
}

TEST_F(Numbers, BadArgumentsReachTheErrorBlock) {
  // Lambdas delay each call until it is invoked, so building the table raises nothing. The cases
  // cover missing arguments, NIL, mixed types and digits given as text, which are not converted.
  const std::vector<cvn::testing::BadCall> cases = {
      {"INT", [] { return call("INT", "3"); }},
      {"ABS", [] { return call("ABS"); }},
      {"ROUND", [] { return call("ROUND", "1.5", 0); }},
      {"ROUND", [] { return call("ROUND", 1.5); }},
      {"MIN", [] { return call("MIN", 1, "a"); }},
      {"MAX", [] { return call("MAX", Value::date(Date::from_ymd(2024, 1, 1)), 5); }},
      {"MAX", [] { return call("MAX", Value(), Value()); }},
      {"SQRT", [] { return call("SQRT", Value()); }},
      {"EXP", [] { return call("EXP", true); }},
      {"LOG", [] { return call("LOG", "10"); }},
      {"CEILING", [] { return call("CEILING", Value::array()); }},
      {"FLOOR", [] { return call("FLOOR", "2"); }},
  };
  cvn::testing::expect_argument_errors(errors(), cases, Value::integer(-7));
}

}  // namespace
