// Replaces a public function or built-in for one test and puts the old one back.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/call.h"

namespace cvn::testing {

class FunctionOverride {
 public:
  FunctionOverride(std::string_view name, Native fn, int declared = 0) : name_(name) {
    if (const FunctionEntry* f = find_function(name)) {
      had_ = true;
      old_ = *f;
    }
    define_function(name, fn, declared, 0);
  }
  ~FunctionOverride() {
    if (!had_) remove_function(name_);
    else if (old_.pushes_frame) define_function(name_, old_.fn, old_.declared, old_.flags);
    else define_builtin(name_, old_.fn, old_.declared);
  }
  FunctionOverride(const FunctionOverride&) = delete;
  FunctionOverride& operator=(const FunctionOverride&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  FunctionEntry old_;
};

}  // namespace cvn::testing
