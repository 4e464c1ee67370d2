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
// The block's frame is "(b)" and the routine running now ("(b)MAIN" when none);
// `::` inside it sends to that routine's self.
Value compile_block(std::string_view text);
// Compiles and evaluates an expression (&(expr), "DacSession()"), answering its value.
Value macro_eval(std::string_view text);
// Type() of an expression text: "U" for a text that does not compile or errors,
// "UE"/"UI" conventions are not used.
std::string macro_type(std::string_view text);

// The texts asked of the compiler, oldest first (tests read it). Every call of
// compile_block, macro_eval and macro_type logs its text, whether compiled now
// or found in the cache; a run-time &name or &(expr) inside compiled code logs
// its text only when it is actually compiled (not when the cache has it), so a
// hot loop does not flood the log. The newest 10000 texts are kept.
std::vector<std::string> compile_log();
void clear_compile_log();

// Forgets every cached compiled text (compiled texts in use stay alive).
void clear_macro_cache();

// Assigning a name that is no variable creates a PRIVATE (the default) or,
// switched on, a PUBLIC. A PRIVATE made inside a block belongs to the routine
// that evaluates the block.
void set_assign_creates_public(bool on);

}  // namespace cvn
