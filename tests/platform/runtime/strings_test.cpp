// The string built-ins: parts, searches, blanks, padding, Str/Val/Transform,
// replacement, characters, memo lines, hostile sizes and bad arguments.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/format.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/utf8.h"
#include "tests/support/runtime_fixture.h"

namespace {

using cvn::call;
using cvn::Date;
using cvn::Value;

// The tests call the built-ins by name and compare the returned values with tables of expected
// texts or integers, most of them a labelled row per edge case. The fixture supplies the runtime
// settings and the error recorder. A test that changes a setting does so between tables, so the
// order of those blocks matters. Failing calls are checked through the recorded error and through
// the value that the error block hands back as the call's result.
class Strings : public cvn::testing::RuntimeTest {};

using cvn::testing::TextCase;
using cvn::testing::expect_texts;

struct IntCase {
  const char* what;
  Value got;
  int64_t want;
};

// The type is checked apart from the value, so a float that happens to equal the wanted number
// still fails. Both checks are non-fatal, and the remaining rows are reported too.
void expect_ints(const std::vector<IntCase>& cases) {
  for (const IntCase& c : cases) {
    EXPECT_TRUE(c.got.is_int()) << c.what << " gave type " << c.got.letter();
    EXPECT_EQ(c.got.as_int(), c.want) << c.what;
  }
}

// Two integers divide to the float 2.5, not to 2. Each call divides anew, so the value is made
// under the settings in force at that moment.
Value quarter() { return cvn::binary_op(cvn::Op::Div, Value::integer(10), Value::integer(4)); }  // 10/4

TEST_F(Strings, PartsOfStrings) {
  // The explicit length keeps the zero byte and what follows it; built from the literal alone, the
  // string would end after "a".
  const std::string bin("a\0b\xff", 4);
  // Positions count from 1, and a negative SubStr start counts from the end: -2 in "abcde" is
  // position 4, giving "de". 4294967295 would become -1 if cut to 32 bits, and SubStr would then
  // return "c" instead of nothing. Chr wraps modulo 256, so 321 - 256 and -191 + 256 both give 65,
  // "A". Stuff at 2 deleting 3 keeps "a", drops "bcd" and puts "XY" before "ef".
  expect_texts({
      {"SubStr middle", call("SUBSTR", "abcde", 2, 3), "bcd"},
      {"SubStr to end", call("SUBSTR", "abcde", 2), "bcde"},
      {"SubStr negative start", call("SUBSTR", "abcde", -2), "de"},
      {"SubStr negative start, count", call("SUBSTR", "abcde", -2, 1), "d"},
      {"SubStr negative beyond start", call("SUBSTR", "abcde", -9), "abcde"},
      {"SubStr start 0", call("SUBSTR", "abcde", 0, 2), "ab"},
      {"SubStr beyond end", call("SUBSTR", "abcde", 6), ""},
      {"SubStr count beyond end", call("SUBSTR", "abcde", 4, 99), "de"},
      {"SubStr zero count", call("SUBSTR", "abcde", 2, 0), ""},
      {"SubStr negative count", call("SUBSTR", "abcde", 2, -1), ""},
      {"SubStr fractional start", call("SUBSTR", "abcde", 2.9, 1), "b"},
      {"SubStr binary", call("SUBSTR", bin, 2, 2), std::string("\0b", 2)},
      {"SubStr start 4294967295", call("SUBSTR", "abc", 4294967295LL), ""},
      {"SubStr count 4294967295", call("SUBSTR", "abc", 2, 4294967295LL), "bc"},
      {"SubStr through a reference", call("SUBSTR", cvn::ref_to(cvn::make<cvn::Cell>(Value::str("xyz"))), 2), "yz"},
      {"Left", call("LEFT", "abc", 2), "ab"},
      {"Left zero", call("LEFT", "abc", 0), ""},
      {"Left negative", call("LEFT", "abc", -1), ""},
      {"Left beyond", call("LEFT", "abc", 9), "abc"},
      {"Left 4294967295", call("LEFT", "abc", 4294967295LL), "abc"},
      {"Right", call("RIGHT", "abc", 2), "bc"},
      {"Right negative", call("RIGHT", "abc", -3), ""},
      {"Right beyond", call("RIGHT", "abc", 5), "abc"},
      {"Upper ASCII only", call("UPPER", "aBz\xe4\xff"), "ABZ\xe4\xff"},
      {"Lower ASCII only", call("LOWER", "AbZ\xc4"), "abz\xc4"},
      {"Upper binary", call("UPPER", bin), std::string("A\0B\xff", 4)},
      {"Trim", call("TRIM", "  a b  "), "  a b"},
      {"RTrim keeps tabs", call("RTRIM", "a\t "), "a\t"},
      {"LTrim", call("LTRIM", "  a b  "), "a b  "},
      {"AllTrim", call("ALLTRIM", "  a b  "), "a b"},
      {"AllTrim blanks", call("ALLTRIM", "   "), ""},
      {"Space", call("SPACE", 3), "   "},
      {"Space zero", call("SPACE", 0), ""},
      {"Space negative", call("SPACE", -2), ""},
      {"Replicate", call("REPLICATE", "ab", 3), "ababab"},
      {"Replicate zero", call("REPLICATE", "ab", 0), ""},
      {"Replicate empty", call("REPLICATE", "", 5), ""},
      {"Chr", call("CHR", 65), "A"},
      {"Chr modulo 256", call("CHR", 321), "A"},
      {"Chr negative modulo", call("CHR", -191), "A"},
      {"Chr zero", call("CHR", 0), std::string(1, '\0')},
      {"Chr 4294967295", call("CHR", 4294967295LL), "\xff"},
      {"Stuff", call("STUFF", "abcdef", 2, 3, "XY"), "aXYef"},
      {"Stuff start 0", call("STUFF", "abc", 0, 0, "X"), "Xabc"},
      {"Stuff beyond end appends", call("STUFF", "abc", 9, 0, "X"), "abcX"},
      {"Stuff long delete", call("STUFF", "abc", 2, 99, ""), "a"},
      {"Stuff negative delete", call("STUFF", "abc", 2, -1, "X"), "aXbc"},
  });
  // Zero means not found, and an empty search text counts as not found. The optional start only
  // says where to begin looking: from position 3 of "abcb" the match is still reported as 4,
  // counted from the front of the string.
  expect_ints({
      {"At", call("AT", "b", "abcb"), 2},
      {"At from start", call("AT", "b", "abcb", 3), 4},
      {"At start 0", call("AT", "bc", "abc", 0), 2},
      {"At start beyond", call("AT", "b", "abc", 9), 0},
      {"At empty search", call("AT", "", "abc"), 0},
      {"At missing", call("AT", "x", "abc"), 0},
      {"At binary", call("AT", std::string("\0", 1), bin), 2},
      {"RAt", call("RAT", "b", "abcb"), 4},
      {"RAt empty search", call("RAT", "", "a"), 0},
      {"Asc", call("ASC", "A"), 65},
      {"Asc high byte", call("ASC", "\xff"), 255},
      {"Asc empty", call("ASC", ""), 0},
  });
}

TEST_F(Strings, Padding) {
  Value d = Value::date(Date::from_ymd(2024, 1, 31));
  // An odd gap puts the extra fill on the right: "ab" in 5 leaves 3 columns, 1 before and 2 after.
  // Text that is too long loses its right end in PadL as well, so "abcdef" in 3 is "abc", not
  // "def". Numbers are padded from their bare digits, without the leading blanks Str would give
  // them.
  expect_texts({
      {"PadL", call("PADL", "ab", 5), "   ab"},
      {"PadR fill", call("PADR", "ab", 5, "*"), "ab***"},
      {"PadC odd gap", call("PADC", "ab", 5), " ab  "},
      {"PadC even gap", call("PADC", "ab", 6, "-"), "--ab--"},
      {"PadC odd text", call("PADC", "abc", 6), " abc  "},
      {"PadL cuts on the right", call("PADL", "abcdef", 3), "abc"},
      {"PadC cuts on the right", call("PADC", "abcdef", 3), "abc"},
      {"PadR zero", call("PADR", "abc", 0), ""},
      {"PadR negative", call("PADR", "abc", -4), ""},
      {"empty fill is a blank", call("PADL", "x", 3, ""), "  x"},
      {"fill uses first char", call("PADR", "x", 3, "-+"), "x--"},
      {"PadL number", call("PADL", 42, 5), "   42"},
      {"PadR float", call("PADR", quarter(), 6), "2.50  "},
      {"PadR date", call("PADR", d, 10), "01/31/24  "},
  });
}

TEST_F(Strings, StrWidthsAndDecimals) {
  // Without a length the whole part gets 10 columns, and decimals add their own plus the point, so
  // 2.50 fills 10 + 1 + 2 = 13. That default grows for longer numbers, while an explicit length or
  // a field's own width gives stars instead. Rounding goes by the decimal digits as read: 2.675 is
  // stored slightly below that value, and rounding the stored binary number would give 2.67 rather
  // than 2.68.
  expect_texts({
      {"integer", call("STR", 5), "         5"},
      {"negative integer", call("STR", -5), "        -5"},
      {"10/4", call("STR", quarter()), "         2.50"},
      {"4294967295", call("STR", 4294967295LL), "4294967295"},
      {"eleven digits", call("STR", 12345678901LL), "12345678901"},
      {"length and decimals", call("STR", 3.14159, 6, 2), "  3.14"},
      {"length alone means no decimals", call("STR", 123.45, 4), " 123"},
      {"too narrow", call("STR", 123.45, 2), "**"},
      {"one decimal", call("STR", 123.45, 10, 1), "     123.5"},
      {"tie rounds up", call("STR", 2.5, 3), "  3"},
      {"negative tie rounds away", call("STR", -2.5, 3), " -3"},
      {"0.125", call("STR", 0.125, 5, 2), " 0.13"},
      {"2.675 as it reads", call("STR", 2.675, 6, 2), "  2.68"},
      {"1.005 as it reads", call("STR", 1.005, 6, 2), "  1.01"},
      {"no negative zero", call("STR", -0.001, 6, 2), "  0.00"},
      {"integer with decimals", call("STR", 5, 6, 2), "  5.00"},
      {"zero length is default", call("STR", 5, 0), "         5"},
      {"decimals wider than length", call("STR", 1.5, 3, 3), "***"},
      {"negative needs its column", call("STR", -123, 3), "***"},
      {"field N(8,2)", call("STR", Value::number_fmt(12.5, 8, 2)), "   12.50"},
      {"field too small", call("STR", Value::number_fmt(123456.78, 6, 2)), "******"},
      {"field N(4)", call("STR", Value::integer(42, 4)), "  42"},
      {"field N(5,0) float", call("STR", Value::number_fmt(7, 5, 0)), "    7"},
      {"field exact fit", call("STR", Value::number_fmt(-1.5, 4, 1)), "-1.5"},
      {"field, explicit length wins", call("STR", Value::number_fmt(12.5, 8, 2), 5, 1), " 12.5"},
      {"float without decimals", call("STR", Value::number(2.7, 0)), "         3"},
      {"wide float", call("STR", Value::number(-123456789012.5, 1)), "-123456789012.5"},
      {"1e20", call("STR", Value::number(1e20, 0)), "100000000000000000000"},
      {"minus infinity", call("STR", Value::number(-INFINITY, 2)), "*************"},
  });
  // Four decimals make the default width 10 + 1 + 4 = 15.
  cvn::set_setting(cvn::set_id::decimals, Value::integer(4));
  expect_texts({{"SET DECIMALS 4", call("STR", quarter()), "         2.5000"}});
  // Back to two decimals before FIXED goes on, as the next rows depend on both settings. A plain
  // number holding one decimal is then shown with two, while a number with a field format keeps
  // its own width and decimals.
  cvn::set_setting(cvn::set_id::decimals, Value::integer(2));
  cvn::set_setting(cvn::set_id::fixed, Value::logical(true));
  expect_texts({
      {"SET FIXED shows SET DECIMALS", call("STR", Value::number(2.5, 1)), "         2.50"},
      {"SET FIXED leaves fields", call("STR", Value::number_fmt(2.5, 5, 1)), "  2.5"},
  });
}

TEST_F(Strings, ValOfOddTexts) {
  struct Case {
    const char* text;
    double want;
    bool integer;
    int decimals;
  };
  // Reading skips leading white space and stops at the first character that cannot continue the
  // number, so "1e3" and "1,5" give 1 and "- 5" gives 0. Digits after the point make the result a
  // float: "3." stays an integer, but "0.000" is a float with three decimals. Twenty nines do not
  // fit in 64 bits and come back as a float without decimals.
  const Case cases[] = {
      {"12.50", 12.5, false, 2},  {"  -3", -3, true, 0},      {"1e3", 1, true, 0},
      {"abc", 0, true, 0},        {"", 0, true, 0},           {".5", 0.5, false, 1},
      {"-.5", -0.5, false, 1},    {"1.2.3", 1.2, false, 1},   {"+7x", 7, true, 0},
      {"- 5", 0, true, 0},        {"3.", 3, true, 0},         {"\t 42 ", 42, true, 0},
      {"1,5", 1, true, 0},        {"4294967295", 4294967295.0, true, 0},
      {"99999999999999999999", 1e20, false, 0},               {"0.000", 0, false, 3},
  };
  for (const Case& c : cases) {
    Value v = call("VAL", c.text);
    ASSERT_TRUE(v.is_num()) << c.text;
    EXPECT_EQ(v.as_num(), c.want) << c.text;
    EXPECT_EQ(v.is_int(), c.integer) << c.text;
    // Decimals are compared for floats alone; the 0 in the integer rows is a filler that is not
    // checked.
    if (!c.integer) {
      EXPECT_EQ(v.decimals(), c.decimals) << c.text;
    }
  }
  expect_texts({
      {"Str(Val) keeps the text's decimals", call("STR", call("VAL", "12.50")), "        12.50"},
      {"Str(Val) of a whole number", call("STR", call("VAL", "3.")), "         3"},
  });
}

TEST_F(Strings, Transform) {
  Value d = Value::date(Date::from_ymd(2024, 1, 31));
  // In a numeric picture a comma with no digit before it turns blank, so 12 in "9,999" fills five
  // columns. The minus needs a free digit slot: -1234 has none there and becomes stars. In a text
  // picture a literal takes the place of a character, so "5551234" under "999-9999" loses its "1"
  // to the dash and ends in a blank. With @R the literal is inserted and no character is lost.
  expect_texts({
      {"number, empty picture", call("TRANSFORM", quarter(), ""), "         2.50"},
      {"field, NIL picture", call("TRANSFORM", Value::number_fmt(12.5, 8, 2), Value()), "   12.50"},
      {"string, NIL picture", call("TRANSFORM", "abc", Value()), "abc"},
      {"logical", call("TRANSFORM", true, ""), "T"},
      {"date", call("TRANSFORM", d, ""), "01/31/24"},
      {"grouped", call("TRANSFORM", 1234.5, "9,999.99"), "1,234.50"},
      {"group separator dropped in blanks", call("TRANSFORM", 12, "9,999"), "   12"},
      {"minus before the digits", call("TRANSFORM", -12, "9,999"), "  -12"},
      {"minus does not fit", call("TRANSFORM", -1234, "9,999"), "*****"},
      {"leading zero kept", call("TRANSFORM", 0.5, "9.99"), "0.50"},
      {"no integer slot", call("TRANSFORM", 0.5, ".99"), ".50"},
      {"overflow keeps the point", call("TRANSFORM", 1234.5, "99.9"), "**.*"},
      {"millions", call("TRANSFORM", 1234567.891, "9,999,999.99"), "1,234,567.89"},
      {"rounds half away", call("TRANSFORM", 2.675, "9.99"), "2.68"},
      {"integer slots", call("TRANSFORM", 5, "999"), "  5"},
      {"literal in number", call("TRANSFORM", 1234, "$9999"), "$1234"},
      {"@Z blanks zero", call("TRANSFORM", 0, "@Z 999"), "   "},
      {"@B left-justifies", call("TRANSFORM", 42, "@B 99999"), "42   "},
      {"@! alone", call("TRANSFORM", "abc", "@!"), "ABC"},
      {"! in template", call("TRANSFORM", "abc", "!XX"), "Abc"},
      {"template shorter", call("TRANSFORM", "abcdef", "XXX"), "abc"},
      {"template longer", call("TRANSFORM", "ab", "XXXX"), "ab  "},
      {"@R inserts literals", call("TRANSFORM", "5551234", "@R 999-9999"), "555-1234"},
      {"literal stands over a character", call("TRANSFORM", "5551234", "999-9999"), "555-234 "},
      {"@! with template", call("TRANSFORM", "abc", "@! XX"), "AB"},
      {"Y picture", call("TRANSFORM", false, "Y"), "N"},
      {"@Y", call("TRANSFORM", true, "@Y"), "Y"},
  });
}

TEST_F(Strings, StrTranCounts) {
  // The fourth argument is the number of the occurrence to begin with, not a position, and the
  // fifth is how many to replace; 2 and 1 change the second X alone. The search goes on behind the
  // replaced text and does not look into the replacement, so turning each "a" of "aaa" into "aa"
  // ends at six characters.
  expect_texts({
      {"all", call("STRTRAN", "aXbXcX", "X", "-"), "a-b-c-"},
      {"delete", call("STRTRAN", "aXbXcX", "X"), "abc"},
      {"from the second", call("STRTRAN", "aXbXcX", "X", "-", 2), "aXb-c-"},
      {"second only", call("STRTRAN", "aXbXcX", "X", "-", 2, 1), "aXb-cX"},
      {"count beyond", call("STRTRAN", "aXbXcX", "X", "-", 1, 99), "a-b-c-"},
      {"count zero", call("STRTRAN", "aXbXcX", "X", "-", 1, 0), "aXbXcX"},
      {"start beyond", call("STRTRAN", "aXbXcX", "X", "-", 4), "aXbXcX"},
      {"NIL start and count", call("STRTRAN", "aXbX", "X", "-", Value(), Value()), "a-b-"},
      {"no overlap", call("STRTRAN", "aaaa", "aa", "b"), "bb"},
      {"growing", call("STRTRAN", "aaa", "a", "aa"), "aaaaaa"},
      {"empty search", call("STRTRAN", "abc", "", "x"), "abc"},
      {"search longer than text", call("STRTRAN", "abc", "abcd", "x"), "abc"},
      {"binary", call("STRTRAN", std::string("a\0b", 3), std::string("\0", 1), "-"), "a-b"},
  });
}

TEST_F(Strings, MemoLinesWrapAndBreak) {
  const std::string fox = "The quick brown fox";
  // Three line ends are mixed here: CR LF, LF alone, and the byte 8D followed by LF. The last must
  // break the line without leaving the 8D in the text.
  const std::string breaks = std::string("ab\r\ncd\nef") + "\x8d\n" + "gh";
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // Returned lines are padded to the width, so the expected texts carry trailing blanks. A word
  // longer than the whole line is split where the line is full instead of being moved down: "
  // abcdefgh" in 5 gives "  abc" and "defgh". The tab in "a\tb" runs to column 4 at the default
  // tab size, which puts three blanks between the letters.
  const std::vector<Case> cases = {
      {"word wrap", fox, 10, {"The quick ", "brown fox "}},
      {"long word split", "abcdefghijkl", 5, {"abcde", "fghij", "kl   "}},
      {"all line ends", breaks, 4, {"ab  ", "cd  ", "ef  ", "gh  "}},
      {"empty line kept", "a\r\n\r\nb", 3, {"a  ", "   ", "b  "}},
      {"final line end adds no line", "abc\r\n", 3, {"abc"}},
      {"empty text", "", 5, {}},
      {"tab to its stop", "a\tb", 6, {"a   b "}},
      {"blanks at the break dropped", "Hello     world", 8, {"Hello   ", "world   "}},
      {"blank then line end makes no empty line", "Hello \r\nworld", 5, {"Hello", "world"}},
      {"full line then line end", "abcde\r\nf", 5, {"abcde", "f    "}},
      {"word exactly fills", "abcde fgh", 5, {"abcde", "fgh  "}},
      {"leading blanks then long word", "  abcdefgh", 5, {"  abc", "defgh"}},
      {"lone CR is a character", "a\rb", 3, {"a\rb"}},
  };
  // Both functions run on the same text and width, because callers loop MemoLine up to MLCount and
  // the two must agree on where lines break.
  for (const Case& c : cases) {
    Value n = call("MLCOUNT", c.text, c.width);
    ASSERT_TRUE(n.is_int()) << c.what;
    EXPECT_EQ(n.as_int(), static_cast<int64_t>(c.lines.size())) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(call("MEMOLINE", c.text, c.width, static_cast<int>(i + 1)).as_str(), c.lines[i])
          << c.what << " line " << i + 1;
    }
    // A line past the end is an empty string, whereas an empty line inside the text comes back as
    // blanks of the full width, so the two can be told apart.
    EXPECT_EQ(call("MEMOLINE", c.text, c.width, static_cast<int>(c.lines.size() + 1)).as_str(), "")
        << c.what << " beyond the last line";
  }
  expect_texts({
      {"default width 79", call("MEMOLINE", "abc"), "abc" + std::string(76, ' ')},
      {"tab size 2", call("MEMOLINE", "a\tb", 6, 1, 2), "a b   "},
      {"no wrap cuts the line", call("MEMOLINE", "abcdefghij\r\nxy", 4, 1, 4, false), "abcd"},
      {"no wrap, next line", call("MEMOLINE", "abcdefghij\r\nxy", 4, 2, 4, false), "xy  "},
      {"line 0", call("MEMOLINE", "abc", 5, 0), ""},
      {"width 0", call("MEMOLINE", "abc", 0), ""},
  });
  // MLCount takes no line number, so the tab size directly follows the width. Three tabs of 4
  // reach column 12, past the width of 8, and push the x onto a second line; counted as single
  // characters, the text would fit on one.
  expect_ints({
      {"MLCount no wrap", call("MLCOUNT", "abcdefghij\r\nxy", 4, 4, false), 2},
      {"MLCount tabs widen", call("MLCOUNT", "\t\t\tx", 8, 4), 2},
      {"MLCount width 0", call("MLCOUNT", "abc", 0), 0},
  });
}

TEST_F(Strings, HostileSizesRaiseOverflow) {
  const std::string mega(1 << 20, 'a');
  struct Case {
    const char* what;
    const char* op;
    // The call is wrapped so that it runs inside the loop, after the recorder has been cleared.
    // The StrTran row refers to mega instead of copying it, so mega must outlive the table.
    std::function<Value()> run;
  };
  // Some rows are huge in the argument itself, others only in the result: 200000000 copies of "ab"
  // make 400000000 bytes, and replacing each of the 1048576 letters in mega by 300 makes
  // 314572800. The size therefore has to be judged from the product.
  const std::vector<Case> cases = {
      {"Space(1e12)", "SPACE", [] { return call("SPACE", 1e12); }},
      {"Replicate huge count", "REPLICATE", [] { return call("REPLICATE", "x", 1e15); }},
      {"Replicate product beyond the limit", "REPLICATE", [] { return call("REPLICATE", "ab", 200000000); }},
      {"PadR huge", "PADR", [] { return call("PADR", "a", 1e12); }},
      {"Str huge length", "STR", [] { return call("STR", 1, 1e12); }},
      {"MemoLine huge width", "MEMOLINE", [] { return call("MEMOLINE", "a", 1e12); }},
      {"StrTran growing beyond", "STRTRAN", [&] { return call("STRTRAN", mega, "a", std::string(300, 'b')); }},
  };
  // The answer is what the error block returns, and it becomes the result of the failing call. It
  // is set once, as the clear() in the loop empties the recorded errors but leaves the answer in
  // place.
  errors().answer(Value::str("substitute"));
  for (const Case& c : cases) {
    errors().clear();
    Value r = c.run();
    ASSERT_EQ(errors().count(), 1u) << c.what;
    EXPECT_EQ(errors().last_gen(), cvn::gen::str_overflow) << c.what;
    EXPECT_EQ(cvn::get(errors().last(), "operation").as_str(), c.op) << c.what;
    EXPECT_EQ(r.as_str(), "substitute") << c.what;
  }
  // Just under the limit is still made.
  errors().clear();
  EXPECT_EQ(call("REPLICATE", "ab", 1000).len(), 2000u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(Strings, BadArgumentsReachTheErrorBlock) {
  // The rows cover wrong types, NIL and missing arguments, in the optional places too, such as the
  // fill of PadC or the wrap flag of MLCount. A digit string like "2" is not converted to a
  // number.
  const std::vector<cvn::testing::BadCall> cases = {
      {"SUBSTR", [] { return call("SUBSTR", 1, 2); }},
      {"SUBSTR", [] { return call("SUBSTR", "abc", "2"); }},
      {"SUBSTR", [] { return call("SUBSTR", "abc", 1, "x"); }},
      {"LEFT", [] { return call("LEFT", "abc"); }},
      {"RIGHT", [] { return call("RIGHT", 5, 1); }},
      {"AT", [] { return call("AT", 1, "abc"); }},
      {"RAT", [] { return call("RAT", "a", Value()); }},
      {"UPPER", [] { return call("UPPER", 5); }},
      {"LOWER", [] { return call("LOWER"); }},
      {"TRIM", [] { return call("TRIM", Value()); }},
      {"LTRIM", [] { return call("LTRIM", 1); }},
      {"ALLTRIM", [] { return call("ALLTRIM", true); }},
      {"SPACE", [] { return call("SPACE", "3"); }},
      {"REPLICATE", [] { return call("REPLICATE", "a", "b"); }},
      {"PADL", [] { return call("PADL", Value::array(), 3); }},
      {"PADR", [] { return call("PADR", "a", "3"); }},
      {"PADC", [] { return call("PADC", "a", 3, 7); }},
      {"STR", [] { return call("STR", "5"); }},
      {"STR", [] { return call("STR", 5, "10"); }},
      {"VAL", [] { return call("VAL", 5); }},
      {"TRANSFORM", [] { return call("TRANSFORM", Value::array(), ""); }},
      {"TRANSFORM", [] { return call("TRANSFORM", 5, 9); }},
      {"STRTRAN", [] { return call("STRTRAN", "a", 1); }},
      {"STRTRAN", [] { return call("STRTRAN", "a", "a", 1); }},
      {"STUFF", [] { return call("STUFF", 1, 1, 1, "x"); }},
      {"CHR", [] { return call("CHR", "a"); }},
      {"ASC", [] { return call("ASC", 65); }},
      {"MEMOLINE", [] { return call("MEMOLINE", 5); }},
      {"MLCOUNT", [] { return call("MLCOUNT", "a", "x"); }},
      {"MLCOUNT", [] { return call("MLCOUNT", "a", 10, 4, "yes"); }},
  };
  cvn::testing::expect_argument_errors(errors(), cases, Value::integer(-7));
  // The recorded error must hold the complete argument list in order, including the 2, which was
  // acceptable in itself. The length is asserted first because the item reads below would
  // otherwise run past the array.
  errors().clear();
  call("SUBSTR", 1, 2);
  Value args = cvn::get(errors().last(), "args");
  ASSERT_EQ(args.len(), 2u);
  EXPECT_EQ(args.as_array()->items[0].as_int(), 1);
  EXPECT_EQ(args.as_array()->items[1].as_int(), 2);
}

TEST_F(Strings, PlusAndMinusKeepToTheStringLimit) {
  // Half the limit and one byte, twice: one byte more than a string may hold.
  const Value half = Value::str(std::string(cvn::kMaxStringSize / 2 + 1, 'x'));
  // Both operators join strings and so have to respect the same limit. No answer is set in this
  // test, which is why the failed operation yields NIL.
  for (cvn::Op op : {cvn::Op::Add, cvn::Op::Sub}) {
    errors().clear();
    const Value got = cvn::binary_op(op, half, half);
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), cvn::gen::str_overflow);
    EXPECT_EQ(cvn::get(errors().last(), "args").len(), 2u);
    EXPECT_TRUE(got.is_nil());
  }
  errors().clear();
  const Value fits = cvn::binary_op(cvn::Op::Add, half, Value::str("y"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(fits.len(), cvn::kMaxStringSize / 2 + 2);
}

TEST_F(Strings, CodePageConversionKeepsTheLength) {
  // Conversion goes byte for byte, and a character without a counterpart becomes one "?", so
  // positions and length stay the same. The box-drawing literal is written in two pieces because
  // "b" is a hex digit and would otherwise be read as part of the \xB3 escape.
  expect_texts({
      {"plain text stays", call("CONVTOANSICP", "Abc 1~&"), "Abc 1~&"},
      {"umlauts", call("CONVTOANSICP", Value::str("\x8E\x81\xE1")), "\xC4\xFC\xDF"},
      {"box drawing has no ANSI character", call("CONVTOANSICP", Value::str("a\xC4\xB3" "b")), "a??b"},
      {"the dotless i neither", call("CONVTOANSICP", Value::str("\xD5")), "?"},
      {"zero bytes stay", call("CONVTOANSICP", Value::str(std::string("\0\x84", 2))), std::string("\0\xE4", 2)},
      {"empty", call("CONVTOANSICP", ""), ""},
      {"back to OEM", call("CONVTOOEMCP", Value::str("\xC4\xFC\xDF")), "\x8E\x81\xE1"},
      {"the euro has no OEM character", call("CONVTOOEMCP", Value::str("\x80")), "?"},
  });
  // Every OEM byte that has an ANSI character comes back from it.
  int mapped = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string ansi = call("CONVTOANSICP", Value::str(one)).as_str();
    // A "?" marks a byte without a counterpart, and such a byte cannot come back. The question
    // mark itself also converts to "?", but rightly so, and must still be counted.
    if (ansi == "?" && b != '?') continue;
    ++mapped;
    EXPECT_EQ(call("CONVTOOEMCP", Value::str(ansi)).as_str(), one) << b;
  }
  // The lower half, and all the upper half but the 31 box, block and other signs ANSI has not.
  EXPECT_EQ(mapped, 128 + 97);
  // The number 65 is rejected, not taken as a character code. Clearing inside the loop keeps the
  // first function's error from passing for the second's.
  for (const char* f : {"CONVTOANSICP", "CONVTOOEMCP"}) {
    errors().clear();
    EXPECT_TRUE(call(f, 65).is_nil()) << f;  // the error block's answer
    EXPECT_EQ(errors().last_gen(), cvn::gen::arg_type) << f;
  }
}

TEST(Utf8Test, EncodesEveryPlaneAndReplacesWhatIsNoCharacter) {
  struct Case {
    char32_t u;
    std::string want;
  };
  // The first four rows need one, two, three and four bytes. D800 is a surrogate and 110000 lies
  // just above the last code point, 10FFFF; neither is a character, so both are written as the
  // replacement character U+FFFD, the bytes EF BF BD.
  const Case cases[] = {{U'A', "A"}, {0xE9, "\xC3\xA9"}, {0x2500, "\xE2\x94\x80"},
                        {0x1F600, "\xF0\x9F\x98\x80"}, {0xD800, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"}};
  for (const Case& c : cases) {
    std::string out;
    cvn::append_utf8(out, c.u);
    EXPECT_EQ(out, c.want);
  }
}

}  // namespace
