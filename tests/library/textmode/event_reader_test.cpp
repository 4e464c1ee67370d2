// The event reader: reads driven by posted events (keys, left clicks on the
// active and on another Get, close), the event table of GetHandleEvent, event
// blocks, events of other objects, GetEnableEvents switching readers, and the
// accessor functions of the running read.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "library/library.h"
#include "platform/runtime/no_input.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

namespace evt = cvn::event;
using testing::ev;

// What the source object below received through handleEvent.
std::vector<int64_t>& handled() {
  // Kept outside the object because the method is a plain function with no state of its own; SetUp
  // empties it for each test.
  static std::vector<int64_t> h;
  return h;
}

Value m_handle_event(Call& c) {
  handled().push_back(c.arg(1).as_int());
  return c.self();
}

void define_source(ClassBuilder& b) { b.method("handleEvent", m_handle_event); }

class EventReaderTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Has to come before the live counts are recorded, so that what the library creates here is
    // not counted against a test.
    ASSERT_EQ(lib::attach(), 1);
    record_live_counts();  // the library's module state lasts
    screen::reset_keyboard();
    screen::reset_app_events();
    screen::reset_screen();
    // Gives the read an application window, the default source of click(), so that clicks count as
    // clicks on the screen.
    window = send(screen::root_crt_class(), "New");
    screen::set_app_window(window);
    handled().clear();
  }
  void TearDown() override {
    screen::set_app_window(Value());
    screen::reset_app_events();
    screen::reset_keyboard();
    screen::reset_screen();
    lib::detach();
    forget_class("EvTestSource");
    RuntimeTest::TearDown();
  }
  // Makes a Get at column 10 with a variable of its own. Variables are stored in order of
  // creation, so var(0) belongs to the first Get made in a test.
  Value make(int row, Value initial, const char* name) {
    auto v = std::make_shared<Value>(std::move(initial));
    vars.push_back(v);
    // Called without an argument the block reads the variable, with one it assigns it. It shares
    // ownership of the value, so it stays valid for as long as the Get keeps it.
    Value block = make_block([v](Call& c) {
      if (c.count() > 0) *v = c.arg(1);
      return *v;
    });
    return call("GETNEW", row, 10, block, name);
  }
  std::string var(size_t i) const { return vars[i]->as_str(); }
  // Posts the keys as application events, not as typed keys, so the event reader sees them in
  // order with the clicks.
  static void keys(std::initializer_list<int> ks) {
    for (int k : ks) screen::post_key_event(k);
  }
  void click(int row, int col, Value source = Value(), bool from_window = true) {
    screen::post_app_event(evt::left_click, Value::array({Value::integer(row), Value::integer(col)}), Value(),
                           from_window ? window : source);
  }
  static Value list(std::initializer_list<Value> gets) { return Value::array(std::vector<Value>(gets)); }
  static Value source() { return send(class_function("EvTestSource", define_source), "New"); }
  // A Get with the focus, as a reader holds it.
  Value focused(const char* text) {
    Value g = make(5, Value::str(text), "cF");
    send(g, "setFocus");
    return g;
  }
  static int64_t exit_of(const Value& g) { return get(g, "exitState").as_int(); }
  // Hands one event straight to GETHANDLEEVENT without a running read, so a test sees the effect
  // of that single event.
  static Value handle(const Value& g, int64_t code, Value mp1 = Value(), Value src = Value()) {
    return call("GETHANDLEEVENT", g, code, mp1, Value(), src);
  }
  Value window;
  std::vector<std::shared_ptr<Value>> vars;
};

TEST_F(EventReaderTest, ClicksMoveTheReadAndTheCursorAndKeysEditTheGets) {
  Value a = make(1, Value::str("abcd"), "cA"), b = make(2, Value::str("wxyz"), "cB");
  // The call answers the setting before the change, here off.
  EXPECT_FALSE(call("GETENABLEEVENTS", true).as_log());
  keys({'X'});
  click(2, 12);  // on B, third column: A ends with exit state 9, B starts there
  keys({'Q'});
  click(2, 10);  // inside B: the cursor goes to its first column
  keys({'R', key::enter});
  click(7, 40);  // outside every Get: never reached, the read ended on Enter
  EXPECT_TRUE(call("READMODAL", list({a, b})).as_log());
  EXPECT_EQ(var(0), "Xbcd");
  EXPECT_EQ(var(1), "RxQz");
  // Exit state 9 marks a Get left by a click on another one. Typing X gives Xbcd; in B, Q lands on
  // the third character and R on the first, giving RxQz.
  EXPECT_EQ(get(a, "exitState").as_int(), 9);
  EXPECT_EQ(screen::app_events_pending(), 1u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(EventReaderTest, AClickOutsideEveryGetChangesNothingAndCloseUndoes) {
  Value a = make(1, Value::str("abcd"), "cA"), b = make(2, Value::str("wxyz"), "cB");
  call("GETENABLEEVENTS", true);
  set_setting(set_id::escape, Value::logical(false));  // close ends the read all the same
  keys({'1'});
  click(9, 9);
  // The 2 lands next to the 1, which shows that the click outside did not move the cursor. Down
  // then writes A, and the Z is typed into B, where close undoes it.
  keys({'2', key::down, 'Z'});
  screen::post_app_event(evt::close);
  EXPECT_TRUE(call("READMODAL", list({a, b})).as_log());  // A was assigned on the way down
  EXPECT_EQ(var(0), "12cd");
  EXPECT_EQ(var(1), "wxyz");
  EXPECT_EQ(exit_of(b), 7);
}

TEST_F(EventReaderTest, WithoutEventsTheKeyReaderReadsAndCtrlEndIsTheEventReadersOwn) {
  Value a = make(1, Value::str("abc"), "cA"), b = make(2, Value::str("def"), "cB"),
        c = make(3, Value::str("ghi"), "cC");
  // Events off: Inkey drives the read and the posted event stays queued.
  screen::post_key_event('p');
  std::string error;
  screen::set_scripted_keys(*screen::parse_key_notation("q{Enter}{Enter}{Enter}", error));
  call("READMODAL", list({a, b, c}));
  // The q came from the typed keys. The posted p is still in the queue and becomes the first key
  // of the next read.
  EXPECT_EQ(var(0), "qbc");
  EXPECT_EQ(screen::app_events_pending(), 1u);

  // Events on: the queued 'p', then Ctrl+End jumps to the last Get.
  EXPECT_FALSE(call("GETENABLEEVENTS", true).as_log());
  EXPECT_TRUE(call("GETENABLEEVENTS", "yes").as_log()) << "a non-logical changes nothing";
  screen::post_app_event(event_key::ctrl_end);
  keys({'s', key::enter});
  call("READMODAL", list({a, b, c}));
  // The p overwrites the q left by the first read. Ctrl+End then passes over B, which keeps its
  // text, and the s goes into C.
  EXPECT_EQ(var(0), "pbc");
  EXPECT_EQ(var(1), "def");
  EXPECT_EQ(var(2), "shi");
  EXPECT_TRUE(call("GETENABLEEVENTS", false).as_log());
}

TEST_F(EventReaderTest, ScriptedCtrlWAndCtrlEndStayTwoKeys) {
  Value a = make(1, Value::str("abc"), "cA"), b = make(2, Value::str("def"), "cB"),
        c = make(3, Value::str("ghi"), "cC");
  call("GETENABLEEVENTS", true);
  std::string error;
  // If Ctrl+End were taken for Ctrl+W, the read would end on the first Get with exit state 6, and
  // the s would never reach C.
  screen::set_scripted_keys(*screen::parse_key_notation("{Ctrl-End}s{Ctrl-W}", error));
  call("READMODAL", list({a, b, c}));
  EXPECT_EQ(var(2), "shi");  // Ctrl+End: to the last Get
  EXPECT_EQ(exit_of(c), 6);  // Ctrl+W: written, the read ends
  EXPECT_EQ(var(0), "abc");
  EXPECT_EQ(screen::scripted_keys_left(), 0u);
}

TEST_F(EventReaderTest, TheEventTableSetsExitStates) {
  struct Case {
    int64_t code;
    int64_t exit;
  };
  const Case cases[] = {{65574, 1}, {131081, 1}, {65576, 2},   {9, 2},  {65569, 6}, {65570, 6},
                        {13, 5},    {589860, 3}, {589859, 4},  {23, 6}, {27, 7},    {evt::close, 7},
                        {0, 0},     {1049000, 0}, {65575, 0}, {evt::left_click, 0}};
  for (const Case& k : cases) {
    // Each code gets a fresh Get, because an exit state set by one event would still be there for
    // the next.
    Value g = focused("abc");
    handle(g, k.code);
    EXPECT_EQ(exit_of(g), k.exit) << k.code;
  }
  set_setting(set_id::escape, Value::logical(false));
  Value g = focused("abc");
  handle(g, 27);
  // With the escape setting off, Esc leaves the exit state at 0, so the same Get can go on being
  // edited.
  EXPECT_EQ(exit_of(g), 0);
  handle(g, 'x');
  handle(g, event_key::ctrl_bs);  // removes the word left of the cursor
  handle(g, event_key::end);
  handle(g, 'y');
  // The x makes the buffer xbc, Ctrl+Backspace removes it and leaves bc and a blank, and the y
  // typed at the end fills that blank.
  EXPECT_EQ(get(g, "buffer").as_str(), "bcy");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(EventReaderTest, EventBlocksDecideWhatTheEventBecomes) {
  Value g = focused("abc");
  // The block answers with another event code, and the first parameter of the original event goes
  // along with it, so the k is typed as if it were a key.
  call("SETAPPEVENT", 1049000, ev("{|mp1, mp2, oSrc, oGet| 1048580}"));
  handle(g, 1049000, Value::integer('k'));  // the key code in mp1 is typed
  EXPECT_EQ(get(g, "buffer").as_str(), "kbc");
  call("SETAPPEVENT", 13, ev("{|| .T.}"));  // a non-number: handled, the table is not consulted
  handle(g, 13);
  // Enter would give exit state 5 by the table; 0 shows that the logical answer stopped the event
  // first.
  EXPECT_EQ(exit_of(g), 0);
  call("SETAPPEVENT", 13, ev("{|| 65576}"));  // a number replaces the event
  handle(g, 13);
  EXPECT_EQ(exit_of(g), 2);
  // The block sees mp1, mp2, the source and the Get; ReadKill inside ends the Get.
  Value src = source();
  call("SETAPPEVENT", 1049001, ev("{|a, b, s, o| ReadKill(.T.), a + b}"));
  Value g2 = focused("def");
  // With a code alone, SETAPPEVENT returns the block that is set. It gets 2 and 3 and its sum is
  // the answer, although ReadKill has ended the Get by then.
  EXPECT_EQ(call("GETDOSETEVENT", call("SETAPPEVENT", 1049001), 2, 3, src, g2).as_int(), 5);
  EXPECT_EQ(exit_of(g2), 7);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(EventReaderTest, ASetKeyBlockIsFoundByTheLastKeyTaken) {
  Value g = focused("abc");
  auto ran = std::make_shared<int>(0);
  call("SETKEY", key::up, make_block([ran](Call&) {
         ++*ran;
         return Value();
       }));
  keys({key::up});
  // Taking the event from the queue is what sets the last key; handing over its code alone would
  // not lead to the block.
  screen::AppEventRecord e = screen::take_app_event(0.01, "TEST");  // LastKey() is Up now
  handle(g, e.code);
  EXPECT_EQ(*ran, 1);
  EXPECT_EQ(exit_of(g), 0) << "the block took the key instead of the table";
}

TEST_F(EventReaderTest, EventsOfOtherObjectsGoToThemWhenSetting44IsOn) {
  Value src = source();
  Value g = focused("abc");
  handle(g, evt::passed_by, Value(), src);
  handle(g, 1049000, Value(), src);
  click(1, 10);  // not from the application window: the rule for other objects
  handle(g, evt::left_click, Value::array({Value::integer(5), Value::integer(10)}), src);
  // With the setting off the source object gets nothing, not even the events that name it.
  EXPECT_TRUE(handled().empty()) << "setting 44 is off";

  set_setting(set_id::events_to_source, Value::logical(true));
  handle(g, evt::passed_by, Value(), src);
  handle(g, evt::left_click, Value::array({Value::integer(5), Value::integer(10)}), src);
  EXPECT_EQ(handled(), (std::vector<int64_t>{evt::passed_by, evt::left_click}));
  // The events went to their own object, so the Get under the cursor is not ended by them.
  EXPECT_EQ(exit_of(g), 0);

  call("READKILL", true);
  handle(g, 1049000, Value(), src);
  EXPECT_EQ(exit_of(g), 7);
  // The kill flag does not keep the event from its object: it arrives as the third one, and the
  // Get still ends with exit state 7.
  EXPECT_EQ(handled().size(), 3u);
}

TEST_F(EventReaderTest, AccessorsSeeTheRunningRead) {
  Value a = make(1, Value::str("abcd"), "cA"), b = make(2, Value::str("wxyz"), "cB");
  Value gets = list({a, b});
  call("GETENABLEEVENTS", true);
  auto seen = std::make_shared<std::vector<Value>>();
  // The functions are called from inside the read, since the list, the position and the last
  // active Get are those of the running read.
  call("SETAPPEVENT", 1049002, make_block([seen](Call&) {
         seen->push_back(call("GETLIST"));
         seen->push_back(call("GETLISTPOS"));
         seen->push_back(call("GETLASTACTIVE"));
         // A logical answer marks the event as handled, so nothing else happens to it and the read
         // goes on to the Enter.
         return Value::logical(true);
       }));
  // Moves on to the second Get first, so that the position is 2 and A is the Get that was active
  // last.
  keys({key::down});
  screen::post_app_event(1049002);
  keys({key::enter});
  call("READMODAL", gets);
  ASSERT_EQ(seen->size(), 3u);
  EXPECT_TRUE((*seen)[0].identical(gets));
  EXPECT_EQ((*seen)[1].as_int(), 2);
  EXPECT_TRUE((*seen)[2].identical(a));
  EXPECT_TRUE(call("GETKILLACTIVE").as_log()) << "no read runs";
}

TEST_F(EventReaderTest, GetKillActiveAssignsOrUndoesTheActiveGet) {
  Value g = focused("abc");
  // No read runs here, so the active Get is entered in the read state by hand; GETKILLACTIVE works
  // on that entry.
  slot(call("READSTATUS"), "activeGet") = g;
  call("GETHANDLEEVENT", g, 'z', Value(), Value(), Value());
  EXPECT_TRUE(call("GETKILLACTIVE").as_log());
  EXPECT_EQ(var(0), "zbc");
  EXPECT_TRUE(call("UPDATED").as_log());
  EXPECT_FALSE(get(g, "hasFocus").as_log());

  Value h = focused("def");
  put(h, "postBlock", ev("{|| .F.}"));
  slot(call("READSTATUS"), "activeGet") = h;
  // Clears the updated flag, which the first half of the test has set.
  call("READUPDATED", false);
  handle(h, 'q');
  // The answer is true although the post block refuses the value: the Get is let go either way,
  // here with its old text and exit state 8.
  EXPECT_TRUE(call("GETKILLACTIVE").as_log());
  EXPECT_EQ(var(1), "def") << "the refused edit is undone";
  EXPECT_EQ(exit_of(h), 8);
}

TEST_F(EventReaderTest, GetToMousePosPutsTheCursorUnderAColumn) {
  Value g = focused("abcdef");
  call("GETTOMOUSEPOS", g, 13);
  // The Get starts at column 10, so column 13 is the fourth character: 13 - 10 + 1 = 4.
  EXPECT_EQ(get(g, "pos").as_int(), 4);
  Value h = make(6, Value::str("abcdef"), "cH");
  put(h, "pos", Value::integer(2));
  call("GETTOMOUSEPOS", h, 13);
  EXPECT_EQ(get(h, "pos").as_int(), 2) << "without the focus nothing changes";
  call("GETTOMOUSEPOS", "no get", 1);
  // An argument that is not a Get counts as one error; the two calls before it gave none.
  EXPECT_EQ(errors().count(), 1u);
}

TEST_F(EventReaderTest, WithoutAnApplicationWindowClicksWithoutASourceAreTheScreens) {
  Value g = focused("abcdef");
  slot(call("READSTATUS"), "activeGet") = g;
  Value at = Value::array({Value::integer(5), Value::integer(13)});
  handle(g, evt::left_click, at);
  EXPECT_EQ(get(g, "pos").as_int(), 1) << "a window exists: a click without a source is no screen click";
  // Without a window, a click that names no source belongs to the screen, and the same event now
  // moves the cursor to the fourth character.
  screen::set_app_window(Value());
  handle(g, evt::left_click, at);
  EXPECT_EQ(get(g, "pos").as_int(), 4);
}

TEST_F(EventReaderTest, TheMouseSettingAtTheStartChoosesTheEventReader) {
  call("SETMOUSE", true);  // before the read state exists
  Value a = make(1, Value::str("abc"), "cA");
  // These are posted events, which the key reader would leave in the queue, so the edited value
  // shows that the event reader ran.
  keys({'e', key::enter});
  EXPECT_TRUE(call("READMODAL", list({a})).as_log());
  EXPECT_EQ(var(0), "ebc");
  EXPECT_TRUE(call("GETENABLEEVENTS").as_log());
}

TEST_F(EventReaderTest, AReadThatNoEventCanGoOnWithFailsAndEnds) {
  Value a = make(1, Value::str("abc"), "cA");
  call("GETENABLEEVENTS", true);
  keys({'n'});
  EXPECT_FALSE(call("READMODAL", list({a})).as_log());
  // The n was typed but nothing ended the Get. When no further event can come, the edit is undone
  // and the Get gets exit state 7, as with close.
  EXPECT_EQ(var(0), "abc");
  EXPECT_EQ(exit_of(a), 7);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(first_no_input_routine(), "APPEVENT");
  // Removes the record of the routine that ran out of input, which is kept outside this test.
  forget_no_input();
}

}  // namespace
}  // namespace cvn
