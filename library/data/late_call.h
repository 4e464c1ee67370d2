// A public function reached late, by name, but looked up once per command: the
// record steps of the database commands call a few functions for every record.
#pragma once

#include <span>
#include <string_view>
#include <utility>

#include "platform/runtime/call.h"

namespace cvn::lib {

class LateCall {
 public:
  explicit LateCall(std::string_view name) : name_(name), entry_(find_function(name)) {}
  template <class... A>
  Value operator()(A&&... a) const {
    const Value args[] = {Value(), to_value(std::forward<A>(a))...};
    const std::span<const Value> s(args + 1, sizeof...(A));
    // Registry entries stay in place once made; an unknown name raises as a call by name does.
    return entry_ ? call_entry(*entry_, s) : call_function(name_, s);
  }

 private:
  std::string_view name_;
  const FunctionEntry* entry_;
};

}  // namespace cvn::lib
