// Operators, references, blocks, call frames, memory variables, settings and the
// error road of the core.
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

#include <new>

namespace cvn {
namespace {

using testing::S;
using testing::N;
using testing::F;
using testing::L;
using testing::D;

using testing::RuntimeTest;

// Drives the core through its C++ functions and through built-ins called by name, and compares the
// results with fixed values. An error normally goes to the fixture's recorder, errors(), and the
// value given to answer() becomes the result of the failed operation. Tests clear the recorder
// between cases so that count() and last_gen() speak for one case. The guarded and top-level tests
// put another error block in the recorder's place. Tests that create public variables release them
// again.
class CoreTest : public RuntimeTest {};


// The string rows depend on SET EXACT being off, where = compares only as far as the right side
// reaches. INT64_MAX + 1 must turn into a floating number instead of wrapping. Subtracting strings
// moves the trailing blanks of the left one to the end, so "ab  " - "cd" is "abcd  ".
TEST_F(CoreTest, OperatorTable) {
  struct Case {
    Op op;
    Value a, b, want;
  };
  const Case cases[] = {
      {Op::Add, N(2), N(3), N(5)},
      {Op::Add, N(INT64_MAX), N(1), F(9223372036854775808.0, 0)},
      {Op::Add, S("ab"), S("cd"), S("abcd")},
      {Op::Sub, S("ab  "), S("cd"), S("abcd  ")},
      {Op::Add, D(2024, 2, 28), N(2), D(2024, 3, 1)},
      {Op::Sub, D(2024, 3, 1), D(2024, 2, 28), N(2)},
      {Op::Sub, D(2024, 3, 1), N(1), D(2024, 2, 29)},
      {Op::Mul, F(1.5, 1), F(1.25, 2), F(1.875, 3)},
      {Op::Div, N(10), N(4), F(2.5)},
      {Op::Mod, N(-7), N(3), N(-1)},  // the sign of the dividend
      {Op::Mod, N(7), N(-3), N(1)},
      {Op::Mod, F(-7.5, 1), N(2), F(-1.5, 1)},
      {Op::Pow, N(2), N(10), F(1024)},
      {Op::Eq, S("AB"), S("A"), L(true)},  // SET EXACT off
      {Op::Eq, S("A"), S("AB"), L(false)},
      {Op::Eq, S("ABC"), S(""), L(true)},
      {Op::Eq, S("AB "), S("AB"), L(true)},
      {Op::ExactEq, S("AB"), S("A"), L(false)},
      {Op::ExactEq, S("AB"), S("AB"), L(true)},
      {Op::Ne, S("AB"), S("A"), L(false)},
      {Op::Lt, S("ABC"), S("ABD"), L(true)},
      {Op::Eq, Value(), Value(), L(true)},
      {Op::Eq, Value(), N(0), L(false)},
      {Op::Ge, D(2024, 1, 2), D(2024, 1, 1), L(true)},
      {Op::Gt, L(true), L(false), L(true)},
      {Op::Contains, S("b"), S("abc"), L(true)},
      {Op::Contains, S(""), S("abc"), L(false)},  // an empty left side is false
      {Op::Eq, N(1), F(1.0, 1), L(true)},
  };
  for (const Case& c : cases) {
    Value got = binary_op(c.op, c.a, c.b);
    SCOPED_TRACE(std::string(op_symbol(c.op)) + " " + c.a.as_str() + " " + c.b.as_str());
    // Stops at a wrong type, because the branches below read both values as the same kind.
    ASSERT_EQ(got.letter(), c.want.letter());
    if (got.is_num()) {
      EXPECT_DOUBLE_EQ(got.as_num(), c.want.as_num());
      // An equal amount is not enough: 2 + 3 must stay an integer, and INT64_MAX + 1 must not be
      // one.
      EXPECT_EQ(got.is_int(), c.want.is_int());
      if (!got.is_int()) {
        // Decimals travel with floating results: 1.5 with one decimal times 1.25 with two gives
        // 1.875 with three.
        EXPECT_EQ(got.decimals(), c.want.decimals());
      }
    } else {
      // Uses identical() because the language's own = would accept a shorter string on the right
      // while SET EXACT is off.
      EXPECT_TRUE(got.identical(c.want));
    }
  }
  // Comparing NIL with 0 is in the table, so it has to answer false without raising an error.
  EXPECT_EQ(errors().count(), 0u);
}

// The first and third comparisons are true while the setting is off, as OperatorTable shows.
TEST_F(CoreTest, SetExactOnComparesWholeStrings) {
  set_setting(set_id::exact, L(true));
  EXPECT_FALSE(binary_op(Op::Eq, S("AB"), S("A")).as_log());
  EXPECT_TRUE(binary_op(Op::Eq, S("AB  "), S("AB")).as_log());  // trailing blanks still do not count
  EXPECT_FALSE(binary_op(Op::Eq, S("ABC"), S("")).as_log());
}

TEST_F(CoreTest, TypeMismatchesRaiseAndTheSubstituteBecomesTheResult) {
  errors().answer(S("sub"));
  // The last row shows that = is not defined for two arrays either, although NIL may be compared
  // with a number.
  const std::pair<Op, std::pair<Value, Value>> cases[] = {
      {Op::Add, {N(1), S("a")}}, {Op::Sub, {S("a"), D(2024, 1, 1)}}, {Op::Mul, {S("a"), N(2)}},
      {Op::Lt, {N(1), S("a")}}, {Op::Eq, {N(1), S("1")}},          {Op::Contains, {N(1), S("1")}},
      {Op::Eq, {Value::array(), Value::array()}},
  };
  for (const auto& [op, ab] : cases) {
    // Resets the count for this operation but leaves the answer set above in place, as the next
    // line relies on "sub".
    errors().clear();
    EXPECT_EQ(binary_op(op, ab.first, ab.second).as_str(), "sub");
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::arg_type);
    // The error names the operator by its symbol, so a handler can tell which operation failed.
    EXPECT_EQ(get(errors().last(), "operation").as_str(), std::string(op_symbol(op)));
    EXPECT_TRUE(get(errors().last(), "canSubstitute").as_log());
  }
  errors().clear();
  EXPECT_EQ(unary_op(Op::Not, N(1)).as_str(), "sub");
  // From here on the recorder answers a number, so that the failed division has the integer result
  // 0. Division by zero carries its own code and is not a wrong type.
  errors().answer(N(0));
  EXPECT_EQ(binary_op(Op::Div, N(1), N(0)).as_int(), 0);
  EXPECT_EQ(errors().last_gen(), gen::zero_div);
}

TEST_F(CoreTest, ReferencesWriteThroughToTheOriginal) {
  // The same block is used for all three kinds of reference. It only sets its first parameter, and
  // the reference decides where the value lands.
  Value setter = make_block([](Call& c) {
    c.set(1, S("written"));
    return Value();
  });
  // A cell (a local or block parameter).
  auto cell = make<Cell>(N(1));
  // The test keeps its own pointer to the cell and can therefore read the new value directly.
  eval_with(setter, ref_to(cell));
  EXPECT_EQ(cell->value.as_str(), "written");
  // A memory variable.
  Symbol name = intern("refTarget");
  // The last argument makes the variable public, which is why release_publics() is called at the
  // end.
  memvar_set(name, N(1), true);
  eval_with(setter, ref_to(find_memvar(name)));
  EXPECT_EQ(memvar_get(name).as_str(), "written");
  // An array element.
  Value arr = Value::array({N(1), N(2)});
  // The index counts from zero, so this refers to the second element. The first is checked too, to
  // show that it was left alone.
  eval_with(setter, ref_to_element(arr, 1));
  EXPECT_EQ(arr.as_array()->items[1].as_str(), "written");
  EXPECT_EQ(arr.as_array()->items[0].as_int(), 1);
  release_publics();
}

TEST_F(CoreTest, BlocksShareTheCellsTheyCapture) {
  // The blocks capture the pointer and not the number, so both of them and the test work on one
  // cell. Two calls of inc give 2, and after the test stores 10 the next call gives 11.
  auto counter = make<Cell>(N(0));
  Value inc = make_block([counter](Call&) {
    counter->value = binary_op(Op::Add, counter->value, N(1));
    return counter->value;
  });
  Value read = make_block([counter](Call&) { return counter->value; });
  eval(inc, {});
  eval(inc, {});
  EXPECT_EQ(eval(read, {}).as_int(), 2);
  counter->value = N(10);
  EXPECT_EQ(eval(inc, {}).as_int(), 11);
}

// PCOUNT is itself called without arguments here, yet it must report the count of the function
// that calls it.
Value fn_count_args(Call&) { return call("PCOUNT"); }
// Adds one level to the call stack between the test and INNER_TEST.
Value fn_outer(Call&) { return call("INNER_TEST"); }
// Evaluates a block that records the names at stack levels 0, 1 and 2 and its own argument count.
// The names have to be taken inside the block, while the frames are still open.
Value fn_inner(Call&) {
  Value b = make_block([](Call& c) {
    return Value::array({call("PROCNAME", 0), call("PROCNAME", 1), call("PROCNAME", 2), call("PCOUNT"),
                         Value::integer(c.count())});
  });
  // Two explicit NILs are passed, so PCOUNT in the block must answer 2 and not 0.
  return eval_with(b, Value(), Value());
}

TEST_F(CoreTest, PCountCountsExplicitNilsAndProcNameWalksTheStack) {
  // The declared count of 3 is no limit in either direction: two arguments count as 2 and five as
  // 5.
  define_function("COUNT_ARGS_TEST", fn_count_args, 3);
  EXPECT_EQ(call("COUNT_ARGS_TEST", 5, Value()).as_int(), 2);
  EXPECT_EQ(call("COUNT_ARGS_TEST").as_int(), 0);
  EXPECT_EQ(call("COUNT_ARGS_TEST", 1, 2, 3, 4, 5).as_int(), 5);  // more than declared is fine

  define_function("OUTER_TEST", fn_outer);
  define_function("INNER_TEST", fn_inner);
  // Opens a frame below the calls, so that the stack has a named bottom.
  Frame top("MAIN");
  // The name is written in lower case here but was registered in upper case, so the lookup ignores
  // case. PROCNAME still shows the upper-case form.
  Value r = call("outer_test");
  ASSERT_EQ(r.len(), 5u);
  auto& items = r.as_array()->items;
  // Level 0 is the block, shown with the name of the function that made it. The function itself
  // follows at level 1.
  EXPECT_EQ(items[0].as_str(), "(b)INNER_TEST");
  EXPECT_EQ(items[1].as_str(), "INNER_TEST");
  EXPECT_EQ(items[2].as_str(), "OUTER_TEST");
  EXPECT_EQ(items[3].as_int(), 2);  // PCount() inside a block counts its arguments
  EXPECT_EQ(call("PROCNAME", 50).as_str(), "");
  EXPECT_EQ(call("PROCLINE", 50).as_int(), 0);
}

TEST_F(CoreTest, PrivatesEndWithTheirFramePublicsStay) {
  Symbol x = intern("scopedVar");
  memvar_set(x, S("public"), true);
  {
    // The inner braces matter: the private belongs to this frame and hides the public of the same
    // name until the frame's destructor runs.
    Frame f("SOMEFUNC");
    declare_private(x)->value = S("private");
    EXPECT_EQ(memvar_get(x).as_str(), "private");
  }
  EXPECT_EQ(memvar_get(x).as_str(), "public");
  release_publics();
  errors().answer(S("dflt"));
  // Reading an unknown variable raises no_var, and the recorder's answer becomes the value read.
  EXPECT_EQ(memvar_get(intern("neverDeclared")).as_str(), "dflt");
  EXPECT_EQ(errors().last_gen(), gen::no_var);
}

// Each call answers the value from before its own change, so the order of the lines counts. The
// NIL call answers true because "ON" was stored before it, and the "off" call answers true because
// NIL changed nothing.
TEST_F(CoreTest, SettingsAnswerTheOldValue) {
  EXPECT_FALSE(call("SET", set_id::exact, "ON").as_log());
  EXPECT_TRUE(setting_on(set_id::exact));
  EXPECT_TRUE(call("SET", set_id::exact, Value()).as_log());  // NIL changes nothing
  EXPECT_TRUE(call("SET", set_id::exact, "off").as_log());
  EXPECT_FALSE(setting_on(set_id::exact));
  // Without a second argument SET only reads, here the value 2.
  EXPECT_EQ(call("SET", set_id::decimals).as_int(), 2);
  EXPECT_TRUE(call("SET", 60, "anything").is_nil());  // no meaning given: stored and answered
  EXPECT_EQ(call("SET", 60).as_str(), "anything");
}

TEST_F(CoreTest, NationMsgAnswersTheNumberedMessages) {
  struct Case {
    Value n;
    const char* text;
  };
  // The floating 17.0 works as message 17. Numbers without a message give an empty text and no
  // error, even 2^40, which would become 0 if it were narrowed to 32 bits.
  const Case cases[] = {
      {N(7), "Ins"},          {N(9), "Invalid date"}, {N(15), "Record "}, {N(18), "<Deleted>"},
      {N(203), "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"}, {N(209), "\xC4"},        {F(17.0, 0), "<new>"},
      {N(12), ""},            {N(-1), ""},            {N(int64_t{1} << 40), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(call("NATIONMSG", c.n).as_str(), c.text) << c.n.as_num();
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_EQ(call("NATIONMSG", S("7")).as_str(), "");
  EXPECT_EQ(call("NATIONMSG").as_str(), "");
  // The count was zero just above, so the text argument and the missing one each raised exactly
  // one error.
  EXPECT_EQ(errors().count(), 2u);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(CoreTest, BreakReachesTheNearestGuardedSequenceAndRestoresTheBlock) {
  // Kept to show that guarded() puts the earlier error block back after a break.
  Value before = error_block();
  // The break block turns the type error into a break that carries the error object, so o.value
  // can be asked for its genCode.
  Outcome o = guarded(break_block(), [] { return binary_op(Op::Add, N(1), S("x")); });
  EXPECT_TRUE(o.broke);
  EXPECT_EQ(get(o.value, "genCode").as_int(), gen::arg_type);
  EXPECT_TRUE(error_block().identical(before));
  EXPECT_EQ(errors().count(), 0u);  // the recorder was not reached
  // Nested: the inner sequence catches; the outer body goes on.
  Outcome outer = guarded(Value(), [] {
    // The return type is spelled out because the body returns nothing itself and would otherwise
    // be deduced as void. The break carries 7, and the outer body adds 1 to it.
    Outcome inner = guarded(Value(), []() -> Value { brk(N(7)); });
    return binary_op(Op::Add, inner.value, N(1));
  });
  // The inner sequence used up the break, so the outer one ends normally.
  EXPECT_FALSE(outer.broke);
  EXPECT_EQ(outer.value.as_int(), 8);
}

TEST_F(CoreTest, QuitAndUnhandledErrorsReachTheTopLevel) {
  set_error_level(0);
  // ERRORLEVEL has to come before QUIT, which ends the run with the level set by then. The level
  // is put to 0 around this part so that no status is left over from another step.
  TopLevelResult q = run_top_level([] {
    call("ERRORLEVEL", 4);
    call("QUIT");
  });
  EXPECT_TRUE(q.quit);
  EXPECT_EQ(q.status, 4);
  set_error_level(0);

  // The recorder would answer the error and let the body go on. The default block leaves it
  // unhandled, so it ends the run with status 1.
  set_error_block(default_error_block());
  TopLevelResult u = run_top_level([] { binary_op(Op::Add, N(1), S("x")); });
  EXPECT_EQ(u.status, 1);
  // The optional must be known to hold a value before the next line dereferences it.
  ASSERT_TRUE(u.unhandled.has_value());
  EXPECT_EQ(describe_error(*u.unhandled), "BASE/2 +: Parameter has a wrong data type");
}

TEST_F(CoreTest, ErrorObjectDefaults) {
  // ERROR answers the class, and sending it "new" makes an object with nothing filled in.
  Value e = send(call("ERROR"), "new");
  EXPECT_EQ(get(e, "genCode").as_int(), 0);
  EXPECT_EQ(get(e, "subCode").as_int(), 0);
  EXPECT_EQ(get(e, "osCode").as_int(), 0);
  EXPECT_EQ(get(e, "severity").as_int(), 2);
  EXPECT_FALSE(get(e, "canDefault").as_log());
  EXPECT_FALSE(get(e, "canRetry").as_log());
  EXPECT_FALSE(get(e, "canSubstitute").as_log());
  EXPECT_EQ(get(e, "description").as_str(), "");
  EXPECT_EQ(get(e, "tries").as_int(), 0);
  EXPECT_TRUE(get(e, "args").is_nil());
  EXPECT_TRUE(get(e, "cargo").is_nil());
  // The one default that is not fixed: a new error holds the number of the thread that made it.
  EXPECT_EQ(get(e, "thread").as_int(), call("THREADID").as_int());
  EXPECT_FALSE(is_method(e, "getCallstack"));
  // Checks only that each of these codes has some text, so the wording can change freely.
  for (int code : {1, 2, 3, 28, 41, 96, 104, gen::no_method, gen::syntax})
    EXPECT_NE(call("LOADRESOURCE", code, 4294967295.0).as_str(), "") << code;
}

TEST_F(CoreTest, RunawayRecursionIsAnErrorNotACrash) {
  errors().answer(S("deep"));
  // Nothing in the function ends the recursion, so the runtime has to stop it before the native
  // stack runs out. The level that is refused gets "deep", and each level above passes it on as
  // its own result.
  define_function("RECURSE_TEST", [](Call&) { return call("RECURSE_TEST"); });
  EXPECT_EQ(call("RECURSE_TEST").as_str(), "deep");
  EXPECT_EQ(errors().last_gen(), gen::complexity);
}

}  // namespace
}  // namespace cvn

namespace cvn {
namespace {

// The built-ins read these fields when they are called, so the results do not depend on the
// machine. OS joins name and version, while VERSION splits "2.00.1234" into "2.00" and "1234".
TEST_F(CoreTest, TheSurroundingsAreInjectable) {
  environment().os = "Testsystem";
  environment().os_version = "05.01.2600";
  environment().os_platform = "WINNT";
  environment().version = "2.00.1234";
  environment().app_type = 3;
  EXPECT_EQ(call("OS").as_str(), "Testsystem 05.01.2600");
  EXPECT_EQ(call("OS", 1).as_str(), "Testsystem");
  EXPECT_EQ(call("OS", 5).as_str(), "05.01.2600");  // the version text, read as 5.01 by its head
  EXPECT_EQ(call("OS", 3).as_str(), "WINNT");
  EXPECT_EQ(call("VERSION").as_str(), "2.00");
  EXPECT_EQ(call("VERSION", 3).as_str(), "1234");
  EXPECT_EQ(call("APPTYPE").as_int(), 3);
  // One clock serves both TIME and DATE. The time is given in seconds since midnight, here 47107,
  // which is 13:05:07.
  environment().clock = [] { return LocalTime{Date::from_ymd(2024, 3, 9), 13 * 3600 + 5 * 60 + 7}; };
  EXPECT_EQ(call("TIME").as_str(), "13:05:07");
  EXPECT_EQ(call("DTOS", call("DATE")).as_str(), "20240309");
}

// Throws what a failed new throws, without having to use up any memory.
Value runs_out(Call&) { throw std::bad_alloc(); }

TEST_F(CoreTest, AFailedAllocationIsAnErrorOfTheRoutineOnTheUsualRoad) {
  // The same body is registered as a built-in and as a defined function, because a failed
  // allocation has to be caught on both ways in.
  define_builtin("RUNSOUT", runs_out, 0);
  define_function("RUNSOUTTOO", runs_out, 0);
  errors().answer(S("after"));
  struct Case {
    const char* text;
    const char* operation;
  };
  // In the last row the error must name the routine that ran out, not the Eval around it.
  const Case cases[] = {
      {"RunsOut()", "RUNSOUT"},
      {"RunsOutToo()", "RUNSOUTTOO"},
      {"Eval({|| RunsOut()})", "RUNSOUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    errors().clear();
    EXPECT_EQ(testing::ev(c.text).as_str(), "after");  // the error block's answer is the routine's
    // Exactly one error: inside Eval the failure must not be raised a second time on its way out.
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), gen::memory);
    EXPECT_EQ(get(errors().last(), "operation").as_str(), c.operation);
    EXPECT_EQ(get(errors().last(), "description").as_str(), "Not enough memory");
  }
}

}  // namespace
}  // namespace cvn
