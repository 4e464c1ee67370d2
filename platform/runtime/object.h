// The object model: classes with several superclasses, instance and class
// variables, methods, ACCESS/ASSIGN properties and late-bound sends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime/call.h"

namespace cvn {

struct ClassInfo;

// Attribute words as the class definitions write them. The low two bits are the
// visibility: 3 exported, 2 protected, 1 or 0 hidden.
namespace attr {
inline constexpr uint32_t method = 0x3;         // exported instance method
inline constexpr uint32_t class_method = 0x23;  // exported class method
inline constexpr uint32_t access = 0x403;       // ACCESS method
inline constexpr uint32_t assign = 0x803;       // ASSIGN method
inline constexpr uint32_t var = 0x133;          // exported instance variable
inline constexpr uint32_t protected_var = 0x132;
inline constexpr uint32_t hidden_var = 0x131;
inline constexpr uint32_t protected_method = 0x2;
inline constexpr uint32_t hidden_method = 0x1;
inline constexpr uint32_t class_bit = 0x20;     // class-level member or method
inline constexpr uint32_t visibility_bits = 0x3;
}  // namespace attr

// Who reaches a member or method: everyone; the methods of its class, of the
// classes derived from it and of the classes it derives from (so a base class
// reaches what a subclass overrides); or its own class's methods only.
enum class Visibility : uint8_t { exported, protected_, hidden };
Visibility visibility_of(uint32_t attrs);

struct MethodInfo {
  std::string name;        // as written
  std::string frame_name;  // CLASS:METHOD
  Symbol sym = 0;
  Native fn = nullptr;
  uint32_t attrs = 0;
  bool class_level = false;
  Visibility visibility = Visibility::exported;
  ClassInfo* owner = nullptr;
  Symbol property = 0;  // the member an ACCESS/ASSIGN method serves
};

struct MemberInfo {
  std::string name;
  Symbol sym = 0;
  uint32_t attrs = 0;
  bool class_level = false;
  Visibility visibility = Visibility::exported;
  int slot = -1;  // index into the instance's (or class object's) slots
  ClassInfo* owner = nullptr;
  Symbol access = 0;  // the ACCESS method's name, looked up late so overrides apply
  Symbol assign = 0;  // the ASSIGN method's name
};

// What reached a class's fall-back: a send, a member read or a member write.
enum class Reach : uint8_t { send, read, write };

// A class's miss point: runs for a name an instance's class does not declare,
// before the not-understood error. `c.self()` is the receiver and `c.args()` the
// send's arguments (for a write, the one value written; for a read, none). It
// answers the send's or the read's result; a write ignores it. A name it does
// not take is declined with `not_understood(c.self(), name, how, c.args())`.
using Fallback = Value (*)(Call& c, Symbol name, Reach how);

struct FallbackInfo {
  Fallback fn = nullptr;
  ClassInfo* owner = nullptr;
  std::string frame_prefix;  // CLASS: (the frame is named CLASS:NAME for the name missed)
  // The frame name of each name missed, made on its first miss (misses run
  // under the runtime lock); an automation object misses on every call.
  const std::string& frame_name(Symbol name) const;
  mutable std::vector<std::unique_ptr<const std::string>> frames;
};

struct ClassInfo {
  std::string name;  // as written
  Symbol sym = 0;    // the name's symbol
  uint32_t option = 0;
  std::vector<ClassInfo*> supers;
  // Flat tables indexed by symbol, inherited entries copied down at creation.
  std::vector<MethodInfo*> methods;        // instance methods
  std::vector<MethodInfo*> class_methods;  // class methods
  std::vector<MemberInfo*> members;        // instance variables and instance properties
  std::vector<MemberInfo*> class_members;  // class variables and class properties
  int instance_slots = 0;
  int class_slots = 0;
  std::vector<std::unique_ptr<MethodInfo>> own_methods;  // in definition order
  std::vector<std::unique_ptr<MemberInfo>> own_members;  // in definition order
  std::vector<std::unique_ptr<MemberInfo>> copied_members;
  // The fall-back of instance sends, reads and writes: our own, else the first
  // superclass's that has one.
  const FallbackInfo* fallback = nullptr;
  std::unique_ptr<FallbackInfo> own_fallback;
  ObjectData* class_object = nullptr;  // owned by the class registry
  std::atomic<int64_t> live_instances{0};

  const MethodInfo* find_method(Symbol s, bool class_level) const {
    const auto& t = class_level ? class_methods : methods;
    return s < t.size() ? t[s] : nullptr;
  }
  const MemberInfo* find_member(Symbol s, bool class_level) const {
    const auto& t = class_level ? class_members : members;
    return s < t.size() ? t[s] : nullptr;
  }
  bool derives_from(const ClassInfo* other) const;  // itself or an ancestor
  const ClassInfo* ancestor(std::string_view name) const;  // itself or an ancestor by name
  const ClassInfo* ancestor(Symbol name) const;            // the same by the name's symbol
};

// C++ state a platform class keeps beside an instance's slots (a window, a file,
// an OS thread): owned by the instance and destroyed with it.
// State that holds values reports them like a heap thing does (HeapObj::trace).
struct NativeState {
  virtual ~NativeState() = default;
  virtual void trace(Tracer&) const {}
  virtual void clear_refs() {}
};

// An instance, or a class object (whose slots are the class variables).
struct ObjectData final : HeapObj {
  ObjectData(ClassInfo* c, bool is_class_object, int nslots);
  ~ObjectData() override;
  void trace(Tracer& t) const override;
  void clear_refs() override;
  ClassInfo* cls;
  bool is_class;
  std::vector<Value> slots;
  std::unique_ptr<NativeState> native;
};

// The native state of an instance when it is of type T, else nullptr.
template <class T>
T* native_state(const Value& object) {
  ObjectData* o = object.deref().as_object();
  return o ? dynamic_cast<T*>(o->native.get()) : nullptr;
}

// The receiver of a send qualified by an ancestor's name: self seen as that ancestor.
struct SuperData final : HeapObj {
  SuperData(Value s, const ClassInfo* a) : HeapObj(Kind::Super), self(std::move(s)), as(a) {}
  void trace(Tracer& t) const override;
  void clear_refs() override;
  Value self;
  const ClassInfo* as;
};

class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& c) : c_(c) {}
  ClassBuilder& inherit(const Value& class_object);
  ClassBuilder& inherit(std::string_view class_function_name);  // calls the class function
  ClassBuilder& option(uint32_t o);
  ClassBuilder& var(std::string_view name, uint32_t attrs = attr::var);
  ClassBuilder& class_var(std::string_view name, uint32_t attrs = attr::var | attr::class_bit);
  ClassBuilder& method(std::string_view name, Native fn, uint32_t attrs = attr::method);
  ClassBuilder& class_method(std::string_view name, Native fn, uint32_t attrs = attr::class_method);
  // A property: `method_name` serves reads (ACCESS) or writes (ASSIGN) of `member`;
  // the member keeps a slot of its own name.
  ClassBuilder& access(std::string_view member, std::string_view method_name, Native fn, uint32_t attrs = attr::access);
  ClassBuilder& assign(std::string_view member, std::string_view method_name, Native fn, uint32_t attrs = attr::assign);
  ClassBuilder& class_access(std::string_view member, std::string_view method_name, Native fn,
                             uint32_t attrs = attr::access | attr::class_bit);
  ClassBuilder& class_assign(std::string_view member, std::string_view method_name, Native fn,
                             uint32_t attrs = attr::assign | attr::class_bit);
  // The class's fall-back (see Fallback); overrides an inherited one.
  ClassBuilder& fallback(Fallback fn);
  ClassInfo& info() { return c_; }
 private:
  MemberInfo& add_member(std::string_view name, bool class_level, uint32_t attrs);
  MethodInfo& add_method(std::string_view name, Native fn, uint32_t attrs, bool class_level);
  ClassBuilder& property(std::string_view member, std::string_view method_name, Native fn, uint32_t attrs,
                         bool class_level, bool is_access);
  ClassInfo& c_;
};

using ClassDefiner = void (*)(ClassBuilder&);

// Answers the class object of `name`: on the first call it creates the class under
// the re-entrant class lock, registers it and runs its initClass; later calls find it.
Value class_function(std::string_view name, ClassDefiner define);
Value find_class(std::string_view name);  // NIL when no class of that name exists
void forget_class(std::string_view name);  // removes a class from the registry (detach)
std::vector<const ClassInfo*> all_classes();  // forgotten ones too: their instances may live on

// Sends, member reads and writes take the name as a Symbol: a fixed name is a
// constant of its layer's names.h (a Name), a name known only at run time is
// interned where it is known. Message names match without regard to case. A
// send, a read or a write of a name the class declares protected or hidden, made
// from a routine that may not reach it, raises gen::not_exported.
Value send(const Value& receiver, Symbol message, std::span<const Value> args);
// The arguments listed (anything to_value takes) rather than given as one span.
template <class... A>
concept ListedArgs = sizeof...(A) != 1 || (!std::is_convertible_v<A, std::span<const Value>> && ...);
template <class... A>
  requires ListedArgs<A...>
Value send(const Value& receiver, Symbol message, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return send(receiver, message, std::span<const Value>(args + 1, sizeof...(A)));
}
// A send that starts the method lookup at an ancestor of self's class.
Value send_as(const Value& self, std::string_view ancestor, Symbol message, std::span<const Value> args);
template <class... A>
Value send_super(const Value& self, std::string_view ancestor, Symbol message, A&&... a) {
  const Value args[] = {Value(), to_value(std::forward<A>(a))...};
  return send_as(self, ancestor, message, std::span<const Value>(args + 1, sizeof...(A)));
}

// The runtime's error for a name no class declares (a fall-back that declines a
// name raises it too): genCode gen::no_method for a send, gen::no_member for a
// read or a write. Answers the error block's result.
Value not_understood(const Value& receiver, Symbol name, Reach how, std::span<const Value> args);

// Property read and write: run ACCESS/ASSIGN where there is one (except inside it).
Value get(const Value& object, Symbol member);
void put(const Value& object, Symbol member, Value v);
// The stored member itself, never running a property method nor asking the
// fall-back, whatever its visibility (C++ code of the class and its friends).
// Raises and answers a scratch slot when the object has no such member.
Value& slot(const Value& object, Symbol member);

bool is_method(const Value& object, Symbol name);      // IsMethod
bool is_member_var(const Value& object, Symbol name);  // IsMemberVar

// The same by a name given as text, interned on every call (twice the cost of a
// send by symbol): for tests, benchmarks and tools. The platform and the library
// are built without them (CVN_NAMES_BY_SYMBOL_ONLY) and name messages by constants.
#ifndef CVN_NAMES_BY_SYMBOL_ONLY
template <class... A>
Value send(const Value& receiver, std::string_view message, A&&... a) {
  return send(receiver, intern(message), std::forward<A>(a)...);
}
template <class... A>
Value send_super(const Value& self, std::string_view ancestor, std::string_view message, A&&... a) {
  return send_super(self, ancestor, intern(message), std::forward<A>(a)...);
}
inline Value get(const Value& object, std::string_view member) { return get(object, intern(member)); }
inline void put(const Value& object, std::string_view member, Value v) { put(object, intern(member), std::move(v)); }
inline Value& slot(const Value& object, std::string_view member) { return slot(object, intern(member)); }
inline bool is_method(const Value& object, std::string_view name) { return is_method(object, intern(name)); }
inline bool is_member_var(const Value& object, std::string_view name) { return is_member_var(object, intern(name)); }
#endif
bool is_derived_from(const Value& object, const Value& class_or_name);
Value class_object_of(const Value& object);  // the class object of an instance (itself for a class)
std::string class_name_of(const Value& object);

// A new instance of a class (slots NIL) without running Init.
Value instantiate(const Value& class_object);

}  // namespace cvn
