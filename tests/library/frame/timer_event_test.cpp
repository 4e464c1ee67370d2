// setTimerEvent: the one timer thread of the process, stepped by hand through the
// runtime's manual thread mode, its errors, and one run on a real thread.
#include <atomic>
#include <memory>
#include <vector>

#include "library/frame/timer_event.h"
#include "library/library.h"
#include "platform/runtime/threads.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::lib {
namespace {

// Exercises SETTIMEREVENT without waiting for real time. The fixture turns on manual thread mode,
// so the timer's thread makes one pass per step() and the number of runs is exact. A test hands
// over the block of a Counter, steps, and then compares the counter, the thread object in
// timer_event_state() and the pair that the call answers, which is the interval and block stored
// before that call. That state belongs to the process, so TearDown has to stop the thread and
// clear the state before the library detaches; the last test leaves manual mode for a real thread.
class TimerEventTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Set before a test body can start a timer, so that the thread it starts is one step() can
    // advance.
    set_thread_manual_mode(true);
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record_live_counts();  // the library's module state lasts
  }
  // The order matters: the thread is stopped while the state still refers to it, since
  // timer_event_module_init(0) drops that reference, and manual mode is read here before it is
  // switched off.
  void TearDown() override {
    // No timer may outlive the test.
    if (Value t = thread(); t.is_object()) {
      send(t, "stop");
      if (!thread_manual_mode()) send(t, "synchronize", 0);
    }
    timer_event_module_init(0);  // lets go of the timer's thread and block
    set_thread_manual_mode(false);
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }
  static Value thread() { return timer_event_state().thread; }
  static bool active() { return get(thread(), "active").as_log(); }
  static bool step() { return run_thread_step(thread()); }

  // A block that counts its evaluations and records the thread id it ran in.
  struct Counter {
    // Shared with the lambda in block, because the timer state can hold that block until TearDown,
    // when a Counter local to the test is already gone.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    // Has no lock, so a Counter suits manual mode; the real-thread test uses atomics of its own.
    std::shared_ptr<std::vector<int64_t>> ids = std::make_shared<std::vector<int64_t>>();
    Value block;
    Counter() {
      auto r = runs;
      auto i = ids;
      block = make_block(
          [r, i](Call&) {
            i->push_back(call("THREADID").as_int());
            return Value::integer(++*r);
          },
          "{|| count()}");
    }
    int n() const { return runs->load(); }
  };
};

// The pair holds the old values, with NIL for a block that was not stored yet. An ASSERT that
// fails here ends this helper, not the test that called it.
void expect_pair(const Value& answer, const Value& interval, const Value& block) {
  ASSERT_TRUE(answer.is_array());
  ASSERT_EQ(answer.len(), 2u);
  EXPECT_TRUE(answer.as_array()->items[0].identical(interval)) << answer.as_array()->items[0].letter();
  EXPECT_TRUE(answer.as_array()->items[1].identical(block));
}

TEST_F(TimerEventTest, TheFirstCallStartsTheThreadAndTheBlockRunsInIt) {
  Counter c;
  expect_pair(call("SETTIMEREVENT", 10, c.block), Value::integer(0), Value());
  ASSERT_TRUE(thread().is_object());
  EXPECT_TRUE(active());
  EXPECT_EQ(get(thread(), "interval").as_int(), 10);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 3);
  EXPECT_TRUE(active());  // an interval keeps it going
  const int64_t timer_id = get(thread(), "threadId").as_int();
  EXPECT_NE(timer_id, call("THREADID").as_int());
  EXPECT_EQ(*c.ids, (std::vector<int64_t>{timer_id, timer_id, timer_id}));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(TimerEventTest, ACallWithoutArgumentsAnswersThePairAndRestartsAnEndedTimer) {
  Counter c;
  call("SETTIMEREVENT", 10, c.block);
  const Value first = thread();
  step();
  // Something ends the thread's work behind the timer's back.
  send(first, "stop");
  ASSERT_FALSE(active());
  expect_pair(call("SETTIMEREVENT"), Value::integer(10), c.block);
  EXPECT_TRUE(thread().identical(first));  // the one thread object is reused
  EXPECT_TRUE(active());
  EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 2);
  // While it runs, a call without arguments changes nothing.
  expect_pair(call("SETTIMEREVENT"), Value::integer(10), c.block);
  EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 3);
}

TEST_F(TimerEventTest, IntervalZeroEndsTheRepetitionAndKeepsTheBlock) {
  Counter c;
  call("SETTIMEREVENT", 10, c.block);
  step();
  expect_pair(call("SETTIMEREVENT", 0), Value::integer(10), c.block);
  EXPECT_FALSE(active());
  EXPECT_FALSE(step());
  EXPECT_EQ(c.n(), 1);
  expect_pair(call("SETTIMEREVENT"), Value::integer(0), c.block);
  EXPECT_FALSE(active());  // a zero interval starts nothing
  // A positive interval alone brings the stored block back.
  expect_pair(call("SETTIMEREVENT", 20), Value::integer(0), c.block);
  EXPECT_TRUE(active());
  EXPECT_EQ(get(thread(), "interval").as_int(), 20);
  EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 2);
}

TEST_F(TimerEventTest, TheNumberZeroAsBlockChangesOnlyTheInterval) {
  Counter c;
  call("SETTIMEREVENT", 10, c.block);
  step();
  // The number 0 passes as a block and leaves the stored one alone, while the number 1 is refused
  // in the bad-argument test.
  expect_pair(call("SETTIMEREVENT", 5, 0), Value::integer(10), c.block);
  EXPECT_EQ(get(thread(), "interval").as_int(), 5);
  EXPECT_TRUE(active());
  EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 2);
  expect_pair(call("SETTIMEREVENT"), Value::integer(5), c.block);
}

TEST_F(TimerEventTest, ANewBlockReplacesTheOldOneOnlyAfterItsThreadHasEnded) {
  Counter a, b;
  call("SETTIMEREVENT", 10, a.block);
  step();
  expect_pair(call("SETTIMEREVENT", 10, b.block), Value::integer(10), a.block);
  EXPECT_TRUE(active());
  step();
  step();
  // a ran in the one step before the exchange and b in both steps after it, so the old block got
  // no further pass.
  EXPECT_EQ(a.n(), 1);
  EXPECT_EQ(b.n(), 2);
  expect_pair(call("SETTIMEREVENT"), Value::integer(10), b.block);
}

TEST_F(TimerEventTest, AnIntervalBeforeAnyBlockStartsNothing) {
  expect_pair(call("SETTIMEREVENT", 10), Value::integer(0), Value());
  EXPECT_EQ(errors().count(), 0u);
  ASSERT_TRUE(thread().is_object());
  EXPECT_FALSE(active());
  Counter c;
  expect_pair(call("SETTIMEREVENT", 10, c.block), Value::integer(10), Value());
  EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 1);
}

TEST_F(TimerEventTest, BadArgumentsGoToTheErrorBlockAsBaseErrors) {
  Counter c;
  call("SETTIMEREVENT", 10, c.block);
  step();
  struct Case {
    std::vector<Value> args;
    int gen_code;
    int64_t interval_after;  // bad blocks come after the interval was stored
  };
  const Value text = Value::str("x");
  // The order of the rows counts: those refused for their interval expect the 10 of the first
  // call, so they come before the rows that store 5, 7 and 8.
  const Case cases[] = {
      {{Value::integer(-1)}, 1, 10},
      {{Value::number(-0.5), c.block}, 1, 10},
      {{text}, 2, 10},
      {{Value()}, 2, 10},
      {{Value(), c.block}, 2, 10},
      {{Value::integer(5), text}, 2, 5},
      {{Value::integer(7), Value()}, 2, 7},
      {{Value::integer(8), Value::integer(1)}, 2, 8},
  };
  // Supplies the defaults for the members that the raiser leaves unset.
  const Value fresh = send(call("ERROR"), "new");
  const Value reply = Value::str("from the block");
  errors().answer(reply);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gen_code);
    errors().clear();
    const Value answer = call_function("SETTIMEREVENT", k.args);
    // A refused call answers the error block's own value in place of the pair.
    EXPECT_TRUE(answer.identical(reply));
    ASSERT_EQ(errors().count(), 1u);
    const Value e = errors().last();
    EXPECT_EQ(get(e, "genCode").as_int(), k.gen_code);
    EXPECT_EQ(get(e, "subSystem").as_str(), "BASE");
    EXPECT_EQ(get(e, "operation").as_str(), "setTimerEvent");
    EXPECT_EQ(get(e, "description").as_str(), call("ERRORSTRING", k.gen_code).as_str());
    EXPECT_TRUE(get(e, "canSubstitute").as_log());
    EXPECT_TRUE(get(e, "thread").identical(call("THREADID")));
    for (const char* m : {"canDefault", "canRetry", "severity", "subCode", "osCode", "tries", "cargo"})
      EXPECT_TRUE(get(e, m).identical(get(fresh, m))) << m;
    const Value args = get(e, "args");
    ASSERT_EQ(args.len(), 2u);
    EXPECT_TRUE(args.as_array()->items[0].identical(k.args[0]));
    // args has two entries even for a call with one argument: {-1} is reported as -1 and NIL.
    EXPECT_TRUE(args.as_array()->items[1].identical(k.args.size() > 1 ? k.args[1] : Value()));
    // The interval is stored before the block is checked, so {5, "x"} raises and still leaves 5,
    // whereas {-1} leaves the earlier value.
    EXPECT_EQ(timer_event_state().interval.as_int(), k.interval_after);
    EXPECT_TRUE(timer_event_state().block.identical(c.block));
  }
  // The thread went on as it was: a bad call neither stops nor restarts it.
  EXPECT_TRUE(active());
  // The state holds 8 from the last row while the thread goes on at 10: a refused call does not
  // hand its interval to the thread.
  EXPECT_EQ(get(thread(), "interval").as_int(), 10);
  EXPECT_TRUE(step());
  EXPECT_EQ(c.n(), 2);
}

TEST_F(TimerEventTest, AttachingAgainEndsTheEarlierTimer) {
  Counter c;
  call("SETTIMEREVENT", 10, c.block);
  step();
  const Value old = thread();
  ASSERT_EQ(library_entry(kProcessAttach), 1);
  EXPECT_FALSE(get(old, "active").as_log());
  EXPECT_TRUE(thread().is_nil());
  expect_pair(call("SETTIMEREVENT"), Value::integer(0), Value());
  EXPECT_FALSE(thread().identical(old));
}

TEST_F(TimerEventTest, OnARealThreadTheBlockCanEndItsOwnTimer) {
  set_thread_manual_mode(false);
  auto runs = std::make_shared<std::atomic<int>>(0);
  auto seen = std::make_shared<std::atomic<int64_t>>(0);
  const int64_t caller = call("THREADID").as_int();
  const Value block = make_block(
      [runs, seen](Call&) {
        seen->store(call("THREADID").as_int());
        // This call comes from the timer's own thread, so it would hang if it waited for that
        // thread to end. The third run stores 0 and no fourth follows.
        if (++*runs == 3) call("SETTIMEREVENT", 0);
        return Value();
      },
      "{|| tick()}");
  expect_pair(call("SETTIMEREVENT", 1, block), Value::integer(0), Value());
  const Value t = thread();
  // Waits for the thread to end, so the values read below are final.
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_EQ(runs->load(), 3);
  EXPECT_FALSE(get(t, "active").as_log());
  EXPECT_NE(seen->load(), caller);
  EXPECT_TRUE(get(t, "error").is_nil());
  expect_pair(call("SETTIMEREVENT"), Value::integer(0), block);
}

}  // namespace
}  // namespace cvn::lib
