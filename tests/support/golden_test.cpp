// The golden helper: bytes and pictures against their goldens, goldens rewritten
// on request, and what a differing picture leaves beside the failure.
#include "tests/support/golden.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace cvn::testing {
namespace {

// Each test runs with its own temporary directory as the current one, since a picture mismatch
// writes its files there. The update variable is cleared before and after, so neither the caller's
// environment nor an earlier test decides a result.
class GoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ::unsetenv("CVN_UPDATE_GOLDENS");
  }
  void TearDown() override {
    ::unsetenv("CVN_UPDATE_GOLDENS");
    // Members are destroyed after TearDown, so the process has left the directory by the time
    // `dir` goes away.
    std::filesystem::current_path(old_);
  }
  TempDir dir;
  std::filesystem::path old_;
};

TEST_F(GoldenTest, BytesMatchDifferOrHaveNoGolden) {
  dir.write("g/log.golden", "line one\nline two\n");
  struct Case {
    const char* golden;
    const char* actual;
    bool ok;
    const char* said;  // part of the failure message
  };
  // In the second case "line one\n" is 9 bytes and "line " 5 more, so 't' meets '2' at byte 14.
  // The third case adds "more\n" to 18 bytes, which makes 23.
  const Case cases[] = {
      {"g/log.golden", "line one\nline two\n", true, ""},
      {"g/log.golden", "line one\nline 2\n", false, "differs at byte 14"},
      {"g/log.golden", "line one\nline two\nmore\n", false, "actual 23 bytes"},
      {"g/none.golden", "anything", false, "missing golden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actual);
    const ::testing::AssertionResult r = matches_golden(dir / c.golden, c.actual);
    EXPECT_EQ(static_cast<bool>(r), c.ok);
    // An empty `said` is found at position 0 in any message, so the matching case passes this
    // check too.
    EXPECT_NE(std::string(r.message()).find(c.said), std::string::npos) << r.message();
  }
  EXPECT_EQ(dir.read("g/log.golden"), "line one\nline two\n") << "a failing comparison leaves the golden alone";
}

TEST_F(GoldenTest, TheEnvironmentVariableRewritesGoldens) {
  ::setenv("CVN_UPDATE_GOLDENS", "1", 1);
  dir.write("old.golden", "before");
  EXPECT_TRUE(matches_golden(dir / "old.golden", "after"));
  EXPECT_EQ(dir.read("old.golden"), "after");
  // The directory `new` does not exist yet; rewriting has to create it.
  EXPECT_TRUE(matches_golden(dir / "new/made.golden", "fresh"));
  EXPECT_EQ(dir.read("new/made.golden"), "fresh");
  Picture p(2, 2, 0x102030);
  EXPECT_TRUE(matches_golden(dir / "pic.ppm", p));
  EXPECT_EQ(picture_from_ppm(dir.read("pic.ppm")), p);
  ::setenv("CVN_UPDATE_GOLDENS", "0", 1);
  // The value "0" switches updating off although the variable is set, so the mismatch with "after"
  // fails again.
  EXPECT_FALSE(matches_golden(dir / "old.golden", "again"));
}

TEST_F(GoldenTest, ADifferingPictureLeavesWhatCameAndWhereItDiffers) {
  Picture want(3, 2, 0xFFFFFF);
  dir.write("button.ppm", ppm_bytes(want));
  EXPECT_TRUE(matches_golden(dir / "button.ppm", want));
  EXPECT_FALSE(std::filesystem::exists(dir / "button.diff.ppm")) << "a match leaves nothing";

  Picture got = want;
  // One changed pixel pins down both the count in the message and its place in the difference
  // picture.
  got.set(1, 0, 0x000000);
  const ::testing::AssertionResult r = matches_golden(dir / "button.ppm", got);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("1 pixels differ"), std::string::npos) << r.message();
  EXPECT_EQ(picture_from_ppm(dir.read("button.actual.ppm")), got);
  const Picture diff = picture_from_ppm(dir.read("button.diff.ppm"));
  ASSERT_EQ(diff.width, 3);
  ASSERT_EQ(diff.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool differs = x == 1 && y == 0;
      EXPECT_EQ(diff.at(x, y) == 0xFF0000, differs) << x << "," << y;
    }

  // A picture of another size differs wherever only one of the two has a pixel.
  const Picture wider(4, 2, 0xFFFFFF);
  // This failure overwrites the button.diff.ppm of the first one. The golden is 3 wide, so column
  // 3 exists only in `wider` and must be red, while the shared white pixels turn grey (0xBFBFBF).
  EXPECT_FALSE(matches_golden(dir / "button.ppm", wider));
  const Picture d = picture_from_ppm(dir.read("button.diff.ppm"));
  ASSERT_EQ(d.width, 4);
  EXPECT_EQ(d.at(3, 1), 0xFF0000u);
  EXPECT_NE(d.at(0, 0), 0xFF0000u);
}

TEST_F(GoldenTest, PpmRoundTripsAndRefusesWhatIsNoPicture) {
  Picture p(2, 1);
  // All six channel values differ, so a swapped channel or pixel order would break the round trip.
  p.set(0, 0, 0xABCDEF);
  p.set(1, 0, 0x010203);
  EXPECT_EQ(picture_from_ppm(ppm_bytes(p)), p);
  // The refusals in order: no header at all, the wrong magic, a zero width, and 3 pixel bytes
  // where 2 x 2 needs 12.
  for (const char* bad : {"", "P3\n1 1\n255\n\x01\x02\x03", "P6\n0 1\n255\n", "P6\n2 2\n255\nabc"})
    EXPECT_EQ(picture_from_ppm(bad).width, 0) << bad;
}

}  // namespace
}  // namespace cvn::testing
