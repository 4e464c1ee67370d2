// The rich-text control hosted by the automation layer's control part: keys
// the part receives reach it as window messages and edit its text, a
// scripted click places its caret, its events reach the part, and the
// desktop shows what it drew.
#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "platform/controls/richtext/rich_text_control.h"
#include "tests/platform/automation/automation_fixture.h"

namespace cvn::controls {
namespace {

namespace raster = windows::raster;

// A control part that keeps the dispids of the events reaching it.
Value record_event(Call& c) {
  Value& log = slot(c.self(), "Events");
  if (!log.is_array()) log = Value::array();
  log.as_array()->items.push_back(c.arg(1));
  return send_as(c.self(), "CvpActiveXControl", intern("COMDefaultHandler"), c.args());
}
void define_recording_part(ClassBuilder& b) {
  b.inherit(automation::activex_control_class());
  b.var("Events");
  b.method("COMDefaultHandler", record_event);
}

class RichTextHostedTest : public automation::testing::AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    forget_after({"RichTextPart"});
    install_controls();
    rich_text_clipboard() = {};
    part = send(class_function("RichTextPart", define_recording_part), "New");
    put(part, "CLSID", Value::str("RICHTEXT.RichtextCtrl"));
    send(part, "Create", Value(), Value(), Value::array({Value::integer(10), Value::integer(10)}),
         Value::array({Value::integer(200), Value::integer(80)}));
    control = dynamic_cast<RichTextControl*>(automation::hosted_control(part));
  }
  void TearDown() override {
    send(part, "Destroy");
    part = Value();
    AutomationTest::TearDown();
  }
  void keys(std::initializer_list<int64_t> codes) { type_keys(part, codes); }
  std::string text() { return send(part, "GetProperty", Value::str("Text")).as_str(); }
  std::vector<int64_t> events() {
    std::vector<int64_t> out;
    if (const ArrayData* a = slot(part, "Events").as_array())
      for (const Value& v : a->items) out.push_back(v.as_int());
    slot(part, "Events") = Value();
    return out;
  }

  Value part;
  RichTextControl* control = nullptr;
};

TEST_F(RichTextHostedTest, KeysOfThePartEditAndAClickPlacesTheCaret) {
  ASSERT_TRUE(control);
  keys({'H', 'i', 13, 'y', 'o', 8, 'u'});
  EXPECT_EQ(text(), "Hi\r\nyu");
  keys({65536 + 36});  // Home
  keys({'>'});
  EXPECT_EQ(text(), "Hi\r\n>yu");
  // A click on the first line's second character.
  const auto rect = windows::window_rect(control->hwnd());
  ASSERT_TRUE(rect);
  const auto at = static_cast<uint32_t>(windows::send_message({.hwnd = control->hwnd(), .msg = em::pos_from_char, .wparam = 1}));
  const int x = rect->left + static_cast<int16_t>(at & 0xFFFF) + 1, y = rect->top + static_cast<int16_t>(at >> 16) + 2;
  windows::pointer_input(windows::PointerKind::LeftDown, x, y);
  windows::pointer_input(windows::PointerKind::LeftUp, x, y);
  EXPECT_EQ(send(part, "GetProperty", Value::str("SelStart")).as_int(), 1);
  // The desktop shows the text in the part's place.
  windows::paint_pending();
  const auto desktop = windows::compose(0);
  ASSERT_TRUE(desktop);
  int ink = 0;
  for (int yy = rect->top; yy < rect->bottom; ++yy) {
    for (int xx = rect->left; xx < rect->right; ++xx) ink += desktop->at(xx, yy) == 0x000000;
  }
  EXPECT_GT(ink, 30);
}

TEST_F(RichTextHostedTest, ChangeAndSelectionEventsReachThePart) {
  ASSERT_TRUE(control);
  events();
  keys({'a'});
  EXPECT_EQ(events(), (std::vector<int64_t>{1, 2}));
  send(part, "SetProperty", Value::str("SelStart"), Value::integer(0));
  EXPECT_EQ(events(), (std::vector<int64_t>{2}));
  send(part, "SetProperty", Value::str("TextRTF"), Value::str("{\\rtf1 {\\b new}}"));
  EXPECT_EQ(events(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(text(), "new");
}

}  // namespace
}  // namespace cvn::controls
