// The application-event queue: posting and taking events with their parameters,
// keys of the keyboard queue as events, peeking, the last event, event blocks,
// the mouse switch, waits that cannot end, and posting from other threads.
#include "platform/screen/events.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/keys.h"

namespace cvn::screen {
namespace {

using cvn::testing::ev;

// Drives the event queue through the callable functions and through the C++ calls beneath them,
// and checks that both see the same state. Posted events, scripted keys and pointer actions meet
// in one stream, which APPEVENT takes from, NEXTAPPEVENT peeks at and LASTAPPEVENT reports again.
// SetUp and TearDown reset the event queue and the keyboard, since input left by one test would be
// taken by the next.
class EventsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_screen();
    reset_keyboard();
    reset_app_events();
  }
  void TearDown() override {
    reset_app_events();
    reset_keyboard();
    RuntimeTest::TearDown();
  }
  // Calls an event function with mp1, mp2 and the source by reference.
  int64_t with_refs(const char* fn, Value extra = Value(), bool pass_extra = false) {
    // The cells start with a marker text, so a nil found in them later proves that the function
    // wrote it.
    for (auto& c : cells) c = make<Cell>(Value::str("untouched"));
    // pass_extra tells a missing fourth argument from one that is passed as nil; extra alone could
    // not show the difference.
    Value r = pass_extra ? call(fn, ref_to(cells[0]), ref_to(cells[1]), ref_to(cells[2]), extra)
                         : call(fn, ref_to(cells[0]), ref_to(cells[1]), ref_to(cells[2]));
    return r.as_int();
  }
  const Value& mp(size_t i) const { return cells[i]->value; }
  Rc<Cell> cells[3];
};

TEST_F(EventsTest, PostedEventsComeOutInOrderWithTheirParameters) {
  Value obj = ev("RootCrt():New()");
  EXPECT_TRUE(call("POSTAPPEVENT", 1048589, Value::array({Value::integer(3), Value::integer(12)}), "x", obj).as_log());
  post_app_event(1048632);
  EXPECT_EQ(app_events_pending(), 2u);

  EXPECT_EQ(with_refs("NEXTAPPEVENT"), 1048589);  // a peek leaves it queued
  EXPECT_EQ(app_events_pending(), 2u);
  // A time limit of 0 is enough, because the event is already queued and no wait is needed.
  EXPECT_EQ(with_refs("APPEVENT", Value::integer(0), true), 1048589);
  ASSERT_TRUE(mp(0).is_array());
  EXPECT_EQ(mp(0).as_array()->items[1].as_int(), 12);
  EXPECT_EQ(mp(1).as_str(), "x");
  // The source must come out as the very same object, not an equal one.
  EXPECT_TRUE(mp(2).identical(obj));

  EXPECT_EQ(with_refs("APPEVENT"), 1048632);
  // Parameters left out of the post arrive as nil and replace the marker, so no value of the
  // earlier event survives.
  EXPECT_TRUE(mp(0).is_nil() && mp(1).is_nil() && mp(2).is_nil());
  EXPECT_EQ(with_refs("LASTAPPEVENT"), 1048632);
  EXPECT_EQ(app_events_pending(), 0u);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(EventsTest, KeysOfTheKeyboardQueueArriveInEventFormAfterPostedEvents) {
  testing::script_keys("a{Up}{ShTab}{Ctrl-A}{-1}{Ctrl-W}{Ctrl-End}");
  // Posted after the keys were scripted, yet taken first: posted events go ahead of the keyboard
  // queue.
  post_app_event(1049000, Value::integer(7));
  EXPECT_EQ(with_refs("APPEVENT"), 1049000);
  struct Case {
    int64_t code;
    int last_key;
  };
  // Keys that share a text-mode code keep their own event codes.
  const Case cases[] = {{'a', 'a'}, {65574, key::up}, {131081, key::sh_tab}, {1, 1},
                        {65649, -1}, {23, 23},      {589859, 23}};
  for (const Case& k : cases) {
    // The peek must agree with the take that follows it, also for a key that is still in the
    // keyboard queue.
    EXPECT_EQ(with_refs("NEXTAPPEVENT"), k.code);
    EXPECT_EQ(with_refs("APPEVENT"), k.code);
    EXPECT_EQ(mp(0).as_int(), k.code) << "the key code rides in mp1";
    // Taking the event also sets the last key in its text-mode form. Ctrl-W and Ctrl-End arrive as
    // 23 and 589859, but both leave 23 here.
    EXPECT_EQ(last_key(), k.last_key);
  }
  EXPECT_EQ(with_refs("NEXTAPPEVENT"), 0);
}

TEST_F(EventsTest, PostedKeysBecomeLastKeyAndLastAppEventSeesInkeyKeys) {
  // The key is given in its text-mode code and comes out of the queue in event form, 65576.
  post_key_event(key::down);
  post_app_event(1048580, Value::integer(65573));  // keyboard event: Left in mp1
  EXPECT_EQ(with_refs("APPEVENT"), 65576);
  EXPECT_EQ(last_key(), key::down);
  EXPECT_EQ(with_refs("APPEVENT"), 1048580);
  // This event's own code is no key; the last key comes from the key code in mp1.
  EXPECT_EQ(last_key(), key::left);
  EXPECT_EQ(with_refs("LASTAPPEVENT"), 1048580);
  EXPECT_EQ(mp(0).as_int(), 65573);

  // A key taken by Inkey after the last event is the last input now.
  stuff_keys(std::vector<int>{key::pg_dn});
  EXPECT_EQ(call("INKEY").as_int(), key::pg_dn);
  EXPECT_EQ(with_refs("LASTAPPEVENT"), 65570);
  EXPECT_EQ(mp(0).as_int(), 65570);
  testing::script_keys("{Ctrl-W}");
  EXPECT_EQ(call("INKEY").as_int(), 23);
  EXPECT_EQ(with_refs("LASTAPPEVENT"), 23) << "Ctrl+W, not Ctrl+End";
}

TEST_F(EventsTest, WhatAPointerHandlerPostsComesBeforeTheKeysAfterTheAction) {
  testing::script_keys("{Click 10,20}x{Click 30,40}");
  // The handler runs while APPEVENT works through the script, so its post must still come before
  // the "x" that follows the click.
  set_pointer_handler([](const PointerInput& p) { post_app_event(1048651, Value::integer(p.x), Value::integer(p.y)); });
  EXPECT_EQ(with_refs("APPEVENT"), 1048651);
  EXPECT_EQ(mp(0).as_int(), 10);
  EXPECT_EQ(mp(1).as_int(), 20);
  EXPECT_EQ(with_refs("APPEVENT"), 'x');
  EXPECT_EQ(with_refs("APPEVENT"), 1048651);  // the last action, with nothing after it, still counts
  EXPECT_EQ(mp(0).as_int(), 30);
  // With the script used up, an untimed wait has nothing left to end it and answers 0 with an
  // error.
  EXPECT_EQ(with_refs("APPEVENT"), 0);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(pointer_log().size(), 2u);
}

TEST_F(EventsTest, AWaitThatNothingCanEndFailsAtOnceNamingAppEvent) {
  EXPECT_EQ(with_refs("APPEVENT"), 0);
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::no_input);
  EXPECT_EQ(first_no_input_routine(), "APPEVENT");
  // The remembered routine is kept apart from the error list, so each has its own call to empty
  // it.
  forget_no_input();

  // A timed wait answers 0 without an error.
  errors().clear();
  // One time unit is passed here, and running out of time is a normal result, with the parameters
  // set to nil.
  EXPECT_EQ(with_refs("APPEVENT", Value::integer(1), true), 0);
  EXPECT_TRUE(mp(0).is_nil());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(EventsTest, BadArgumentsRaiseAndAnswerDefaults) {
  EXPECT_FALSE(call("POSTAPPEVENT", "x").as_log());
  EXPECT_FALSE(call("POSTAPPEVENT", 1048600, Value(), Value(), 5).as_log());
  EXPECT_EQ(call("APPEVENT", Value(), Value(), Value(), "soon").as_int(), 0);
  EXPECT_EQ(call("APPEVENT", Value(), Value(), Value(), -5).as_int(), 0);
  EXPECT_TRUE(call("SETAPPEVENT", "x").is_nil());
  EXPECT_TRUE(call("SETAPPEVENT", 1048600, 3).is_nil());
  EXPECT_FALSE(call("SETMOUSE", "on").as_log());
  // One error for each of the seven calls above: two posts, two waits, two bindings and the mouse
  // switch.
  EXPECT_EQ(errors().count(), 7u);
  // A refused post must leave nothing behind in the queue.
  EXPECT_EQ(app_events_pending(), 0u);
}

TEST_F(EventsTest, SetAppEventBindsAndAnswersThePreviousBlock) {
  Value a = ev("{|| 1}"), b = ev("{|| 2}");
  EXPECT_TRUE(call("SETAPPEVENT", 65581, a).is_nil());
  // Without a second argument the call just reads the binding; the next call still gets the same
  // block back.
  EXPECT_TRUE(call("SETAPPEVENT", 65581).identical(a));
  EXPECT_TRUE(call("SETAPPEVENT", 65581, b).identical(a));
  EXPECT_TRUE(app_event_block(65581).identical(b));
  EXPECT_TRUE(call("SETAPPEVENT", 65582).is_nil());
  // A nil that is passed removes the block, unlike an argument that is left out.
  EXPECT_TRUE(call("SETAPPEVENT", 65581, Value()).identical(b));
  EXPECT_TRUE(app_event_block(65581).is_nil());
}

TEST_F(EventsTest, SetMouseIsOffAtStartAndAnswersThePreviousState) {
  EXPECT_FALSE(call("SETMOUSE").as_log());
  // The answer is the state before the call, so switching on answers false.
  EXPECT_FALSE(call("SETMOUSE", true).as_log());
  EXPECT_TRUE(call("SETMOUSE").as_log());
  EXPECT_TRUE(call("SETMOUSE", false).as_log());
  EXPECT_FALSE(mouse_enabled());
}

TEST_F(EventsTest, EventsPostedByOtherThreadsEndAWait) {
  // The wait has a time limit so that a lost event fails the test instead of hanging it.
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([t] {
      // Lives as long as the thread's loop, because the thread makes Values and posts them through
      // the runtime.
      RuntimeThread evaluating;
      for (int i = 0; i < kEach; ++i) post_app_event(1048576 + 1000 + t, Value::integer(i));
    });
  // Holds, for each thread, the number its next event must carry. Order between threads is left
  // open, as they run at the same time.
  std::vector<int> next(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    // A wait that runs out of time gives code 0, which fails the range check below.
    AppEventRecord e = take_app_event(10, "APPEVENT");
    ASSERT_GE(e.code, 1048576 + 1000);
    // The code carries the thread's number: 1048576 + 1002 belongs to thread 2.
    size_t t = static_cast<size_t>(e.code - 1048576 - 1000);
    ASSERT_LT(t, next.size());
    EXPECT_EQ(e.mp1.as_int(), next[t]++) << "events of one thread keep their order";
  }
  {
    // Covers just the joins, so that this thread does not hold up the runtime while a poster may
    // still need it to finish.
    Unlocked joining;
    for (auto& p : posters) p.join();
  }
  EXPECT_EQ(app_events_pending(), 0u);
}

}  // namespace
}  // namespace cvn::screen
