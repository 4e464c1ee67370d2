// Text and text files dropped onto CvpSLE and CvpMLE: what DragEnter takes, the
// splice of the single-line field over its marked text, the multi-line field's
// insert, shortcuts to text files, and the drops that insert nothing.
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/drag_data.h"
#include "tests/library/parts/parts_fixture.h"
#include "tests/support/temp_dir.h"

namespace cvn::lib::testing {
namespace {

using gui::DragPayload;

// Each test starts with "abcde" in the single-line field, "cd" marked, and an empty log, so a test
// can compare the whole log with the lines it expects.
class DropsTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    sle_ = part("CVPSLE", "sle");
    mle_ = part("CVPMLE", "mle");
    slot(sle_, "raw") = S("abcde");
    slot(sle_, "marked") = A({N(2), N(4)});
    part_log().clear();
  }
  void TearDown() override {
    // The members would otherwise hold the fields until the fixture object itself is destroyed,
    // which is after the base's TearDown has run.
    sle_ = mle_ = Value();
    PartsTest::TearDown();
  }
  // Binary mode keeps "\r\n" as two bytes on every platform. The stream is a temporary, so it is
  // flushed and closed at the end of its statement, before the path is returned.
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string link(const std::string& name, const std::string& target) {
    return file(name, "CVN-SHELL-LINK 1\n" + target + "\n");
  }
  static Value data(DragPayload p) { return gui::make_drag_data(std::move(p)); }
  static int64_t enter(const Value& field, const Value& d) { return send(field, "DragEnter", NIL(), d).as_int(); }
  static int64_t drop(const Value& field, const Value& d) { return send(field, "DragDrop", NIL(), d).as_int(); }

  TempDir dir_;
  Value sle_, mle_;
};

// The text before the first mark is kept, then comes the dropped text, then what follows the
// second mark. Marks in reverse order remove nothing: {4, 2} inserts after "abcd". Marks out of
// range are clamped, so {-3, 99} acts as {0, 5} and replaces the whole text.
TEST_F(DropsTest, TextReplacesTheMarkedTextOfTheSingleLineField) {
  struct Case {
    Value marked;
    const char* buffer;
  };
  // Caret positions: {2, 4} marks "cd"; {2, 2} is the caret after "ab".
  for (const Case& k : {Case{A({N(2), N(4)}), "abXYe"}, Case{A({N(2), N(2)}), "abXYcde"},
                        Case{A({N(0), N(5)}), "XY"}, Case{A({N(5), N(5)}), "abcdeXY"},
                        Case{A({N(4), N(2)}), "abcdXYe"}, Case{A({N(-3), N(99)}), "XY"}}) {
    SCOPED_TRACE(k.buffer);
    // Only the marks are set again for each case. Every expected buffer is built from "abcde", so
    // the recorded SetData must leave the raw slot as it was.
    slot(sle_, "marked") = k.marked;
    part_log().clear();
    const Value d = data({.text = "XY"});
    EXPECT_EQ(enter(sle_, d), 1);
    EXPECT_EQ(drop(sle_, d), 1);
    // One line for both messages: DragEnter answers without touching the field, and the drop hands
    // over the whole new buffer in a single SetData.
    EXPECT_EQ(part_log(), std::vector<std::string>{std::string("SetData sle ") + k.buffer});
  }
}

TEST_F(DropsTest, TheMultiLineFieldInsertsAtItsCursorWithItsLineBreaks) {
  // The NIL in the logged Insert is the position argument, which leaves the place to the field's
  // cursor.
  EXPECT_EQ(drop(mle_, data({.text = "one\r\ntwo"})), 1);
  EXPECT_EQ(part_log(), std::vector<std::string>{"Insert mle NIL one\r\ntwo"});
  part_log().clear();
  // The explicit length of 9 is needed because a string built from the bare literal would end at
  // the NUL, after "one\r\n". With the breaks and the NUL removed, "onetwo" replaces the marked
  // "cd" between "ab" and "e".
  EXPECT_EQ(drop(sle_, data({.text = std::string("one\r\n\0two", 9)})), 1);  // one line takes no breaks or NULs
  EXPECT_EQ(part_log(), std::vector<std::string>{"SetData sle abonetwoe"});
}

// The list is searched in order for the first text file, and the extension matches in any case, as
// "notes.Txt" shows. A shortcut counts as what its target is, so one that leads to a picture is
// passed over.
TEST_F(DropsTest, TheFirstTextFileOfAListIsReadWholeThroughShortcutsToo) {
  const std::string notes = file("notes.Txt", "line 1\r\nline 2\r\n");
  const std::string other = file("other.txt", "other");
  const std::string picture = file("picture.bmp", "BM");
  const std::string shortcut = link("notes.lnk", notes);
  const std::string bad_link = link("bmp.LNK", picture);
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int64_t entered;
    const char* inserted;  // NIL: nothing
  };
  // DragEnter judges by name alone and does not open the text file. That is why the missing
  // "gone.txt" is accepted with 1, while its drop finds nothing to read and answers 0.
  const std::vector<Case> cases = {
      {"the second name", {picture, notes}, 1, "line 1\r\nline 2\r\n"},
      {"the first of two", {other, notes}, 1, "other"},
      {"through a shortcut", {picture, shortcut}, 1, "line 1\r\nline 2\r\n"},
      {"a shortcut to no text file", {bad_link}, 0, nullptr},
      {"no text file", {picture}, 0, nullptr},
      {"a missing text file", {dir_.path() + "/gone.txt"}, 1, nullptr},
      {"an empty list", {}, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    part_log().clear();
    const Value d = data({.files = k.files});
    EXPECT_EQ(enter(mle_, d), k.entered);
    EXPECT_EQ(drop(mle_, d), k.inserted ? 1 : 0);
    if (k.inserted) {
      EXPECT_EQ(part_log(), std::vector<std::string>{std::string("Insert mle NIL ") + k.inserted});
    } else {
      EXPECT_TRUE(part_log().empty());
    }
  }
}

// When the data carries both formats the text wins and the file is not inserted as well.
TEST_F(DropsTest, BothFormatsTakeTheTextAndAnEmptyFileInsertsNothing) {
  const std::string empty = file("empty.txt", "");
  const std::string full = file("full.txt", "from the file");
  EXPECT_EQ(drop(mle_, data({.text = "dropped", .files = std::vector<std::string>{full}})), 1);
  EXPECT_EQ(part_log(), std::vector<std::string>{"Insert mle NIL dropped"});
  part_log().clear();
  const Value d = data({.files = std::vector<std::string>{empty}});
  // The name is enough for DragEnter to answer 1. The drop then answers 0 because there is no
  // content to insert, and SetData is not sent, so the marked text survives.
  EXPECT_EQ(enter(sle_, d), 1);
  EXPECT_EQ(drop(sle_, d), 0);
  EXPECT_EQ(drop(sle_, data({.text = ""})), 0);
  EXPECT_EQ(drop(sle_, data({.text = "\r\n"})), 0);  // nothing left for one line
  EXPECT_TRUE(part_log().empty());
}

// Data with neither format, NIL and a plain number all get the answer 0, and none of them raises
// an error.
TEST_F(DropsTest, NeitherFormatOrNoDataIsNoDrop) {
  for (const Value& d : {data({}), NIL(), N(3)}) {
    EXPECT_EQ(enter(sle_, d), 0);
    EXPECT_EQ(drop(sle_, d), 0);
    EXPECT_EQ(drop(mle_, d), 0);
  }
  EXPECT_TRUE(part_log().empty());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(DropsTest, ADroppedFileIsCutAtTheFieldsBufferLength) {
  const std::string big = file("big.txt", std::string(5000, 'x'));
  slot(sle_, "BufferLength") = N(10);
  slot(sle_, "raw") = S("");
  slot(sle_, "marked") = A({N(0), N(0)});
  // Of the 5000 characters read, the first 10 reach SetData, which is exactly the BufferLength set
  // above.
  EXPECT_EQ(drop(sle_, data({.files = std::vector<std::string>{big}})), 1);
  EXPECT_EQ(part_log(), std::vector<std::string>{"SetData sle " + std::string(10, 'x')});
}

}  // namespace
}  // namespace cvn::lib::testing
