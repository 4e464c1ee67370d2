// The C++ state the GUI layer's classes keep beside an instance's slots.
#pragma once

#include <memory>

#include "platform/runtime/object.h"

namespace cvn::gui {

// The instance's state of type T, made on first use (a message may reach an
// instance before its Init). A receiver that is no instance gets a scratch
// state of its own type, so a stray send changes nothing that counts.
template <class T>
T& own_state(const Value& self) {
  if (T* s = native_state<T>(self)) return *s;
  ObjectData* o = self.deref().as_object();
  if (!o || o->is_class) {
    static T scratch;
    return scratch;
  }
  o->native = std::make_unique<T>();
  return *static_cast<T*>(o->native.get());
}

}  // namespace cvn::gui
