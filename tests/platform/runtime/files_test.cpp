// The file built-ins on real files in a directory made for each test: handles,
// reads into references, errors through FError, File and Directory.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn {
namespace {

using testing::S;

using testing::RuntimeTest;
using testing::TempDir;


// Each test runs with the default directory set to its own temporary directory, so a bare name
// such as "Data.BIN" resolves there. dir.read and dir.write then reach the same files without
// going through the built-ins under test. Handles pass through track, so that TearDown can close
// one left open by a failed assertion.
class FilesTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_FALSE(dir.path().empty());
    set_setting(set_id::default_dir, S(dir.path()));
  }
  void TearDown() override {
    // Handles are closed while the runtime is still up, because FCLOSE itself runs through it. A
    // number the test has closed already does no harm to the result: a second FCLOSE answers
    // false.
    for (int64_t h : open_) call("FCLOSE", h);
    RuntimeTest::TearDown();
  }
  int64_t track(Value h) {
    // A failed open answers -1 and is not kept, but the number is still returned so that the test
    // can assert on it.
    if (h.as_int() > 0) open_.push_back(h.as_int());
    return h.as_int();
  }
  static int64_t ferror() { return call("FERROR").as_int(); }
  TempDir dir;
  std::vector<int64_t> open_;
};

TEST_F(FilesTest, WriteSeekAndReadIntoReference) {
  int64_t h = track(call("FCREATE", "Data.BIN"));
  ASSERT_GE(h, 1);
  EXPECT_EQ(ferror(), 0);
  // The length 11 is given because a plain literal would end at the zero byte, as "hello".
  std::string content("hello\0world", 11);
  EXPECT_EQ(call("FWRITE", h, S(content)).as_int(), 11);
  // The third argument limits the write to one byte of "!!!", which makes the file 11 + 1 = 12
  // bytes long.
  EXPECT_EQ(call("FWRITE", h, "!!!", 1).as_int(), 1);
  // Offset 0 from origin 1, the current position, reports the position without moving it. Origin 2
  // counts from the end, so -4 below gives 12 - 4 = 8, and with no origin the offset counts from
  // the start.
  EXPECT_EQ(call("FSEEK", h, 0, 1).as_int(), 12);
  EXPECT_EQ(call("FSIZE", h).as_int(), 12);
  EXPECT_EQ(call("FSEEK", h, 0, 1).as_int(), 12);  // FSize kept the position
  EXPECT_EQ(call("FSEEK", h, -4, 2).as_int(), 8);
  EXPECT_EQ(call("FSEEK", h, 0).as_int(), 0);

  // FREAD changes the string inside this cell, so the results are read from the cell and not from
  // buf. The eight dots show which bytes a read left alone.
  auto cell = make<Cell>(S("........"));
  Value buf = ref_to(cell);
  EXPECT_EQ(call("FREAD", h, buf, 5).as_int(), 5);
  EXPECT_EQ(cell->value.as_str(), "hello...");  // the rest of the buffer stays
  // Five of the twelve bytes are consumed, so a request for 20 gets the remaining 7. They cover
  // the first seven places of the buffer, and the eighth keeps its dot.
  EXPECT_EQ(call("FREAD", h, buf, 20).as_int(), 7);
  EXPECT_EQ(cell->value.as_str(), std::string("\0world!", 7) + ".");
  EXPECT_EQ(call("FREAD", h, buf, 5).as_int(), 0);  // the end of the file
  EXPECT_EQ(ferror(), 0);

  // Not by reference: the bytes are consumed, the caller's string stays as it was.
  call("FSEEK", h, 0);
  Value plain = S("xxxxx");
  EXPECT_EQ(call("FREAD", h, plain, 5).as_int(), 5);
  EXPECT_EQ(plain.as_str(), "xxxxx");
  EXPECT_EQ(call("FSEEK", h, 0, 1).as_int(), 5);

  // FReadStr stops at the zero byte but moves past all it read.
  call("FSEEK", h, 0);
  // The read takes "hello", the zero byte and "world", 11 bytes in all. The next read therefore
  // starts at "!" and not at "world".
  EXPECT_EQ(call("FREADSTR", h, 11).as_str(), "hello");
  EXPECT_EQ(call("FSEEK", h, 0, 1).as_int(), 11);
  EXPECT_EQ(call("FREADSTR", h, 100).as_str(), "!");
  EXPECT_TRUE(call("FCLOSE", h).as_log());
  // The handle is closed, so TearDown has nothing left to close.
  open_.clear();
  EXPECT_EQ(dir.read("Data.BIN"), content + "!");
}

TEST_F(FilesTest, OpenModesAndTruncation) {
  dir.write("Notes.txt", "0123456789");
  int64_t r = track(call("FOPEN", "NOTES.TXT"));  // through the resolver
  ASSERT_GE(r, 1);
  EXPECT_EQ(call("FREADSTR", r, 4).as_str(), "0123");
  // A refused write answers 0 bytes and sets a code.
  EXPECT_EQ(call("FWRITE", r, "x").as_int(), 0);  // read-only handle
  EXPECT_NE(ferror(), 0);

  int64_t w = track(call("FOPEN", "notes.txt", 1 + 64));  // write, sharing bits accepted
  ASSERT_GE(w, 1);
  EXPECT_NE(w, r);
  EXPECT_EQ(call("FWRITE", w, "AB").as_int(), 2);
  EXPECT_EQ(call("FREADSTR", w, 2).as_str(), "");  // write-only handle
  call("FCLOSE", w);
  // The two bytes replace "01" and the other eight stay.
  EXPECT_EQ(dir.read("Notes.txt"), "AB23456789");  // FOpen does not truncate

  int64_t c = track(call("FCREATE", "notes.TXT"));  // the existing spelling is reused
  ASSERT_GE(c, 1);
  call("FCLOSE", c);
  EXPECT_EQ(dir.read("Notes.txt"), "");
  // A single entry proves that FCREATE emptied Notes.txt. On a file system that tells case apart,
  // a plain create would have added a second file named notes.TXT.
  EXPECT_EQ(call("DIRECTORY", "*").len(), 1u);

  EXPECT_EQ(call("FOPEN", "notes.txt", 3).as_int(), -1);  // no such access mode
  EXPECT_EQ(ferror(), 12);
}

TEST_F(FilesTest, FailuresSetFErrorAndDosError) {
  set_dos_error(0);
  dir.mkdir("Folder");
  // The failure value depends on the operation: -1 from open, create, seek, erase and rename, but
  // 0 from read, write and size. The code is therefore needed to tell a failed read from the end
  // of a file.
  struct Case {
    const char* what;
    // The call is kept as a function so that it runs inside the loop, after the code has been
    // reset, and not while the table is being built.
    std::function<Value()> run;
    int64_t want_result;
    int want_code;
  };
  const Case cases[] = {
      {"open missing", [] { return call("FOPEN", "missing.txt"); }, -1, 2},
      {"open in missing dir", [] { return call("FOPEN", "nodir/x.txt"); }, -1, 3},
      {"open a directory", [] { return call("FOPEN", "FOLDER"); }, -1, 5},
      {"create in missing dir", [] { return call("FCREATE", "nodir/x.txt"); }, -1, 3},
      {"read bad handle", [] { return call("FREAD", -1, ref_to(make<Cell>(S("  "))), 2); }, 0, 6},
      {"readstr bad handle", [] { return Value::integer(static_cast<int64_t>(call("FREADSTR", 999999, 2).len())); }, 0, 6},
      {"write bad handle", [] { return call("FWRITE", 42, "x"); }, 0, 6},
      {"seek bad handle", [] { return call("FSEEK", 0, 0); }, -1, 6},
      {"size bad handle", [] { return call("FSIZE", Value::number(1e12)); }, 0, 6},
      {"erase missing", [] { return call("FERASE", "missing.txt"); }, -1, 2},
      {"erase a directory", [] { return call("FERASE", "folder"); }, -1, 5},
      {"rename missing", [] { return call("FRENAME", "missing.txt", "other.txt"); }, -1, 2},
  };
  for (const Case& c : cases) {
    // Without this a code left by the previous case could pass for the one expected here, since
    // several neighbours share the same code.
    call("FERROR", 0);
    Value got = c.run();
    SCOPED_TRACE(c.what);
    EXPECT_EQ(got.as_int(), c.want_result);
    EXPECT_EQ(ferror(), c.want_code);
    EXPECT_EQ(dos_error(), c.want_code);
  }
  EXPECT_EQ(errors().count(), 0u);  // a failing operation raises nothing

  int64_t h = track(call("FCREATE", "closing.txt"));
  EXPECT_TRUE(call("FCLOSE", h).as_log());
  open_.clear();
  // A closed handle is treated like one that was not opened, with the same code 6 as the bad
  // handles above.
  EXPECT_FALSE(call("FCLOSE", h).as_log());
  EXPECT_EQ(ferror(), 6);
  EXPECT_GE(track(call("FOPEN", "closing.txt")), 1);
  EXPECT_EQ(ferror(), 0);  // a success clears it

  // Bad argument types and hostile counts raise.
  struct Bad {
    // These cases go through the error system instead of FERROR. A wrong type gives arg_type, a
    // right type with a value out of range, such as origin 3, gives arg_value, and a count of 1e12
    // gives limit.
    std::function<Value()> run;
    int gen;
  };
  const Bad bad[] = {
      {[] { return call("FOPEN", 5); }, gen::arg_type},
      {[] { return call("FOPEN", "x", "r"); }, gen::arg_type},
      {[] { return call("FREAD", "1", ref_to(make<Cell>(S(""))), 1); }, gen::arg_type},
      {[] { return call("FREAD", 1, ref_to(make<Cell>(Value::integer(0))), 1); }, gen::arg_type},
      {[h] { return call("FREAD", h, ref_to(make<Cell>(S(""))), -1); }, gen::arg_value},
      {[h] { return call("FREADSTR", h, Value::number(1e12)); }, gen::limit},
      {[h] { return call("FSEEK", h, 0, 3); }, gen::arg_value},
      {[] { return call("FERASE", Value()); }, gen::arg_type},
      {[] { return call("DIRECTORY", 1); }, gen::arg_type},
  };
  for (const Bad& b : bad) {
    // Without the clear, a call that raised nothing would be checked against the error of the case
    // before.
    errors().clear();
    b.run();
    EXPECT_EQ(errors().last_gen(), b.gen);
  }
}

TEST_F(FilesTest, EraseAndRename) {
  dir.write("Old.txt", "data");
  dir.write("Taken.txt", "keep");
  // The target is looked up without regard to case, so "taken.TXT" counts as the existing
  // Taken.txt and the rename is refused.
  EXPECT_EQ(call("FRENAME", "OLD.TXT", "taken.TXT").as_int(), -1);  // not replaced
  EXPECT_EQ(dir.read("Taken.txt"), "keep");
  EXPECT_EQ(call("FRENAME", "old.txt", "New.txt").as_int(), 0);
  EXPECT_EQ(dir.read("New.txt"), "data");
  // Here the target found without regard to case is the source itself, which must not count as
  // taken.
  EXPECT_EQ(call("FRENAME", "new.txt", "NEW.TXT").as_int(), 0);  // a change of case
  EXPECT_EQ(dir.read("NEW.TXT"), "data");
  EXPECT_TRUE(call("FILE", "new.txt").as_log());
  EXPECT_EQ(call("FERASE", "New.Txt").as_int(), 0);
  EXPECT_FALSE(call("FILE", "new.txt").as_log());
}

TEST_F(FilesTest, DirectoryAttributesAndSelection) {
  // Each entry serves a rule: mixed case for matching and order, a leading dot for H, a name
  // without an extension for "*.*", a read-only file for R and a subdirectory for D.
  dir.write("b.txt", "12345");
  dir.write("A.TXT", "1");
  dir.write(".hidden", "h");
  dir.write("noext");
  dir.write("ro.txt");
  dir.write("Sub/inner.dat", "in");
  // Mode 0444 leaves no write permission, which is what the listing shows as R.
  ASSERT_EQ(::chmod((dir / "ro.txt").c_str(), 0444), 0);

  // Flattens a listing into one comparable string of names (item 0) and attributes (item 4), each
  // pair followed by a space, as in "ro.txt:RA ".
  auto names = [](const Value& list) {
    std::string s;
    for (const Value& e : list.as_array()->items) s += e.as_array()->items[0].as_str() + ":" +
                                                       e.as_array()->items[4].as_str() + " ";
    return s;
  };
  struct Case {
    std::vector<Value> args;
    const char* want;
  };
  // The expected order ignores case: Sub comes after ro.txt, while plain byte order would put it
  // before b.txt.
  const Case cases[] = {
      {{}, "A.TXT:A b.txt:A noext:A ro.txt:RA "},
      {{S("*.*")}, "A.TXT:A b.txt:A noext:A ro.txt:RA "},
      {{S("*.TXT")}, "A.TXT:A b.txt:A ro.txt:RA "},
      {{S("?.txt")}, "A.TXT:A b.txt:A "},
      {{S("*.*"), S("D")}, "A.TXT:A b.txt:A noext:A ro.txt:RA Sub:DA "},
      {{S("*"), S("h")}, ".hidden:HA A.TXT:A b.txt:A noext:A ro.txt:RA "},
      {{S("*.*"), S("DHS")}, ".hidden:HA A.TXT:A b.txt:A noext:A ro.txt:RA Sub:DA "},
      {{S("SUB\\*.*")}, "inner.dat:A "},
      {{S("sub/")}, "inner.dat:A "},
      {{S(dir.path() + "\\sub\\INNER.DAT")}, "inner.dat:A "},
      {{S("nothing*")}, ""},
      {{S("nodir/*")}, ""},
  };
  for (const Case& c : cases) {
    Value list = call_function("DIRECTORY", c.args);
    EXPECT_EQ(names(list), c.want) << (c.args.empty() ? "" : c.args[0].as_str());
  }

  // Date and time are the local time of the last change.
  std::tm when{};
  // tm counts years from 1900 and months from 0, so 5 is June and matches the 6 in from_ymd below.
  when.tm_year = 2021 - 1900;
  when.tm_mon = 5;
  when.tm_mday = 15;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 30;
  // A negative value lets mktime work out whether daylight saving time applies, so the local hour
  // stays 13 in any time zone.
  when.tm_isdst = -1;
  // utimensat takes the access time first and the modification time second.
  const struct timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "b.txt").c_str(), times, 0), 0);
  Value entry = call("DIRECTORY", "B.TXT").as_array()->items.at(0);
  const auto& f = entry.as_array()->items;
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].as_str(), "b.txt");
  EXPECT_EQ(f[1].as_int(), 5);
  EXPECT_EQ(f[2].as_date(), Date::from_ymd(2021, 6, 15));
  EXPECT_EQ(f[3].as_str(), "13:45:30");
  EXPECT_EQ(f[4].as_str(), "A");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FilesTest, FileMatchesMasksAndDirectories) {
  dir.write("Report.Dbf");
  dir.mkdir("Sub");
  struct Case {
    std::vector<Value> args;
    bool want;
  };
  // Sub is empty, so a mask that names it can match nothing but the directory itself, and that
  // needs the "D" argument.
  const Case cases[] = {
      {{S("report.dbf")}, true},
      {{S("REPORT.*")}, true},
      {{S("*.dbf")}, true},
      {{S("*.ntx")}, false},
      {{S("sub")}, false},  // directories only when asked for
      {{S("sub"), S("D")}, true},
      {{S("SUB\\"), S("D")}, true},
      {{S("sub/")}, false},
      {{S("nodir\\"), S("D")}, false},
      {{S(dir.path() + "/REPORT.DBF")}, true},
      {{S("")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(call_function("FILE", c.args).as_log(), c.want) << c.args[0].as_str();
}

TEST_F(FilesTest, CurDirFollowsTheDefaultDirectory) {
  dir.mkdir("Work");
  // The setting is spelled with a backslash and in lower case, yet CURDIR answers the path as it
  // is on disk.
  set_setting(set_id::default_dir, S(dir.path() + "\\work"));
  EXPECT_EQ(call("CURDIR").as_str(), dir / "Work");
  // With no default directory set, CURDIR falls back to the working directory of the process.
  set_setting(set_id::default_dir, S(""));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(call("CURDIR").as_str(), cwd);
}

TEST_F(FilesTest, ShellLinkResolveFollowsOurLinksOneLevel) {
  dir.write("docs/note.txt", "text");
  // The target comes back as written, without its line ending. It is neither mapped to a local
  // path nor required to exist there.
  dir.write("note.lnk", "CVN-SHELL-LINK 1\r\nC:\\docs\\note.txt\r\n");
  dir.write("lf.lnk", "CVN-SHELL-LINK 1\n" + dir.path() + "/docs/note.txt");
  dir.write("twice.lnk", "CVN-SHELL-LINK 1\nnote.lnk\n");
  dir.write("plain.lnk", "C:\\docs\\note.txt\r\n");
  dir.write("other.lnk", "CVN-SHELL-LINK 2\nnote.txt\n");
  dir.write("empty.lnk", "CVN-SHELL-LINK 1\n\n");
  dir.write("magic.lnk", "CVN-SHELL-LINK 1");
  dir.write("big.lnk", "CVN-SHELL-LINK 1\n" + std::string(5000, 'x'));
  // The length keeps the zero byte in the file: 17 bytes for the first line and 10 for the second
  // make 27.
  dir.write("nul.lnk", std::string("CVN-SHELL-LINK 1\nno\0te.txt\n", 27));
  dir.mkdir("folder.lnk");
  const struct {
    const char* name;
    std::string target;
  } cases[] = {
      {"note.lnk", "C:\\docs\\note.txt"},
      {"NOTE.LNK", "C:\\docs\\note.txt"},  // found without regard to case
      {"lf.lnk", dir.path() + "/docs/note.txt"},
      {"twice.lnk", "note.lnk"},  // a link to a link: one level only
      {"plain.lnk", ""},          // no magic line: not a link
      {"other.lnk", ""},
      {"empty.lnk", ""},
      {"magic.lnk", ""},
      {"big.lnk", ""},            // longer than a link can be
      {"nul.lnk", ""},            // a target no file can have
      {"missing.lnk", ""},
      {"folder.lnk", ""},
      {"docs\\note.txt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(call("SHELLLINKRESOLVE", c.name).as_str(), c.target) << c.name;
  // Files that are not links just answer an empty text. An error is raised for a bad argument: a
  // number, or a name with a zero byte, which make up the count of 2 below.
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(call("SHELLLINKRESOLVE", 5).is_nil());
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  EXPECT_EQ(call("SHELLLINKRESOLVE", S(std::string("a\0b", 3))).as_str(), "");  // refused with an error
  EXPECT_EQ(errors().count(), 2u);
}

}  // namespace
}  // namespace cvn
