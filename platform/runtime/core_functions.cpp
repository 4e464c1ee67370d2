// Built-in functions of the core: types, blocks, the call stack, errors, settings
// and the program's surroundings.
#include <cmath>

#include "platform/runtime/runtime.h"
#include "platform/runtime/thread_state.h"

namespace cvn {

namespace {

// Adapts the script-level built-ins to the runtime's services: each handler reads its arguments
// from a Call, numbered from 1, and answers a Value. A wrong argument type is treated in one of
// two ways. Some handlers raise and pass on what the error block answers, while others quietly
// fall back to a default such as level 0, false or "". Error state and settings live behind the
// runtime's own functions, so nothing is stored here. Break and Quit leave by exception and give
// no answer.
Value fn_valtype(Call& c) { return Value::str(std::string(1, c.arg(1).letter())); }

Value fn_empty(Call& c) {
  Value v = c.arg(1);
  switch (v.type()) {
    case Type::Nil: return Value::logical(true);
    case Type::Char:
      // The search finds nothing both in a zero-length string and in one made only of these four
      // characters, so " \t" counts as empty too.
      return Value::logical(v.as_str().find_first_not_of(" \t\r\n") == std::string::npos);
    case Type::Number: return Value::logical(v.as_num() == 0);
    case Type::Logical: return Value::logical(!v.as_log());
    case Type::Date: return Value::logical(v.as_date().empty());
    case Type::Array: return Value::logical(v.len() == 0);
    default: return Value::logical(false);
  }
}

Value fn_len(Call& c) {
  Value v = c.arg(1);
  if (v.is_str() || v.is_array()) return Value::integer(static_cast<int64_t>(v.len()));
  // The error block's answer becomes the result, so a block that substitutes a number supplies the
  // length.
  return raise_args_of("LEN", c);
}

// Drops the block itself from what it receives: Eval(b, 1, 2) hands it {1, 2}. The offset is 0 for
// a call without arguments, because subspan(1) of an empty span is undefined.
Value fn_eval(Call& c) { return eval(c.raw(1), c.args().subspan(c.count() > 0 ? 1 : 0)); }

// PCount() of the routine that calls it: built-ins push no frame of their own.
Value fn_pcount(Call&) {
  const Frame* f = current_frame();
  return Value::integer(f && f->call ? f->call->count() : 0);
}

Value fn_procname(Call& c) {
  int level = c.arg(1).is_num() ? static_cast<int>(c.arg(1).as_int()) : 0;
  return Value::str(proc_name(level));
}

Value fn_procline(Call& c) {
  int level = c.arg(1).is_num() ? static_cast<int>(c.arg(1).as_int()) : 0;
  return Value::integer(proc_line(level));
}

// NationMsg(n): the runtime's numbered message n, "" for a number it has none of.
Value fn_nationmsg(Call& c) {
  if (!c.arg(1).is_num()) {
    // Unlike in the other raising handlers, the block's answer is dropped, so the caller gets a
    // string whatever the block returns.
    raise_args_of("NATIONMSG", c);
    return Value::str("");
  }
  const int64_t n = c.arg(1).as_int();
  // The range is tested before the cast because narrowing would wrap: 4294967297 would become 1
  // and fetch the text of another message.
  return Value::str(n < INT32_MIN || n > INT32_MAX ? std::string() : std::string(runtime_message(static_cast<int>(n))));
}

// NIL only queries, so it cannot be used to remove a block. Installing one answers the previous
// block, which a caller keeps in order to put it back.
Value fn_errorblock(Call& c) {
  if (c.count() == 0 || c.arg(1).is_nil()) return error_block();
  if (!c.arg(1).is_block()) return raise_args_of("ERRORBLOCK", c);
  return set_error_block(c.arg(1));
}

Value fn_break(Call& c) { brk(c.arg(1)); }

// Setting answers the level before the change: from 0, ErrorLevel(3) answers 0 and the next
// ErrorLevel() answers 3. Quit uses the stored level as its exit status.
Value fn_errorlevel(Call& c) {
  if (c.count() > 0 && c.arg(1).is_num()) return Value::integer(set_error_level(static_cast<int>(c.arg(1).as_int())));
  return Value::integer(error_level());
}

Value fn_quit(Call&) { quit(); }

Value fn_set(Call& c) {
  if (!c.arg(1).is_num()) return raise_args_of("SET", c);
  int n = static_cast<int>(c.arg(1).as_int());
  // Counts the arguments instead of testing for NIL, so Set(n, NIL) is still an assignment.
  if (c.count() < 2) return get_setting(n);
  return set_setting(n, c.arg(2), c.arg(3).as_log());
}

Value fn_isfunction(Call& c) {
  if (!c.arg(1).is_str()) return Value::logical(false);
  return Value::logical(is_function(c.arg(1).as_str()));
}

// Looks up the same texts as ERRORSTRING, but answers "" for a non-number where that one raises.
Value fn_loadresource(Call& c) {
  if (!c.arg(1).is_num()) return Value::str("");
  return Value::str(std::string(gen_text(static_cast<int>(c.arg(1).as_int()))));
}

Value fn_errorstring(Call& c) {
  if (!c.arg(1).is_num()) return raise_args_of("ERRORSTRING", c);
  return Value::str(std::string(gen_text(static_cast<int>(c.arg(1).as_int()))));
}

Value fn_doserror(Call& c) {
  if (c.count() > 0 && c.arg(1).is_num()) return Value::integer(set_dos_error(static_cast<int>(c.arg(1).as_int())));
  return Value::integer(dos_error());
}

Value fn_doserrormessage(Call& c) {
  // Without a number it explains the last recorded code, so it must be called before another
  // failure replaces that code.
  int code = c.arg(1).is_num() ? static_cast<int>(c.arg(1).as_int()) : dos_error();
  return Value::str(dos_error_text(code));
}

Value fn_error(Call&) { return error_class(); }

Value fn_ismethod(Call& c) {
  if (!c.arg(2).is_str()) return Value::logical(false);
  return Value::logical(is_method(c.arg(1), intern(c.arg(2).as_str())));
}

Value fn_ismembervar(Call& c) {
  if (!c.arg(2).is_str()) return Value::logical(false);
  return Value::logical(is_member_var(c.arg(1), intern(c.arg(2).as_str())));
}

// A string is always taken as a class name; any other value is asked for its own class.
Value fn_classobject(Call& c) {
  if (c.arg(1).is_str()) return find_class(c.arg(1).as_str());
  return class_object_of(c.arg(1));
}

Value fn_isderivedfrom(Call& c) { return Value::logical(is_derived_from(c.arg(1), c.arg(2))); }

Value fn_iif(Call& c) { return condition(c.arg(1), "IIF") ? c.arg(2) : c.arg(3); }

Value fn_apptype(Call&) { return Value::integer(environment().app_type); }

Value fn_appname(Call& c) {
  // AppName(.T.) answers the full path of the program; here both forms are the name.
  (void)c;
  return Value::str(environment().app_name);
}

Value fn_version(Call& c) {
  // Version() answers "major.minor"; Version(n): 1 major, 2 minor, 3 build, as text.
  const std::string& v = environment().version;
  // a and b are the positions of the first and second dot. "1.00.0001" has them at 1 and 4, giving
  // "1.00" without an argument, then "1", "00" and "0001" for 1, 2 and 3.
  size_t a = v.find('.'), b = a == std::string::npos ? std::string::npos : v.find('.', a + 1);
  if (!c.arg(1).is_num()) return Value::str(v.substr(0, b));
  int n = static_cast<int>(c.arg(1).as_int());
  if (n == 1) return Value::str(v.substr(0, a));
  // With a single dot b is npos, and passing it on as the length takes all the rest.
  if (n == 2 && a != std::string::npos) return Value::str(v.substr(a + 1, b == std::string::npos ? b : b - a - 1));
  if (n == 3 && b != std::string::npos) return Value::str(v.substr(b + 1));
  return Value::str("");
}

Value fn_os(Call& c) {
  // Os(): name and version; Os(1) the name; Os(2) and Os(5) the version text
  // alone (its head is read as a number: "06.01" is 6.01); Os(3) the platform's
  // family name.
  const Environment& e = environment();
  if (!c.arg(1).is_num()) return Value::str(e.os + " " + e.os_version);
  switch (c.arg(1).as_int()) {
    case 1: return Value::str(e.os);
    case 2:
    case 5: return Value::str(e.os_version);
    case 3: return Value::str(e.os_platform);
    // An unlisted number answers the same as no number at all.
    default: return Value::str(e.os + " " + e.os_version);
  }
}

}  // namespace

// The handlers are local to this source, so a new one stays out of a program's reach until it is
// given a name here.
void register_core_functions() {
  define_builtin("VALTYPE", fn_valtype, 1);
  define_builtin("EMPTY", fn_empty, 1);
  define_builtin("LEN", fn_len, 1);
  define_builtin("EVAL", fn_eval, 1);
  define_builtin("PCOUNT", fn_pcount, 0);
  define_builtin("PROCNAME", fn_procname, 1);
  define_builtin("PROCLINE", fn_procline, 1);
  define_builtin("ERRORBLOCK", fn_errorblock, 1);
  define_builtin("NATIONMSG", fn_nationmsg, 1);
  define_builtin("BREAK", fn_break, 1);
  define_builtin("ERRORLEVEL", fn_errorlevel, 1);
  define_builtin("QUIT", fn_quit, 0);
  define_builtin("SET", fn_set, 3);
  define_builtin("ISFUNCTION", fn_isfunction, 2);
  define_builtin("LOADRESOURCE", fn_loadresource, 2);
  define_builtin("ERRORSTRING", fn_errorstring, 1);
  define_builtin("DOSERROR", fn_doserror, 1);
  define_builtin("DOSERRORMESSAGE", fn_doserrormessage, 1);
  define_builtin("ERROR", fn_error, 0);
  define_builtin("ISMETHOD", fn_ismethod, 2);
  define_builtin("ISMEMBERVAR", fn_ismembervar, 2);
  define_builtin("CLASSOBJECT", fn_classobject, 1);
  define_builtin("ISDERIVEDFROM", fn_isderivedfrom, 2);
  define_builtin("IIF", fn_iif, 3);
  define_builtin("APPTYPE", fn_apptype, 0);
  define_builtin("APPNAME", fn_appname, 1);
  define_builtin("VERSION", fn_version, 1);
  define_builtin("OS", fn_os, 1);
}

}  // namespace cvn
