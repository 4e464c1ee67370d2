// Operators with their conventional semantics. A type mismatch is a runtime
// error (genCode 2) whose substitute value becomes the result.
#pragma once

#include "platform/runtime/value.h"

namespace cvn {

enum class Op : uint8_t {
  Add, Sub, Mul, Div, Mod, Pow,
  Eq,       // =  (follows SET EXACT)
  ExactEq,  // ==
  Ne,       // != <> #
  Lt, Le, Gt, Ge,
  Contains,  // $
  Neg, Plus, Not,
};

std::string_view op_symbol(Op op);  // "+", "==", ".NOT." ...

Value binary_op(Op op, const Value& a, const Value& b);
Value unary_op(Op op, const Value& a);

// Comparisons as the operators see them; exact=false applies the SET EXACT rule
// for strings ("AB" = "A" and anything = "").
bool values_equal(const Value& a, const Value& b, bool exact);
// Answers <0, 0, >0; false in `ok` when the two cannot be ordered.
int compare_values(const Value& a, const Value& b, bool& ok);

// Condition test for .AND., .OR., IIf and loops: a logical, else a runtime error
// whose substitute (a logical) is used; anything else counts as false.
bool condition(const Value& v, std::string_view operation);

// Number helpers shared with the standard functions.
Value num_result(double d, int decimals);      // float result with display decimals
Value add_numbers(const Value& a, const Value& b);

}  // namespace cvn
