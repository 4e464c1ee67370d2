// DataRef: the data link read and written, the buffer set, and Changed marked
// when the edit buffer no longer matches what was set.
#include "platform/gui/data_ref.h"
#include "platform/gui/gui.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::gui {
namespace {

using testing::ev;

// Every test gets its own object in `o`, created only after install_gui has run, and drives it by
// sending messages and by reading and writing its members. The data link is a code block, so a
// test can tell from its result or side effect how it was called.
class DataRefTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_gui();
    o = send(data_ref_class(), "New");
  }
  Value o;
};

TEST_F(DataRefTest, InitClearsChangedAndTheBufferStartsUnset) {
  // Checks the type first, so that a NIL member is not taken for false.
  EXPECT_TRUE(get(o, "Changed").is_log());
  EXPECT_FALSE(get(o, "Changed").as_log());
  EXPECT_TRUE(get(o, "ChangedBuffer").is_nil());
  EXPECT_TRUE(get(o, "DataLink").is_nil());
}

TEST_F(DataRefTest, SetDataWithoutValueReadsTheLinkAndChangesNothing) {
  EXPECT_TRUE(send(o, "SetData").is_nil());  // no link
  put(o, "ChangedBuffer", Value::str("kept"));
  // PCount() is 0 only when the block gets no argument, so 'linked' shows a read; a passed NIL
  // would come back as NIL.
  put(o, "DataLink", ev("{|x| IIf(PCount() == 0, 'linked', x)}"));
  EXPECT_EQ(send(o, "SetData").as_str(), "linked");
  EXPECT_EQ(get(o, "ChangedBuffer").as_str(), "kept");
  EXPECT_TRUE(get(o, "UndoBuffer").is_nil());
}

TEST_F(DataRefTest, SetDataWithValueSetsBothBuffersAndClearsChanged) {
  // Init leaves Changed false, so it is raised here to make the last check prove the clearing.
  put(o, "Changed", Value::logical(true));
  EXPECT_EQ(send(o, "SetData", 42).as_int(), 42);
  EXPECT_EQ(get(o, "ChangedBuffer").as_int(), 42);
  EXPECT_EQ(get(o, "UndoBuffer").as_int(), 42);
  EXPECT_FALSE(get(o, "Changed").as_log());
}

TEST_F(DataRefTest, GetDataMarksChangedOnlyWhenTheEditBufferDiffers) {
  forget_after({"EditedRef"});
  // A part whose edit buffer is a member the test edits.
  const Value cls = class_function("EditedRef", [](ClassBuilder& b) {
    // EditBuffer answers whatever Shown holds, so writing Shown stands for a user's edit.
    b.inherit(data_ref_class()).var("Shown").method("EditBuffer", [](Call& c) { return get(c.self(), "Shown"); });
  });
  const Value p = send(cls, "New");
  ev("M->stored := NIL");
  put(p, "DataLink", ev("{|x| M->stored := x}"));
  send(p, "SetData", Value::str("abc"));
  put(p, "Shown", Value::str("abc"));
  EXPECT_EQ(send(p, "GetData").as_str(), "abc");
  EXPECT_FALSE(get(p, "Changed").as_log());
  EXPECT_EQ(ev("M->stored").as_str(), "abc");
  // "abcd" now differs from the "abc" given to SetData, so GetData raises Changed; the equal text
  // before left it false, though M->stored held it too.
  put(p, "Shown", Value::str("abcd"));
  EXPECT_EQ(send(p, "GetData").as_str(), "abcd");
  EXPECT_TRUE(get(p, "Changed").as_log());
  EXPECT_EQ(ev("M->stored").as_str(), "abcd");
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::gui
