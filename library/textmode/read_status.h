// The state of the running text-mode read: the class ReadStatus, whose class
// variables hold it and whose class methods move from Get to Get and save and
// restore the state of an outer read around a nested one.
#pragma once

#include <string>

#include "platform/runtime/call.h"

namespace cvn::lib {

int read_status_module_init(int ignored);

Value fn_read_status(Call& c);  // ReadStatus(): the class object
Value read_status_class();

// The read variable of a Get: its name in upper case, "" when it has none.
std::string get_var_name(const Value& get);

// A class variable of the read state (the stored slot).
Value& read_state(Symbol member);

}  // namespace cvn::lib
