// Binary packing at the edges of its ranges, bitwise functions, Var2Char and UUIDs.
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn {
namespace {

using testing::S;
using testing::N;
using testing::A;

using testing::RuntimeTest;

// Calls the built-ins by name and compares the bytes, integers or text they answer with values
// worked out by hand. Tables of cases run through one loop each. The fixture's errors() records
// what a built-in raises, so a test first checks that its good calls left count() at zero and only
// then makes the bad calls and reads last_gen(). BinaryTest adds nothing to the fixture.
class BinaryTest : public RuntimeTest {};


// Takes int so that the tables can write 0xFF, which would be a narrowing error in a list of
// signed char. The cast keeps the low eight bits, and appending one char at a time keeps zero
// bytes, where a C string would end.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s += static_cast<char>(x);
  return s;
}

// Packing keeps the low 32 or 16 bits of the number and writes the low byte first. So 3 * 2^32 +
// 258 keeps 258, which is 0x0102, and gives the bytes 2, 1, 0, 0. Rounding comes before the cut:
// -1.5 becomes -2 and packs as FE FF FF FF.
TEST_F(BinaryTest, PackingWrapsAndRoundTrips) {
  struct Case {
    const char* pack;
    Value n;
    std::string want;
  };
  const Case cases[] = {
      {"L2BIN", N(1), bytes({1, 0, 0, 0})},
      {"L2BIN", N(-1), bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"L2BIN", N(4294967295), bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"L2BIN", N(2147483648), bytes({0, 0, 0, 0x80})},
      {"L2BIN", N(4294967296 + 5), bytes({5, 0, 0, 0})},
      // A fraction rounds half away from zero, as a DLL call's integer argument does.
      {"L2BIN", Value::number(-1.5, 1), bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {"L2BIN", Value::number(-1.4, 1), bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"L2BIN", Value::number(11338.58, 2), bytes({0x4B, 0x2C, 0, 0})},  // 11339
      {"L2BIN", Value::number(2147483647.5, 1), bytes({0, 0, 0, 0x80})},
      {"L2BIN", Value::number(4294967296.0 * 3 + 258, 0), bytes({2, 1, 0, 0})},
      {"U2BIN", N(4294967295), bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"U2BIN", N(0x12345678), bytes({0x78, 0x56, 0x34, 0x12})},
      {"I2BIN", N(-1), bytes({0xFF, 0xFF})},
      {"I2BIN", N(65535), bytes({0xFF, 0xFF})},
      {"I2BIN", N(-32768), bytes({0, 0x80})},
      {"W2BIN", N(65535), bytes({0xFF, 0xFF})},
      {"W2BIN", N(65536), bytes({0, 0})},
      {"W2BIN", N(0x1234), bytes({0x34, 0x12})},
  };
  for (const Case& c : cases) {
    Value got = call(c.pack, c.n);
    EXPECT_EQ(got.as_str(), c.want) << c.pack << " " << c.n.as_num();
  }

  struct Back {
    const char* unpack;
    std::string in;
    // Needs 64 bits, because BIN2U answers up to 4294967295 while BIN2L goes down to -2147483648.
    int64_t want;
  };
  const Back backs[] = {
      {"BIN2L", bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},
      {"BIN2U", bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4294967295},
      {"BIN2L", bytes({0, 0, 0, 0x80}), -2147483648LL},
      {"BIN2U", bytes({0, 0, 0, 0x80}), 2147483648LL},
      {"BIN2I", bytes({0xFF, 0xFF}), -1},
      {"BIN2W", bytes({0xFF, 0xFF}), 65535},
      {"BIN2W", bytes({0xFF, 0xFF, 0x01, 0x01}), 65535},  // only the first two bytes
      {"BIN2W", bytes({0x05}), 5},                        // shorter: padded with zeros
      {"BIN2L", bytes({0x34, 0x12}), 0x1234},
      {"BIN2L", "", 0},
      {"BIN2I", bytes({0, 0x80}), -32768},
  };
  for (const Back& b : backs) {
    Value got = call(b.unpack, S(b.in));
    // The assertion ends the test here if the result is not an integer, before as_int() reads it.
    ASSERT_TRUE(got.is_int()) << b.unpack;
    EXPECT_EQ(got.as_int(), b.want) << b.unpack;
  }

  // Round trips through the pairs, including the library's Bin2W(Left(L2Bin(n), 2)) split.
  for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{2147483647}, int64_t{-2147483647 - 1}})
    EXPECT_EQ(call("BIN2L", call("L2BIN", n)).as_int(), n);
  // These values go through the unsigned pair because 4294967295 packs to four FF bytes, which
  // BIN2L would read back as -1.
  for (int64_t n : {int64_t{0}, int64_t{4294967295}, int64_t{123456789}})
    EXPECT_EQ(call("BIN2U", call("U2BIN", n)).as_int(), n);
  // 0x00030002 packs as 02 00 03 00, so the first two bytes read as 2 and the last two as 3.
  std::string packed = call("L2BIN", N(0x00030002)).as_str();
  EXPECT_EQ(call("BIN2W", S(packed.substr(0, 2))).as_int(), 2);
  EXPECT_EQ(call("BIN2W", S(packed.substr(2))).as_int(), 3);
  // Must stand before the two calls below, which raise on purpose.
  EXPECT_EQ(errors().count(), 0u);

  // Digits in a string are not converted to a number, and BIN2W in turn accepts no number in place
  // of the packed string.
  call("L2BIN", "12");
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  call("BIN2W", 12);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

// Each argument is cut to 32 bits and the result is read as unsigned, so BXOR of -1 and 0 is
// 4294967295 and not -1. In the same way 2^32 + 3 counts as 3, and 3 AND 1 is 1. A single argument
// is answered as it is.
TEST_F(BinaryTest, BitwiseOnUnsigned32) {
  struct Case {
    const char* fn;
    // A list, since the rows pass from one to four arguments; call_function() takes them as a
    // vector.
    std::vector<Value> args;
    int64_t want;
  };
  const Case cases[] = {
      {"BAND", {N(0xFF), N(0x0F), N(0x3)}, 3},
      {"BAND", {N(-1), N(0xF0F0)}, 0xF0F0},
      {"BAND", {N(7)}, 7},
      {"BOR", {N(1), N(2), N(4), N(64)}, 71},
      {"BOR", {N(100), N(32)}, 100},
      {"BXOR", {N(-1), N(0)}, 4294967295},
      {"BXOR", {N(0xFF), N(0x0F)}, 0xF0},
      {"BAND", {N(4294967296 + 3), N(1)}, 1},
      {"BAND", {Value::number(3840.0, 0), N(0x0F00)}, 3840},
      {"BOR", {Value::number(2.5, 1), N(0)}, 3},  // rounded as L2Bin rounds
  };
  for (const Case& c : cases) EXPECT_EQ(call_function(c.fn, c.args).as_int(), c.want) << c.fn;
  EXPECT_EQ(errors().count(), 0u);
  // No argument at all is a wrong count, while a string among numbers is a wrong type.
  call("BAND");
  EXPECT_EQ(errors().last_gen(), gen::arg_count);
  call("BOR", 1, "2");
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(BinaryTest, Var2CharTexts) {
  // Has to be set before the table runs, since the date row is shown in this format.
  set_setting(set_id::date_format, S("dd.mm.yyyy"));
  Value obj = send(error_class(), "new");
  struct Case {
    Value v;
    const char* want;
  };
  // Strings inside an array appear without quotes. A block shows its source text, or {||...} when
  // that text is empty, and an object shows its class name.
  const Case cases[] = {
      {N(5), "5"},
      {N(-3), "-3"},
      {Value::number(1.5, 1), "1.5"},
      {N(4294967295), "4294967295"},
      {S("  as is "), "  as is "},
      {Value::logical(true), ".T."},
      {Value::logical(false), ".F."},
      {Value(), "NIL"},
      {Value::date(Date::from_ymd(2024, 3, 9)), "09.03.2024"},
      {A({}), "{}"},
      {A({N(1), N(2), A({N(3)})}), "{1, 2, {3}}"},
      {A({S("a"), Value(), Value::logical(true)}), "{a, NIL, .T.}"},
      {make_block([](Call&) { return Value(); }, "{|x| x + 1}"), "{|x| x + 1}"},
      {make_block([](Call&) { return Value(); }, ""), "{||...}"},
      {obj, "{Error}"},
  };
  for (const Case& c : cases) EXPECT_EQ(call("VAR2CHAR", c.v).as_str(), c.want);
}

TEST_F(BinaryTest, Var2CharOfSelfContainingArray) {
  Value a = A({N(1)});
  // The pushed value refers to the same array, so the second item of a is a itself.
  a.as_array()->items.push_back(a);
  EXPECT_EQ(call("VAR2CHAR", a).as_str(), "{1, {...}}");
  // The same sub-array twice side by side is no cycle and shows in full.
  Value b = A({N(7)});
  // Only an array met again inside itself may be cut. Marking every array already seen would
  // wrongly turn the second {7} into {...}.
  EXPECT_EQ(call("VAR2CHAR", A({b, b})).as_str(), "{{7}, {7}}");
  // Very deep nesting is cut, not a stack overflow.
  Value deep = A({});
  for (int i = 0; i < 100000; ++i) deep = A({deep});
  std::string text = call("VAR2CHAR", deep).as_str();
  // Checks only that the cut happened, so the depth at which it happens can change without
  // breaking the test.
  EXPECT_NE(text.find("{...}"), std::string::npos);
  // Breaks the cycle before a goes out of scope; an array that owns itself would otherwise stay
  // alive.
  a.as_array()->items.clear();
  // Release the deep chain iteratively: each level's destructor would recurse.
  while (deep.is_array() && deep.len() == 1) {
    // The inner array must be taken out before the clear, or it would be lost with its parent.
    // After the clear the parent is empty, so the assignment drops one level only.
    Value next = deep.as_array()->items[0];
    deep.as_array()->items.clear();
    deep = next;
  }
}

TEST_F(BinaryTest, UuidTextLayout) {
  std::string raw;
  // The sixteen bytes all differ, so a misplaced byte changes the text. 0xAB is above 127 and
  // would show a char that is sign-extended while it is formatted.
  for (int i = 0; i < 16; ++i) raw += static_cast<char>(i == 15 ? 0xAB : i);
  // Data1, Data2 and Data3 are little-endian; the last eight bytes stand as they are.
  EXPECT_EQ(call("UUIDTOCHAR", S(raw)).as_str(), "03020100-0504-0706-0809-0A0B0C0D0EAB");
  EXPECT_EQ(call("UUIDFROMCHAR", "03020100-0504-0706-0809-0A0B0C0D0EAB").as_str(), raw);
  // Braces and lower-case digits are accepted on reading and give the same sixteen bytes.
  EXPECT_EQ(call("UUIDFROMCHAR", "{03020100-0504-0706-0809-0a0b0c0d0eab}").as_str(), raw);
  EXPECT_EQ(errors().count(), 0u);

  // In order: two digits short, a wrong separator, a letter that is no hex digit, and a minus sign
  // in a digit's place, which a general number parser could accept.
  const char* bad[] = {"03020100-0504-0706-0809-0A0B0C0D0E", "03020100x0504-0706-0809-0A0B0C0D0EAB",
                       "0302010G-0504-0706-0809-0A0B0C0D0EAB", "-3020100-0504-0706-0809-0A0B0C0D0EAB"};
  for (const char* t : bad) {
    // Without this, last_gen() could still hold the error of the text before.
    errors().clear();
    call("UUIDFROMCHAR", t);
    EXPECT_EQ(errors().last_gen(), gen::arg_value) << t;
  }
  call("UUIDTOCHAR", "short");
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
  call("UUIDTOCHAR", 5);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(BinaryTest, UuidCreateIsVersion4) {
  std::string first;
  for (int i = 0; i < 20; ++i) {
    Value u = call("UUIDCREATE");
    // Both length checks are assertions because the lines below index into the text.
    ASSERT_EQ(u.len(), 16u);
    std::string text = call("UUIDTOCHAR", u).as_str();
    ASSERT_EQ(text.size(), 36u);
    // Position 14 opens the third group. That group is stored low byte first, so this digit is the
    // upper half of raw byte 7, not byte 6.
    EXPECT_EQ(text[14], '4') << text;                                        // version
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;  // variant
    EXPECT_EQ(call("UUIDFROMCHAR", text).as_str(), u.as_str());
    // Each later value is compared with the first only, which is enough to catch a generator that
    // repeats a constant.
    if (i == 0) first = u.as_str();
    else EXPECT_NE(u.as_str(), first);
  }
}

}  // namespace
}  // namespace cvn
