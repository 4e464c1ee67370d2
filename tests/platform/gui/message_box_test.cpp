// ConfirmBox and MsgBox through the dialog driver: what is recorded, scripted
// answers, a display, and boxes that no one can answer.
#include "platform/gui/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui/gui.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::gui {
namespace {

using cvn::testing::ev;

class MessageBoxTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_gui();
    reset_dialogs();
  }
  void TearDown() override {
    reset_dialogs();
    RuntimeTest::TearDown();
  }
};

TEST_F(MessageBoxTest, RecordsEveryBoxAndAnswersFromTheScript) {
  push_dialog_answer(answer::cancel);
  push_dialog_answer(answer::yes);
  push_dialog_answer(answer::ok);
  Value owner = ev("Error():New()");
  EXPECT_EQ(call("CONFIRMBOX", owner, "Text" "\r" "line 2", "Title", 1, 16 + 65536 + 65536).as_int(), answer::cancel);
  EXPECT_EQ(ev("ConfirmBox(NIL, 'Ende mit LOG-Datei', 'T', 4, 131120)").as_int(), answer::yes);
  EXPECT_TRUE(ev("MsgBox('Written', 'Done')").is_nil());
  EXPECT_EQ(dialog_answers_left(), 0u);
  EXPECT_EQ(errors().count(), 0u);

  std::vector<DialogBox> boxes = dialogs();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].routine, "CONFIRMBOX");
  EXPECT_TRUE(boxes[0].owner.identical(owner));
  EXPECT_EQ(boxes[0].text, "Text\rline 2");
  EXPECT_EQ(boxes[0].title, "Title");
  EXPECT_EQ(boxes[0].buttons, buttons::ok_cancel);
  EXPECT_EQ(boxes[0].style, 131088);
  EXPECT_EQ(boxes[0].answer, answer::cancel);
  EXPECT_TRUE(boxes[1].owner.is_nil());
  EXPECT_EQ(boxes[1].buttons, buttons::yes_no);
  EXPECT_EQ(boxes[1].style, 131120);
  EXPECT_EQ(boxes[2].routine, "MSGBOX");
  EXPECT_EQ(boxes[2].text, "Written");
  EXPECT_EQ(boxes[2].title, "Done");
  EXPECT_EQ(boxes[2].buttons, buttons::ok);
  EXPECT_EQ(boxes[2].answer, answer::ok);
  clear_dialogs();
  EXPECT_TRUE(dialogs().empty());
}

TEST_F(MessageBoxTest, EachButtonSetTakesItsOwnAnswersOnly) {
  struct Case {
    int set;
    std::vector<int> takes;
  };
  const Case cases[] = {
      {buttons::ok, {1}},
      {buttons::ok_cancel, {1, 2}},
      {buttons::abort_retry_ignore, {3, 4, 5}},
      {buttons::yes_no_cancel, {6, 7, 2}},
      {buttons::yes_no, {6, 7}},
      {buttons::retry_cancel, {4, 2}},
  };
  for (const Case& c : cases) {
    for (int a = 0; a <= 8; ++a) {
      SCOPED_TRACE(::testing::Message() << "set " << c.set << " answer " << a);
      const bool takes = std::find(c.takes.begin(), c.takes.end(), a) != c.takes.end();
      EXPECT_EQ(is_button_of(c.set, a), takes);
      errors().clear();
      push_dialog_answer(a);
      EXPECT_EQ(confirm_box(Value(), "t", "", c.set, 0), takes ? a : answer::none);
      EXPECT_EQ(errors().count(), takes ? 0u : 1u);
      if (!takes) {
        EXPECT_EQ(errors().last_gen(), gen::arg_value);
        EXPECT_NE(get(errors().last(), "description").as_str().find("scripted answer " + std::to_string(a)),
                  std::string::npos);
      }
    }
  }
  EXPECT_EQ(dialogs().size(), 6u * 9u);  // refused answers are recorded too
}

TEST_F(MessageBoxTest, ABoxNoOneCanAnswerFailsAtOnce) {
  EXPECT_EQ(ev("ConfirmBox(NIL, 'Sure?', 'T', 1, 0)").as_int(), answer::none);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "CONFIRMBOX");
  EXPECT_TRUE(ev("MsgBox('Hello')").is_nil());
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "MSGBOX");
  ASSERT_EQ(dialogs().size(), 2u);
  EXPECT_EQ(dialogs()[0].answer, answer::none);
  EXPECT_EQ(dialogs()[1].title, "");

  // With an error block that breaks, the box is still on record.
  Outcome o = guarded(break_block(), [] { return Value::integer(confirm_box(Value(), "x", "", 0, 0)); });
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(dialogs().size(), 3u);
}

TEST_F(MessageBoxTest, ADisplayAnswersWhenNoScriptedAnswerIsLeft) {
  struct Display : DialogDisplay {
    std::vector<std::string> shown;
    int reply = answer::retry;
    int show(const DialogBox& box) override {
      shown.push_back(box.text);
      return reply;
    }
  };
  auto display = std::make_shared<Display>();
  EXPECT_EQ(set_dialog_display(display), nullptr);
  push_dialog_answer(answer::ignore);
  EXPECT_EQ(confirm_box(Value(), "first", "", buttons::abort_retry_ignore, 0), answer::ignore);  // the script first
  EXPECT_EQ(confirm_box(Value(), "second", "", buttons::abort_retry_ignore, 0), answer::retry);
  display->reply = answer::yes;  // no button of this set
  EXPECT_EQ(confirm_box(Value(), "third", "", buttons::retry_cancel, 0), answer::none);
  EXPECT_EQ(display->shown, (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(set_dialog_display(nullptr), display);
}

TEST_F(MessageBoxTest, BadArgumentsRaiseAndShowNothing) {
  push_dialog_answer(answer::ok);
  for (const char* bad : {"ConfirmBox('owner', 't', 'T', 0, 0)", "ConfirmBox(NIL, 12, 'T', 0, 0)",
                          "ConfirmBox(NIL, 't', 5, 0, 0)", "ConfirmBox(NIL, 't', 'T', 6, 0)",
                          "ConfirmBox(NIL, 't', 'T', -1, 0)", "ConfirmBox(NIL, 't', 'T', '1', 0)",
                          "ConfirmBox(NIL, 't', 'T', 0, 'x')", "MsgBox()", "MsgBox(1)", "MsgBox('t', 2)"}) {
    SCOPED_TRACE(bad);
    errors().clear();
    Value v = ev(bad);
    EXPECT_TRUE(v.is_nil() || v.as_int() == 0);
    EXPECT_EQ(errors().count(), 1u);
  }
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(dialog_answers_left(), 1u);
  EXPECT_EQ(ev("ConfirmBox()").as_int(), answer::ok);  // all defaults: an OK box without text
  EXPECT_EQ(dialogs().back().text, "");
}

}  // namespace
}  // namespace cvn::gui
