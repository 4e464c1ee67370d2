// The runtime's side of automation objects: the class AutomationObject, a
// wrapper of one reference to an object behind an interface token of the
// simulated system (platform/windows/oleaut32.h). What the class does not
// declare reaches the object late, by name: a read (or a send without
// arguments) is a property read, a send with arguments a method call.
#pragma once

#include <cstdint>

#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::automation {

// The reference a wrapper holds, given back by Destroy or when the wrapper goes
// without one. A subclass that keeps native state of its own derives it from
// this, so the wrapper's reference stays where the class looks for it.
struct InterfaceReference : NativeState {
  uint32_t token = 0;  // 0: none (never created, or destroyed)
  ~InterfaceReference() override;
};

// Registers the class function AUTOMATIONOBJECT (idempotent).
void install_automation();

// The class object of AutomationObject.
Value automation_object_class();

// A new wrapper that takes over one reference of `token` (as Create does); NIL
// when the token is not live.
Value wrap_interface(uint32_t token);

// The token a wrapper holds; 0 for anything else or after Destroy.
uint32_t interface_of(const Value& object);

}  // namespace cvn::automation
