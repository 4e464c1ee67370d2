// AutomationObject over the test control: one Interface per object across
// wrappers, Owner on every wrapper that comes back, DynamicCast running the
// subclass's Init, late binding by declared member kind, the ancestor-
// qualified send, failures through MVCOMError with the signed code, reference
// counts and Destroy, UseMarshalling in the call log.
#include "tests/platform/automation/automation_fixture.h"

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"

namespace cvn::automation::testing {
namespace {

// A subclass whose Init marks the instance and calls the base Init.
Value cast_init(Call& c) {
  // The mark goes on this instance before the base Init runs, and the base Init's answer is passed
  // on as this Init's own. DynamicCast's test reads the mark to prove that Init ran on the cast
  // instance.
  slot(c.self(), "Inited") = Value::logical(true);
  return send_super(c.self(), "AutomationObject", "Init");
}
void define_cast(ClassBuilder& b) {
  // DynamicCast takes a class derived from AutomationObject, so this inheritance is what lets the
  // test pass the class to it.
  b.inherit(automation_object_class());
  b.var("Inited");
  b.method("Init", cast_init);
}
// A subclass with a property Enabled of its own that never reaches the object.
Value own_enabled(Call&) { return Value::str("own"); }
void define_own(ClassBuilder& b) {
  b.inherit(automation_object_class());
  b.access("Enabled", "GetEnabled", own_enabled);
}

// Tests get their main wrapper from created() and end it with Destroy. The two subclasses are
// built on demand from the define functions above.
class AutomationObjectTest : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    // These names must match the ones that cast_class() and own_class() give to class_function, so
    // a renamed subclass has to be changed in both places.
    forget_after({"TestCast", "TestOwnEnabled"});
  }
  // Create is sent to the class itself and answers a wrapper holding one reference to a new
  // control. The test that calls this owes the wrapper a Destroy.
  static Value created() { return send(automation_object_class(), "Create", kTestProgId); }
  static Value cast_class() { return class_function("TestCast", define_cast); }
  static Value own_class() { return class_function("TestOwnEnabled", define_own); }
  // The log belongs to the hosted object and not to the wrapper, so two wrappers of one control
  // read the same entries. At least one call must have been logged before this is used, since
  // back() needs an entry.
  static const windows::ComCall& last_call(const Value& w) { return object_of(w)->calls().back(); }
};

TEST_F(AutomationObjectTest, CreateByProgIdSetsTheMembers) {
  const Value o = created();
  ASSERT_TRUE(o.is_object());
  EXPECT_EQ(get(o, "CLSID").as_str(), kTestProgId);
  EXPECT_GT(get(o, "Interface").as_int(), 0);
  EXPECT_EQ(get(o, "SysObject").as_int(), get(o, "Interface").as_int());
  // The wrapper was created from a ProgID and did not come out of another object's member, so
  // there is no owner to name.
  EXPECT_TRUE(get(o, "Owner").is_nil());
  EXPECT_TRUE(get(o, "UseMarshalling").as_log());
  EXPECT_EQ(errors().count(), 0u);
  // An unknown ProgID answers the error block's answer, with the signed code.
  const Value none = send(automation_object_class(), "Create", "No.Such");
  // No answer has been set on the error block here, so the failed Create comes back as NIL. The
  // test with errors().answer() shows the same path with a value.
  EXPECT_TRUE(none.is_nil());
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kClassNotRegistered);
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "MVCOM");
  send(o, "Destroy");
}

TEST_F(AutomationObjectTest, InterfaceIsOneForAllWrappersOfAnObjectAndOwnerIsSet) {
  const Value o = created();
  // Item counts from 1: after these two calls Item(1) is "a", held in items[0], and Item(2) is
  // "b", held in items[1].
  send(o, "Add", "a");
  send(o, "Add", "b");
  // The same item through a late-bound read, CallMethod and GetProperty.
  const Value late = send(o, "Item", 1);
  const Value by_call = send(o, "GetProperty", "Item", 1);
  const Value first_again = send(o, "Item", 1);
  const Value second = send(o, "Item", 2);
  for (const Value& w : {late, by_call, first_again, second}) {
    ASSERT_TRUE(w.is_object());
    EXPECT_TRUE(get(w, "Owner").identical(o));
  }
  EXPECT_FALSE(late.identical(first_again));  // fresh wrappers
  // Interface equality is the test for "same object", because the wrappers themselves differ.
  // Three reads of Item(1) share one token, while Item(2) has another.
  EXPECT_EQ(get(late, "Interface").as_int(), get(by_call, "Interface").as_int());
  EXPECT_EQ(get(late, "Interface").as_int(), get(first_again, "Interface").as_int());
  EXPECT_NE(get(late, "Interface").as_int(), get(second, "Interface").as_int());
  // A method's result is owned too, as CallMethod answers it.
  const Value added = send(o, "CallMethod", "Add", "c");
  EXPECT_TRUE(get(added, "Owner").identical(o));
  EXPECT_EQ(get(added, "Name").as_str(), "c");
  EXPECT_EQ(errors().count(), 0u);
  for (Value w : {late, by_call, first_again, second, added}) send(w, "Destroy");
  send(o, "Destroy");
}

TEST_F(AutomationObjectTest, ReferenceCountsFollowTheWrappersAndDestroyClearsSysObject) {
  const Value o = created();
  // The token is kept in a local because a destroyed wrapper answers 0 for Interface, and the
  // counts must still be read after that. The count runs 1 on creation, 2 after QueryInterface, 1
  // after the first Destroy and 0 at the end.
  const uint32_t token = interface_of(o);
  EXPECT_EQ(windows::com_ref_count(token), 1u);
  // The control's supports() accepts exactly this IID, so the query succeeds and yields a second
  // wrapper with the same token and its own reference.
  const Value again = send(o, "QueryInterface", std::string(TestControl::kIid));
  ASSERT_TRUE(again.is_object());
  EXPECT_EQ(interface_of(again), token);
  EXPECT_EQ(windows::com_ref_count(token), 2u);
  send(again, "Destroy");
  EXPECT_EQ(windows::com_ref_count(token), 1u);
  EXPECT_TRUE(get(again, "SysObject").is_nil());
  EXPECT_EQ(get(again, "Interface").as_int(), 0);
  send(again, "Destroy");  // a second Destroy gives nothing back
  EXPECT_EQ(windows::com_ref_count(token), 1u);
  // A wrapper holding nothing: an object-state error, not a crash.
  send(again, "Caption");
  EXPECT_EQ(errors().last_gen(), 104);
  send(o, "Destroy");
  EXPECT_EQ(windows::com_ref_count(token), 0u);
}

TEST_F(AutomationObjectTest, DynamicCastRunsTheSubclassInitAndKeepsTheMembers) {
  const Value o = created();
  const Value item = send(o, "Add", "x");
  // A value set by hand on the wrapper, so the CLSID check on the cast passes only if the member
  // was carried over from item.
  put(item, "CLSID", Value::str("Item.Kind"));
  const Value cast = send(item, "DynamicCast", cast_class());
  ASSERT_TRUE(cast.is_object());
  EXPECT_EQ(class_name_of(cast), "TestCast");
  EXPECT_TRUE(get(cast, "Inited").as_log());
  EXPECT_EQ(get(cast, "Interface").as_int(), get(item, "Interface").as_int());
  EXPECT_EQ(get(cast, "SysObject").as_int(), get(item, "SysObject").as_int());
  // The owner is carried over too: it is the control that item came from, not item, although the
  // cast was made from item.
  EXPECT_TRUE(get(cast, "Owner").identical(o));
  EXPECT_EQ(get(cast, "CLSID").as_str(), "Item.Kind");
  EXPECT_EQ(get(cast, "Name").as_str(), "x");  // and it reaches the same object
  // Not an AutomationObject class: an argument error, NIL.
  EXPECT_TRUE(send(item, "DynamicCast", Value::str("TestCast")).is_nil());
  EXPECT_EQ(errors().last_gen(), 2);
  for (Value w : {cast, item, o}) send(w, "Destroy");
}

TEST_F(AutomationObjectTest, LateBindingFollowsTheDeclaredMemberKinds) {
  const Value o = created();
  // This pointer is borrowed. The control lives as long as a reference to it is held, so t must be
  // read before o is destroyed.
  TestControl* t = dynamic_cast<TestControl*>(object_of(o).get());
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* what;
    std::function<void()> act;
    windows::ComOp op;
    const char* name;
  };
  // The cases share one control and run in order. Add puts in the one item that makes Item(1)
  // valid, Customize runs once, which the count below relies on, and the assignment leaves "Hi" in
  // Caption for the read after the loop.
  const Case cases[] = {
      {"zero-argument send of a property reads it", [&] { send(o, "Caption"); }, windows::ComOp::get, "Caption"},
      {"member read of a property", [&] { get(o, "Count"); }, windows::ComOp::get, "Count"},
      {"zero-argument send of a method calls it", [&] { send(o, "Customize"); }, windows::ComOp::call, "Customize"},
      {"a send with arguments of a method", [&] { send(o, "Add", "z"); }, windows::ComOp::call, "Add"},
      {"a send with arguments of a property is an indexed read", [&] { send(o, "Item", 1); }, windows::ComOp::get, "Item"},
      {"assignment writes", [&] { put(o, "Caption", Value::str("Hi")); }, windows::ComOp::put, "Caption"},
  };
  for (const Case& k : cases) {
    k.act();
    EXPECT_EQ(last_call(o).op, k.op) << k.what;
    EXPECT_EQ(last_call(o).name, k.name) << k.what;
    EXPECT_EQ(last_call(o).route, "late") << k.what;
  }
  EXPECT_EQ(t->customized, 1);
  // Member names match in any case: "caption" finds Caption and reads what the last case wrote.
  EXPECT_EQ(send(o, "caption").as_str(), "Hi");
  // This has to come before the sends below, which raise errors on purpose.
  EXPECT_EQ(errors().count(), 0u);
  // What the object has not is not understood.
  send(o, "Render", 1);
  EXPECT_EQ(errors().last_gen(), 17);
  get(o, "Render");
  EXPECT_EQ(errors().last_gen(), 20);
  put(o, "Render", Value::integer(1));
  EXPECT_EQ(errors().last_gen(), 20);
  for (const Value& w : {o}) send(w, "Destroy");
  // Items Add made are wrapped, Owner the object; let them go with the test.
}

TEST_F(AutomationObjectTest, AnAncestorQualifiedSendReachesTheObjectDespiteASubclassProperty) {
  const Value plain = created();
  // The cast wraps the same control as plain, so a write through either one is seen through the
  // other.
  const Value o = send(plain, "DynamicCast", own_class());
  EXPECT_EQ(get(o, "Enabled").as_str(), "own");
  const Value base = send_super(o, "AutomationObject", "Enabled");
  // The type check matters: the subclass's own Enabled is the string "own", whereas the control's
  // is a logical that starts as true.
  EXPECT_TRUE(base.is_log() && base.as_log());
  EXPECT_EQ(last_call(o).route, "base");
  put(get(o, "AutomationObject"), "Enabled", Value::logical(false));
  EXPECT_EQ(last_call(o).op, windows::ComOp::put);
  EXPECT_EQ(last_call(o).route, "base");
  // plain has no Enabled of its own, so this read reaches the control and sees the false written
  // through o.
  EXPECT_FALSE(send(plain, "Enabled").as_log());
  EXPECT_EQ(errors().count(), 0u);
  send(o, "Destroy");
  send(plain, "Destroy");
}

TEST_F(AutomationObjectTest, GetSetCallAndInvokeAnswerUnchangedAndWriteBackReferences) {
  const Value o = created();
  EXPECT_EQ(send(o, "SetProperty", "Caption", "abc").as_str(), "abc");
  EXPECT_EQ(last_call(o).route, "SetProperty");
  EXPECT_EQ(send(o, "GetProperty", "Caption").as_str(), "abc");
  EXPECT_TRUE(send(o, "CallMethod", "Customize").as_log());
  // The cell goes by reference. Twice replaces its argument with 21 * 2, and the 42 must travel
  // back into the cell after the call.
  auto n = make<Cell>(Value::integer(21));
  send(o, "CallMethod", "Twice", ref_to(n));
  EXPECT_EQ(n->value.as_int(), 42);
  // Invoke(cName, nArgs, nKind, ...): 4 writes, 2 reads, 1 calls.
  send(o, "Invoke", "Caption", 1, 4, "via invoke");
  // The second argument counts the values that follow the kind: 0 for this read, 1 for the write
  // above.
  EXPECT_EQ(send(o, "Invoke", "Caption", 0, 2).as_str(), "via invoke");
  EXPECT_TRUE(send(o, "Invoke", "Customize", 0, 1).as_log());
  EXPECT_EQ(last_call(o).route, "Invoke");
  EXPECT_EQ(errors().count(), 0u);
  // A member the object has not: the member-not-found code.
  send(o, "GetProperty", "Nothing");
  // An explicit GetProperty reports a missing member as a failed call with a code, unlike the
  // late-bound read of Render in the earlier test, which is an error of the "not understood" sort.
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kMemberNotFound);
  send(o, "Destroy");
}

TEST_F(AutomationObjectTest, AFailingCallReachesTheErrorBlockWithTheSignedCodeAndItsAnswerIsTheResult) {
  const Value o = created();
  // From here on a failed call yields this string as its result. None of the cases could give it
  // by succeeding, so seeing it proves that the error block's answer was passed through.
  errors().answer(Value::str("answered"));
  struct Case {
    const char* what;
    std::function<Value()> act;
    int32_t code;
  };
  const Case cases[] = {
      {"a failing method", [&] { return send(o, "Fail"); }, windows::hresult::kInvalidArg},
      {"a failing indexed read", [&] { return send(o, "Item", 9); }, windows::hresult::kBadIndex},
      {"an injected failure", [&] {
         windows::com_inject_fault({.name = "Caption", .os_code = windows::hresult::kBusy});
         return send(o, "GetProperty", "Caption");
       }, windows::hresult::kBusy},
      {"an injected cancel on the second call", [&] {
         // skip = 1 lets the first Count through and fails the second, hence the two sends. The
         // error count of 1 checked below shows that the first raised nothing.
         windows::com_inject_fault({.name = "Count", .skip = 1, .os_code = windows::hresult::kCancelled});
         send(o, "Count");
         return send(o, "Count");
       }, windows::hresult::kCancelled},
  };
  for (const Case& k : cases) {
    // Clearing before each case makes the count of 1 belong to that case alone.
    errors().clear();
    EXPECT_EQ(k.act().as_str(), "answered") << k.what;
    ASSERT_EQ(errors().count(), 1u) << k.what;
    EXPECT_EQ(get(errors().last(), "osCode").as_int(), k.code) << k.what;
    // Failure HRESULTs have the top bit set, so they are negative as signed 32-bit numbers.
    // 0x80070057, for example, is -2147024809 signed but 2147942487 if widened as unsigned, which
    // this check would catch.
    EXPECT_LT(get(errors().last(), "osCode").as_int(), 0) << k.what;
    EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "MVCOM") << k.what;
  }
  // The block goes back to answering NIL before the clean-up.
  errors().answer(Value());
  send(o, "Destroy");
}

TEST_F(AutomationObjectTest, UseMarshallingAndWrappersAsArgumentsCross) {
  const Value o = created();
  const Value item = send(o, "Add", "i");
  put(o, "UseMarshalling", Value::logical(false));
  send(o, "SetProperty", "Caption", item);  // a wrapper goes as its object
  EXPECT_FALSE(last_call(o).marshalling);
  ASSERT_EQ(last_call(o).args.size(), 1u);
  // The logged argument is the item's object itself, which shows that the wrapper was unwrapped on
  // the way in. The read of Caption below wraps it again under the same token.
  EXPECT_EQ(last_call(o).args[0].object(), object_of(item));
  const Value back = send(o, "Caption");
  EXPECT_EQ(interface_of(back), interface_of(item));
  put(o, "UseMarshalling", Value::logical(true));
  send(o, "Count");
  // The log records the wrapper's setting at the time of each call, so switching it back shows up
  // on the next one.
  EXPECT_TRUE(last_call(o).marshalling);
  // A runtime object that is no wrapper cannot cross: an argument error.
  send(o, "SetProperty", "Caption", automation_object_class());
  EXPECT_EQ(errors().last_gen(), 2);
  for (Value w : {back, item, o}) send(w, "Destroy");
}

TEST_F(AutomationObjectTest, MVCOMErrorRaisesTheParameterTypeError) {
  const Value size = Value::str("wide");
  // The array holds the offending arguments, and the error object must carry them in its args in
  // the same order, so "wide" is found at index 0.
  const Value answer = send(com_error_class(), "RaiseParameterType", Value::array({size}));
  EXPECT_TRUE(answer.is_nil());
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), 2);
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "MVCOM");
  EXPECT_EQ(get(errors().last(), "args").as_array()->items[0].as_str(), "wide");
}

}  // namespace
}  // namespace cvn::automation::testing
