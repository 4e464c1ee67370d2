// GetUniqueFileName: new empty files with names no other file in the directory
// has, in a given or the temporary directory; bad directories and prefixes.
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/paths.h"
#include "platform/windows/dll.h"
#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/threads.h"

namespace cvn::lib {
namespace {

namespace fs = std::filesystem;

// Runs GETUNIQUEFILENAME against two real directories made for each test: dir_, which tests pass
// in, and tmp_, set as the environment's temporary directory, so a file made in the wrong one
// shows up in entries(). unique() answers the name as a program gets it, and expect_fresh_file()
// checks that it names an empty file in the expected directory, made of the prefix, one to four
// hexadecimal digits and .tmp. freeze_clock() makes calls collide on purpose. Failures answer an
// empty string: bad arguments raise an error as well, while a file the system cannot make raises
// none.
class UniqueFileNameTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record_live_counts();  // the library's module state lasts
    dir_ = std::make_unique<testing::TempDir>();
    ASSERT_FALSE(dir_->path().empty());
    tmp_ = std::make_unique<testing::TempDir>();
    ASSERT_FALSE(tmp_->path().empty());
    environment().temp_dir = tmp_->path();
  }
  void TearDown() override {
    dir_.reset();
    tmp_.reset();
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }
  template <class... A>
  static std::string unique(A&&... a) {
    const Value v = call("GETUNIQUEFILENAME", std::forward<A>(a)...);
    EXPECT_TRUE(v.is_str());
    return v.as_str();
  }
  // Every entry of a directory.
  static std::set<std::string> entries(const std::string& path) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
    return names;
  }
  // The real file a name stands for, and its parts.
  static fs::path real(const std::string& name) { return fs::path(with_slashes(name)).lexically_normal(); }
  static void expect_fresh_file(const std::string& name, const std::string& dir, const std::string& prefix) {
    SCOPED_TRACE(name);
    const fs::path p = real(name);
    ASSERT_TRUE(fs::is_regular_file(p));
    EXPECT_EQ(fs::file_size(p), 0u);
    EXPECT_TRUE(fs::equivalent(p.parent_path(), dir));
    const std::string file = p.filename().string();
    // Leaves at least one digit and keeps the substr calls in range. For cvn1A.tmp with the prefix
    // cvn, 9 is more than 3 + 4, and the number is the 9 - 3 - 4 = 2 characters 1A.
    ASSERT_GT(file.size(), prefix.size() + 4);
    EXPECT_EQ(file.substr(0, prefix.size()), prefix);
    EXPECT_EQ(file.substr(file.size() - 4), ".tmp");
    const std::string number = file.substr(prefix.size(), file.size() - prefix.size() - 4);
    EXPECT_GE(number.size(), 1u);
    EXPECT_LE(number.size(), 4u);
    EXPECT_EQ(number.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
  // Every call starts from the same number, so later calls must step past the
  // files the earlier ones made.
  static void freeze_clock() {
    environment().clock = [] { return LocalTime{Date::from_ymd(2024, 5, 6), 36000.25}; };
  }
  std::unique_ptr<testing::TempDir> dir_;
  std::unique_ptr<testing::TempDir> tmp_;
};

TEST_F(UniqueFileNameTest, WithoutArgumentsMakesAnEmptyCvnFileInTheTemporaryDirectory) {
  const std::string name = unique();
  expect_fresh_file(name, tmp_->path(), "cvn");
  EXPECT_EQ(entries(tmp_->path()).size(), 1u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(UniqueFileNameTest, TheFileIsMadeByTheOperatingSystemThroughDllCalls) {
  windows::clear_dll_log();
  const std::string name = unique();
  const std::vector<windows::DllLogEntry> log = windows::dll_log();
  std::vector<std::string> calls;
  // The log holds entries of other kinds too, so the calls are picked out before their order is
  // compared.
  for (const windows::DllLogEntry& e : log)
    if (e.kind == windows::DllLogEntry::Kind::Call) calls.push_back(e.dll + " " + e.function);
  EXPECT_EQ(calls, (std::vector<std::string>{"KERNEL32.DLL GetTempPathA", "KERNEL32.DLL GetTempFileNameA"}));
  EXPECT_EQ(windows::dll_load_count("KERNEL32"), 0);  // loaded for each call, never kept
  // GetTempFileNameA takes four arguments and writes the name into the fourth, hence out[3]. Its
  // entry is the one before the last, because the log records one more after the call.
  const windows::DllLogEntry& last = log[log.size() - 2];
  ASSERT_EQ(last.out.size(), 4u);
  EXPECT_NE(last.out[3].as_str().find(real(name).filename().string()), std::string::npos);
}

TEST_F(UniqueFileNameTest, AnEmptyOrNonTextDirectoryMeansTheTemporaryDirectory) {
  const Value cases[] = {Value::str(""), Value(), Value::integer(5), Value::logical(true)};
  for (const Value& path : cases) {
    SCOPED_TRACE(path.letter());
    expect_fresh_file(unique(path), tmp_->path(), "cvn");
  }
  EXPECT_EQ(entries(tmp_->path()).size(), 4u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(UniqueFileNameTest, ADirectoryWithOrWithoutItsSeparatorGivesNamesInIt) {
  const std::string base = dir_->path();
  // With no separator, with either kind, and with the kinds mixed in one path. The answer has to
  // begin with the form as given, and a form that already ends in a separator must not get a
  // second.
  const std::string forms[] = {base, base + "\\", base + "/", with_slashes(base) + "\\"};
  std::set<std::string> made;
  for (const std::string& d : forms) {
    SCOPED_TRACE(d);
    const std::string name = unique(d);
    expect_fresh_file(name, base, "cvn");
    // The name is the directory as given, one separator and the file.
    EXPECT_EQ(name.substr(0, d.size()), d);
    EXPECT_EQ(name.find("\\\\"), std::string::npos);
    EXPECT_EQ(name.find("/\\"), std::string::npos);
    made.insert(real(name).filename().string());
  }
  EXPECT_EQ(made.size(), 4u);
  EXPECT_EQ(entries(base), made);
  EXPECT_EQ(entries(tmp_->path()).size(), 0u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(UniqueFileNameTest, OnlyTheFirstThreeCharactersOfThePrefixCount) {
  struct Case {
    Value prefix;
    const char* used;
  };
  // A text counts even when it is empty, and a value that is not a text gives cvn. The path in the
  // fourth row passes because the cut to abc comes first; a separator among the first three
  // characters is refused, as a later test shows.
  const Case cases[] = {
      {Value::str("abcde"), "abc"}, {Value::str("XY"), "XY"},   {Value::str(""), ""},
      {Value::str("abc/../../x"), "abc"}, {Value(), "cvn"}, {Value::integer(7), "cvn"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.used);
    const std::string name = unique(dir_->path(), k.prefix);
    expect_fresh_file(name, dir_->path(), k.used);
  }
  EXPECT_EQ(entries(dir_->path()).size(), std::size(cases));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(UniqueFileNameTest, CallsInARowNeverShareANameAndKeepEarlierFiles) {
  freeze_clock();
  // An earlier file's contents must survive: a colliding call must not empty it.
  const std::string first = unique(dir_->path());
  dir_->write(real(first).filename().string(), "keep me");
  std::set<std::string> names{first};
  for (int i = 0; i < 40; ++i) {
    const std::string name = unique(dir_->path());
    expect_fresh_file(name, dir_->path(), "cvn");
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  // 1 + 40 names and as many files: no two calls shared a file and none left an extra one behind.
  EXPECT_EQ(entries(dir_->path()).size(), names.size());
  EXPECT_EQ(dir_->read(real(first).filename().string()), "keep me");
}

TEST_F(UniqueFileNameTest, AFileDifferingOnlyInCaseCountsAsTaken) {
  freeze_clock();
  const std::string first = real(unique(dir_->path())).filename().string();
  fs::remove(dir_->path() + "/" + first);
  // The same name in capitals is a different file to a host that tells case apart, so a search for
  // the exact name would find it free.
  std::string shouting = upper(first);
  dir_->write(shouting, "other");
  const std::string second = real(unique(dir_->path())).filename().string();
  EXPECT_NE(upper(second), shouting);
  EXPECT_EQ(dir_->read(shouting), "other");
  EXPECT_EQ(entries(dir_->path()), (std::set<std::string>{shouting, second}));
}

TEST_F(UniqueFileNameTest, ConcurrentCallersGetDistinctFiles) {
  freeze_clock();
  constexpr int kThreads = 4, kEach = 20;
  // Sized before the threads start: each one appends to its own list, so no lock is needed.
  std::vector<std::vector<std::string>> got(kThreads);
  const std::string d = dir_->path();
  testing::run_in_threads(kThreads, [&](int t) {
    for (int i = 0; i < kEach; ++i) got[t].push_back(call("GETUNIQUEFILENAME", d).as_str());
  });
  std::set<std::string> all;
  for (const auto& list : got)
    for (const std::string& name : list) {
      EXPECT_FALSE(name.empty());
      EXPECT_TRUE(all.insert(name).second) << name;
    }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(entries(d).size(), all.size());
}

TEST_F(UniqueFileNameTest, AMissingDirectoryRaisesParameterValueAndMakesNothing) {
  dir_->write("plain.txt");
  // A missing directory with and without a separator, a plain file in place of a directory, and a
  // name with a zero byte. The length 9 keeps the bytes after the zero, which a plain literal
  // would cut off.
  const std::string cases[] = {dir_->path() + "/nowhere", dir_->path() + "/nowhere\\", dir_->path() + "/plain.txt",
                               std::string("rel\0ative", 9)};
  for (const std::string& d : cases) {
    SCOPED_TRACE(d);
    errors().clear();
    errors().answer(Value::logical(true));  // the raiser goes on whatever the block says
    EXPECT_EQ(unique(d), "");
    ASSERT_EQ(errors().count(), 1u);
    const Value e = errors().last();
    EXPECT_EQ(get(e, "genCode").as_int(), 1);
    EXPECT_EQ(get(e, "subSystem").as_str(), "BASE");
    EXPECT_EQ(get(e, "operation").as_str(), "GETUNIQUEFILENAME");
    const Value args = get(e, "args");
    ASSERT_EQ(args.len(), 1u);
    // The position of the refused argument: 1 for the directory here, 2 for the prefix in the next
    // test.
    EXPECT_EQ(args.as_array()->items[0].as_int(), 1);
  }
  EXPECT_EQ(entries(dir_->path()), (std::set<std::string>{"plain.txt"}));
  EXPECT_EQ(entries(tmp_->path()).size(), 0u);
}

TEST_F(UniqueFileNameTest, APrefixThatWouldLeaveTheDirectoryIsRefused) {
  // One level down, so that a file made through ../ would land in dir_, whose entries are checked
  // as well.
  dir_->mkdir("inner");
  const std::string inner = dir_->path() + "/inner";
  // Each has a separator or a zero byte among its first three characters, the part of a prefix
  // that is used.
  const std::string cases[] = {"../", "..\\", "a/b", "\\x", std::string("a\0b", 3)};
  for (const std::string& prefix : cases) {
    SCOPED_TRACE(prefix);
    errors().clear();
    EXPECT_EQ(unique(inner, prefix), "");
    ASSERT_EQ(errors().count(), 1u);
    const Value e = errors().last();
    EXPECT_EQ(get(e, "genCode").as_int(), 1);
    EXPECT_EQ(get(e, "operation").as_str(), "GETUNIQUEFILENAME");
    ASSERT_EQ(get(e, "args").len(), 1u);
    EXPECT_EQ(get(e, "args").as_array()->items[0].as_int(), 2);
  }
  EXPECT_EQ(entries(dir_->path()), (std::set<std::string>{"inner"}));
  EXPECT_EQ(entries(inner).size(), 0u);
  EXPECT_EQ(entries(tmp_->path()).size(), 0u);
}

TEST_F(UniqueFileNameTest, NamesThatCannotBeMadeAnswerEmptyWithoutRaising) {
  // A temporary directory too long for its buffer.
  environment().temp_dir = tmp_->path() + "/" + std::string(255, 'd');
  EXPECT_EQ(unique(), "");
  environment().temp_dir = tmp_->path();
  // A directory that exists but leaves no room for the name.
  std::string deep = dir_->path();
  while (deep.size() < 255) deep += "/" + std::string(40, 'x');
  // Components of 40 characters are within what the host can create, so the directory exists,
  // though its path of at least 255 characters leaves GetTempFileNameA no room.
  fs::create_directories(deep);
  EXPECT_EQ(unique(deep), "");
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(entries(deep).size(), 0u);
  EXPECT_EQ(entries(tmp_->path()).size(), 0u);
}

TEST_F(UniqueFileNameTest, AnUnwritableDirectoryAnswersEmpty) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  dir_->mkdir("locked");
  const std::string locked = dir_->path() + "/locked";
  // 0555 lets the directory be read and entered but not added to: it passes as existing and the
  // making of the file fails.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  EXPECT_EQ(unique(locked), "");
  EXPECT_EQ(errors().count(), 0u);
  // With no error raised, DOSERROR is where the program learns the reason.
  EXPECT_NE(call("DOSERROR").as_int(), 0);
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(entries(locked).size(), 0u);
}

}  // namespace
}  // namespace cvn::lib
