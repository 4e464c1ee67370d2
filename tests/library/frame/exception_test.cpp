// Exception and CVPException: the error objects their raise methods fill, the
// operation they name, the error block's answer and the one-time class creation.
#include <vector>

#include "library/frame/exception.h"
#include "library/library.h"
#include "library/names.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/threads.h"

namespace cvn::lib {
namespace {

class ExceptionTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record_live_counts();  // the library's module state lasts
    set_dos_error(0);
  }
  void TearDown() override {
    set_dos_error(0);
    forget_class("TPrepareForwarder");
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }
  static Value base() { return call("EXCEPTION"); }
  static Value cvp() { return call("CVPEXCEPTION"); }
  // The error the last raise handed to the error block.
  Value last() {
    EXPECT_GT(errors().count(), 0u);
    return errors().last();
  }
};

Value member(const Value& error, const char* name) { return get(error, name); }

// prepareError is protected: a subclass reaches it, a program does not.
Value forward_prepare(Call& c) { return send(c.self(), intern("prepareError"), c.args()); }
void define_forwarder(ClassBuilder& b) {
  b.inherit(cvp_exception_class_object()).class_method("prepare", forward_prepare);
}
Value forwarder() { return class_function("TPrepareForwarder", define_forwarder); }

struct RaiseCase {
  bool cvp;
  const char* message;  // any case
  int gen_code;
};

TEST_F(ExceptionTest, EveryRaiseMethodFillsTheErrorForItsClass) {
  const RaiseCase cases[] = {
      {false, "raiseParameterValue", 1}, {false, "RaiseParameterType", 2}, {false, "RAISEPARAMETERCOUNT", 3},
      {false, "raiseMemberVarAccess", 28}, {false, "raiseidsc", 41},       {false, "RaiseObjectState", 104},
      {true, "raiseParameterValue", 1},  {true, "RaiseParameterType", 2},  {true, "raiseParameterCount", 3},
      {true, "RaiseMemberVarAccess", 28}, {true, "RaiseIDSC", 41},         {true, "raiseObjectState", 104},
      {true, "RaiseDuplicateKey", 96},
  };
  const Value thread_id = call("THREADID");
  for (const RaiseCase& rc : cases) {
    SCOPED_TRACE(std::string(rc.cvp ? "CVPException:" : "Exception:") + rc.message);
    errors().clear();
    send(rc.cvp ? cvp() : base(), rc.message, Value::array({Value::integer(7)}));
    ASSERT_EQ(errors().count(), 1u);
    const Value e = last();
    EXPECT_EQ(class_name_of(e), "Error");
    EXPECT_EQ(member(e, "subSystem").as_str(), rc.cvp ? "CVP" : "BASE");
    EXPECT_EQ(member(e, "genCode").as_int(), rc.gen_code);
    EXPECT_TRUE(member(e, "subCode").is_num());
    EXPECT_EQ(member(e, "subCode").as_int(), 0);
    EXPECT_EQ(member(e, "severity").as_int(), 2);
    EXPECT_TRUE(member(e, "canDefault").as_log());
    EXPECT_FALSE(member(e, "canRetry").as_log());
    EXPECT_TRUE(member(e, "canSubstitute").as_log());
    EXPECT_EQ(member(e, "description").as_str(), call("LOADRESOURCE", rc.gen_code, 4294967295.0).as_str());
    EXPECT_FALSE(member(e, "description").as_str().empty());
    EXPECT_TRUE(member(e, "thread").identical(thread_id));
    EXPECT_EQ(member(e, "osCode").as_int(), 0);
    // Left as Error():new() makes them.
    EXPECT_TRUE(member(e, "cargo").is_nil());
    EXPECT_EQ(member(e, "filename").as_str(), "");
    EXPECT_EQ(member(e, "tries").as_int(), 0);
  }
}

TEST_F(ExceptionTest, DuplicateKeyIsCvpExceptionsOnly) {
  EXPECT_TRUE(is_method(cvp(), "raiseDuplicateKey"));
  EXPECT_FALSE(is_method(base(), "raiseDuplicateKey"));
  send(base(), "raiseDuplicateKey", 1);
  EXPECT_EQ(errors().last_gen(), gen::no_method);
}

TEST_F(ExceptionTest, ArgsIsTheCallersArrayItself) {
  Value pair = Value::array({Value::str("x"), Value::integer(2)});
  send(cvp(), "raiseParameterType", pair);
  const Value e = last();
  EXPECT_TRUE(member(e, "args").identical(pair));
  // The same array, not an equal copy: a change to one shows in the other.
  pair.as_array()->items.push_back(Value::integer(3));
  EXPECT_EQ(member(e, "args").len(), 3u);
  EXPECT_EQ(member(e, "genCode").as_int(), 2);
  EXPECT_EQ(member(e, "subSystem").as_str(), "CVP");
}

TEST_F(ExceptionTest, AnythingElseIsWrappedInAOneElementArray) {
  const Value object = base();
  struct Case {
    const char* what;
    std::vector<Value> sent;  // the raise method's arguments
    Value element;            // the one element args must hold
  } cases[] = {
      {"a number", {Value::integer(1)}, Value::integer(1)},
      {"a string", {Value::str("abc")}, Value::str("abc")},
      {"an object", {object}, object},
      {"an explicit NIL", {Value()}, Value()},
      {"no argument", {}, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors().clear();
    send(base(), intern("raiseParameterValue"), c.sent);
    const Value args = member(last(), "args");
    ASSERT_TRUE(args.is_array());
    ASSERT_EQ(args.len(), 1u);
    EXPECT_TRUE(args.as_array()->items[0].identical(c.element));
    EXPECT_EQ(errors().last_gen(), 1);
    EXPECT_EQ(member(last(), "subSystem").as_str(), "BASE");
  }
}

TEST_F(ExceptionTest, OnlyTheFirstOfTwoArgumentsReachesArgs) {
  Value given = Value::array({Value::str("a")});
  send(cvp(), "RaiseParameterCount", given, 3);
  EXPECT_TRUE(member(last(), "args").identical(given));
  EXPECT_EQ(errors().last_gen(), 3);

  send(base(), "raiseParameterCount", 5, 3);
  const Value args = member(last(), "args");
  ASSERT_EQ(args.len(), 1u);
  EXPECT_EQ(args.as_array()->items[0].as_int(), 5);
  EXPECT_EQ(errors().last_gen(), 3);
}

TEST_F(ExceptionTest, OsCodeTakesAPendingOperatingSystemError) {
  send(base(), "raiseParameterValue", 1);
  const Value fresh = send(error_class(), "new");
  EXPECT_TRUE(member(last(), "osCode").identical(member(fresh, "osCode")));

  set_dos_error(32);
  send(cvp(), "raiseObjectState", 1);
  EXPECT_EQ(member(last(), "osCode").as_int(), 32);
  EXPECT_EQ(call("DOSERROR").as_int(), 32) << "the pending error is read, not cleared";
}

TEST_F(ExceptionTest, EachClassKeepsItsOwnSubsystemWhicheverComesFirst) {
  for (bool cvp_first : {true, false}) {
    SCOPED_TRACE(cvp_first ? "CVPException created first" : "Exception created first");
    ASSERT_EQ(attach(), 1);  // fresh classes
    errors().clear();
    if (cvp_first) cvp();
    send(base(), "raiseParameterType", 1);
    send(cvp(), "raiseParameterType", 1);
    send(base(), "raiseObjectState", 1);
    ASSERT_EQ(errors().count(), 3u);
    EXPECT_EQ(member(errors().errors()[0], "subSystem").as_str(), "BASE");
    EXPECT_EQ(member(errors().errors()[1], "subSystem").as_str(), "CVP");
    EXPECT_EQ(member(errors().errors()[2], "subSystem").as_str(), "BASE");
  }
}

TEST_F(ExceptionTest, CvpExceptionDerivesFromException) {
  const Value c = cvp();
  EXPECT_EQ(class_name_of(c), "CVPException");
  EXPECT_EQ(class_name_of(base()), "Exception");
  EXPECT_TRUE(is_derived_from(c, base()));
  EXPECT_TRUE(is_derived_from(c, Value::str("Exception")));
  EXPECT_FALSE(is_derived_from(base(), c));
  EXPECT_TRUE(is_member_var(c, "module"));
  EXPECT_TRUE(is_method(c, "prepareError"));  // inherited
  EXPECT_TRUE(cvp().identical(c)) << "later calls answer the registered class";
  EXPECT_TRUE(find_class("cvpexception").identical(c));
}

// A library function and a method that raise, so the operation can name them.
Value raiser_function(Call& c) { return raise_cvp(msg::raiseParameterType, declared_args(c, 2)); }

Value raiser_method(Call& c) {
  return send(call("EXCEPTION"), "RaiseObjectState", Value::array({c.self()}));
}

void define_raiser(ClassBuilder& b) { b.method("check", raiser_method); }

TEST_F(ExceptionTest, OperationNamesTheRaiserNotTheRaiseMethod) {
  define_function("EXC_TEST_RAISER", raiser_function, 2);
  call("EXC_TEST_RAISER", 1);
  EXPECT_EQ(member(last(), "operation").as_str(), "EXC_TEST_RAISER");
  const Value args = member(last(), "args");
  ASSERT_EQ(args.len(), 2u);  // both declared parameters, the missing one NIL
  EXPECT_EQ(args.as_array()->items[0].as_int(), 1);
  EXPECT_TRUE(args.as_array()->items[1].is_nil());

  const Value tester = send(class_function("ExcRaiseTester", define_raiser), "new");
  send(tester, "check");
  EXPECT_EQ(member(last(), "operation").as_str(), "EXCRAISETESTER:CHECK");
  EXPECT_EQ(errors().last_gen(), 104);
  EXPECT_EQ(member(last(), "subSystem").as_str(), "BASE");
  remove_function("EXC_TEST_RAISER");
}

TEST_F(ExceptionTest, TheRaiseAnswersWhatTheErrorBlockAnswers) {
  const Value answers[] = {Value::logical(false), Value::logical(true), Value::integer(42), Value::str("sub"),
                           Value()};
  for (const Value& a : answers) {
    SCOPED_TRACE(std::string(1, a.letter()));
    errors().answer(a);
    EXPECT_TRUE(send(cvp(), "raiseParameterType", 1).identical(a));
    EXPECT_TRUE(send(base(), "raiseIDSC", 1).identical(a));
  }
}

TEST_F(ExceptionTest, EveryRaiseMakesAFreshError) {
  send(base(), "raiseParameterValue", 1);
  send(base(), "raiseParameterValue", 1);
  ASSERT_EQ(errors().count(), 2u);
  EXPECT_FALSE(errors().errors()[0].identical(errors().errors()[1]));
}

TEST_F(ExceptionTest, BreakFromTheBlockReachesTheGuardedSequence) {
  bool went_on = false;
  Outcome out = guarded(break_block(), [&] {
    send(cvp(), "raiseObjectState", Value::array(std::vector<Value>{}));
    went_on = true;
    return Value::str("returned");
  });
  EXPECT_TRUE(out.broke);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(class_name_of(out.value), "Error");
  EXPECT_EQ(get(out.value, "genCode").as_int(), 104);
  EXPECT_EQ(get(out.value, "subSystem").as_str(), "CVP");
  EXPECT_EQ(errors().count(), 0u) << "the recorder was not the current block";
}

TEST_F(ExceptionTest, PrepareErrorFollowsItsArguments) {
  const Value c = forwarder();
  const Value e = send(error_class(), "new");
  set_dos_error(5);
  // A text description with an explicit genCode and osCode, xArgs not passed.
  const Value a1[] = {e, Value::str("own text"), Value::integer(9), Value::integer(4), Value::integer(0)};
  EXPECT_TRUE(send(c, intern("prepare"), a1).identical(c));
  EXPECT_EQ(get(e, "description").as_str(), "own text");
  EXPECT_EQ(get(e, "genCode").as_int(), 9);
  EXPECT_EQ(get(e, "subCode").as_int(), 4);
  EXPECT_EQ(get(e, "osCode").as_int(), 0) << "a numeric nOsCode wins over DosError()";
  EXPECT_EQ(get(e, "subSystem").as_str(), "CVP");
  // More than two arguments: a one-element array holding the missing xArgs.
  ASSERT_EQ(get(e, "args").len(), 1u);
  EXPECT_TRUE(get(e, "args").as_array()->items[0].is_nil());

  // A numeric description with a genCode of its own keeps the genCode.
  const Value e2 = send(error_class(), "new");
  const Value a2[] = {e2, Value::integer(3), Value::integer(41)};
  send(c, intern("prepare"), a2);
  EXPECT_EQ(get(e2, "description").as_str(), std::string(gen_text(3)));
  EXPECT_EQ(get(e2, "genCode").as_int(), 41);
  EXPECT_EQ(get(e2, "osCode").as_int(), 5);
  EXPECT_EQ(get(e2, "args").len(), 1u);

  // With two arguments only, args stays as the new object has it.
  const Value e3 = send(error_class(), "new");
  const Value a3[] = {e3, Value::integer(2)};
  send(c, intern("prepare"), a3);
  EXPECT_EQ(get(e3, "genCode").as_int(), 2);
  EXPECT_TRUE(get(e3, "args").is_nil());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ExceptionTest, PrepareErrorWithoutAnErrorObjectRaisesOnce) {
  const Value c = forwarder();
  const Value a[] = {Value::integer(1), Value::integer(2)};
  EXPECT_TRUE(send(c, intern("prepare"), a).identical(c));
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::arg_type);
}

TEST_F(ExceptionTest, ClassAndInstanceMethodsAnswerSelf) {
  const Value c = cvp();
  EXPECT_TRUE(send(c, "initClass").identical(c));
  const Value inst = send(c, "new");
  EXPECT_EQ(class_name_of(inst), "CVPException");
  EXPECT_TRUE(send(inst, "init").identical(inst));
  const Value b = send(base(), "new");
  EXPECT_TRUE(send(b, "INIT").identical(b));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(ExceptionTest, TwoThreadsCreateOneClassAndRunInitClassOnce) {
  Value seen[2];
  testing::run_in_threads(2, [&](int i) { seen[i] = call("CVPEXCEPTION"); });
  ASSERT_TRUE(seen[0].is_object());
  EXPECT_TRUE(seen[0].identical(seen[1]));
  EXPECT_EQ(exception_state().cvp_init_class_runs, 1);
  EXPECT_EQ(exception_state().base_init_class_runs, 1);
  EXPECT_TRUE(find_class("CVPException").identical(seen[0]));
}

TEST_F(ExceptionTest, ProgramsRaiseByNameInAnyCase) {
  errors().answer(Value::str("answered"));
  EXPECT_EQ(testing::ev("CVPException():RaiseParameterType({1, 2})").as_str(), "answered");
  EXPECT_EQ(member(last(), "genCode").as_int(), 2);
  EXPECT_EQ(member(last(), "args").len(), 2u);
  EXPECT_EQ(testing::ev("exception():raiseobjectstate()").as_str(), "answered");
  EXPECT_EQ(member(last(), "subSystem").as_str(), "BASE");
  EXPECT_EQ(member(last(), "args").len(), 1u);
  EXPECT_EQ(errors().count(), 2u);
}

TEST_F(ExceptionTest, ProgramsCannotReachTheProtectedMethods) {
  errors().answer(Value::str("answered"));
  for (const char* text : {"Exception():prepareError(Error():new(), 1, NIL, 0, NIL, {})",
                           "CVPException():RAISE(Error():new())", "Exception():new():prepareError()"}) {
    SCOPED_TRACE(text);
    errors().clear();
    EXPECT_EQ(testing::ev(text).as_str(), "answered");
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(member(last(), "genCode").as_int(), gen::not_exported);
    EXPECT_EQ(member(last(), "subSystem").as_str(), "BASE");
  }
}

TEST_F(ExceptionTest, ThreadIsTheRaisingThreads) {
  cvp();
  Value raiser_id;
  testing::run_in_threads(1, [&](int) {
    raiser_id = call("THREADID");
    send(call("CVPEXCEPTION"), "raiseParameterValue", 1);
  });
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_TRUE(member(last(), "thread").identical(raiser_id));
  EXPECT_NE(raiser_id.as_int(), call("THREADID").as_int());
}

}  // namespace
}  // namespace cvn::lib
