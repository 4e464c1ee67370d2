// AutomationObject and MVCOMError: one reference per wrapper, the members
// SysObject, Interface, Owner, CLSID and UseMarshalling, Create by ProgID or by
// token, QueryInterface, DynamicCast, Get/SetProperty, CallMethod, Invoke, and
// the fall-back that hands every other name to the object. Every call takes
// the one road of com.h (logged, faults applied); a failing one becomes the
// runtime error of MVCOMError.
#include "platform/automation/automation.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/automation/activex_control.h"
#include "platform/automation/functions.h"
#include "platform/automation/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/runtime/symbols.h"

namespace cvn::automation {

namespace {

constexpr std::string_view kSubsystem = "MVCOM";

// The layer's own argument errors: subsystem MVCOM, substitutable.
Value bad_args(std::string_view operation, std::span<const Value> args, ErrorKind kind = err::arg_type) {
  std::vector<Value> a;
  for (const Value& v : args) a.push_back(v.deref());
  return raise(kind, {.operation = std::string(operation),
                      .args = Value::array(std::move(a)),
                      .subsystem = std::string(kSubsystem),
                      .can_default = true,
                      .can_substitute = true});
}

// A wrapper's reference, made on first ask for a plain wrapper.
InterfaceReference* reference(const Value& self) {
  if (InterfaceReference* r = reference_of(self)) return r;
  ObjectData* o = self.deref().as_object();
  if (!o || o->native) return nullptr;
  o->native = std::make_unique<InterfaceReference>();
  return static_cast<InterfaceReference*>(o->native.get());
}

// The members that follow the reference: Interface the token (0 without one),
// SysObject the token too, NIL without one.
void show_reference(const Value& self, const InterfaceReference& r) {
  slot(self, msg::Interface) = Value::integer(r.token);
  slot(self, msg::SysObject) = r.token ? Value::integer(r.token) : Value();
}

void release(const Value& self) {
  if (InterfaceReference* r = reference(self)) {
    r->release();
    show_reference(self, *r);
  }
}

// Takes over one reference of `token`.
void adopt(const Value& self, uint32_t token) {
  InterfaceReference* r = reference(self);
  if (!r) {
    windows::com_release(token);
    return;
  }
  r->release();
  r->token = token;
  r->object = windows::com_object(token);
  show_reference(self, *r);
}

bool marshalling(const Value& self) {
  const Value& m = slot(self, msg::UseMarshalling);
  return !m.is_log() || m.as_log();
}

windows::ComRoute route_of(const Value& self, std::string_view route) { return {route, marshalling(self)}; }

std::string op_name(const Value& self, std::string_view member) {
  return class_name_of(self) + ":" + std::string(member);
}

// The object a method works on; raises the object-state error when there is none.
windows::ComPtr live_object(const Value& self, std::string_view operation, std::span<const Value> args) {
  windows::ComPtr o = object_of(self);
  if (!o) {
    std::vector<Value> a{self};
    for (const Value& v : args) a.push_back(v.deref());
    raise(err::object_state, {.operation = op_name(self, operation),
                              .args = Value::array(std::move(a)),
                              .subsystem = std::string(kSubsystem),
                              .can_default = true});
  }
  return o;
}

// The arguments of one call as they go to the object: a call with few of them
// (nearly every call) takes no heap block for them.
class VariantArgs {
 public:
  explicit VariantArgs(size_t n) {
    if (n > kFew) many_.reserve(n);
  }
  VariantArgs(const VariantArgs&) = delete;
  VariantArgs& operator=(const VariantArgs&) = delete;
  ~VariantArgs() { std::destroy_n(few(), few_made_); }
  // A new variant at the end, nil until the caller fills it.
  windows::Variant& add() {
    if (many_.capacity() != 0) return many_.emplace_back();
    return *new (few() + few_made_++) windows::Variant();
  }
  std::span<windows::Variant> span() {
    return many_.capacity() != 0 ? std::span(many_) : std::span(few(), few_made_);
  }
  // Whether an argument came by reference (it is written back after the call).
  bool by_ref = false;

 private:
  static constexpr size_t kFew = 4;
  windows::Variant* few() { return std::launder(reinterpret_cast<windows::Variant*>(few_)); }
  alignas(windows::Variant) std::byte few_[kFew * sizeof(windows::Variant)];
  size_t few_made_ = 0;
  std::vector<windows::Variant> many_;
};

// Arguments as variants; false (error raised, naming `member` of self) when
// one cannot cross.
bool variants(const Value& self, std::string_view member, std::span<const Value> args, VariantArgs& out) {
  for (const Value& a : args) {
    // A plain value crosses as it is.
    if (!a.is_object() && !a.is_block() && !a.is_ref()) {
      out.add().value = a;
      continue;
    }
    out.by_ref = out.by_ref || a.is_ref();
    if (!to_variant(a, out.add())) {
      bad_args(op_name(self, member), args);
      return false;
    }
  }
  return true;
}

// By-reference arguments take what the object wrote into them; a wrapper that
// went in and came back as the same object stays the caller's wrapper.
void write_back(const Call& c, int first, std::span<const windows::Variant> sent,
                std::span<const windows::Variant> got, const Value& owner) {
  for (size_t i = 0; i < got.size(); ++i) {
    const int n = first + static_cast<int>(i);
    if (!c.is_ref(n)) continue;
    if (got[i].is_object() && sent[i].is_object() && got[i].object == sent[i].object) continue;
    c.set(n, from_variant(got[i], owner));
  }
}

// The three ways to a member, each answering the member's result as a value;
// `missing` says the object has no such member. A failing call raises through
// MVCOMError and answers the error block's answer.
Value do_get(const Value& self, windows::ComObject& o, windows::MemberName name, std::span<const Value> args,
             std::string_view route, bool& missing) {
  missing = false;
  VariantArgs v(args.size());
  if (!variants(self, name.text(), args, v)) return Value();
  try {
    auto answer = windows::com_get(o, name, v.span(), route_of(self, route));
    if (!answer) {
      missing = true;
      return Value();
    }
    return from_variant(std::move(*answer), self);
  } catch (const windows::ComError& e) {
    return raise_com_error(e, op_name(self, name.text()), args);
  }
}

bool do_put(const Value& self, windows::ComObject& o, windows::MemberName name, std::span<const Value> index,
            const Value& value, std::string_view route) {
  VariantArgs v(index.size());
  windows::Variant x;
  if (!variants(self, name.text(), index, v)) return true;
  if (!to_variant(value, x)) {
    bad_args(op_name(self, name.text()), std::span<const Value>(&value, 1));
    return true;
  }
  try {
    return windows::com_put(o, name, v.span(), x, route_of(self, route));
  } catch (const windows::ComError& e) {
    const Value all[] = {value};
    raise_com_error(e, op_name(self, name.text()), all);
    return true;
  }
}

// `c`'s arguments from `first` on go to the method; by-reference ones are written back.
Value do_call(const Call& c, windows::ComObject& o, windows::MemberName name, int first, std::string_view route,
              bool& missing) {
  missing = false;
  const Value& self = c.self();
  const auto args = c.args().subspan(std::min<size_t>(c.args().size(), first - 1));
  VariantArgs v(args.size());
  if (!variants(self, name.text(), args, v)) return Value();
  // Only by-reference arguments are written back; they need what went in.
  const bool by_ref = v.by_ref;
  std::vector<windows::Variant> sent;
  if (by_ref) sent.assign(v.span().begin(), v.span().end());
  try {
    auto answer = windows::com_call(o, name, v.span(), route_of(self, route));
    if (!answer) {
      missing = true;
      return Value();
    }
    if (by_ref) write_back(c, first, sent, v.span(), self);
    return from_variant(std::move(*answer), self);
  } catch (const windows::ComError& e) {
    return raise_com_error(e, op_name(self, name.text()), args);
  }
}

Value member_missing(const Value& self, std::string_view name, std::span<const Value> args) {
  return raise_com_error({windows::hresult::kMemberNotFound, "no member " + std::string(name)},
                         op_name(self, name), args);
}

// The text of a name sent late, kept once per name: interned names never move,
// and misses run under the runtime lock, so the table needs no lock of its own.
std::vector<std::string_view>& name_texts() {
  static auto* t = new std::vector<std::string_view>;
  return *t;
}
std::string_view name_text(Symbol name) {
  auto& t = name_texts();
  if (name >= t.size()) t.resize(name + 1);
  if (t[name].empty()) t[name] = symbol_name(name);
  return t[name];
}

// --- methods --------------------------------------------------------------------

Value make_wrapper(windows::ComPtr object, const Value& owner, const Value& wrapper_class, const Value& clsid);

void set_defaults(const Value& self) {
  InterfaceReference* r = reference(self);
  slot(self, msg::Interface) = Value::integer(r ? r->token : 0);
  slot(self, msg::SysObject) = r && r->token ? Value::integer(r->token) : Value();
  if (slot(self, msg::UseMarshalling).is_nil()) slot(self, msg::UseMarshalling) = Value::logical(true);
}

Value m_init(Call& c) {
  set_defaults(c.self());
  return c.self();
}

// Create(nPointer): takes over the caller's reference to the object behind the
// token; NIL (after an argument error) for a value that is no live token.
Value m_create(Call& c) {
  const Value token = c.arg(1);
  if (c.count() != 1 || !token.is_num()) {
    bad_args(op_name(c.self(), "Create"), c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
    return Value();
  }
  const double t = token.as_num();
  if (t <= 0 || t > 0xFFFFFFFF || !windows::com_object(static_cast<uint32_t>(t))) {
    bad_args(op_name(c.self(), "Create"), c.args(), err::arg_value);
    return Value();
  }
  adopt(c.self(), static_cast<uint32_t>(t));
  return c.self();
}

// The class method Create(cProgID): a new instance of the receiving class
// wrapping a new object; the error block's answer when the object cannot be made.
Value m_class_create(Call& c) {
  const Value progid = c.arg(1);
  if (c.count() != 1 || !progid.is_str()) {
    return bad_args(class_name_of(c.self()) + ":Create", c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
  }
  windows::ComPtr object;
  try {
    object = windows::create_object(progid.as_str());
  } catch (const windows::ComError& e) {
    return raise_com_error(e, class_name_of(c.self()) + ":Create", c.args());
  }
  Value w = wrap_object(object, Value(), c.self());
  if (w.is_object()) slot(w, msg::CLSID) = progid;
  return w;
}

// QueryInterface(cIID): a new wrapper of the same object through a braced id.
Value m_query_interface(Call& c) {
  const Value iid = c.arg(1);
  if (c.count() != 1 || !iid.is_str()) {
    return bad_args(op_name(c.self(), "QueryInterface"), c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
  }
  windows::ComPtr o = live_object(c.self(), "QueryInterface", c.args());
  if (!o) return Value();
  try {
    windows::ComPtr same = windows::com_query_interface(o, iid.as_str());
    Value w = wrap_object(same, slot(c.self(), msg::Owner), class_object_of(c.self()));
    if (w.is_object()) slot(w, msg::CLSID) = slot(c.self(), msg::CLSID);
    return w;
  } catch (const windows::ComError& e) {
    return raise_com_error(e, op_name(c.self(), "QueryInterface"), c.args());
  }
}

// DynamicCast(oClass): a new instance of a class derived from AutomationObject
// for the same object. Its Init runs with the reference already held, and it
// keeps SysObject, Interface, Owner and CLSID.
Value m_dynamic_cast(Call& c) {
  const Value cls = c.arg(1);
  const ObjectData* co = cls.as_object();
  const Value base = automation_object_class();
  if (c.count() != 1 || !co || !co->is_class || !co->cls->derives_from(base.as_object()->cls)) {
    return bad_args(op_name(c.self(), "DynamicCast"), c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
  }
  windows::ComPtr o = live_object(c.self(), "DynamicCast", c.args());
  if (!o) return Value();
  return make_wrapper(o, slot(c.self(), msg::Owner), cls, slot(c.self(), msg::CLSID));
}

Value m_get_property(Call& c) {
  const Value name = c.arg(1);
  if (c.count() < 1 || !name.is_str()) {
    return bad_args(op_name(c.self(), "GetProperty"), c.args(), c.count() < 1 ? err::arg_count : err::arg_type);
  }
  const auto index = c.args().subspan(1);
  windows::ComPtr o = live_object(c.self(), "GetProperty", c.args());
  if (!o) return Value();
  bool missing = false;
  Value v = do_get(c.self(), *o, name.as_str(), index, "GetProperty", missing);
  return missing ? member_missing(c.self(), name.as_str(), index) : v;
}

// SetProperty(cName, [index...,] xValue): answers the value written.
Value m_set_property(Call& c) {
  const Value name = c.arg(1);
  if (c.count() < 2 || !name.is_str()) {
    return bad_args(op_name(c.self(), "SetProperty"), c.args(), c.count() < 2 ? err::arg_count : err::arg_type);
  }
  windows::ComPtr o = live_object(c.self(), "SetProperty", c.args());
  if (!o) return Value();
  const auto rest = c.args().subspan(1);
  const Value value = c.arg(c.count());
  if (!do_put(c.self(), *o, name.as_str(), rest.first(rest.size() - 1), value, "SetProperty"))
    return member_missing(c.self(), name.as_str(), rest);
  return value;
}

// CallMethod(cName, ...): the method's answer unchanged.
Value m_call_method(Call& c) {
  const Value name = c.arg(1);
  if (c.count() < 1 || !name.is_str()) {
    return bad_args(op_name(c.self(), "CallMethod"), c.args(), c.count() < 1 ? err::arg_count : err::arg_type);
  }
  windows::ComPtr o = live_object(c.self(), "CallMethod", c.args());
  if (!o) return Value();
  bool missing = false;
  Value v = do_call(c, *o, name.as_str(), 2, "CallMethod", missing);
  return missing ? member_missing(c.self(), name.as_str(), c.args().subspan(1)) : v;
}

// Invoke(cName, nArgs, nKind, x1 ... xn): nKind 1 calls the method, 2 reads the
// property (x1 ... xn its index), 4 writes it (the index, then the value xn).
Value m_invoke(Call& c) {
  const Value name = c.arg(1), n = c.arg(2), kind = c.arg(3);
  const std::string op = op_name(c.self(), "Invoke");
  if (c.count() < 3) return bad_args(op, c.args(), err::arg_count);
  if (!name.is_str() || !n.is_num() || !kind.is_num()) return bad_args(op, c.args());
  const int64_t count = n.as_int(), how = kind.as_int();
  if (count != c.count() - 3 || (how != 1 && how != 2 && how != 4) || (how == 4 && count < 1))
    return bad_args(op, c.args(), err::arg_value);
  windows::ComPtr o = live_object(c.self(), "Invoke", c.args());
  if (!o) return Value();
  const auto xs = c.args().subspan(3);
  bool missing = false;
  Value v;
  if (how == 1) {
    v = do_call(c, *o, name.as_str(), 4, "Invoke", missing);
  } else if (how == 2) {
    v = do_get(c.self(), *o, name.as_str(), xs, "Invoke", missing);
  } else {
    missing = !do_put(c.self(), *o, name.as_str(), xs.first(xs.size() - 1), xs.back().deref(), "Invoke");
    v = xs.back().deref();
  }
  return missing ? member_missing(c.self(), name.as_str(), xs) : v;
}

Value m_destroy(Call& c) {
  release(c.self());
  return Value();
}

// Every name the class does not declare. What it is follows the member the
// object declares: a property is read (with a send's arguments as its index)
// or written, a method called. A name the receiver's own class declares can
// only have come here through an ancestor-qualified send: its route says so.
Value late_bound(Call& c, Symbol name, Reach how) {
  const Value& self = c.self();
  windows::ComPtr o = object_of(self);
  const windows::MemberName member{name_text(name), name};
  const std::string_view text = member.text();
  if (!o) {
    std::vector<Value> a(c.args().begin(), c.args().end());
    return raise(err::object_state, {.operation = op_name(self, text),
                                     .args = Value::array(std::move(a)),
                                     .subsystem = std::string(kSubsystem),
                                     .can_default = true});
  }
  const ObjectData* od = self.as_object();
  const bool base = od && (od->cls->find_method(name, false) || od->cls->find_member(name, false));
  const std::string_view route = base ? "base" : "late";
  bool missing = true;
  if (how == Reach::write) {
    missing = !do_put(self, *o, member, {}, c.arg(1), route);
    if (!missing) return Value();
  } else {
    switch (o->member_kind(member)) {
      case windows::MemberKind::property: {
        Value v = do_get(self, *o, member, c.args(), route, missing);
        if (!missing) return v;
        break;
      }
      case windows::MemberKind::method: {
        Value v = do_call(c, *o, member, 1, route, missing);
        if (!missing) return v;
        break;
      }
      case windows::MemberKind::none:
        break;
    }
  }
  return not_understood(self, name, how, c.args());
}

void define_automation_object(ClassBuilder& b) {
  b.var("SysObject");
  b.var("Interface");
  b.var("Owner");
  b.var("CLSID");
  b.var("UseMarshalling");
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.class_method("Create", m_class_create);
  b.method("QueryInterface", m_query_interface);
  b.method("DynamicCast", m_dynamic_cast);
  b.method("GetProperty", m_get_property);
  b.method("SetProperty", m_set_property);
  b.method("CallMethod", m_call_method);
  b.method("Invoke", m_invoke);
  b.method("Destroy", m_destroy);
  b.fallback(late_bound);
}

// MVCOMError():RaiseParameterType(aArgs) and its kin: the layer's argument
// errors, subsystem MVCOM; each answers the error block's answer.
Value raise_kind(Call& c, ErrorKind kind, std::string_view method) {
  const Value a = c.arg(1);
  std::vector<Value> args;
  if (a.is_array())
    args = a.as_array()->items;
  else if (c.count() >= 1)
    args.push_back(a);
  std::string op = proc_name(1);
  if (op.empty()) op = "MVCOMError:" + std::string(method);
  return raise(kind, {.operation = op,
                      .args = Value::array(std::move(args)),
                      .subsystem = std::string(kSubsystem),
                      .can_default = true,
                      .can_substitute = true});
}

Value m_raise_type(Call& c) { return raise_kind(c, err::arg_type, "RaiseParameterType"); }
Value m_raise_count(Call& c) { return raise_kind(c, err::arg_count, "RaiseParameterCount"); }
Value m_raise_value(Call& c) { return raise_kind(c, err::arg_value, "RaiseParameterValue"); }
Value m_raise_state(Call& c) { return raise_kind(c, err::object_state, "RaiseObjectState"); }

void define_com_error(ClassBuilder& b) {
  b.class_method("RaiseParameterType", m_raise_type);
  b.class_method("RaiseParameterCount", m_raise_count);
  b.class_method("RaiseParameterValue", m_raise_value);
  b.class_method("RaiseObjectState", m_raise_state);
}

Value fn_automation_object(Call&) { return automation_object_class(); }
Value fn_com_error(Call&) { return com_error_class(); }

}  // namespace

InterfaceReference::~InterfaceReference() { release(); }

void InterfaceReference::release() {
  object.reset();
  if (token) windows::com_release(token);
  token = 0;
}

Value automation_object_class() { return class_function("AutomationObject", define_automation_object); }
Value com_error_class() { return class_function("MVCOMError", define_com_error); }

namespace {

Value make_wrapper(windows::ComPtr object, const Value& owner, const Value& wrapper_class, const Value& clsid) {
  if (!object) return Value();
  Value cls = wrapper_class.is_object() ? wrapper_class : automation_object_class();
  Value w = instantiate(cls);
  if (!w.is_object()) return Value();
  const uint32_t token = windows::com_token(object);
  if (!token) return Value();
  adopt(w, token);
  slot(w, msg::Owner) = owner;
  slot(w, msg::CLSID) = clsid;
  if (w.as_object()->cls->find_method(msg::init, false)) send(w, msg::init);
  // Init may have reset the members; the cast keeps them.
  if (InterfaceReference* r = reference(w)) show_reference(w, *r);
  slot(w, msg::Owner) = owner;
  slot(w, msg::CLSID) = clsid;
  if (slot(w, msg::UseMarshalling).is_nil()) slot(w, msg::UseMarshalling) = Value::logical(true);
  return w;
}

}  // namespace

Value wrap_object(windows::ComPtr object, Value owner, Value wrapper_class) {
  return make_wrapper(std::move(object), owner, wrapper_class, Value());
}

Value wrap_interface(uint32_t token) {
  if (!windows::com_object(token)) return Value();
  Value o = send(automation_object_class(), msg::New);
  adopt(o, token);
  return o;
}

InterfaceReference* reference_of(const Value& wrapper) {
  // Read through a by-reference wrapper; any other is looked at uncopied.
  if (wrapper.is_ref()) return reference_of(wrapper.deref());
  const ObjectData* o = wrapper.as_object();
  if (!o || !o->native) return nullptr;
  // A plain wrapper's state, without the cost of a cast search.
  const auto& native = *o->native;
  if (typeid(native) == typeid(InterfaceReference)) return static_cast<InterfaceReference*>(o->native.get());
  if (auto* r = dynamic_cast<InterfaceReference*>(o->native.get())) return r;
  return hosted_reference(wrapper);
}

windows::ComPtr object_of(const Value& wrapper) {
  const InterfaceReference* r = reference_of(wrapper);
  return r ? r->object : nullptr;
}

uint32_t interface_of(const Value& wrapper) {
  const InterfaceReference* r = reference_of(wrapper);
  return r ? r->token : 0;
}

Value raise_com_error(const windows::ComError& e, std::string_view operation, std::span<const Value> args) {
  std::vector<Value> a;
  for (const Value& v : args) a.push_back(v.deref());
  const std::string why = e.description.empty() ? std::string(operation) : e.description;
  return raise({err::com_call_failed, why}, {.operation = std::string(operation),
                                             .args = Value::array(std::move(a)),
                                             .subsystem = std::string(kSubsystem),
                                             .os_code = e.os_code,
                                             .can_default = true});
}

bool to_variant(const Value& v, windows::Variant& out) {
  if (v.is_ref()) return to_variant(v.deref(), out);
  const Value& x = v;
  if (x.is_block()) return false;
  if (!x.is_object()) {
    out.value = x;
    out.object.reset();
    return true;
  }
  windows::ComPtr o = object_of(x);
  if (!o) return false;
  out.value = Value();
  out.object = std::move(o);
  return true;
}

Value from_variant(const windows::Variant& v, const Value& owner) {
  if (v.is_object()) return wrap_object(v.object, owner);
  return v.value;
}

Value from_variant(windows::Variant&& v, const Value& owner) {
  if (v.is_object()) return wrap_object(std::move(v.object), owner);
  return std::move(v.value);
}

void install_automation() {
  define_builtin("AUTOMATIONOBJECT", fn_automation_object, 0);
  define_builtin("MVCOMERROR", fn_com_error, 0);
  install_activex();
  register_automation_functions();
}

}  // namespace cvn::automation
