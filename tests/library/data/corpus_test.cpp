// Tables written by other tools (the shared corpus beside the repository): every
// file the reader accepts reads with the values an independent reader gives, and
// copies to a table and to delimited text with the same values.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/runtime/format.h"
#include "platform/runtime/symbols.h"
#include "tests/library/data/data_fixture.h"
#include "tests/support/shell.h"

namespace cvn {
namespace {

using namespace cvn::testing;
namespace fs = std::filesystem;

// The corpus folder: ../shared/dbf-corpus seen from the repository.
fs::path corpus_dir() {
  // Five parent_path steps: from tests/library/data/corpus_test.cpp they give data, library,
  // tests, the repository, and the folder that holds the repository. Moving this file to another
  // depth changes the number of steps.
  return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path() / "shared" /
         "dbf-corpus";
}

// One value as the independent reader gives it: kind S (bytes, right-trimmed),
// M (memo bytes), N (number), D (YYYYMMDD), L (T or F), U (none).
struct Cell {
  // The kind says which member counts: number for N, text for S, M, D and L, neither for U.
  char kind = 'U';
  std::string text;
  double number = 0;
};

struct Reference {
  // Set by the script's OK line. A file on which the script raised prints FAIL instead, so this
  // stays false and the test passes over the file.
  bool ok = false;
  std::vector<std::string> names;
  // Each list keeps the order of the records in the file; the two are compared separately.
  std::vector<std::vector<Cell>> live, deleted;
};

// Prints, per file, the records dbfread reads: string bytes in hex, so any code
// page goes through unchanged.
const char* kDumper = R"PY(
import sys, datetime, dbfread, dbfread.memo
# The length in a version-4 memo block counts its 8-byte header; dbfread reads
# that many bytes after the header, 8 too many.
def db4_memo(self, index):
    if index <= 0: return None
    self._seek(index * 512)
    h = dbfread.memo.DB4MemoHeader.read(self.file)
    return self._read(max(0, h.length - 8)).split(b'\x1f', 1)[0]
dbfread.memo.DB4MemoFile.__getitem__ = db4_memo
def cell(v, t):
    if v is None: return 'U'
    if isinstance(v, bool): return 'L' + ('T' if v else 'F')
    if isinstance(v, (int, float)): return 'N' + repr(float(v))
    if isinstance(v, datetime.datetime): v = v.date()
    if isinstance(v, datetime.date): return 'D' + v.strftime('%Y%m%d')
    if isinstance(v, str): v = v.encode(enc, 'surrogateescape')
    return ('M' if t == 'M' else 'S') + v.hex()
for path in sys.argv[1:]:
    print('FILE', path.rsplit('/', 1)[-1])
    try:
        t = dbfread.DBF(path, char_decode_errors='surrogateescape', recfactory=lambda items: [v for n, v in items])
        enc = t.encoding
        out = ['NAME ' + f.name.encode(enc, 'surrogateescape').hex() for f in t.fields]
        types = [f.type for f in t.fields]
        # dbfread reads records by their flag byte; records of a flag other than
        # blank or "*" are live ones to us, so each flag's records are taken in
        # the order the flags stand in the file.
        raw = open(path, 'rb').read()
        flags, at = [], t.header.headerlen
        # The header's count is the table's length: records past it take no part.
        while at < len(raw) and raw[at] != 0x1a and len(flags) < t.header.numrecords:
            flags.append(raw[at:at + 1])
            at += t.header.recordlen
        readers = {}
        for flag in flags:
            if flag not in readers: readers[flag] = t._iter_records(flag)
            r = next(readers[flag])
            kind = 'DEL' if flag == b'*' else 'LIVE'
            out.append(kind + ' ' + ' '.join(cell(v, types[i]) for i, v in enumerate(r)))
    except Exception as e:
        print('FAIL', type(e).__name__)
        continue
    print('OK')
    print('\n'.join(out))
)PY";

// Turns two hex digits into one byte, so "416e6e" gives "Ann" and "" gives "". The bound i + 1 <
// size drops an odd last digit; std::stoi throws on a pair that does not start with a number.
std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// Runs the script once over all files and reads its output line by line. A FILE line picks the
// entry the lines after it belong to, so the order of the output matters. The map's key is the
// file name without its folder, the same key the test looks up.
std::map<std::string, Reference> read_references(const std::string& script, const std::vector<fs::path>& files) {
  std::string cmd = "/usr/bin/python3 " + script;
  // The quotes keep a path with blanks in it together as one argument of the shell.
  for (const fs::path& f : files) cmd += " '" + f.string() + "'";
  int status = 0;
  // The script's error output comes in the same stream. Lines whose first word is none of the tags
  // below add nothing.
  std::istringstream out(run_shell(cmd + " 2>&1", &status));
  std::map<std::string, Reference> refs;
  // Points into the map, which is sound because std::map never moves its elements when others are
  // inserted.
  Reference* cur = nullptr;
  for (std::string line; std::getline(out, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "FILE") {
      std::string name;
      words >> name;
      // Makes the entry with ok false, so a file that was begun but never got its OK counts as
      // refused.
      cur = &refs[name];
    } else if (!cur) {
      // No file has been named yet, so the line belongs to nothing.
      continue;
    } else if (tag == "OK") {
      cur->ok = true;
    } else if (tag == "NAME") {
      std::string h;
      words >> h;
      cur->names.push_back(unhex(h));
    } else if (tag == "LIVE" || tag == "DEL") {
      std::vector<Cell> row;
      for (std::string w; words >> w;) {
        Cell c;
        // The first letter is the kind and the rest the value: "N31.0" becomes kind N with number
        // 31, "S416e6e" kind S with text "Ann", and a bare "U" a cell with no value. Words read
        // with >> are never empty, so w[0] exists.
        c.kind = w[0];
        std::string rest = w.substr(1);
        if (c.kind == 'N') c.number = std::strtod(rest.c_str(), nullptr);
        else if (c.kind == 'S' || c.kind == 'M') c.text = unhex(rest);
        else c.text = rest;
        row.push_back(c);
      }
      (tag == "LIVE" ? cur->live : cur->deleted).push_back(std::move(row));
    }
  }
  return refs;
}

// Drops blanks and zero bytes at the end in any mixture; other bytes stay, blanks inside the text
// too. It works on its own copy, so the caller's value keeps its padding.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Gives the form the script prints with strftime, so 3 February 2001 is "20010203". An empty date
// gives "", which cannot equal a D cell, since those carry digits.
std::string date_digits(const Value& v) {
  if (v.as_date().empty()) return "";
  int y, m, d;
  v.as_date().to_ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// Whether our value is the one the reference gives.
::testing::AssertionResult same(const Value& ours, const Cell& ref) {
  // Each case tests the type of our value before it reads it, so a value of the wrong type ends in
  // the failure below and is not converted.
  switch (ref.kind) {
    case 'S':
      if (ours.is_str() && rtrim(ours.as_str()) == rtrim(ref.text)) return ::testing::AssertionSuccess();
      break;
    case 'M':
      // Memo bytes must agree exactly: unlike character fields they are not padded to a width, so
      // blanks at the end count.
      if (ours.is_str() && ours.as_str() == ref.text) return ::testing::AssertionSuccess();
      break;
    case 'N':
      // The tolerance grows with the number but not below 1e-9: for 2000000 it is 0.002, for 0.5
      // it is 1e-9. Without the floor of 1.0 a reference of 0 would demand an exact match.
      if (ours.is_num() && std::fabs(ours.as_num() - ref.number) <= 1e-9 * std::max(1.0, std::fabs(ref.number)))
        return ::testing::AssertionSuccess();
      break;
    case 'D':
      if (ours.is_date() && date_digits(ours) == ref.text) return ::testing::AssertionSuccess();
      break;
    case 'L':
      if (ours.is_log() && ours.as_log() == (ref.text == "T")) return ::testing::AssertionSuccess();
      break;
    // The script prints U where the other reader gives None. Our values have no such state, so
    // blank text, 0, an empty date and false are all taken as equal to it.
    default:  // none: our empty value of the field's type
      if ((ours.is_str() && rtrim(ours.as_str()).empty()) || (ours.is_num() && ours.as_num() == 0) ||
          (ours.is_date() && ours.as_date().empty()) || (ours.is_log() && !ours.as_log()))
        return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "ours " << (ours.is_str() ? "\"" + ours.as_str() + "\"" : display_text(ours))
                                       << ", reference kind " << ref.kind << " \"" << ref.text << "\" " << ref.number;
}

// Whether a value read back from delimited text is the source's: text right-trimmed,
// numbers within rounding, memos left out (they take no column).
::testing::AssertionResult same_as_source(const Value& text, const Value& source) {
  // The source here is our own earlier read of the table, not the reference. Both values must have
  // the same type, so a number that came back as text fails even when its digits agree.
  if (source.is_str() && text.is_str() && rtrim(text.as_str()) == rtrim(source.as_str()))
    return ::testing::AssertionSuccess();
  if (source.is_num() && text.is_num() &&
      std::fabs(text.as_num() - source.as_num()) <= 1e-9 * std::max(1.0, std::fabs(source.as_num())))
    return ::testing::AssertionSuccess();
  if (source.is_date() && text.is_date() && text.as_date() == source.as_date()) return ::testing::AssertionSuccess();
  if (source.is_log() && text.is_log() && text.as_log() == source.as_log()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "text copy " << display_text(text) << ", source " << display_text(source);
}

// Adds the comparison with a reference to the table fixture. It reads whatever area is current, so
// the caller selects or opens the table first, and afterwards the area stands on its last record.
class CorpusTest : public DataTest {
 protected:
  // Compares the records of the current area with the reference, live and deleted apart.
  void expect_reference(const Reference& ref, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<std::vector<Value>> live, deleted;
    std::vector<bool> marks;
    std::vector<std::vector<Value>> all = records(&marks);
    // Splits by the deleted mark while keeping the order. The record numbers in the messages below
    // therefore count within the live or the deleted group, not within the file.
    for (size_t i = 0; i < all.size(); ++i) (marks[i] ? deleted : live).push_back(all[i]);
    // The sizes must agree before the loops index both sides. A failed ASSERT leaves only this
    // method; the test that called it goes on.
    ASSERT_EQ(live.size(), ref.live.size());
    ASSERT_EQ(deleted.size(), ref.deleted.size());
    // Pass 0 compares the live records, pass 1 the deleted ones.
    for (int pass = 0; pass < 2; ++pass) {
      const auto& ours = pass ? deleted : live;
      const auto& theirs = pass ? ref.deleted : ref.live;
      for (size_t r = 0; r < ours.size(); ++r) {
        ASSERT_EQ(ours[r].size(), theirs[r].size()) << "record " << r + 1;
        for (size_t f = 0; f < ours[r].size(); ++f)
          EXPECT_TRUE(same(ours[r][f], theirs[r][f])) << "record " << r + 1 << " field " << f + 1;
      }
    }
  }
};

TEST_F(CorpusTest, EveryAcceptedFileReadsAndCopiesWithTheIndependentReadersValues) {
  const fs::path corpus = corpus_dir();
  // The manifest only shows that the corpus is there; its content is not read. Without it the test
  // is skipped, not failed.
  if (!fs::exists(corpus / "MANIFEST.txt")) GTEST_SKIP() << "no table corpus at " << corpus.string();
  int status = 0;
  // Tries the import with the same interpreter that runs the script later, so a missing module
  // leads to a skip and not to a row of files without reference.
  run_shell("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "python3-dbfread is not installed";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus)) {
    std::string ext = e.path().extension().string();
    if (ext == ".dbf" || ext == ".DBF") files.push_back(e.path());
  }
  // A directory is listed in no fixed order; sorting makes the files run in the same order each
  // time.
  std::sort(files.begin(), files.end());
  // A corpus that is present but holds no tables is a failure.
  ASSERT_FALSE(files.empty());
  dir.write("dump.py", kDumper);
  const std::map<std::string, Reference> refs = read_references(dir / "dump.py", files);
  int compared = 0;
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    auto it = refs.find(name);
    if (it == refs.end() || !it->second.ok) continue;  // the independent reader refuses it
    const Reference& ref = it->second;
    // Closes what the previous file left open, so that the alias SRC is free again.
    call("DBCLOSEALL");
    // The code read after a refused open must come from this open, not from an earlier file.
    errors().clear();
    if (!call("DBUSEAREA", true, "DBFNTX", file.string(), "SRC", true, true).as_log()) {
      // A refusal names a type outside C N F D L M, or a damage.
      const int gen = errors().last_gen();
      EXPECT_TRUE(gen == gen::unsupported || gen == gen::corruption) << gen;
      continue;
    }
    std::vector<std::string> upper_names;
    for (const std::string& n : ref.names) upper_names.push_back(upper(n));
    // The reference keeps the names as the file spells them, so they are put in upper case first.
    // A mismatch here ends the whole test, not just this file.
    ASSERT_EQ(names(), upper_names);
    ++compared;
    expect_reference(ref, "read");
    std::vector<bool> memo;
    const Value structure = call("DBSTRUCT");
    // Element 1 of a structure row is the field's type, so memo[f] tells whether field f is a
    // memo.
    for (const Value& row : structure.as_array()->items) memo.push_back(row.as_array()->items[1].as_str() == "M");
    // Taken before the copies are made; the text copy is compared with these values.
    const std::vector<std::vector<Value>> source = records();

    // A copy to a table, read back.
    errors().clear();
    // records() ends on the last record, so the area goes back to the first before the export.
    call("DBGOTOP");
    call("_DBEXPORT", "copy", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "DBFNTX");
    EXPECT_EQ(errors().count(), 0u) << "copy to a table";
    if (call("DBUSEAREA", true, "DBFNTX", "copy", "CPY").as_log()) {
      EXPECT_EQ(names(), upper_names);
      // The same reference serves again, so the copy must hold the deleted records too, still
      // marked as deleted.
      expect_reference(ref, "table copy");
      call("DBCLOSEAREA");
    }

    // A copy to delimited text, read back by the structure it was made with.
    call("DBSELECTAREA", "SRC");
    errors().clear();
    call("_DBEXPORT", "copy", NIL(), NIL(), NIL(), NIL(), NIL(), NIL(), "DELDBE", NIL());
    EXPECT_EQ(errors().count(), 0u) << "copy to delimited text";
    if (call("DBUSEAREA", true, "DELDBE", "copy.txt", "TXT").as_log()) {
      // Memo fields are left out of text.
      const std::vector<std::vector<Value>> text = records();
      // Deleted records are counted in source, so the text must have a line for them as well.
      ASSERT_EQ(text.size(), source.size());
      for (size_t r = 0; r < text.size(); ++r) {
        std::vector<Value> expected;
        // Closes the gaps the memos leave: of fields C, M, N the values 0 and 2 become columns 0
        // and 1.
        for (size_t f = 0; f < source[r].size(); ++f)
          if (!memo[f]) expected.push_back(source[r][f]);
        ASSERT_EQ(text[r].size(), expected.size());
        for (size_t f = 0; f < text[r].size(); ++f)
          EXPECT_TRUE(same_as_source(text[r][f], expected[f])) << "record " << r + 1 << " column " << f + 1;
      }
      call("DBCLOSEAREA");
    }
    // The next file uses the same names, and what is left here could be taken for its copy. A
    // table without memos may have no copy.dbt; std::remove then just reports failure, which is
    // ignored.
    std::remove((dir / "copy.dbf").c_str());
    std::remove((dir / "copy.dbt").c_str());
    std::remove((dir / "copy.txt").c_str());
  }
  // If every file were refused by one reader or the other, the loop would pass without comparing
  // anything.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace cvn
