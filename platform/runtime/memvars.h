// PUBLIC and PRIVATE memory variables with dynamic scope.
#pragma once

#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn {

// The visible variable of that name: the newest PRIVATE of this thread, else the PUBLIC.
Rc<Cell> find_memvar(Symbol name);
Rc<Cell> declare_public(Symbol name);   // a new PUBLIC starts as .F.; an existing one is kept
Rc<Cell> declare_private(Symbol name);  // hides older ones until the current frame returns; starts NIL
// Reading an undefined name is a runtime error (genCode 18); answers its substitute.
Value memvar_get(Symbol name);
// A read of a name that was never interned: no variable can have it.
Value memvar_missing(std::string_view name);
// Assigning an undefined name creates it: PUBLIC when public_if_new, else PRIVATE.
void memvar_set(Symbol name, Value v, bool public_if_new = false);
void release_publics();  // for tests and detach
// The PRIVATE variables of this thread made outside any routine (tests); does
// nothing while a routine runs.
void release_outer_privates();

}  // namespace cvn
