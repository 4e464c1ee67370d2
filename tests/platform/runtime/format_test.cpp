// The text forms of values: number display widths, rounding on the decimal
// form, the QOut form, and date texts and keys read back.
#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/format.h"
#include "tests/support/runtime_fixture.h"

namespace {

using cvn::Date;
using cvn::Value;

// The runtime fixture is needed because date texts follow settings: two of the tests change the
// century and the date format.
class Format : public cvn::testing::RuntimeTest {};

TEST_F(Format, NumberTextAndDefaultWidth) {
  // A width or decimals of -1 means not given, and the value's own form or the default decides.
  struct Case {
    const char* what;
    Value n;
    int width, decimals;
    std::string text;
  };
  // The default width is 10 for the whole part, plus one for the point and one for each decimal:
  // 2.5 with two decimals takes 10 + 3 = 13. Larger numbers widen it. A given width or a field's
  // width is kept, and a number that cannot fit fills it with asterisks: 1.5 with two decimals
  // needs four places, so width 3 gives "***".
  const std::vector<Case> cases = {
      {"integer", Value::integer(5), -1, -1, "         5"},
      {"long integer", Value::integer(-1234567890123), -1, -1, "-1234567890123"},
      {"4294967295", Value::integer(4294967295LL), -1, -1, "4294967295"},
      {"largest integer", Value::integer(INT64_MAX), -1, -1, "9223372036854775807"},
      {"smallest integer", Value::integer(INT64_MIN), -1, -1, "-9223372036854775808"},
      {"float", Value::number(2.5, 2), -1, -1, "         2.50"},
      {"float, no decimals, tie", Value::number(2.5, 0), -1, -1, "         3"},
      {"negative tie", Value::number(-2.5, 0), -1, -1, "        -3"},
      {"field N(7,3)", Value::number_fmt(3.14159, 7, 3), -1, -1, "  3.142"},
      {"decimals cannot fit", Value::number(1.5, 1), 3, 2, "***"},
      {"integer too wide", Value::integer(12345), 4, -1, "****"},
      {"exact fit", Value::number(0.5, 1), 3, -1, "0.5"},
      {"width given, decimals carried", Value::number(1.25, 2), 6, -1, "  1.25"},
      {"decimals given, width default", Value::number(1.25, 2), -1, 1, "         1.3"},
      {"field width, decimals given", Value::number_fmt(1.25, 6, 2), -1, 3, " 1.250"},
      {"carry makes a digit", Value::number(99.996, 2), -1, -1, "       100.00"},
      {"NaN", Value::number(NAN, 2), -1, -1, "*************"},
      {"infinity, width", Value::number(INFINITY, 0), 4, -1, "****"},
  };
  for (const Case& c : cases) {
    std::string got = cvn::number_text(c.n, c.width, c.decimals);
    EXPECT_EQ(got, c.text) << c.what;
    // Just these cases can be compared, since a width or decimals passed in would change the
    // length of the text but not default_width.
    if (c.width < 0 && c.decimals < 0) {
      EXPECT_EQ(cvn::default_width(c.n), static_cast<int>(c.text.size())) << c.what;
    }
  }
  // 1e300 is a 1 with 300 zeros. A value that is no number has width 0 and an empty text.
  EXPECT_EQ(cvn::default_width(Value::number(1e300, 0)), 301);
  EXPECT_EQ(cvn::default_width(Value::str("12")), 0);
  EXPECT_EQ(cvn::number_text(Value::str("12")), "");
}

TEST_F(Format, RoundingOnTheDecimalForm) {
  struct Case {
    double d;
    int decimals;
    double rounded;
    std::string text;  // decimal_text; "" when the places are negative
  };
  // Ties round away from zero on the decimal digits. The double nearest to 2.675 lies slightly
  // below it, so rounding the binary value would give 2.67 instead of 2.68. Negative places round
  // left of the point: 1250 to -2 is 12.5 hundreds, so 1300. A result of zero has no minus sign in
  // its text.
  const Case cases[] = {
      {2.675, 2, 2.68, "2.68"},    {-2.675, 2, -2.68, "-2.68"},  {0.125, 2, 0.13, "0.13"},
      {0.0049, 2, 0, "0.00"},      {0.005, 2, 0.01, "0.01"},     {999.5, 0, 1000, "1000"},
      {-0.001, 2, 0, "0.00"},      {1e-320, 2, 0, "0.00"},       {123.456, 10, 123.456, "123.4560000000"},
      {1e20, 0, 1e20, "100000000000000000000"},                  {0.1 + 0.2, 17, 0.30000000000000004, "0.30000000000000004"},
      {1234.5, -2, 1200, ""},      {1250, -2, 1300, ""},         {-1250, -2, -1300, ""},
      {5000, -4, 10000, ""},       {4999, -4, 0, ""},            {1234, -5, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cvn::round_number(c.d, c.decimals), c.rounded) << c.d << " to " << c.decimals;
    if (c.decimals >= 0) {
      EXPECT_EQ(cvn::decimal_text(c.d, c.decimals), c.text) << c.d << " to " << c.decimals;
    }
  }
  // NaN is not equal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(cvn::round_number(NAN, 2)));
  EXPECT_EQ(cvn::round_number(-INFINITY, 2), -INFINITY);
}

TEST_F(Format, DisplayText) {
  auto cell = cvn::make<cvn::Cell>(Value::integer(7));
  struct Case {
    const char* what;
    Value v;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"NIL", Value(), "NIL"},
      {"true", Value::logical(true), ".T."},
      {"false", Value::logical(false), ".F."},
      {"string unchanged", Value::str(std::string("a\0 ", 3)), std::string("a\0 ", 3)},
      {"integer", Value::integer(7), "         7"},
      {"field", Value::number_fmt(1.5, 5, 2), " 1.50"},
      {"date", Value::date(Date::from_ymd(2024, 2, 29)), "02/29/24"},
      {"empty date", Value::date(Date{}), "  /  /  "},
      {"array", Value::array({Value::integer(1)}), "{...}"},
      {"block", cvn::make_block([](cvn::Call&) { return Value(); }), "{||...}"},
      {"object", cvn::new_error(cvn::err::arg_type, {}), "{...}"},
      {"reference shows its target", cvn::ref_to(cell), "         7"},
  };
  for (const Case& c : cases) EXPECT_EQ(cvn::display_text(c.v), c.text) << c.what;
  // The century setting makes the year four digits wide, so even an empty date grows from 8 to 10
  // places.
  cvn::set_setting(cvn::set_id::century, Value::logical(true));
  EXPECT_EQ(cvn::display_text(Value::date(Date{})), "  /  /    ");
}

TEST_F(Format, DateTextsAndKeysReadBack) {
  // The four-digit year matters: with two digits the century would be lost and most of these days
  // could not be read back.
  cvn::set_setting(cvn::set_id::date_format, Value::str("dd.mm.yyyy"));
  int checked = 0;
  // Steps of 997 days sample the range from year 1 to year 9999 at about 3,660 days, which keeps
  // the test quick.
  for (int day = Date::from_ymd(1, 1, 1).day; day <= Date::from_ymd(9999, 12, 31).day; day += 997) {
    Date d{day};
    ASSERT_EQ(cvn::parse_date_key(cvn::date_key(d)).day, day) << cvn::date_key(d);
    ASSERT_EQ(cvn::parse_date(cvn::date_text(d)).day, day) << cvn::date_text(d);
    ++checked;
  }
  // Guards against a loop that hardly ran, which would otherwise pass.
  EXPECT_GT(checked, 3000);
  EXPECT_EQ(cvn::date_key(Date{}), "        ");
  EXPECT_TRUE(cvn::parse_date_key("        ").empty());
  EXPECT_TRUE(cvn::parse_date(cvn::date_text(Date{})).empty());
  // Any text is safe to read.
  for (const char* t : {"9", "99.99.99999999", "00.00.0000", "\xff\xfe"}) {
    // Text that is no date, including bytes outside ASCII, gives an empty date from both readers.
    EXPECT_TRUE(cvn::parse_date(t).empty()) << t;
    EXPECT_TRUE(cvn::parse_date_key(t).empty()) << t;
  }
}

}  // namespace
