// Value builders the tests share: short names for the values a case table holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::testing {

inline Value S(std::string s) { return Value::str(std::move(s)); }
inline Value N(int64_t n) { return Value::integer(n); }
inline Value F(double d, int dec = 2) { return Value::number(d, dec); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(Date::from_ymd(y, m, d)); }
inline Value A(std::vector<Value> v) { return Value::array(std::move(v)); }
inline Value NIL() { return Value(); }

// A row of a table structure {cName, cType, nLen, nDec} and the structure itself.
inline Value field(std::string name, std::string type, int len, int dec = 0) {
  return A({S(std::move(name)), S(std::move(type)), N(len), N(dec)});
}
inline Value structure(std::vector<Value> rows) { return A(std::move(rows)); }

}  // namespace cvn::testing
