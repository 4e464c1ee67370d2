// Interface tokens, declared members, the logged road with its faults, ProgIDs.
#include "platform/windows/com.h"

#include <gtest/gtest.h>

#include "platform/windows/dll.h"

namespace cvn::windows {
namespace {

// Test object with one member of each sort: a stored property that counts its writes, a value
// computed from it, and a method that changes it and answers the new count. Its call log and its
// members are what the tests below examine.
class Counter final : public DispatchObject {
 public:
  Counter() {
    stored("Count", Value::integer(0), [this] { ++writes; });
    // Computed on each read, so it follows Count: 4 gives 8. It has no setter, and putting to it
    // throws.
    computed("Twice", [this](auto) { return Variant(Value::integer(field("Count").value.as_int() * 2)); });
    method("Bump", [this](std::span<Variant> args) {
      // Without arguments the step is 1. The count is changed before the answer is built, so the
      // caller gets the new value.
      const int64_t by = args.empty() ? 1 : args[0].value.as_int();
      field("Count") = Value::integer(field("Count").value.as_int() + by);
      // The span refers to the caller's own arguments, so this assignment shows up in the caller's
      // vector after the call.
      if (args.size() > 1) args[1] = Value::integer(99);  // by reference
      return Variant(field("Count"));
    });
  }
  std::string_view type_name() const override { return "Counter"; }
  bool supports(std::string_view iid) const override { return iid == "{C0FFEE00-0000-0000-0000-000000000001}"; }
  int writes = 0;
};

// Resets the COM state on both sides of each test, because tokens, ProgIDs and injected faults are
// registered outside the objects themselves.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_windows();
    reset_com();
  }
  void TearDown() override { reset_com(); }
};

TEST_F(ComTest, OneTokenPerObjectWhileAnyReferenceLives) {
  auto object = std::make_shared<Counter>();
  const uint32_t first = com_token(object);
  // Asking again for the same object gives the same token and adds a reference, so two releases
  // are needed before the token stops leading to the object.
  const uint32_t second = com_token(object);
  EXPECT_EQ(first, second);
  EXPECT_EQ(com_ref_count(first), 2u);
  EXPECT_EQ(com_object(first), object);
  EXPECT_EQ(com_release(first), 1u);
  EXPECT_EQ(com_release(first), 0u);
  EXPECT_FALSE(com_object(first));
  // The object lives on with its other owner; a later wrapper gets a new token.
  const uint32_t third = com_token(object);
  EXPECT_NE(third, first);
  EXPECT_EQ(com_release(third), 0u);
}

TEST_F(ComTest, DeclaredMembersAnswerByKindAndNameInAnyCase) {
  Counter c;
  EXPECT_EQ(c.member_kind("count"), MemberKind::property);
  EXPECT_EQ(c.member_kind("BUMP"), MemberKind::method);
  EXPECT_EQ(c.member_kind("Nothing"), MemberKind::none);
  EXPECT_TRUE(com_put(c, "COUNT", {}, Value::integer(4)));
  EXPECT_EQ(c.writes, 1);
  EXPECT_EQ(com_get(c, "twice", {})->value.as_int(), 8);
  std::vector<Variant> args{Value::integer(3), Value()};
  // Count was 4, so a step of 3 answers 7.
  EXPECT_EQ(com_call(c, "Bump", args)->value.as_int(), 7);
  EXPECT_EQ(args[1].value.as_int(), 99);
  EXPECT_FALSE(com_get(c, "Bump", {}));      // a method is not read
  EXPECT_EQ(com_call(c, "Count", args)->value.as_int(), 7);  // a property called answers its value
  // An unknown member is reported by a false result, while a known member that cannot be written
  // throws, as the next line shows.
  EXPECT_FALSE(com_put(c, "Nothing", {}, Value()));
  EXPECT_THROW(com_put(c, "Twice", {}, Value::integer(1)), ComError);
}

TEST_F(ComTest, EveryCallIsLoggedWithItsRouteAndResult) {
  Counter c;
  // The last argument names the route the log should record and turns its marshalling flag off.
  com_put(c, "Count", {}, Value::integer(2), {"SetProperty", false});
  std::vector<Variant> none;
  com_call(c, "Bump", none);
  ASSERT_EQ(c.calls().size(), 2u);
  EXPECT_EQ(c.calls()[0].op, ComOp::put);
  EXPECT_EQ(c.calls()[0].route, "SetProperty");
  EXPECT_FALSE(c.calls()[0].marshalling);
  ASSERT_EQ(c.calls()[0].args.size(), 1u);
  EXPECT_EQ(c.calls()[0].args[0].value.as_int(), 2);
  EXPECT_EQ(c.calls()[1].name, "Bump");
  EXPECT_EQ(c.calls()[1].result->value.as_int(), 3);
}

TEST_F(ComTest, AFullLogKeepsTheNewestCallsOldestFirst) {
  Counter c;
  // Three puts more than the log holds push out the values 0, 1 and 2, so the oldest entry left is
  // 3.
  const int64_t total = static_cast<int64_t>(CallLog::kLimit) + 3;
  for (int64_t i = 0; i < total; ++i) com_put(c, "Count", {}, Value::integer(i));
  ASSERT_EQ(c.calls().size(), CallLog::kLimit);
  EXPECT_EQ(c.calls().front().args[0].value.as_int(), 3);
  EXPECT_EQ(c.calls().back().args[0].value.as_int(), total - 1);
  int64_t expect = 3, out_of_order = 0;
  // Mismatches are counted and checked once, so a wrong order gives one failure and not one for
  // each entry.
  for (const ComCall& call : c.calls()) out_of_order += call.args[0].value.as_int() != expect++;
  EXPECT_EQ(out_of_order, 0);
  // An overwritten entry keeps nothing of the call it held.
  std::vector<Variant> none;
  // This call takes over the entry of an older put that had one argument, so its own list must be
  // empty. Count stood at total - 1, and the default step makes it total.
  com_call(c, "Bump", none);
  EXPECT_EQ(c.calls().back().op, ComOp::call);
  EXPECT_TRUE(c.calls().back().args.empty());
  EXPECT_EQ(c.calls().back().result->value.as_int(), total);
  c.clear_calls();
  EXPECT_TRUE(c.calls().empty());
  // Logging after a clear must start at the front again, even though the log had wrapped round.
  com_get(c, "Count", {});
  ASSERT_EQ(c.calls().size(), 1u);
  EXPECT_EQ(c.calls()[0].name, "Count");
}

TEST_F(ComTest, ALogKeepsNoObjectAlive) {
  auto object = std::make_shared<Counter>();
  const std::weak_ptr<Counter> watch = object;
  {
    // The vector owns a reference to the object, so it has to go out of scope before the check
    // that nothing else keeps the object alive.
    const std::vector<Variant> args{Variant(ComPtr(object))};
    // If the log held an owning reference here, the object would own itself and not be freed by
    // the reset below.
    com_get(*object, "Twice", args);  // the object passed to itself
  }
  ASSERT_EQ(object->calls().size(), 1u);
  EXPECT_TRUE(object->calls()[0].args[0].is_object());
  EXPECT_EQ(object->calls()[0].args[0].object(), object);
  object.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(ComTest, InjectedFaultsActOnTheChosenCallsOnly) {
  Counter c, other;
  // With skip 1 and times 2, the first call works, the second and third fail, and the fourth works
  // again, which leaves Count at 2.
  com_inject_fault({.object = &c, .name = "Bump", .skip = 1, .times = 2, .os_code = hresult::kBusy});
  // This fault does not throw: one read answers nil, and the next gives the real value, 2 * 2 = 4.
  com_inject_fault({.object = &c, .name = "Twice", .times = 1, .answer_nil = true});
  std::vector<Variant> none;
  EXPECT_NO_THROW(com_call(c, "Bump", none));
  for (int i = 0; i < 2; ++i) {
    try {
      com_call(c, "Bump", none);
      ADD_FAILURE() << "call " << i + 2 << " should fail";
    } catch (const ComError& e) {
      EXPECT_EQ(e.os_code, hresult::kBusy);
    }
  }
  EXPECT_EQ(com_call(c, "Bump", none)->value.as_int(), 2);  // the failed calls did nothing
  // Failed calls are logged too, with their code. Index 1 is the first of the two.
  EXPECT_EQ(*c.calls()[1].failed, hresult::kBusy);
  EXPECT_TRUE(com_get(c, "Twice", {})->is_nil());
  EXPECT_EQ(com_get(c, "Twice", {})->value.as_int(), 4);
  // The fault is tied to one object, so another of the same type is not affected.
  EXPECT_EQ(com_call(other, "Bump", none)->value.as_int(), 1);
}

TEST_F(ComTest, ProgIdsCreateObjectsAndInterfacesAreChecked) {
  register_progid("Test.Counter", [] { return std::make_shared<Counter>(); });
  ComPtr made = create_object("TEST.counter");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->type_name(), "Counter");
  EXPECT_EQ(com_query_interface(made, "{C0FFEE00-0000-0000-0000-000000000001}"), made);
  EXPECT_THROW(com_query_interface(made, "{00000000-0000-0000-0000-000000000000}"), ComError);
  try {
    create_object("No.Such");
    ADD_FAILURE();
  } catch (const ComError& e) {
    EXPECT_EQ(e.os_code, hresult::kClassNotRegistered);
  }
  // No object exists yet at creation, so the fault is chosen by ProgID and the name Create. With
  // no times given it acts once, and the next creation succeeds.
  com_inject_fault({.progid = "Test.Counter", .name = "Create", .os_code = hresult::kInvalidArg});
  EXPECT_THROW(create_object("Test.Counter"), ComError);
  EXPECT_TRUE(create_object("Test.Counter"));
}

}  // namespace
}  // namespace cvn::windows
