// Tables written by other tools, made byte by byte here: numbers in exponent
// notation, character fields longer than 255, wide numeric fields, names with
// bytes from 0x80 and descriptor lists ended by a line feed.
#include <cmath>

#include "tests/platform/tables/foreign_table.h"
#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

class ForeignDbfTest : public TablesTest {};

TEST_F(ForeignDbfTest, NumbersInExponentNotationReadAsTheirValue) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"1.3945052E+02", 139.45052},
      {"-2.5e-3", -0.0025},
      {"4E2", 400},
      {"1.000000000000000E+14", 1e14},
      {"1,5", 1.5},
      {"123456789012345678.25", 123456789012345678.25},
      {"0.000000000000001", 1e-15},
      {"7E", 7},  // an exponent without digits is not one
  };
  std::vector<std::string> records;
  for (const Case& c : cases) records.push_back(" " + right(c.text, 24) + "x");
  dir.write("gis.dbf", foreign_table({{"VALUE", 'N', 24, 15}, {"TAG", 'C', 1, 0}}, records, 26));
  ASSERT_TRUE(log(call("DBUSEAREA", true, Value(), "gis")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Value v = call("FIELDGET", 1);
    EXPECT_NEAR(v.as_num(), c.value, std::fabs(c.value) * 1e-15);
    EXPECT_EQ(str(call("FIELDGET", 2)), "x");
    call("DBSKIP");
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ForeignDbfTest, CharacterFieldLongerThan255TakesTheDecimalByteAsHighByte) {
  // C300 written as length 0x2C with decimal byte 0x01, then a number and a date.
  const std::string text = std::string(290, 'a') + "end-of-300";
  std::string rec = " " + text + right("42", 5) + "20240229";
  dir.write("long.dbf", foreign_table({{"BODY", 'C', 0x2C, 0x01}, {"QTY", 'N', 5, 0}, {"DAY", 'D', 8, 0}}, {rec},
                                      1 + 300 + 5 + 8));
  ASSERT_TRUE(log(call("DBUSEAREA", true, Value(), "long")));
  ASSERT_EQ(errors().count(), 0u);
  Value s = call("DBSTRUCT");
  EXPECT_EQ(s.as_array()->items[0].as_array()->items[2].as_int(), 300);
  EXPECT_EQ(str(call("FIELDGET", 1)), text);
  EXPECT_EQ(num(call("FIELDGET", 2)), 42);
  EXPECT_EQ(call("FIELDGET", 3).as_date(), Date::from_ymd(2024, 2, 29));
  EXPECT_EQ(num(call("RECSIZE")), 314);
}

TEST_F(ForeignDbfTest, DecimalByteOfACharacterFieldStaysIgnoredWhenTheWideReadingDoesNotFit) {
  // A stray decimal byte on a C44 in a record that the plain reading fills.
  std::string rec = " " + std::string(44, 'b') + right("7", 5);
  dir.write("stray.dbf", foreign_table({{"NAME", 'C', 0x2C, 0x01}, {"QTY", 'N', 5, 0}}, {rec}, 50));
  ASSERT_TRUE(log(call("DBUSEAREA", true, Value(), "stray")));
  EXPECT_EQ(str(call("FIELDGET", 1)), std::string(44, 'b'));
  EXPECT_EQ(num(call("FIELDGET", 2)), 7);
}

TEST_F(ForeignDbfTest, WideNumbersHighByteNamesAndLineFeedEndedDescriptorsAreRead) {
  // N31.15 and N24.15 as GIS tools write them; a name in code page 1252
  // ("PREÇO", C7 in it), a repeated name and one with a hyphen.
  const std::string rec = " " + right("12345.678901234567890", 31) + right("-0.5", 24) + "ab" + "cd" + "ef" + "US";
  const std::vector<Desc> fields = {{"AREA", 'N', 31, 15}, {"DELTA", 'F', 24, 15}, {"PRE\xC7O", 'C', 2, 0},
                                    {"NAME", 'C', 2, 0},   {"NAME", 'C', 2, 0},    {"ISO3166-1", 'C', 2, 0}};
  for (char end : {'\x0D', '\x0A'}) {
    SCOPED_TRACE(static_cast<int>(end));
    call("DBCLOSEALL");
    dir.write("wide.dbf", foreign_table(fields, {rec}, static_cast<int>(rec.size()), end));
    errors().clear();
    ASSERT_TRUE(log(call("DBUSEAREA", true, Value(), "wide")));
    ASSERT_EQ(errors().count(), 0u);
    EXPECT_NEAR(call("FIELDGET", 1).as_num(), 12345.678901234567890, 1e-11);
    EXPECT_EQ(call("FIELDGET", 1).width(), 31);
    EXPECT_DOUBLE_EQ(call("FIELDGET", 2).as_num(), -0.5);
    EXPECT_EQ(str(call("FIELDNAME", 3)), "PRE\xC7O");
    EXPECT_EQ(num(call("FIELDPOS", "pre\xC7o")), 3);
    EXPECT_EQ(str(call("FIELDGET", 3)), "ab");
    EXPECT_EQ(str(call("FIELDNAME", 5)), "NAME");
    EXPECT_EQ(str(call("FIELDGET", 5)), "ef");
    EXPECT_EQ(str(call("FIELDNAME", 6)), "ISO3166-1");
    EXPECT_EQ(str(call("FIELDGET", 6)), "US");
  }
}

TEST_F(ForeignDbfTest, OtherFieldTypesKeepTheirRefusal) {
  for (char type : {'I', 'Y', 'T', 'B', 'O', '@', '+', 'G', 'P', 'V', '0'}) {
    SCOPED_TRACE(type);
    call("DBCLOSEALL");
    dir.write("other.dbf", foreign_table({{"ID", 'C', 2, 0}, {"X", type, 4, 0}}, {" ab1234"}, 7));
    errors().clear();
    EXPECT_FALSE(log(call("DBUSEAREA", true, Value(), "other")));
    EXPECT_EQ(errors().last_gen(), gen::unsupported);
    EXPECT_NE(str(get(errors().last(), "description")).find(std::string("'") + type + "'"), std::string::npos);
  }
}

}  // namespace
}  // namespace cvn
