// The date built-ins: the injected clock, parts and names, date formats,
// SET EPOCH and SET CENTURY, keys, empty dates everywhere and bad arguments.
#include <functional>
#include <string>
#include <vector>

#include <cmath>
#include <limits>

#include "platform/runtime/format.h"
#include "platform/runtime/ops.h"
#include "tests/support/runtime_fixture.h"

namespace {

using cvn::call;
using cvn::Date;
using cvn::Value;

// Sets the clock and the date settings, calls the date built-ins by name and compares the dates,
// numbers and texts they answer. Format, century and epoch stay in force from one call to the
// next, so each loop sets the ones it depends on before it converts anything. A text that is no
// date gives the empty date without an error, whereas an argument of the wrong type or a result
// outside the calendar goes to the error block.
class Dates : public cvn::testing::RuntimeTest {
 protected:
  static Value D(int y, int m, int d) { return Value::date(Date::from_ymd(y, m, d)); }
  static void set(int n, Value v) { cvn::set_setting(n, v); }
};

using cvn::testing::TextCase;
using cvn::testing::expect_texts;

// A failed assertion leaves only this helper and not the calling test, but it keeps as_date() from
// being read on another type. Dates are compared by day number and shown as keys when they differ.
void expect_date(const Value& got, const Value& want, const std::string& what) {
  ASSERT_TRUE(got.is_date()) << what << " gave type " << got.letter();
  EXPECT_EQ(got.as_date().day, want.as_date().day) << what << ": got " << cvn::date_key(got.as_date());
}

TEST_F(Dates, ClockFromTheEnvironment) {
  // 3723.456 seconds are 1 hour, 2 minutes and 3.456 seconds. TIME drops the fraction, while
  // SECONDS rounds to two decimals and gives 3723.46.
  cvn::environment().clock = [] { return cvn::LocalTime{Date::from_ymd(2024, 2, 29), 3723.456}; };
  expect_date(call("DATE"), D(2024, 2, 29), "Date()");
  expect_texts({{"Time()", call("TIME"), "01:02:03"}});
  Value s = call("SECONDS");
  ASSERT_TRUE(s.is_num());
  EXPECT_DOUBLE_EQ(s.as_num(), 3723.46);
  EXPECT_EQ(s.decimals(), 2);
  // This is 0.6 seconds before midnight, and the text must not run on to 24:00:00.
  cvn::environment().clock = [] { return cvn::LocalTime{Date::from_ymd(2024, 1, 1), 86399.4}; };
  expect_texts({{"Time() before midnight", call("TIME"), "23:59:59"}});
}

// Days of the week count from Sunday as 1 to Saturday as 7, so a Thursday is 5. For the empty date
// the numbers are 0 and the names are empty texts.
TEST_F(Dates, PartsAndNames) {
  Value d = D(2024, 2, 29);  // a Thursday
  Value e = Value::date(Date{});
  struct Case {
    const char* what;
    Value got;
    int64_t want;
  };
  // The calls run while the table is being built, so the loop below only looks at finished
  // results.
  const std::vector<Case> ints = {
      {"Year", call("YEAR", d), 2024},       {"Month", call("MONTH", d), 2},
      {"Day", call("DAY", d), 29},           {"DoW", call("DOW", d), 5},
      {"DoW Sunday", call("DOW", D(2024, 3, 3)), 1},
      {"DoW Saturday", call("DOW", D(2024, 3, 2)), 7},
      {"empty Year", call("YEAR", e), 0},    {"empty Month", call("MONTH", e), 0},
      {"empty Day", call("DAY", e), 0},      {"empty DoW", call("DOW", e), 0},
  };
  for (const Case& c : ints) {
    EXPECT_TRUE(c.got.is_int()) << c.what;
    EXPECT_EQ(c.got.as_int(), c.want) << c.what;
  }
  expect_texts({
      {"CDoW", call("CDOW", d), "Thursday"},
      {"CDoW Sunday", call("CDOW", D(2024, 3, 3)), "Sunday"},
      {"CMonth", call("CMONTH", d), "February"},
      {"CMonth December", call("CMONTH", D(1999, 12, 31)), "December"},
      {"empty CDoW", call("CDOW", e), ""},
      {"empty CMonth", call("CMONTH", e), ""},
  });
}

// With century on, a yy in the format is shown with four digits, while yyyy has four in either
// case. The empty date keeps the separators and has a blank for each digit, so it is as wide as a
// real date: ten characters for mm/dd/yyyy.
TEST_F(Dates, DToCUnderEveryFormat) {
  Value d = D(2024, 2, 29);
  Value e = Value::date(Date{});
  struct Case {
    const char* format;
    bool century;
    std::string text;
    std::string empty;
  };
  const Case cases[] = {
      {"mm/dd/yy", false, "02/29/24", "  /  /  "},
      {"mm/dd/yy", true, "02/29/2024", "  /  /    "},
      {"dd.mm.yyyy", false, "29.02.2024", "  .  .    "},
      {"yyyy-mm-dd", false, "2024-02-29", "    -  -  "},
      {"DD/MM/YY", false, "29/02/24", "  /  /  "},
      {"yy.mm.dd", true, "2024.02.29", "    .  .  "},
      {"yyyymmdd", false, "20240229", "        "},
      {"dd-mm", false, "02/29/24", "  /  /  "},  // no year: the default format applies
  };
  // Both settings are written for every row, or a row would be shown with the values of the one
  // before.
  for (const Case& c : cases) {
    set(cvn::set_id::date_format, Value::str(c.format));
    set(cvn::set_id::century, Value::logical(c.century));
    EXPECT_EQ(call("DTOC", d).as_str(), c.text) << c.format << (c.century ? " century" : "");
    EXPECT_EQ(call("DTOC", e).as_str(), c.empty) << c.format << " empty";
  }
  set(cvn::set_id::date_format, Value::str("yyyy/mm/dd"));
  set(cvn::set_id::century, Value::logical(false));
  // A four-digit year is filled up with zeros, so year 5 is 0005. With yy only the last two digits
  // remain, and 2005 becomes 05.
  EXPECT_EQ(call("DTOC", D(5, 1, 2)).as_str(), "0005/01/02");
  set(cvn::set_id::date_format, Value::str("dd/mm/yy"));
  EXPECT_EQ(call("DTOC", D(2005, 1, 2)).as_str(), "02/01/05");
}

// A two-digit year falls in the hundred years that begin with the epoch. With 1950, 49 becomes
// 2049 and 50 becomes 1950. The digits in the text decide and not the format: 2024 is kept under
// yy, and 03 is expanded to 2003 under yyyy. A format without separators is read by position, so
// "240131" under yymmdd is 31 January 1924.
TEST_F(Dates, CToDFormatsAndEpoch) {
  struct Case {
    const char* format;
    int epoch;
    const char* text;
    int y, m, d;  // 0: the empty date
  };
  const Case cases[] = {
      {"mm/dd/yy", 1900, "02/29/24", 1924, 2, 29},
      {"mm/dd/yy", 1900, "12/31/99", 1999, 12, 31},
      {"mm/dd/yy", 1950, "01/01/49", 2049, 1, 1},
      {"mm/dd/yy", 1950, "01/01/50", 1950, 1, 1},
      {"mm/dd/yy", 1980, "12/31/79", 2079, 12, 31},
      {"mm/dd/yy", 1900, "02/29/2024", 2024, 2, 29},
      {"mm/dd/yy", 1900, "1/5/24", 1924, 1, 5},
      {"mm/dd/yy", 1900, " 02/29/24 ", 1924, 2, 29},
      {"mm/dd/yy", 1900, "02/29/23", 0, 0, 0},
      {"mm/dd/yy", 1900, "13/01/24", 0, 0, 0},
      {"mm/dd/yy", 1900, "", 0, 0, 0},
      {"mm/dd/yy", 1900, "  /  /  ", 0, 0, 0},
      {"mm/dd/yy", 1900, "abc", 0, 0, 0},
      {"mm/dd/yy", 1900, "12/31", 0, 0, 0},
      {"dd.mm.yyyy", 1900, "29.02.2024", 2024, 2, 29},
      {"dd.mm.yyyy", 1900, "1.2.2024", 2024, 2, 1},
      {"dd.mm.yyyy", 1900, "31.02.2024", 0, 0, 0},
      {"dd.mm.yyyy", 1950, "01.02.03", 2003, 2, 1},
      {"yyyy-mm-dd", 1900, "2024-01-31", 2024, 1, 31},
      {"yyyymmdd", 1900, "20240131", 2024, 1, 31},
      {"yymmdd", 1900, "240131", 1924, 1, 31},
  };
  for (const Case& c : cases) {
    set(cvn::set_id::date_format, Value::str(c.format));
    set(cvn::set_id::epoch, Value::integer(c.epoch));
    // A year of 0 in the row stands for the empty date, which is built as Date{}.
    Value want = c.y ? D(c.y, c.m, c.d) : Value::date(Date{});
    expect_date(call("CTOD", c.text), want, std::string(c.format) + " " + c.text);
  }
  EXPECT_EQ(errors().count(), 0u) << "a text that is not a date is no error";
}

// The epoch of 1950 covers 1950 to 2049, and the dates include both ends of that range. Dates
// outside it could not make the round trip with two-digit years: 1949 would be shown as 49 and
// read back as 2049.
TEST_F(Dates, CToDReadsWhatDToCShows) {
  const char* formats[] = {"mm/dd/yy", "dd.mm.yyyy", "yyyy-mm-dd", "yymmdd", "dd/mm/yy"};
  set(cvn::set_id::epoch, Value::integer(1950));
  for (const char* f : formats) {
    set(cvn::set_id::date_format, Value::str(f));
    for (bool century : {false, true}) {
      set(cvn::set_id::century, Value::logical(century));
      for (Value d : {D(1950, 1, 1), D(2024, 2, 29), D(2049, 12, 31)}) {
        // Both directions read the same settings, so these must not change between the inner call
        // and the outer one.
        expect_date(call("CTOD", call("DTOC", d)), d, std::string(f) + (century ? " century " : " ") +
                                                          call("DTOC", d).as_str());
      }
    }
  }
}

// The key does not follow the date format. It has eight characters, with the year filled up with
// zeros, and the empty date gives eight blanks.
TEST_F(Dates, KeysAndEmptyDates) {
  expect_texts({
      {"DToS", call("DTOS", D(2024, 2, 29)), "20240229"},
      {"DToS year 1", call("DTOS", D(1, 1, 1)), "00010101"},
      {"DToS empty", call("DTOS", Value::date(Date{})), "        "},
  });
  Value empty = Value::date(Date{});
  expect_date(call("STOD", "20240229"), D(2024, 2, 29), "StoD");
  expect_date(call("STOD", "99991231"), D(9999, 12, 31), "StoD last day");
  // "2024-1-1" is eight characters long, so checking the length alone would let it through.
  // "20240230" has only digits but names a day that does not exist.
  for (const char* bad : {"        ", "20241301", "20240230", "2024", "abcdefgh", "2024-1-1", ""}) {
    expect_date(call("STOD", bad), empty, std::string("StoD \"") + bad + "\"");
  }
  // A missing argument counts as no date here and raises nothing, unlike a number, which the next
  // test passes.
  expect_date(call("STOD"), empty, "StoD()");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(Dates, BadArgumentsReachTheErrorBlock) {
  // The calls are wrapped in lambdas so that the helper can run them one by one and look at the
  // recorder. NIL is not an empty date, so CDOW refuses it, and STOD does not turn the number
  // 20240101 into text.
  const std::vector<cvn::testing::BadCall> cases = {
      {"YEAR", [] { return call("YEAR", "2024"); }},
      {"MONTH", [] { return call("MONTH", 1); }},
      {"DAY", [] { return call("DAY"); }},
      {"DOW", [] { return call("DOW", 5); }},
      {"CDOW", [] { return call("CDOW", Value()); }},
      {"CMONTH", [] { return call("CMONTH", 2); }},
      {"DTOC", [] { return call("DTOC", "01/01/24"); }},
      {"CTOD", [] { return call("CTOD", 5); }},
      {"DTOS", [] { return call("DTOS", 1); }},
      {"STOD", [] { return call("STOD", 20240101); }},
  };
  cvn::testing::expect_argument_errors(errors(), cases, Value::str("x"));
}

// Adding 0 to the last day shows that the limit itself is still allowed, and one day further is
// the first failure. A fraction is cut and not rounded, so 28 February plus 1.9 days is 29
// February. The empty date absorbs any of this: even 2^62 days leave it empty without an error.
TEST_F(Dates, ArithmeticBeyondTheCalendarIsANumericOverflow) {
  const Value last = D(9999, 12, 31), first = D(1, 1, 1);
  // Infinity and NaN need a check before the number of days becomes an integer, as C++ leaves that
  // conversion undefined.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    cvn::Op op;
    Value a, b;
    Value want;  // NIL: a numeric overflow, answered by the error block's NIL
  };
  // 2^62 has only zeros in its low 32 bits, so a day count narrowed to 32 bits would leave the
  // date where it was. The row with the number first checks that the order of the operands does
  // not matter.
  const Case cases[] = {
      {"the last day", cvn::Op::Add, last, Value::integer(0), last},
      {"a day past the last", cvn::Op::Add, last, Value::integer(1), Value()},
      {"a day before the first", cvn::Op::Sub, first, Value::integer(1), Value()},
      {"2^62 days on", cvn::Op::Add, D(2024, 1, 1), Value::integer(int64_t{1} << 62), Value()},
      {"2^62 days back", cvn::Op::Sub, D(2024, 1, 1), Value::integer(int64_t{1} << 62), Value()},
      {"number first", cvn::Op::Add, Value::integer(int64_t{1} << 62), D(2024, 1, 1), Value()},
      {"infinity", cvn::Op::Add, D(2024, 1, 1), Value::number(inf, 0), Value()},
      {"not a number", cvn::Op::Sub, D(2024, 1, 1), Value::number(std::nan(""), 0), Value()},
      {"a fraction is dropped", cvn::Op::Add, D(2024, 2, 28), Value::number(1.9, 1), D(2024, 2, 29)},
      {"the empty date stays empty", cvn::Op::Add, Value::date(Date{}), Value::integer(int64_t{1} << 62),
       Value::date(Date{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed because the rows that succeed expect a count of 0, even right after a row that
    // raised.
    errors().clear();
    const Value got = cvn::binary_op(c.op, c.a, c.b);
    // NIL in the want column selects the error check. Each such row must raise exactly one
    // overflow, and the error must name the operator that was used.
    if (c.want.is_nil()) {
      ASSERT_EQ(errors().count(), 1u);
      EXPECT_EQ(errors().last_gen(), cvn::gen::num_overflow);
      EXPECT_EQ(cvn::get(errors().last(), "operation").as_str(), c.op == cvn::Op::Add ? "+" : "-");
      EXPECT_TRUE(got.is_nil());
    } else {
      EXPECT_EQ(errors().count(), 0u);
      expect_date(got, c.want, c.what);
    }
  }
  // What showed the fault: a date moved by 2^62 days was the same date.
  EXPECT_FALSE(cvn::testing::ev("Date() + 2^62 == Date()").as_log());
}

}  // namespace
