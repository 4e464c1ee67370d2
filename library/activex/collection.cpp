// Collection: ten blocks, each run as self:Eval(block, self[, arg]). Six are
// the same for every collection; the four that reach the owner's collection
// property send its name as a message, built without compiling any text, so
// no name a caller passes can become code. Removing and clearing keep the
// local array in step with the control: an element is removed at its own
// index in the control, and the array changes only when the control did.
#include "library/activex/collection.h"

#include <cctype>
#include <string>
#include <unordered_map>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"

namespace cvn::lib::activex {

namespace {

CollectionState g_state;

std::vector<Value>* items_of(const Value& self) {
  ArrayData* a = slot(self, msg::Items).as_array();
  return a ? &a->items : nullptr;
}

// A 1-based position inside the array; 0 for anything else.
size_t position(const Value& n, size_t count) {
  if (!n.is_num()) return 0;
  const double d = n.as_num();
  if (!(d >= 1) || d >= static_cast<double>(count) + 1) return 0;
  return static_cast<size_t>(d);
}

// --- the six shared blocks ---------------------------------------------------

Value count_items(Call& c) {
  auto* items = items_of(c.arg(1));
  return Value::integer(items ? static_cast<int64_t>(items->size()) : 0);
}

Value item_at(Call& c) {
  auto* items = items_of(c.arg(1));
  const size_t at = items ? position(c.arg(2), items->size()) : 0;
  return at ? (*items)[at - 1] : Value();
}

// The first position whose item's member equals the value exactly; 0 for none.
template <const Name& Member>
Value scan_items(Call& c) {
  auto* items = items_of(c.arg(1));
  const Value wanted = c.arg(2);
  if (!items) return Value::integer(0);
  const std::vector<Value> copy = *items;  // a member read may run code
  for (size_t i = 0; i < copy.size(); ++i) {
    const Value v = get(copy[i], Member);
    if (v.type() == wanted.type() && values_equal(v, wanted, true)) return Value::integer(static_cast<int64_t>(i + 1));
  }
  return Value::integer(0);
}

// Where each Interface number first stands among a collection's items, so
// that an event's object is found without reading every item. The index
// follows the Items array it was built from by identity: items appended since
// are taken in at the next lookup; another array, fewer items or a found item
// that is not the one taken in at its place make it start again. A miss, or
// anything it cannot vouch for, is answered by the scan itself.
struct InterfaceIndex final : NativeState {
  const ArrayData* array = nullptr;
  std::vector<const HeapObj*> taken;  // the items taken in, in order
  std::unordered_map<double, size_t> first;
  bool busy = false;   // taking items in (a member read may run code)
  bool stale = false;  // reset while busy

  void reset() {
    if (busy) stale = true;
    array = nullptr;
    taken.clear();
    first.clear();
  }
};

void reset_index(const Value& self) {
  if (auto* index = native_state<InterfaceIndex>(self)) index->reset();
}

// Takes in the items appended since the last lookup; false when the index
// cannot stand for the array (an item without an Interface member, or the
// collection changed meanwhile).
bool take_in(InterfaceIndex& index, const Value& self) {
  ArrayData* a = slot(self, msg::Items).as_array();
  if (!a) return false;
  if (index.array != a || a->items.size() < index.taken.size()) {
    index.reset();
    index.array = a;
  }
  if (a->items.size() == index.taken.size()) return true;
  const std::vector<Value> tail(a->items.begin() + static_cast<std::ptrdiff_t>(index.taken.size()), a->items.end());
  index.busy = true;
  index.stale = false;
  bool whole = true;
  for (const Value& item : tail) {
    if (!item.is_object() || !is_member_var(item, msg::Interface)) {
      whole = false;
      break;
    }
    const Value v = get(item, msg::Interface);
    if (index.stale) break;
    if (v.is_num()) index.first.try_emplace(v.as_num(), index.taken.size());
    index.taken.push_back(item.heap_ptr());
  }
  index.busy = false;
  if (!whole || index.stale) {
    index.reset();
    return false;
  }
  return true;
}

// FindInterfaceBlock: the index's answer once the item at its place still
// holds that Interface; the scan otherwise.
Value find_interface(Call& c) {
  const Value self = c.arg(1), wanted = c.arg(2);
  auto* index = native_state<InterfaceIndex>(self);
  if (!index || index->busy || !wanted.is_num() || !take_in(*index, self)) return scan_items<msg::Interface>(c);
  const auto hit = index->first.find(wanted.as_num());
  if (hit == index->first.end()) return scan_items<msg::Interface>(c);
  const size_t at = hit->second;
  auto* items = items_of(self);
  if (items && at < items->size() && (*items)[at].heap_ptr() == index->taken[at]) {
    const Value item = (*items)[at];
    const Value v = get(item, msg::Interface);
    if (v.is_num() && v.as_num() == wanted.as_num()) return Value::integer(static_cast<int64_t>(at + 1));
  }
  index->reset();
  return scan_items<msg::Interface>(c);
}

Value append_item(Call& c) {
  Value& items = slot(c.arg(1), msg::Items);
  if (!items.is_array()) items = Value::array(std::vector<Value>{});
  items.as_array()->items.push_back(c.arg(2));
  return c.arg(2);
}

Value remove_item(Call& c) {
  auto* items = items_of(c.arg(1));
  const size_t at = items ? position(c.arg(2), items->size()) : 0;
  if (at) {
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(at - 1));
    reset_index(c.arg(1));
  }
  return Value();
}

// --- the four blocks of the owner's collection --------------------------------

// oSelf:Owner:<property>, the collection object the owner answers.
Value owner_collection(const Value& self, const Value& property) {
  const Value owner = get(self, msg::Owner);
  return get(owner, intern(property.is_str() ? property.as_str() : std::string()));
}

template <const Name& Method>
Value call_on_collection(Call& c) {
  const Value target = owner_collection(c.arg(1), c.captured()[0]);
  const Value method = Value::str(std::string(Method.text()));
  if (c.count() < 2) return send(target, msg::CallMethod, method);
  return send(target, msg::CallMethod, method, c.arg(2));
}

// The control's Clear, then an empty array, once the control holds nothing.
Value clear_collection(Call& c) {
  const Value self = c.arg(1);
  const Value target = owner_collection(self, c.captured()[0]);
  send(target, msg::CallMethod, Value::str("Clear"));
  const Value left = send(target, msg::CallMethod, Value::str("Count"));
  if (left.is_num() && left.as_num() == 0) {
    slot(self, msg::Items) = Value::array(std::vector<Value>{});
    reset_index(self);
  }
  return Value();
}

Value block(Value (*fn)(Call&), std::string text) { return make_block(fn, std::move(text)); }
// A block that reaches the owner's collection holds the property's name.
Value owner_block(Value (*fn)(Call&), std::string text, const Value& property) {
  return make_block(fn, std::move(text), {property});
}

// --- running blocks -------------------------------------------------------------

Value run(const Value& self, const Name& block_member) {
  return send(self, msg::Eval, slot(self, block_member), self);
}
Value run(const Value& self, const Name& block_member, const Value& arg) {
  return send(self, msg::Eval, slot(self, block_member), self, arg);
}

int64_t count_of(const Value& v) { return v.is_num() ? v.as_int() : 0; }

bool identifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (unsigned char ch : s)
    if (!std::isalnum(ch) && ch != '_') return false;
  return true;
}

// --- methods ---------------------------------------------------------------------

Value m_init(Call& c) {
  const Value& self = c.self();
  const Value owner = c.arg(1), property = c.arg(2), item_class = c.arg(3);
  Value fill = c.arg(4);
  if (fill.is_nil()) fill = Value::logical(true);
  if (c.count() < 2) raise_base(msg::raiseParameterCount, declared_args(c, 2));
  if (!owner.is_object()) raise_base(msg::raiseParameterType, Value::array({owner}));
  if (!property.is_str()) {
    raise_base(msg::raiseParameterType, Value::array({property}));
  } else if (!identifier(property.as_str())) {
    raise_base(msg::raiseParameterValue, Value::array({property}));
  }
  if (!fill.is_log()) raise_base(msg::raiseParameterType, Value::array({c.arg(4)}));
  slot(self, msg::Items) = Value::array(std::vector<Value>{});
  if (ObjectData* o = self.as_object(); o && !o->native) o->native = std::make_unique<InterfaceIndex>();
  reset_index(self);
  send(self, msg::SetItemClass, item_class);
  slot(self, msg::Owner) = owner;
  slot(self, msg::Property) = property;

  const std::string name = property.is_str() ? property.as_str() : std::string();
  const std::string head = "{|oSelf| oSelf:Owner:" + name, head2 = "{|oSelf,xItem| oSelf:Owner:" + name;
  slot(self, msg::CountBlock) = g_state.count_block;
  slot(self, msg::CountObjBlock) = owner_block(call_on_collection<msg::Count>, head + ":CallMethod('Count')}", property);
  slot(self, msg::ClearBlock) = owner_block(clear_collection, head + ":CallMethod('Clear'), oSelf:Items:={}}", property);
  slot(self, msg::GetBlock) = g_state.get_block;
  slot(self, msg::GetObjectBlock) = owner_block(call_on_collection<msg::Item>, head2 + ":CallMethod('Item',xItem)}", property);
  slot(self, msg::FindKeyBlock) = g_state.find_key_block;
  slot(self, msg::FindInterfaceBlock) = g_state.find_interface_block;
  slot(self, msg::AddBlock) = g_state.add_block;
  slot(self, msg::DelBlock) = g_state.del_block;
  slot(self, msg::DelObjectBlock) =
      owner_block(call_on_collection<msg::Remove>, head2 + ":CallMethod('Remove',xItem)}", property);

  if (fill.is_log() && !fill.as_log()) return self;
  // Any error of the fill ends it quietly; what was added stays.
  guarded(break_block(), [&] {
    const int64_t n = count_of(run(self, msg::CountObjBlock));
    for (int64_t i = 1; i <= n; ++i) {
      const Value o = run(self, msg::GetObjectBlock, Value::integer(i));
      if (!o.is_nil()) send(self, msg::AddItem, o);
    }
    return Value();
  });
  return self;
}

Value m_num_items(Call& c) { return run(c.self(), msg::CountBlock); }

Value m_clear(Call& c) {
  run(c.self(), msg::ClearBlock);
  return Value::logical(true);
}

Value m_get_item(Call& c) {
  const Value x = c.arg(1);
  if (!x.is_str() && !x.is_num()) raise_base(msg::raiseParameterType, Value::array({x}));
  if (x.is_str()) return send(c.self(), msg::FindItem, x);
  return run(c.self(), msg::GetBlock, x);
}

Value m_add_item(Call& c) {
  const Value& self = c.self();
  Value item = c.arg(1);
  if (!item.is_object()) {
    raise_base(msg::raiseParameterType, Value::array({item}));
    return Value();
  }
  const int64_t before = count_of(send(self, msg::NumItems));
  const Value cls = slot(self, msg::ItemClass);
  if (cls.is_object() && !condition(send(item, msg::IsDerivedFrom, cls), "COLLECTION:ADDITEM"))
    item = send(item, msg::DynamicCast, cls);
  run(self, msg::AddBlock, item);
  if (count_of(send(self, msg::NumItems)) == before) return Value();
  auto* items = items_of(self);
  return items && static_cast<size_t>(before) < items->size() ? (*items)[static_cast<size_t>(before)] : Value();
}

// The element's own index in the control's collection: `at` while the two are
// in step, else where the control holds the same object (0 when it holds it
// no more). An element without an interface, or a lookup that fails, keeps `at`.
int64_t control_index(const Value& self, const Value& item, int64_t at) {
  const Value iface = get(item, msg::Interface);
  if (!iface.is_num() || iface.as_num() == 0) return at;
  int64_t found = 0;
  const Outcome o = guarded(break_block(), [&] {
    auto same = [&](int64_t i) {
      const Value v = run(self, msg::GetObjectBlock, Value::integer(i));
      return v.is_object() && values_equal(get(v, msg::Interface), iface, true);
    };
    if (same(at)) {
      found = at;
      return Value();
    }
    const int64_t n = count_of(run(self, msg::CountObjBlock));
    for (int64_t i = 1; i <= n && !found; ++i)
      if (same(i)) found = i;
    return Value();
  });
  return o.broke ? at : found;
}

Value m_del_item(Call& c) {
  const Value& self = c.self();
  Value x = c.arg(1);
  const int64_t before = count_of(send(self, msg::NumItems));
  if (!x.is_str() && !x.is_num()) {
    raise_base(msg::raiseParameterType, Value::array({x}));
    return Value::logical(false);
  }
  if (x.is_str()) {
    const Value found = send(self, msg::FindItem, x);
    x = Value();
    if (auto* items = items_of(self))
      for (size_t i = 0; i < items->size(); ++i)
        if (found.is_object() && (*items)[i].identical(found)) x = Value::integer(static_cast<int64_t>(i + 1));
  }
  if (x.is_num()) {
    auto* items = items_of(self);
    const size_t at = items ? position(x, items->size()) : 0;
    if (!at) {
      run(self, msg::DelObjectBlock, x);  // not ours: the control answers for it
    } else {
      const int64_t index = control_index(self, (*items)[at - 1], static_cast<int64_t>(at));
      bool removed = index == 0;  // gone from the control already
      if (index) {
        const int64_t held = count_of(run(self, msg::CountObjBlock));
        run(self, msg::DelObjectBlock, Value::integer(index));
        removed = count_of(run(self, msg::CountObjBlock)) < held;
      }
      if (removed) run(self, msg::DelBlock, Value::integer(static_cast<int64_t>(at)));
    }
  }
  return Value::logical(count_of(send(self, msg::NumItems)) < before);
}

Value m_find_item(Call& c) {
  const Value x = c.arg(1);
  Value n = Value::integer(0);
  if (x.is_num()) {
    n = run(c.self(), msg::FindInterfaceBlock, x);
  } else if (x.is_str()) {
    n = run(c.self(), msg::FindKeyBlock, x);
  } else {
    raise_base(msg::raiseParameterType, Value::array({x}));
  }
  auto* items = items_of(c.self());
  const size_t at = items ? position(n, items->size()) : 0;
  return at ? (*items)[at - 1] : Value();
}

Value m_set_item_class(Call& c) {
  const Value& self = c.self();
  const Value x = c.arg(1);
  if (!x.is_str() && !x.is_object()) raise_base(msg::raiseParameterType, Value::array({x}));
  if (x.is_str() && !x.as_str().empty()) {
    const Value cls = find_class(x.as_str());
    if (cls.is_object()) {
      slot(self, msg::ItemClass) = cls;
    } else {
      raise_base(msg::raiseParameterValue, Value::array({x}));
    }
  } else if (x.is_object()) {
    slot(self, msg::ItemClass) = x;
  }
  const Value cls = slot(self, msg::ItemClass);
  if (!cls.is_object()) return Value();
  if (auto* items = items_of(self)) {
    for (size_t i = 0; i < items->size(); ++i) {
      const Value item = (*items)[i];
      if (condition(send(item, msg::IsDerivedFrom, cls), "COLLECTION:SETITEMCLASS")) continue;
      const Value cast = send(item, msg::DynamicCast, cls);
      if (auto* now = items_of(self); now && i < now->size()) (*now)[i] = cast;
    }
    reset_index(self);
  }
  return Value();
}

Value m_destroy(Call& c) {
  const Value& self = c.self();
  const int64_t n = count_of(send(self, msg::NumItems));
  for (int64_t i = 1; i <= n; ++i) {
    const Value item = send(self, msg::GetItem, Value::integer(i));
    if (item.is_object()) send(item, msg::Destroy);
  }
  slot(self, msg::Items) = Value::array(std::vector<Value>{});
  reset_index(self);
  return self;
}

Value m_init_class(Call& c) { return c.self(); }

void define_collection(ClassBuilder& b) {
  b.option(0);
  for (const Name* m : {&msg::Items, &msg::CountBlock, &msg::CountObjBlock, &msg::ClearBlock, &msg::GetBlock,
                        &msg::GetObjectBlock, &msg::FindKeyBlock, &msg::FindInterfaceBlock, &msg::AddBlock,
                        &msg::DelBlock, &msg::DelObjectBlock})
    b.var(m->text(), attr::protected_var);
  b.var("Owner");
  b.var("Property");
  b.method("Init", m_init);
  b.method("Destroy", m_destroy);
  b.method("NumItems", m_num_items);
  b.method("Clear", m_clear);
  b.method("GetItem", m_get_item);
  b.method("AddItem", m_add_item);
  b.method("DelItem", m_del_item);
  b.method("FindItem", m_find_item);
  b.assign("ItemClass", "SetItemClass", m_set_item_class);
  b.class_method("INITCLASS", m_init_class);
}

}  // namespace

CollectionState& collection_state() { return g_state; }

int collection_module_init(int) {
  g_state = CollectionState{};
  g_state.count_block = block(count_items, "{|oSelf| Len(oSelf:Items)}");
  g_state.get_block = block(item_at, "{|oSelf,nItem| IIF(nItem<=Len(oSelf:Items), oSelf:Items[nItem],NIL)}");
  g_state.find_key_block = block(scan_items<msg::Key>, "{|oSelf,xItem| AScan(oSelf:Items, {|x| x:Key == xItem})}");
  g_state.find_interface_block =
      block(find_interface, "{|oSelf,xItem| AScan(oSelf:Items, {|x| x:Interface == xItem})}");
  g_state.add_block = block(append_item, "{|oSelf,oItem| AAdd(oSelf:Items, oItem)}");
  g_state.del_block =
      block(remove_item, "{|oSelf,nItem| IIF(nItem<=Len(oSelf:Items), ARemove(oSelf:Items,nItem),)}");
  return kModuleInitialised;
}

Value collection_class() { return class_function("Collection", define_collection); }

Value fn_collection(Call&) { return collection_class(); }

std::vector<Value> collection_items(const Value& collection) {
  if (!is_derived_from(collection, collection_class())) return {};
  auto* items = items_of(collection);
  return items ? *items : std::vector<Value>{};
}

}  // namespace cvn::lib::activex
