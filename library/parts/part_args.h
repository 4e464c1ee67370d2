// What the part classes' methods share about their arguments: passing their
// declared parameters on to a base class, and the exact tests of a value.
#pragma once

#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// The first n parameters as passed (references kept), NIL for those left out:
// a method that extends its base's passes them on unchanged.
inline std::vector<Value> declared_params(const Call& c, int n) {
  std::vector<Value> v;
  for (int i = 1; i <= n; ++i) v.push_back(i <= c.count() ? c.raw(i) : Value());
  return v;
}

inline bool is_number(const Value& v, double n) { return v.is_num() && v.as_num() == n; }
inline bool is_true(const Value& v) { return v.is_log() && v.as_log(); }

}  // namespace cvn::lib::parts
