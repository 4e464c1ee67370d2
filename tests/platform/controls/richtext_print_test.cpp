// Printing with the rich-text control: the target device, EM_FORMATRANGE's
// record decoded and pages drawn into a printer DC's pages, the answers a page
// loop runs on (including the cases that make no progress), and SelPrint.
#include <gtest/gtest.h>

#include "platform/windows/gdi.h"
#include "tests/platform/controls/richtext_fixture.h"

namespace cvn::controls {
namespace {

namespace raster = windows::raster;

std::string le32(int32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return b;
}

// The record as a caller builds it: twelve 32-bit little-endian fields.
std::string record(uint32_t hdc, raster::Rect rc, raster::Rect page, int32_t cp_min, int32_t cp_max) {
  std::string r;
  for (int32_t v : {static_cast<int32_t>(hdc), static_cast<int32_t>(hdc), rc.left, rc.top, rc.right, rc.bottom,
                    page.left, page.top, page.right, page.bottom, cp_min, cp_max})
    r += le32(v);
  return r;
}

class RichTextPrintTest : public RichTextTest {
 protected:
  void SetUp() override {
    RichTextTest::SetUp();
    // A4 at 72 dots per inch.
    hdc = windows::create_printer_dc(595, 842, 72);
    ASSERT_NE(hdc, 0u);
  }
  void TearDown() override {
    windows::close_dc(hdc);
    RichTextTest::TearDown();
  }
  // Paragraphs "line 1" .. "line n".
  void numbered_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + (i < n ? "\r\n" : "");
    put("Text", Value::str(text));
  }
  // The page loop of a caller: render, stop at the end or without progress,
  // else patch cpMin and turn the page. Answers the answers.
  std::vector<int32_t> print_pages(raster::Rect rc, int32_t cp_min, int32_t cp_max, int32_t end) {
    std::vector<int32_t> answers;
    std::string r = record(hdc, rc, {0, 0, 11338, 15930}, cp_min, cp_max);
    for (int guard = 0; guard < 20; ++guard) {
      const int32_t pos = send_bytes(em::format_range, 1, r);
      answers.push_back(pos);
      if (pos >= end || pos <= cp_min) break;
      cp_min = pos;
      r.replace(40, 4, le32(pos));
      windows::printer_end_page(hdc);
      windows::printer_start_page(hdc);
    }
    send(em::format_range, 0, 0);
    return answers;
  }
  uint32_t hdc = 0;
};

const raster::Rect kRect{0, 0, 11338, 15930};  // 200 x 281 mm in twips

TEST_F(RichTextPrintTest, ThreePagesAreLaidOutAndDrawnPageByPage) {
  numbered_lines(150);
  const int32_t length = static_cast<int32_t>(get("Text").as_str().size());
  ASSERT_TRUE(windows::printer_start_doc(hdc));
  ASSERT_TRUE(windows::printer_start_page(hdc));
  const std::vector<int32_t> answers = print_pages(kRect, 0, -1, length);
  windows::printer_end_doc(hdc);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_LT(answers[0], answers[1]);
  EXPECT_EQ(answers[2], length);
  // The log holds the decoded records: only cpMin changes between them.
  const auto& log = control->print_log();
  ASSERT_EQ(log.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i].kind, RichTextPrint::Kind::format_range);
    EXPECT_EQ(log[i].hdc, hdc);
    EXPECT_EQ(log[i].rc, kRect);
    EXPECT_EQ(log[i].page, (raster::Rect{0, 0, 11338, 15930}));
    EXPECT_EQ(log[i].cp_min, i == 0 ? 0 : answers[i - 1]);
    EXPECT_EQ(log[i].cp_max, -1);
    EXPECT_TRUE(log[i].render);
  }
  EXPECT_EQ(log[3].kind, RichTextPrint::Kind::cache_freed);
  // Lines went onto three pages in order, each page starting where the last ended.
  const auto& drawn = control->drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().text, "line 1");
  EXPECT_EQ(drawn.front().page, 0u);
  EXPECT_EQ(drawn.back().text, "line 150");
  EXPECT_EQ(drawn.back().page, 2u);
  size_t first_on_second = 0;
  while (drawn[first_on_second].page == 0) ++first_on_second;
  EXPECT_EQ(drawn[first_on_second].y, 0);
  EXPECT_EQ("line " + std::to_string(first_on_second + 1), drawn[first_on_second].text);
  // The pages hold ink inside the rectangle only.
  const auto pages = windows::printer_pages(hdc);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 3u);
  const raster::Surface& page = (*pages)[0];
  int ink = 0, outside = 0;
  const int right = 11338 * 72 / 1440, bottom = 15930 * 72 / 1440;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (page.at(x, y) == 0xFFFFFF) continue;
      (x < right && y < bottom ? ink : outside)++;
    }
  }
  EXPECT_GT(ink, 1000);
  EXPECT_EQ(outside, 0);
  // Each page carries its lines as text, for readers of the printed document.
  const auto texts = windows::printer_page_texts(hdc);
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->size(), 3u);
  ASSERT_FALSE((*texts)[2].empty());
  EXPECT_EQ((*texts)[0][0].text, U"line 1");
  EXPECT_EQ((*texts)[2].back().text, U"line 150");
  EXPECT_EQ((*texts)[0][1].top - (*texts)[0][0].top, drawn[1].y - drawn[0].y);
  if (HasFailure()) ADD_FAILURE() << "see " << save_png(page, "richtext_page");
}

TEST_F(RichTextPrintTest, ARangeStopsAtItsEndAndMeasuringDrawsNothing) {
  numbered_lines(1200);
  ASSERT_TRUE(windows::printer_start_doc(hdc));
  ASSERT_TRUE(windows::printer_start_page(hdc));
  const std::vector<int32_t> answers = print_pages(kRect, 100, 5100, 5100);
  EXPECT_GT(answers.size(), 2u);
  EXPECT_EQ(answers.back(), 5100);
  const size_t drawn = control->drawn().size();
  EXPECT_GT(send_bytes(em::format_range, 0, record(hdc, kRect, kRect, 0, -1)), 0);
  EXPECT_EQ(control->drawn().size(), drawn);
  windows::printer_end_doc(hdc);
}

TEST_F(RichTextPrintTest, NoProgressAnswersCpMin) {
  numbered_lines(5);
  ASSERT_TRUE(windows::printer_start_doc(hdc));
  ASSERT_TRUE(windows::printer_start_page(hdc));
  struct Case {
    std::string name;
    raster::Rect rc;
    int32_t cp_min, cp_max, answer;
  };
  const std::vector<Case> cases = {
      {"a rectangle lower than a line", {0, 0, 11338, 20}, 0, -1, 0},
      {"a rectangle without width", {500, 0, 500, 15930}, 7, -1, 7},
      {"nothing left", kRect, 38, -1, 38},
      {"an empty range", kRect, 8, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send_bytes(em::format_range, 1, record(hdc, c.rc, kRect, c.cp_min, c.cp_max)), c.answer);
  }
  // With a break counting one position, the positions never reach Len(Text):
  // the whole text ends short of it, and the next page makes no progress.
  control->set_break_positions(1);
  const int32_t length = static_cast<int32_t>(get("Text").as_str().size());
  const int32_t end = send_bytes(em::format_range, 1, record(hdc, kRect, kRect, 0, -1));
  EXPECT_EQ(end, length - 4);
  EXPECT_EQ(send_bytes(em::format_range, 1, record(hdc, kRect, kRect, end, -1)), end);
  // Records the control cannot read answer 0.
  EXPECT_EQ(send_bytes(em::format_range, 1, std::string(20, '\0')), 0);
  EXPECT_EQ(send(em::format_range, 1, 12345), 0);
  EXPECT_EQ(control->print_log().back().kind, RichTextPrint::Kind::refused);
  EXPECT_EQ(send_bytes(em::format_range, 1, record(0xDEAD, kRect, kRect, 2, -1)), 2);
  windows::printer_end_doc(hdc);
}

TEST_F(RichTextPrintTest, TheTargetDeviceSetsTheLineWidth) {
  put("Text", Value::str(std::string(25, 'x')));
  EXPECT_EQ(call("GetLineFromChar", {Value::integer(24)}).as_int(), 0);
  EXPECT_EQ(send(em::set_target_device, hdc, 1440), 1);  // one inch: 96 screen pixels
  const auto& log = control->print_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, RichTextPrint::Kind::target_device);
  EXPECT_EQ(log[0].hdc, hdc);
  EXPECT_EQ(log[0].line_width, 1440);
  EXPECT_GT(call("GetLineFromChar", {Value::integer(24)}).as_int(), 1);
  send(em::set_target_device, 0, 0);
  EXPECT_EQ(call("GetLineFromChar", {Value::integer(24)}).as_int(), 0);
}

TEST_F(RichTextPrintTest, SelPrintPrintsTheSelectionOrTheWholeText) {
  numbered_lines(100);
  select(0, 14);  // "line 1", "line 2"
  call("SelPrint", {Value::integer(hdc)});
  auto pages = windows::printer_pages(hdc);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 1u);
  ASSERT_EQ(control->drawn().size(), 2u);
  EXPECT_EQ(control->drawn()[1].text, "line 2");
  EXPECT_EQ(control->print_log().back().kind, RichTextPrint::Kind::sel_print);
  EXPECT_EQ(control->print_log().back().pages, 1);
  // Nothing selected: the whole text, over as many pages as it takes, on a new printer.
  const uint32_t second = windows::create_printer_dc(595, 842, 72);
  select(0, 0);
  call("SelPrint", {Value::integer(second)});
  pages = windows::printer_pages(second);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 2u);
  EXPECT_EQ(control->drawn().back().text, "line 100");
  EXPECT_EQ(control->print_log().back().pages, 2);
  // In a document running between pages: the pages it starts it ends, and the
  // document goes on between pages.
  ASSERT_TRUE(windows::printer_start_doc(second));
  call("SelPrint", {Value::integer(second)});
  EXPECT_EQ(windows::printer_page_count(second), 2u);
  EXPECT_TRUE(windows::printer_start_page(second));
  EXPECT_TRUE(windows::printer_end_doc(second));
  windows::close_dc(second);
  EXPECT_THROW(call("SelPrint", {Value::integer(0)}), windows::ComError);
}

}  // namespace
}  // namespace cvn::controls
