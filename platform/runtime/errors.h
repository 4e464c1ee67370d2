// Runtime errors: the Error class, the table of general error codes, the per-thread
// error block, Break, guarded sequences and Quit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/object.h"

namespace cvn {

// General error codes (Error:genCode). One table; texts in errors.cpp.
namespace gen {
inline constexpr int arg_value = 1;       // parameter value
inline constexpr int arg_type = 2;        // parameter or operand type
inline constexpr int arg_count = 3;       // parameter count
inline constexpr int bound = 4;           // array index out of range
inline constexpr int str_overflow = 5;    // string too long
inline constexpr int num_overflow = 6;    // number too large
inline constexpr int zero_div = 11;       // division by zero; the default answer is 0
inline constexpr int num_error = 12;      // numeric error
inline constexpr int syntax = 13;         // macro text does not compile
inline constexpr int complexity = 14;     // macro too complex (nested too deeply)
inline constexpr int memory = 15;
inline constexpr int no_function = 16;    // undefined function
inline constexpr int no_method = 17;      // message not understood, send to a non-object
inline constexpr int no_var = 18;         // undefined variable
inline constexpr int no_alias = 19;       // alias does not exist
inline constexpr int no_member = 20;      // object has no such member
inline constexpr int member_access = 28;  // member variable access
inline constexpr int not_exported = 29;   // a protected or hidden member or method reached from outside
inline constexpr int idsc = 41;           // invalid data structure component
inline constexpr int create = 70;         // file cannot be created
inline constexpr int open = 71;           // file cannot be opened (osCode 32: shared)
inline constexpr int close = 72;
inline constexpr int read = 73;
inline constexpr int write = 74;
inline constexpr int print = 75;
inline constexpr int corruption = 76;     // corrupt file
inline constexpr int unsupported = 77;    // operation not supported
inline constexpr int lock = 78;           // lock failed
inline constexpr int data_type = 79;      // field data type mismatch
inline constexpr int data_width = 80;     // field data width
inline constexpr int no_table = 81;       // no table in use
inline constexpr int no_order = 82;
inline constexpr int readonly = 83;
inline constexpr int limit = 84;          // a limit exceeded
inline constexpr int duplicate_key = 96;
inline constexpr int object_state = 104;  // object is in the wrong state
inline constexpr int no_input = 110;      // waiting for input that cannot come
}  // namespace gen

// The description text of a general error code ("" for an unknown code).
std::string_view gen_text(int gen_code);
std::string dos_error_text(int os_code);

// Everything needed to build an Error object. Unset strings stay "".
struct ErrorSpec {
  int gen_code = 0;
  int sub_code = 0;
  std::string subsystem = "BASE";
  std::string operation;
  std::string description;  // defaults to gen_text(gen_code)
  std::string filename;
  Value args;               // an array or NIL
  int os_code = 0;
  int severity = 2;
  bool can_default = false;
  bool can_retry = false;
  bool can_substitute = false;
  Value cargo;
};

Value error_class();          // the Error class object
Value new_error(const ErrorSpec& what);  // an Error object filled from `what`

// Builds the Error object and evaluates the current error block with it;
// answers the block's result.
Value raise(const ErrorSpec& what);
Value raise_error(const Value& error_object);  // evaluates the error block with it

// Helpers for the common shapes; each answers the error block's result.
Value raise_arg(std::string_view operation, std::span<const Value> args, int gen_code = gen::arg_type,
                int sub_code = 0);
Value raise_args_of(std::string_view operation, const Call& c, int gen_code = gen::arg_type);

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
