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
// black line across, a caption and a green block whose far edges are those of
// a word of a mask.
Surface page(int n) {
  Surface s = *Surface::create(200, 100, 0xFFFFFF);
  draw_line(s, {10, 50}, {190, 50}, 0x000000);
  fill_rect(s, {32, 20, 64, 32}, 0x00FF00);
  fill_rect(s, {0, 0, 20 * n, 10}, 0xFF0000);  // page n: a red bar n * 20 wide
  if (auto font = Font::at(13)) font->draw(s, 10, 60, U"Page", 0x0000FF, s.bounds());
  return s;
}

// A page of more colours than a page keeps as stencils: a strip of grey shades.
Surface shaded() {
  Surface s = page(1);
  for (int x = 0; x < 100; ++x) fill_rect(s, {50 + x, 70, 51 + x, 90}, rgb_pixel(0, 0, static_cast<uint8_t>(x * 2)));
  return s;
}

cvn::testing::Picture render(const std::string& pdf, int n, const std::string& dir) {
  int status = 0;
  const std::string name = dir + "/p" + std::to_string(n);
  cvn::testing::run_shell("pdftoppm -r 72 -f " + std::to_string(n) + " -l " + std::to_string(n) + " -singlefile '" +
                              pdf + "' '" + name + "'",
                          &status);
  return cvn::testing::picture_from_ppm(cvn::testing::run_shell("cat '" + name + ".ppm'", &status));
}

int differing(const cvn::testing::Picture& got, const Surface& want) {
  if (got.width != want.width() || got.height != want.height()) return -1;
  int differ = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) differ += got.at(x, y) != want.at(x, y);
  return differ;
}

TEST(PdfTest, PagesKeepTheirPixelsAsStencilsOrAsPictures) {
  const Surface few = page(2), many = shaded();
  const PrintedPage stencils(few), picture(many);
  EXPECT_TRUE(stencils.stenciled());
  EXPECT_EQ(stencils.background(), 0xFFFFFFu);
  EXPECT_EQ(stencils.inks().size(), 4u);  // black, green, red, blue
  EXPECT_FALSE(picture.stenciled());
  EXPECT_TRUE(stencils.pixels() == few);
  EXPECT_TRUE(picture.pixels() == many);
  // A page of paper only has no ink at all.
  EXPECT_TRUE(PrintedPage(*Surface::create(40, 30, 0xFFFFFF)).inks().empty());
}

// Each page is a pixel a point; rendered at 72 dpi a page of stencils shows
// every pixel as drawn.
TEST(PdfTest, PagesReadBackWithTheirSizeAndPixels) {
  if (!have("pdfinfo") || !have("pdfimages") || !have("pdftoppm"))
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdfimages, pdftoppm) is not installed";
  cvn::testing::TempDir dir;
  const std::string pdf = dir.path() + "/three.pdf";
  ASSERT_TRUE(write_pdf({PrintedPage(page(1)), PrintedPage(page(2)), PrintedPage(shaded())}, 200, 100, pdf));
  int status = 0;
  const std::string info = cvn::testing::run_shell("pdfinfo '" + pdf + "'", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\b"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+200 x 100 pts"))) << info;
  // A page of few colours goes as masks of one bit a pixel, not as a picture.
  const std::string images = cvn::testing::run_shell("pdfimages -list -f 2 -l 2 '" + pdf + "'", &status);
  EXPECT_NE(images.find("stencil"), std::string::npos) << images;
  EXPECT_EQ(images.find("rgb"), std::string::npos) << images;
  EXPECT_EQ(differing(render(pdf, 2, dir.path()), page(2)), 0);
  // The picture of a page of many colours is our pixels, exactly (the reader
  // smooths pictures when it renders them).
  cvn::testing::run_shell("pdfimages -f 3 -l 3 '" + pdf + "' '" + dir.path() + "/img'", &status);
  ASSERT_EQ(status, 0);
  const auto image =
      cvn::testing::picture_from_ppm(cvn::testing::run_shell("cat '" + dir.path() + "/img-000.ppm'", &status));
  EXPECT_EQ(differing(image, shaded()), 0);
  if (::testing::Test::HasFailure()) {
    cvn::testing::run_shell("pdftoppm -r 72 -png '" + pdf + "' '" + ::testing::TempDir() + "/pdf_failed'", &status);
  }
}

TEST(PdfTest, NothingToWriteOrNowhereToWriteFails) {
  cvn::testing::TempDir dir;
  EXPECT_FALSE(write_pdf({}, 100, 100, dir.path() + "/none.pdf"));
  EXPECT_FALSE(write_pdf({PrintedPage(page(1))}, 0, 100, dir.path() + "/zero.pdf"));
  EXPECT_FALSE(write_pdf({PrintedPage(page(1))}, 100, -1, dir.path() + "/neg.pdf"));
  EXPECT_FALSE(write_pdf({PrintedPage(page(1))}, 100, 100, dir.path() + "/missing/dir/x.pdf"));
  // A file whose writes fail is not reported as written (and a device stays).
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(write_pdf({PrintedPage(page(1))}, 100, 100, "/dev/full"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/none.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/zero.pdf"));
}

}  // namespace
}  // namespace cvn::windows::raster
