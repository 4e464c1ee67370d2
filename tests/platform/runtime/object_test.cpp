// The object model: slots, properties, dispatch, inheritance and the class lock.
#include <atomic>
#include <thread>

#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

using testing::RuntimeTest;

class ObjectTest : public RuntimeTest {};

// A base class with a class variable set by initClass, a member and a method of
// the same name, and a class-level property.
std::atomic<int> g_base_inits{0};

Value base_init_class(Call& c) {
  ++g_base_inits;
  slot(c.self(), "kind") = Value::str("BASE");
  return c.self();
}
Value derived_init_class(Call& c) {
  slot(c.self(), "kind") = Value::str("DERIVED");
  return c.self();
}
Value base_kind(Call& c) { return get(c.self(), "kind"); }
Value base_name_method(Call&) { return Value::str("method"); }
Value base_who(Call&) { return Value::str("base"); }
Value mid_who(Call&) { return Value::str("mid"); }
Value leaf_who(Call& c) {
  // Skips the middle level on purpose.
  return Value::str("leaf>" + send_super(c.self(), "TBase", "who").as_str());
}
Value base_init(Call& c) {
  slot(c.self(), "name") = c.arg(1);
  slot(c.self(), "count") = Value::integer(c.count());
  return c.self();
}

// Class-level property: reads answer the slot wrapped, writes store upper case.
Value get_title(Call& c) { return Value::str("<" + get(c.self(), "title").as_str() + ">"); }
Value set_title(Call& c) {
  put(c.self(), "title", Value::str(upper(c.arg(1).as_str())));
  return Value();
}
// Instance property with only an ASSIGN method.
Value set_width(Call& c) {
  put(c.self(), "width", Value::integer(c.arg(1).as_int() * 2));
  return Value();
}

void define_base(ClassBuilder& b) {
  b.var("name")
      .var("count")
      .class_var("kind", attr::protected_var | attr::class_bit)
      .class_var("title")
      .class_method("initClass", base_init_class)
      .class_method("kindOf", base_kind)
      .class_access("title", "GetTitle", get_title)
      .class_assign("title", "SetTitle", set_title)
      .assign("width", "SetWidth", set_width)
      .method("name", base_name_method)
      .method("who", base_who)
      .method("init", base_init);
}
Value TBase(Call&) { return class_function("TBase", define_base); }

void define_mid(ClassBuilder& b) { b.inherit("TBASE").method("who", mid_who); }
Value TMid(Call&) { return class_function("TMid", define_mid); }

void define_leaf(ClassBuilder& b) {
  b.inherit("TMID").class_method("initClass", derived_init_class).method("who", leaf_who);
}
Value TLeaf(Call&) { return class_function("TLeaf", define_leaf); }

void register_test_classes() {
  define_function("TBASE", TBase, 0, fn_flags::class_function);
  define_function("TMID", TMid, 0, fn_flags::class_function);
  define_function("TLEAF", TLeaf, 0, fn_flags::class_function);
}

TEST_F(ObjectTest, EveryClassKeepsItsOwnSlotForAnInheritedClassVariable) {
  register_test_classes();
  Value leaf = call("TLEAF");  // creates TBase and TMid on the way
  Value base = call("TBASE");
  EXPECT_EQ(send(leaf, "kindOf").as_str(), "DERIVED");
  EXPECT_EQ(send(base, "kindOf").as_str(), "BASE");
  EXPECT_EQ(send(call("TMID"), "kindOf").as_str(), "BASE");  // copied at creation, own slot
  slot(call("TMID"), "kind") = Value::str("MID");
  EXPECT_EQ(send(base, "kindOf").as_str(), "BASE");
}

TEST_F(ObjectTest, NewRunsInitWithTheSameArgumentsAndAnswersTheInstance) {
  register_test_classes();
  Value o = send(call("TBASE"), "New", "x", Value(), Value());
  ASSERT_TRUE(o.is_object());
  EXPECT_EQ(get(o, "name").as_str(), "x");
  EXPECT_EQ(get(o, "count").as_int(), 3);  // explicit NILs count
  EXPECT_EQ(class_name_of(o), "TBase");
}

TEST_F(ObjectTest, MemberAndMethodOfTheSameNameAreDistinct) {
  register_test_classes();
  Value o = send(call("TBASE"), "new", "stored");
  EXPECT_EQ(get(o, "name").as_str(), "stored");
  EXPECT_EQ(send(o, "name").as_str(), "method");
  EXPECT_EQ(send(o, "NAME").as_str(), "method");  // case-insensitive
}

TEST_F(ObjectTest, ClassLevelAccessAndAssignRunFromOutsideButNotInsideThemselves) {
  register_test_classes();
  Value c = call("TBASE");
  put(c, "Title", Value::str("abc"));
  EXPECT_EQ(slot(c, "title").as_str(), "ABC");  // ASSIGN stored into the slot itself
  EXPECT_EQ(get(c, "title").as_str(), "<ABC>");  // ACCESS wraps it
  // A property with only an ASSIGN method keeps its value in the member.
  Value o = send(c, "new");
  put(o, "width", Value::integer(5));
  EXPECT_EQ(get(o, "width").as_int(), 10);
  EXPECT_TRUE(is_member_var(o, "width"));
}

TEST_F(ObjectTest, AncestorQualifiedSendSkipsALevel) {
  register_test_classes();
  Value o = send(call("TLEAF"), "new");
  EXPECT_EQ(send(o, "who").as_str(), "leaf>base");
  EXPECT_EQ(send_super(o, "TMid", "who").as_str(), "mid");
  // Through a property read of the ancestor's name, as o:TBase:who() does.
  EXPECT_EQ(send(get(o, "tbase"), "who").as_str(), "base");
}

TEST_F(ObjectTest, DerivationAndIntrospection) {
  register_test_classes();
  Value o = send(call("TLEAF"), "new");
  EXPECT_TRUE(is_derived_from(o, Value::str("tbase")));
  EXPECT_TRUE(is_derived_from(o, call("TMID")));
  EXPECT_FALSE(is_derived_from(send(call("TBASE"), "new"), call("TLEAF")));
  EXPECT_TRUE(is_method(o, "WHO"));
  EXPECT_FALSE(is_method(o, "kind"));
  EXPECT_TRUE(class_object_of(o).identical(call("TLEAF")));
  EXPECT_EQ(send(o, "className").as_str(), "TLeaf");
  Value block = make_block([](Call& c) { return Value::integer(c.count() * 10 + c.arg(2).as_int()); });
  EXPECT_EQ(send(o, "eval", block, 1, 7).as_int(), 27);
}

TEST_F(ObjectTest, UnknownMessagesAndSendsToNilRaiseAndDefault) {
  register_test_classes();
  errors().answer(Value::integer(42));
  Value o = send(call("TBASE"), "new");
  EXPECT_EQ(send(o, "noSuchThing").as_int(), 42);
  EXPECT_EQ(errors().last_gen(), gen::no_method);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "noSuchThing");
  EXPECT_EQ(send(Value(), "anything", 1).as_int(), 42);
  EXPECT_EQ(errors().last_gen(), gen::no_method);
  Value args = get(errors().last(), "args");
  ASSERT_EQ(args.len(), 2u);
  EXPECT_TRUE(args.as_array()->items[0].is_nil());
  put(o, "missing", Value::integer(1));
  EXPECT_EQ(errors().last_gen(), gen::no_member);
  EXPECT_EQ(errors().count(), 3u);
}

TEST_F(ObjectTest, TwoThreadsCreatingAClassGetOneClassAndOneInitClass) {
  register_test_classes();
  forget_class("TBase");
  g_base_inits = 0;
  Value seen[2];
  std::atomic<bool> go{false};
  std::thread t1([&] { while (!go) {} seen[0] = call("TBASE"); });
  std::thread t2([&] { while (!go) {} seen[1] = call("TBASE"); });
  go = true;
  t1.join();
  t2.join();
  EXPECT_TRUE(seen[0].identical(seen[1]));
  EXPECT_EQ(g_base_inits.load(), 1);
}

}  // namespace
}  // namespace cvn
