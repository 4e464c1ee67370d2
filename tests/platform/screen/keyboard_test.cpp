// The keyboard queue: the key-name notation, scripted keys, type-ahead, key
// sources, terminal key decoding, and the no-input error.
#include "platform/screen/keyboard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runtime/runtime.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/keys.h"

namespace cvn::screen {
namespace {

// Checks the keyboard queue at its three layers: the parser that turns key notation into scripted
// input, the conversion between text-mode codes and event codes, and the queue itself as a program
// sees it through Inkey, NextKey, LastKey and __Keyboard. Queue tests fill it with a script,
// stuffed keys, a fake source or a pipe on standard input, then compare each answer in turn.
// Stuffed keys are taken before the script, and the script before a source. The queue outlives a
// single test, so the fixture resets it on both sides. A wait that nothing can end must raise the
// no-input error rather than hang.
PointerInput drop(int x, int y, std::string text) {
  PointerInput p{PointerInput::Kind::Drop, x, y};
  p.text = std::move(text);
  return p;
}
// The braces fill only the kind and the point. The next two places belong to the end point of a
// Drag, so the list is assigned by name and not by position.
PointerInput drop_files(int x, int y, std::vector<std::string> files) {
  PointerInput p{PointerInput::Kind::DropFiles, x, y};
  p.files = std::move(files);
  return p;
}

// Each text must parse to the complete list in the same order, with pauses and pointer actions
// standing among the keys as elements of their own.
TEST(KeyNotation, ParsesCharactersAndNamedKeys) {
  struct Case {
    const char* text;
    // A bare integer gives a text-mode code. A braced pair gives the text-mode code and then the
    // event code, needed where the two differ or where one text-mode code stands for two keys.
    std::vector<ScriptedKey> keys;
  };
  // Both share text-mode code 23, so only the second number separates them: 23 for the character,
  // 589859 for the cursor key.
  const Key ctrl_w{23, 23}, ctrl_end{23, 589859};
  // "{{}x}" reads as the escape {{} for an opening brace, then x, then a closing brace, which
  // needs no escape outside a name. {Idle 3} is one pause of length 3, not three pauses. A number
  // in braces, as in {-1}, is taken as the code itself. The ";" that ends a DropFiles list adds no
  // empty name.
  const Case cases[] = {
      {"", {}},
      {"aZ 1", {'a', 'Z', ' ', '1'}},
      {"\xE9", {0xE9}},  // bytes above 127 keep their code
      {"{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}", {5, 24, 19, 4, 1, 6, 18, 3}},
      {"{Enter}{Esc}{Tab}{ShTab}{Ins}{Del}{Bs}", {13, 27, 9, 271, 22, 7, 8}},
      {"{up}{ENTER}{pgdn}{Sh-Tab}", {5, 13, 3, 271}},
      // Ctrl with a letter is a character in both forms, so it is told from the
      // cursor key that shares its text-mode code.
      {"{Ctrl-A}{ctrl-z}{CTRL-M}", {Key{1, 1}, Key{26, 26}, Key{13, 13}}},
      {"{Ctrl-W}{Ctrl-End}{CtrlEnd}{ctrl+end}", {ctrl_w, ctrl_end, ctrl_end, ctrl_end}},
      {"{Ctrl-Left}{Ctrl-Right}{Ctrl-Home}{Ctrl-PgUp}{Ctrl-PgDn}{Ctrl-Bs}",
       {Key{26, 589861}, Key{2, 589863}, Key{29, 589860}, Key{31, 589857}, Key{30, 589858}, Key{127, 524415}}},
      // Shift with a cursor key: the plain key on the text screen, the Shift bit in the event.
      {"{Sh-Up}{ShDown}{sh-left}{Sh+Right}{Sh-Home}{Sh-End}",
       {Key{5, 196646}, Key{24, 196648}, Key{19, 196645}, Key{4, 196647}, Key{1, 196644}, Key{6, 196643}}},
      {"{F1}{F2}{F10}{F11}{F12}", {Key{28, 65648}, Key{-1, 65649}, Key{-9, 65657}, Key{-40, 65658}, Key{-41, 65659}}},
      {"{Sh-F1}{Ctrl-F2}{Alt-F10}{Alt-F12}",
       {Key{-10, 196720}, Key{-21, 589937}, Key{-39, 327801}, Key{-47, 327803}}},
      {"{Alt-X}{alt-a}{Alt-0}{Alt-9}", {Key{301, 327768}, Key{286, 327745}, Key{385, 327728}, Key{384, 327737}}},
      {"{CapsLock}{NumLock}{ScrollLock}", {Key{65556, 65556}, Key{65680, 65680}, Key{65681, 65681}}},
      {"a{Idle}b{Idle 3}{idle 1}", {'a', ScriptedKey::pause(1), 'b', ScriptedKey::pause(3), ScriptedKey::pause(1)}},
      {"{28}{-1}{0}", {28, -1, 0}},
      {"{{}x}", {'{', 'x', '}'}},
      {"ab{Enter}c", {'a', 'b', 13, 'c'}},
      // Pointer actions in desktop pixels: names ignore case, blanks around numbers are fine.
      {"{Click 10,20}{rclick 0,0}{DblClick 1023, 767}",
       {PointerInput{PointerInput::Kind::Click, 10, 20}, PointerInput{PointerInput::Kind::RClick, 0, 0},
        PointerInput{PointerInput::Kind::DblClick, 1023, 767}}},
      {"a{Move 5,6}{Drag 1,2,30,40}b",
       {'a', PointerInput{PointerInput::Kind::Move, 5, 6}, PointerInput{PointerInput::Kind::Drag, 1, 2, 30, 40}, 'b'}},
      {"{Click 32767,32767}", {PointerInput{PointerInput::Kind::Click, 32767, 32767}}},
      // Drops: the text as written after the comma (commas and blanks in it kept), the
      // file names split at ";" with their blanks left out.
      {"{Drop 5, 6,Hello, world }{drop 1,2,}", {drop(5, 6, "Hello, world "), drop(1, 2, "")}},
      {"{DropFiles 7,8, a.txt ;b.lnk;}{DROPFILES 0,0,c}", {drop_files(7, 8, {"a.txt", "b.lnk"}), drop_files(0, 0, {"c"})}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto keys = parse_key_notation(c.text, error);
    // Stops the test on a refusal, since the next line dereferences the result.
    ASSERT_TRUE(keys) << c.text << ": " << error;
    EXPECT_TRUE(*keys == c.keys) << c.text;
  }
}

// One bad name refuses the whole text: "ab{Up" gives no result at all, not the two good letters
// before the brace.
TEST(KeyNotation, RefusesWhatItDoesNotKnow) {
  struct Case {
    const char* text;
    // The message repeats the name in the case it was written in, so click and Click differ here
    // although both are known. Offsets count from 0: the brace in "ab{Up" stands at 2.
    const char* error;
  };
  // The limits are tested from outside: 32768 fails where 32767 parses in the test above, and
  // signs and fractions are refused. An action name must match as a whole, so Clicks is an unknown
  // key and not a bad Click. {Drop 1,2} fails for want of its second comma, while {Drop 1,2,} is a
  // drop with no text. In the last case nothing but blanks is left around the ";", which leaves no
  // file name.
  const Case cases[] = {
      {"{Nope}", "unknown key name {Nope}"},
      {"{}", "unknown key name {}"},
      {"{Ctrl-1}", "unknown key name {Ctrl-1}"},
      {"{Ctrl-AB}", "unknown key name {Ctrl-AB}"},
      {"{F13}", "unknown key name {F13}"},
      {"{F0}", "unknown key name {F0}"},
      {"{Alt-}", "unknown key name {Alt-}"},
      {"{Idle 0}", "unknown key name {Idle 0}"},
      {"{Idle x}", "unknown key name {Idle x}"},
      {"{12x}", "unknown key name {12x}"},
      {"ab{Up", "unclosed '{' at offset 2 (write {{} for a brace)"},
      {"{", "unclosed '{' at offset 0 (write {{} for a brace)"},
      {"{Click}", "bad pointer input {Click}: Click needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{Click 10}", "bad pointer input {Click 10}: Click needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{click 1,2,3}", "bad pointer input {click 1,2,3}: click needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{Move -1,5}", "bad pointer input {Move -1,5}: Move needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{DblClick 1,+5}", "bad pointer input {DblClick 1,+5}: DblClick needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{RClick 1,}", "bad pointer input {RClick 1,}: RClick needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{Click 1.5,2}", "bad pointer input {Click 1.5,2}: Click needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{Click 32768,0}", "bad pointer input {Click 32768,0}: Click needs X,Y in desktop pixels (0..32767, y from the top)"},
      {"{Drag 1,2,3}", "bad pointer input {Drag 1,2,3}: Drag needs X1,Y1,X2,Y2 in desktop pixels (0..32767, y from the top)"},
      {"{Clicks 1,2}", "unknown key name {Clicks 1,2}"},
      {"{Drop 1,2}", "bad pointer input {Drop 1,2}: Drop needs X,Y,TEXT in desktop pixels (0..32767, y from the top)"},
      {"{Drop x,2,t}", "bad pointer input {Drop x,2,t}: Drop needs X,Y,TEXT in desktop pixels (0..32767, y from the top)"},
      {"{DropFiles 1,2, ; }",
       "bad pointer input {DropFiles 1,2, ;}: DropFiles needs X,Y,PATH;PATH in desktop pixels (0..32767, y from the top)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_key_notation(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Text-mode code to event code and back must give the same number. The other way is not one to
// one: 23 and 589859 both come back as 23, and 23 itself turns only into 589859.
TEST(KeyCodes, EventFormsOfTextModeCodesRoundTrip) {
  for (int key : {key::up, key::down, key::left, key::right, key::home, key::end, key::pg_up, key::pg_dn, key::ins,
                  key::del, key::sh_tab, 29, 23, 26, 2, 30, 31, 127, 28, -1, -9, -40, -41, -15, -25, -33, -47, 301,
                  385, 13, 120, 255}) {
    EXPECT_EQ(key_of_event_code(event_code_of_key(key)), key) << key;
  }
  EXPECT_EQ(event_code_of_key(-9), 65657);    // F10
  EXPECT_EQ(event_code_of_key(-19), 196729);  // Shift+F10
  EXPECT_EQ(event_code_of_key(23), 589859);   // the usual form of 23: Ctrl+End
  EXPECT_EQ(event_code_of_key(127), 524415);  // Ctrl+Backspace
  EXPECT_EQ(key_of_event_code(23), 23);       // Ctrl+W
}

// Needs the runtime and its error list but no queue, because its test raises the error directly.
class NoInputTest : public cvn::testing::RuntimeTest {};

// A key source driven by the test: answers from a list, and calls `on_read`
// (with the timeout it was asked for) before each answer.
struct FakeSource : KeySource {
  std::deque<std::optional<int>> answers;  // nullopt: nothing came in time
  // True makes an empty list report the end of input, so an endless wait fails. False keeps the
  // source open and silent, so a wait must end by its own time or by a key from elsewhere.
  bool close_when_empty = true;
  // The timeout of each read in milliseconds, in call order; 0 marks a look that does not wait.
  std::vector<int> timeouts;
  std::function<void()> on_read;
  // Returns at once whatever the timeout, so no test sleeps in here. The closed flag is touched
  // only when the list is empty, so each listed answer is delivered before the end is reported.
  std::optional<Key> read_key(int timeout_ms, bool& closed) override {
    timeouts.push_back(timeout_ms);
    if (on_read) on_read();
    if (answers.empty()) {
      closed = close_when_empty;
      return std::nullopt;
    }
    // Copied before the pop, which destroys the element that front() refers to.
    std::optional<int> a = answers.front();
    answers.pop_front();
    return a;
  }
};

class KeyboardQueueTest : public cvn::testing::RuntimeTest {
 protected:
  // The base fixture goes first, then the built-ins are registered so that expressions can call
  // them by name.
  void SetUp() override {
    RuntimeTest::SetUp();
    register_keyboard_functions();
    reset_keyboard();
  }
  // Undone in reverse order: the queue is emptied while the runtime is still set up.
  void TearDown() override {
    reset_keyboard();
    RuntimeTest::TearDown();
  }
  // Evaluates program text instead of calling the C++ functions, so argument handling is tested
  // along with the queue. The result must be a number.
  static int64_t inkey(const char* text) { return cvn::testing::ev(text).as_int(); }
};

// Runs through the three forms of Inkey: no argument looks once, 0 waits without end, and a
// positive number waits that many seconds at most.
TEST_F(KeyboardQueueTest, InkeyTakesScriptedKeysAndLastKeyKeepsTheLastOne) {
  set_scripted_keys({'a', key::enter, key::up});
  EXPECT_EQ(inkey("NextKey()"), 'a');  // looks without taking
  EXPECT_EQ(inkey("Inkey()"), 'a');
  EXPECT_EQ(inkey("LastKey()"), 'a');
  EXPECT_EQ(inkey("Inkey(0)"), key::enter);
  EXPECT_EQ(inkey("Inkey(2.5)"), key::up);
  EXPECT_EQ(inkey("NextKey()"), 0);
  EXPECT_EQ(inkey("Inkey()"), 0);         // nothing left: at once, no error
  EXPECT_EQ(inkey("Inkey(100000)"), 0);   // a timed wait no key can end answers at once
  EXPECT_EQ(inkey("LastKey()"), key::up);  // an answer of 0 is no key
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_FALSE(input_possible());
}

TEST_F(KeyboardQueueTest, APauseHoldsTheNextKeyBackFromLooksButNotFromWaits) {
  // {Idle 2} holds 'c' back for two looks. NextKey spends the first and Inkey() the second, so the
  // look after them shows 'c'. The final {Idle} has no key behind it.
  testing::script_keys("a{Idle}b{Idle 2}c{Idle}d{Idle}");
  // Counts the four letters and none of the pauses.
  EXPECT_EQ(scripted_keys_left(), 4u);
  EXPECT_EQ(inkey("Inkey()"), 'a');
  EXPECT_EQ(inkey("Inkey()"), 0);  // the pause: one look finds nothing
  EXPECT_EQ(inkey("LastKey()"), 'a');
  EXPECT_EQ(inkey("Inkey()"), 'b');
  EXPECT_EQ(inkey("NextKey()"), 0);  // NextKey is a look too
  EXPECT_EQ(inkey("Inkey()"), 0);
  EXPECT_EQ(inkey("NextKey()"), 'c');
  EXPECT_EQ(inkey("Inkey(0)"), 'c');
  EXPECT_EQ(inkey("Inkey(0)"), 'd');  // a wait passes the pause
  EXPECT_FALSE(input_possible());     // only a pause is left
  EXPECT_EQ(inkey("Inkey(0)"), 0);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
}

TEST_F(KeyboardQueueTest, APointerActionGoesToTheHandlerWhenTakenAndTheTakeGoesOn) {
  testing::script_keys("{Click 3,4}a{Idle}{Drag 1,2,3,4}{Move 9,9}b{RClick 7,8}");
  std::vector<PointerInput> seen;
  // Notes at each call whether the runtime is held while the handler runs.
  std::vector<bool> locked;
  set_pointer_handler([&](const PointerInput& p) {
    seen.push_back(p);
    locked.push_back(holds_runtime());
  });
  EXPECT_EQ(scripted_keys_left(), 6u);  // pointer actions count, pauses do not
  EXPECT_EQ(inkey("NextKey()"), 0);     // a peek stops before a pointer action
  EXPECT_TRUE(seen.empty());
  // Agrees with NextKey: the letter behind the click does not count as waiting until the click has
  // been taken.
  EXPECT_FALSE(key_waiting());
  EXPECT_EQ(inkey("Inkey()"), 'a');  // a look takes the click on the way
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (PointerInput{PointerInput::Kind::Click, 3, 4}));
  EXPECT_EQ(inkey("Inkey(0)"), 'b');  // a wait passes the pause and takes the drag and the move
  // One wait ran both actions before it answered 'b', which brings the calls from 1 to 3. The
  // assertion also guards the indexing below.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], (PointerInput{PointerInput::Kind::Drag, 1, 2, 3, 4}));
  EXPECT_EQ(seen[2].kind, PointerInput::Kind::Move);
  EXPECT_EQ(inkey("Inkey(0)"), 0);  // the last click goes, then no key can come
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(locked, std::vector<bool>(4, true));
  std::vector<PointerRecord> log = pointer_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[3].handled);
  EXPECT_EQ(log[3].input, (PointerInput{PointerInput::Kind::RClick, 7, 8}));
}

// A missing handler neither blocks the queue nor raises an error. The action still gets its entry
// in the log, marked as not handled.
TEST_F(KeyboardQueueTest, WithoutAHandlerAPointerActionIsDroppedAndNoted) {
  testing::script_keys("{Click 5,6}x");
  EXPECT_EQ(inkey("Inkey(0)"), 'x');
  std::vector<PointerRecord> log = pointer_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].handled);
  EXPECT_EQ(log[0].input, (PointerInput{PointerInput::Kind::Click, 5, 6}));
  EXPECT_EQ(errors().count(), 0u);
}

// Unlike Inkey, which goes on to the next key, take_key_or_pointer returns after an action, with
// an empty key and the flag set.
TEST_F(KeyboardQueueTest, AWaitThatStopsAtAPointerActionAnswersNoKey) {
  testing::script_keys("{Click 1,1}{Idle}k");
  int calls = 0;
  set_pointer_handler([&](const PointerInput&) { ++calls; });
  bool pointer = false;
  EXPECT_EQ(take_key_or_pointer(kWaitForever, "BOX", pointer), Key{});
  EXPECT_TRUE(pointer);
  EXPECT_EQ(calls, 1);
  // The flag is still true from the call before, so the check after this one shows that each call
  // sets it anew.
  EXPECT_EQ(take_key_or_pointer(kWaitForever, "BOX", pointer).code, 'k');
  EXPECT_FALSE(pointer);
  EXPECT_EQ(inkey("LastKey()"), 'k');
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(KeyboardQueueTest, StuffedKeysComeBeforeAPause) {
  std::string error;
  testing::script_keys("{Idle}s");
  // The script begins with a pause, but that holds back script keys only: 'x' comes at once, the
  // next look uses up the pause, and then 's' is free.
  cvn::testing::ev("__Keyboard('x')");
  EXPECT_EQ(inkey("Inkey()"), 'x');
  EXPECT_EQ(inkey("Inkey()"), 0);
  EXPECT_EQ(inkey("Inkey()"), 's');
}

// The name passed to the wait is reported in capitals, so MyWait appears as MYWAIT.
TEST_F(KeyboardQueueTest, AWaitWithoutEndFailsAtOnceNamingTheRoutine) {
  EXPECT_EQ(inkey("Inkey(0)"), 0);
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "INKEY");
  EXPECT_EQ(read_key(kWaitForever, "MyWait"), 0);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "MYWAIT");
  // Through a guarded sequence that breaks, nothing is taken and nothing hangs.
  Outcome o = guarded(break_block(), [] { return Value::integer(read_key(kWaitForever, "INKEY")); });
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(inkey("LastKey()"), 0);
}

TEST_F(KeyboardQueueTest, KeyboardStuffsAheadOfTheScriptAndEmptiesTheBufferFirst) {
  set_scripted_keys({'s'});
  cvn::testing::ev("__Keyboard('xy')");
  cvn::testing::ev("__Keyboard('ab')");  // replaces what was stuffed
  // 2 and not 4, as 'xy' was thrown away; the script's 's' is not counted here.
  EXPECT_EQ(typeahead_count(), 2u);
  EXPECT_EQ(inkey("NextKey()"), 'a');
  EXPECT_EQ(inkey("Inkey()"), 'a');
  // A number stuffs one key with that code, not its digits.
  cvn::testing::ev("__Keyboard(28)");
  EXPECT_EQ(inkey("Inkey()"), 28);
  EXPECT_EQ(inkey("Inkey()"), 's');
  cvn::testing::ev("__Keyboard('zz')");
  cvn::testing::ev("__Keyboard()");
  EXPECT_EQ(inkey("Inkey()"), 0);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(KeyboardQueueTest, BadArgumentsRaiseAndAnswerZero) {
  for (const char* bad : {"Inkey('x')", "Inkey(-1)", "Inkey(1, 'mask')", "__Keyboard({})"}) {
    SCOPED_TRACE(bad);
    errors().clear();
    // Replaces the script. The 'k' left over from the round before does not add up, or the count
    // below would be 2.
    set_scripted_keys({'k'});
    Value v = cvn::testing::ev(bad);
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_TRUE(v.is_nil() || v.as_int() == 0);
    EXPECT_EQ(scripted_keys_left(), 1u);  // no key was taken
  }
}

TEST_F(KeyboardQueueTest, ASourceIsAskedInSlicesAfterTheScriptUntilItCloses) {
  auto src = std::make_shared<FakeSource>();
  // Two empty slices come before the key, so a single wait has to ask three times.
  src->answers = {std::nullopt, std::nullopt, key::pg_dn};
  set_scripted_keys({'a'});
  EXPECT_EQ(set_key_source(src), nullptr);
  EXPECT_TRUE(input_possible());
  EXPECT_EQ(inkey("Inkey(0)"), 'a');  // the script comes first
  EXPECT_TRUE(src->timeouts.empty());
  EXPECT_EQ(inkey("Inkey(0)"), key::pg_dn);
  ASSERT_EQ(src->timeouts.size(), 3u);
  // An endless wait is cut into reads of at most 50 ms, which lets it notice keys that arrive by
  // another way.
  for (int t : src->timeouts) EXPECT_TRUE(t > 0 && t <= 50) << t;
  src->timeouts.clear();
  EXPECT_EQ(inkey("Inkey()"), 0);  // only looks
  EXPECT_EQ(src->timeouts, std::vector<int>{0});
  EXPECT_FALSE(input_possible());  // the source said it closed
  EXPECT_EQ(inkey("Inkey(0)"), 0);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  set_key_source(nullptr);
}

TEST_F(KeyboardQueueTest, NextKeyKeepsWhatTheSourceDelivered) {
  auto src = std::make_shared<FakeSource>();
  src->answers = {'q', 'r'};
  src->close_when_empty = false;
  set_key_source(src);
  // A look has to read the source to answer, so the key it got is held in the queue: the second
  // NextKey and then Inkey() see the same 'q', and 'r' comes only after that.
  EXPECT_EQ(inkey("NextKey()"), 'q');
  EXPECT_EQ(inkey("NextKey()"), 'q');
  EXPECT_EQ(inkey("Inkey()"), 'q');
  EXPECT_EQ(inkey("Inkey()"), 'r');
  EXPECT_EQ(inkey("Inkey(0.01)"), 0);  // a source that stays open: the timed wait runs out
  EXPECT_TRUE(input_possible());
  set_key_source(nullptr);
}

TEST_F(KeyboardQueueTest, AKeyStuffedByAnotherThreadEndsAWait) {
  auto src = std::make_shared<FakeSource>();
  src->close_when_empty = false;
  std::mutex m;
  std::condition_variable cv;
  bool polled = false;
  // Signals that the wait has reached the source. Without this the key could be stuffed before the
  // wait began, and the test would not show that a running wait is ended.
  src->on_read = [&] {
    std::lock_guard lock(m);
    polled = true;
    cv.notify_all();
  };
  set_key_source(src);
  std::thread stuffer([&] {
    std::unique_lock lock(m);
    // The predicate covers the case where the signal came before this thread started to wait.
    cv.wait(lock, [&] { return polled; });
    const int k[] = {key::esc};
    stuff_keys(k);
  });
  EXPECT_EQ(read_key(kWaitForever, "INKEY"), key::esc);
  stuffer.join();
  // Removed before the locals that on_read refers to go out of scope.
  set_key_source(nullptr);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(NoInputTest, RaisesGenCode110NamingTheWaitingRoutine) {
  errors().answer(Value::integer(0));
  Value r = raise_no_input("Inkey");
  EXPECT_EQ(r.as_int(), 0);  // the error block's answer
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "INKEY");
  EXPECT_NE(get(errors().last(), "description").as_str().find("INKEY"), std::string::npos);
  // "BASE/110 INKEY: " is exactly 16 characters, so the wording of the description after it is
  // left open.
  EXPECT_EQ(describe_error(errors().last()).substr(0, 16), "BASE/110 INKEY: ");
}

TEST_F(KeyboardQueueTest, ATerminalOnStandardInputIsReadUntilItEnds) {
  // A pipe stands in for the terminal on file descriptor 0.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Keeps the real standard input so that it can be put back at the end.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  ::close(fds[0]);
  // Six bytes for four keys: a, b, the three-byte escape sequence for the up arrow, and a newline
  // that is read as Enter.
  const std::string typed = "ab\x1b[A\n";
  ASSERT_EQ(::write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

  EXPECT_FALSE(input_possible());
  // A pipe is not a terminal, so the queue has to be told to treat it as one; until then it sees
  // no possible input.
  set_stdin_terminal(true);
  EXPECT_TRUE(stdin_terminal());
  EXPECT_TRUE(input_possible());
  EXPECT_EQ(inkey("Inkey(0)"), 'a');
  EXPECT_EQ(inkey("NextKey()"), 'b');
  EXPECT_EQ(inkey("Inkey(0)"), 'b');
  EXPECT_EQ(inkey("Inkey(0)"), key::up);
  EXPECT_EQ(inkey("Inkey(0)"), key::enter);
  EXPECT_EQ(inkey("Inkey(0.01)"), 0);  // nothing typed yet: the wait runs out
  EXPECT_EQ(errors().count(), 0u);
  ::close(fds[1]);  // end of input
  // With its only write end closed, the pipe reports end of file, and the endless wait turns into
  // the no-input error.
  EXPECT_EQ(inkey("Inkey(0)"), 0);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_FALSE(input_possible());

  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
}

}  // namespace
}  // namespace cvn::screen
