// CvpRtf's printing: the printer's margins and line width, the exact record,
// the page loop with its ends (the range, no progress, positions short of the
// text), a rectangle of a printer space, the control's own printing on a
// printer of its own or in a printer's document; a three-page document read
// back from its PDF; and the picture of a form with formatted text and a
// selection.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/gui/printer.h"
#include "platform/gui/window.h"
#include "platform/windows/gdi.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/window_system.h"
#include "tests/library/richtext/rtf_fixture.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib::richtext::testing {
namespace {

bool have(const char* tool) {
  int status = 0;
  run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

int32_t int_at(const std::string& b, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[offset + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}
std::vector<int64_t> fields(const std::string& record) {
  std::vector<int64_t> out;
  for (size_t i = 0; i + 4 <= record.size(); i += 4) out.push_back(int_at(record, i));
  return out;
}

// Text of `lines` numbered lines.
std::string lines(int n, const char* word = "line") {
  std::string t;
  for (int i = 1; i <= n; ++i) t += std::string(word) + " " + std::to_string(i) + "\r\n";
  return t;
}

class RtfPrintTest : public RtfTest {
 protected:
  void SetUp() override {
    RtfTest::SetUp();
    forget_after({"PaperPrinter"});
    environment().temp_dir = temp_.path();  // where documents without a file name go
  }
  TempDir temp_;
  // A printer whose paper has unprintable borders: {2100, 2970, 50, 130, 2050, 2940}.
  static Value paper_printer() {
    const Value cls = class_function("PaperPrinter", [](ClassBuilder& b) {
      b.inherit(gui::printer_class()).method("PaperSize", [](Call&) {
        return A({N(2100), N(2970), N(50), N(130), N(2050), N(2940)});
      });
    });
    return send(send(cls, "New"), "Create");
  }
  // The format-range messages sent, {wParam, lParam} as passed.
  static std::vector<std::vector<Value>> ranges() {
    std::vector<std::vector<Value>> out;
    for (const auto& m : messages(1081)) out.push_back({m[1], m[2]});
    return out;
  }
  static std::vector<std::string> renders() {
    std::vector<std::string> out;
    for (const auto& r : ranges())
      if (r[0].is_num() && r[0].as_int() == 1) out.push_back(r[1].as_str());
    return out;
  }
  static size_t pages_turned() {
    EXPECT_EQ(windows::dll_calls("EndPage").size(), windows::dll_calls("StartPage").size());
    return windows::dll_calls("EndPage").size();
  }
  // What each render (wParam 1) answered, in order.
  static std::vector<int64_t> render_answers() {
    std::vector<int64_t> out;
    for (const windows::DllLogEntry& e : windows::dll_calls("SendMessageA"))
      if (e.in.size() >= 4 && e.in[1].as_int() == 1081 && e.in[2].is_num() && e.in[2].as_int() == 1)
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(e.result.as_int())));
    return out;
  }
  // How many of the numbered lines the first page of the paper above holds.
  static int lines_per_page(const Value& p) {
    put(p, "TextRTF", S(lines(400)));
    const std::string text = get(p, "Text").as_str();
    windows::clear_dll_log();
    send(p, "PrintWYSIWYG");
    const std::vector<int64_t> a = render_answers();
    if (a.empty()) return 0;
    const auto end = text.begin() + std::min<int64_t>(a[0], static_cast<int64_t>(text.size()));
    return static_cast<int>(std::count(text.begin(), end, '\n'));
  }
};

TEST_F(RtfPrintTest, SetPrinterTakesTheMarginsAndTellsTheControlTheLineWidth) {
  const Value p = editor();
  const Value prn = paper_printer();
  windows::clear_dll_log();
  put(p, "Printer", prn);
  EXPECT_EQ(get(p, "LeftPrintMargin").as_int(), 50);
  EXPECT_EQ(get(p, "TopPrintMargin").as_int(), 30);
  EXPECT_EQ(get(p, "RightPrintMargin").as_int(), 50);
  EXPECT_EQ(get(p, "BottomPrintMargin").as_int(), 130);
  EXPECT_TRUE(get(p, "Printer").identical(prn));
  const auto m = messages(1096);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][1].as_int(), send(prn, "GetHDC").as_int());
  EXPECT_EQ(m[0][2].as_int(), 11339);  // 2000 / 254 * 1440 = 11338.58, rounded
  EXPECT_EQ(errors().count(), 0u);
  // Before creation the state error (CVP) follows; a non-printer is Exception's (BASE).
  const Value fresh = editor(false);
  put(fresh, "Printer", prn);
  EXPECT_EQ(raised(), std::vector<std::string>{"CVP 104"});
  errors().clear();
  put(p, "Printer", S("lpt1"));
  EXPECT_EQ(raised(), std::vector<std::string>{"BASE 2"});
  EXPECT_TRUE(get(p, "Printer").identical(prn));
  send(prn, "Destroy");
}

TEST_F(RtfPrintTest, OnePageIsOneRenderWithTheExactRecord) {
  const Value p = editor();
  const Value prn = paper_printer();
  put(p, "Printer", prn);
  put(p, "TextRTF", S("A short text."));
  windows::clear_dll_log();
  EXPECT_TRUE(send(p, "PrintWYSIWYG").identical(p));
  const auto r = ranges();
  ASSERT_EQ(r.size(), 3u);
  const int64_t hdc = send(prn, "GetHDC").as_int();
  EXPECT_EQ(r[0][0].as_int(), 1);
  EXPECT_EQ(fields(r[0][1].as_str()),
            (std::vector<int64_t>{hdc, hdc, 0, 0, 11339, 15931, 0, 0, 11339, 15931, 0, -1}));
  EXPECT_EQ(r[1][0].as_int(), 0);  // the cache freed
  EXPECT_EQ(r[1][1].as_int(), 0);
  EXPECT_TRUE(r[2][0].is_log() && !r[2][0].as_log());  // PrintWYSIWYG's own, with .F.
  EXPECT_EQ(pages_turned(), 0u);
  EXPECT_EQ(send(prn, "PageCount").as_int(), 1);
  EXPECT_EQ(errors().count(), 0u);
  send(prn, "Destroy");
}

TEST_F(RtfPrintTest, PagesTurnBetweenRendersAndOnlyTheStartMoves) {
  const Value p = editor();
  const Value prn = paper_printer();
  put(p, "Printer", prn);
  const int per_page = lines_per_page(p);
  ASSERT_GT(per_page, 10);
  const struct {
    const char* what;
    int breaks;  // positions a paragraph end counts in the control
  } cases[] = {{"line breaks as in Text", 2}, {"line breaks counted once", 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    control(p)->set_break_positions(k.breaks);
    put(p, "TextRTF", S(lines(per_page * 2 + per_page / 2)));
    windows::clear_dll_log();
    send(p, "PrintWYSIWYG");
    const auto r = renders();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(pages_turned(), 2u);
    EXPECT_EQ(send(prn, "PageCount").as_int(), 3);
    for (size_t i = 1; i < r.size(); ++i) {
      EXPECT_EQ(r[i].substr(0, 40), r[0].substr(0, 40));
      EXPECT_EQ(r[i].substr(44), r[0].substr(44));
      EXPECT_GT(int_at(r[i], 40), int_at(r[i - 1], 40));
    }
  }
  control(p)->set_break_positions(2);
  // A selection from 100 of 5000 ends where the answer reaches 5100.
  put(p, "TextRTF", S(lines(900)));
  put(p, "SelStart", N(100));
  put(p, "SelLength", N(5000));
  windows::clear_dll_log();
  send(p, "PrintWYSIWYG", L(true));
  const auto r = renders();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(int_at(r[0], 40), 100);
  EXPECT_EQ(int_at(r[0], 44), 5100);
  const std::vector<int64_t> answers = render_answers();
  EXPECT_LT(answers[answers.size() - 2], 5100);
  EXPECT_GE(answers.back(), 5100);
  EXPECT_EQ(pages_turned(), r.size() - 1);
  // A rectangle too small for one line: one render, no page turned.
  put(p, "TopPrintMargin", N(2900));
  windows::clear_dll_log();
  send(p, "PrintWYSIWYG");
  EXPECT_EQ(renders().size(), 1u);
  EXPECT_EQ(pages_turned(), 0u);
  EXPECT_EQ(errors().count(), 0u);
  send(prn, "Destroy");
}

TEST_F(RtfPrintTest, ARectangleOfAPrinterSpace) {
  const Value p = editor();
  put(p, "TextRTF", S(lines(10)));
  const Value prn = send(send(gui::printer_class(), "New"), "Create");
  const Value ps = send(send(call("CVPPRESSPACE"), "New"), "Create", prn);
  ASSERT_TRUE(send(ps, "Device").identical(prn));
  const Value viewport = send(ps, "SetViewport");
  const Value rect = A({N(100), N(200), N(1100), N(1200)});
  // The DC held elsewhere: the lock fails, the viewport comes back, nothing prints.
  auto held = make<Cell>(N(0));
  const Value token = send(ps, "LockHDC", N(1), ref_to(held));
  ASSERT_NE(token.as_int(), 0);
  windows::clear_dll_log();
  EXPECT_FALSE(send(p, "PrintRect", ps, rect).as_log());
  EXPECT_TRUE(renders().empty());
  EXPECT_EQ(ints(send(ps, "SetViewport")), ints(viewport));
  send(ps, "UnlockHDC", token, held->value);
  // Printed: the caller's rectangle stays in 1/10 mm.
  send(prn, "StartDoc", S("rect"));
  windows::clear_dll_log();
  EXPECT_TRUE(send(p, "PrintRect", ps, rect).as_log());
  EXPECT_EQ(ints(rect), (std::vector<int64_t>{100, 200, 1100, 1200}));
  const auto r = renders();
  ASSERT_EQ(r.size(), 1u);
  const std::vector<int64_t> f = fields(r[0]);
  EXPECT_EQ(std::vector<int64_t>(f.begin() + 2, f.begin() + 6), (std::vector<int64_t>{567, 1134, 6236, 6803}));
  EXPECT_EQ(ints(send(ps, "SetViewport")), ints(viewport));
  send(prn, "AbortDoc");
  errors().clear();
  send(p, "PrintRect", ps, A({N(1)}));
  EXPECT_EQ(raised(), std::vector<std::string>{"BASE 2"});
  send(ps, "Destroy");
  send(prn, "Destroy");
}

TEST_F(RtfPrintTest, PrintWithoutAPrinterUsesOneOfItsOwnAndGivesTheSelectionBack) {
  const Value p = editor();
  put(p, "TextRTF", S("first line\r\nsecond line"));
  put(p, "MaxLength", N(4));  // the input limit, not what prints
  put(p, "SelStart", N(3));
  put(p, "SelLength", N(2));
  EXPECT_TRUE(send(p, "Print").identical(p));
  const auto& log = control(p)->print_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().kind, controls::RichTextPrint::Kind::sel_print);
  const uint32_t own_dc = log.back().hdc;
  EXPECT_FALSE(windows::dc_surface(own_dc)) << "the printer made for the call is gone";
  std::string printed;
  for (const auto& d : control(p)->drawn())
    if (d.hdc == own_dc) printed += d.text + "|";
  EXPECT_EQ(printed, "first line|second line|");
  EXPECT_EQ(get(p, "SelStart").as_int(), 3);
  EXPECT_EQ(get(p, "SelLength").as_int(), 2);
  // What the control printed on the printer's DC is the printer's document.
  EXPECT_TRUE(std::filesystem::exists(temp_.path() + "/document.pdf"));
  // With Printer set, Print prints there whatever it is given.
  const Value assigned = paper_printer();
  const Value other = send(send(gui::printer_class(), "New"), "Create");
  put(p, "Printer", assigned);
  windows::clear_dll_log();
  send(p, "Print", other);
  const auto r = renders();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(int_at(r[0], 0), send(assigned, "GetHDC").as_int());
  EXPECT_EQ(errors().count(), 0u);
  send(assigned, "Destroy");
  send(other, "Destroy");
}

// The control prints on the printer's DC, in a document of its own or in the
// one the program runs there; either way every page is the printer's, in the
// file it writes.
TEST_F(RtfPrintTest, ThePagesTheControlPrintsAreThePrintersDocument) {
  const Value p = editor();
  put(p, "TextRTF", S(lines(150, "Printed")));
  const Value prn = send(send(gui::printer_class(), "New"), "Create");
  const std::string own = temp_.path() + "/own.pdf", running = temp_.path() + "/running.pdf";
  send(prn, "OutputFile", S(own));
  send(p, "Print", prn);
  const int pages = control(p)->print_log().back().pages;
  EXPECT_GE(pages, 3);
  EXPECT_EQ(send(prn, "PageCount").as_int(), pages);
  EXPECT_EQ(send(prn, "OutputFile").as_str(), own);
  EXPECT_TRUE(std::filesystem::exists(own));
  // In a document running, from its open page on, and the page turned last
  // stays open for the program to end.
  ASSERT_TRUE(send(prn, "StartDoc", S(running)).as_log());
  send(p, "Print", prn);
  EXPECT_EQ(send(prn, "PageCount").as_int(), pages - 1);
  EXPECT_TRUE(send(prn, "EndDoc").as_log());
  EXPECT_EQ(send(prn, "PageCount").as_int(), pages);
  send(prn, "Destroy");
  if (!have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  for (const std::string& file : {own, running}) {
    SCOPED_TRACE(file);
    int status = 0;
    const std::string info = run_shell("pdfinfo '" + file + "'", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+" + std::to_string(pages) + "\\b"))) << info;
    const std::string n = std::to_string(pages);
    const std::string last = run_shell("pdftotext -f " + n + " -l " + n + " '" + file + "' -", &status);
    EXPECT_TRUE(std::regex_search(last, std::regex("Printed 150\\b"))) << last;
  }
}

TEST_F(RtfPrintTest, AThreePageDocumentIsAPdfOfThreePagesWithItsText) {
  TempDir dir;
  const std::string file = dir.path() + "/three.pdf";
  const Value p = editor();
  const Value prn = paper_printer();
  put(p, "Printer", prn);
  const int per_page = lines_per_page(p);
  put(p, "TextRTF", S(lines(per_page * 2 + 5, "Printed")));
  send(p, "PrintWYSIWYG", NIL(), S(file));
  EXPECT_EQ(send(prn, "PageCount").as_int(), 3);
  ASSERT_TRUE(std::filesystem::exists(file));
  if (!have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  int status = 0;
  const std::string info = run_shell("pdfinfo '" + file + "'", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\b"))) << info;
  const struct {
    int page;
    int first, last;  // the numbered lines the page holds
  } pages[] = {{1, 1, per_page}, {2, per_page + 1, 2 * per_page}, {3, 2 * per_page + 1, 2 * per_page + 5}};
  for (const auto& k : pages) {
    SCOPED_TRACE(k.page);
    const std::string n = std::to_string(k.page);
    const std::string text = run_shell("pdftotext -layout -f " + n + " -l " + n + " '" + file + "' -", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::regex_search(text, std::regex("Printed " + std::to_string(k.first) + "\\b"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Printed " + std::to_string(k.last) + "\\b"))) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("Printed " + std::to_string(k.last + 1) + "\\b"))) << text;
  }
  if (HasFailure()) run_shell("pdftoppm -r 40 -png '" + file + "' '" + ::testing::TempDir() + "/rtf_pages'", &status);
  send(prn, "Destroy");
}

TEST_F(RtfPrintTest, AFormShowsBoldItalicColouredTextAndTheSelection) {
  const Value form = send(call("CVPDIALOG"), "New", NIL(), NIL(), A({N(100), N(300)}), A({N(420), N(260)}));
  send(form, "Create");
  parts_.push_back(form);
  const Value p = send(call("CVPRTF"), "New", form, NIL(), A({N(10), N(10)}), A({N(380), N(180)}));
  send(p, "Create");
  parts_.insert(parts_.begin(), p);
  send(p, "SetData", S("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\fs28 "
                       "text {\\b text} {\\i text} {\\cf1 text} and selected\\par}"));
  put(p, "SelStart", N(24));
  put(p, "SelLength", N(8));  // "selected", wrapped to the second line
  send(p, "Show");
  paint();
  const auto desktop = windows::compose(0);
  ASSERT_TRUE(desktop);
  const windows::raster::Surface& s = *desktop;
  const windows::raster::Rect box = *windows::window_rect(automation::control_hwnd(p));
  const uint32_t highlight = windows::raster::pixel_of(windows::sys_colors()[windows::raster::sys::highlight]);
  auto dark = [](uint32_t px) { return px == 0x000000u; };
  // The rows of each text line: bands of rows holding ink or the selection.
  std::vector<std::pair<int, int>> bands;
  for (int y = box.top; y < box.bottom; ++y) {
    bool any = false;
    for (int x = box.left; x < box.right - 20 && !any; ++x) {
      const uint32_t px = s.at(x, y);
      any = dark(px) || px == 0xFF0000u || px == highlight;
    }
    if (any && (bands.empty() || bands.back().second != y)) bands.push_back({y, y + 1});
    else if (any) bands.back().second = y + 1;
  }
  ASSERT_GE(bands.size(), 2u);
  // The words of the first line: runs of inked columns apart by more than 5 blank ones.
  struct Word {
    int left = 0, right = 0, ink = 0, red = 0;
    double top_x = 0, bottom_x = 0;  // the ink's mean column in its upper and lower third
  };
  std::vector<Word> words;
  const auto [top, bottom] = bands[0];
  int blank = 99;
  for (int x = box.left; x < box.right - 20; ++x) {
    int ink = 0, red = 0;
    for (int y = top; y < bottom; ++y) {
      ink += dark(s.at(x, y));
      red += s.at(x, y) == 0xFF0000u;
    }
    if (ink + red == 0) {
      ++blank;
      continue;
    }
    if (blank > 5) words.push_back({x, x});
    blank = 0;
    words.back().right = x + 1;
  }
  ASSERT_EQ(words.size(), 5u) << "text text text text and";
  const int third = (bottom - top) / 3;
  for (Word& w : words) {
    double top_sum = 0, bottom_sum = 0;
    int top_n = 0, bottom_n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = w.left; x < w.right; ++x) {
        const uint32_t px = s.at(x, y);
        if (!dark(px) && px != 0xFF0000u) continue;
        (dark(px) ? w.ink : w.red)++;
        if (y < top + third) top_sum += x, ++top_n;
        if (y >= bottom - third) bottom_sum += x, ++bottom_n;
      }
    w.top_x = top_n ? top_sum / top_n : 0;
    w.bottom_x = bottom_n ? bottom_sum / bottom_n : 0;
  }
  const Word &plain = words[0], &bold = words[1], &italic = words[2], &red = words[3];
  // The same word four times: heavier in bold, leaning right in italic, red in red.
  EXPECT_GT(bold.ink, plain.ink * 6 / 5) << "bold is drawn heavier";
  EXPECT_GT((italic.top_x - italic.left) - (italic.bottom_x - italic.left),
            (plain.top_x - plain.left) - (plain.bottom_x - plain.left) + 1.0)
      << "italic leans right";
  EXPECT_GT(red.red, plain.ink * 8 / 10);
  EXPECT_EQ(red.ink, 0);
  EXPECT_EQ(plain.red + bold.red + italic.red + words[4].red, 0);
  // The selection: "selected" on the highlight after "and", nothing else on it.
  const Word& last = words[4];
  int selected = 0, sel_left = box.right, sel_right = box.left, sel_top = box.bottom, sel_bottom = box.top;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (s.at(x, y) == highlight) {
        ++selected;
        sel_left = std::min(sel_left, x), sel_right = std::max(sel_right, x + 1);
        sel_top = std::min(sel_top, y), sel_bottom = std::max(sel_bottom, y + 1);
      }
  const double advance = (bold.left - plain.left) / 5.0;  // "text " is five cells
  EXPECT_GT(selected, 8 * 40);
  EXPECT_GT(sel_left, last.right);
  EXPECT_LT(sel_left - last.right, 2 * advance);
  EXPECT_NEAR(sel_right - sel_left, 8 * advance, 3);
  EXPECT_GE(sel_top, top - 3);
  EXPECT_LE(sel_bottom, bottom + 3);
  const windows::raster::Rect frame = *windows::window_rect(gui::part_hwnd(form));
  if (pictures_wanted()) write_picture(s, frame, 2, "rtf_form");
}

}  // namespace
}  // namespace cvn::lib::richtext::testing
