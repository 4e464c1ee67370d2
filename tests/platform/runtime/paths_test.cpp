// The file-name resolver: separators, the default directory, default
// extensions, case-insensitive components, the search path and wildcards.
#include "platform/runtime/paths.h"

#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

using testing::RuntimeTest;
using testing::TempDir;

// The fixture builds a small tree of mixed-case names on disk, and the tests resolve other
// spellings against it and compare the answer with the spelling on disk. The default directory and
// search path are runtime settings, so a test sets them first and the calls after it depend on
// them. Wildcard matching touches no files and is checked from a plain table.
class PathsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // A failed assertion here ends SetUp before the writes below could land outside a temporary
    // directory, and the test body is then not run.
    ASSERT_FALSE(dir.path().empty());
    dir.write("Data/Sub/File.TXT", "x");
    dir.write("Data/notes");
    dir.write("Data/Report.Dbf");
    dir.mkdir("Empty");
  }
  void use_default_dir(const std::string& d) { set_setting(set_id::default_dir, Value::str(d)); }
  TempDir dir;
};

TEST_F(PathsTest, ResolvesSeparatorsCaseAndDefaultExtensions) {
  const std::string root = dir.path();
  struct Case {
    std::string name;
    const char* ext;
    std::string want;
  };
  // The name's own ending decides whether the default extension is used. "NOTES." ends in a dot,
  // which counts as an extension already given, so nothing is added; no file is called "notes."
  // either, so that last part keeps the caller's capitals. A name ending in a separator has no
  // file part to extend.
  const Case cases[] = {
      {root + "\\Data\\Sub\\File.TXT", "", root + "/Data/Sub/File.TXT"},
      {root + "/DATA/sub/file.txt", "", root + "/Data/Sub/File.TXT"},
      {root + "\\data/SUB\\FILE.txt", "", root + "/Data/Sub/File.TXT"},
      {root + "/data/sub/file", "txt", root + "/Data/Sub/File.TXT"},
      {root + "/data/sub/file", ".TXT", root + "/Data/Sub/File.TXT"},  // a leading dot is ignored
      {root + "/data/report", "dbf", root + "/Data/Report.Dbf"},
      {root + "/data/report.dbf", "ntx", root + "/Data/Report.Dbf"},   // has one: nothing added
      {root + "/data/NOTES", "", root + "/Data/notes"},
      {root + "/data/NOTES.", "dbf", root + "/Data/NOTES."},          // explicitly no extension
      // From the first component that matches nothing, the caller's spelling stays.
      {root + "/DATA/NewDir/New.Dbf", "", root + "/Data/NewDir/New.Dbf"},
      {root + "/DATA/sub/New", "dbf", root + "/Data/Sub/New.dbf"},
      {root + "/data/sub/", "dbf", root + "/Data/Sub/"},
      {root + "/data/./sub/../SUB/file.txt", "", root + "/Data/./Sub/../Sub/File.TXT"},
      {"", "dbf", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_path(c.name, c.ext), c.want) << c.name;
}

TEST_F(PathsTest, ExactSpellingIsPreferred) {
  // The two names differ only in case, so this needs a file system that tells them apart;
  // elsewhere the second write would replace the first file.
  dir.write("Twin/ab.txt", "lower");
  dir.write("Twin/AB.txt", "upper");
  const std::string t = dir / "twin";
  EXPECT_EQ(resolve_path(t + "/ab.txt"), dir / "Twin/ab.txt");
  EXPECT_EQ(resolve_path(t + "/AB.txt"), dir / "Twin/AB.txt");
  // Neither exact: the first in byte order, every time.
  EXPECT_EQ(resolve_path(t + "/Ab.TXT"), dir / "Twin/AB.txt");
}

TEST_F(PathsTest, RelativeNamesFollowTheDefaultDirectory) {
  use_default_dir(dir.path() + "\\DATA");
  EXPECT_EQ(resolve_path("sub\\file.txt"), dir / "Data/Sub/File.TXT");
  EXPECT_EQ(resolve_path("report", "dbf"), dir / "Data/Report.Dbf");
  // With the creation flag set, a name not yet on disk lands in the default directory. The setting
  // says DATA, but the result carries the directory's real spelling, Data.
  EXPECT_EQ(resolve_path("Fresh.dbf", "", true), dir.path() + "/Data/Fresh.dbf");
  EXPECT_TRUE(file_exists("SUB/FILE", "txt"));
  EXPECT_FALSE(file_exists("sub"));      // a directory is no file
  EXPECT_TRUE(directory_exists("SUB"));
  EXPECT_FALSE(directory_exists("notes"));
  EXPECT_EQ(default_directory(), dir / "Data");

  // An absolute name ignores the default directory.
  EXPECT_EQ(resolve_path(dir.path() + "/empty"), dir / "Empty");

  // An empty setting falls back to the process's working directory.
  use_default_dir("");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(default_directory(), cwd);
  EXPECT_EQ(resolve_path("no-such-file.txt"), "no-such-file.txt");  // stays relative
}

TEST_F(PathsTest, LookupsSearchThePathButCreationDoesNot) {
  use_default_dir(dir.path());
  // Entries are split at the semicolon, and the blank after it is not part of the next one. Empty
  // holds no match, so the second entry has to supply File.TXT.
  set_setting(set_id::path, Value::str(dir.path() + "\\Empty; " + dir.path() + "\\data\\sub"));
  EXPECT_EQ(resolve_path("FILE.TXT"), dir / "Data/Sub/File.TXT");
  EXPECT_TRUE(file_exists("file", "txt"));
  EXPECT_EQ(resolve_path("FILE.TXT", "", true), dir / "FILE.TXT");
  // A name with a directory part is not searched for.
  EXPECT_EQ(resolve_path("x/FILE.TXT"), dir / "x/FILE.TXT");
  // Found in the default directory first.
  dir.write("file.txt");
  // Data/Sub/File.TXT can still be reached through the search path, so this shows which place
  // wins. The file is written this late because it would change the lookups above.
  EXPECT_EQ(resolve_path("FILE.TXT"), dir / "file.txt");
}

TEST(WildcardTest, MatchesWithoutRegardToCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool want;
  };
  // A final ".*" also accepts a name without a dot, so "read.*" takes READ but not README. In the
  // last case the name holds no b, and a matcher that tried each way of sharing out the a's among
  // the stars would need a vast number of steps before answering false.
  const Case cases[] = {
      {"*.*", "readme", true},       {"*.*", "a.b.c", true},      {"*", "", true},
      {"*.txt", "NOTES.TXT", true},  {"*.txt", "notes.txt1", false}, {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},    {"a*b*c", "AxxBxxC", true},   {"a*b*c", "axxbxxcx", false},
      {"read.*", "READ", true},      {"read.*", "README", false}, {"read.*", "read.me", true}, {"*.dbf", "x.dbt", false},
      {"data??.db?", "DATA01.DBF", true}, {"", "x", false},       {"x", "X", true},
      {"***a", "aaaa", true},        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.mask, c.name), c.want) << c.mask << " " << c.name;
  EXPECT_TRUE(has_wildcards("a*"));
  EXPECT_FALSE(has_wildcards("a.b"));
}

}  // namespace
}  // namespace cvn
