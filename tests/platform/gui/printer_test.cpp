// CvpPrinter: a document of two pages, each with a line and a caption drawn
// through a presentation space, written as a PDF file that an independent
// reader finds two pages in and renders pixel for pixel; pages and whole
// documents through GDI32 on the printer DC, out of turn calls refused, the
// space's page on a printer, and bad arguments.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/gui/bitmap_file.h"
#include "platform/gui/gra.h"
#include "platform/gui/gui.h"
#include "platform/gui/pres_space.h"
#include "platform/gui/printer.h"
#include "platform/runtime/environment.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"
#include "tests/platform/gui/ps_fixture.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/values.h"

namespace cvn::gui {
namespace {

using namespace cvn::testing;

bool have(const char* tool) {
  int status = 0;
  run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

class PrinterTest : public cvn::gui::testing::PsTest {
 protected:
  static Value printer(Value paper = NIL(), Value dpi = NIL()) {
    return send(send(printer_class(), "New"), "Create", S("Test printer"), paper, dpi);
  }
  static int64_t api(const char* entry, std::vector<Value> args) {
    std::vector<Value> all = {S("GDI32"), N(32), S(entry)};
    all.insert(all.end(), args.begin(), args.end());
    return call_function("DLLCALL", all).as_int();
  }
};

TEST_F(PrinterTest, ADocumentOfTwoPagesIsAPdfOfTwoPages) {
  TempDir dir;
  const std::string file = dir.path() + "/two.pdf";
  Value prn = printer();
  EXPECT_EQ(send(prn, "Status").as_int(), 1);
  Value ps = send(send(pres_space_class(), "New"), "Create", prn);
  EXPECT_TRUE(send(ps, "Device").identical(prn));
  ASSERT_TRUE(send(prn, "StartDoc", S(file)).as_log());
  auto page = [&](int n) {
    // A line across and a caption under it, in the space's y-up pixels.
    call("GRALINE", ps, A({N(50), N(900)}), A({N(700), N(900)}));
    call("GRASTRINGAT", ps, A({N(50), N(870)}), S("Page " + std::to_string(n)));
  };
  page(1);
  EXPECT_TRUE(send(prn, "EndPage").as_log());
  EXPECT_TRUE(send(prn, "StartPage").as_log());
  page(2);
  EXPECT_TRUE(send(prn, "EndDoc").as_log());
  EXPECT_EQ(send(prn, "PageCount").as_int(), 2);
  EXPECT_EQ(send(prn, "OutputFile").as_str(), file);
  // The pages: A4 at 96 dpi, the line on device row 1123 - 1 - 900.
  const auto pages = windows::printer_pages(static_cast<uint32_t>(send(prn, "GetHDC").as_int()));
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].width(), 794);
  EXPECT_EQ((*pages)[0].height(), 1123);
  EXPECT_EQ((*pages)[0].at(60, 222), 0u);
  EXPECT_EQ((*pages)[1].at(700, 222), 0u);
  EXPECT_NE((*pages)[0], (*pages)[1]);  // their captions differ
  // Nothing went through the DLL log: the printer's own steps are not calls.
  EXPECT_TRUE(windows::dll_calls("StartPage").empty());
  ASSERT_TRUE(std::filesystem::exists(file));

  if (!have("pdfinfo") || !have("pdftoppm")) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
  int status = 0;
  const std::string info = run_shell("pdfinfo '" + file + "'", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\b"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+595\\.\\d* x 841\\.\\d* pts"))) << info;
  // The second page rendered a pixel for each of the DC's shows them all.
  run_shell("pdftoppm -png -f 2 -l 2 -scale-to-x 794 -scale-to-y 1123 -singlefile '" + file + "' '" + dir.path() +
                "/page'",
            &status);
  const std::string png = run_shell("cat '" + dir.path() + "/page.png'", &status);
  std::string why;
  const auto image = decode_picture(std::vector<uint8_t>(png.begin(), png.end()), &why);
  ASSERT_TRUE(image) << why;
  ASSERT_EQ(image->width(), 794);
  ASSERT_EQ(image->height(), 1123);
  int differ = 0;
  for (int y = 0; y < 1123; ++y)
    for (int x = 0; x < 794; ++x) differ += (image->at(x, y) & 0xFFFFFF) != (*pages)[1].at(x, y);
  EXPECT_EQ(differ, 0);
  if (HasFailure())
    run_shell("pdftoppm -r 48 -png '" + file + "' '" + ::testing::TempDir() + "/printer_failed'", &status);
}

TEST_F(PrinterTest, PagesThroughGdiAndCallsOutOfTurn) {
  TempDir dir;
  Value prn = printer(A({N(1000), N(500)}), N(72));
  const int64_t hdc = send(prn, "GetHDC").as_int();
  EXPECT_EQ(windows::handle_kind_of(static_cast<uint32_t>(hdc)), windows::HandleKind::DC);
  EXPECT_EQ(api("GetDeviceCaps", {N(hdc), N(8)}), 283);  // 1000 / 254 * 72
  EXPECT_EQ(api("GetDeviceCaps", {N(hdc), N(90)}), 72);
  EXPECT_EQ(ints(send(prn, "PaperSize")), (std::vector<int64_t>{1000, 500, 0, 0, 1000, 500}));
  // Out of turn: no document yet.
  EXPECT_EQ(api("StartPage", {N(hdc)}), 0);
  EXPECT_EQ(api("EndDoc", {N(hdc)}), 0);
  EXPECT_FALSE(send(prn, "EndPage").as_log());
  // A document of three pages, the later ones through GDI32 as a caller that
  // prints page by page does.
  send(prn, "OutputFile", S(dir.path() + "/three.pdf"));
  ASSERT_TRUE(send(prn, "StartDoc", S("Report")).as_log());
  EXPECT_FALSE(send(prn, "StartDoc", S("Again")).as_log());  // one document at a time
  EXPECT_EQ(api("StartPage", {N(hdc)}), 0);                  // a page is open
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(api("EndPage", {N(hdc)}), 1);
    EXPECT_EQ(api("StartPage", {N(hdc)}), 1);
  }
  EXPECT_TRUE(send(prn, "EndDoc").as_log());
  EXPECT_EQ(send(prn, "PageCount").as_int(), 3);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/three.pdf"));
  // A document named without ".pdf" goes to the temporary directory.
  ASSERT_TRUE(send(prn, "StartDoc", S("guips printer test")).as_log());
  EXPECT_TRUE(send(prn, "AbortDoc").as_log());
  EXPECT_FALSE(send(prn, "EndDoc").as_log());
  EXPECT_EQ(send(prn, "PageCount").as_int(), 0);
  EXPECT_TRUE(send(prn, "OutputFile").as_str().ends_with("/guips printer test.pdf"));
  // StartDocA through GDI32: a DOCINFO of at least 20 bytes. A document begun
  // and ended there is the printer's all the same: written to the file chosen,
  // or as one of StartDoc() to the temporary directory.
  std::string docinfo(20, '\0');
  windows::write_u32(docinfo, 0, 20);
  EXPECT_EQ(api("StartDocA", {N(hdc), S(docinfo.substr(0, 12))}), 0);
  send(prn, "OutputFile", S(dir.path() + "/through gdi.pdf"));
  EXPECT_EQ(api("StartDocA", {N(hdc), S(docinfo)}), 1);
  EXPECT_EQ(api("StartPage", {N(hdc)}), 1);
  EXPECT_EQ(api("EndPage", {N(hdc)}), 1);
  EXPECT_EQ(api("StartPage", {N(hdc)}), 1);
  EXPECT_EQ(api("EndDoc", {N(hdc)}), 1);
  EXPECT_EQ(send(prn, "PageCount").as_int(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/through gdi.pdf"));
  environment().temp_dir = dir.path();
  EXPECT_EQ(api("StartDocA", {N(hdc), S(docinfo)}), 1);
  EXPECT_EQ(api("StartPage", {N(hdc)}), 1);
  EXPECT_EQ(api("EndDoc", {N(hdc)}), 1);
  EXPECT_EQ(send(prn, "OutputFile").as_str(), dir.path() + "/document.pdf");
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/document.pdf"));
  // A document without a page writes nothing, and EndDoc says so.
  ASSERT_TRUE(send(prn, "StartDoc", S(dir.path() + "/empty.pdf")).as_log());
  EXPECT_TRUE(send(prn, "AbortDoc").as_log());
  EXPECT_EQ(api("StartDocA", {N(hdc), S(docinfo)}), 1);
  EXPECT_FALSE(send(prn, "EndDoc").as_log());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/empty.pdf"));
  // GDI32's page entries refuse a DC that is not a printer's.
  const int64_t mem = api("CreateCompatibleDC", {N(0)});
  EXPECT_EQ(api("StartPage", {N(mem)}), 0);
  EXPECT_EQ(api("DeleteDC", {N(mem)}), 1);
  send(prn, "Destroy");
  EXPECT_EQ(send(prn, "Status").as_int(), 0);
  EXPECT_FALSE(windows::dc_surface(static_cast<uint32_t>(hdc)));
}

// Text drawn on a page goes into the PDF as text too: a reader extracts it
// page by page, under the picture that shows it.
TEST_F(PrinterTest, TextDrawnOnThePagesIsTextInThePdf) {
  TempDir dir;
  const std::string file = dir.path() + "/text.pdf";
  Value prn = printer();
  const int64_t hdc = send(prn, "GetHDC").as_int();
  ASSERT_TRUE(send(prn, "StartDoc", S(file)).as_log());
  std::string rect(16, '\0');
  windows::write_u32(rect, 0, 40);
  windows::write_u32(rect, 4, 60);
  windows::write_u32(rect, 8, 700);
  windows::write_u32(rect, 12, 200);
  auto draw = [&](const std::string& text) {
    return call_function("DLLCALL", std::vector<Value>{S("USER32"), N(32), S("DrawTextA"), N(hdc), S(text), N(-1),
                                                       S(rect), N(0)})
        .as_int();
  };
  EXPECT_GT(draw("First page line"), 0);
  EXPECT_TRUE(send(prn, "EndPage").as_log());
  EXPECT_TRUE(send(prn, "StartPage").as_log());
  EXPECT_GT(draw("Second page line"), 0);
  windows::printer_note_text(static_cast<uint32_t>(hdc), 40, 300, 13, U"noted by its drawer");
  EXPECT_TRUE(send(prn, "EndDoc").as_log());
  const auto texts = windows::printer_page_texts(static_cast<uint32_t>(hdc));
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->size(), 2u);
  ASSERT_EQ((*texts)[0].size(), 1u);
  EXPECT_EQ((*texts)[0][0].text, U"First page line");
  EXPECT_EQ((*texts)[0][0].x, 40);
  EXPECT_EQ((*texts)[0][0].top, 60);
  EXPECT_EQ((*texts)[1].size(), 2u);
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  int status = 0;
  const std::string first = run_shell("pdftotext -f 1 -l 1 '" + file + "' -", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(first.find("First page line"), std::string::npos) << first;
  EXPECT_EQ(first.find("Second"), std::string::npos) << first;
  const std::string second = run_shell("pdftotext -f 2 -l 2 '" + file + "' -", &status);
  EXPECT_NE(second.find("Second page line"), std::string::npos) << second;
  EXPECT_NE(second.find("noted by its drawer"), std::string::npos) << second;
  send(prn, "Destroy");
}

TEST_F(PrinterTest, ASpaceOnAPrinterInTenthsOfMillimetres) {
  Value prn = printer();
  Value ps = send(send(pres_space_class(), "New"), "Create", prn, NIL(), N(ps_units::lometric));
  const Value page = send(ps, "SetPageSize").as_array()->items[0];
  EXPECT_NEAR(page.as_array()->items[0].as_num(), 794 * 254.0 / 96, 1e-9);
  EXPECT_EQ(ints(send(ps, "SetViewport")), (std::vector<int64_t>{0, 0, 794, 1123}));
  // The page's top-right corner is the device's top-right pixel.
  EXPECT_EQ(ints(send(ps, "MapPoint", page, L(true), L(true))), (std::vector<int64_t>{794, -1}));
  auto cell = make<Cell>(N(0));
  const int64_t token = send(ps, "LockHDC", N(1), ref_to(cell)).as_int();
  EXPECT_EQ(cell->value.as_int(), send(prn, "GetHDC").as_int());
  EXPECT_TRUE(send(ps, "UnlockHDC", N(token), cell->value).as_log());
  // The printer's DC stays the printer's after the unlock.
  EXPECT_TRUE(windows::dc_surface(static_cast<uint32_t>(cell->value.as_int())));

  errors().clear();
  printer(S("A4"));
  printer(NIL(), N(5));
  printer(A({N(2100), N(2970)}), N(600));  // past the largest surface
  send(send(printer_class(), "New"), "Create", N(1));
  EXPECT_EQ(errors().count(), 4u);
  send(prn, "Destroy");
}

}  // namespace
}  // namespace cvn::gui
