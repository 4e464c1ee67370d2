// Exception and CVPException: class methods that build an Error object, fill it
// for their subsystem and hand it to the current error block.
#include "library/frame/exception.h"

#include <vector>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"

namespace cvn::lib {

namespace {

ExceptionState g_state;

// LoadResource's second argument: 2^32 - 1 as a floating number.
constexpr double kAnyLanguage = 4294967295.0;

// prepareError(oError, xDescription, nGenCode, nSubCode, nOsCode, xArgs): fills
// oError for the class it is sent to and answers self.
Value prepare_error(Call& c) {
  const Value& self = c.self();
  const Value error = c.arg(1);
  if (!error.is_object()) {
    raise_args_of("EXCEPTION:PREPAREERROR", c);
    return self;
  }
  const Value description = c.arg(2);
  const Value gen_code = c.arg(3);
  const Value os_code = c.arg(5);
  const Value args = c.arg(6);

  put(error, msg::subSystem, get(self, msg::module));
  put(error, msg::subCode, c.arg(4));
  put(error, msg::genCode, gen_code);
  put(error, msg::canDefault, Value::logical(true));
  put(error, msg::canRetry, Value::logical(false));
  put(error, msg::canSubstitute, Value::logical(true));
  if (description.is_num()) {
    put(error, msg::description, call("LOADRESOURCE", description, Value::number(kAnyLanguage)));
    if (gen_code.is_nil()) put(error, msg::genCode, description);
  } else {
    put(error, msg::description, description);
  }
  // Level 0 is this method, 1 the raise method, 2 the routine that raised.
  put(error, msg::operation, call("PROCNAME", 2));
  put(error, msg::thread, call("THREADID"));
  put(error, msg::severity, Value::integer(2));
  if (os_code.is_num()) {
    put(error, msg::osCode, os_code);
  } else if (Value pending = call("DOSERROR"); pending.as_num() != 0) {
    put(error, msg::osCode, pending);
  }
  if (args.is_array()) {
    put(error, msg::args, args);  // the caller's array itself
  } else if (c.count() > 2) {
    put(error, msg::args, Value::array({args}));
  }
  return self;
}

// raise(oError): the current error block's answer for oError.
Value raise(Call& c) {
  const Value block = call("ERRORBLOCK");
  const Value error = c.arg(1);
  return eval(block, std::span<const Value>(&error, 1));
}

// Every raise method: Error():new(), self:prepareError(...), self:raise(oError).
// Only the first argument counts; a second one (an expected count) is ignored.
template <int GenCode>
Value raise_with(Call& c) {
  const Value error = send(error_class(), msg::New);
  const Value prepare_args[] = {error, Value::integer(GenCode), Value(), Value::integer(0), Value(), c.arg(1)};
  send(c.self(), msg::prepareError, prepare_args);
  return send(c.self(), msg::raise, std::span<const Value>(&error, 1));
}

Value base_init_class(Call& c) {
  put(c.self(), msg::module, g_state.base);
  ++g_state.base_init_class_runs;
  return c.self();
}

Value cvp_init_class(Call& c) {
  put(c.self(), msg::module, g_state.cvp);
  ++g_state.cvp_init_class_runs;
  return c.self();
}

Value base_init(Call& c) { return c.self(); }

Value cvp_init(Call& c) {
  send_super(c.self(), "Exception", msg::init);
  return c.self();
}

constexpr uint32_t kProtectedClassMethod = attr::class_bit | attr::protected_method;

void define_exception(ClassBuilder& b) {
  b.option(0);
  b.class_var("module", attr::protected_var | attr::class_bit);
  b.class_method("prepareError", prepare_error, kProtectedClassMethod);
  b.class_method("raise", raise, kProtectedClassMethod);
  b.class_method("initClass", base_init_class);
  b.class_method("raiseParameterCount", raise_with<gen::arg_count>);
  b.class_method("raiseParameterValue", raise_with<gen::arg_value>);
  b.class_method("raiseParameterType", raise_with<gen::arg_type>);
  b.class_method("raiseObjectState", raise_with<gen::object_state>);
  b.class_method("raiseIDSC", raise_with<gen::idsc>);
  b.class_method("raiseMemberVarAccess", raise_with<gen::member_access>);
  b.method("INIT", base_init);
}

void define_cvp_exception(ClassBuilder& b) {
  b.inherit(exception_class_object());  // the class lock is re-entrant
  b.option(0);
  b.class_method("initClass", cvp_init_class);
  b.class_method("raiseDuplicateKey", raise_with<gen::duplicate_key>);
  b.method("INIT", cvp_init);
}

}  // namespace

ExceptionState& exception_state() { return g_state; }

int exception_module_init(int) {
  g_state = ExceptionState{};
  g_state.base = Value::str("BASE");
  g_state.cvp = Value::str("CVP");
  return kModuleInitialised;
}

Value exception_class_object() { return class_function("Exception", define_exception); }
Value cvp_exception_class_object() { return class_function("CVPException", define_cvp_exception); }

Value fn_exception(Call&) { return exception_class_object(); }
Value fn_cvp_exception(Call&) { return cvp_exception_class_object(); }

Value declared_args(const Call& c, int declared) {
  std::vector<Value> items;
  items.reserve(declared > 0 ? static_cast<size_t>(declared) : 0);
  for (int i = 1; i <= declared; ++i) items.push_back(c.arg(i));
  return Value::array(std::move(items));
}

Value raise_base(Symbol message, const Value& args) {
  return send(exception_class_object(), message, std::span<const Value>(&args, 1));
}

Value raise_cvp(Symbol message, const Value& args) {
  return send(cvp_exception_class_object(), message, std::span<const Value>(&args, 1));
}

}  // namespace cvn::lib
