// The runtime's side of automation objects: the class AutomationObject, a
// wrapper of one reference to an object of the simulated system
// (platform/windows/com.h), and MVCOMError, the class that reports a failing
// call. What the class does not declare reaches the object late, by name,
// decided by the kind of member the object declares: a property is read (or
// written, on assignment), a method called.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/object.h"
#include "platform/runtime/value.h"
#include "platform/windows/com.h"

namespace cvn::automation {

// The reference a wrapper holds, given back by Destroy or when the wrapper goes
// without one. A subclass that keeps native state of its own derives it from
// this, so the wrapper's reference stays where the class looks for it.
struct InterfaceReference : NativeState {
  uint32_t token = 0;       // 0: none (never created, or destroyed)
  windows::ComPtr object;   // what the token stands for, kept for the calls
  ~InterfaceReference() override;
  // Gives the reference back (nothing when there is none).
  void release();
};

// Registers the class functions AUTOMATIONOBJECT, MVCOMERROR, CVPCONTROLCONTAINER,
// CVPACTIVEXCONTROL and the functions CVPPICKSTRING, AUTOMATIONBINARYSTRING,
// AUTOMATIONTRANSLATECOLOR (idempotent).
void install_automation();

// The class objects of AutomationObject and MVCOMError.
Value automation_object_class();
Value com_error_class();

// A new wrapper of `object` (an AutomationObject, or an instance of
// `wrapper_class`, whose Init runs) holding one reference through the object's
// one token, with `owner` as its Owner. NIL for a null object.
Value wrap_object(windows::ComPtr object, Value owner, Value wrapper_class = {});
// A new wrapper that takes over one reference of `token` (as Create(nPointer)
// does); NIL when the token is not live.
Value wrap_interface(uint32_t token);

// The object a wrapper holds (nullptr for anything else or after Destroy), and
// its token (0 then).
windows::ComPtr object_of(const Value& wrapper);
uint32_t interface_of(const Value& wrapper);

// The wrapper's reference: the native state of a plain wrapper, the hosted
// control's for a CvpActiveXControl; nullptr for anything else.
InterfaceReference* reference_of(const Value& wrapper);

// A failing call as the runtime error MVCOMError raises: subsystem "MVCOM",
// the object's signed code as osCode, `operation` and `args` as given. Answers
// the error block's answer, which is the failed call's result.
Value raise_com_error(const windows::ComError& e, std::string_view operation, std::span<const Value> args);

// A runtime value as it crosses into an object: a wrapper goes as its object;
// false when `v` is a code block or a runtime object that is no wrapper (it
// cannot cross).
bool to_variant(const Value& v, windows::Variant& out);
// And back: an object comes back as a new wrapper with `owner` as Owner.
Value from_variant(const windows::Variant& v, const Value& owner);
Value from_variant(windows::Variant&& v, const Value& owner);

}  // namespace cvn::automation
