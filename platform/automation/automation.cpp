// AutomationObject: one reference to an automation object, the member
// Interface (the token, the same for every wrapper of one object), Create,
// Destroy, and the class's fall-back that hands every other name to the
// object's own properties and methods.
#include "platform/automation/automation.h"

#include <string>

#include "platform/automation/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/windows/oleaut32.h"

namespace cvn::automation {

namespace {

using Reference = InterfaceReference;

Reference& reference(const Value& self) {
  if (auto* r = native_state<Reference>(self)) return *r;
  ObjectData* o = self.deref().as_object();
  o->native = std::make_unique<Reference>();
  return *static_cast<Reference*>(o->native.get());
}

// Gives the wrapper's reference back; Interface reads 0 afterwards.
void release(const Value& self) {
  Reference& r = reference(self);
  if (r.token) windows::com_release(r.token);
  r.token = 0;
  slot(self, msg::Interface) = Value::integer(0);
}

void adopt(const Value& self, uint32_t token) {
  release(self);
  reference(self).token = token;
  slot(self, msg::Interface) = Value::integer(token);
}

Value m_init(Call& c) {
  slot(c.self(), msg::Interface) = Value::integer(0);
  return c.self();
}

// Create(nInterface): takes over the caller's reference to the object; NIL for
// a value that is no live interface token.
Value m_create(Call& c) {
  const Value token = c.arg(1);
  if (!token.is_num()) {
    raise_args_of("AUTOMATIONOBJECT:CREATE", c);
    return Value();
  }
  const int64_t t = token.as_int();
  if (t <= 0 || t > 0xFFFFFFFF || !windows::com_object(static_cast<uint32_t>(t))) {
    raise_args_of("AUTOMATIONOBJECT:CREATE", c, err::arg_value);
    return Value();
  }
  adopt(c.self(), static_cast<uint32_t>(t));
  return c.self();
}

Value m_destroy(Call& c) {
  release(c.self());
  return Value();
}

// Every name the class does not declare: a read, or a send without arguments,
// reads the object's property; a send with arguments calls its method.
Value late_bound(Call& c, Symbol name, Reach how) {
  const uint32_t token = reference(c.self()).token;
  auto object = token ? windows::com_object(token) : nullptr;
  if (!object) {
    std::vector<Value> args(c.args().begin(), c.args().end());
    return raise(err::object_state, {.operation = "AUTOMATIONOBJECT:" + std::string(symbol_name(name)),
                                     .args = Value::array(std::move(args)),
                                     .can_default = true});
  }
  const std::string_view text = symbol_name(name);
  std::vector<windows::Variant> args(c.args().begin(), c.args().end());
  std::optional<windows::Variant> answer;
  if (how == Reach::read || (how == Reach::send && args.empty()))
    answer = windows::com_get(*object, text, args);
  if (!answer && how == Reach::send) answer = windows::com_call(*object, text, args);
  if (answer && !answer->is_object()) return answer->value;
  return not_understood(c.self(), name, how, c.args());
}

void define_automation_object(ClassBuilder& b) {
  b.var("Interface");
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.method("Destroy", m_destroy);
  b.fallback(late_bound);
}

Value fn_automation_object(Call&) { return automation_object_class(); }

}  // namespace

InterfaceReference::~InterfaceReference() {
  if (token) windows::com_release(token);
}

Value automation_object_class() { return class_function("AutomationObject", define_automation_object); }

Value wrap_interface(uint32_t token) {
  if (!windows::com_object(token)) return Value();
  Value o = send(automation_object_class(), msg::New);
  adopt(o, token);
  return o;
}

uint32_t interface_of(const Value& object) {
  const auto* r = native_state<Reference>(object);
  return r ? r->token : 0;
}

void install_automation() { define_builtin("AUTOMATIONOBJECT", fn_automation_object, 0); }

}  // namespace cvn::automation
