// Carrying a field from record bytes to record bytes (field_put_from) against
// the long way, FieldPut of the value FieldGet reads, on ordinary and odd bytes;
// a number the long way would change keeps its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/tables/work_areas.h"
#include "tests/platform/tables/tables_fixture.h"

namespace cvn::testing {
namespace {

class FieldCopyTest : public TablesTest {};

struct Bytes {
  const char* n;  // N 8.2
  const char* i;  // N 5
  const char* d;  // D
  char l;         // L
  const char* c;  // C 4
};

// Raw contents as a foreign writer may leave them: canonical numbers and dates,
// leading zeros and plus signs, negative zero, impossible dates, NULs, junk.
const Bytes kCases[] = {
    {"    1.50", "   12", "20240229", 'T', "abcd"}, {"   -0.00", "  -0 ", "20230229", 't', "a   "},
    {"  012.50", "  007", "00000101", 'Y', "    "}, {"     abc", "    0", "2023 101", 'y', "\0x\0 "},
    {"   1.2.3", "  -0 ", "        ", 'F', "ab\0\0"}, {"        ", "     ", "19991231", '?', "1234"},
    {"  -12.50", "99999", "99991231", ' ', "a\"b,"}, {"   +1.00", "   1 ", "20231301", 'N', "    "},
    {"     1.5", " 1 2 ", "abcdefgh", '\0', "zz  "},  {"\0\0\0\0\0\0\0\0", "  +5 ", "20230100", '1', "q   "},
    {"      .5", "-1234", "00010101", 'n', "   q"},   {"   -0.01", "12.  ", "10000101", 'T', "x   "},
    {"99999.99", "  1.5", "20230132", 'F', "yy  "},   {" 1234567", "    x", "2023013 ", 'T', "ab  "},
    {"-    1.5", "  -  ", "20000229", 'F', "    "},   {"  1e+2  ", "00000", "21000229", 'T', "-   "},
};

void fill(tables::WorkArea& a, const Bytes& b) {
  const auto& f = a.table->fields();
  char* r = a.buf.data();
  std::memcpy(r + f[0].offset, b.n, 8);
  std::memcpy(r + f[1].offset, b.i, 5);
  std::memcpy(r + f[2].offset, b.d, 8);
  r[f[3].offset] = b.l;
  std::memcpy(r + f[4].offset, b.c, 4);
}

TEST_F(FieldCopyTest, BytesCarriedOverEqualTheValueWrittenBack) {
  const Value source = structure({field("N", "N", 8, 2), field("I", "N", 5), field("D", "D", 8), field("L", "L", 1),
                                  field("C", "C", 4)});
  // The same structure, and one whose widths and decimals differ (the value way).
  const Value narrow = structure({field("N", "N", 6, 1), field("I", "N", 6, 1), field("D", "D", 8),
                                  field("L", "L", 1), field("C", "C", 2)});
  call("DBCREATE", "src", source);
  call("DBCREATE", "same", source);
  call("DBCREATE", "narrow", narrow);
  call("DBUSEAREA", true, Value(), "src");
  call("DBAPPEND");
  tables::WorkArea& s = tables::current_area();
  for (const char* target : {"same", "narrow"}) {
    call("DBUSEAREA", true, Value(), target);
    tables::WorkArea& t = tables::current_area();
    for (size_t k = 0; k < std::size(kCases); ++k) {
      SCOPED_TRACE(std::string(target) + " case " + std::to_string(k));
      fill(s, kCases[k]);
      const int fields = t.field_count();

      call("DBAPPEND");
      errors().clear();
      size_t value_errors = 0;
      int value_gen = 0;
      for (int p = 1; p <= fields; ++p) {
        const tables::FieldDef& from = s.table->fields()[static_cast<size_t>(p) - 1];
        const tables::FieldDef& to = t.table->fields()[static_cast<size_t>(p) - 1];
        const Value v = tables::decode_field(from, s.buf.data());
        const size_t before = errors().count();
        tables::field_put(t, p, v, "FIELDPUT");
        // A number of the same definition that the value way would change or
        // refuse keeps its bytes instead.
        const bool changed = errors().count() > before || tables::decode_field(to, t.buf.data()).as_num() != v.as_num();
        if (from.type == 'N' && to.size == from.size && to.dec == from.dec && changed) {
          std::memcpy(t.buf.data() + to.offset, s.buf.data() + from.offset, static_cast<size_t>(to.size));
          errors().clear();
        } else if (errors().count() > before) {
          ++value_errors;
          value_gen = errors().last_gen();
        }
      }
      const std::string by_value(t.buf.begin(), t.buf.end());

      call("DBAPPEND");
      errors().clear();
      for (int p = 1; p <= fields; ++p)
        tables::field_put_from(t, p, s.table->fields()[static_cast<size_t>(p) - 1], s.buf.data(), "FIELDPUT");
      EXPECT_EQ(std::string(t.buf.begin(), t.buf.end()), by_value);
      EXPECT_EQ(errors().count(), value_errors);
      if (value_errors) {
        EXPECT_EQ(errors().last_gen(), value_gen);
      }
      EXPECT_TRUE(t.dirty);
    }
    call("DBCLOSEAREA");
  }
}

TEST_F(FieldCopyTest, ARecordThatTakesNoValuesStaysAsItIs) {
  const Value s1 = structure({field("C", "C", 4), field("L", "L", 1)});
  call("DBCREATE", "src", s1);
  call("DBCREATE", "dst", s1);
  call("DBUSEAREA", true, Value(), "dst");
  call("DBAPPEND");
  call("DBCLOSEAREA");
  call("DBUSEAREA", true, Value(), "src");
  call("DBAPPEND");
  tables::WorkArea& s = tables::current_area();
  std::memcpy(s.buf.data() + 1, "abcdT", 5);
  // Read-only: FieldPut's error; at the phantom record: nothing at all.
  call("DBUSEAREA", true, Value(), "dst", Value(), false, true);
  tables::WorkArea& t = tables::current_area();
  errors().clear();
  EXPECT_FALSE(tables::field_put_from(t, 1, s.table->fields()[0], s.buf.data(), "FIELDPUT"));
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::readonly);
  EXPECT_EQ(std::string(t.buf.begin(), t.buf.end()), std::string(6, ' '));
  call("DBCLOSEAREA");
  call("DBUSEAREA", true, Value(), "dst");
  call("DBSKIP");
  tables::WorkArea& w = tables::current_area();
  ASSERT_TRUE(w.eof);
  errors().clear();
  EXPECT_FALSE(tables::field_put_from(w, 2, s.table->fields()[1], s.buf.data(), "FIELDPUT"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(std::string(w.buf.begin(), w.buf.end()), std::string(6, ' '));
}

}  // namespace
}  // namespace cvn::testing
