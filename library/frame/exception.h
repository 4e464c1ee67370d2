// The exception classes Exception (subsystem "BASE") and CVPException (subsystem
// "CVP"): the library's road for reporting a bad argument or a wrong object state.
#pragma once

#include <string_view>

#include "platform/runtime/call.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants and statics, reset by exception_module_init.
struct ExceptionState {
  Value base;  // "BASE", stored by Exception's initClass
  Value cvp;   // "CVP", stored by CVPException's initClass
  // initClass runs, counted under the class lock (observable by tests).
  int base_init_class_runs = 0;
  int cvp_init_class_runs = 0;
};

ExceptionState& exception_state();
int exception_module_init(int ignored);

// Class functions EXCEPTION and CVPEXCEPTION: answer the class object, creating,
// registering and initialising the class on the first call.
Value fn_exception(Call& c);
Value fn_cvp_exception(Call& c);
Value exception_class_object();
Value cvp_exception_class_object();

// For raisers: the array of a routine's declared parameters in order (NIL for
// those not passed), and the sends Exception():<message>(xArgs) and
// CVPException():<message>(xArgs), late and by name. Each answers the error
// block's result. Call them from the raising routine itself, so the error's
// operation names it.
Value declared_args(const Call& c, int declared);
Value raise_base(Symbol message, const Value& args);
Value raise_cvp(Symbol message, const Value& args);

}  // namespace cvn::lib
