// Collection over a simulated owner whose "Panels" collection holds keyed
// elements: filling (NIL items skipped, a failing fetch ending the fill
// quietly), the argument checks in their order, lookups by position, key and
// interface, AddItem's cast, the local array kept in step with the control
// when an element is removed or cleared, Destroy, the item class, the blocks
// run through self:Eval, and a property name that is no identifier.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/automation/automation.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/windows/com.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::lib {
namespace {

using windows::ComError;
using windows::ComPtr;
using windows::Variant;

// A simulated COM object with a stored Key. The collection's key lookup compares x:Key exactly, so
// the value given here is what GetItem and DelItem match against.
class Element : public windows::DispatchObject {
 public:
  explicit Element(Value key) { stored("Key", std::move(key)); }
  std::string_view type_name() const override { return "Element"; }
};

// Count, Item(i), Clear and Remove(i), as a control's collection answers them.
class Elements : public windows::DispatchObject {
 public:
  // The handlers capture this and read items at the moment of the call, so an element a test
  // pushes into or pops from items directly is visible to the next Count, Item or Remove.
  Elements() {
    method("Count", [this](auto) { return Variant(Value::integer(static_cast<int64_t>(items.size()))); });
    method("Item", [this](std::span<Variant> a) { return Variant(items.at(index(a))); });
    method("Clear", [this](auto) {
      items.clear();
      return Variant();
    });
    method("Remove", [this](std::span<Variant> a) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(index(a)));
      return Variant();
    });
  }
  std::string_view type_name() const override { return "Elements"; }
  // Public so that tests can change the control's side without going through the collection, for
  // instance to add an element the mirror does not have yet.
  std::vector<ComPtr> items;
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // The cast holds because the tests put nothing but Element objects into items. Another kind of
    // object here would need a type check first.
    for (const ComPtr& e : items) out.push_back(static_cast<Element&>(*e).field("Key").value.as_str());
    return out;
  }

 private:
  // Turns the 1-based COM position into a vector index. With three items, 1 to 3 give 0 to 2,
  // while 0 and 4 raise kBadIndex. A call without an argument counts as 0 and so raises too.
  size_t index(std::span<Variant> a) const {
    const int64_t i = a.empty() ? 0 : a[0].value.as_int();
    if (i < 1 || i > static_cast<int64_t>(items.size())) throw ComError{windows::hresult::kBadIndex, "bad index"};
    return static_cast<size_t>(i - 1);
  }
};

// Fails (or, with `nil`, answers NIL for) the call of `name` after `skip` of them.
void inject(const char* name, int skip = 0, bool nil = false) {
  // With skip 1 and nil true on Item, the first fetch answers normally, the second answers NIL and
  // the later ones answer normally again. Without nil the chosen call raises instead.
  windows::ComFault f;
  f.name = name;
  f.skip = skip;
  f.answer_nil = nil;
  windows::com_inject_fault(f);
}

class Owner : public windows::DispatchObject {
 public:
  // Panels is computed on each read but hands out the same Elements object, so its call log and
  // its items cover the accesses made through any wrapper of it.
  explicit Owner(std::shared_ptr<Elements> e) : elements(std::move(e)) {
    computed("Panels", [this](auto) { return Variant(ComPtr(elements)); });
  }
  std::string_view type_name() const override { return "Owner"; }
  std::shared_ptr<Elements> elements;
};

// TestPanel: an item class whose Init counts its runs; TestCollection: a
// collection whose Eval records each block it runs before running it.
int g_panel_inits = 0;
// Holds the source text of the blocks in the order they were run. It is global because the
// recording method is a plain function, so SetUp has to empty it for each test.
std::vector<std::string> g_evals;

// Replaces the inherited Init, so it must pass the call on to AutomationObject itself; the counter
// then tells how many casts to the item class took place.
Value panel_init(Call& c) {
  ++g_panel_inits;
  send_super(c.self(), "AutomationObject", "Init");
  return c.self();
}
void define_test_panel(ClassBuilder& b) {
  b.inherit("AutomationObject");
  b.method("Init", panel_init);
}
// The first argument is the block and the rest are handed to it, so the second argument of Eval
// becomes the block's oSelf. The text is recorded before the run, which keeps a block in the list
// even if it raises.
Value recording_eval(Call& c) {
  const Value block = c.arg(1);
  const Value text = call("VAR2CHAR", block);
  g_evals.push_back(text.is_str() ? text.as_str() : "?");
  return eval(block, c.args().subspan(1));
}
// Overrides Eval alone. Whatever the inherited methods run through self:Eval passes through the
// recorder, while a block evaluated in another way would leave no trace in g_evals.
void define_test_collection(ClassBuilder& b) {
  b.inherit("Collection");
  b.method("Eval", recording_eval);
}

class CollectionTest : public testing::RuntimeTest {
 protected:
  // The live counts are recorded last, so that what attach and the class definition create belongs
  // to the starting level and does not count as created by the test body.
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(attach(), 1);
    windows::reset_com();
    panel_class = class_function("TestPanel", define_test_panel);
    forget_after({"TestPanel", "TestCollection"});
    // The counter and the list are globals that outlive a fixture, so without this reset a test
    // would start with the casts and blocks of the one before it.
    g_panel_inits = 0;
    g_evals.clear();
    record_live_counts();
  }
  // The owner wrapper is let go first, while the simulated COM layer behind it is still set up.
  // The remaining steps then undo SetUp from the inside out.
  void TearDown() override {
    owner = Value();
    windows::reset_com();
    detach();
    RuntimeTest::TearDown();
  }
  // An owner wrapper whose Panels hold elements keyed by `keys`.
  Value make_owner(std::vector<std::string> keys) {
    // Each call replaces both fixture members. A collection built earlier keeps working on its own
    // owner, but elements then refers to the new control's items.
    elements = std::make_shared<Elements>();
    for (const std::string& k : keys) elements->items.push_back(std::make_shared<Element>(Value::str(k)));
    owner = automation::wrap_object(std::make_shared<Owner>(elements), Value());
    return owner;
  }
  // The length of the vector is the number of arguments New receives, so a one-element vector
  // really is a call with one argument, which the argument count test relies on.
  Value collection(std::vector<Value> args) {
    return send(call_function("COLLECTION", {}), "New", std::span<const Value>(args));
  }
  Value standard(std::vector<std::string> keys) {
    return collection({make_owner(std::move(keys)), Value::str("Panels"), panel_class});
  }
  // Reads the mirror through NumItems and GetItem from position 1 upwards, not from the Items
  // array, so it also exercises those methods. A key that is not a string shows as "?" instead of
  // stopping the test.
  static std::vector<std::string> keys_of(const Value& c) {
    std::vector<std::string> out;
    const int64_t n = send(c, "NumItems").as_int();
    for (int64_t i = 1; i <= n; ++i) {
      const Value k = get(send(c, "GetItem", i), "Key");
      out.push_back(k.is_str() ? k.as_str() : "?");
    }
    return out;
  }
  // The error's operation, genCode and args as one text ("COLLECTION:INIT 3 {X,NIL}").
  std::string error_text(size_t i) {
    // The position is 0-based, in the order the errors were reported. Callers check the error
    // count first, because at() has nothing to give beyond the end.
    const Value e = errors().errors().at(i);
    return get(e, "operation").as_str() + " " + std::to_string(get(e, "genCode").as_int()) + " " +
           call("VAR2CHAR", get(e, "args")).as_str();
  }
  Value panel_class, owner;
  std::shared_ptr<Elements> elements;
};

TEST_F(CollectionTest, FillsFromTheControlCastingEveryItem) {
  const Value c = standard({"a", "b", "c"});
  ASSERT_TRUE(c.is_object());
  // The order counts here: the mirror must list the elements in the order of the control's
  // positions.
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(g_panel_inits, 3) << "DynamicCast runs the item class's Init";
  const Value first = send(c, "GetItem", 1);
  EXPECT_TRUE(is_derived_from(first, panel_class));
  EXPECT_TRUE(get(first, "Owner").is_object()) << "the Panels wrapper";
  EXPECT_TRUE(get(c, "Owner").identical(owner));
  EXPECT_EQ(get(c, "Property").as_str(), "Panels");
  EXPECT_TRUE(get(c, "ItemClass").identical(panel_class));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CollectionTest, WithoutFillTheControlIsNeverAsked) {
  make_owner({"a", "b"});
  // The fourth argument switches the fill off. An empty call log then shows that not even Count
  // was asked, which a check of NumItems alone would not tell.
  const Value c = collection({owner, Value::str("Panels"), panel_class, Value::logical(false)});
  EXPECT_EQ(send(c, "NumItems").as_int(), 0);
  EXPECT_TRUE(elements->calls().empty());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CollectionTest, ANilItemIsSkippedAndAFailingFetchEndsTheFillQuietly) {
  // The second Item call answers NIL, so b is left out. The mirror holds a, c and d at positions 1
  // to 3 while the control still has four elements.
  inject("Item", 1, true);
  Value c = standard({"a", "b", "c", "d"});
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "c", "d"})) << "the items after it move up";
  // The first fault must be gone before the next one is set, otherwise the second fill could be
  // shaped by both.
  windows::com_clear_faults();
  // Taken before the failing fill, because the raised COM error replaces the current error block
  // while it is handled; comparing identity afterwards shows that the very same object was put
  // back.
  const Value before = error_block();
  // Items 1 and 2 are fetched and the third call raises, so c, d and e stay out even though only
  // the fetch of c failed.
  inject("Item", 2);
  c = standard({"a", "b", "c", "d", "e"});
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(errors().count(), 0u) << "no report";
  EXPECT_TRUE(error_block().identical(before)) << "the previous error block is back";
}

TEST_F(CollectionTest, InitChecksItsArgumentsInOrderAndGoesOn) {
  make_owner({"a"});
  struct Case {
    std::vector<Value> args;
    std::vector<std::string> errors;
  };
  // The reports accumulate because Init continues after each one. With the owner alone there are
  // three: the argument count (3), the property name that is NIL (2) and the item class that is
  // NIL (2). An unknown class name gives 1 and not 2, since its type is right.
  const Case cases[] = {
      {{owner}, {"COLLECTION:INIT 3 {{AutomationObject}, NIL}", "COLLECTION:INIT 2 {NIL}", "COLLECTION:SETITEMCLASS 2 {NIL}"}},
      {{owner, Value::str("Panels")}, {"COLLECTION:SETITEMCLASS 2 {NIL}"}},
      {{Value::integer(5), Value::str("Panels"), panel_class}, {"COLLECTION:INIT 2 {5}"}},
      {{owner, Value::integer(7), panel_class}, {"COLLECTION:INIT 2 {7}"}},
      {{owner, Value::str("Panels"), Value::integer(1)}, {"COLLECTION:SETITEMCLASS 2 {1}"}},
      {{owner, Value::str("Panels"), Value::str("NoSuchClass")}, {"COLLECTION:SETITEMCLASS 1 {NoSuchClass}"}},
      {{owner, Value::str("Panels"), panel_class, Value::str("yes")}, {"COLLECTION:INIT 2 {yes}"}},
  };
  for (const Case& k : cases) {
    errors().clear();
    const Value c = collection(k.args);
    SCOPED_TRACE(call("VAR2CHAR", Value::array(k.args)).as_str());
    // Asserted and not just expected, because the loop below indexes the reported errors by the
    // number of wanted ones.
    ASSERT_EQ(errors().count(), k.errors.size());
    for (size_t i = 0; i < k.errors.size(); ++i) EXPECT_EQ(error_text(i), k.errors[i]) << i;
    EXPECT_TRUE(c.is_object()) << "Init went on and answered self";
  }
  // The count error's array is the two declared parameters: {oOwner, NIL}.
  errors().clear();
  collection({owner});
  const Value args = get(errors().errors().at(0), "args");
  // The array has two entries although one argument was passed: the parameter that was not given
  // is filled in as NIL. The size is asserted before the entries are read.
  ASSERT_EQ(args.as_array()->items.size(), 2u);
  EXPECT_TRUE(args.as_array()->items[0].identical(owner));
  EXPECT_TRUE(args.as_array()->items[1].is_nil());
}

TEST_F(CollectionTest, APropertyNameThatIsNoIdentifierRaisesAndRunsNothing) {
  make_owner({"a", "b"});
  // The names fail in different places: a call and a comma after a valid start, a space, a leading
  // digit, no characters at all, and a closing brace. The name becomes part of the text of a code
  // block, so the first one would otherwise run Clear on the control.
  for (const char* name : {"Panels:CallMethod('Clear'),", "Pan els", "1Panels", "", "Panels}"}) {
    errors().clear();
    // The call log is emptied for each name, so that the check below judges this name alone.
    elements->clear_calls();
    const Value c = collection({owner, Value::str(name), panel_class});
    ASSERT_EQ(errors().count(), 1u) << name;
    EXPECT_EQ(error_text(0), std::string("COLLECTION:INIT 1 {") + name + "}");
    EXPECT_EQ(send(c, "NumItems").as_int(), 0) << name;
    EXPECT_TRUE(elements->calls().empty()) << name << ": nothing reached the control";
    EXPECT_EQ(elements->items.size(), 2u);
  }
  // An underscore may lead, digits may follow, and case does not matter. The owner has no property
  // _x1, yet nothing is reported, because a failing access during the fill is quiet; the check is
  // about the form of the name and not about its existence.
  for (const char* name : {"Panels", "_x1", "panels"}) {
    errors().clear();
    collection({owner, Value::str(name), panel_class});
    EXPECT_EQ(errors().count(), 0u) << name;
  }
}

TEST_F(CollectionTest, GetItemAndFindItemByPositionKeyAndInterface) {
  // The keys are prefixes of one another and "ab" occurs twice, so a comparison that stops at the
  // shorter string, or a search from the end, would return the wrong item.
  const Value c = standard({"ab", "abc", "a", "ab"});
  EXPECT_EQ(get(send(c, "GetItem", 2), "Key").as_str(), "abc");
  EXPECT_TRUE(send(c, "GetItem", 5).is_nil());
  EXPECT_TRUE(send(c, "GetItem", "ab").identical(send(c, "GetItem", 1))) << "the first with that key";
  EXPECT_TRUE(send(c, "GetItem", "b").is_nil());
  EXPECT_TRUE(send(c, "GetItem", "abcd").is_nil()) << "a longer key does not match";
  EXPECT_TRUE(send(c, "GetItem", "AB").is_nil()) << "exactly";
  EXPECT_TRUE(send(c, "GetItem", 0).is_nil());
  EXPECT_TRUE(send(c, "GetItem", -1).is_nil());
  // A fresh wrapper of the third element has the mirrored item's interface.
  const Value fresh = automation::wrap_object(elements->items[2], Value());
  // elements->items[2] is the element at position 3. The lookup must answer the mirrored object
  // and not the fresh wrapper, although both hold the same interface.
  const Value found = send(c, "FindItem", get(fresh, "Interface"));
  EXPECT_TRUE(found.identical(send(c, "GetItem", 3)));
  EXPECT_FALSE(found.identical(fresh));
  EXPECT_TRUE(send(c, "FindItem", "abc").identical(send(c, "GetItem", 2)));
  EXPECT_TRUE(send(c, "FindItem", 999999).is_nil());
  EXPECT_EQ(errors().count(), 0u);
  // Other types: the type error with the argument, then NIL.
  struct Bad {
    const char* method;
    Value arg;
  };
  // A logical and NIL for GetItem, NIL and an array for FindItem: each must end in a type error of
  // its own, so the errors are cleared before every call.
  const Bad bad[] = {{"GetItem", Value::logical(true)}, {"GetItem", Value()}, {"FindItem", Value()},
                     {"FindItem", Value::array(std::vector<Value>{})}};
  for (const Bad& b : bad) {
    errors().clear();
    EXPECT_TRUE(send(c, b.method, b.arg).is_nil()) << b.method;
    ASSERT_EQ(errors().count(), 1u) << b.method;
    EXPECT_EQ(errors().last_gen(), 2);
    EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "BASE");
  }
}

// FindItem by interface answers the first item holding it however the items
// changed since the last lookup: through the collection's own methods, or
// behind its back in the Items array.
TEST_F(CollectionTest, FindItemByInterfaceFollowsTheItemsAsTheyChange) {
  const Value c = standard({"a", "b", "c", "d"});
  // Added after the fill, so the control has five elements and the mirror four. Its wrapper,
  // wrappers[4], is what the second step adds to the collection.
  elements->items.push_back(std::make_shared<Element>(Value::str("e")));
  std::vector<Value> wrappers;  // keep each element's interface alive
  for (const ComPtr& e : elements->items) wrappers.push_back(automation::wrap_object(e, Value()));
  // Fetches the array again on each use, because some steps put a different array into the Items
  // slot. A reference kept from before such a step would point at the old array.
  const auto items = [&]() -> std::vector<Value>& { return slot(c, "Items").as_array()->items; };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on one another, so their order matters. The mirror goes from a b c d to a b c
  // d e, b c d e, b c d e b, a c d e b, then reversed to b e d c a; after that e at position 2 is
  // destroyed, and at last the array is empty.
  const Step steps[] = {
      {"as filled", [] {}},
      {"an item added", [&] { send(c, "AddItem", wrappers[4]); }},
      {"the first item deleted", [&] { send(c, "DelItem", 1); }},
      {"an item appended again", [&] { items().push_back(items()[0]); }},
      {"an item replaced in place", [&] { items()[0] = wrappers[0]; }},
      {"a new array", [&] { slot(c, "Items") = Value::array(std::vector<Value>(items().rbegin(), items().rend())); }},
      {"an item destroyed", [&] { send(items()[1], "Destroy"); }},
      {"a cleared collection", [&] { send(c, "Clear"); }},
  };
  for (const Step& step : steps) {
    step.change();
    // 0 is what a destroyed item reports as its interface, so it finds that item after the
    // destroying step and nothing before. 999999 stands for an interface that no item holds.
    std::vector<Value> wanted{Value::integer(0), Value::integer(999999)};
    for (const Value& w : wrappers) wanted.push_back(get(w, "Interface"));
    for (const Value& x : wanted) {
      // The first position whose item holds x, read item by item.
      Value expected;
      // A plain scan serves as the yardstick. With b in the array twice it settles on the earlier
      // position, and with no match expected stays NIL.
      for (const Value& item : items())
        if (get(item, "Interface").as_num() == x.as_num()) {
          expected = item;
          break;
        }
      // Twice: the second lookup meets an index already built.
      for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(send(c, "FindItem", x).identical(expected)) << step.what << ", interface " << x.as_int();
    }
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CollectionTest, AddItemAnswersTheCastObject) {
  const Value c = standard({"a"});
  // AddItem appends to the mirror and does not create anything in the control, so the test adds
  // the element to the control itself.
  elements->items.push_back(std::make_shared<Element>(Value::str("n")));
  const Value plain = automation::wrap_object(elements->items.back(), Value());
  const Value added = send(c, "AddItem", plain);
  ASSERT_TRUE(added.is_object());
  EXPECT_FALSE(added.identical(plain));
  EXPECT_TRUE(is_derived_from(added, panel_class));
  // The cast makes a new object around the same interface, which is why identity differs above
  // while the interface is equal.
  EXPECT_EQ(get(added, "Interface").as_int(), get(plain, "Interface").as_int());
  EXPECT_TRUE(send(c, "GetItem", 2).identical(added));
  // An item of the class already is stored as it is.
  const Value again = send(c, "AddItem", added);
  // No second cast takes place. The same object now stands at positions 2 and 3, so duplicates are
  // accepted and the count becomes 3.
  EXPECT_TRUE(again.identical(added));
  EXPECT_EQ(send(c, "NumItems").as_int(), 3);
  // Not an object: the type error, NIL, nothing added.
  EXPECT_TRUE(send(c, "AddItem", 5).is_nil());
  EXPECT_EQ(errors().last_gen(), 2);
  // A call without an argument is treated like one with a wrong type: NIL is answered and the
  // count stays at 3.
  EXPECT_TRUE(send(c, "AddItem").is_nil());
  EXPECT_EQ(send(c, "NumItems").as_int(), 3);
}

TEST_F(CollectionTest, DelItemByPositionAndKey) {
  Value c = standard({"a", "b", "c"});
  // Removing position 2 must take b out of both the mirror and the control, so both are compared
  // here and after the later removals.
  EXPECT_TRUE(send(c, "DelItem", 2).as_log());
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(elements->names(), (std::vector<std::string>{"a", "c"}));
  // Beyond the local count the control is asked all the same; its error
  // reaches the error block and, when that returns, nothing changes.
  EXPECT_FALSE(send(c, "DelItem", 5).as_log());
  EXPECT_EQ(errors().count(), 1u);
  // The control's own COM error code must survive into the error block, not a code made up by the
  // collection.
  EXPECT_EQ(get(errors().last(), "osCode").as_int(), windows::hresult::kBadIndex);
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(send(c, "DelItem", "c").as_log());
  EXPECT_EQ(elements->names(), (std::vector<std::string>{"a"}));
  errors().clear();
  EXPECT_FALSE(send(c, "DelItem", "zz").as_log()) << "no item bears that key";
  EXPECT_EQ(elements->names(), (std::vector<std::string>{"a"}));
  // An unknown key is an ordinary outcome: the answer is false and nothing is reported, unlike the
  // logical argument below, which is a type error.
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_FALSE(send(c, "DelItem", Value::logical(true)).as_log());
  EXPECT_EQ(errors().last_gen(), 2);
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a"}));
}

TEST_F(CollectionTest, RemovingKeepsTheMirrorAndTheControlInStep) {
  // The fill skipped b: position 2 of the mirror is element 3 of the control.
  inject("Item", 1, true);
  const Value c = standard({"a", "b", "c", "d"});
  windows::com_clear_faults();
  ASSERT_EQ(keys_of(c), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_TRUE(send(c, "DelItem", 2).as_log());
  // Position 2 of the mirror is c, which is element 3 of the control. Passing the mirror's
  // position straight to Remove would take out b, so the position has to be found anew from the
  // item itself.
  EXPECT_EQ(elements->names(), (std::vector<std::string>{"a", "b", "d"})) << "c went, not b";
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "d"}));
  // A Remove that fails leaves both as they were.
  inject("Remove");
  EXPECT_FALSE(send(c, "DelItem", 1).as_log());
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(elements->names(), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a", "d"}));
  // An element the control no longer holds leaves the mirror alone.
  elements->items.pop_back();
  // The control has lost d on its own and now holds a and b. DelItem still answers true and drops
  // d from the mirror, and it must not remove some other element in its place.
  EXPECT_TRUE(send(c, "DelItem", "d").as_log());
  EXPECT_EQ(elements->names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"a"}));
}

TEST_F(CollectionTest, ClearAndDestroy) {
  Value c = standard({"a", "b"});
  // Held here so that its interface can still be read after the mirror has dropped it.
  const Value item = send(c, "GetItem", 1);
  EXPECT_TRUE(send(c, "Clear").as_log());
  EXPECT_EQ(send(c, "NumItems").as_int(), 0);
  EXPECT_TRUE(elements->items.empty());
  EXPECT_NE(get(item, "Interface").as_int(), 0) << "dropped items are not destroyed";
  // A Clear that fails keeps the mirror in step with the control.
  c = standard({"a", "b"});
  inject("Clear");
  // The answer is true even though the control raised. The block calls the control's Clear first
  // and empties Items after it, so an error in the call leaves the two mirrored items in place.
  EXPECT_TRUE(send(c, "Clear").as_log());
  EXPECT_EQ(errors().count(), 1u);
  EXPECT_EQ(send(c, "NumItems").as_int(), 2);
  // Destroy sends Destroy to every item and leaves the control's items.
  const Value a = send(c, "GetItem", 1), b = send(c, "GetItem", 2);
  EXPECT_TRUE(send(c, "Destroy").identical(c));
  EXPECT_EQ(send(c, "NumItems").as_int(), 0);
  EXPECT_EQ(get(a, "Interface").as_int(), 0);
  EXPECT_EQ(get(b, "Interface").as_int(), 0);
  EXPECT_EQ(elements->items.size(), 2u);
  // Still usable.
  EXPECT_TRUE(send(c, "AddItem", automation::wrap_object(elements->items[0], Value())).is_object());
  EXPECT_EQ(send(c, "NumItems").as_int(), 1);
}

TEST_F(CollectionTest, TheItemClassCastsWhatIsNotOfIt) {
  make_owner({"a", "b"});
  // An empty class name is accepted without an error and leaves ItemClass NIL, so the fill stores
  // plain wrappers.
  const Value c = collection({owner, Value::str("Panels"), Value::str(""), Value::logical(true)});
  EXPECT_TRUE(get(c, "ItemClass").is_nil());
  EXPECT_FALSE(is_derived_from(send(c, "GetItem", 1), panel_class)) << "no class: no cast";
  put(c, "ItemClass", Value::str("TestPanel"));
  EXPECT_TRUE(get(c, "ItemClass").identical(panel_class)) << "a name becomes its class object";
  EXPECT_TRUE(is_derived_from(send(c, "GetItem", 1), panel_class));
  // Two runs of Init although just item 1 was fetched: both mirrored items have been cast.
  EXPECT_EQ(g_panel_inits, 2);
  // "" leaves the class but still casts what is not of it.
  send(c, "AddItem", automation::wrap_object(elements->items[1], Value()));
  // AddItem has already cast its argument, so the last entry is swapped for a plain wrapper to
  // have something that is not of the class when "" is assigned.
  slot(c, "Items").as_array()->items.back() = automation::wrap_object(elements->items[1], Value());
  put(c, "ItemClass", Value::str(""));
  EXPECT_TRUE(get(c, "ItemClass").identical(panel_class));
  EXPECT_TRUE(is_derived_from(send(c, "GetItem", 3), panel_class));
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(CollectionTest, EveryBlockRunsThroughSelfEval) {
  const Value cls = class_function("TestCollection", define_test_collection);
  make_owner({"a", "b", "c"});
  // The fill already runs during New, so the recorder has entries before any method is called
  // here. The first is the Count block that opens the fill.
  const Value c = send(cls, "New", owner, "Panels", panel_class);
  ASSERT_FALSE(g_evals.empty());
  EXPECT_EQ(g_evals[0], "{|oSelf| oSelf:Owner:Panels:CallMethod('Count')}");
  EXPECT_EQ(send(c, "NumItems").as_int(), 3);
  send(c, "GetItem", 1);
  send(c, "FindItem", "a");
  send(c, "FindItem", 1);
  send(c, "AddItem", automation::wrap_object(elements->items[0], Value()));
  send(c, "DelItem", 2);
  send(c, "Clear");
  // The blocks that the calls above are expected to have run, compared letter by letter. The
  // property name Panels is part of the text, and so a change of spacing or parameter names in the
  // library shows up here.
  const char* texts[] = {
      "{|oSelf| Len(oSelf:Items)}",
      "{|oSelf| oSelf:Owner:Panels:CallMethod('Count')}",
      "{|oSelf| oSelf:Owner:Panels:CallMethod('Clear'), oSelf:Items:={}}",
      "{|oSelf,nItem| IIF(nItem<=Len(oSelf:Items), oSelf:Items[nItem],NIL)}",
      "{|oSelf,xItem| oSelf:Owner:Panels:CallMethod('Item',xItem)}",
      "{|oSelf,xItem| AScan(oSelf:Items, {|x| x:Key == xItem})}",
      "{|oSelf,xItem| AScan(oSelf:Items, {|x| x:Interface == xItem})}",
      "{|oSelf,oItem| AAdd(oSelf:Items, oItem)}",
      "{|oSelf,nItem| IIF(nItem<=Len(oSelf:Items), ARemove(oSelf:Items,nItem),)}",
      "{|oSelf,xItem| oSelf:Owner:Panels:CallMethod('Remove',xItem)}",
  };
  // Looks for the presence of each text, not for its place or how often it ran.
  for (const char* t : texts) EXPECT_NE(std::find(g_evals.begin(), g_evals.end(), t), g_evals.end()) << t;
  EXPECT_EQ(send(c, "NumItems").as_int(), 0);
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn::lib
