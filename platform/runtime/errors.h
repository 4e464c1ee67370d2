// Runtime errors: the Error class, the one raise, the per-thread error block,
// Break, guarded sequences and Quit. The identities and texts: texts.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/object.h"
#include "platform/runtime/texts.h"

namespace cvn {

// Everything an Error object carries beside its identity. Unset strings stay "".
struct ErrorSite {
  std::string operation{};
  Value args{};              // an array or NIL
  std::string filename{};
  std::string subsystem{};   // "" for the table's; an error of a work area names its engine
  int sub_code = 0;
  int os_code = 0;
  int severity = 2;
  bool can_default = false;
  bool can_retry = false;
  bool can_substitute = false;
  Value cargo{};
};

Value error_class();  // the Error class object
// An Error object of that identity, its text filled, the rest from `site`.
Value new_error(const ErrorText& what, const ErrorSite& site);

// The one raise: builds the Error object and evaluates the current error block
// with it; answers the block's result. `raise(err::no_table, {...})`, or with
// fills `raise({err::macro_bad_syntax, why, text}, {...})`.
Value raise(const ErrorText& what, const ErrorSite& site);
Value raise_error(const Value& error_object);  // evaluates the error block with it


// The argument errors of a routine: args are the arguments, substitutable.
Value raise_arg(std::string_view operation, std::span<const Value> args, ErrorKind kind = err::arg_type,
                int sub_code = 0);
Value raise_args_of(std::string_view operation, const Call& c, ErrorKind kind = err::arg_type);

Value error_block();                  // the current thread's error block
Value set_error_block(Value block);   // answers the previous one
Value default_error_block();          // the runtime's own: an unhandled error ends the program

// Unwinding signals: internal to the runtime; guarded() and the top level catch them.
struct BreakSignal { Value value; };
struct QuitSignal { int level; };
struct UnhandledError { Value error; };  // the runtime's own error block was reached

[[noreturn]] void brk(Value v);   // Break(v)
[[noreturn]] void quit();         // Quit: unwind to the top level
int error_level();
int set_error_level(int n);       // answers the previous

// Runs body with `block` as the error block (NIL keeps the current one); the
// previous block is always restored. A Break inside answers its value with broke set.
struct Outcome {
  Value value;
  bool broke = false;
};
Outcome guarded(const Value& block, const std::function<Value()>& body);
// The usual local recovery: the error block {|e| Break(e)}.
Value break_block();

// The top level of a program: runs body, turning Quit, Break and unhandled errors
// into an exit status. Never lets a C++ exception out.
struct TopLevelResult {
  int status = 0;          // 0, the Quit error level, or 1
  bool quit = false;
  std::optional<Value> unhandled;  // the error object, or the value of a stray Break
  bool stray_break = false;
};
TopLevelResult run_top_level(const std::function<void()>& body);

// The one-line text the runner prints for an unhandled error.
std::string describe_error(const Value& error_object);

int dos_error();
int set_dos_error(int code);  // answers the previous
int dos_code_from_errno(int err);  // the operating-system error code for a C errno

}  // namespace cvn
