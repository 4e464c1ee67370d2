// DBF and DBT files: the bytes we write, round trips of every field type with
// deleted marks and memos, and what corrupt or truncated files do.
#include <fstream>
#include <map>

#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Assembles four bytes, least significant first. The cast through unsigned char matters: a byte of
// 0x80 or more in a signed char would otherwise sign-extend and set every higher bit. All four
// bytes from at onward must exist in s.
uint32_t le32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
uint32_t le16(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

// Every test builds on the same small table. Its record is 36 bytes: mark at 0, NAME at 1, AGE at
// 11, BORN at 17, OK at 25 and NOTES at 26. The literal offsets in the tests follow from this, so
// a change to people() means recomputing them.
class DbfTest : public TablesTest {
 protected:
  Value people() {
    return structure({field("NAME", "C", 10), field("AGE", "N", 6, 2), field("BORN", "D", 8), field("OK", "L", 1),
                      field("NOTES", "M", 10)});
  }
  // Three records; the second deleted; memos of one and two blocks.
  void make_people() {
    ASSERT_TRUE(log(call("DBCREATE", "people", people())));
    call("DBUSEAREA", true, Value(), "people");
    ASSERT_TRUE(log(call("USED")));
    struct Row { const char* name; double age; Value born; bool ok; std::string notes; };
    // The rows cover the edges: a name with quotes, a name longer than its ten bytes, a negative
    // number and a zero, an empty date, and memos that are short, longer than one 512-byte block,
    // and empty.
    const Row rows[] = {{"Ann", 31.5, D(1990, 2, 28), true, "short"},
                        {"Bob \"B\"", -2.25, Value::date(Date{}), false, std::string(700, 'x') + "end"},
                        {"Carla-Long-Name", 0, D(2000, 12, 31), true, ""}};
    for (const Row& r : rows) {
      call("DBAPPEND");
      call("FIELDPUT", 1, r.name);
      call("FIELDPUT", 2, Value::number(r.age, 2));
      call("FIELDPUT", 3, r.born);
      call("FIELDPUT", 4, r.ok);
      call("FIELDPUT", 5, r.notes);
    }
    // The mark is set only after all rows exist, so record 2 keeps its contents and merely changes
    // its first byte.
    call("DBGOTO", 2);
    call("DBDELETE");
    // Closing comes before any test reads the files from disk, so buffered records and memo data
    // have to be written out by then.
    call("DBCLOSEAREA");
    ASSERT_EQ(errors().count(), 0u);
  }
};

TEST_F(DbfTest, HeaderDescriptorsRecordsAndEndMarkAreTheVersionThreeLayout) {
  make_people();
  std::string f = dir.read("people.dbf");
  ASSERT_GE(f.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(f[0]), 0x83);  // with memo
  EXPECT_EQ(le32(f, 4), 3u);
  // 32 header bytes, five descriptors of 32 and the end mark give 193, which is also where record
  // 1 starts.
  EXPECT_EQ(le16(f, 8), 32u + 32 * 5 + 1);
  EXPECT_EQ(le16(f, 10), 1u + 10 + 6 + 8 + 1 + 10);
  // Three records of 36 bytes follow the 193 header bytes, and one end-of-file byte closes the
  // file: 302 in all.
  EXPECT_EQ(f.size(), 193u + 3 * 36 + 1);
  EXPECT_EQ(f.back(), '\x1A');
  EXPECT_EQ(f[192], '\x0D');
  // Descriptor of AGE: name NUL-padded, type, length, decimals.
  std::string d = f.substr(64, 32);
  // The explicit length 4 keeps the NUL in the expected string; built from the literal alone it
  // would stop after "AGE".
  EXPECT_EQ(d.substr(0, 4), std::string("AGE\0", 4));
  EXPECT_EQ(d[11], 'N');
  EXPECT_EQ(d[16], 6);
  EXPECT_EQ(d[17], 2);
  // Records: deleted mark, fields at their widths.
  std::string r1 = f.substr(193, 36), r2 = f.substr(193 + 36, 36);
  // The first 26 bytes are everything before the memo pointer: mark 1, name 10, number 6
  // right-aligned with two decimals, date 8 as year, month, day, and logical 1.
  EXPECT_EQ(r1.substr(0, 26), " Ann        31.5019900228T");
  // An empty date is stored as eight blanks, which is why a gap separates the number from the F.
  EXPECT_EQ(r2.substr(0, 26), "*Bob \"B\"    -2.25        F");
  // The memo field holds a block number as right-aligned text, not the memo itself.
  EXPECT_EQ(r1.substr(26), "         1");
  EXPECT_EQ(r2.substr(26), "         2");
  std::string m = dir.read("people.dbt");
  // The first four bytes of the memo file name the next free block. The long memo has 703
  // characters plus two end marks, 705 bytes, hence two blocks; the empty memo of record 3 takes
  // none.
  EXPECT_EQ(le32(m, 0), 4u);  // block 1 "short", blocks 2-3 the long memo
  EXPECT_EQ(m[16], 3);
  EXPECT_EQ(m.substr(512, 7), "short\x1A\x1A");
  // The last block is filled up to its full 512 bytes, so the size is a whole number of blocks,
  // header block included.
  EXPECT_EQ(m.size(), 4u * 512);
}

TEST_F(DbfTest, EveryTypeRoundTripsWithDeletedMarks) {
  make_people();
  // The table was created as "people"; upper case and a written-out extension must lead to the
  // same file.
  call("DBUSEAREA", true, Value(), "PEOPLE.DBF");
  EXPECT_EQ(num(call("LASTREC")), 3);
  EXPECT_EQ(num(call("RECNO")), 1);
  EXPECT_EQ(str(call("FIELDGET", 1)), "Ann       ");
  Value age = call("FIELDGET", 2);
  EXPECT_DOUBLE_EQ(age.as_num(), 31.5);
  // Width and decimals come from the field definition, so 31.5 still reports 6 and 2.
  EXPECT_EQ(age.width(), 6);
  EXPECT_EQ(age.decimals(), 2);
  EXPECT_EQ(call("FIELDGET", 3).as_date(), Date::from_ymd(1990, 2, 28));
  EXPECT_TRUE(log(call("FIELDGET", 4)));
  EXPECT_EQ(str(call("FIELDGET", 5)), "short");
  EXPECT_FALSE(log(call("DELETED")));
  call("DBSKIP");
  EXPECT_TRUE(log(call("DELETED")));
  EXPECT_EQ(str(call("FIELDGET", 1)), "Bob \"B\"   ");
  EXPECT_DOUBLE_EQ(call("FIELDGET", 2).as_num(), -2.25);
  EXPECT_TRUE(call("FIELDGET", 3).as_date().empty());
  EXPECT_FALSE(log(call("FIELDGET", 4)));
  EXPECT_EQ(str(call("FIELDGET", 5)), std::string(700, 'x') + "end");
  call("DBSKIP");
  EXPECT_EQ(str(call("FIELDGET", 1)), "Carla-Long");  // cut to the width
  Value zero = call("FIELDGET", 2);
  EXPECT_EQ(zero.as_num(), 0);
  EXPECT_EQ(zero.decimals(), 2);
  EXPECT_EQ(str(call("FIELDGET", 5)), "");
  EXPECT_EQ(errors().count(), 0u);
}

// The two writes take different paths. "tiny" with its end marks needs 6 bytes and stays in block
// 1. The 1500 characters need 1502 bytes, three blocks where the old memo had two, so they go to
// blocks 4 to 6 and the next free block becomes 7.
TEST_F(DbfTest, MemoRewrittenInPlaceOrMovedAndRecallClearsTheMark) {
  make_people();
  call("DBUSEAREA", true, Value(), "people");
  call("FIELDPUT", 5, "tiny");                 // fits the old block
  call("DBSKIP");
  call("DBRECALL");
  call("FIELDPUT", 5, std::string(1500, 'y'));  // needs more blocks than it had
  call("DBCLOSEAREA");
  std::string m = dir.read("people.dbt");
  EXPECT_EQ(m.substr(512, 6), "tiny\x1A\x1A");
  EXPECT_EQ(le32(m, 0), 4u + 3);
  // Reopening proves that record 2 was saved with the pointer to its new blocks and without its
  // mark, not just that the memo file grew.
  call("DBUSEAREA", true, Value(), "people");
  EXPECT_EQ(str(call("FIELDGET", 5)), "tiny");
  call("DBSKIP");
  EXPECT_FALSE(log(call("DELETED")));
  EXPECT_EQ(str(call("FIELDGET", 5)), std::string(1500, 'y'));
  EXPECT_EQ(errors().count(), 0u);
}

// Moving through the table and reading fields, memos included, must not count as a change. The
// whole file is compared, so a touched header byte would fail too.
TEST_F(DbfTest, UnchangedTableIsNotRewritten) {
  make_people();
  std::string before = dir.read("people.dbf");
  call("DBUSEAREA", true, Value(), "people");
  while (!log(call("EOF"))) {
    for (int i = 1; i <= 5; ++i) call("FIELDGET", i);
    call("DBSKIP");
  }
  call("DBCLOSEAREA");
  EXPECT_EQ(dir.read("people.dbf"), before);
}

TEST_F(DbfTest, ReadsInEveryPatternSeeTheLatestRecords) {
  // Enough records for many read-ahead windows and pages of the read cache.
  constexpr int64_t kCount = 5000;
  ASSERT_TRUE(log(call("DBCREATE", "many", structure({field("N", "N", 6), field("C", "C", 10)}))));
  call("DBUSEAREA", true, Value(), "many");
  for (int64_t i = 1; i <= kCount; ++i) {
    call("DBAPPEND");
    call("FIELDPUT", 1, i);
  }
  call("DBCLOSEAREA");
  call("DBUSEAREA", true, Value(), "many");
  std::map<int64_t, int64_t> changed;  // record -> the value written into it
  // Field N holds the record's own number unless changed has an entry, so a record served from the
  // wrong place or from stale bytes shows up as a wrong number.
  auto expect_at = [&](int64_t r) {
    ASSERT_EQ(num(call("RECNO")), r);
    auto it = changed.find(r);
    EXPECT_EQ(num(call("FIELDGET", 1)), it == changed.end() ? r : it->second) << "record " << r;
  };
  // Both ends are visited, in either direction. The break comes before the skip, so a walk never
  // steps past its last record into end or beginning of file.
  auto walk = [&](int64_t from, int64_t to) {
    call("DBGOTO", from);
    for (int64_t r = from;; r += from < to ? 1 : -1) {
      expect_at(r);
      if (r == to) break;
      call("DBSKIP", from < to ? 1 : -1);
    }
  };
  walk(1, kCount);
  walk(kCount, 1);
  // A fixed seed makes the jumps the same on every run, so a failure can be repeated.
  uint64_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits are used because the low bits of such a generator repeat after short cycles.
    // The remainder plus one gives 1 to 5000, the valid record numbers.
    const int64_t r = static_cast<int64_t>((x >> 33) % kCount) + 1;
    call("DBGOTO", r);
    expect_at(r);
    // The check above runs before the write, so a record hit again is first compared with its
    // earlier change. Values down to -5000 take five characters and fit N 6.
    if (i % 7 == 0) {  // written through and kept where it was read before
      changed[r] = -r;
      call("FIELDPUT", 1, -r);
    }
  }
  // Walks of up to 301 records start 251 apart, so neighbours overlap by 50 and begin at ever
  // different positions; std::min stops the last at record 5000.
  for (int64_t r = 1; r <= kCount; r += 251) walk(r, std::min(kCount, r + 300));
  walk(kCount, 1);
  // Appended records wait in the append buffer and read back from it.
  for (int64_t i = kCount + 1; i <= kCount + 3; ++i) {
    call("DBAPPEND");
    call("FIELDPUT", 1, i);
  }
  // These walks cross from appended records to those already in the file and back, so both sources
  // must join without a gap.
  walk(kCount + 3, kCount - 500);
  walk(kCount - 500, kCount + 3);
  call("DBCLOSEAREA");
  EXPECT_EQ(errors().count(), 0u);
}

// One broken file per row: what is wrong, the bytes, and the error it gives.
struct Broken {
  const char* what;
  std::function<void(std::string&)> damage;
  int gen_code;
};

TEST_F(DbfTest, CorruptFilesRaiseAClearErrorAndAreNeverWritten) {
  make_people();
  const std::string good = dir.read("people.dbf");
  // Offsets follow the sound file of 302 bytes: descriptors start at 32, 64, 96 and so on, with
  // type at 11, length at 16 and decimals at 17. A count of 50, for example, would need 193 + 50 *
  // 36 = 1993 bytes.
  const Broken cases[] = {
      {"truncated header", [](std::string& f) { f.resize(20); }, gen::corruption},
      {"truncated descriptors", [](std::string& f) { f.resize(100); }, gen::corruption},
      {"header length beyond the file", [](std::string& f) { f[8] = '\xFF', f[9] = '\x7F'; }, gen::corruption},
      {"header length too small", [](std::string& f) { f[8] = 10, f[9] = 0; }, gen::corruption},
      {"record count beyond the file", [](std::string& f) { f[4] = 50; }, gen::corruption},
      {"huge record count", [](std::string& f) { f[4] = f[5] = f[6] = f[7] = '\xFF'; }, gen::corruption},
      {"records cut off", [](std::string& f) { f.resize(193 + 36 + 10); }, gen::corruption},
      {"record length too short for the fields", [](std::string& f) { f[10] = 20; }, gen::corruption},
      {"character field of length 0", [](std::string& f) { f[32 + 16] = 0; }, gen::corruption},
      {"date of length 5", [](std::string& f) { f[32 * 3 + 16] = 5; }, gen::corruption},
      {"decimals beyond the length", [](std::string& f) { f[64 + 17] = 9; }, gen::corruption},
      {"empty field name", [](std::string& f) { f[32] = 0; }, gen::corruption},
      {"control character in a name", [](std::string& f) { f[33] = '\x01'; }, gen::corruption},
      {"no descriptor end mark", [](std::string& f) { f[192] = 'X'; }, gen::corruption},
      {"not a table", [](std::string& f) { f[0] = 0x02; }, gen::corruption},
      {"unknown field type", [](std::string& f) { f[32 + 11] = 'Q'; }, gen::unsupported},
      {"empty file", [](std::string& f) { f.clear(); }, gen::corruption},
  };
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.what);
    // Each case damages a fresh copy, so faults do not add up from row to row.
    std::string bytes = good;
    b.damage(bytes);
    dir.write("broken.dbf", bytes);
    // A sound memo file goes with every broken table, so a missing memo cannot be the cause of the
    // refusal.
    dir.write("broken.dbt", dir.read("people.dbt"));
    errors().clear();
    Value ok = call("DBUSEAREA", true, Value(), "broken");
    EXPECT_FALSE(log(ok));
    EXPECT_FALSE(log(call("USED")));
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), b.gen_code);
    EXPECT_NE(str(get(errors().last(), "filename")).find("broken.dbf"), std::string::npos);
    // The refused file must keep its damaged bytes exactly; opening may not repair it.
    EXPECT_EQ(dir.read("broken.dbf"), bytes);
  }
}

TEST_F(DbfTest, MemoBlockBeyondTheFileReadsAsEmptyWithAnError) {
  make_people();
  std::string f = dir.read("people.dbf");
  // Record 1's memo pointer becomes block 9999.
  f.replace(193 + 26, 10, "      9999");
  dir.write("people.dbf", f);
  call("DBUSEAREA", true, Value(), "people");
  EXPECT_EQ(str(call("FIELDGET", 1)), "Ann       ");
  // The table opens and its other fields read normally; the bad pointer matters only when the memo
  // is fetched, and the error then names the memo file.
  EXPECT_EQ(str(call("FIELDGET", 5)), "");
  EXPECT_EQ(errors().last_gen(), gen::corruption);
  EXPECT_NE(str(get(errors().last(), "filename")).find("people.dbt"), std::string::npos);
  call("DBSKIP");
  errors().clear();
  EXPECT_EQ(str(call("FIELDGET", 5)).size(), 703u);  // the sound records still read
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(DbfTest, MissingMemoFileIsAnOpenError) {
  make_people();
  std::remove(path("people.dbt").c_str());
  EXPECT_FALSE(log(call("DBUSEAREA", true, Value(), "people")));
  // A missing memo file is reported as an open error, not as corruption, and leaves no table in
  // use.
  EXPECT_EQ(errors().last_gen(), gen::open);
  EXPECT_FALSE(log(call("USED")));
}

TEST_F(DbfTest, ForeignHeaderWithReservedBytesAndVersionFourMemo) {
  // A header 64 bytes longer than needed, records after it, and a version-4 memo
  // file with 64-byte blocks whose blocks carry their length.
  std::string h(32, '\0');
  h[0] = '\x8B';
  h[1] = 120, h[2] = 1, h[3] = 2;
  h[4] = 2;
  int header_len = 32 + 2 * 32 + 1 + 64;
  // 161 does not fit a signed char but does fit one byte, so the high byte stays 0 and the reader
  // must take the low byte as unsigned.
  h[8] = static_cast<char>(header_len), h[9] = 0;
  h[10] = 1 + 4 + 10, h[11] = 0;
  std::string d1(32, '\0'), d2(32, '\0');
  d1.replace(0, 2, "ID"), d1[11] = 'C', d1[16] = 4;
  d2.replace(0, 4, "TEXT"), d2[11] = 'M', d2[16] = 10;
  std::string file = h + d1 + d2 + "\x0D" + std::string(64, '\0');
  file += " AB01         1";
  // Blanks in place of a block number mean no memo, which must read as empty without an error.
  file += "*CD02          ";
  file += "\x1A";
  std::string memo(64, '\0');
  memo[0] = 2;
  memo[20] = 64;
  // The stored length 13 counts the eight bytes before the text as well: 8 + 5 for "hello".
  // Explicit string lengths keep the NUL bytes in the literals.
  memo += std::string("\xFF\xFF\x08\x00", 4) + std::string("\x0D\x00\x00\x00", 4) + "hello";
  memo.resize(128, '\0');
  dir.write("foreign.dbf", file);
  // The memo name differs from the table's in case and must still be found.
  dir.write("FOREIGN.DBT", memo);
  call("DBUSEAREA", true, Value(), "foreign");
  ASSERT_TRUE(log(call("USED")));
  EXPECT_EQ(str(call("FIELDGET", 1)), "AB01");
  EXPECT_EQ(str(call("FIELDGET", 2)), "hello");
  call("DBSKIP");
  EXPECT_TRUE(log(call("DELETED")));
  EXPECT_EQ(str(call("FIELDGET", 2)), "");
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn
