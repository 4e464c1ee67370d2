// Operators. Mismatched operands raise genCode 2 with the operator as operation;
// the error block's answer becomes the result.
#include "platform/runtime/ops.h"

#include <cmath>

#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/settings.h"

namespace cvn {

namespace {

// Callers pass the result along as the error's sub code. It also tells apart operators that share
// a symbol: binary and unary minus both show "-" but carry 1082 and 1080.
int sub_code(Op op) {
  switch (op) {
    case Op::Add: return 1081;
    case Op::Sub: return 1082;
    case Op::Mul: return 1083;
    case Op::Div: return 1084;
    case Op::Mod: return 1085;
    case Op::Pow: return 1088;
    case Op::Eq: return 1071;
    case Op::ExactEq: return 1070;
    case Op::Ne: return 1072;
    case Op::Lt: return 1073;
    case Op::Le: return 1074;
    case Op::Gt: return 1075;
    case Op::Ge: return 1076;
    case Op::Contains: return 1109;
    case Op::Neg: return 1080;
    case Op::Plus: return 1086;
    case Op::Not: return 1077;
  }
  // Only a value outside the cases gets here. The switch has no default, so a compiler that checks
  // enum switches can report a forgotten operator.
  return 0;
}

// With `binary` false the error lists only `a`; the unary operators pass an empty Value as `b`,
// which must not show up as an operand. What the raise answers is returned as the operator's
// result.
Value mismatch(Op op, const Value& a, const Value& b, bool binary = true) {
  Value args[] = {a, b};
  return raise_arg(op_symbol(op), std::span<const Value>(args, binary ? 2 : 1), err::arg_type, sub_code(op));
}

Value zero_divide(Op op, const Value& a, const Value& b) {
  return raise(err::zero_div, {.operation = std::string(op_symbol(op)),
                               .args = Value::array({a, b}),
                               .sub_code = sub_code(op),
                               .can_substitute = true});
}

// The calendar a date can hold: 1 January 1 to 31 December 9999.
const int32_t kFirstDay = Date::from_ymd(1, 1, 1).day;
const int32_t kLastDay = Date::from_ymd(9999, 12, 31).day;

// A date moved by `days` (whole days; the fraction is dropped). A day outside
// the calendar, or no number at all, is a numeric overflow.
Value date_moved(Op op, const Value& a, const Value& b, Date d, double days) {
  // An empty date stays empty whatever is added. This comes before the range check, so no count of
  // days makes it raise.
  if (d.empty()) return Value::date(Date{});
  // The sum is made in double, where a huge count cannot wrap as it could in int32_t. Truncation
  // goes toward zero: 1.9 moves one day on, -1.9 one day back.
  const double day = static_cast<double>(d.day) + std::trunc(days);
  // Written as a negated range test so that NaN, which fails both comparisons, raises too. It must
  // precede the cast below, since converting an out-of-range double to int32_t is undefined.
  if (!(day >= kFirstDay && day <= kLastDay))
    return raise(err::num_overflow,
                 {.operation = std::string(op_symbol(op)), .args = Value::array({a, b}), .sub_code = sub_code(op), .can_substitute = true});
  return Value::date(Date{static_cast<int32_t>(day)});
}

// `+` and `-` of strings make no string longer than the built-ins may.
bool too_long(const Value& a, const Value& b) { return a.as_str().size() + b.as_str().size() > kMaxStringSize; }

Value string_overflow(Op op, const Value& a, const Value& b) {
  return raise(err::str_overflow,
               {.operation = std::string(op_symbol(op)), .args = Value::array({a, b}), .sub_code = sub_code(op), .can_substitute = true});
}

// Integers count as 0 decimals, so 1.25 + 2 keeps 2.
int max_dec(const Value& a, const Value& b) {
  return std::max(a.is_int() ? 0 : a.decimals(), b.is_int() ? 0 : b.decimals());
}

// Caps the decimals at 30; a product of operands with 20 and 15 would otherwise ask for 35.
Value float_result(double d, int dec) { return Value::number(d, std::min(dec, 30)); }

// Blank-padded comparison: trailing blanks do not count.
int padded_compare(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so codes above 127 sort after ASCII instead of turning negative
    // where char is signed.
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  const std::string& longer = a.size() > b.size() ? a : b;
  for (size_t i = n; i < longer.size(); ++i) {
    auto c = static_cast<unsigned char>(longer[i]);
    // The first non-blank in the tail decides, as if the shorter side held a blank there: "AB!"
    // against "AB" gives 1, and "AB" against "AB!" gives -1. A byte below the blank, such as a
    // tab, turns the order round.
    if (c != ' ') {
      bool a_longer = a.size() > b.size();
      return (c > ' ') == a_longer ? 1 : -1;
    }
  }
  return 0;
}

// The SET EXACT rule: with it off, the left side is compared only as far as
// the right side goes, so "AB" = "A" and anything = "".
int string_compare(const std::string& a, const std::string& b, bool exact) {
  // A right side longer than the left takes the padded comparison even with EXACT off: "A" against
  // "AB" gives -1, "A" against "A " gives 0.
  if (!exact && b.size() <= a.size()) {
    int c = a.compare(0, b.size(), b);
    if (c != 0) {
      for (size_t i = 0; i < b.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
      }
    }
    // A matching prefix counts as equal for ordering as well: "ABC" against "AB" gives 0, so <=
    // and >= hold while < and > do not.
    return 0;
  }
  return padded_compare(a, b);
}

}  // namespace

std::string_view op_symbol(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "**";
    case Op::Eq: return "=";
    case Op::ExactEq: return "==";
    case Op::Ne: return "!=";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    case Op::Contains: return "$";
    case Op::Neg: return "-";
    case Op::Plus: return "+";
    case Op::Not: return ".NOT.";
  }
  return "?";
}

Value num_result(double d, int decimals) { return float_result(d, decimals); }

// Does not dereference or check its operands: callers pass plain numbers, as binary_op does.
Value add_numbers(const Value& a, const Value& b) {
  if (a.is_int() && b.is_int()) {
    int64_t r;
    // The builtin answers true on overflow; the sum is then made again in double rather than
    // wrapping.
    if (!__builtin_add_overflow(a.as_int(), b.as_int(), &r)) return Value::integer(r);
  }
  return float_result(a.as_num() + b.as_num(), max_dec(a, b));
}

// Answers negative, zero or positive. Test `ok` first: a pair that has no order also answers 0,
// which would otherwise read as equal.
int compare_values(const Value& a_in, const Value& b_in, bool& ok) {
  Value a = a_in.deref(), b = b_in.deref();
  ok = true;
  if (a.is_num() && b.is_num()) {
    // Integers are compared as integers because a double cannot tell 2^53 from 2^53 + 1.
    if (a.is_int() && b.is_int()) return a.as_int() < b.as_int() ? -1 : a.as_int() > b.as_int() ? 1 : 0;
    double x = a.as_num(), y = b.as_num();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.is_str() && b.is_str()) return string_compare(a.as_str(), b.as_str(), setting_on(set_id::exact));
  if (a.is_date() && b.is_date()) {
    int x = a.as_date().day, y = b.as_date().day;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.is_log() && b.is_log()) return static_cast<int>(a.as_log()) - static_cast<int>(b.as_log());
  ok = false;
  return 0;
}

// Never raises: values of different types are simply unequal. binary_op turns away the pairs that
// should raise before it calls this.
bool values_equal(const Value& a_in, const Value& b_in, bool exact) {
  Value a = a_in.deref(), b = b_in.deref();
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  if (a.is_str() && b.is_str()) {
    // The exact form ignores SET EXACT and counts trailing blanks: "A " and "A" differ here but
    // match under the rule below.
    if (exact) return a.as_str() == b.as_str();
    return string_compare(a.as_str(), b.as_str(), setting_on(set_id::exact)) == 0;
  }
  if (a.is_num() && b.is_num()) return a.as_num() == b.as_num();
  if (a.type() != b.type()) return false;
  return a.identical(b);
}

Value binary_op(Op op, const Value& a_in, const Value& b_in) {
  // Dereferenced once here, so the cases below test and report the values themselves.
  const Value a = a_in.deref(), b = b_in.deref();
  switch (op) {
    case Op::Add:
      if (a.is_num() && b.is_num()) return add_numbers(a, b);
      if (a.is_str() && b.is_str()) {
        // Checked before joining, so an oversized string is never built.
        if (too_long(a, b)) return string_overflow(op, a, b);
        return Value::str(a.as_str() + b.as_str());
      }
      if (a.is_date() && b.is_num()) return date_moved(op, a, b, a.as_date(), b.as_num());
      if (a.is_num() && b.is_date()) return date_moved(op, a, b, b.as_date(), a.as_num());
      return mismatch(op, a, b);
    case Op::Sub:
      if (a.is_num() && b.is_num()) {
        if (a.is_int() && b.is_int()) {
          int64_t r;
          if (!__builtin_sub_overflow(a.as_int(), b.as_int(), &r)) return Value::integer(r);
        }
        return float_result(a.as_num() - b.as_num(), max_dec(a, b));
      }
      if (a.is_str() && b.is_str()) {
        if (too_long(a, b)) return string_overflow(op, a, b);
        // The left side's trailing blanks move to the end of the result.
        const std::string& s = a.as_str();
        size_t end = s.find_last_not_of(' ');
        // A left side of blanks only, or an empty one, keeps nothing. For "AB  " - "C", keep is 2
        // and the result is "ABC  ", with the same total length.
        size_t keep = end == std::string::npos ? 0 : end + 1;
        return Value::str(s.substr(0, keep) + b.as_str() + std::string(s.size() - keep, ' '));
      }
      if (a.is_date() && b.is_date()) return Value::integer(int64_t{a.as_date().day} - b.as_date().day);
      if (a.is_date() && b.is_num()) return date_moved(op, a, b, a.as_date(), -b.as_num());
      return mismatch(op, a, b);
    case Op::Mul:
      if (a.is_num() && b.is_num()) {
        if (a.is_int() && b.is_int()) {
          int64_t r;
          if (!__builtin_mul_overflow(a.as_int(), b.as_int(), &r)) return Value::integer(r);
        }
        // Decimals add up in a product: 1.25 * 0.5 gets 2 + 1 = 3.
        int dec = (a.is_int() ? 0 : a.decimals()) + (b.is_int() ? 0 : b.decimals());
        return float_result(a.as_num() * b.as_num(), dec);
      }
      return mismatch(op, a, b);
    case Op::Div:
      if (a.is_num() && b.is_num()) {
        if (b.as_num() == 0) return zero_divide(op, a, b);
        // A quotient is made in double even for two integers, and its decimals come from the
        // setting, not from the operands.
        return float_result(a.as_num() / b.as_num(), setting_int(set_id::decimals));
      }
      return mismatch(op, a, b);
    case Op::Mod:
      if (a.is_num() && b.is_num()) {
        if (b.as_num() == 0) return zero_divide(op, a, b);
        if (a.is_int() && b.is_int()) {
          // INT64_MIN % -1 overflows in C++ and can trap; the remainder by -1 is 0 for every
          // integer.
          if (b.as_int() == -1) return Value::integer(0);
          return Value::integer(a.as_int() % b.as_int());  // C++ % takes the dividend's sign
        }
        return float_result(std::fmod(a.as_num(), b.as_num()), max_dec(a, b));
      }
      return mismatch(op, a, b);
    case Op::Pow:
      if (a.is_num() && b.is_num()) {
        double r = std::pow(a.as_num(), b.as_num());
        // Catches a result too large, zero to a negative power (infinity) and a negative base with
        // a fractional exponent (NaN).
        if (!std::isfinite(r)) {
          return raise(err::num_overflow,
                       {.operation = "**", .args = Value::array({a, b}), .sub_code = sub_code(op), .can_substitute = true});
        }
        return float_result(r, setting_int(set_id::decimals));
      }
      return mismatch(op, a, b);
    case Op::Eq:
    case Op::Ne:
    case Op::ExactEq: {
      bool exact = op == Op::ExactEq;
      // NIL may be compared with a value of any type; otherwise the types must match.
      bool comparable = a.is_nil() || b.is_nil() || a.type() == b.type();
      // Arrays and blocks take only ==, except against NIL: = or != between two arrays raises a
      // mismatch.
      if (comparable && !exact && (a.is_array() || a.is_block()) && !b.is_nil()) comparable = false;
      if (!comparable) return mismatch(op, a, b);
      bool eq = values_equal(a, b, exact);
      return Value::logical(op == Op::Ne ? !eq : eq);
    }
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
      bool ok = false;
      int c = compare_values(a, b, ok);
      if (!ok) return mismatch(op, a, b);
      bool r = op == Op::Lt ? c < 0 : op == Op::Le ? c <= 0 : op == Op::Gt ? c > 0 : c >= 0;
      return Value::logical(r);
    }
    // Asks whether the left string occurs in the right one. An empty left side answers false,
    // although find would report a match at 0.
    case Op::Contains:
      if (a.is_str() && b.is_str())
        return Value::logical(!a.as_str().empty() && b.as_str().find(a.as_str()) != std::string::npos);
      return mismatch(op, a, b);
    // Unary operators land here and `b` is dropped. unary_op forwards its unknown operators back,
    // so a new Op needs a case in one of the two or they call each other without end.
    default:
      return unary_op(op, a);
  }
}

Value unary_op(Op op, const Value& a_in) {
  const Value a = a_in.deref();
  switch (op) {
    case Op::Neg:
      // INT64_MIN has no positive counterpart in int64_t, so it falls through and is negated as a
      // double.
      if (a.is_int() && a.as_int() != INT64_MIN) return Value::integer(-a.as_int(), a.width());
      if (a.is_num()) return Value::number(-a.as_num(), a.decimals(), a.width());
      return mismatch(op, a, Value(), false);
    case Op::Plus:
      if (a.is_num()) return a;
      return mismatch(op, a, Value(), false);
    case Op::Not:
      if (a.is_log()) return Value::logical(!a.as_log());
      return mismatch(op, a, Value(), false);
    default:
      return binary_op(op, a, Value());
  }
}

// A value that is not logical raises an error under the name `operation`, and the answer to that
// error is then read as the condition.
bool condition(const Value& v_in, std::string_view operation) {
  Value v = v_in.deref();
  if (v.is_log()) return v.as_log();
  const Value args[] = {v};
  Value r = raise_arg(operation, args);
  return r.as_log();
}

}  // namespace cvn
