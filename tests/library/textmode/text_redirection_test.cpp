// _TextSave/_TextRestore around a stretch of output, and _TypeFile writing a
// file to the output in 1024-byte pieces.
#include "library/library.h"
#include "platform/screen/channels.h"
#include "platform/screen/console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

class TextRedirectionTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(lib::attach(), 1);
    record_live_counts();  // the library's module state lasts
    screen::reset_channels();
    ASSERT_FALSE(dir.path().empty());
    previous_ = screen::set_console_sink(screen::ConsoleSink{
        [this](std::string_view b) {
          console_.append(b);
          writes_.push_back(b.size());
        },
        [](std::string_view) {}});
  }
  void TearDown() override {
    screen::set_console_sink(previous_);
    screen::reset_channels();
    lib::detach();
    RuntimeTest::TearDown();
  }
  testing::TempDir dir;
  std::string console_;
  std::vector<size_t> writes_;
  screen::ConsoleSink previous_;
};

TEST_F(TextRedirectionTest, SaveWithoutAFileSwitchesThePrinterOnAndRestorePutsItBack) {
  call("_TEXTSAVE");
  EXPECT_TRUE(setting_on(set_id::printer));
  EXPECT_EQ(setting_str(set_id::printer_file), "");
  call("QQOUT", "to both");
  call("_TEXTRESTORE");
  EXPECT_FALSE(setting_on(set_id::printer));
  EXPECT_EQ(screen::take_printer_spool(), "to both");
  EXPECT_EQ(console_, "to both");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TextRedirectionTest, SaveWithAFileOpensItAdditivelyAndRestoreGivesThePreviousOneBack) {
  dir.write("before.prn", "kept ");
  dir.write("report.prn", "old ");
  set_setting(set_id::printer_file, Value::str(dir / "before.prn"), true);
  call("_TEXTSAVE", dir / "report.prn");
  call("QQOUT", "new");
  call("_TEXTRESTORE");
  call("QQOUT", "after");  // the printer is off again: the console only
  set_setting(set_id::printer_file, Value::str(""));
  EXPECT_EQ(dir.read("report.prn"), "old new");
  EXPECT_EQ(dir.read("before.prn"), "kept ");
  EXPECT_FALSE(setting_on(set_id::printer));
}

TEST_F(TextRedirectionTest, TypeFileWritesThePiecesAfterOneNewLine) {
  struct Case {
    size_t size;
    std::vector<size_t> pieces;  // the QQOut writes after the new line
  };
  const Case cases[] = {{2500, {1024, 1024, 452}}, {2048, {1024, 1024, 0}}, {0, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string text;
    for (size_t i = 0; i < c.size; ++i) text += static_cast<char>(i % 7 == 6 ? '\n' : 'a' + i % 26);
    dir.write("typed.txt", text);
    console_.clear();
    writes_.clear();
    call("_TYPEFILE", dir / "typed.txt");
    EXPECT_EQ(console_, "\n" + text);
    std::vector<size_t> pieces;
    for (size_t i = 1; i < writes_.size(); ++i) pieces.push_back(writes_[i]);
    std::vector<size_t> want;
    for (size_t p : c.pieces)
      if (p) want.push_back(p);
    EXPECT_EQ(pieces, want);
  }
  // A file that cannot be opened writes only the new line, and raises nothing.
  console_.clear();
  call("_TYPEFILE", dir / "missing.txt");
  EXPECT_EQ(console_, "\n");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TextRedirectionTest, TypeFileToThePrinterSwitchesItOnOnlyForTheFile) {
  dir.write("typed.txt", "page");
  call("_TYPEFILE", dir / "typed.txt", true);
  EXPECT_FALSE(setting_on(set_id::printer));
  EXPECT_EQ(screen::take_printer_spool(), "\npage");
  call("_TYPEFILE", dir / "typed.txt", false);  // not printing: the setting is not touched
  EXPECT_EQ(screen::take_printer_spool(), "");
}

TEST_F(TextRedirectionTest, TypeFilePutsThePrinterBackWhenTheOutputBreaks) {
  dir.write("typed.txt", "page");
  // Output that raises: the console sink breaks out on its first write.
  screen::set_console_sink(screen::ConsoleSink{[](std::string_view) { brk(Value::str("stop")); },
                                               [](std::string_view) {}});
  Outcome o = guarded(Value(), [&] { return call("_TYPEFILE", dir / "typed.txt", true); });
  EXPECT_TRUE(o.broke);
  EXPECT_FALSE(setting_on(set_id::printer));
}

}  // namespace
}  // namespace cvn
