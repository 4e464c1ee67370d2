// Built-in number functions: Int, Abs, Round, Min, Max, Sqrt, Exp, Log,
// Ceiling and Floor.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

// A whole number: an integer when it fits, else a float without decimals.
Value whole(double t) {
  if (std::isfinite(t) && std::fabs(t) < 9.2e18) return Value::integer(static_cast<int64_t>(t));
  return Value::number(t, 0);
}

Value fn_int(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("INT", c);
  if (n.is_int()) return Value::integer(n.as_int());
  return whole(std::trunc(n.as_num()));
}

// Abs keeps the width and decimals the number shows with.
Value fn_abs(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("ABS", c);
  if (n.is_int()) {
    int64_t i = n.as_int();
    if (i == std::numeric_limits<int64_t>::min()) return Value::number(-static_cast<double>(i), 0);
    return Value::integer(i < 0 ? -i : i).with_format(n.width(), n.decimals());
  }
  return Value::number(std::fabs(n.as_num()), n.decimals(), n.width());
}

// Integers round exactly in integer arithmetic, so large ones lose nothing.
Value round_int(int64_t i, int64_t dec) {
  if (dec >= 0) return Value::integer(i).with_format(0, static_cast<int>(std::min<int64_t>(dec, 30)));
  if (dec < -18) return Value::integer(0);
  uint64_t p = 1;
  for (int64_t k = 0; k < -dec; ++k) p *= 10;
  bool neg = i < 0;
  uint64_t a = neg ? uint64_t{0} - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
  uint64_t q = a / p, r = a % p;
  if (r >= p - r) ++q;
  uint64_t out = 0;
  if (__builtin_mul_overflow(q, p, &out) || out > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return whole((neg ? -1.0 : 1.0) * static_cast<double>(q) * static_cast<double>(p));
  int64_t s = static_cast<int64_t>(out);
  return Value::integer(neg ? -s : s);
}

// Round(n, nDec): half away from zero; a negative nDec rounds to tens, hundreds...
Value fn_round(Call& c) {
  Value n = c.arg(1), d = c.arg(2);
  if (!n.is_num() || !d.is_num()) return raise_args_of("ROUND", c);
  int64_t dec = std::isnan(d.as_num()) ? 0 : d.as_int();
  if (n.is_int()) return round_int(n.as_int(), dec);
  double x = n.as_num();
  int places = static_cast<int>(std::clamp<int64_t>(dec, -400, 400));
  double r = round_number(x, places);
  if (places > 0) return Value::number(r, std::min(places, 30));
  return whole(r);
}

// Min/Max of two numbers, dates, strings or logicals; answers the chosen
// argument itself (with its width and decimals). Ties answer the first.
Value min_max(Call& c, std::string_view op, bool want_max) {
  Value a = c.arg(1), b = c.arg(2);
  bool same = (a.is_num() && b.is_num()) || (a.is_date() && b.is_date()) || (a.is_str() && b.is_str()) ||
              (a.is_log() && b.is_log());
  if (!same) return raise_args_of(op, c);
  int cmp = 0;
  if (a.is_num()) {
    if (a.is_int() && b.is_int()) cmp = a.as_int() < b.as_int() ? -1 : a.as_int() > b.as_int() ? 1 : 0;
    else cmp = a.as_num() < b.as_num() ? -1 : a.as_num() > b.as_num() ? 1 : 0;
  } else if (a.is_date()) {
    cmp = a.as_date().day < b.as_date().day ? -1 : a.as_date().day > b.as_date().day ? 1 : 0;
  } else if (a.is_str()) {
    cmp = a.as_str().compare(b.as_str());
  } else {
    cmp = static_cast<int>(a.as_log()) - static_cast<int>(b.as_log());
  }
  if (want_max) return cmp < 0 ? b : a;
  return cmp > 0 ? b : a;
}

Value fn_min(Call& c) { return min_max(c, "MIN", false); }
Value fn_max(Call& c) { return min_max(c, "MAX", true); }

// Sqrt of zero or a negative number answers 0.
Value fn_sqrt(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("SQRT", c);
  double x = n.as_num();
  return Value::number(x > 0 ? std::sqrt(x) : 0.0);
}

Value fn_exp(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("EXP", c);
  double r = std::exp(n.as_num());
  if (std::isinf(r)) return raise_args_of("EXP", c, err::num_overflow);
  return Value::number(r);
}

// Log of zero or a negative number is minus infinity: it shows as asterisks.
Value fn_log(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("LOG", c);
  double x = n.as_num();
  return Value::number(x > 0 ? std::log(x) : -HUGE_VAL);
}

Value fn_ceiling(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("CEILING", c);
  if (n.is_int()) return Value::integer(n.as_int());
  return whole(std::ceil(n.as_num()));
}

Value fn_floor(Call& c) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of("FLOOR", c);
  if (n.is_int()) return Value::integer(n.as_int());
  return whole(std::floor(n.as_num()));
}

}  // namespace

void register_number_functions() {
  define_builtin("INT", fn_int, 1);
  define_builtin("ABS", fn_abs, 1);
  define_builtin("ROUND", fn_round, 2);
  define_builtin("MIN", fn_min, 2);
  define_builtin("MAX", fn_max, 2);
  define_builtin("SQRT", fn_sqrt, 1);
  define_builtin("EXP", fn_exp, 1);
  define_builtin("LOG", fn_log, 1);
  define_builtin("CEILING", fn_ceiling, 1);
  define_builtin("FLOOR", fn_floor, 1);
}

}  // namespace cvn
