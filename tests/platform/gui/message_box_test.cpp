// ConfirmBox and MsgBox through the dialog driver: what is recorded, scripted
// answers, boxes that no one can answer; in a GUI program the boxes on the
// desktop, their pixels, clicks and keys, and Alert there.
#include "platform/gui/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui/gui.h"
#include "platform/runtime/environment.h"
#include "platform/screen/alert.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "tests/support/keys.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::gui {
namespace {

using cvn::testing::ev;

// The scripted answers and the box records live outside the fixture and are reached through free
// functions, so both ends of a test reset them; an answer left over would go to the next test's
// first box.
class MessageBoxTest : public cvn::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_gui();
    reset_dialogs();
  }
  // The records hold each owner as a Value, so they are dropped before the runtime goes down.
  void TearDown() override {
    reset_dialogs();
    RuntimeTest::TearDown();
  }
};

// Answers are taken in the order they were pushed: cancel goes to the OK/Cancel box, yes to the
// Yes/No box and ok to MsgBox. Each must belong to the button set of the box that takes it.
TEST_F(MessageBoxTest, RecordsEveryBoxAndAnswersFromTheScript) {
  push_dialog_answer(answer::cancel);
  push_dialog_answer(answer::yes);
  push_dialog_answer(answer::ok);
  Value owner = ev("Error():New()");
  EXPECT_EQ(call("CONFIRMBOX", owner, "Text" "\r" "line 2", "Title", 1, 16 + 65536 + 65536).as_int(), answer::cancel);
  EXPECT_EQ(ev("ConfirmBox(NIL, 'Ende mit LOG-Datei', 'T', 4, 131120)").as_int(), answer::yes);
  // MsgBox uses up an answer and records it like ConfirmBox, but its caller gets NIL.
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
  // The style is recorded whole, not cut down to its icon bits: 16 + 65536 + 65536 = 131088.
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
    // The answers in the table run from 1 to 7, so 0 and 8 are refused by every set.
    for (int a = 0; a <= 8; ++a) {
      SCOPED_TRACE(::testing::Message() << "set " << c.set << " answer " << a);
      const bool takes = std::find(c.takes.begin(), c.takes.end(), a) != c.takes.end();
      EXPECT_EQ(is_button_of(c.set, a), takes);
      // Cleared on each round, so the count and the last error belong to this answer alone.
      errors().clear();
      push_dialog_answer(a);
      // A refused answer must still leave the queue. If it stayed, the next round would take it
      // instead of its own, and the error would name the wrong number.
      EXPECT_EQ(confirm_box(Value(), "t", "", c.set, 0), takes ? a : answer::none);
      EXPECT_EQ(errors().count(), takes ? 0u : 1u);
      if (!takes) {
        EXPECT_EQ(errors().last_gen(), gen::arg_value);
        EXPECT_NE(get(errors().last(), "description").as_str().find("scripted answer " + std::to_string(a)),
                  std::string::npos);
      }
    }
  }
  // Six sets times nine answers make 54 records: 13 accepted and 41 refused.
  EXPECT_EQ(dialogs().size(), 6u * 9u);  // refused answers are recorded too
}

// With no scripted answer and no desktop to show the box on, the call raises no_input and returns
// instead of waiting. ConfirmBox answers none and MsgBox still answers NIL.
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
  // The record has to be made before the error is raised, because the break leaves confirm_box at
  // that point.
  EXPECT_EQ(dialogs().size(), 3u);
}

TEST_F(MessageBoxTest, BadArgumentsRaiseAndShowNothing) {
  // This answer is a probe: a bad call that got as far as showing its box would use it up. It is
  // still there after the loop, and the valid ConfirmBox() at the end takes it.
  push_dialog_answer(answer::ok);
  // Each call has one wrong argument. The button sets 6 and -1 lie just outside the valid range,
  // and MsgBox needs a text where ConfirmBox can do without one.
  for (const char* bad : {"ConfirmBox('owner', 't', 'T', 0, 0)", "ConfirmBox(NIL, 12, 'T', 0, 0)",
                          "ConfirmBox(NIL, 't', 5, 0, 0)", "ConfirmBox(NIL, 't', 'T', 6, 0)",
                          "ConfirmBox(NIL, 't', 'T', -1, 0)", "ConfirmBox(NIL, 't', 'T', '1', 0)",
                          "ConfirmBox(NIL, 't', 'T', 0, 'x')", "MsgBox()", "MsgBox(1)", "MsgBox('t', 2)"}) {
    SCOPED_TRACE(bad);
    errors().clear();
    Value v = ev(bad);
    // A refused MsgBox gives NIL and a refused ConfirmBox gives 0, so as_int is asked only when
    // the value is not NIL.
    EXPECT_TRUE(v.is_nil() || v.as_int() == 0);
    EXPECT_EQ(errors().count(), 1u);
  }
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(dialog_answers_left(), 1u);
  EXPECT_EQ(ev("ConfirmBox()").as_int(), answer::ok);  // all defaults: an OK box without text
  EXPECT_EQ(dialogs().back().text, "");
}


// ---- boxes on the desktop ------------------------------------------------------

namespace r = windows::raster;

// What a click does in the window system: the button goes down and up over the window under the pointer.
void click(const screen::PointerInput& p) {
  windows::pointer_input(windows::PointerKind::LeftDown, p.x, p.y);
  windows::pointer_input(windows::PointerKind::LeftUp, p.x, p.y);
}

// Runs the same routines as a GUI program, where a box without a scripted answer becomes a real
// window and is answered by scripted keys and clicks. The window system and keyboard start empty,
// so a test can count top-level windows and leftover keys.
class DesktopBoxTest : public MessageBoxTest {
 protected:
  void SetUp() override {
    MessageBoxTest::SetUp();
    screen::install_screen();
    windows::reset_window_system();
    screen::reset_keyboard();
    environment().app_type = 3;
  }
  // The boxes are closed before the window system is reset, while their handles still name
  // windows.
  void TearDown() override {
    screen::reset_keyboard();
    reset_dialogs();  // closes the boxes left open
    windows::reset_window_system();
    MessageBoxTest::TearDown();
  }
  // Button rectangles are relative to the box, and the box to the desktop, so the two are added. A
  // box at left 300 with a button from 100 to 175 gives x = 300 + 137 = 437.
  static r::Point centre_of(const BoxLayout& l, size_t button) {
    const r::Rect& b = l.buttons[button];
    return {l.window.left + (b.left + b.right) / 2, l.window.top + (b.top + b.bottom) / 2};
  }
  static std::string click_at(r::Point p) { return "{Click " + std::to_string(p.x) + "," + std::to_string(p.y) + "}"; }
  // Builds the box that CONFIRMBOX would show, for laying it out without showing it. Only the icon
  // bits of the style are kept: 131088 & 0xF0 is 16. The owner stays unset unless the test fills
  // it in.
  static DesktopBox confirm(std::string text, std::string title, int set, int style) {
    return DesktopBox{"CONFIRMBOX", std::move(title), std::move(text), style & 0xF0, buttons_of(set), {}};
  }
};

// Turns a system colour index into the pixel value a surface holds. The tests use 2 and 3 for the
// active and inactive title bar, 9 for its letters, 8 for the text, 15 and 18 for a button's face
// and caption, and 6 and 22 for button edges.
uint32_t pixel(int index) { return r::pixel_of(windows::sys_colors()[static_cast<size_t>(index)]); }

// Looks for one pixel of exactly this colour; a blended shade does not count. The right and bottom
// edges are excluded, and an empty rectangle has no ink.
bool has_ink(const r::Surface& s, const r::Rect& in, uint32_t ink) {
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (s.at(x, y) == ink) return true;
  return false;
}

TEST_F(DesktopBoxTest, ABoxIsAWindowOnTheDesktopThatAClickOnAButtonAnswers) {
  const DesktopBox want = confirm("Fehler CVP/0\rBeschreibung : Parameter has a wrong type", "Corvane Fehlermeldung",
                                  buttons::ok_cancel, icon::stop + 131072);
  // The test computes the layout itself to know where to click and which pixels to read; the
  // checks on the composed desktop then show that the box was really drawn there.
  const BoxLayout l = lay_out_box(want, windows::desktop_rect());
  ASSERT_EQ(l.buttons.size(), 2u);
  // Centred on the 1024 x 768 desktop, the two buttons side by side under the text.
  EXPECT_EQ(l.window.left, (1024 - l.window.width()) / 2);
  EXPECT_EQ(l.window.top, (768 - l.window.height()) / 2);
  EXPECT_LT(l.text.bottom, l.buttons[0].top);
  EXPECT_EQ(l.buttons[0].top, l.buttons[1].top);
  EXPECT_EQ(l.buttons[1].left - l.buttons[0].right, 6);
  EXPECT_LE(l.text.right, l.window.width());

  std::optional<r::Surface> seen;
  // The handler takes the snapshot before it passes the click on, because the click answers the
  // box and removes its window. Without the call to click the button would never be pressed.
  screen::set_pointer_handler([&](const screen::PointerInput& p) {
    seen = windows::compose(0);  // the desktop while the box waits
    click(p);
  });
  // Scripted before the call, since CONFIRMBOX does not return until the box is answered.
  testing::script_keys(click_at(centre_of(l, 1)));
  EXPECT_EQ(call("CONFIRMBOX", Value(), want.text, want.title, buttons::ok_cancel, icon::stop + 131072).as_int(),
            answer::cancel);
  EXPECT_EQ(errors().count(), 0u);
  const std::vector<DialogBox> boxes = dialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].answer, answer::cancel);
  EXPECT_NE(boxes[0].window, 0u);
  EXPECT_FALSE(windows::is_window(boxes[0].window));  // gone once answered

  ASSERT_TRUE(seen);
  const r::Surface& d = *seen;
  const r::Rect w = l.window;
  // The box is centred, so the corner pixel shows the bare desktop and serves as the colour to
  // compare with.
  const uint32_t desk = d.at(0, 0);
  EXPECT_EQ(d.at(w.left - 1, w.top + 5), desk);
  EXPECT_NE(d.at(w.left, w.top + 5), desk);  // the frame
  EXPECT_EQ(d.at(w.right - 6, w.top + l.title_bar.top + 2), pixel(2));  // the title bar, right of its text
  EXPECT_TRUE(has_ink(d, {w.left + l.title_bar.left, w.top + l.title_bar.top, w.left + 200, w.top + l.title_bar.bottom},
                      pixel(9)));  // the title's letters
  const r::Rect text{w.left + l.text.left, w.top + l.text.top, w.left + l.text.right, w.top + l.text.bottom};
  EXPECT_TRUE(has_ink(d, text, pixel(8)));
  EXPECT_FALSE(has_ink(d, {text.left, text.bottom, text.right, w.top + l.buttons[0].top}, pixel(8)));  // ink stays in its box
  EXPECT_TRUE(has_ink(d, {w.left + l.icon.left, w.top + l.icon.top, w.left + l.icon.right, w.top + l.icon.bottom},
                      r::rgb_pixel(204, 0, 0)));  // the stop icon
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const r::Rect b{w.left + l.buttons[i].left, w.top + l.buttons[i].top, w.left + l.buttons[i].right,
                    w.top + l.buttons[i].bottom};
    // The rectangle is drawn in by 5 pixels on each side to keep the button's frame and edges out
    // of the search.
    EXPECT_TRUE(has_ink(d, {b.left + 5, b.top + 5, b.right - 5, b.bottom - 5}, pixel(18)));  // the caption
    EXPECT_EQ(d.at(b.left + 10, b.top + 3), pixel(15));                                     // the face
  }
  // The default button has a black frame, the other a light top-left edge.
  EXPECT_EQ(d.at(w.left + l.buttons[0].left, w.top + l.buttons[0].top + 5), pixel(6));
  EXPECT_EQ(d.at(w.left + l.buttons[1].left, w.top + l.buttons[1].top + 5), pixel(22));
  if (HasFailure()) r::write_png(d, ::testing::TempDir() + "desktop_box.png");
}

TEST_F(DesktopBoxTest, KeysAnswerTheBox) {
  struct Case {
    int set;
    const char* keys;
    int answer;
  };
  // Focus starts on the first button. In Yes/No/Cancel, one step left wraps to Cancel, and two
  // steps back pass Cancel and stop on No. A letter answers at once, without Enter and in either
  // case; Esc on a lone OK button answers ok.
  const Case cases[] = {
      {buttons::ok, "{Enter}", answer::ok},
      {buttons::ok, "{Esc}", answer::ok},
      {buttons::ok_cancel, " ", answer::ok},
      {buttons::ok_cancel, "{Tab}{Enter}", answer::cancel},
      {buttons::ok_cancel, "{Esc}", answer::cancel},
      {buttons::ok_cancel, "{Right}{Right}{Enter}", answer::ok},  // the focus wraps
      {buttons::yes_no_cancel, "{Left}{Enter}", answer::cancel},
      {buttons::yes_no_cancel, "{ShTab}{ShTab}{Enter}", answer::no},
      {buttons::yes_no, "{Esc}xn", answer::no},  // no Cancel: Esc and other keys do nothing
      {buttons::yes_no, "Y", answer::yes},
      {buttons::abort_retry_ignore, "i", answer::ignore},
      {buttons::retry_cancel, "r", answer::retry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing::script_keys(c.keys);
    EXPECT_EQ(confirm_box(Value(), "Sure?", "Question", c.set, icon::question), c.answer);
    // The box must take every key of its case, or the rest would go to the next box.
    EXPECT_EQ(screen::scripted_keys_left(), 0u);
    EXPECT_TRUE(windows::child_windows(0).empty());
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(DesktopBoxTest, ABoxNoInputCanAnswerStaysOnTheDesktopAndTheNextGoesBelowIt) {
  EXPECT_EQ(confirm_box(Value(), "Fehler\rmehr", "Corvane Fehlermeldung", buttons::ok_cancel, icon::stop), answer::none);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "CONFIRMBOX");
  msg_box("Fehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben", "");
  EXPECT_EQ(errors().count(), 2u);
  const std::vector<DialogBox> boxes = dialogs();
  ASSERT_EQ(boxes.size(), 2u);
  const auto first = windows::window_params(boxes[0].window), second = windows::window_params(boxes[1].window);
  ASSERT_TRUE(first && second);  // both still shown
  EXPECT_GE(second->rect.top, first->rect.bottom);
  EXPECT_EQ(windows::child_windows(0), (std::vector<uint32_t>{boxes[0].window, boxes[1].window}));
  // The newest box is the active window; the one before shows its title bar inactive.
  EXPECT_EQ(windows::foreground_window(), boxes[1].window);
  // The first box lost its active state when the second appeared, so its title bar is repainted
  // here before the desktop is composed.
  windows::paint_pending();
  std::optional<r::Surface> d = windows::compose(0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->at(first->rect.right - 6, first->rect.top + 5), pixel(3));
  EXPECT_EQ(d->at(second->rect.right - 6, second->rect.top + 5), pixel(2));
  if (HasFailure()) r::write_png(*d, ::testing::TempDir() + "two_boxes.png");
  reset_dialogs();
  EXPECT_TRUE(windows::child_windows(0).empty());
}

TEST_F(DesktopBoxTest, TheOwnerTakesNoInputWhileTheBoxWaits) {
  // The owner covers the whole desktop, so a point outside the box would hit it or its child if it
  // were enabled.
  const uint32_t owner = windows::create_window({"Owner", "", windows::kWsVisible, 0, {0, 0, 1024, 768}, 0, 0, 0});
  const uint32_t child = windows::create_window({"Child", "", windows::kWsVisible | windows::kWsChild, 0,
                                                 {0, 0, 100, 100}, owner, 0, 0});
  ASSERT_TRUE(owner && child);
  DesktopBox box = confirm("Sure?", "", buttons::ok_cancel, 0);
  box.owner = child;  // its top-level window is the one disabled
  std::vector<bool> enabled;
  std::vector<uint32_t> hit;
  // The owner's state is sampled inside the handler, as it is disabled only while the box waits.
  screen::set_pointer_handler([&](const screen::PointerInput& p) {
    enabled.push_back(windows::is_window_enabled(owner));
    hit.push_back(windows::window_at({p.x, p.y}));
    click(p);
  });
  // The click at 10,10 lands outside the box and answers nothing; Enter then presses the default
  // OK button.
  testing::script_keys("{Click 10,10}{Enter}");
  uint32_t window = 0;
  EXPECT_EQ(show_on_desktop(box, &window), std::optional<int>(answer::ok));
  EXPECT_EQ(enabled, std::vector<bool>{false});
  EXPECT_EQ(hit, std::vector<uint32_t>{0});  // the pointer passes over the disabled owner
  EXPECT_TRUE(windows::is_window_enabled(owner));
  EXPECT_EQ(windows::window_params(window), std::nullopt);
}

TEST_F(DesktopBoxTest, ABreakOutOfTheWaitKeepsTheRecordAndTheBox) {
  // No keys are scripted, so the wait ends in the no_input error, and the error block breaks out
  // of it. The window stays until reset_dialogs closes it in TearDown.
  Outcome o = guarded(break_block(), [] { return Value::integer(confirm_box(Value(), "x", "", buttons::ok, 0)); });
  EXPECT_TRUE(o.broke);
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_TRUE(windows::is_window(dialogs()[0].window));
}

TEST_F(DesktopBoxTest, AScriptedAnswerStillComesFirstAndShowsNoWindow) {
  push_dialog_answer(answer::yes);
  EXPECT_EQ(confirm_box(Value(), "t", "", buttons::yes_no, 0), answer::yes);
  // A window of 0 in the record means that the box was never put on the desktop.
  EXPECT_EQ(dialogs()[0].window, 0u);
  EXPECT_TRUE(windows::child_windows(0).empty());
}

TEST_F(DesktopBoxTest, AnAlertInAGuiProgramIsABoxOnTheDesktop) {
  const std::string before = screen::screen_text();
  testing::script_keys("{Right}{Enter}");
  EXPECT_EQ(ev("Alert('Datei fehlt;Nochmals?', {'Ja', 'Nein'})").as_int(), 2);
  testing::script_keys("n");
  EXPECT_EQ(ev("Alert('Weiter?', {'Ja', ' nein'})").as_int(), 2);  // the first letter, past blanks
  testing::script_keys("{Esc}");
  EXPECT_EQ(ev("Alert('Weiter?')").as_int(), 0);
  // A timed alert that runs out answers 0 without an error, unlike the untimed one at the end of
  // this test, which raises no_input.
  EXPECT_EQ(ev("Alert('Zeit', {'OK'}, NIL, 0.01)").as_int(), 0);  // timed, and no input can come
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(screen::screen_text(), before);  // the text screen is not touched
  EXPECT_TRUE(windows::child_windows(0).empty());
  const std::vector<screen::AlertRecord> shown = screen::alerts();
  ASSERT_GE(shown.size(), 4u);
  // Counted from the end, so earlier records do not matter: this is the first of the four alerts
  // above, the one answered with Right and Enter.
  const screen::AlertRecord& a = shown[shown.size() - 4];
  EXPECT_EQ(a.message, "Datei fehlt;Nochmals?");
  EXPECT_EQ(a.choices, (std::vector<std::string>{"Ja", "Nein"}));
  EXPECT_EQ(a.answer, 2);
  EXPECT_TRUE(a.box.empty());
  EXPECT_EQ(shown.back().answer, 0);

  // No input at all: the no-input error names ALERT and the box stays shown.
  EXPECT_EQ(ev("Alert('Ende')").as_int(), 0);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "ALERT");
  EXPECT_EQ(windows::child_windows(0).size(), 1u);
}

TEST_F(DesktopBoxTest, WrappedTextGrowsTheBoxDownNotAcross) {
  const std::string long_text(400, 'x');
  std::string words;
  // 80 times "word " is 400 characters, as long as long_text; only the blanks let it wrap.
  for (int i = 0; i < 80; ++i) words += "word ";
  const BoxLayout one = lay_out_box(confirm("short", "", buttons::ok, 0), windows::desktop_rect());
  const BoxLayout many = lay_out_box(confirm(words, "", buttons::ok, 0), windows::desktop_rect());
  // The limit comes to 1024 * 5 / 8 + 40 = 680 pixels.
  EXPECT_LE(many.window.width(), 1024 * 5 / 8 + 40);
  EXPECT_GT(many.text.height(), one.text.height() * 3);
  EXPECT_GE(one.window.width(), 160);
  // A word wider than the desktop stays whole and the box is cut to the desktop.
  const BoxLayout wide = lay_out_box(confirm(long_text, "", buttons::ok, 0), windows::desktop_rect());
  EXPECT_EQ(wide.window.width(), 1024);
}

}  // namespace
}  // namespace cvn::gui
