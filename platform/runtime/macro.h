// The macro compiler: expression and block text compiled at run time to a tree of
// closures, evaluated without re-parsing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn {

// Compiles text to a code block: block text "{|a, b| e1, e2}" gives that block,
// any other expression text a block without parameters that evaluates it.
// A text that does not compile raises genCode 13 naming the text, and answers NIL
// (or the error block's substitute).
Value compile_block(std::string_view text);
// Compiles and evaluates an expression (&(expr), "DacSession()"), answering its value.
Value macro_eval(std::string_view text);
// Type() of an expression text: "U" for a text that does not compile or errors,
// "UE"/"UI" conventions are not used.
std::string macro_type(std::string_view text);

// Every text compiled, in order (tests read it).
std::vector<std::string> compile_log();
void clear_compile_log();

}  // namespace cvn
