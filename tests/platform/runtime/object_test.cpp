// The object model: slots, properties, dispatch, inheritance and the class lock.
#include <atomic>

#include "tests/support/runtime_fixture.h"
#include "tests/support/threads.h"

namespace cvn {
namespace {

using testing::RuntimeTest;

// The test classes start afresh in every test.
class ObjectTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    forget_after({"TLeaf", "TMid", "TBase"});
  }
};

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

// ---- visibility -------------------------------------------------------------

// try(oTarget, cName, nHow): reaches a name of oTarget from a method of the class
// it is defined on; nHow 0 sends, 1 reads, 2 writes "written".
Value try_reach(Call& c) {
  const Value target = c.arg(1);
  const Symbol name = intern(c.arg(2).as_str());
  switch (c.arg(3).as_int()) {
    case 0: return send(target, name, {});
    case 1: return get(target, name);
    default: put(target, name, Value::str("written")); return Value::str("written");
  }
}
Value answer_pm(Call&) { return Value::str("pm"); }
Value answer_hm(Call&) { return Value::str("hm"); }
Value answer_sub_only(Call&) { return Value::str("sub only"); }
Value get_pprop(Call& c) { return Value::str("<" + get(c.self(), "pprop").as_str() + ">"); }
Value vis_init(Call& c) {
  for (const char* m : {"pv", "hv", "pprop"}) put(c.self(), m, Value::str(m));
  return c.self();
}
// A block made inside a method: it keeps the method's reach wherever it runs.
Value make_reaching_block(Call&) {
  return make_block([](Call& c) { return send(c.arg(1), "pm"); });
}

void define_vis_base(ClassBuilder& b) {
  b.var("pv", attr::protected_var)
      .var("hv", attr::hidden_var)
      .var("pprop", 0x1B2)
      .access("pprop", "GetPprop", get_pprop)
      .method("pm", answer_pm, attr::protected_method)
      .method("hm", answer_hm, attr::hidden_method)
      .method("try", try_reach)
      .method("makeBlock", make_reaching_block)
      .method("init", vis_init);
}
void define_vis_sub(ClassBuilder& b) {
  b.inherit(class_function("TVisBase", define_vis_base))
      .method("subOnly", answer_sub_only, attr::protected_method)
      .method("try", try_reach);
}
void define_vis_other(ClassBuilder& b) { b.method("try", try_reach); }

enum class From { base, sub, other, outside };

struct ReachCase {
  From from;
  const char* name;
  int how;  // 0 send, 1 read, 2 write
  const char* answer;  // nullptr: the scope error
};

TEST_F(ObjectTest, ProtectedAndHiddenNamesAreReachableOnlyFromTheirClasses) {
  const Value sub = class_function("TVisSub", define_vis_sub);
  const Value other = class_function("TVisOther", define_vis_other);
  const Value target = send(sub, "new");
  const ReachCase cases[] = {
      {From::base, "pm", 0, "pm"},       {From::sub, "pm", 0, "pm"},
      {From::other, "pm", 0, nullptr},   {From::outside, "PM", 0, nullptr},
      {From::base, "hm", 0, "hm"},       {From::sub, "hm", 0, nullptr},
      {From::outside, "hm", 0, nullptr},
      {From::base, "pv", 1, "pv"},       {From::sub, "pv", 1, "pv"},
      {From::outside, "pv", 1, nullptr}, {From::outside, "pv", 0, nullptr},  // a member sent as a message
      {From::sub, "pv", 2, "written"},   {From::outside, "pv", 2, nullptr},
      {From::base, "hv", 2, "written"},  {From::sub, "hv", 2, nullptr},
      {From::sub, "hv", 1, nullptr},
      // An exported ACCESS method opens a protected member to reads only.
      {From::outside, "pprop", 1, "<pprop>"}, {From::outside, "pprop", 2, nullptr},
      // A base class reaches a protected method its subclass declares.
      {From::base, "subOnly", 0, "sub only"}, {From::other, "subOnly", 0, nullptr},
  };
  for (const ReachCase& rc : cases) {
    SCOPED_TRACE(std::string(rc.name) + " how " + std::to_string(rc.how) + " from " +
                 std::to_string(static_cast<int>(rc.from)));
    errors().clear();
    Value answer;
    if (rc.from == From::outside) {
      const Value args[] = {target, Value::str(rc.name), Value::integer(rc.how)};
      Call c(args);
      answer = try_reach(c);
    } else {
      // Base's own try runs as TVisBase's method even on a TVisSub receiver.
      const Value caller = rc.from == From::other ? send(other, "new") : target;
      answer = rc.from == From::base ? send_super(caller, "TVisBase", "try", target, rc.name, rc.how)
                                     : send(caller, "try", target, rc.name, rc.how);
    }
    if (rc.answer) {
      EXPECT_EQ(errors().count(), 0u);
      EXPECT_EQ(answer.as_str(), rc.answer);
    } else {
      ASSERT_EQ(errors().count(), 1u);
      EXPECT_EQ(errors().last_gen(), gen::not_exported);
      EXPECT_TRUE(iequals(get(errors().last(), "operation").as_str(), rc.name));
      if (rc.how != 2) {
        EXPECT_TRUE(answer.is_nil());
      }
    }
  }
  // A refused write leaves the member as it was.
  EXPECT_EQ(slot(target, "hv").as_str(), "written");  // the base's write went through
  EXPECT_EQ(slot(target, "pprop").as_str(), "pprop");
}

TEST_F(ObjectTest, ABlockReachesWhatTheRoutineThatMadeItReaches) {
  const Value o = send(class_function("TVisBase", define_vis_base), "new");
  const Value inside = send(o, "makeBlock");
  EXPECT_EQ(eval_with(inside, o).as_str(), "pm");
  EXPECT_EQ(errors().count(), 0u);
  const Value outside = make_block([](Call& c) { return send(c.arg(1), "pm"); });
  eval_with(outside, o);
  EXPECT_EQ(errors().last_gen(), gen::not_exported);
}

// ---- the fall-back ----------------------------------------------------------

constexpr const char* kHowText[] = {"send", "read", "write"};

// Answers every undeclared name except "decline"; notes what reached it in its
// protected member "last".
Value auto_fallback(Call& c, Symbol name, Reach how) {
  const std::string n = upper(symbol_name(name));  // names keep their first spelling
  if (n == "DECLINE") return not_understood(c.self(), name, how, c.args());
  std::string note = std::string(kHowText[static_cast<int>(how)]) + " " + proc_name(0);
  for (const Value& a : c.args()) note += " " + std::to_string(a.deref().as_int());
  put(c.self(), "last", Value::str(note));
  return Value::str("auto:" + n);
}
Value own_fallback(Call&, Symbol name, Reach) { return Value::str("own:" + upper(symbol_name(name))); }
Value answer_declared(Call&) { return Value::str("declared"); }

void define_auto(ClassBuilder& b) {
  b.var("last", attr::protected_var).var("known").method("declared", answer_declared).fallback(auto_fallback);
}
void define_auto_sub(ClassBuilder& b) { b.inherit(class_function("TAuto", define_auto)); }
void define_auto_own(ClassBuilder& b) { b.inherit(class_function("TAuto", define_auto)).fallback(own_fallback); }

TEST_F(ObjectTest, AClassWithAFallBackAnswersNamesItNeverDeclared) {
  const Value o = send(class_function("TAuto", define_auto), "new");
  EXPECT_EQ(send(o, "Colour", 1, 2).as_str(), "auto:COLOUR");
  EXPECT_EQ(slot(o, "last").as_str(), "send TAUTO:COLOUR 1 2");
  EXPECT_EQ(get(o, "Width").as_str(), "auto:WIDTH");
  EXPECT_EQ(slot(o, "last").as_str(), "read TAUTO:WIDTH");
  put(o, "Height", Value::integer(7));
  EXPECT_EQ(slot(o, "last").as_str(), "write TAUTO:HEIGHT 7");
  // Declared names and the built-in messages never reach it.
  EXPECT_EQ(send(o, "declared").as_str(), "declared");
  put(o, "known", Value::integer(3));
  EXPECT_EQ(get(o, "known").as_int(), 3);
  EXPECT_EQ(send(o, "className").as_str(), "TAuto");
  EXPECT_EQ(slot(o, "last").as_str(), "write TAUTO:HEIGHT 7");
  EXPECT_EQ(errors().count(), 0u);
  // A protected member is still refused from outside, not handed to the fall-back.
  get(o, "last");
  EXPECT_EQ(errors().last_gen(), gen::not_exported);
}

TEST_F(ObjectTest, TheFallBackIsInheritedOverriddenAndDeclinesWithTheUsualErrors) {
  const Value sub = send(class_function("TAutoSub", define_auto_sub), "new");
  EXPECT_EQ(send(sub, "Anything").as_str(), "auto:ANYTHING");
  EXPECT_EQ(slot(sub, "last").as_str(), "send TAUTO:ANYTHING");
  const Value own = send(class_function("TAutoOwn", define_auto_own), "new");
  EXPECT_EQ(get(own, "Anything").as_str(), "own:ANYTHING");
  // An ancestor-qualified send reaches the class it names, fall-back included,
  // and the ancestor's name is the ancestor, not a name for the fall-back.
  EXPECT_EQ(send_super(own, "TAuto", "Other").as_str(), "auto:OTHER");
  const Value as_base = get(own, "tauto");
  EXPECT_EQ(send(as_base, "declared").as_str(), "declared");
  EXPECT_EQ(send(as_base, "Third").as_str(), "auto:THIRD");
  EXPECT_EQ(errors().count(), 0u);

  struct Decline {
    Reach how;
    int gen_code;
  };
  for (const Decline d : {Decline{Reach::send, gen::no_method}, Decline{Reach::read, gen::no_member},
                          Decline{Reach::write, gen::no_member}}) {
    errors().clear();
    if (d.how == Reach::send) send(sub, "decline", 5);
    else if (d.how == Reach::read) get(sub, "decline");
    else put(sub, "decline", Value::integer(5));
    ASSERT_EQ(errors().count(), 1u);
    EXPECT_EQ(errors().last_gen(), d.gen_code);
    EXPECT_EQ(get(errors().last(), "operation").as_str(), "decline");
  }
  // Class objects have no fall-back.
  errors().clear();
  send(class_function("TAuto", define_auto), "Anything");
  EXPECT_EQ(errors().last_gen(), gen::no_method);
}

TEST_F(ObjectTest, TwoThreadsCreatingAClassGetOneClassAndOneInitClass) {
  register_test_classes();
  forget_class("TBase");
  g_base_inits = 0;
  Value seen[2];
  testing::run_in_threads(2, [&](int i) { seen[i] = call("TBASE"); });
  EXPECT_TRUE(seen[0].identical(seen[1]));
  EXPECT_EQ(g_base_inits.load(), 1);
}

}  // namespace
}  // namespace cvn
