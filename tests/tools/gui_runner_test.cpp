// The runner's GUI mode as a program sees it: the snapshot of the desktop
// however the program ends, the desktop's size, the error road with its box on
// the desktop and a click that answers it, and the GUI example's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/bitmap_file.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "tests/support/run_runner.h"
#include "tests/support/temp_dir.h"

namespace cvn {
namespace {

namespace r = windows::raster;
using testing::RunResult;
using testing::run_cvn;

// The classic scheme's colours the pictures are checked against.
constexpr uint32_t kDesktop = r::rgb_pixel(58, 110, 165);
constexpr uint32_t kActiveCaption = r::rgb_pixel(10, 36, 106), kInactiveCaption = r::rgb_pixel(128, 128, 128);
constexpr uint32_t kStopRed = r::rgb_pixel(204, 0, 0), kBlack = 0;

std::optional<r::Surface> read_picture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::string why;
  std::optional<r::Surface> s = gui::decode_picture(bytes, &why);
  EXPECT_TRUE(s) << path << ": " << why;
  return s;
}

// The bounding box of the pixels of one colour inside `in` (empty when none).
r::Rect bounds_of(const r::Surface& s, uint32_t pixel, r::Rect in) {
  in = r::intersect(in, s.bounds());
  r::Rect b{in.right, in.bottom, in.left, in.top};
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if ((s.at(x, y) & 0xFFFFFF) == pixel) b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
                                                 std::max(b.bottom, y + 1)};
  return b.empty() ? r::Rect{} : b;
}

class GuiRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testing::runner_path(), "") << "the cvn runner is not built next to the tests";
  }
  // Runs a script of `lines` in the test's directory with --gui and a snapshot.
  RunResult run(const std::vector<std::string>& lines, std::vector<std::string> args = {}) {
    std::ofstream(dir_.path() + "/prog.cvn") << [&] {
      std::string text;
      for (const std::string& l : lines) text += l + "\n";
      return text;
    }();
    std::filesystem::remove(snapshot());
    std::filesystem::remove(dir_.path() + "/CVNERROR.LOG");
    args.insert(args.begin(), {"--gui", "--snapshot", snapshot()});
    args.push_back("prog.cvn");
    return run_cvn(args, dir_.path());
  }
  std::string snapshot() const { return dir_.path() + "/end.png"; }
  bool log_written() const { return std::filesystem::exists(dir_.path() + "/CVNERROR.LOG"); }
  // On a failed check the picture stays where a person can look at it.
  void keep_on_failure(const r::Surface& s, const std::string& name) {
    if (HasFailure()) r::write_png(s, ::testing::TempDir() + name + ".png");
  }
  testing::TempDir dir_;
};

TEST_F(GuiRunnerTest, TheSnapshotShowsTheDefaultWindowHoweverTheProgramEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int status;
  };
  const Case cases[] = {
      {"the end", {"? AppType()"}, 0},
      {"Quit", {"ErrorLevel(4)", "Quit()", "? 'not reached'"}, 4},
      {"a Break that reaches the top", {"Break(1)"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult res = run(c.lines);
    EXPECT_EQ(res.status, c.status) << res.err;
    std::optional<r::Surface> s = read_picture(snapshot());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 1024);
    EXPECT_EQ(s->height(), 768);
    EXPECT_EQ(s->at(0, 0) & 0xFFFFFF, kDesktop);
    // AppSys's text window, centred: its title bar is the active one.
    EXPECT_NE(s->at(512, 384) & 0xFFFFFF, kDesktop);
    const r::Rect bar = bounds_of(*s, kActiveCaption, s->bounds());
    EXPECT_GT(bar.width(), 600);
    EXPECT_NEAR((bar.left + bar.right) / 2, 512, 4);
    keep_on_failure(*s, "gui_end");
  }
  EXPECT_EQ(run({"? AppType()"}).out, "\n         3\n");
}

TEST_F(GuiRunnerTest, TheDesktopTakesItsSizeFromTheCommandLine) {
  RunResult res = run({"? AppDesktop():CurrentSize()[1], AppDesktop():CurrentSize()[2]"}, {"--desktop", "800x600"});
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.out, "\n       800        600\n");
  std::optional<r::Surface> s = read_picture(snapshot());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width(), 800);
  EXPECT_EQ(s->height(), 600);
}

TEST_F(GuiRunnerTest, ASnapshotThatCannotBeWrittenIsReported) {
  RunResult res = run_cvn({"--gui", "--snapshot", "/nonexistent-dir/end.png", "-e", "? 1"}, dir_.path());
  EXPECT_EQ(res.status, 2);
  EXPECT_EQ(res.err, "cvn: cannot write the snapshot to /nonexistent-dir/end.png\n");
}

// The one road: a parameter error raised through CVPException reaches the
// standard error handler, whose box shows on the desktop; OK writes the log and
// the program ends with status 1.
const std::vector<std::string> kOneRoad = {"CVPException():raiseParameterType({'x'})", "? 'not reached'"};

// The error box on a snapshot: its stop icon, and the middle of its OK button,
// the default one, whose black frame is the first run of 75 black pixels below
// the icon inside the box's width.
struct ErrorBox {
  r::Rect icon;
  std::optional<r::Point> ok;
};
ErrorBox find_error_box(const r::Surface& s) {
  ErrorBox box;
  box.icon = bounds_of(s, kStopRed, s.bounds());
  if (box.icon.empty()) return box;
  // The box's width is its title bar's, along the bar's last row, below its text.
  const int bar_y = box.icon.top - 13;
  int left = box.icon.left + 16, right = box.icon.left + 16;
  while (left > 0 && (s.at(left - 1, bar_y) & 0xFFFFFF) == kInactiveCaption) --left;
  while (right < s.width() && (s.at(right, bar_y) & 0xFFFFFF) == kInactiveCaption) ++right;
  for (int y = box.icon.bottom; y < s.height() && !box.ok; ++y)
    for (int x = left; x + 75 <= right && !box.ok; ++x) {
      int run_length = 0;
      while (run_length < 75 && (s.at(x + run_length, y) & 0xFFFFFF) == kBlack) ++run_length;
      if (run_length == 75) box.ok = r::Point{x + 37, y + 11};
    }
  return box;
}

TEST_F(GuiRunnerTest, TheErrorBoxShowsOnTheDesktopAndTheLogIsWritten) {
  // Nothing can answer: the box stays, the log is written all the same.
  RunResult unanswered = run(kOneRoad);
  EXPECT_EQ(unanswered.status, 1) << unanswered.err;
  EXPECT_EQ(unanswered.out, "");
  EXPECT_EQ(unanswered.err, "\n\rFehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben\n");
  EXPECT_TRUE(log_written());
  std::optional<r::Surface> s = read_picture(snapshot());
  ASSERT_TRUE(s);
  const ErrorBox box = find_error_box(*s);
  ASSERT_FALSE(box.icon.empty()) << "no stop icon";
  EXPECT_NEAR(box.icon.width(), 32, 2);
  // Its title bar above the icon is inactive: the box naming the log opened
  // after it, below it, and is the active window.
  EXPECT_EQ(s->at(box.icon.left + 16, box.icon.top - 13) & 0xFFFFFF, kInactiveCaption);
  EXPECT_FALSE(bounds_of(*s, kActiveCaption, {0, box.icon.bottom, s->width(), s->height()}).empty());
  EXPECT_TRUE(box.ok) << "no default button below the icon";
  keep_on_failure(*s, "gui_error_box");

  // Enter answers OK, and then the box naming the log: nothing is left but the text window.
  RunResult keyed = run(kOneRoad, {"--keys", "{Enter}{Enter}"});
  EXPECT_EQ(keyed.status, 1);
  EXPECT_EQ(keyed.err, "");
  EXPECT_TRUE(log_written());
  std::optional<r::Surface> after = read_picture(snapshot());
  ASSERT_TRUE(after);
  EXPECT_TRUE(bounds_of(*after, kStopRed, after->bounds()).empty());
  const r::Rect bar = bounds_of(*after, kActiveCaption, after->bounds());
  EXPECT_GT(bar.width(), 600);  // the text window is the active one again
  EXPECT_LT(bar.height(), 30);
  keep_on_failure(*after, "gui_error_box_answered");
}

// A click scripted in desktop pixels answers the error box's OK as Enter does.
TEST_F(GuiRunnerTest, AClickOnTheErrorBoxsOkWritesTheLog) {
  RunResult unanswered = run(kOneRoad);
  std::optional<r::Surface> s = read_picture(snapshot());
  ASSERT_TRUE(s);
  const ErrorBox box = find_error_box(*s);
  ASSERT_TRUE(box.ok) << "no error box";
  const std::string at = std::to_string(box.ok->x) + "," + std::to_string(box.ok->y);
  RunResult clicked = run(kOneRoad, {"--keys", "{Click " + at + "}{Enter}"});
  EXPECT_EQ(clicked.status, 1);
  EXPECT_EQ(clicked.err, "");  // Enter answered the box naming the log
  EXPECT_TRUE(log_written());
  std::optional<r::Surface> after = read_picture(snapshot());
  ASSERT_TRUE(after);
  EXPECT_TRUE(bounds_of(*after, kStopRed, after->bounds()).empty()) << "the error box is gone";

  // A click beside the buttons answers nothing: the box waits on until no input can come.
  const std::string beside = std::to_string(box.ok->x) + "," + std::to_string(box.ok->y - 30);
  RunResult missed = run(kOneRoad, {"--keys", "{Click " + beside + "}"});
  EXPECT_EQ(missed.status, 1);
  std::optional<r::Surface> still = read_picture(snapshot());
  ASSERT_TRUE(still);
  EXPECT_FALSE(bounds_of(*still, kStopRed, still->bounds()).empty());
}

// The words of an example's "// test with:" line, split at blanks outside
// double quotes as the build's test runs take them, with `snapshot` as the
// picture it writes, and the example itself last.
std::vector<std::string> example_args(const std::string& name, const std::string& snapshot) {
  const std::string example = std::string(CVN_EXAMPLES_DIR) + "/" + name;
  std::ifstream in(example);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("// test with: ", 0) == 0) {
      std::string word;
      bool quoted = false, any = false;
      for (char ch : line.substr(14) + " ") {
        if (ch == '"') {
          quoted = !quoted;
          any = true;
        } else if (ch == ' ' && !quoted) {
          if (any) args.push_back(word);
          word.clear();
          any = false;
        } else {
          word += ch;
          any = true;
        }
      }
    }
  EXPECT_FALSE(args.empty()) << "no test-with line in " << example;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--snapshot") args[i + 1] = snapshot;
  args.push_back(example);
  return args;
}

// The GUI example, run as its "// test with:" line says: the click on Speichern
// ends the modal dialog with 1, the text window shows the result and the dialog
// saying what became of the order stays open.
TEST_F(GuiRunnerTest, TheOrderExampleDrawsWhatItSays) {
  const std::vector<std::string> args = example_args("order.cvn", snapshot());
  RunResult res = run_cvn(args, dir_.path());
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.err, "");
  EXPECT_EQ(res.out, "\nErgebnis:          1\n");
  std::optional<r::Surface> s = read_picture(snapshot());
  ASSERT_TRUE(s);
  // The result dialog is the active window: its title bar below the text window's.
  const r::Rect bar = bounds_of(*s, kActiveCaption, s->bounds());
  ASSERT_FALSE(bar.empty());
  EXPECT_GT(bar.top, 500);
  EXPECT_NEAR(bar.width(), 292, 8);
  // Its text stands in its client area, below the bar.
  const r::Rect client{bar.left, bar.bottom + 4, bar.right, bar.bottom + 100};
  EXPECT_FALSE(bounds_of(*s, kBlack, client).empty());
  // The modal dialog is gone: where its buttons were the text window's black shows.
  EXPECT_EQ(s->at(436, 435) & 0xFFFFFF, kBlack);
  // The result's text on the text window's first line, light on black.
  const r::Rect first_line{196, 180, 400, 215};
  int ink = 0;
  for (int y = first_line.top; y < first_line.bottom; ++y)
    for (int x = first_line.left; x < first_line.right; ++x)
      if ((s->at(x, y) & 0xFFFFFF) != kBlack && (s->at(x, y) & 0xFFFFFF) != kInactiveCaption) ++ink;
  EXPECT_GT(ink, 50);
  keep_on_failure(*s, "gui_order");
}

// The contact form, run as its "// test with:" line says: a click into the
// name field and the name typed, a click on Speichern; the form shown again
// for the picture.
TEST_F(GuiRunnerTest, TheContactExampleShowsItsForm) {
  RunResult res = run_cvn(example_args("contact.cvn", snapshot()), dir_.path());
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(res.err, "");
  EXPECT_EQ(res.out, "\nGespeichert: Anna Muster\n");
  std::optional<r::Surface> s = read_picture(snapshot());
  ASSERT_TRUE(s);
  auto px = [&](int x, int y) { return s->at(x, y) & 0xFFFFFF; };
  auto red = [](uint32_t p) { return int(p >> 16); };
  auto green = [](uint32_t p) { return int((p >> 8) & 0xFF); };
  auto blue = [](uint32_t p) { return int(p & 0xFF); };
  // The dialog's client area: desktop x 266..757, y 206..579 from the top.
  // The gradient: blue at the top, fading to white at the bottom, evenly.
  const uint32_t top = px(750, 208), middle = px(750, 393), bottom = px(750, 578);
  EXPECT_NEAR(red(top), 90, 4);
  EXPECT_NEAR(blue(top), 220, 4);
  EXPECT_GE(red(bottom), 250);
  EXPECT_NEAR(red(middle), (90 + 255) / 2, 6);
  EXPECT_LT(red(top), red(middle));
  // The program's icon at {16, 326}: its top-left at desktop (282, 222); the
  // ring's left side is yellow, the square around it blue.
  const uint32_t ring = px(282 + 7, 222 + 15), square = px(282 + 16, 222 + 3);
  EXPECT_EQ(ring, r::rgb_pixel(255, 210, 74));
  EXPECT_GT(blue(square), red(square) + 100);
  EXPECT_EQ(px(282, 222), px(282 - 2, 222));  // the corner is masked: the gradient shows
  // The caption beside it, black on the gradient.
  EXPECT_FALSE(bounds_of(*s, kBlack, {322, 222, 460, 254}).empty());
  // The tab pages' face, the name field with the typed name, the town field
  // with its grey cue banner and no black.
  EXPECT_EQ(px(700, 500), r::rgb_pixel(212, 208, 200));
  const r::Rect name{303, 337, 601, 359}, town{303, 387, 601, 409};
  EXPECT_GT(bounds_of(*s, kBlack, name).width(), 60);
  EXPECT_TRUE(bounds_of(*s, kBlack, town).empty());
  int grey = 0;
  for (int y = town.top; y < town.bottom; ++y)
    for (int x = town.left; x < town.right; ++x)
      if (const uint32_t p = px(x, y); red(p) == green(p) && green(p) == blue(p) && red(p) > 60 && red(p) < 200) ++grey;
  EXPECT_GT(grey, 40);
  // The push button's caption inside the button.
  const r::Rect caption = bounds_of(*s, kBlack, {626, 538, 738, 562});
  EXPECT_GT(caption.width(), 40);
  EXPECT_NEAR((caption.left + caption.right) / 2, 682, 4);
  keep_on_failure(*s, "gui_contact");
}

}  // namespace
}  // namespace cvn
