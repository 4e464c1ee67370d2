// The compatibility functions: tables of cases for the time texts, seconds, number
// lengths and the modulus, malformed texts included; ADir against a directory made
// here with fixed modification times; AFields against a table.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/runtime/format.h"
#include "tests/library/data/data_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

using CompatTest = DataTest;

TEST_F(CompatTest, AmPm) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Hours 0 and 24 turn into 12 am. Other hours above 12 lose 12 and are padded to two places, so
  // 13 becomes " 1". The remaining texts come back whole with the suffix, as "7:05" does. "abc"
  // counts as hour 0, giving "12" plus its third character "c"; "123:00:00" leaves 111 hours, too
  // wide for two places.
  const Case cases[] = {
      {"00:15:00", "12:15:00 am"}, {"09:30:00", "09:30:00 am"}, {"12:00:00", "12:00:00 pm"},
      {"13:05:00", " 1:05:00 pm"}, {"21:10:00", " 9:10:00 pm"}, {"22:00:00", "10:00:00 pm"},
      {"23:59:59", "11:59:59 pm"}, {"24:00:00", "12:00:00 am"}, {"12:30", "12:30 pm"},
      // Malformed texts: the hours are the leading number, the rest is kept from
      // position 3; hours that do not fit two places show as asterisks.
      {"", "12 am"}, {"7:05", "7:05 am"}, {"abc", "12c am"}, {"123:00:00", "**3:00:00 pm"},
      {"-3:00", "-3:00 am"},
  };
  for (const Case& k : cases) EXPECT_EQ(call("AMPM", k.in).as_str(), k.out) << k.in;
}

TEST_F(CompatTest, SecsTStringAndDays) {
  struct SecsCase {
    const char* in;
    int64_t out;
  };
  // The parts are read at fixed places, not split at the colons. "12:30" gives 12 * 3600 + 30 * 60
  // = 45000, but in "1:2:3" the minutes and seconds are not where they are looked for, so just the
  // hour counts; a split would give 3723. Text that is no number counts as 0: "xx:05:10" is 300 +
  // 10.
  const SecsCase secs[] = {{"01:02:03", 3723}, {"24:00:00", 86400}, {"00:00:00", 0}, {"23:59:59", 86399},
                           {"", 0},            {"12:30", 45000},    {"1:2:3", 3600}, {"xx:05:10", 310}};
  for (const SecsCase& k : secs) EXPECT_EQ(call("SECS", k.in).as_num(), k.out) << k.in;

  struct TCase {
    Value in;
    const char* out;
  };
  // Whole days are dropped, so 90000 - 86400 = 3600 shows as "01:00:00". A fraction of a second is
  // cut off: 3661.5 shows as "01:01:01".
  const TCase tstrings[] = {{N(3723), "01:02:03"},  {N(0), "00:00:00"},       {N(86399), "23:59:59"},
                            {N(90000), "01:00:00"}, {Value::number(3661.5, 1), "01:01:01"},
                            {N(86400 * 3 + 59), "00:00:59"}};
  for (const TCase& k : tstrings) EXPECT_EQ(call("TSTRING", k.in).as_str(), k.out) << k.in.as_num();

  struct DaysCase {
    Value in;
    int64_t out;
  };
  // Counts the whole days that TSTRING drops. One second short of a day is still 0, and 172800.5
  // gives 2.
  const DaysCase days[] = {{N(86399), 0}, {N(86400), 1}, {Value::number(172800.5, 1), 2}, {N(0), 0},
                           {N(86400 * 10), 10}};
  for (const DaysCase& k : days) EXPECT_EQ(call("DAYS", k.in).as_num(), k.out) << k.in.as_num();
  // Secs and TString undo each other over a day.
  for (int64_t s : {0, 1, 59, 60, 3599, 3600, 45296, 86399})
    EXPECT_EQ(call("SECS", call("TSTRING", s)).as_int(), s) << s;
}

TEST_F(CompatTest, ElapTime) {
  struct Case {
    const char* start;
    const char* end;
    const char* out;
  };
  // When the end text sorts before the start text, the end is taken to lie on the next day: from
  // "10:00:00" to "09:59:59" is 35999 + 86400 - 36000 = 86399 seconds, "23:59:59". Equal texts
  // give zero, not a full day.
  const Case cases[] = {
      {"08:15:00", "17:45:30", "09:30:30"}, {"23:00:00", "01:00:00", "02:00:00"},
      {"12:34:56", "12:34:56", "00:00:00"}, {"10:00:00", "09:59:59", "23:59:59"},
      {"00:00:00", "23:59:59", "23:59:59"},
      // The day is judged on the texts: "" sorts before any text.
      {"", "01:00:00", "01:00:00"},
  };
  for (const Case& k : cases) EXPECT_EQ(call("ELAPTIME", k.start, k.end).as_str(), k.out) << k.start << "-" << k.end;
}

TEST_F(CompatTest, LenNum) {
  // The table must be open and filled before the cases are built, since the array calls FIELDGET
  // as it is initialised. The field has three decimals, so the 1.5 stored with one decimal comes
  // back as "1.500".
  call("DBCREATE", "nums", structure({field("V", "N", 8, 3)}));
  call("DBUSEAREA", true, NIL(), "nums");
  call("DBAPPEND");
  call("FIELDPUT", 1, Value::number(1.5, 1));
  struct Case {
    Value in;
    int64_t out;
  };
  // The length is that of the displayed text without padding, and a minus sign counts: -45 takes
  // 3.
  const Case cases[] = {
      {N(123), 3}, {N(0), 1}, {N(-45), 3}, {N(4294967295LL), 10},
      {ev("10 / 4"), 4},            // a computed number shows SET DECIMALS places: "2.50"
      {call("FIELDGET", 1), 5},     // a field's number its own: "1.500"
  };
  for (const Case& k : cases) EXPECT_EQ(call("LENNUM", k.in).as_int(), k.out) << display_text(k.in);
}

TEST_F(CompatTest, ModTakesTheSignOfTheDivisor) {
  struct Case {
    Value a, b;
    double out;
  };
  // The quotient is rounded down, not towards zero: -7 mod 3 is -7 + 9 = 2, where C's fmod gives
  // -1, and 7 mod -3 is 7 - 9 = -2. A zero divisor answers the dividend.
  const Case cases[] = {
      {N(7), N(3), 1},    {N(-7), N(3), 2},
      {N(7), N(-3), -2},  {N(-7), N(-3), -1},
      {Value::number(5.5, 1), N(2), 1.5},  {Value::number(-5.5, 1), N(2), 0.5},
      {N(6), N(3), 0},    {N(-6), N(3), 0},
      {N(9), N(0), 9},    {Value::number(2.5, 1), N(0), 2.5},
  };
  for (const Case& k : cases)
    EXPECT_DOUBLE_EQ(call("MOD", k.a, k.b).as_num(), k.out) << k.a.as_num() << " mod " << k.b.as_num();
  // Covers the zero divisors too: they must raise no error.
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CompatTest, WrongArgumentTypesRaise) {
  struct Case {
    const char* fn;
    std::vector<Value> args;
  };
  // MOD appears twice so that a wrong type is tried in each of its two positions.
  const std::vector<Case> cases = {
      {"AMPM", {N(5)}},        {"SECS", {NIL()}},          {"TSTRING", {S("10")}},  {"DAYS", {S("1")}},
      {"LENNUM", {S("12")}},   {"MOD", {S("7"), N(3)}},    {"MOD", {N(7), NIL()}},  {"ELAPTIME", {N(1), S("")}},
      {"ADIR", {N(1)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fn);
    // Exactly one error is expected per row, so the error of the row before must not be counted
    // again.
    errors().clear();
    call_function(k.fn, k.args);
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::arg_type);
  }
}

// The local time `t` stands for, fixed as the file's modification time.
time_t local_time(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value lets mktime work out whether daylight saving applies on that date; a fixed 0
  // would shift summer times by an hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void stamp(const std::string& path, time_t t) {
  // Sets the access time and the modification time to the same moment. The function returns void
  // because ASSERT_EQ needs that.
  utimbuf times{t, t};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

TEST_F(CompatTest, ADirSpreadsTheListingOverTheArraysItIsGiven) {
  dir.mkdir("list");
  dir.write("list/b.txt", "bb");
  dir.write("list/a.txt", "a");
  // The upper-case name must match "*.txt" and come after b.txt, so both matching and sorting
  // ignore case; plain byte order would put it first.
  dir.write("list/C.TXT", "cccc");
  dir.write("list/.hidden.txt", "h");
  dir.write("list/other.dat", "o");
  dir.mkdir("list/sub.txt");
  stamp(dir / "list/a.txt", local_time(2021, 3, 4, 10, 20, 30));
  stamp(dir / "list/b.txt", local_time(1999, 12, 31, 23, 59, 58));
  stamp(dir / "list/C.TXT", local_time(2000, 2, 29, 0, 0, 1));
  // Taking away the write permission is what turns the attribute of b.txt from "A" into "RA"
  // below.
  ASSERT_EQ(::chmod((dir / "list/b.txt").c_str(), 0444), 0);

  // The filler text shows afterwards which slots ADir did not write.
  auto filled = [](size_t n) {
    std::vector<Value> v(n, S("untouched"));
    return Value::array(std::move(v));
  };
  // The lengths are chosen against three matches: names is too short, dates too long, times and
  // attrs fit exactly.
  const Value names = filled(2), dates = filled(5), times = filled(3), attrs = filled(3);
  // Hidden entries and directories are left out; the rest in name order.
  EXPECT_EQ(call("ADIR", "list/*.txt", names, NIL(), dates, times, attrs).as_int(), 3);
  ASSERT_EQ(errors().count(), 0u);
  auto texts = [](const Value& a) {
    // Dates become text such as "20210304" and strings stay as they are, so filled and unfilled
    // slots can be compared in one list.
    std::vector<std::string> out;
    for (const Value& v : a.as_array()->items) out.push_back(v.is_date() ? date_key(v.as_date()) : v.as_str());
    return out;
  };
  EXPECT_EQ(texts(names), (std::vector<std::string>{"a.txt", "b.txt"})) << "never grown";
  EXPECT_EQ(texts(dates), (std::vector<std::string>{"20210304", "19991231", "20000229", "untouched", "untouched"}))
      << "never shrunk";
  EXPECT_EQ(texts(times), (std::vector<std::string>{"10:20:30", "23:59:58", "00:00:01"}));
  EXPECT_EQ(texts(attrs), (std::vector<std::string>{"A", "RA", "A"}));

  const Value sizes = filled(4);
  EXPECT_EQ(call("ADIR", "list/*.*", NIL(), sizes).as_int(), 4) << "other.dat joins";
  // The sizes are the byte counts of the texts written above, in name order: "a", "bb", "cccc",
  // "o".
  EXPECT_EQ(sizes.as_array()->items[0].as_int(), 1);
  EXPECT_EQ(sizes.as_array()->items[1].as_int(), 2);
  EXPECT_EQ(sizes.as_array()->items[2].as_int(), 4);
  EXPECT_EQ(sizes.as_array()->items[3].as_int(), 1);
  // No match, or no arrays at all: only the count.
  EXPECT_EQ(call("ADIR", "list/*.none", names).as_int(), 0);
  EXPECT_EQ(texts(names), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(call("ADIR", "list/*.txt").as_int(), 3);
  // Values that are not arrays are passed over without an error, unlike a mask that is not text,
  // which raises an argument error.
  EXPECT_EQ(call("ADIR", "list/*.txt", S("not an array"), N(7)).as_int(), 3);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CompatTest, AFieldsSpreadsTheStructureOfTheCurrentArea) {
  make_table("people", structure({field("NAME", "C", 12), field("AMT", "N", 9, 2), field("BORN", "D", 8),
                                  field("NOTE", "M", 10)}),
             {});
  // Against four fields, names fits exactly, types is too short and decs too long, so one call
  // covers the three cases.
  const Value names = Value::array({NIL(), NIL(), NIL(), NIL()});
  const Value types = Value::array({NIL(), NIL()});
  const Value decs = Value::array({S("x"), S("x"), S("x"), S("x"), S("x"), S("x")});
  // The arrays go in the order names, types, lengths, decimals, with the lengths skipped here. The
  // answer counts the fields, not the slots filled.
  EXPECT_EQ(call("AFIELDS", names, types, NIL(), decs).as_int(), 4);
  std::vector<std::string> got;
  for (const Value& v : names.as_array()->items) got.push_back(v.as_str());
  EXPECT_EQ(got, (std::vector<std::string>{"NAME", "AMT", "BORN", "NOTE"}));
  EXPECT_EQ(types.as_array()->items[0].as_str(), "C");
  EXPECT_EQ(types.as_array()->items[1].as_str(), "N");
  EXPECT_EQ(types.len(), 2u);
  std::vector<std::string> dec_text;
  // Numbers are turned into text and the "x" marks kept, so the list shows that the last two slots
  // were left alone and that fields without decimals get 0.
  for (const Value& v : decs.as_array()->items) dec_text.push_back(v.is_num() ? std::to_string(v.as_int()) : v.as_str());
  EXPECT_EQ(dec_text, (std::vector<std::string>{"0", "2", "0", "0", "x", "x"}));

  const Value lens = Value::array({NIL(), NIL(), NIL(), NIL()});
  // Fills the third array alone, which shows that skipped arrays before it do not shift the
  // lengths.
  call("AFIELDS", NIL(), NIL(), lens);
  std::vector<int64_t> len_values;
  for (const Value& v : lens.as_array()->items) len_values.push_back(v.as_int());
  EXPECT_EQ(len_values, (std::vector<int64_t>{12, 9, 8, 10}));

  // Without arrays only FCount(); without a table 0 and nothing stored.
  EXPECT_EQ(call("AFIELDS").as_int(), 4);
  // With the area closed there is no structure to read, so the next call must answer 0, raise
  // nothing and leave its array as it was.
  call("DBCLOSEAREA");
  const Value untouched = Value::array({S("keep")});
  EXPECT_EQ(call("AFIELDS", untouched).as_int(), 0);
  EXPECT_EQ(untouched.as_array()->items[0].as_str(), "keep");
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn
