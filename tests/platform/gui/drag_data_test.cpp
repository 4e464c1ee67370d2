// The drag-data object of a drop: the formats it offers, in order, and their
// data; a format not offered is NIL, and what a reader does to the arrays it
// is given changes nothing in the object.
#include "platform/gui/drag_data.h"
#include "platform/gui/gui.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::gui {
namespace {

class DragDataTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_gui();
  }
  // The format numbers GetFormats answers.
  static std::vector<int64_t> formats(const Value& o) {
    std::vector<int64_t> f;
    const Value all = send(o, "GetFormats");
    for (const Value& e : all.as_array()->items) f.push_back(e.as_array()->items[0].as_int());
    return f;
  }
};

TEST_F(DragDataTest, FormatsAndDataAsOffered) {
  const struct {
    const char* what;
    DragPayload payload;
    std::vector<int64_t> formats;
  } cases[] = {
      {"text", {"dropped", std::nullopt}, {1}},
      {"files", {std::nullopt, std::vector<std::string>{"C:\\a.lnk", "b.TXT"}}, {15}},
      {"both, text first", {"t", std::vector<std::string>{"x.txt"}}, {1, 15}},
      {"an empty text is still offered", {"", std::nullopt}, {1}},
      {"neither", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Value o = make_drag_data(c.payload);
    EXPECT_TRUE(is_derived_from(o, Value::str("CvpDragData")));
    EXPECT_EQ(formats(o), c.formats);
    const Value text = send(o, "GetData", 1), files = send(o, "GetData", 15);
    EXPECT_EQ(text.is_nil(), !c.payload.text);
    if (c.payload.text) {
      EXPECT_EQ(text.as_str(), *c.payload.text);
    }
    EXPECT_EQ(files.is_nil(), !c.payload.files);
    if (c.payload.files) {
      ASSERT_EQ(files.len(), c.payload.files->size());
      for (size_t i = 0; i < files.len(); ++i) EXPECT_EQ(files.as_array()->items[i].as_str(), (*c.payload.files)[i]);
    }
    EXPECT_TRUE(send(o, "GetData", 2).is_nil());  // not offered
  }
}

TEST_F(DragDataTest, ReadersChangeNothingInTheObject) {
  const Value o = make_drag_data({std::nullopt, std::vector<std::string>{"a.lnk", "b.txt"}});
  // GetFormats read as a member, as the library does, and the file names
  // replaced in place, as its shortcut resolution does.
  EXPECT_EQ(get(o, "GetFormats").len(), 1u);
  Value names = send(o, "GetData", 15);
  names.as_array()->items[0] = Value::str("target.txt");
  EXPECT_EQ(send(o, "GetData", 15).as_array()->items[0].as_str(), "a.lnk");
  get(o, "GetFormats").as_array()->items.clear();
  EXPECT_EQ(get(o, "GetFormats").len(), 1u);
}

TEST_F(DragDataTest, BadFormatsAndPlainInstances) {
  const Value o = make_drag_data({"t", std::nullopt});
  EXPECT_TRUE(send(o, "GetData", "1").is_nil());
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
  // The class function answers the class; a plain instance offers nothing.
  const Value cls = call_function("CVPDRAGDATA", {});
  EXPECT_EQ(cls.as_object(), drag_data_class().as_object());
  const Value plain = send(cls, "New");
  EXPECT_EQ(get(plain, "GetFormats").len(), 0u);
  EXPECT_TRUE(send(plain, "GetData", 1).is_nil());
}

// The drop message carries the payload as CF_TEXT or a CF_HDROP-like list; a
// message that is no drop, or bytes without their terminator, carry none.
TEST_F(DragDataTest, TheDropMessageCarriesItsPayload) {
  using Files = std::vector<std::string>;
  const windows::Message text = drop_message(7, {"two words", std::nullopt});
  EXPECT_EQ(text.hwnd, 7u);
  EXPECT_EQ(text.msg, kDropMessage);
  EXPECT_EQ(text.wparam, 1u);
  EXPECT_EQ(*text.lparam_bytes, std::string("two words\0", 10));
  const windows::Message files = drop_message(7, {"ignored", Files{"a.txt", "C:\\b.lnk"}});
  EXPECT_EQ(files.wparam, 15u);
  EXPECT_EQ(*files.lparam_bytes, std::string("a.txt\0C:\\b.lnk\0\0", 16));
  const auto back = payload_of_drop(files);
  ASSERT_TRUE(back && back->files);
  EXPECT_EQ(*back->files, (Files{"a.txt", "C:\\b.lnk"}));
  EXPECT_FALSE(back->text);
  EXPECT_EQ(payload_of_drop(text)->text, "two words");
  EXPECT_EQ(payload_of_drop(drop_message(1, {"", std::nullopt}))->text, "");

  windows::Message bad = text;
  bad.lparam_bytes = "no terminator";
  EXPECT_FALSE(payload_of_drop(bad));
  bad.lparam_bytes.reset();
  EXPECT_FALSE(payload_of_drop(bad));
  bad = files;
  bad.wparam = 2;
  EXPECT_FALSE(payload_of_drop(bad));
  bad = files;
  bad.msg = windows::wm::paint;
  EXPECT_FALSE(payload_of_drop(bad));
}

}  // namespace
}  // namespace cvn::gui
