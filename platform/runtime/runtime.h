// The runtime's public surface in one include, and its start-up.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/key_codes.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/memvars.h"
#include "platform/runtime/no_input.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"
#include "platform/runtime/work_area_hooks.h"

namespace cvn {

// Registers every built-in function of the runtime (idempotent), and makes the
// calling thread the program's top level, holding the runtime lock.
void install_runtime();

// One registration entry per family of built-ins; each lives in the file of its family.
void register_core_functions();     // core_functions.cpp: ValType, Eval, PCount, ProcName, Set, ErrorBlock...
void register_string_functions();   // strings.cpp
void register_number_functions();   // numbers.cpp
void register_date_functions();     // dates.cpp
void register_array_functions();    // arrays.cpp
void register_binary_functions();   // binary.cpp: L2Bin..., BAnd..., Var2Char, UUIDs
void register_file_functions();     // files.cpp
void register_thread_functions();   // threads.cpp
void register_macro_functions();    // macro.cpp: Type, &-evaluation helpers

}  // namespace cvn
