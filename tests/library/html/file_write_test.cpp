// FileWrite: a text replaces a file's content byte for byte; bad arguments raise
// through CVPException in the order of the checks.
#include "library/library.h"
#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

class FileWriteTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(lib::attach(), 1);
    record_live_counts();  // the library's module state lasts
    ASSERT_FALSE(dir.path().empty());
  }
  void TearDown() override {
    lib::detach();
    RuntimeTest::TearDown();
  }
  testing::TempDir dir;
};

TEST_F(FileWriteTest, ReplacesTheFileWithExactlyTheText) {
  const std::string name = dir / "page.html";
  dir.write("page.html", "an older and longer content");
  const std::string text("<p>\x00\x1A\r\n</p>", 11);
  EXPECT_TRUE(call("FILEWRITE", name, text).as_log());
  EXPECT_EQ(dir.read("page.html"), text);
  EXPECT_TRUE(call("FILEWRITE", name, "").as_log());  // an empty text empties the file
  EXPECT_EQ(dir.read("page.html"), "");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FileWriteTest, AFileThatCannotBeMadeAnswersFalseWithoutAnError) {
  for (const std::string& name : {std::string(""), dir / "missing/dir/page.html"}) {
    EXPECT_FALSE(call("FILEWRITE", name, "text").as_log()) << name;
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(FileWriteTest, AShortWriteIsAFailure) {
  EXPECT_FALSE(call("FILEWRITE", "/dev/full", "text").as_log());
}

TEST_F(FileWriteTest, BadArgumentsRaiseInTheOrderOfTheChecks) {
  // One argument: the count first, then the type of the missing text; then the
  // function goes on, and the runtime's FWrite refuses the text that is not one.
  EXPECT_FALSE(call("FILEWRITE", dir / "one.txt").as_log());
  ASSERT_EQ(errors().count(), 3u);
  EXPECT_EQ(get(errors().errors()[0], "genCode").as_int(), 3);
  EXPECT_EQ(get(errors().errors()[1], "genCode").as_int(), 2);
  for (int i = 0; i < 2; ++i) {
    const Value& e = errors().errors()[i];
    EXPECT_EQ(get(e, "subSystem").as_str(), "CVP");
    EXPECT_EQ(get(e, "operation").as_str(), "FILEWRITE");
    EXPECT_EQ(get(e, "args").len(), 2u);
  }
  EXPECT_EQ(get(errors().errors()[2], "operation").as_str(), "FWRITE");
  errors().clear();
  EXPECT_FALSE(call("FILEWRITE", 5, "text").as_log());  // FCreate refuses the number in turn
  ASSERT_EQ(errors().count(), 2u);
  EXPECT_EQ(get(errors().errors()[0], "subSystem").as_str(), "CVP");
  EXPECT_EQ(get(errors().errors()[0], "genCode").as_int(), 2);
  EXPECT_EQ(get(errors().errors()[1], "operation").as_str(), "FCREATE");
}

}  // namespace
}  // namespace cvn
