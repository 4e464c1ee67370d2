// ADir, AFields, AmPm, Days, ElapTime, LenNum, Secs, TString and Mod: each one the
// formula its description gives, computed with the runtime's own functions and
// operators, so malformed time texts answer what those give.
#include "library/data/compat.h"

#include <initializer_list>

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ops.h"

namespace cvn::lib {

namespace {

CompatState g_state;

Value num(int64_t n) { return Value::integer(n); }

Value concat(std::initializer_list<Value> parts) {
  std::string out;
  for (const Value& p : parts) out += p.as_str();
  return Value::str(std::move(out));
}

// Stores element k (0-based) of each entry into the caller's arrays: array j takes
// element j of entry i when it has an element i. Arrays are neither grown nor
// shrunk; a parameter that is not an array is passed over.
void spread(const Value& entries, size_t count, const Call& c, int first_param, int arrays) {
  const ArrayData* list = entries.as_array();
  if (!list) return;
  for (int j = 0; j < arrays; ++j) {
    const Value target = c.arg(first_param + j);
    ArrayData* out = target.as_array();  // `target` holds the array while it is filled
    if (!out) continue;
    for (size_t i = 0; i < count && i < list->items.size() && i < out->items.size(); ++i) {
      const ArrayData* entry = list->items[i].deref().as_array();
      const size_t k = static_cast<size_t>(j);
      out->items[i] = entry && k < entry->items.size() ? entry->items[k].deref() : Value();
    }
  }
}

// Secs(cTime) for a text already known to be one.
Value seconds_of(const Value& t) {
  const Value h = call("VAL", call("SUBSTR", t, 1, 2));
  const Value m = call("VAL", call("SUBSTR", t, 4, 2));
  const Value s = call("VAL", call("SUBSTR", t, 7, 2));
  return binary_op(Op::Add,
                   binary_op(Op::Add, binary_op(Op::Mul, num(g_state.seconds_per_hour), h),
                             binary_op(Op::Mul, num(g_state.seconds_per_minute), m)),
                   s);
}

// PadL(Int(x), 2, "0").
Value two_digits(const Value& x) { return call("PADL", call("INT", x), 2, g_state.zero); }

// TString(nSeconds) for a number.
Value time_text(const Value& n) {
  const Value now = call("TIME");
  const Value sep1 = call("SUBSTR", now, 3, 1);
  const Value sep2 = call("SUBSTR", now, 6, 1);
  const Value hours = binary_op(Op::Mod, binary_op(Op::Div, n, num(g_state.seconds_per_hour)), num(g_state.hours_per_day));
  const Value minutes =
      binary_op(Op::Mod, binary_op(Op::Div, n, num(g_state.seconds_per_minute)), num(g_state.seconds_per_minute));
  const Value seconds = binary_op(Op::Mod, n, num(g_state.seconds_per_minute));
  return concat({two_digits(hours), sep1, two_digits(minutes), sep2, two_digits(seconds)});
}

}  // namespace

CompatState& compat_state() { return g_state; }

int compat_module_init(int) {
  g_state = CompatState{};
  g_state.twelve = "12";
  g_state.am = " am";
  g_state.pm = " pm";
  g_state.zero = "0";
  g_state.seconds_per_day = 86400;
  g_state.seconds_per_hour = 3600;
  g_state.seconds_per_minute = 60;
  g_state.hours_per_day = 24;
  g_state.noon = 12;
  return kModuleInitialised;
}

// ADir(cMask, aName, aSize, aDate, aTime, aAttr): Directory(cMask) with the
// default attribute selection, spread over the arrays; answers the entry count.
Value fn_adir(Call& c) {
  const Value mask = c.arg(1);
  if (!mask.is_nil() && !mask.is_str()) return raise_args_of("ADIR", c);
  const Value entries = call("DIRECTORY", mask);
  const size_t n = entries.is_array() ? entries.len() : 0;
  spread(entries, n, c, 2, 5);
  return Value::integer(static_cast<int64_t>(n));
}

// AFields(aName, aType, aLen, aDec): DbStruct() of the current area spread over
// the arrays; answers FCount().
Value fn_afields(Call& c) {
  const Value count = call("FCOUNT");
  const Value entries = call("DBSTRUCT");
  const int64_t n = count.as_int();
  spread(entries, n > 0 ? static_cast<size_t>(n) : 0, c, 1, 4);
  return count;
}

// AmPm(cTime): the 12-hour text; the hours are the text's leading number.
Value fn_ampm(Call& c) {
  const Value t = c.arg(1);
  if (!t.is_str()) return raise_args_of("AMPM", c);
  const Value h = call("VAL", t);
  const double hours = h.as_num();
  if (hours == 0) return concat({Value::str(g_state.twelve), call("SUBSTR", t, 3), Value::str(g_state.am)});
  if (hours == static_cast<double>(g_state.noon)) return concat({t, Value::str(g_state.pm)});
  if (hours == static_cast<double>(g_state.hours_per_day))
    return concat({Value::str(g_state.twelve), call("SUBSTR", t, 3), Value::str(g_state.am)});
  if (hours < static_cast<double>(g_state.noon)) return concat({t, Value::str(g_state.am)});
  return concat({call("STR", binary_op(Op::Sub, h, num(g_state.noon)), 2), call("SUBSTR", t, 3),
                 Value::str(g_state.pm)});
}

// Days(nSeconds): Int(nSeconds / 86400).
Value fn_days(Call& c) {
  const Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("DAYS", c);
  return call("INT", binary_op(Op::Div, n, num(g_state.seconds_per_day)));
}

// ElapTime(cStart, cEnd): an end that sorts before the start as a text is taken
// as a time on the next day.
Value fn_elaptime(Call& c) {
  const Value start = c.arg(1), end = c.arg(2);
  if (!start.is_str() || !end.is_str()) return raise_args_of("ELAPTIME", c);
  const bool next_day = condition(binary_op(Op::Lt, end, start), "ELAPTIME");
  const Value seconds = binary_op(Op::Sub, binary_op(Op::Add, num(next_day ? g_state.seconds_per_day : 0), seconds_of(end)),
                                  seconds_of(start));
  return time_text(seconds);
}

// LenNum(nValue): Len(LTrim(Str(nValue))), Str with its default width.
Value fn_lennum(Call& c) {
  const Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("LENNUM", c);
  return call("LEN", call("LTRIM", call("STR", n)));
}

// Secs(cTime): 3600 * hours + 60 * minutes + seconds, read at positions 1, 4 and 7.
Value fn_secs(Call& c) {
  const Value t = c.arg(1);
  if (!t.is_str()) return raise_args_of("SECS", c);
  return seconds_of(t);
}

// TString(nSeconds): hh:mm:ss with Time()'s separators; whole days are dropped.
Value fn_tstring(Call& c) {
  const Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("TSTRING", c);
  return time_text(n);
}

// Mod(nDividend, nDivisor): a non-zero remainder takes the divisor's sign; a zero
// divisor answers the dividend.
Value fn_mod(Call& c) {
  const Value a = c.arg(1), b = c.arg(2);
  if (!a.is_num() || !b.is_num()) return raise_args_of("MOD", c);
  if (b.as_num() == 0) return a;
  const Value r = binary_op(Op::Mod, a, b);
  if (binary_op(Op::Mul, r, b).as_num() < 0) return binary_op(Op::Add, r, b);
  return r;
}

}  // namespace cvn::lib
