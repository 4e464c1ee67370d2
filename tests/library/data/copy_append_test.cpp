// COPY TO and APPEND FROM: tables, SDF and delimited text both ways, the engine
// choice and its items, field pairing, the missing SDF source, and what a failing
// or refused copy leaves behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/format.h"
#include "platform/runtime/macro.h"
#include "platform/tables/faults.h"
#include "tests/library/data/data_fixture.h"
#include "tests/platform/tables/foreign_table.h"
#include "tests/support/shell.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// The memo sits second on purpose: text engines give it no column, so AMT, DAY and OK show whether
// the fields after it keep their places. An SDF line of this structure is 8 + 7 + 8 + 1 = 24
// characters long, and the literals in the tests below are laid out to those widths.
Value src_structure() {
  return structure({field("NAME", "C", 8), field("NOTE", "M", 10), field("AMT", "N", 7, 2), field("DAY", "D", 8),
                    field("OK", "L", 1)});
}

// Cuts at CR LF pairs. A closing CR LF adds no empty last entry, while a tail without one becomes
// an entry of its own: "a\r\nb" gives {"a", "b"} and "a\r\n" gives {"a"}. Tests rely on this when
// they count lines, so an end mark has to be cut off before the call.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Gives each test the SRC table open in area 1, wrappers that pass the long argument lists of the
// copy commands, and one check that a command has put the engine and the areas back. Tests copy
// out of SRC or append into a further area made by target(), then read the result either as raw
// bytes or through open_records().
class CopyAppendTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Area 1: SRC, five records, the third deleted.
    make_table("src", src_structure(),
               {{S("Ann"), S("first memo"), Value::number(12.5, 2), D(2021, 3, 4), L(true)},
                {S("Bob"), S("second"), Value::number(-3.25, 2), D(1999, 12, 31), L(false)},
                {S("Cy"), S("third"), N(0), Value::date(Date{}), L(true)},
                {S("Dee"), S(""), N(100), D(2000, 1, 1), L(false)},
                {S("Eve"), S("fifth"), Value::number(7.75, 2), D(2022, 2, 2), L(true)}});
    // The mark on the third record has to reach the file before the table is closed and opened
    // again, hence the commit. Tests use this record to tell which kinds of copy carry the mark
    // along.
    call("DBGOTO", 3);
    call("DBDELETE");
    call("DBCOMMIT");
    // Shared, so that APPEND FROM can read it while it is open here.
    call("DBCLOSEAREA");
    // The false reuses the current area, so SRC stays in area 1, as expect_left_as_before()
    // requires. The final true opens it shared.
    call("DBUSEAREA", false, "DBFNTX", "src", NIL(), true);
    // Tests compare the error count with exact numbers, so anything noted during the set-up is
    // dropped here.
    errors().clear();
  }

  // The five NIL arguments hold the places of FOR, WHILE, NEXT, RECORD and REST, in that order.
  // Tests that need one of them call _DBEXPORT themselves.
  static Value copy_to(const Value& file, const Value& names = {}, const Value& dbe = {}, const Value& delim = {}) {
    return call("_DBEXPORT", file, names, NIL(), NIL(), NIL(), NIL(), NIL(), dbe, delim);
  }
  static Value append_from(const Value& file, const Value& names = {}, const Value& dbe = {},
                           const Value& delim = {}) {
    return call("_DBIMPORT", file, names, NIL(), NIL(), NIL(), NIL(), NIL(), dbe, delim);
  }

  // An item of an engine's component 1, read with that engine as the default.
  static Value item(const char* engine, int n) {
    // DBESETDEFAULT answers the engine it replaces, and DBEINFO works on the default engine. The
    // switch therefore has to be undone before returning, or the check of the default in
    // expect_left_as_before() would see the engine asked about here.
    const Value previous = call("DBESETDEFAULT", engine);
    const Value v = call("DBEINFO", 1, n);
    call("DBESETDEFAULT", previous);
    return v;
  }
  // The third argument turns the DBEINFO read into a write. The value outlives the call, so a test
  // that changes an item has to set it back itself.
  static void set_item(const char* engine, int n, const Value& v) {
    const Value previous = call("DBESETDEFAULT", engine);
    call("DBEINFO", 1, n, v);
    call("DBESETDEFAULT", previous);
  }

  // The engine and the areas as every command must leave them.
  void expect_left_as_before(const std::vector<int64_t>& areas = {1}) {
    // Call this while area 1 is current and before opening the result of a copy, since
    // open_records() selects a new area. A test that holds more tables open passes their area
    // numbers. Item 1008 of DELDBE is not checked here because an import leaves it changed.
    EXPECT_EQ(call("DBESETDEFAULT").as_str(), "DBFNTX");
    EXPECT_EQ(text(item("DELDBE", 1003)), ",");
    EXPECT_EQ(text(item("DELDBE", 1005)), "\"");
    EXPECT_EQ(item("DELDBE", 1001).as_int(), 3);
    EXPECT_FALSE(item("SDFDBE", 1004).as_log());
    EXPECT_EQ(call("SELECT").as_int(), 1);
    EXPECT_EQ(open_areas(), areas);
  }

  // Opens a table in a new area and answers its records; the area stays current.
  std::vector<std::vector<Value>> open_records(const std::string& file, std::vector<bool>* deleted = nullptr) {
    // The true asks for a new area, which is what keeps SRC open in area 1 while the copy is read.
    call("DBUSEAREA", true, "DBFNTX", file);
    return records(deleted);
  }

  // A new empty table of that structure, current in a new area.
  int target(const std::string& file, const Value& fields) { return make_table(file, fields, {}); }

  // The texts keep the blanks that fill the field, so expected values have to be written to full
  // width, such as "Ann" followed by five blanks for NAME.
  std::vector<std::string> first_fields_as_text(const std::vector<std::vector<Value>>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.empty() ? "" : text(r[0]));
    return out;
  }
};

// Reads the source before the copy, so that the comparison is with what SRC held at the start. The
// memo text and the deleted mark are part of it, which the text engines tested below do not carry
// over.
TEST_F(CopyAppendTest, CopyToATableTakesEveryFieldInOrderWithDeletedMarks) {
  const std::vector<std::vector<Value>> source = records();
  call("DBGOTOP");
  copy_to(S("dst"));
  EXPECT_EQ(errors().count(), 0u);
  expect_left_as_before();

  std::vector<bool> deleted;
  const auto copied = open_records("dst", &deleted);
  EXPECT_EQ(names(), (std::vector<std::string>{"NAME", "NOTE", "AMT", "DAY", "OK"}));
  const Value want_value = src_structure(), got_value = call("DBSTRUCT");
  const auto& want = want_value.as_array()->items;
  const auto& got = got_value.as_array()->items;
  ASSERT_EQ(got.size(), want.size());
  // Compares the first four entries of each definition: name, type, length and decimals.
  for (size_t i = 0; i < got.size(); ++i)
    for (size_t k = 0; k < 4; ++k)
      EXPECT_TRUE(got[i].as_array()->items[k].identical(want[i].as_array()->items[k])) << i << "/" << k;
  ASSERT_EQ(copied.size(), 5u);
  for (size_t r = 0; r < copied.size(); ++r)
    for (size_t f = 0; f < copied[r].size(); ++f)
      EXPECT_TRUE(copied[r][f].identical(source[r][f])) << "record " << r + 1 << " field " << f + 1;
  EXPECT_EQ(deleted, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(CopyAppendTest, ATableThatOpensIsCopiedWhateverTheRulesForNewTablesSay) {
  // N31.15, N20.18, C300, a repeated name and one with a hyphen, which DbCreate
  // refuses for a new table, and a number in exponent notation.
  const std::string rec = " " + right("12345.678901234567890", 31) + right("0.123456789012345678", 20) +
                          std::string(299, 'x') + "!" + "ab" + "cd" + "US" + right("1.3945052E+02", 13);
  // The descriptor has one byte for the length, so the character field of 300 puts the low byte in
  // the length and the high byte in the decimals: 0x2C + 0x01 * 256 = 44 + 256 = 300. One record
  // is 1 + 31 + 20 + 300 + 2 + 2 + 2 + 13 = 372 bytes less one, that is 371, counting the leading
  // deleted mark.
  dir.write("gis.dbf", foreign_table({{"AREA", 'N', 31, 15},
                                      {"SHARE", 'N', 20, 18},
                                      {"BODY", 'C', 0x2C, 0x01},
                                      {"NAME", 'C', 2, 0},
                                      {"NAME", 'C', 2, 0},
                                      {"ISO3166-1", 'C', 2, 0},
                                      {"LENGTH", 'N', 13, 3}},
                                     {rec, rec}, static_cast<int>(rec.size())));
  // Proves the premise of the test: the N31.15 field that is copied below is refused when a new
  // table asks for it. Whatever error that raised is dropped before the copies are counted.
  EXPECT_FALSE(call("DBCREATE", "fresh", structure({field("AREA", "N", 31, 15)})).as_log());
  errors().clear();
  call("DBUSEAREA", true, "DBFNTX", "gis", "GIS");
  const int source_area = static_cast<int>(call("SELECT").as_int());
  const Value source_structure = call("DBSTRUCT");
  const std::vector<std::vector<Value>> source = records();
  ASSERT_EQ(source.size(), 2u);
  // The text 1.3945052E+02 stands for 139.45052, which has five decimals although the field
  // declares three. The read must not round it to the declared decimals.
  EXPECT_NEAR(source[0][6].as_num(), 139.45052, 1e-12);

  struct Target {
    const char* file;
    const char* dbe;
    const char* ext;
  };
  // The copy command gets the short names SDF and DEL, while opening the result below uses the
  // full names SDFDBE and DELDBE, which is why the engine name is put together separately.
  for (const Target& t : {Target{"copy", "DBFNTX", "dbf"}, Target{"copy", "SDF", "txt"}, Target{"copy", "DEL", "txt"}}) {
    SCOPED_TRACE(t.dbe);
    call("DBSELECTAREA", source_area);
    call("DBGOTOP");
    errors().clear();
    copy_to(S(t.file), NIL(), S(t.dbe));
    EXPECT_EQ(errors().count(), 0u);
    const std::string engine = std::string(t.dbe) + (std::string(t.dbe) == "DBFNTX" ? "" : "DBE");
    ASSERT_TRUE(call("DBUSEAREA", true, engine, std::string(t.file) + "." + t.ext, "CPY").as_log());
    const Value got_structure = call("DBSTRUCT");
    // A text file holds no field definitions in its lines, yet SDF and DEL copies opened again in
    // this process are expected to report the structure of the source, repeated and hyphenated
    // names included.
    EXPECT_EQ(display_text(got_structure), display_text(source_structure));
    const std::vector<std::vector<Value>> copied = records();
    ASSERT_EQ(copied.size(), source.size());
    for (size_t r = 0; r < copied.size(); ++r)
      for (size_t f = 0; f < copied[r].size(); ++f) {
        // Numbers go through text and back, so they are compared within a tolerance; other types
        // are compared by their text. The braces keep the else below tied to this if, whatever the
        // macro expands to.
        if (source[r][f].is_num()) { EXPECT_NEAR(copied[r][f].as_num(), source[r][f].as_num(), 1e-12) << f; }
        else EXPECT_EQ(text(copied[r][f]), text(source[r][f])) << f;
      }
    call("DBCLOSEAREA");
    // The SDF and DEL passes both write copy.txt, so each pass removes its file before the next
    // one begins.
    std::remove((dir / (std::string(t.file) + "." + t.ext)).c_str());
  }
  // The table copy carries the definitions over byte for byte.
  call("DBSELECTAREA", source_area);
  copy_to(S("again"), NIL(), S("DBFNTX"));
  // In a DBF the field descriptors start at byte 32 and take 32 bytes each, so seven fields fill
  // bytes 32 to 255. Comparing this range leaves out the header's first 32 bytes, with the date
  // and the record count.
  EXPECT_EQ(dir.read("again.dbf").substr(32, 7 * 32), dir.read("gis.dbf").substr(32, 7 * 32));
}

// The list mixes upper and lower case. The new table takes its names in the spelling of the
// source's fields and its order from the list, while the caller's array keeps its own spelling, so
// the command may not normalise the names in place.
TEST_F(CopyAppendTest, CopyToWithAFieldListFollowsTheListAndLeavesItAlone) {
  const Value list = Value::array({S("ok"), S("AMT"), S("Name")});
  copy_to(S("dst"), list);
  EXPECT_EQ(errors().count(), 0u);
  ASSERT_EQ(list.len(), 3u);
  EXPECT_EQ(text(list.as_array()->items[0]), "ok");
  EXPECT_EQ(text(list.as_array()->items[2]), "Name");

  const auto copied = open_records("dst");
  EXPECT_EQ(names(), (std::vector<std::string>{"OK", "AMT", "NAME"}));
  const Value st = call("DBSTRUCT");
  // In a definition, entry 2 is the length and entry 3 the decimals. AMT has to keep 7 and 2
  // although it moved from third to second place.
  EXPECT_EQ(st.as_array()->items[1].as_array()->items[2].as_int(), 7);
  EXPECT_EQ(st.as_array()->items[1].as_array()->items[3].as_int(), 2);
  ASSERT_EQ(copied.size(), 5u);
  EXPECT_TRUE(copied[1][0].identical(L(false)));
  EXPECT_DOUBLE_EQ(copied[1][1].as_num(), -3.25);
  EXPECT_EQ(text(copied[4][2]), "Eve     ");
}

TEST_F(CopyAppendTest, ANameThatIsNoFieldIsAnErrorAndNothingIsCreated) {
  // The error block breaks: nothing is created.
  const Outcome out = guarded(break_block(), [] { return copy_to(S("dst"), Value::array({S("NAME"), S("NOPE")})); });
  EXPECT_TRUE(out.broke);
  EXPECT_FALSE(file_exists(dir / "dst.dbf"));
  expect_left_as_before();
  // The error block goes on: still nothing is created. The error names the value.
  copy_to(S("dst"), Value::array({S("NAME"), N(5)}));
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::arg_value);
  EXPECT_EQ(text(get(errors().last(), "description")), "not a field of the current work area: 5");
  EXPECT_FALSE(file_exists(dir / "dst.dbf"));
  expect_left_as_before();
}

TEST_F(CopyAppendTest, CopyToSdfLeavesOutTheMemoAndWritesEveryRecordAndTheEndMark) {
  // The lines show three edge cases. The memo takes no columns, a zero amount is written as "
  // 0.00", and Cy's empty date becomes eight blanks so that OK stays in the last column. Cy is the
  // deleted record and still gets a line, without a sign of its mark.
  copy_to(S("out"), NIL(), S("SDF"));
  EXPECT_EQ(errors().count(), 0u);
  expect_left_as_before();
  const std::string written = dir.read("out.txt");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\x1A');
  // The end mark is cut off first, because split_lines() would answer it as a sixth entry.
  EXPECT_EQ(split_lines(written.substr(0, written.size() - 1)),
            (std::vector<std::string>{"Ann       12.5020210304T", "Bob       -3.2519991231F",
                                      "Cy         0.00        T", "Dee      100.0020000101F",
                                      "Eve        7.7520220202T"}));
}

TEST_F(CopyAppendTest, CopyToDelimitedWithEachKindOfDelimiterArgument) {
  struct Case {
    Value engine;
    Value delimiter;
    const char* first;
    const char* third;
  };
  // An empty text and a value that is not text count as no delimiter, which leaves the double
  // quote in force. A text with the word blank in it, in either case, drops the quotes and also
  // makes the separator a blank. An empty date then shows as two blanks in a row, as in "Cy 0.00
  // T".
  const Case cases[] = {
      {S("DELDBE"), NIL(), "\"Ann\",12.50,20210304,T", "\"Cy\",0.00,,T"},
      {S("del"), S(""), "\"Ann\",12.50,20210304,T", "\"Cy\",0.00,,T"},
      {S("DELDBE"), S("'"), "'Ann',12.50,20210304,T", "'Cy',0.00,,T"},
      {S("DELDBE"), S("blank"), "Ann 12.50 20210304 T", "Cy 0.00  T"},
      {S("DELDBE"), S("with BLANKS please"), "Ann 12.50 20210304 T", "Cy 0.00  T"},
      {S("DelDbe"), N(7), "\"Ann\",12.50,20210304,T", "\"Cy\",0.00,,T"},
  };
  int n = 0;
  for (const Case& k : cases) {
    const std::string file = "d" + std::to_string(++n);
    SCOPED_TRACE(file);
    copy_to(S(file), NIL(), k.engine, k.delimiter);
    EXPECT_EQ(errors().count(), 0u);
    expect_left_as_before();
    const std::vector<std::string> lines = split_lines(dir.read(file + ".txt"));
    ASSERT_EQ(lines.size(), 5u) << "a deleted record is written as a line too";
    EXPECT_EQ(lines[0], k.first);
    EXPECT_EQ(lines[2], k.third);
  }
}

// The FOR block is the hook into the running copy: it is evaluated during the record step, when
// the copy's engine and its separator are in force. From there it starts a second thread and looks
// at the same settings through that thread's eyes.
TEST_F(CopyAppendTest, TheEngineOfACopyIsItsOwnThreadsOnly) {
  // While a delimited copy runs, another thread creates a table with the default
  // engine: it gets a DBF and the usual items, not the copy's delimited engine.
  const Value other = send(call("THREAD"), "new");
  Value seen_default, seen_separator, created;
  bool once = false;
  const Value condition = make_block([&](Call&) {
    // The block runs for each record tried, but the second thread is started for the first one
    // alone. Later records just pass.
    if (once) return L(true);
    once = true;
    EXPECT_EQ(call("DBESETDEFAULT").as_str(), "DELDBE");  // the copy's, in its own thread
    EXPECT_TRUE(send(other, "start", make_block([&](Call&) {
                       seen_default = call("DBESETDEFAULT");
                       // item() switches the default engine of the second thread to DELDBE and
                       // back while the copy is under way. If the default were shared, this would
                       // also disturb the copy, which the check of out.txt would show.
                       seen_separator = item("DELDBE", 1003);
                       created = call("DBCREATE", "other", structure({field("X", "C", 3)}));
                       return Value();
                     })).as_log());
    // Waits for the second thread before the copy goes on. The results are locals of the test,
    // written on that thread and read after the copy, so the thread must have finished with them
    // by then.
    EXPECT_TRUE(send(other, "synchronize", 0).as_log());
    return L(true);
  });
  const Value pairs = Value::array({Value::array({N(1003), S(";")})});
  call("DBEXPORT", S("out"), NIL(), condition, NIL(), NIL(), NIL(), NIL(), S("DELDBE"), pairs);
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(seen_default.as_str(), "DBFNTX");
  EXPECT_EQ(text(seen_separator), ",");
  EXPECT_TRUE(created.as_log());
  // 0x03 is the first byte of a DBF without a memo.
  EXPECT_EQ(dir.read("other.dbf").substr(0, 1), "\x03") << "a DBF, not a delimited file";
  EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
  EXPECT_EQ(split_lines(dir.read("out.txt"))[0], "\"Ann\";12.50;20210304;T");
  expect_left_as_before();
}

TEST_F(CopyAppendTest, AnEmbeddedDelimiterIsDoubled) {
  call("DBGOTOP");
  // The name has seven characters and fits the field of eight. It contains both kinds of quote, so
  // that each copy below shows one doubled and the other left as it is: with the single quote in
  // force, O"Ne'il becomes 'O"Ne''il'.
  call("FIELDPUT", 1, "O\"Ne'il");
  call("DBCOMMIT");
  copy_to(S("q1"), NIL(), S("DELDBE"));
  copy_to(S("q2"), NIL(), S("DELDBE"), S("'"));
  EXPECT_EQ(split_lines(dir.read("q1.txt"))[0], "\"O\"\"Ne'il\",12.50,20210304,T");
  EXPECT_EQ(split_lines(dir.read("q2.txt"))[0], "'O\"Ne''il',12.50,20210304,T");
}

TEST_F(CopyAppendTest, AnEngineNamedInPartOrNotYetLoaded) {
  copy_to(S("part1"), NIL(), S("sdf"));
  EXPECT_EQ(split_lines(dir.read("part1.txt"))[0], "Ann       12.5020210304T");
  copy_to(S("part2"), NIL(), S("ntx"));  // the first unflagged engine with NTX in its name: DBFNTX
  EXPECT_TRUE(file_exists(dir / "part2.dbf"));
  EXPECT_EQ(errors().count(), 0u);
  expect_left_as_before();

  // With the engine unloaded, the copy has to load it by its full name before it can write. The
  // list is then searched for the entry.
  ASSERT_TRUE(call("DBEUNLOAD", "SDFDBE").as_log());
  copy_to(S("part3"), NIL(), S("sdfdbe"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(split_lines(dir.read("part3.txt"))[0], "Ann       12.5020210304T");
  bool listed = false;
  const Value engines = call("DBELIST");
  // An entry holds the name and a flag. The variable turns true when SDFDBE is found with the flag
  // false, and stays false both when the engine is not listed and when its flag is set.
  for (const Value& e : engines.as_array()->items)
    if (text(e.as_array()->items[0]) == "SDFDBE") listed = !e.as_array()->items[1].as_log();
  EXPECT_TRUE(listed) << "loaded again with the flag .F.";
}

TEST_F(CopyAppendTest, AnEmptyOrUnknownEngineNameCostsOneErrorAndCreatesNothing) {
  // An empty name is not the same as no name. NIL lets the copy use the table engine, as the plain
  // copies above do, while "" must be refused like an unknown name. Each name is tried in both
  // forms of the command, with the errors cleared in between so that each call is seen to raise
  // one.
  for (const char* name : {"", "NOSUCHDBE"}) {
    SCOPED_TRACE(name);
    errors().clear();
    copy_to(S("none"), NIL(), S(name));
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_FALSE(file_exists(dir / "none.dbf"));
    EXPECT_FALSE(file_exists(dir / "none.txt"));
    expect_left_as_before();
    errors().clear();
    call("DBEXPORT", "none", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), name);
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_FALSE(file_exists(dir / "none.dbf"));
    expect_left_as_before();
  }
}

TEST_F(CopyAppendTest, InfoPairsAreRestoredAndHoldTheValuesTheCopyUsed) {
  // DBEXPORT takes its settings as pairs of item number and value. After the call the caller's
  // array must hold the values the copy ran with, not the ones that were put back into the engine.
  const Value info = Value::array({Value::array({N(1003), S(";")}), Value::array({N(1005), S("'")}),
                                   Value::array({N(1001), N(3)})});
  call("DBEXPORT", "semi", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "DELDBE", info);
  EXPECT_EQ(errors().count(), 0u);
  expect_left_as_before();
  EXPECT_EQ(split_lines(dir.read("semi.txt"))[0], "'Ann';12.50;20210304;T");
  const auto& pairs = info.as_array()->items;
  EXPECT_EQ(text(pairs[0].as_array()->items[1]), ";");
  EXPECT_EQ(text(pairs[1].as_array()->items[1]), "'");
  EXPECT_EQ(pairs[2].as_array()->items[1].as_int(), 3);

  // An item named twice: the last value is used, the first one comes back.
  const Value twice = Value::array({Value::array({N(1003), S(";")}), Value::array({N(1003), S("|")}),
                                    Value::array({N(1005), NIL()})});
  call("DBEXPORT", "twice", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "DELDBE", twice);
  expect_left_as_before();
  EXPECT_EQ(split_lines(dir.read("twice.txt"))[0], "\"Ann\"|12.50|20210304|T");
  EXPECT_EQ(text(twice.as_array()->items[0].as_array()->items[1]), ";");
  EXPECT_EQ(text(twice.as_array()->items[1].as_array()->items[1]), "|");
  EXPECT_EQ(text(twice.as_array()->items[2].as_array()->items[1]), "\"") << "a NIL value reads the item";
}

TEST_F(CopyAppendTest, AppendFromATablePairsByNameAndSkipsOtherTypes) {
  // NAME, NOTE and OK match the source in name and type. AMT matches in name but is C here and N
  // in SRC, so it is left blank and not converted, and EXTRA has no partner. One shared name is
  // enough to keep the pairing by name, so EXTRA does not take the field at its position.
  target("tgt", structure({field("NAME", "C", 8), field("AMT", "C", 7), field("EXTRA", "C", 5), field("NOTE", "M", 10),
                           field("OK", "L", 1)}));
  append_from(S("src"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(call("SELECT").as_int(), 2);
  EXPECT_EQ(open_areas(), (std::vector<int64_t>{1, 2}));
  std::vector<bool> deleted;
  const auto rows = records(&deleted);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(first_fields_as_text(rows), (std::vector<std::string>{"Ann     ", "Bob     ", "Cy      ", "Dee     ",
                                                                  "Eve     "}));
  EXPECT_EQ(text(rows[0][1]), "       ") << "AMT is N in the source";
  EXPECT_EQ(text(rows[0][2]), "     ");
  EXPECT_EQ(text(rows[0][3]), "first memo");
  EXPECT_TRUE(rows[1][4].identical(L(false)));
  EXPECT_TRUE(rows[4][4].identical(L(true)));
  EXPECT_EQ(deleted, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(CopyAppendTest, WithoutASharedNameFieldsPairByPositionAndType) {
  // None of these names occurs in SRC, which switches the pairing to positions. Field 4 differs in
  // type and is skipped, and field 5 must still receive OK.
  target("pos", structure({field("F1", "C", 8), field("F2", "M", 10), field("F3", "N", 7, 2), field("F4", "C", 8),
                           field("F5", "L", 1)}));
  append_from(S("src"));
  EXPECT_EQ(errors().count(), 0u);
  const auto rows = records();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(text(rows[1][0]), "Bob     ");
  EXPECT_EQ(text(rows[1][1]), "second");
  EXPECT_DOUBLE_EQ(rows[1][2].as_num(), -3.25);
  EXPECT_EQ(text(rows[1][3]), "        ") << "DAY is D, F4 is C: skipped without moving the others";
  EXPECT_TRUE(rows[0][4].identical(L(true)));
}

TEST_F(CopyAppendTest, AFieldListCopiesOnlyListedFieldsOfBothFiles) {
  target("tgt", structure({field("NAME", "C", 8), field("AMT", "N", 7, 2), field("OK", "L", 1)}));
  // A name that neither table has is passed over without an error here, unlike in a copy to a
  // file, where it stops the command. The case of the names does not matter.
  const Value list = Value::array({S("AMT"), S("NOPE"), S("name")});
  append_from(S("src"), list);
  EXPECT_EQ(list.len(), 3u);
  const auto rows = records();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(text(rows[3][0]), "Dee     ");
  EXPECT_DOUBLE_EQ(rows[3][1].as_num(), 100);
  // Ann's OK is true in the source, so a false here shows that the field was left blank.
  EXPECT_TRUE(rows[0][2].identical(L(false))) << "OK is not listed";
}

TEST_F(CopyAppendTest, AListedFieldWithoutASharedNamePairsWithTheTargetFieldAtItsPosition) {
  target("tgt", structure({field("T1", "C", 8), field("T2", "C", 5), field("T3", "N", 7, 2)}));
  // The position that counts is the one in the source table, not the one in the list. AMT is first
  // in the list but third in SRC; taken by list position it would meet T1, which is C, and be
  // skipped.
  append_from(S("src"), Value::array({S("AMT")}));
  const auto rows = records();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 12.5) << "source AMT (field 3) goes into target field 3";
  EXPECT_EQ(text(rows[0][0]), "        ");
}

TEST_F(CopyAppendTest, AppendFromSdfSlicesByTheTargetsWidths) {
  target("tgt", src_structure());
  // The slices are 8, 7, 8 and 1 characters wide, with none for the memo. "Gus" plus five blanks,
  // then "   1.25", 20200229 and T make up the first line. Reading stops at the end mark, so the
  // line after it must not become a fourth record.
  dir.write("in.txt",
            "Gus        1.2520200229T\r\n"
            "Hal     \r\n"
            "Ida       -0.5019000101F\r\n"
            "\x1A\r\n"
            "Never     9.0020000101T\r\n");
  append_from(S("in"), NIL(), S("SDF"));
  EXPECT_EQ(errors().count(), 0u);
  std::vector<bool> deleted;
  const auto rows = records(&deleted);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(text(rows[0][0]), "Gus     ");
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 1.25);
  EXPECT_TRUE(rows[0][3].identical(D(2020, 2, 29)));
  EXPECT_TRUE(rows[0][4].identical(L(true)));
  EXPECT_EQ(text(rows[1][0]), "Hal     ");
  EXPECT_TRUE(rows[1][3].as_date().empty()) << "a short line leaves the rest blank";
  EXPECT_DOUBLE_EQ(rows[2][2].as_num(), -0.5);
  EXPECT_EQ(text(rows[2][1]), "");
  EXPECT_EQ(deleted, (std::vector<bool>(3, false)));
}

// An SDF line has no place for the deleted mark or the memo, so Cy comes back as a live record and
// the notes come back empty. The other fields must survive the trip.
TEST_F(CopyAppendTest, SdfBothWaysGivesTheRecordsBackWithoutDeletedMarks) {
  copy_to(S("round"), NIL(), S("SDF"));
  target("back", src_structure());
  append_from(S("round"), NIL(), S("SDF"));
  EXPECT_EQ(errors().count(), 0u);
  std::vector<bool> deleted;
  const auto rows = records(&deleted);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(first_fields_as_text(rows), (std::vector<std::string>{"Ann     ", "Bob     ", "Cy      ", "Dee     ",
                                                                  "Eve     "}));
  EXPECT_DOUBLE_EQ(rows[1][2].as_num(), -3.25);
  EXPECT_TRUE(rows[4][3].identical(D(2022, 2, 2)));
  EXPECT_EQ(text(rows[0][1]), "");
  EXPECT_EQ(deleted, (std::vector<bool>(5, false)));
}

TEST_F(CopyAppendTest, AMissingSdfSourceIsCreatedEmptyOnlyByTheCommandForm) {
  target("tgt", src_structure());
  // _DBIMPORT, the command form, makes the missing file and then appends nothing from it, without
  // an error. The DBIMPORT function further down must raise an open error, create no file and
  // leave no extra area behind.
  append_from(S("missing"), NIL(), S("SDF"));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(file_exists(dir / "missing.txt"));
  EXPECT_EQ(call("LASTREC").as_int(), 0);
  EXPECT_EQ(open_areas(), (std::vector<int64_t>{1, 2}));

  call("DBIMPORT", "absent", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "SDFDBE");
  EXPECT_FALSE(file_exists(dir / "absent.txt"));
  EXPECT_EQ(errors().last_gen(), gen::open);
  EXPECT_EQ(call("SELECT").as_int(), 2);
  EXPECT_EQ(open_areas(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(call("DBESETDEFAULT").as_str(), "DBFNTX");
}

TEST_F(CopyAppendTest, TheMissingSourceTestNeverCreatesOverAnExistingFile) {
  struct Case {
    const char* on_disk;
    const char* named;
  };
  // Creating an empty source over one of these files would destroy its content. In the third case
  // a search for the last dot in the whole path would take ".d/rows" for an extension, and .txt
  // would not be added.
  const Case cases[] = {
      {"ROWS.TXT", "rows"},          // found without regard to case
      {"rows.sdf", "rows.sdf"},      // an extension of its own
      {"sub.d/rows.txt", "sub.d/rows"},  // a dot in a directory name
      {"Mixed.Txt", "mixed.txt"},
  };
  const std::string content = "Kay       2.0020010101T\r\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.named);
    dir.write(k.on_disk, content);
    call("DBSELECTAREA", 1);
    // The place of the case in the array gives each pass its own target table, t0 to t3, so that
    // one record is the right count each time.
    target(std::string("t") + std::to_string(&k - cases), src_structure());
    append_from(S(k.named), NIL(), S("SDF"));
    EXPECT_EQ(errors().count(), 0u);
    EXPECT_EQ(dir.read(k.on_disk), content);
    EXPECT_EQ(call("LASTREC").as_int(), 1);
    call("DBCLOSEAREA");
  }
}

TEST_F(CopyAppendTest, ADelimitedRoundTripKeepsEveryColumnInPlaceAroundAMemo) {
  copy_to(S("round"), NIL(), S("DELDBE"));
  EXPECT_EQ(split_lines(dir.read("round.txt"))[1], "\"Bob\",-3.25,19991231,F");
  // A file this process did not create: the target's fields, the memo without a column.
  dir.write("hand.txt", "\"Lu\",4.50,20100509,T\r\n\"Mo, Jr\",-1.00,,F\r\n");
  target("back", src_structure());
  append_from(S("hand"), NIL(), S("DELDBE"));
  EXPECT_EQ(errors().count(), 0u);
  // The item holds the type letters of the target's fields in order: NAME C, NOTE M, AMT N, DAY D
  // and OK L.
  EXPECT_EQ(text(item("DELDBE", 1008)), "CMNDL") << "set for the import, kept afterwards";
  const auto rows = records();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(text(rows[0][0]), "Lu      ");
  EXPECT_EQ(text(rows[0][1]), "");
  EXPECT_DOUBLE_EQ(rows[0][2].as_num(), 4.5);
  EXPECT_TRUE(rows[0][3].identical(D(2010, 5, 9)));
  EXPECT_TRUE(rows[0][4].identical(L(true)));
  EXPECT_EQ(text(rows[1][0]), "Mo, Jr  ");
  EXPECT_DOUBLE_EQ(rows[1][2].as_num(), -1);
  EXPECT_TRUE(rows[1][4].identical(L(false)));

  append_from(S("round"), NIL(), S("DELDBE"));
  const auto all = records();
  // The two records from hand.txt are followed by the five from round.txt, so index 3 is the
  // second line of round.txt, Bob.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(text(all[3][0]), "Bob     ");
  EXPECT_DOUBLE_EQ(all[3][2].as_num(), -3.25);
  EXPECT_TRUE(all[3][3].identical(D(1999, 12, 31)));
}

TEST_F(CopyAppendTest, AppendFromDelimitedWithBlankOrWithTheSeparatorInForce) {
  target("tgt", structure({field("NAME", "C", 8), field("AMT", "N", 7, 2), field("DAY", "D", 8), field("OK", "L", 1)}));
  // The second line has several blanks between its values. With the blank as separator such a run
  // must count as one, or AMT, DAY and OK would slip to later columns.
  dir.write("b.txt", "Nia 3.50 20200101 T\r\nOz   -2.00   19990909   F\r\n");
  append_from(S("b"), NIL(), S("DELDBE"), S("Blank"));
  dir.write("semi.txt", "\"Pat\";8.25;20110203;T\r\n");
  // The import is given no separator of its own, so it has to read with the one set here and leave
  // it in force. The test puts the comma back itself afterwards.
  set_item("DELDBE", 1003, S(";"));
  append_from(S("semi"), NIL(), S("DELDBE"));
  EXPECT_EQ(text(item("DELDBE", 1003)), ";") << "the import keeps the separator in force";
  set_item("DELDBE", 1003, S(","));
  EXPECT_EQ(errors().count(), 0u);
  const auto rows = records();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(text(rows[0][0]), "Nia     ");
  EXPECT_DOUBLE_EQ(rows[0][1].as_num(), 3.5);
  EXPECT_EQ(text(rows[1][0]), "Oz      ");
  EXPECT_TRUE(rows[1][2].identical(D(1999, 9, 9)));
  EXPECT_EQ(text(rows[2][0]), "Pat     ");
  EXPECT_DOUBLE_EQ(rows[2][1].as_num(), 8.25);
  EXPECT_TRUE(rows[2][3].identical(L(true)));
}

TEST_F(CopyAppendTest, ScopeAndConditionsReachDbEvalUnchanged) {
  // The block reads AMT through FIELD, that is from the current area, so the source has to be the
  // current area whenever the copy evaluates it.
  const Value positive = compile_block("{|| FIELD->AMT > 0}");
  struct Case {
    const char* file;
    Value for_block, while_block, next, record, rest;
    int64_t start;
    std::vector<std::string> names;
  };
  // The WHILE case stops at the first failure: Ann's 12.5 passes, Bob's -3.25 ends the copy, and
  // Dee and Eve are not reached. FOR goes on past Bob and Cy, whose 0 is not above 0. NEXT 2
  // counts from record 2, RECORD 4 ignores the start at 1, and REST begins at record 4. Cy is
  // deleted but still copied while the setting for deleted records is off.
  const std::vector<Case> cases = {
      {"for", positive, NIL(), NIL(), NIL(), NIL(), 1, {"Ann     ", "Dee     ", "Eve     "}},
      {"while", NIL(), positive, NIL(), NIL(), NIL(), 1, {"Ann     "}},
      {"next", NIL(), NIL(), N(2), NIL(), NIL(), 2, {"Bob     ", "Cy      "}},
      {"record", NIL(), NIL(), NIL(), N(4), NIL(), 1, {"Dee     "}},
      {"rest", NIL(), NIL(), NIL(), NIL(), L(true), 4, {"Dee     ", "Eve     "}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    call("DBSELECTAREA", 1);
    call("DBGOTO", k.start);
    call("_DBEXPORT", k.file, NIL(), k.for_block, k.while_block, k.next, k.record, k.rest);
    EXPECT_EQ(errors().count(), 0u);
    expect_left_as_before();
    EXPECT_EQ(first_fields_as_text(open_records(k.file)), k.names);
    // Closed in each pass, because expect_left_as_before() expects area 1 to be the one open area
    // on the next.
    call("DBCLOSEAREA");
  }
}

TEST_F(CopyAppendTest, SetDeletedLeavesDeletedRecordsOut) {
  set_setting(set_id::deleted, L(true));
  copy_to(S("live"));
  // Must be off before the copy is read. Otherwise a deleted record that had been copied with its
  // mark would be hidden by the same setting, and the test would pass without proving anything.
  set_setting(set_id::deleted, L(false));
  EXPECT_EQ(first_fields_as_text(open_records("live")),
            (std::vector<std::string>{"Ann     ", "Bob     ", "Dee     ", "Eve     "}));
}

TEST_F(CopyAppendTest, CopyToAnOpenTableIsRefusedAndDestroysNothing) {
  make_table("other", structure({field("X", "C", 3)}), {{S("abc")}});
  call("DBSELECTAREA", 1);
  // The first name is the table being copied, the second is a table in another area, spelled in
  // capitals and with its extension. Both have to be recognised as open before the target is
  // created, because creating it would empty the file.
  for (const char* name : {"src", "OTHER.DBF"}) {
    SCOPED_TRACE(name);
    errors().clear();
    copy_to(S(name));
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::create);
    expect_left_as_before({1, 2});
  }
  EXPECT_EQ(call("LASTREC").as_int(), 5);
  call("DBSELECTAREA", 2);
  EXPECT_EQ(call("LASTREC").as_int(), 1);
  EXPECT_EQ(text(call("FIELDGET", 1)), "abc");
}

TEST_F(CopyAppendTest, AppendFromATablesOwnFileIsRefused) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    call("DBSELECTAREA", 1);
    call("DBCLOSEAREA");
    // Opens SRC again in area 1, shared or exclusive by turn.
    call("DBUSEAREA", false, "DBFNTX", "src", NIL(), shared);
    errors().clear();
    append_from(S("src"));
    // Shared, the file opens a second time and the command refuses it; exclusive,
    // the open itself is refused.
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::open);
    EXPECT_EQ(text(get(errors().last(), "operation")), shared ? "DBIMPORT" : "DBUSEAREA");
    EXPECT_EQ(text(get(errors().last(), "filename")), dir / "src.dbf");
    EXPECT_EQ(call("LASTREC").as_int(), 5);
    expect_left_as_before();
  }
}

// How a copy can fail part-way.
enum class Failure { create_target, open_source, for_block };

TEST_F(CopyAppendTest, AFailingCopyLeavesTheEngineAndAreasAsTheyWereWhenTheErrorBlockBreaks) {
  dir.write("in.txt", "\"Ann\",1.00,20200101,T\r\n\"Bob\",2.00,20200101,T\r\n\"Cy\",3.00,20200101,T\r\n");
  // A FOR block that raises a runtime error at its third record.
  auto counter = std::make_shared<int>(0);
  // The counter is held by the block and by the test, so the test can set it back to zero for each
  // case. Two records pass and the third raises, which is why the checks below expect two records
  // in the target. Under break_block() control does not come back from raise().
  const Value third_fails = make_block([counter](Call&) -> Value {
    if (++*counter == 3) {
      raise(err::arg_value, {.operation = "TESTFOR"});
    }
    return Value::logical(true);
  });
  struct Case {
    const char* what;
    bool import;
    Failure failure;
  };
  const Case cases[] = {
      {"export, create fails", false, Failure::create_target},
      {"export, record step fails", false, Failure::for_block},
      {"import, open fails", true, Failure::open_source},
      {"import, record step fails", true, Failure::for_block},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    *counter = 0;
    // Drops a fault armed by an earlier case, so that each case fails at its own step.
    tables::clear_faults();
    if (k.failure == Failure::create_target) tables::inject_fault(tables::Fault::create, "out");
    if (k.failure == Failure::open_source) tables::inject_fault(tables::Fault::open, "in");
    if (k.import) {
      target("tgt", structure({field("NAME", "C", 8), field("AMT", "N", 7, 2)}));
      call("DBSELECTAREA", 1);
    }
    const Value for_block = k.failure == Failure::for_block ? third_fails : Value();
    const Outcome out = guarded(break_block(), [&] {
      if (k.import) {
        call("DBSELECTAREA", 2);
        // The delimiter passed differs from the default, so there is a changed item to put back
        // after the break. It is not the quote used in in.txt, which does not matter here, since
        // the test counts records and does not read them.
        return call("_DBIMPORT", "in", NIL(), for_block, NIL(), NIL(), NIL(), NIL(), "DELDBE", "'");
      }
      return call("_DBEXPORT", "out", NIL(), for_block, NIL(), NIL(), NIL(), NIL(), "DELDBE", "blank");
    });
    EXPECT_TRUE(out.broke);
    // guarded() runs the copy under its own breaking error block, so nothing arrives in the
    // fixture's list of errors.
    EXPECT_EQ(errors().count(), 0u);
    if (k.import) {
      EXPECT_EQ(call("SELECT").as_int(), 2);
      EXPECT_EQ(call("LASTREC").as_int(), k.failure == Failure::for_block ? 2 : 0);
      // The target is closed and area 1 selected by the test, because the command must leave the
      // area that was current when it started, here 2.
      call("DBCLOSEAREA");
      call("DBSELECTAREA", 1);
    } else if (k.failure == Failure::for_block) {
      EXPECT_EQ(split_lines(dir.read("out.txt")).size(), 2u) << "the new file is closed with what it got";
    } else {
      EXPECT_FALSE(file_exists(dir / "out.txt"));
    }
    expect_left_as_before();
  }
}

TEST_F(CopyAppendTest, ACopyWhoseTargetCannotBeCreatedStopsWhenTheErrorBlockGoesOn) {
  tables::inject_fault(tables::Fault::create, "out");
  // The error block of the fixture returns instead of breaking, so control comes back into the
  // command after the failed create. It must end there with the one error and not go on to write
  // records.
  copy_to(S("out"), NIL(), S("DELDBE"), S("'"));
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::create);
  EXPECT_FALSE(file_exists(dir / "out.txt"));
  expect_left_as_before();
}

TEST_F(CopyAppendTest, CommandsWithoutATableInUseRaiseOnce) {
  // Selects an area without a table. The count rises to one and then to two, so each command
  // raises a single error.
  call("DBSELECTAREA", 5);
  copy_to(S("x"));
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_table);
  append_from(S("src"));
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_EQ(errors().last_gen(), gen::no_table);
  EXPECT_FALSE(file_exists(dir / "x.dbf"));
  EXPECT_EQ(call("SELECT").as_int(), 5);
}

// Files may not grow beyond `bytes` while it lives: writes past it fail as on a
// full disk (EFBIG instead of the signal).
class FileSizeLimit {
 public:
  // The limit holds for the whole process, not for one file, so an object of this class should
  // live just for the writes under test. The signal is ignored before the limit is lowered, since
  // its default action ends the process. The soft limit alone is changed, which lets the
  // destructor raise it again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit now = old_;
    now.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so that no write can meet it while the signal has its old
    // handling.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, previous_);
  }
  // A copy would restore the limit and the signal handling a second time, perhaps while the first
  // object is still meant to hold them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t previous_ = SIG_DFL;
};

// Adds the table BIG, large enough to run into the file size limit, and checks that look at a DBF
// from outside the library: the raw header and, where it is installed, the dbfread module for
// Python.
class FailingCopyTest : public CopyAppendTest {
 protected:
  void SetUp() override {
    CopyAppendTest::SetUp();
    // The module is optional. Without it the tests still run and check the header alone.
    have_dbfread_ = std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
    // BIG: 2000 records of 33 bytes, about 66 KB.
    make_table("big", structure({field("NAME", "C", 24), field("AMT", "N", 8, 2)}), {}, "BIG");
    for (int i = 1; i <= 2000; ++i) {
      call("DBAPPEND");
      call("FIELDPUT", 1, "row " + std::to_string(i));
      call("FIELDPUT", 2, Value::number(i / 4.0, 2));
    }
    call("DBCLOSEAREA");
    call("DBUSEAREA", true, "DBFNTX", "big", "BIG", true);  // shared: APPEND FROM reads it too
    big_ = static_cast<int>(call("SELECT").as_int());
    errors().clear();
  }

  // Records as dbfread counts them (live and deleted), -1 without it.
  int dbfread_count(const std::string& file) {
    // dbfread lists live and deleted records apart, so the two lengths are added to match the
    // count in the header. Error text is mixed into the output, but the output is converted just
    // when the exit status is 0.
    int status = 0;
    const std::string out = run_shell("/usr/bin/python3 -c \"import dbfread; t = dbfread.DBF('" + (dir / file) +
                                          "'); print(len(list(t)) + len(list(t.deleted)))\" 2>&1",
                                      &status);
    return status == 0 ? std::stoi(out) : -1;
  }
  // The header's count, and whether the end mark stands right after the last counted record.
  static std::pair<uint32_t, bool> header_count(const std::string& bytes) {
    // The cast stops a byte above 0x7F from being extended with its sign. A count of 2000 is
    // 0x07D0, stored as D0 07 00 00: 208 + 7 * 256 = 2000. The text must have at least 12 bytes.
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    const uint32_t n = b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24;
    // Bytes 8 and 9 hold the header length, 10 and 11 the record length. With a header of 97
    // bytes, records of 33 and a count of 3, the end mark is looked for at offset 97 + 3 * 33 =
    // 196. Bytes beyond it are not looked at.
    const size_t end = (b(8) | b(9) << 8) + size_t{n} * (b(10) | b(11) << 8);
    return {n, end < bytes.size() && bytes[end] == '\x1A'};
  }
  // dbfread, the header and a fresh open of the file agree on its records.
  void expect_consistent(const std::string& file, int64_t at_least) {
    SCOPED_TRACE(file);
    // The end mark shows that the counted records are really there, and the lower bound that
    // records counted earlier were not lost.
    const auto [n, marked] = header_count(dir.read(file));
    EXPECT_TRUE(marked);
    EXPECT_GE(n, at_least);
    if (have_dbfread_) { EXPECT_EQ(dbfread_count(file), static_cast<int>(n)); }
  }

  bool have_dbfread_ = false;
  int big_ = 0;
};

TEST_F(FailingCopyTest, ACopyToAFullDiskIsReportedAndLeavesNoHalfTarget) {
  for (const char* engine : {"DBFNTX", "DELDBE", "SDFDBE"}) {
    SCOPED_TRACE(engine);
    call("DBSELECTAREA", big_);
    call("DBGOTOP");
    errors().clear();
    {
      // 16 KB is too little for each of the three engines: the table needs about 66 KB, the SDF
      // file 2000 * 34 = 68000 bytes, and the delimited one more than 32 KB. The inner block lifts
      // the limit before the checks run.
      const FileSizeLimit limit(16 << 10);
      copy_to(S("full"), NIL(), S(engine));
    }
    EXPECT_GE(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::write);
    EXPECT_NE(get(errors().last(), "filename").as_str().find("full"), std::string::npos);
    // A target that could not be written is removed. This differs from a copy stopped by its FOR
    // block, which keeps the records written so far.
    EXPECT_FALSE(file_exists(dir / "full.dbf"));
    EXPECT_FALSE(file_exists(dir / "full.txt"));
    EXPECT_EQ(call("SELECT").as_int(), big_);
    EXPECT_EQ(call("LASTREC").as_int(), 2000);
  }
}

TEST_F(FailingCopyTest, AnAppendToAFullDiskKeepsTheTableConsistentAtEveryStep) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    call("DBCREATE", "tgt", structure({field("NAME", "C", 24), field("AMT", "N", 8, 2)}));
    call("DBUSEAREA", true, "DBFNTX", "tgt", "TGT", shared);
    // Three records are added and committed before the limit applies, so they must survive
    // whatever happens to the append.
    for (int i = 0; i < 3; ++i) call("DBAPPEND");
    call("DBCOMMIT");
    errors().clear();
    {
      const FileSizeLimit limit(16 << 10);
      append_from(S("big"));
      // Written through (shared) the append fails part-way; buffered, at the commit.
      call("DBCOMMIT");
      EXPECT_GE(errors().count(), 1u);
      EXPECT_EQ(errors().last_gen(), gen::write);
      expect_consistent("tgt.dbf", 3);
      // Closed under the limit on purpose: closing may write as well, and the file has to be whole
      // afterwards without the space it wanted. The second check follows once the limit is gone.
      call("DBCLOSEAREA");
    }
    expect_consistent("tgt.dbf", 3);
    const uint32_t n = header_count(dir.read("tgt.dbf")).first;
    call("DBUSEAREA", true, "DBFNTX", "tgt", "TGT");
    EXPECT_EQ(call("LASTREC").as_int(), n);
    call("DBGOBOTTOM");
    // The three blank records come first, so record n holds row n - 3 of BIG. If 493 records were
    // kept, the last would be "row 490" and 24 - 4 - 3 = 17 blanks.
    if (n > 3) { EXPECT_EQ(call("FIELDGET", 1).as_str(), "row " + std::to_string(n - 3) + std::string(24 - 4 - std::to_string(n - 3).size(), ' ')); }
    call("DBCLOSEAREA");
    std::remove((dir / "tgt.dbf").c_str());
  }
}

TEST_F(FailingCopyTest, AKillBetweenWritingRecordsAndCountingThemLosesOnlyThoseRecords) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    call("DBCREATE", "tgt", structure({field("NAME", "C", 24), field("AMT", "N", 8, 2)}));
    // The table is opened in the child alone, so the parent holds no handle or buffer for it and
    // later reads just what reached the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The process dies the moment the count cannot be written.
      set_error_block(make_block([](Call&) -> Value { ::_exit(0); }));
      call("DBUSEAREA", true, "DBFNTX", "tgt", "TGT", shared);
      for (int i = 0; i < 3; ++i) call("DBAPPEND");
      call("DBCOMMIT");
      // Armed after the commit, so that the count of 3 is already in the file and the append is
      // the first to fail on it.
      tables::inject_fault(tables::Fault::count, "tgt");
      append_from(S("big"));
      call("DBCOMMIT");
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_consistent("tgt.dbf", 3);
    // Exactly three: records written behind the counted ones must not show, whether or not their
    // bytes reached the file.
    EXPECT_EQ(header_count(dir.read("tgt.dbf")).first, 3u);
    call("DBUSEAREA", true, "DBFNTX", "tgt", "TGT");
    EXPECT_EQ(call("LASTREC").as_int(), 3);
    call("DBCLOSEAREA");
    std::remove((dir / "tgt.dbf").c_str());
  }
}

TEST_F(FailingCopyTest, TheTableOfAThreadStillRunningIsConsistentOnDisk) {
  // A thread appends 2 MB to an exclusive table and then waits, its table open,
  // as a thread still running when the program ends: what is on disk is whole.
  call("DBCREATE", "busy", structure({field("NAME", "C", 200)}));
  std::mutex mutex;
  std::condition_variable changed;
  bool appended = false, release = false;
  std::thread worker([&] {
    call("DBUSEAREA", true, "DBFNTX", "busy", "BUSY", false);
    for (int i = 1; i <= 10000; ++i) {
      call("DBAPPEND");
      call("FIELDPUT", 1, "row " + std::to_string(i));
    }
    std::unique_lock lock(mutex);
    appended = true;
    changed.notify_all();
    // The predicate covers a wake-up without a notification, and a release that was set before the
    // wait began. The table stays open in this thread for as long as it waits.
    changed.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return appended; });
  }
  // Asks for half of the 10000 records, as the thread has neither committed nor closed its table.
  // The check uses expectations that do not return early: leaving the test here would skip the
  // release and the join, and destroying a thread that can still be joined ends the program.
  expect_consistent("busy.dbf", 5000);
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  // The thread uses the mutex, the condition variable and the flags by reference, so it has to end
  // before they go out of scope.
  worker.join();
}

}  // namespace
}  // namespace cvn
