// The Thread class on real OS threads and in manual mode, ThreadObject()/ThreadId(),
// error handling inside threads, and exit with threads alive.
#include "platform/runtime/threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/support/runtime_fixture.h"
#include "tests/support/threads.h"

namespace cvn {
namespace {

using testing::Gate;
using testing::ev;

Value new_thread() { return send(call("THREAD"), "new"); }
bool active(const Value& t) { return get(t, "active").as_log(); }
int64_t tid(const Value& t) { return get(t, "threadId").as_int(); }
int64_t gen_of(const Value& e) { return get(e, "genCode").as_int(); }

class ThreadTest : public testing::RuntimeTest {
 protected:
  void TearDown() override {
    set_thread_manual_mode(false);
    RuntimeTest::TearDown();
  }
};

TEST_F(ThreadTest, StartRunsTheBlockWithItsArgumentsInAnotherThread) {
  Value t = new_thread();
  EXPECT_EQ(class_name_of(t), "Thread");
  EXPECT_FALSE(active(t));
  EXPECT_EQ(tid(t), 0);
  EXPECT_TRUE(get(t, "result").is_nil());

  auto seen = std::make_shared<std::array<Value, 3>>();
  Value block = make_block([seen](Call& c) {
    (*seen)[0] = call("THREADID");
    (*seen)[1] = call("THREADOBJECT");
    (*seen)[2] = Value::integer(c.count());
    return Value::integer(c.arg(1).as_int() * 10 + c.arg(2).as_int());
  });
  EXPECT_TRUE(send(t, "start", block, 4, 2).as_log());
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());

  EXPECT_EQ(get(t, "result").as_int(), 42);
  EXPECT_FALSE(active(t));
  EXPECT_NE(tid(t), 0);
  EXPECT_NE(tid(t), call("THREADID").as_int());
  EXPECT_EQ((*seen)[0].as_int(), tid(t));
  EXPECT_TRUE((*seen)[1].identical(t));
  EXPECT_EQ((*seen)[2].as_int(), 2);
  EXPECT_EQ(thread_step_count(t), 1);
  EXPECT_TRUE(get(t, "error").is_nil());
  EXPECT_EQ(errors().count(), 0u);

  // A restart gets a new OS thread and clears the last result.
  int64_t first = tid(t);
  EXPECT_TRUE(send(t, "start", make_block([](Call&) { return Value::str("again"); })).as_log());
  EXPECT_TRUE(send(t, "synchronize").as_log());
  EXPECT_EQ(get(t, "result").as_str(), "again");
  EXPECT_NE(tid(t), first);
}

Value twice(Call& c) { return Value::integer(c.arg(1).as_int() * 2); }

TEST_F(ThreadTest, StartByFunctionNameAndByExecuteMethod) {
  define_function("THREADTEST_TWICE", twice, 1);
  Value t = new_thread();
  EXPECT_TRUE(send(t, "start", "threadtest_twice", 21).as_log());
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_EQ(get(t, "result").as_int(), 42);

  // With no work given, the object's own execute() runs.
  Value sub = class_function("ThreadTestWorker", [](ClassBuilder& b) {
    b.inherit(thread_class());
    b.method("execute", [](Call& c) {
      return Value::str(class_name_of(c.self()) + ":" + std::to_string(c.arg(1).as_int()));
    });
  });
  Value w = send(sub, "new");
  EXPECT_TRUE(send(w, "start", Value(), 7).as_log());
  EXPECT_TRUE(send(w, "synchronize", 0).as_log());
  EXPECT_EQ(get(w, "result").as_str(), "ThreadTestWorker:7");
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ThreadTest, ActiveThreadRefusesASecondStartAndSynchronizeTimesOut) {
  auto gate = std::make_shared<Gate>();
  auto entered = std::make_shared<Gate>();
  Value t = new_thread();
  Value block = make_block([gate, entered](Call&) {
    entered->release();
    gate->wait();
    return Value::str("done");
  });
  ASSERT_TRUE(send(t, "start", block).as_log());
  entered->wait();
  EXPECT_TRUE(active(t));
  auto other = std::make_shared<std::atomic<int>>(0);
  EXPECT_FALSE(send(t, "start", make_block([other](Call&) { return Value::integer(++*other); })).as_log());
  // The block cannot end while the gate is shut, so a bounded wait must fail.
  EXPECT_FALSE(send(t, "synchronize", 1).as_log());
  EXPECT_TRUE(active(t));
  gate->release();
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_FALSE(active(t));
  EXPECT_EQ(get(t, "result").as_str(), "done");
  EXPECT_EQ(other->load(), 0);
  // Synchronizing with work that has ended answers at once.
  EXPECT_TRUE(send(t, "synchronize", 1).as_log());
}

TEST_F(ThreadTest, TwoThreadsStartingOneObjectAtOnceGetOneStart) {
  Value t = new_thread();
  auto gate = std::make_shared<Gate>();
  const Value block = make_block([gate](Call&) {
    gate->wait();
    return Value::str("ran");
  });
  bool answers[2] = {false, false};
  testing::run_in_threads(2, [&](int i) { answers[i] = send(t, "start", block).as_log(); });
  EXPECT_NE(answers[0], answers[1]);
  EXPECT_TRUE(active(t));
  gate->release();
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_EQ(thread_step_count(t), 1);
  EXPECT_EQ(get(t, "result").as_str(), "ran");
}

TEST_F(ThreadTest, ThreadsShareVariablesAndArrays) {
  // Four Thread objects grow one array and count in one PUBLIC variable while the
  // main thread reads both; every switch between them happens at a call.
  memvar_set(intern("THREADTEST_SHARED"), ev("{}"), true);
  memvar_set(intern("THREADTEST_COUNT"), Value::integer(0), true);
  const Value work = ev("{|n| AEval(Array(500), {|x, i| AAdd(THREADTEST_SHARED, n * 1000 + i), "
                        "THREADTEST_COUNT := THREADTEST_COUNT + 1, Len(THREADTEST_SHARED)})}");
  std::vector<Value> threads;
  for (int n = 0; n < 4; ++n) {
    threads.push_back(new_thread());
    ASSERT_TRUE(send(threads.back(), "start", work, n).as_log());
  }
  int64_t seen = 0;
  while (std::any_of(threads.begin(), threads.end(), active)) {
    const int64_t len = ev("Len(THREADTEST_SHARED)").as_int();
    EXPECT_GE(len, seen);
    seen = len;
    call("SLEEP", 0);
  }
  for (const Value& t : threads) EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  const Value shared = memvar_get(intern("THREADTEST_SHARED"));
  ASSERT_EQ(shared.len(), 2000u);
  std::vector<int64_t> items;
  for (const Value& v : shared.as_array()->items) items.push_back(v.as_int());
  std::sort(items.begin(), items.end());
  EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end()) << "every element once";
  EXPECT_EQ(memvar_get(intern("THREADTEST_COUNT")).as_int(), 2000);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ThreadTest, IntervalRepeatsUntilSetIntervalNil) {
  Value t = new_thread();
  auto runs = std::make_shared<std::atomic<int>>(0);
  auto third = std::make_shared<Gate>();
  Value block = make_block([runs, third](Call&) {
    if (++*runs == 3) third->release();
    return Value::integer(runs->load());
  });
  EXPECT_TRUE(send(t, "setInterval", 1).as_log());
  EXPECT_EQ(get(t, "interval").as_int(), 1);
  ASSERT_TRUE(send(t, "start", block).as_log());
  third->wait();  // repeated at least three times
  EXPECT_TRUE(active(t));
  EXPECT_TRUE(send(t, "setInterval", Value()).as_log());
  EXPECT_TRUE(get(t, "interval").is_nil());
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_FALSE(active(t));
  int n = runs->load();
  EXPECT_GE(n, 3);
  EXPECT_EQ(thread_step_count(t), n);
  EXPECT_EQ(get(t, "result").as_int(), n);
}

TEST_F(ThreadTest, BlockEndsItsOwnRepetitionOrIsStopped) {
  // From inside: setInterval(NIL) on the fourth run means exactly four runs.
  Value t = new_thread();
  auto runs = std::make_shared<std::atomic<int>>(0);
  Value block = make_block([runs](Call&) {
    if (++*runs == 4) send(call("THREADOBJECT"), "setInterval", Value());
    return Value();
  });
  send(t, "setInterval", 0);
  ASSERT_TRUE(send(t, "start", block).as_log());
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_EQ(runs->load(), 4);
  EXPECT_EQ(thread_step_count(t), 4);

  // From outside: stop() while the thread waits a long interval ends it at once.
  Value s = new_thread();
  auto once = std::make_shared<Gate>();
  send(s, "setInterval", 100000);
  ASSERT_TRUE(send(s, "start", make_block([once](Call&) {
                   once->release();
                   return Value();
                 })).as_log());
  once->wait();
  EXPECT_TRUE(send(s, "stop").as_log());
  EXPECT_TRUE(send(s, "synchronize", 0).as_log());
  EXPECT_EQ(thread_step_count(s), 1);
  EXPECT_FALSE(send(s, "stop").as_log());  // nothing left to stop
}

// Ways a thread's work can fail without ending the process.
struct Failure {
  const char* name;
  BlockFn body;
  int gen;       // genCode of the recorded error; 0 for none, -1 for a non-Error value
  int64_t value;  // the value recorded for a stray Break
};

TEST_F(ThreadTest, FailuresInsideAThreadEndItsWorkOnly) {
  set_error_block(default_error_block());  // unhandled errors reach the runtime's own block
  const Failure cases[] = {
      {"unhandled error", [](Call&) { return call("THREADTEST_NO_SUCH_FUNCTION"); }, gen::no_function, 0},
      {"stray break", [](Call&) -> Value { brk(Value::integer(7)); }, -1, 7},
      {"c++ exception", [](Call&) -> Value { throw std::runtime_error("boom"); }, gen::unsupported, 0},
      {"foreign throw", [](Call&) -> Value { throw 42; }, gen::unsupported, 0},
  };
  for (const Failure& f : cases) {
    SCOPED_TRACE(f.name);
    Value t = new_thread();
    send(t, "setInterval", 0);  // a failure also ends repetition
    ASSERT_TRUE(send(t, "start", make_block(f.body)).as_log());
    EXPECT_TRUE(send(t, "synchronize", 0).as_log());
    EXPECT_FALSE(active(t));
    EXPECT_EQ(thread_step_count(t), 1);
    EXPECT_TRUE(get(t, "result").is_nil());
    Value e = get(t, "error");
    if (f.gen == 0) EXPECT_TRUE(e.is_nil());
    else if (f.gen < 0) EXPECT_EQ(e.as_int(), f.value);
    else EXPECT_EQ(gen_of(e), f.gen);
    // The object stays usable.
    send(t, "setInterval", Value());
    ASSERT_TRUE(send(t, "start", make_block([](Call&) { return Value::integer(1); })).as_log());
    EXPECT_TRUE(send(t, "synchronize", 0).as_log());
    EXPECT_EQ(get(t, "result").as_int(), 1);
    EXPECT_TRUE(get(t, "error").is_nil());
  }
}

TEST_F(ThreadTest, QuitInAThreadEndsTheTopLevelOnce) {
  Value t = new_thread();
  const Value quitter = make_block([](Call&) -> Value {
    set_error_level(5);
    quit();
  });
  bool after_wait = false;
  TopLevelResult r = run_top_level([&] {
    ASSERT_TRUE(send(t, "start", quitter).as_log());
    send(t, "synchronize", 0);  // the wait ends in the top level's own Quit
    after_wait = true;
  });
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.status, 5);
  EXPECT_FALSE(after_wait);
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_TRUE(get(t, "error").is_nil());  // a Quit is no error of the thread
  // The program is ending already: a later Quit in a thread ends that thread only.
  r = run_top_level([&] {
    ASSERT_TRUE(send(t, "start", quitter).as_log());
    EXPECT_TRUE(send(t, "synchronize", 0).as_log());
    call("SLEEP", 1);
    after_wait = true;
  });
  EXPECT_FALSE(r.quit);
  EXPECT_TRUE(after_wait);
  EXPECT_TRUE(program_quitting());
}

TEST_F(ThreadTest, NewThreadUsesTheMainThreadsLastErrorBlock) {
  auto where = std::make_shared<std::atomic<int64_t>>(0);
  auto first = std::make_shared<std::atomic<int>>(0);
  set_error_block(make_block([first](Call&) {
    ++*first;
    return Value::str("first");
  }));
  Value latest = make_block([where](Call& c) {
    where->store(call("THREADID").as_int());
    return Value::str("substituted " + std::to_string(gen_of(c.arg(1))));
  });
  set_error_block(latest);

  Value own = make_block([](Call&) { return Value::str("own"); });
  Value t = new_thread();
  ASSERT_TRUE(send(t, "start", make_block([own](Call&) {
                   Value v = raise_arg("THREADTEST", {}, err::arg_type);
                   // The thread's own ErrorBlock() stays its own.
                   call("ERRORBLOCK", own);
                   Value w = call("THREADTEST_NO_SUCH_FUNCTION");
                   return Value::array({v, w});
                 })).as_log());
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  Value r = get(t, "result");
  ASSERT_TRUE(r.is_array());
  EXPECT_EQ(r.as_array()->items[0].as_str(), "substituted 2");
  EXPECT_EQ(r.as_array()->items[1].as_str(), "own");
  EXPECT_EQ(where->load(), tid(t));
  EXPECT_EQ(first->load(), 0);
  EXPECT_TRUE(error_block().identical(latest));
}

TEST_F(ThreadTest, BadArgumentsRaiseAndAnswerDefaults) {
  Value t = new_thread();
  struct Case {
    const char* what;
    std::function<Value()> run;
    int gen;
    Value answer;
  };
  const Case cases[] = {
      {"setInterval text", [&] { return send(t, "setInterval", "x"); }, gen::arg_type, Value::logical(false)},
      {"setInterval negative", [&] { return send(t, "setInterval", -1); }, gen::arg_value, Value::logical(false)},
      {"start number", [&] { return send(t, "start", 42); }, gen::arg_type, Value::logical(false)},
      {"start unknown name", [&] { return send(t, "start", "THREADTEST_NOPE"); }, gen::no_function,
       Value::logical(false)},
      {"start nothing", [&] { return send(t, "start"); }, gen::arg_value, Value::logical(false)},
      {"synchronize text", [&] { return send(t, "synchronize", "x"); }, gen::arg_type, Value::logical(false)},
      {"synchronize negative", [&] { return send(t, "synchronize", -5); }, gen::arg_value, Value::logical(false)},
      {"sleep text", [&] { return call("SLEEP", "x"); }, gen::arg_type, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors().clear();
    Value v = c.run();
    EXPECT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), c.gen);
    EXPECT_TRUE(v.identical(c.answer)) << v.letter();
  }
  EXPECT_FALSE(active(t));
  EXPECT_TRUE(get(t, "interval").is_nil());
}

TEST_F(ThreadTest, MainThreadObjectAndIds) {
  Value m = call("THREADOBJECT");
  EXPECT_EQ(class_name_of(m), "Thread");
  EXPECT_TRUE(call("THREADOBJECT").identical(m));
  EXPECT_TRUE(active(m));
  EXPECT_EQ(tid(m), call("THREADID").as_int());
  EXPECT_FALSE(send(m, "start", make_block([](Call&) { return Value(); })).as_log());
  EXPECT_FALSE(send(m, "synchronize", 0).as_log());  // it cannot wait for itself
  EXPECT_FALSE(send(m, "stop").as_log());

  EXPECT_EQ(call("UITHREADID").as_int(), 1);
  set_ui_thread_id(5);
  EXPECT_EQ(call("UITHREADID").as_int(), 5);
  set_ui_thread_id(1);

  // Ids can be set for a thread; the Thread object follows.
  Value t = new_thread();
  ASSERT_TRUE(send(t, "start", make_block([](Call&) {
                   set_thread_id(77);
                   return Value::array({call("THREADID"), get(call("THREADOBJECT"), "threadId")});
                 })).as_log());
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  Value r = get(t, "result");
  ASSERT_TRUE(r.is_array());
  EXPECT_EQ(r.as_array()->items[0].as_int(), 77);
  EXPECT_EQ(r.as_array()->items[1].as_int(), tid(t));  // the object keeps the id it started under
  EXPECT_NE(tid(t), 77);
}

TEST_F(ThreadTest, DroppingTheLastReferenceWhileRunning) {
  auto gate = std::make_shared<Gate>();
  auto done = std::make_shared<Gate>();
  {
    Value t = new_thread();
    ASSERT_TRUE(send(t, "start", make_block([gate, done](Call&) {
                     gate->wait();
                     // The object is still there for the running work.
                     Value me = call("THREADOBJECT");
                     Value a = get(me, "active");
                     done->release();
                     return a;
                   })).as_log());
  }
  gate->release();
  done->wait();
}

TEST_F(ThreadTest, ManualModeRunsOnlyWhenStepped) {
  set_thread_manual_mode(true);
  int64_t main_id = call("THREADID").as_int();
  Value main_obj = call("THREADOBJECT");
  auto seen = std::make_shared<std::vector<Value>>();
  Value t = new_thread();
  Value block = make_block([seen](Call& c) {
    seen->push_back(call("THREADID"));
    seen->push_back(call("THREADOBJECT"));
    return Value::integer(c.arg(1).as_int() + static_cast<int64_t>(seen->size()));
  });
  EXPECT_FALSE(run_thread_step(t));  // not started
  ASSERT_TRUE(send(t, "start", block, 100).as_log());
  EXPECT_TRUE(active(t));
  EXPECT_EQ(tid(t), kFirstManualThreadId);
  EXPECT_EQ(thread_step_count(t), 0);
  EXPECT_TRUE(seen->empty());
  EXPECT_FALSE(send(t, "synchronize", 0).as_log());  // answers at once: not ended

  EXPECT_TRUE(run_thread_step(t));
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0].as_int(), kFirstManualThreadId);
  EXPECT_TRUE((*seen)[1].identical(t));
  EXPECT_EQ(get(t, "result").as_int(), 102);
  // Without an interval one step is the whole work.
  EXPECT_FALSE(active(t));
  EXPECT_TRUE(send(t, "synchronize", 0).as_log());
  EXPECT_FALSE(run_thread_step(t));
  EXPECT_EQ(thread_step_count(t), 1);
  // The caller's identity is back.
  EXPECT_EQ(call("THREADID").as_int(), main_id);
  EXPECT_TRUE(call("THREADOBJECT").identical(main_obj));

  // A second object gets the next id; the first keeps its own.
  Value u = new_thread();
  ASSERT_TRUE(send(u, "start", block, 0).as_log());
  EXPECT_EQ(tid(u), kFirstManualThreadId + 1);
  ASSERT_TRUE(send(t, "start", block, 0).as_log());
  EXPECT_EQ(tid(t), kFirstManualThreadId);
  // Ending the work lets go of the block (which holds t through `seen`).
  EXPECT_TRUE(send(t, "stop").as_log());
  EXPECT_TRUE(send(u, "stop").as_log());
}

TEST_F(ThreadTest, ManualIntervalWorkEndsBySetIntervalStopOrError) {
  set_thread_manual_mode(true);
  auto runs = std::make_shared<int>(0);
  Value counting = make_block([runs](Call&) { return Value::integer(++*runs); });

  struct Ending {
    const char* how;
    std::function<void(const Value&)> end;
  };
  const Ending endings[] = {
      {"setInterval(NIL)", [](const Value& t) { send(t, "setInterval", Value()); }},
      {"stop()", [](const Value& t) { send(t, "stop"); }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.how);
    *runs = 0;
    Value t = new_thread();
    send(t, "setInterval", 50);
    ASSERT_TRUE(send(t, "start", counting).as_log());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(run_thread_step(t));
    EXPECT_EQ(*runs, 3);
    EXPECT_EQ(thread_step_count(t), 3);
    EXPECT_TRUE(active(t));
    e.end(t);
    EXPECT_FALSE(active(t));
    EXPECT_TRUE(send(t, "synchronize", 0).as_log());
    EXPECT_FALSE(run_thread_step(t));
    EXPECT_EQ(*runs, 3);
  }

  // setInterval(NIL) before the first step still lets the first run happen.
  *runs = 0;
  Value t = new_thread();
  send(t, "setInterval", 50);
  ASSERT_TRUE(send(t, "start", counting).as_log());
  send(t, "setInterval", Value());
  EXPECT_TRUE(active(t));
  EXPECT_TRUE(run_thread_step(t));
  EXPECT_FALSE(active(t));
  EXPECT_EQ(*runs, 1);

  // stop() before the first step ends the work without a run.
  Value s = new_thread();
  ASSERT_TRUE(send(s, "start", counting).as_log());
  EXPECT_TRUE(send(s, "stop").as_log());
  EXPECT_FALSE(run_thread_step(s));
  EXPECT_EQ(*runs, 1);

  // An unhandled error ends interval work and is kept.
  set_error_block(default_error_block());
  Value f = new_thread();
  send(f, "setInterval", 1);
  ASSERT_TRUE(send(f, "start", make_block([](Call&) { return call("THREADTEST_NO_SUCH_FUNCTION"); })).as_log());
  EXPECT_TRUE(run_thread_step(f));
  EXPECT_FALSE(active(f));
  EXPECT_EQ(gen_of(get(f, "error")), gen::no_function);
}

TEST_F(ThreadTest, ManualStepsKeepTheThreadsOwnContext) {
  set_thread_manual_mode(true);
  Value main_block = error_block();
  Value own = make_block([](Call&) { return Value::str("own"); });
  auto seen = std::make_shared<std::vector<Value>>();
  auto self_step = std::make_shared<std::vector<bool>>();
  Value t = new_thread();
  Value block = make_block([seen, self_step, own](Call&) {
    seen->push_back(error_block());
    if (seen->size() == 1) call("ERRORBLOCK", own);
    self_step->push_back(run_thread_step(call("THREADOBJECT")));  // no step inside a step
    seen->push_back(Value::str(proc_name(1)));                    // nothing below the work
    return Value();
  });
  send(t, "setInterval", 1);
  ASSERT_TRUE(send(t, "start", block).as_log());
  EXPECT_TRUE(run_thread_step(t));
  EXPECT_TRUE(error_block().identical(main_block));  // the caller's block is untouched
  EXPECT_TRUE(run_thread_step(t));
  ASSERT_EQ(seen->size(), 4u);
  EXPECT_TRUE((*seen)[0].identical(main_block));  // a new thread starts with the process default
  EXPECT_EQ((*seen)[1].as_str(), "");
  EXPECT_TRUE((*seen)[2].identical(own));  // its own block stays between steps
  EXPECT_EQ(*self_step, (std::vector<bool>{false, false}));
  send(t, "stop");

  // Sleep does not wait in manual mode; it counts.
  call("SLEEP", 250);
  call("SLEEP", 50);
  EXPECT_EQ(manual_slept(), 300);
}

// An interval thread waiting for its next run, and an idle finished thread held
// by a static: exit must neither hang nor terminate.
[[noreturn]] void exit_with_threads_alive() {
  static Value waiting;
  static Value idle;
  waiting = new_thread();
  auto once = std::make_shared<Gate>();
  send(waiting, "setInterval", 100000);
  send(waiting, "start", make_block([once](Call&) {
         once->release();
         return Value();
       }));
  once->wait();
  idle = new_thread();
  send(idle, "start", make_block([](Call&) { return Value(); }));
  send(idle, "synchronize", 0);
  std::exit(3);
}

TEST_F(ThreadTest, ProcessExitsWithThreadsAlive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_with_threads_alive(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace cvn
