// Classes, instances and late-bound dispatch.
#include "platform/runtime/object.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/names.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

namespace {

// Builds each class from a definer callback, then answers sends, reads and writes by looking names
// up in tables indexed by symbol. ClassBuilder collects what a class declares, finish_class merges
// in the superclasses' tables and numbers the slots, and class_function registers the result with
// its class object. At run time resolve turns a receiver into a Target, the lookup picks a method
// or slot, and reachable checks it against the running routine's class. A name found nowhere ends
// in miss, which tries the class's fall-back before the error. Superclasses must be finished
// first, because finish_class copies from their tables.
constexpr uint32_t kAccessBit = 0x400;
constexpr uint32_t kAssignBit = 0x800;

struct ClassRegistry {
  std::recursive_mutex lock;  // the class lock: a class function may call its superclass's
  // Keyed by the upper-cased name, so "Foo" and "FOO" are one class. The Value holds a reference
  // to the class object.
  std::unordered_map<std::string, std::pair<std::unique_ptr<ClassInfo>, Value>> classes;
  // Forgotten classes stay alive: instances and subclasses may still point at them.
  std::vector<std::pair<std::unique_ptr<ClassInfo>, Value>> forgotten;
};

ClassRegistry& classes() {
  static auto* r = new ClassRegistry;  // never destroyed: instances may outlive static teardown
  return *r;
}

template <class T>
void put_at(std::vector<T*>& table, Symbol s, T* p) {
  // A symbol is used directly as the index: storing symbol 7 in a table of 3 grows it to 8, with
  // nulls between. Code that walks a table must therefore skip null entries.
  if (table.size() <= s) table.resize(s + 1, nullptr);
  table[s] = p;
}

Value invoke(const MethodInfo& m, const Value& self, std::span<const Value> args,
             const HeapObj* accessor_self = nullptr, Symbol accessor_member = 0) {
  Call c(args, &self);
  // The frame's scope is the class that declared the method, not the receiver's class, so an
  // inherited method keeps its declaring class's access to hidden names. The accessor pair is set
  // only for property methods and is what inside_accessor tests.
  return enter_routine(thread_state(),
                       {.name = m.frame_name, .scope = m.owner, .accessor_self = accessor_self,
                        .accessor_member = accessor_member},
                       c, m.fn);
}

Value with_receiver(const Value& receiver, std::span<const Value> args) {
  std::vector<Value> all{receiver};
  all.insert(all.end(), args.begin(), args.end());
  return Value::array(std::move(all));
}

// Whether the running routine may reach a name that `owner` declares with `v`.
bool reachable(Visibility v, const ClassInfo* owner) {
  if (v == Visibility::exported) return true;
  const ClassInfo* from = current_scope();
  // Code running outside any class reaches exported names only.
  if (!from) return false;
  if (v == Visibility::hidden) return from == owner;
  // Protected works both ways: a subclass's method may reach an ancestor's name, and an ancestor's
  // method a name that a descendant declares. Two classes that merely share a superclass fail both
  // tests.
  return from->derives_from(owner) || owner->derives_from(from);
}

// The error of a name that a send, read or write cannot reach: the operation is
// the name, the arguments the receiver and what was passed.
Value miss_error(const Value& receiver, Symbol name, std::span<const Value> args, ErrorKind kind) {
  return raise(kind, {.operation = std::string(symbol_name(name)),
                      .args = with_receiver(receiver, args),
                      .can_substitute = true});
}

Value not_reachable(const Value& receiver, const ClassInfo& owner, Symbol name, std::span<const Value> args) {
  const std::string operation(symbol_name(name));
  return raise({err::not_exported_member, upper(owner.name), upper(operation)},
               {.operation = operation, .args = with_receiver(receiver, args), .can_substitute = true});
}

// Resolves a receiver to (self, class to search from, class level). The common
// case, a plain object, refers to the receiver itself without copying it.
struct Target {
  Value owned;  // self when it had to be made: a super proxy's or a dereferenced one
  const Value* self_ptr = nullptr;
  // Where the lookup starts. For a super proxy this is the chosen ancestor, while obj->cls is
  // still the instance's real class.
  const ClassInfo* cls = nullptr;
  ObjectData* obj = nullptr;
  bool class_level = false;
  const Value& self() const { return *self_ptr; }
  Target() = default;
  Target(const Target&) = delete;  // self_ptr may point into the Target itself
  Target& operator=(const Target&) = delete;
};

// Leaves obj and cls null when the receiver is no object, so callers must test obj before using
// cls. A plain object is only pointed at, so the Target must not outlive the receiver it was
// given.
void resolve(const Value& receiver, Target& t) {
  t.self_ptr = &t.owned;
  const Value* r = &receiver;
  if (receiver.is_ref()) {
    t.owned = receiver.deref();
    r = &t.owned;
  }
  HeapObj* h = r->heap_ptr();
  if (!r->is_object() || !h) return;
  // A super proxy separates lookup from identity: the search starts at the ancestor in s->as,
  // while self and obj are those of the instance behind it.
  if (h->kind == HeapObj::Kind::Super) {
    auto* s = static_cast<SuperData*>(h);
    t.owned = s->self;
    t.self_ptr = &t.owned;
    t.obj = t.owned.as_object();
    t.cls = s->as;
    t.class_level = t.obj && t.obj->is_class;
    return;
  }
  t.self_ptr = r;
  t.obj = static_cast<ObjectData*>(h);
  t.cls = t.obj->cls;
  t.class_level = t.obj->is_class;
  return;
}

// Messages every object understands when its class defines nothing of that name.
Value builtin_send(const Target& t, Symbol message, std::span<const Value> args, bool& handled) {
  // Most names that get here are none of them (a miss): one look at the list.
  static const Symbol builtins[] = {msg::New, msg::init, msg::initClass, msg::className,
                                    msg::ClassObject, msg::IsDerivedFrom, msg::Eval};
  handled = std::find(std::begin(builtins), std::end(builtins), message) != std::end(builtins);
  if (!handled) return Value();
  if (message == msg::New && t.class_level) {
    // instantiate runs no init, so it is sent here, and only when the class has one. Its answer is
    // dropped: New answers the instance whatever init returns.
    Value inst = instantiate(t.self());
    if (t.obj->cls->find_method(msg::init, false)) send(inst, msg::init, args);
    return inst;
  }
  // Lets an init method pass init on to a superclass that defines none: the send just answers the
  // receiver.
  if (message == msg::init || message == msg::initClass) return t.self();
  if (message == msg::className) return Value::str(t.obj->cls->name);
  if (message == msg::ClassObject) return class_object_of(t.self());
  if (message == msg::IsDerivedFrom)
    return Value::logical(!args.empty() && is_derived_from(t.self(), args[0].deref()));
  if (message == msg::Eval) {
    // The first argument is what gets evaluated and the rest are its arguments: Eval(b, 1, 2)
    // evaluates b with 1 and 2.
    if (args.empty()) return eval(Value(), {});
    return eval(args[0], args.subspan(1));
  }
  // Only New sent to an instance gets here, as the other listed names have returned above. It then
  // counts as not built in, and the caller goes on looking.
  handled = false;
  return Value();
}

// True while the current frame is a property method running for this member of this object. Reads
// and writes of the member then go straight to the slot; without this, an ACCESS method that reads
// its own member would call itself without end. Another object's member of the same name still
// goes through its property method.
bool inside_accessor(const HeapObj* obj, Symbol member) {
  const Frame* f = current_frame();
  return f && f->accessor_self == obj && f->accessor_member == member;
}

// The member a property read or write reaches: instance level first, then the
// class variables of the instance's class.
struct MemberRef {
  const MemberInfo* member = nullptr;
  ObjectData* holder = nullptr;  // the instance or the class object holding the slot
  const Value* self = nullptr;   // the receiver, when it holds the slot
  // The holder as a value, made only for a property method to run on.
  Value holder_value() const { return self ? *self : Value::heap_value(Type::Object, holder); }
};

MemberRef find_member_ref(const Target& t, Symbol sym) {
  MemberRef r;
  if (!t.obj) return r;
  if (const MemberInfo* m = t.cls->find_member(sym, t.class_level)) {
    r.member = m;
    r.holder = t.obj;
    r.self = &t.self();
    return r;
  }
  // An instance also sees class variables, which live in the class object of its own class. self
  // stays null here, so holder_value gives a property method the class object to run on and not
  // the instance.
  if (!t.class_level) {
    if (const MemberInfo* m = t.cls->find_member(sym, true)) {
      r.member = m;
      r.holder = t.obj->cls->class_object;
    }
  }
  return r;
}

Value& scratch() {
  thread_local Value v;
  // Cleared on every call, so a value stored through an earlier reference does not show up later.
  // Each call on a thread hands out the same variable.
  v = Value();
  return v;
}

}  // namespace

Visibility visibility_of(uint32_t attrs) {
  switch (attrs & attr::visibility_bits) {
    case 3: return Visibility::exported;
    case 2: return Visibility::protected_;
    // A value other than 2 or 3 falls to hidden, the narrowest visibility.
    default: return Visibility::hidden;
  }
}

// ---- lifetime ----------------------------------------------------------------

ObjectData::ObjectData(ClassInfo* c, bool is_class_object, int nslots)
    : HeapObj(Kind::Object), cls(c), is_class(is_class_object), slots(nslots) {
  // Class objects are not counted. The destructor makes the same test, and the two must agree or
  // the count drifts.
  if (!is_class) cls->live_instances.fetch_add(1, std::memory_order_relaxed);
}

ObjectData::~ObjectData() {
  // This reads cls, so a ClassInfo has to outlive its instances.
  if (!is_class) cls->live_instances.fetch_sub(1, std::memory_order_relaxed);
}

void ObjectData::trace(Tracer& t) const {
  for (const Value& v : slots) t(v);
  if (native) native->trace(t);
}

void ObjectData::clear_refs() {
  // The slots keep their places (methods index them); their values die once all are NIL.
  std::vector<Value> dropped(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) dropped[i].swap(slots[i]);
  if (native) native->clear_refs();
}

void SuperData::trace(Tracer& t) const { t(self); }
// The swap leaves self NIL before the old value is destroyed with the temporary, so code run by
// that destruction does not find it here.
void SuperData::clear_refs() { Value().swap(self); }

// Forgotten classes are listed too, so a name can appear twice when it was defined again. The
// pointers stay good after the lock is released, since forgetting a class moves its ClassInfo and
// does not delete it.
std::vector<const ClassInfo*> all_classes() {
  ClassRegistry& r = classes();
  std::lock_guard lock(r.lock);
  std::vector<const ClassInfo*> out;
  for (const auto& [name, entry] : r.classes) out.push_back(entry.first.get());
  for (const auto& entry : r.forgotten) out.push_back(entry.first.get());
  return out;
}

bool ClassInfo::derives_from(const ClassInfo* other) const {
  // A class counts as derived from itself; reachable relies on this for protected names used in
  // their own class.
  if (this == other) return true;
  for (const ClassInfo* s : supers)
    if (s->derives_from(other)) return true;
  return false;
}

// Searches depth first, starting with the class itself and then its superclasses in the order they
// were inherited. The first match wins, and case does not matter.
const ClassInfo* ClassInfo::ancestor(std::string_view n) const {
  if (iequals(name, n)) return this;
  for (const ClassInfo* s : supers)
    if (const ClassInfo* a = s->ancestor(n)) return a;
  return nullptr;
}

const ClassInfo* ClassInfo::ancestor(Symbol n) const {
  if (sym == n) return this;
  for (const ClassInfo* s : supers)
    if (const ClassInfo* a = s->ancestor(n)) return a;
  return nullptr;
}

// ---- the builder -------------------------------------------------------------

ClassBuilder& ClassBuilder::inherit(const Value& class_object) {
  ObjectData* o = class_object.as_object();
  // The order of inherit calls matters: finish_class places slots and settles equal names in this
  // order. A value that is no class object adds no superclass.
  if (o && o->is_class) c_.supers.push_back(o->cls);
  return *this;
}

ClassBuilder& ClassBuilder::inherit(std::string_view class_function_name) {
  // Calling the class function defines the superclass now if it does not exist yet, so its tables
  // are complete before this class is laid out.
  return inherit(call_function(class_function_name, {}));
}

ClassBuilder& ClassBuilder::option(uint32_t o) {
  c_.option = o;
  return *this;
}

MemberInfo& ClassBuilder::add_member(std::string_view name, bool class_level, uint32_t attrs) {
  auto m = std::make_unique<MemberInfo>();
  m->name = std::string(name);
  m->sym = intern(name);
  m->attrs = attrs;
  m->class_level = class_level;
  m->visibility = visibility_of(attrs);
  m->owner = &c_;
  // The vector holds pointers, so the returned reference and the pointers put in the class tables
  // survive when it grows.
  c_.own_members.push_back(std::move(m));
  return *c_.own_members.back();
}

MethodInfo& ClassBuilder::add_method(std::string_view name, Native fn, uint32_t attrs, bool class_level) {
  auto m = std::make_unique<MethodInfo>();
  m->name = std::string(name);
  // Class "Foo" and method "Bar" give "FOO:BAR".
  m->frame_name = upper(c_.name) + ":" + upper(name);
  m->sym = intern(name);
  m->fn = fn;
  m->attrs = attrs;
  m->class_level = class_level;
  m->visibility = visibility_of(attrs);
  m->owner = &c_;
  c_.own_methods.push_back(std::move(m));
  return *c_.own_methods.back();
}

ClassBuilder& ClassBuilder::var(std::string_view name, uint32_t attrs) {
  add_member(name, false, attrs);
  return *this;
}

ClassBuilder& ClassBuilder::class_var(std::string_view name, uint32_t attrs) {
  add_member(name, true, attrs);
  return *this;
}

ClassBuilder& ClassBuilder::method(std::string_view name, Native fn, uint32_t attrs) {
  add_method(name, fn, attrs, false);
  return *this;
}

ClassBuilder& ClassBuilder::class_method(std::string_view name, Native fn, uint32_t attrs) {
  add_method(name, fn, attrs, true);
  return *this;
}

ClassBuilder& ClassBuilder::property(std::string_view member, std::string_view method_name, Native fn,
                                     uint32_t attrs, bool class_level, bool is_access) {
  MethodInfo& m = add_method(method_name, fn, attrs | (is_access ? kAccessBit : kAssignBit), class_level);
  // Only the member's symbol is kept here. finish_class binds it later, so a property may be
  // declared before or after its member.
  m.property = intern(member);
  return *this;
}

ClassBuilder& ClassBuilder::access(std::string_view member, std::string_view method_name, Native fn, uint32_t attrs) {
  return property(member, method_name, fn, attrs, false, true);
}
ClassBuilder& ClassBuilder::assign(std::string_view member, std::string_view method_name, Native fn, uint32_t attrs) {
  return property(member, method_name, fn, attrs, false, false);
}
ClassBuilder& ClassBuilder::class_access(std::string_view member, std::string_view method_name, Native fn,
                                         uint32_t attrs) {
  return property(member, method_name, fn, attrs, true, true);
}
ClassBuilder& ClassBuilder::class_assign(std::string_view member, std::string_view method_name, Native fn,
                                         uint32_t attrs) {
  return property(member, method_name, fn, attrs, true, false);
}

ClassBuilder& ClassBuilder::fallback(Fallback fn) {
  c_.own_fallback = std::make_unique<FallbackInfo>(FallbackInfo{fn, &c_, upper(c_.name) + ":", {}});
  return *this;
}

namespace {

// Lays out slots and fills the flat tables once the definition is complete.
void finish_class(ClassInfo& c) {
  // Instance variables: each superclass's slots in order, then our own.
  for (ClassInfo* s : c.supers) {
    // Each superclass's slots form one block. With superclasses of 2 and 3 slots, slot 1 of the
    // second becomes 2 + 1 = 3, and our first own variable gets slot 5. The first superclass has
    // offset 0, so its slot numbers do not change.
    int offset = c.instance_slots;
    for (MemberInfo* m : s->members) {
      // With equal names the first superclass's member wins. The skipped one still occupies its
      // place in the block, because the whole slot count is added below.
      if (!m || c.find_member(m->sym, false)) continue;
      // The copy keeps its owner, so visibility is still judged against the class that declared
      // the member.
      auto copy = std::make_unique<MemberInfo>(*m);
      copy->slot = m->slot + offset;
      put_at(c.members, copy->sym, copy.get());
      c.copied_members.push_back(std::move(copy));
    }
    c.instance_slots += s->instance_slots;
  }
  // Class variables: every class keeps its own slot, also for inherited ones.
  for (ClassInfo* s : c.supers) {
    for (MemberInfo* m : s->class_members) {
      if (!m || c.find_member(m->sym, true)) continue;
      auto copy = std::make_unique<MemberInfo>(*m);
      // Numbered afresh, with no block offset: a skipped duplicate takes no class slot. The number
      // can therefore differ from the superclass's, which is why class_function maps slots by name
      // when it copies the values.
      copy->slot = c.class_slots++;
      put_at(c.class_members, copy->sym, copy.get());
      c.copied_members.push_back(std::move(copy));
    }
  }
  for (auto& m : c.own_members) {
    // An own variable gets a new slot even when it has an inherited one's name, and then replaces
    // that one in the table.
    m->slot = m->class_level ? c.class_slots++ : c.instance_slots++;
    put_at(m->class_level ? c.class_members : c.members, m->sym, m.get());
  }
  // Methods: the first superclass that has one wins; our own override.
  for (ClassInfo* s : c.supers) {
    // Inherited methods are shared, not copied, so their owner and frame name stay those of the
    // superclass.
    for (MethodInfo* m : s->methods)
      if (m && !c.find_method(m->sym, false)) put_at(c.methods, m->sym, m);
    for (MethodInfo* m : s->class_methods)
      if (m && !c.find_method(m->sym, true)) put_at(c.class_methods, m->sym, m);
  }
  for (auto& m : c.own_methods) put_at(m->class_level ? c.class_methods : c.methods, m->sym, m.get());
  c.fallback = c.own_fallback.get();
  for (const ClassInfo* s : c.supers)
    if (!c.fallback) c.fallback = s->fallback;
  // Properties: bind ACCESS/ASSIGN methods to their member, making the member when
  // only the property names it (it then keeps its value in the member of its name).
  for (auto& m : c.own_methods) {
    // Symbol 0 marks a method that is not a property.
    if (!m->property) continue;
    auto& table = m->class_level ? c.class_members : c.members;
    MemberInfo* mem = m->property < table.size() ? table[m->property] : nullptr;
    if (mem && mem->owner != &c) {
      // An inherited member gets a copy of its own so the binding stays ours.
      auto copy = std::make_unique<MemberInfo>(*mem);
      // The copy keeps the inherited slot, owner and earlier bindings. As the owner is unchanged,
      // ACCESS and then ASSIGN for one inherited member make two copies, and the second carries
      // the first's binding along.
      mem = copy.get();
      put_at(table, copy->sym, mem);
      c.copied_members.push_back(std::move(copy));
    }
    if (!mem) {
      auto nm = std::make_unique<MemberInfo>();
      nm->name = std::string(symbol_name(m->property));
      nm->sym = m->property;
      nm->attrs = m->class_level ? (attr::protected_var | attr::class_bit) : attr::protected_var;
      nm->class_level = m->class_level;
      // Taken from the property method, not from the attrs set above, so an exported property can
      // be reached by name.
      nm->visibility = m->visibility;
      nm->owner = &c;
      nm->slot = m->class_level ? c.class_slots++ : c.instance_slots++;
      mem = nm.get();
      put_at(table, nm->sym, mem);
      c.copied_members.push_back(std::move(nm));
    }
    // The binding is the method's symbol, not a pointer. get and put look it up in the receiver's
    // class, so a subclass that overrides the method also changes the property.
    if (m->attrs & kAccessBit) mem->access = m->sym;
    if (m->attrs & kAssignBit) mem->assign = m->sym;
  }
}

}  // namespace

Value class_function(std::string_view name, ClassDefiner define) {
  ClassRegistry& r = classes();
  auto lock = lock_aside(r.lock);
  std::string key = upper(name);
  auto it = r.classes.find(key);
  // A class is defined once: a later call with the name answers the existing class object and
  // never runs define.
  if (it != r.classes.end()) return it->second.second;
  auto info = std::make_unique<ClassInfo>();
  info->name = std::string(name);
  info->sym = intern(name);
  ClassBuilder b(*info);
  define(b);
  finish_class(*info);
  // Made only after finish_class, which settles how many class slots there are.
  auto* obj = new ObjectData(info.get(), true, info->class_slots);
  info->class_object = obj;
  Value class_obj = Value::object(Rc<ObjectData>(obj));
  // An inherited class variable starts with the value its superclass holds now.
  for (auto& m : info->copied_members) {
    if (!m->class_level) continue;
    for (ClassInfo* s : info->supers) {
      if (const MemberInfo* sm = s->find_member(m->sym, true); sm && sm->slot >= 0 &&
          static_cast<size_t>(sm->slot) < s->class_object->slots.size()) {
        // Copies the value once; later changes in the superclass do not reach this class. The
        // first superclass that has the name supplies it, the same choice finish_class made.
        obj->slots[m->slot] = s->class_object->slots[sm->slot];
        break;
      }
    }
  }
  // info is empty after the move below, so the pointer is taken first.
  ClassInfo* raw = info.get();
  // Registered before initClass is sent, so an initClass method that calls its own class function
  // finds the class and does not start building it again.
  r.classes.emplace(key, std::make_pair(std::move(info), class_obj));
  if (raw->find_method(msg::initClass, true)) send(class_obj, msg::initClass);
  return class_obj;
}

Value find_class(std::string_view name) {
  ClassRegistry& r = classes();
  auto lock = lock_aside(r.lock);
  auto it = r.classes.find(upper(name));
  return it == r.classes.end() ? Value() : it->second.second;
}

void forget_class(std::string_view name) {
  ClassRegistry& r = classes();
  auto lock = lock_aside(r.lock);
  auto it = r.classes.find(upper(name));
  if (it == r.classes.end()) return;
  // The class stays for its instances and subclasses, but what its class
  // variables held goes: nothing can name the class any more.
  it->second.first->class_object->clear_refs();
  // clear_refs kept the number of slots, so an instance that still reads a class variable gets NIL
  // and not an index past the end. Once erased, the name can be defined anew.
  r.forgotten.push_back(std::move(it->second));
  r.classes.erase(it);
}

// Makes the bare instance without sending init; New does that in builtin_send. Anything but a
// class object answers NIL.
Value instantiate(const Value& class_object) {
  ObjectData* c = class_object.deref().as_object();
  if (!c || !c->is_class) return Value();
  return Value::object(Rc<ObjectData>(new ObjectData(c->cls, false, c->cls->instance_slots)));
}

const std::string& FallbackInfo::frame_name(Symbol name) const {
  // Names are built on first use, one per symbol. Growing the vector moves pointers and not
  // strings, so a name given to a running frame stays where it is.
  if (name >= frames.size()) frames.resize(name + 1);
  if (!frames[name]) frames[name] = std::make_unique<const std::string>(frame_prefix + upper(symbol_name(name)));
  return *frames[name];
}

Value not_understood(const Value& receiver, Symbol name, Reach how, std::span<const Value> args) {
  return miss_error(receiver, name, args, how == Reach::send ? err::no_method : err::no_member);
}

namespace {

// The miss point: the class's fall-back when it has one (instances only), else
// the not-understood error.
Value miss(const Target& t, Symbol name, Reach how, std::span<const Value> args) {
  const FallbackInfo* fb = t.class_level ? nullptr : t.cls->fallback;
  if (!fb) return not_understood(t.self(), name, how, args);
  const std::string& frame = fb->frame_name(name);
  Call c(args, &t.self());
  // how tells the fall-back whether the name was sent, read or written, so one function can serve
  // all three.
  return enter_routine(thread_state(), {.name = frame, .scope = fb->owner}, c,
                       [fb, name, how](Call& call) { return fb->fn(call, name, how); });
}

Value invoke_reachable(const MethodInfo& m, const Value& self, Symbol name, std::span<const Value> args,
                       const HeapObj* accessor_self = nullptr, Symbol accessor_member = 0) {
  // Checked before the method's frame is entered, while the current scope is still the caller's.
  if (!reachable(m.visibility, m.owner)) return not_reachable(self, *m.owner, name, args);
  return invoke(m, self, args, accessor_self, accessor_member);
}

}  // namespace

Value send(const Value& receiver, Symbol message, std::span<const Value> args) {
  Target t;
  resolve(receiver, t);
  if (!t.obj) return miss_error(receiver.deref(), message, args, err::no_method);
  if (const MethodInfo* m = t.cls->find_method(message, t.class_level))
    return invoke_reachable(*m, t.self(), message, args);
  // An instance may be sent its class's class methods.
  if (!t.class_level) {
    // The class method runs with the class object as self, not the instance it was sent to.
    if (const MethodInfo* m = t.cls->find_method(message, true))
      return invoke_reachable(*m, Value::heap_value(Type::Object, t.obj->cls->class_object), message, args);
  }
  bool handled = false;
  // Comes after both method lookups, so a class can define its own className or Eval and override
  // the built-in answer.
  Value v = builtin_send(t, message, args, handled);
  if (handled) return v;
  // A member sent as a message with no arguments reads it.
  if (args.empty() && find_member_ref(t, message).member) return get(receiver, message);
  return miss(t, message, Reach::send, args);
}

Value send_as(const Value& self, std::string_view ancestor, Symbol message, std::span<const Value> args) {
  Target t;
  resolve(self, t);
  const ClassInfo* a = t.cls ? t.cls->ancestor(ancestor) : nullptr;
  if (!a) return miss_error(self.deref(), message, args, err::no_method);
  // The proxy changes only where the lookup starts; the method found still runs with the original
  // object as self.
  return send(Value::heap_value(Type::Object, new SuperData(t.self(), a)), message, args);
}

Value get(const Value& object, Symbol member) {
  Target t;
  resolve(object, t);
  if (!t.obj) return miss_error(object.deref(), member, {}, err::no_method);
  // Members come before methods here, the reverse of send: for a name that is both, a read answers
  // the variable and a send calls the method.
  MemberRef r = find_member_ref(t, member);
  if (r.member) {
    // With an ACCESS method, that method's visibility decides; the member's own counts only for a
    // direct slot read. A bound method that the class does not have also ends in the slot read.
    if (r.member->access && !inside_accessor(r.holder, member)) {
      if (const MethodInfo* m = t.cls->find_method(r.member->access, r.member->class_level))
        return invoke_reachable(*m, r.holder_value(), member, {}, r.holder, member);
    }
    if (!reachable(r.member->visibility, r.member->owner)) return not_reachable(t.self(), *r.member->owner, member, {});
    return r.holder->slots[r.member->slot];
  }
  if (t.cls->find_method(member, t.class_level) || (!t.class_level && t.cls->find_method(member, true)))
    return send(object, member, {});
  bool handled = false;
  Value v = builtin_send(t, member, {}, handled);
  if (handled) return v;
  // Reading an ancestor's class name answers a super proxy: on an instance of Child, which
  // inherits Base, reading Base gives the same object with lookup starting at Base.
  if (const ClassInfo* a = t.cls->ancestor(member))
    return Value::heap_value(Type::Object, new SuperData(t.self(), a));
  return miss(t, member, Reach::read, {});
}

void put(const Value& object, Symbol member, Value v) {
  Target t;
  resolve(object, t);
  // An array of one, so the value can be passed as the argument list to the ASSIGN method, the
  // fall-back or the error. It is moved into the slot only when none of them ran.
  Value written[] = {std::move(v)};
  if (!t.obj) {
    miss_error(object.deref(), member, written, err::no_method);
    return;
  }
  MemberRef r = find_member_ref(t, member);
  if (!r.member) {
    miss(t, member, Reach::write, written);
    return;
  }
  if (r.member->assign && !inside_accessor(r.holder, member)) {
    if (const MethodInfo* m = t.cls->find_method(r.member->assign, r.member->class_level)) {
      invoke_reachable(*m, r.holder_value(), member, written, r.holder, member);
      return;
    }
  }
  if (!reachable(r.member->visibility, r.member->owner)) {
    not_reachable(t.self(), *r.member->owner, member, written);
    return;
  }
  r.holder->slots[r.member->slot] = std::move(written[0]);
}

// Unlike get and put, this runs no property method and checks no visibility. The reference points
// into the object and is good only while the object lives.
Value& slot(const Value& object, Symbol member) {
  // A plain instance's own member, the common case, without resolving a target.
  if (ObjectData* o = object.as_object(); o && !o->is_class) {
    if (const MemberInfo* m = o->cls->find_member(member, false)) return o->slots[m->slot];
  }
  Target t;
  resolve(object, t);
  MemberRef r = find_member_ref(t, member);
  // Covers a receiver that is no object as well, since find_member_ref finds nothing without one.
  // The fall-back is not asked, and what the caller writes to the scratch value is lost.
  if (!r.member) {
    miss_error(object.deref(), member, {}, err::no_member);
    return scratch();
  }
  return r.holder->slots[r.member->slot];
}

// Counts only methods that classes define, whatever their visibility: className answers false
// unless the class has its own.
bool is_method(const Value& object, Symbol s) {
  Target t;
  resolve(object, t);
  if (!t.obj) return false;
  return t.cls->find_method(s, t.class_level) || (!t.class_level && t.cls->find_method(s, true));
}

bool is_member_var(const Value& object, Symbol name) {
  Target t;
  resolve(object, t);
  return t.obj && find_member_ref(t, name).member;
}

bool is_derived_from(const Value& object, const Value& class_or_name) {
  Target t;
  resolve(object, t);
  if (!t.obj) return false;
  Value c = class_or_name.deref();
  // Uses the object's real class, so a super proxy answers for the instance behind it and not for
  // the ancestor it points to. A name is compared without regard to case.
  if (c.is_str()) return t.obj->cls->ancestor(c.as_str()) != nullptr;
  ObjectData* co = c.as_object();
  return co && co->is_class && t.obj->cls->derives_from(co->cls);
}

Value class_object_of(const Value& object) {
  Target t;
  resolve(object, t);
  if (!t.obj) return Value();
  return Value::heap_value(Type::Object, t.obj->cls->class_object);
}

std::string class_name_of(const Value& object) {
  Target t;
  resolve(object, t);
  return t.obj ? t.obj->cls->name : std::string();
}

}  // namespace cvn
