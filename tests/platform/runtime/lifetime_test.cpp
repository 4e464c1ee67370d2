// Object lifetime: garbage cycles collected, live values kept, long chains freed
// without recursion, live counts and clear_slots.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

using testing::ev;
using testing::RuntimeTest;

class LifetimeTest : public RuntimeTest {
 protected:
  static int64_t live(const std::string& what) { return live_counts()[what]; }
};

// A part of a tree: a parent, children, an owner and a callback, as the GUI's
// parts have them.
Value part_destroy(Call& c) {
  clear_slots(c.self());
  return c.self();
}

void define_part(ClassBuilder& b) {
  b.var("parent").var("children").var("owner").var("onClick").var("caption").method("destroy", part_destroy);
}

Value part_class() { return class_function("LifePart", define_part); }

Value new_part(const Value& parent) {
  Value p = instantiate(part_class());
  put(p, "children", Value::array());
  put(p, "caption", Value::str("part"));
  if (parent.is_object()) {
    put(p, "parent", parent);
    put(p, "owner", parent);
    get(parent, "children").as_array()->items.push_back(p);
  }
  return p;
}

// A C++ block that answers the value it was made with.
Value holder_block(Value held) {
  return make_block([](Call& c) { return c.captured()[0]; }, "{|| held}", {std::move(held)});
}

TEST_F(LifetimeTest, GarbageCyclesOfEveryKindAreCollected) {
  struct Case {
    const char* name;
    std::function<void()> make;  // builds a cycle and drops every outside reference
  };
  const Case cases[] = {
      {"an array holding itself",
       [] {
         Value a = Value::array();
         a.as_array()->items.push_back(a);
       }},
      {"two arrays holding each other",
       [] {
         Value a = Value::array(), b = Value::array({a});
         a.as_array()->items.push_back(b);
       }},
      {"an object holding itself",
       [] {
         Value p = new_part(Value());
         put(p, "owner", p);
       }},
      {"a C++ block capturing the object that holds it",
       [] {
         Value p = new_part(Value());
         put(p, "onClick", holder_block(p));
       }},
      {"a macro block capturing a parameter that holds it",
       [] { eval_with(compile_block("{|x| x := {|| x}, x}")); }},
      {"an object holding its own ancestor view",
       [] {
         Value p = new_part(Value());
         put(p, "owner", get(p, "LifePart"));
       }},
      {"a reference to an element of its own array",
       [] {
         Value a = Value::array({Value()});
         a.as_array()->items[0] = ref_to_element(a, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = live_counts();
    c.make();
    EXPECT_FALSE(testing::live_growth(before, live_counts()).empty()) << "the cycle is not alive before";
    EXPECT_GT(collect_cycles(), 0u);
    EXPECT_EQ(testing::live_growth(before, live_counts()), std::vector<std::string>{});
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(LifetimeTest, ACycleHeldFromOutsideSurvivesIntact) {
  // Held from a C++ value, from a PUBLIC variable and from a garbage cycle that
  // also reaches it: in every case it stays whole.
  Value kept = new_part(Value());
  Value child = new_part(kept);
  put(kept, "onClick", holder_block(child));
  ev("keptByName := {1, 2}");
  ev("AAdd(keptByName, keptByName)");
  {
    Value garbage = Value::array({kept});
    garbage.as_array()->items.push_back(garbage);
  }
  const int64_t parts = live("LifePart");
  collect_cycles();
  EXPECT_EQ(live("LifePart"), parts);
  EXPECT_TRUE(get(child, "parent").identical(kept));
  EXPECT_TRUE(eval_with(get(kept, "onClick")).identical(child));
  EXPECT_TRUE(get(kept, "children").as_array()->items.at(0).identical(child));
  EXPECT_EQ(get(child, "caption").as_str(), "part");
  EXPECT_EQ(ev("Len(keptByName)").as_int(), 3);
  EXPECT_TRUE(ev("keptByName[3] == keptByName").as_log());
  EXPECT_EQ(ev("keptByName[3][2]").as_int(), 2);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(LifetimeTest, ATreeWithCallbacksDroppedWithoutDestroyLeavesNothing) {
  {
    Value root = new_part(Value());
    for (int i = 0; i < 5; ++i) {
      Value child = new_part(root);
      for (int j = 0; j < 3; ++j) {
        Value leaf = new_part(child);
        // Callbacks that capture their part: a C++ block and a macro block.
        put(leaf, "onClick", holder_block(leaf));
        put(child, "onClick", eval_with(compile_block("{|p| {|| p:caption}}"), leaf));
      }
    }
    EXPECT_EQ(live("LifePart"), 1 + 5 + 5 * 3);
  }
  collect_cycles();
  EXPECT_EQ(live("LifePart"), 0);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(LifetimeTest, DestroyThroughClearSlotsFreesATreeWithoutACollection) {
  Value root = new_part(Value());
  Value child = new_part(root);
  put(child, "onClick", holder_block(child));
  put(child, "caption", Value::str("kept"));
  send(child, "destroy");
  for (const char* member : {"parent", "owner", "onClick", "children"}) EXPECT_TRUE(get(child, member).is_nil()) << member;
  EXPECT_EQ(get(child, "caption").as_str(), "kept");  // plain data stays
  send(root, "destroy");
  root = Value();
  EXPECT_EQ(live("LifePart"), 1);  // freed at once: no cycle was left
  child = Value();
  EXPECT_EQ(live("LifePart"), 0);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(LifetimeTest, AssignmentHoldsWhatItTakesAndDropsWhatItHeld) {
  Value part = new_part(Value());
  const Value& same = part;
  part = same;  // itself
  EXPECT_EQ(live("LifePart"), 1);
  Value copy = part;
  copy = part;  // what it holds already
  part = Value();
  EXPECT_EQ(live("LifePart"), 1);
  Value list = Value::array({copy});
  copy = Value();
  list = list.as_array()->items[0];  // a thing that only the old value held
  ASSERT_TRUE(list.is_object());
  EXPECT_EQ(live("LifePart"), 1);
  list = Value::integer(1);
  EXPECT_EQ(live("LifePart"), 0);
  EXPECT_EQ(errors().count(), 0u);
}

constexpr int kLinks = 1000000;

TEST_F(LifetimeTest, AMillionLinkChainOfEachKindFreesWithoutRecursion) {
  struct Case {
    const char* name;
    const char* counted;
    std::function<Value(Value)> link;  // a new link holding the chain so far
  };
  const Case cases[] = {
      {"arrays", "(arrays)", [](Value next) { return Value::array({std::move(next)}); }},
      {"blocks", "(blocks)", [](Value next) { return holder_block(std::move(next)); }},
      {"objects", "LifePart",
       [](Value next) {
         Value p = instantiate(part_class());
         put(p, "parent", std::move(next));
         return p;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = live(c.counted);
    Value chain;
    for (int i = 0; i < kLinks; ++i) chain = c.link(std::move(chain));
    EXPECT_EQ(live(c.counted), before + kLinks);
    chain = Value();
    EXPECT_EQ(live(c.counted), before);
  }
}

TEST_F(LifetimeTest, AMillionLinkRingIsCollectedWithoutRecursion) {
  {
    Value first = Value::array();
    Value chain = first;
    for (int i = 1; i < kLinks; ++i) chain = Value::array({std::move(chain)});
    first.as_array()->items.push_back(chain);  // closes the ring
  }
  EXPECT_EQ(live("(arrays)"), kLinks);
  EXPECT_EQ(collect_cycles(), static_cast<size_t>(kLinks));
  EXPECT_EQ(live("(arrays)"), 0);
}

TEST_F(LifetimeTest, EnoughDroppedCyclesAreCollectedAtTheNextCall) {
  const Value nothing = make_block([](Call&) { return Value(); });
  // Each dropped self-holding array is a possible root; far more than the
  // smallest collection bar makes a collection due.
  for (int i = 0; i < 50000; ++i) {
    Value a = Value::array();
    a.as_array()->items.push_back(a);
  }
  EXPECT_EQ(live("(arrays)"), 50000);
  EXPECT_TRUE(g_collection_due.load());
  eval(nothing, {});  // a routine entry
  EXPECT_EQ(live("(arrays)"), 0);
  EXPECT_FALSE(g_collection_due.load());
}

TEST(LiveGrowth, NamesWhatGrewOnly) {
  const std::map<std::string, int64_t> before = {{"(arrays)", 3}, {"Part", 2}, {"Gone", 1}};
  const std::map<std::string, int64_t> after = {{"(arrays)", 3}, {"Part", 5}, {"New", 1}, {"Gone", 0}};
  EXPECT_EQ(testing::live_growth(before, after), (std::vector<std::string>{"New 0 -> 1", "Part 2 -> 5"}));
  EXPECT_EQ(testing::live_growth(after, after), std::vector<std::string>{});
}

}  // namespace
}  // namespace cvn
