// The macro compiler's entry points.
#include "platform/runtime/runtime.h"

namespace cvn {

Value compile_block(std::string_view) { return Value(); }
Value macro_eval(std::string_view) { return Value(); }
std::string macro_type(std::string_view) { return "U"; }
std::vector<std::string> compile_log() { return {}; }
void clear_compile_log() {}
void register_macro_functions() {}

}  // namespace cvn
