// PDF pages from surfaces, read back by an independent reader: the page count
// and size from pdfinfo, a page's image pixel for pixel from pdfimages, and the
// page rendered by pdftoppm. Skipped, saying so, where the reader is missing.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/pdf.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"
#include "tests/support/golden.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace cvn::windows::raster {
namespace {

bool have(const char* tool) {
  int status = 0;
  cvn::testing::run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

// A page of 200 x 100 pixels at 72 dpi (so a pixel is a point): white, a
// black line across and a caption.
Surface page(int n) {
  Surface s = *Surface::create(200, 100, 0xFFFFFF);
  draw_line(s, {10, 50}, {190, 50}, 0x000000);
  fill_rect(s, {0, 0, 20 * n, 10}, 0xFF0000);  // page n: a red bar n * 20 wide
  if (auto font = Font::at(13)) font->draw(s, 10, 60, U"Page", 0x0000FF, s.bounds());
  return s;
}

TEST(PdfTest, TwoPagesReadBackWithTheirSizeAndPixels) {
  if (!have("pdfinfo") || !have("pdfimages") || !have("pdftoppm"))
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdfimages, pdftoppm) is not installed";
  cvn::testing::TempDir dir;
  const std::string pdf = dir.path() + "/two.pdf";
  ASSERT_TRUE(write_pdf({page(1), page(2)}, 200, 100, pdf));
  int status = 0;
  const std::string info = cvn::testing::run_shell("pdfinfo '" + pdf + "'", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\b"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+200 x 100 pts"))) << info;
  // The image on the second page is our pixels, exactly.
  cvn::testing::run_shell("pdfimages -f 2 -l 2 '" + pdf + "' '" + dir.path() + "/img'", &status);
  ASSERT_EQ(status, 0);
  const auto image = cvn::testing::picture_from_ppm(cvn::testing::run_shell("cat '" + dir.path() + "/img-000.ppm'", &status));
  const Surface want = page(2);
  ASSERT_EQ(image.width, want.width());
  ASSERT_EQ(image.height, want.height());
  int differ = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) differ += image.at(x, y) != want.at(x, y);
  EXPECT_EQ(differ, 0);
  // Rendered at 72 dpi (a pixel a point) the page shows them in place; the
  // reader smooths images, so only where the ink is, not its exact shade.
  cvn::testing::run_shell("pdftoppm -r 72 -f 2 -l 2 -singlefile '" + pdf + "' '" + dir.path() + "/p2'", &status);
  ASSERT_EQ(status, 0);
  const auto got = cvn::testing::picture_from_ppm(cvn::testing::run_shell("cat '" + dir.path() + "/p2.ppm'", &status));
  ASSERT_EQ(got.width, 200);
  ASSERT_EQ(got.height, 100);
  auto dark = [&](int x, int y) { return (got.at(x, y) & 0xFF) < 0xA0 && ((got.at(x, y) >> 16) & 0xFF) < 0xA0; };
  EXPECT_EQ(got.at(20, 5), 0xFF0000u);  // inside page 2's bar
  EXPECT_EQ(got.at(60, 5), 0xFFFFFFu);
  EXPECT_TRUE(dark(100, 50) || dark(100, 51));
  EXPECT_FALSE(dark(100, 45) || dark(100, 56));
  if (::testing::Test::HasFailure()) {
    cvn::testing::run_shell("pdftoppm -r 72 -png '" + pdf + "' '" + ::testing::TempDir() + "/pdf_failed'", &status);
  }
}

TEST(PdfTest, NothingToWriteOrNowhereToWriteFails) {
  cvn::testing::TempDir dir;
  EXPECT_FALSE(write_pdf({}, 100, 100, dir.path() + "/none.pdf"));
  EXPECT_FALSE(write_pdf({page(1)}, 0, 100, dir.path() + "/zero.pdf"));
  EXPECT_FALSE(write_pdf({page(1)}, 100, -1, dir.path() + "/neg.pdf"));
  EXPECT_FALSE(write_pdf({page(1)}, 100, 100, dir.path() + "/missing/dir/x.pdf"));
  // A file whose writes fail is not reported as written (and a device stays).
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(write_pdf({page(1)}, 100, 100, "/dev/full"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/none.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/zero.pdf"));
}

}  // namespace
}  // namespace cvn::windows::raster
