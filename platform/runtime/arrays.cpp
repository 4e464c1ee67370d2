// Built-in array functions: Array, AAdd, ADel, AIns, ARemove, ASize, ATail,
// AScan, AEval, AClone, ACopy, AFill and ASort.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

// More elements than this in one array (or made by one Array() call) is a
// runtime error, so a hostile size never allocates gigabytes.
constexpr int64_t kMaxElements = int64_t{1} << 24;

Value raise_limit(std::string_view op, const Call& c) { return raise_args_of(op, c, err::limit); }

// An optional whole-number argument: NIL (or missing) gives `def`; anything
// other than a number is a type error (false).
bool opt_int(const Call& c, int i, int64_t def, int64_t& out) {
  Value v = c.arg(i);
  if (v.is_nil()) { out = def; return true; }
  if (!v.is_num()) return false;
  double d = v.as_num();
  out = std::isnan(d) ? 0 : v.as_int();
  return true;
}

// The 0-based half-open range [from, to) that nStart/nCount select in an array
// of `len` elements. A start below 1 counts from the first element; a negative
// count selects nothing.
struct Range {
  size_t from = 0, to = 0;
};

Range make_range(size_t len, int64_t start, int64_t count) {
  Range r;
  if (start < 1) start = 1;
  if (static_cast<uint64_t>(start) > len || count <= 0) return r;
  r.from = static_cast<size_t>(start - 1);
  uint64_t avail = len - r.from;
  r.to = r.from + static_cast<size_t>(std::min<uint64_t>(avail, static_cast<uint64_t>(count)));
  return r;
}

// Reads the optional (nStart, nCount) pair at argument positions i and i + 1.
bool range_args(const Call& c, int i, size_t len, Range& r) {
  int64_t start = 1, count = 0;
  if (!opt_int(c, i, 1, start)) return false;
  int64_t rest = static_cast<int64_t>(len) - std::max<int64_t>(start, 1) + 1;
  if (!opt_int(c, i + 1, std::max<int64_t>(rest, 0), count)) return false;
  r = make_range(len, start, count);
  return true;
}

// Array(n1[, n2...]): nested arrays of NIL, each level its own array.
Value make_nested(std::span<const int64_t> dims) {
  std::vector<Value> items(static_cast<size_t>(dims[0]));
  if (dims.size() > 1)
    for (Value& v : items) v = make_nested(dims.subspan(1));
  return Value::array(std::move(items));
}

Value fn_array(Call& c) {
  if (c.count() == 0) return raise_args_of("ARRAY", c, err::arg_count);
  std::vector<int64_t> dims;
  for (int i = 1; i <= c.count(); ++i) {
    Value v = c.arg(i);
    if (!v.is_num()) return raise_args_of("ARRAY", c);
    double d = v.as_num();
    if (std::isnan(d) || d < 0) return raise_args_of("ARRAY", c, err::arg_value);
    if (d > static_cast<double>(kMaxElements)) return raise_limit("ARRAY", c);
    dims.push_back(v.as_int());
  }
  // Elements made at each level are the product of the dimensions so far; a
  // zero dimension ends the nesting.
  int64_t level = 1, total = 0;
  for (size_t i = 0; i < dims.size(); ++i) {
    level *= dims[i];
    total += level;
    if (level > kMaxElements || total > kMaxElements) return raise_limit("ARRAY", c);
    if (level == 0) {
      dims.resize(i + 1);
      break;
    }
  }
  return make_nested(dims);
}

Value fn_aadd(Call& c) {
  ArrayData* a = c.arg(1).as_array();
  if (!a || c.count() < 2) return raise_args_of("AADD", c);
  if (static_cast<int64_t>(a->items.size()) >= kMaxElements) return raise_limit("AADD", c);
  Value x = c.arg(2);
  a->items.push_back(x);
  return x;
}

Value fn_asize(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  Value n = c.arg(2);
  if (!a || !n.is_num()) return raise_args_of("ASIZE", c);
  double d = n.as_num();
  if (std::isnan(d) || d < 0) return raise_args_of("ASIZE", c, err::arg_value);
  if (d > static_cast<double>(kMaxElements)) return raise_limit("ASIZE", c);
  a->items.resize(static_cast<size_t>(n.as_int()));
  return arr;
}

Value fn_atail(Call& c) {
  ArrayData* a = c.arg(1).as_array();
  if (!a) return raise_args_of("ATAIL", c);
  return a->items.empty() ? Value() : a->items.back();
}

// ADel(a, n): the elements after n move one place left; the last becomes NIL
// and the length stays. A position outside the array changes nothing.
Value fn_adel(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  int64_t n = 0;
  if (!a || !c.arg(2).is_num() || !opt_int(c, 2, 0, n)) return raise_args_of("ADEL", c);
  auto& v = a->items;
  if (n >= 1 && static_cast<uint64_t>(n) <= v.size()) {
    std::move(v.begin() + n, v.end(), v.begin() + (n - 1));
    v.back() = Value();
  }
  return arr;
}

// AIns(a, n): the elements from n move one place right (the last is lost) and
// element n becomes NIL. A position outside the array changes nothing.
Value fn_ains(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  int64_t n = 0;
  if (!a || !c.arg(2).is_num() || !opt_int(c, 2, 0, n)) return raise_args_of("AINS", c);
  auto& v = a->items;
  if (n >= 1 && static_cast<uint64_t>(n) <= v.size()) {
    std::move_backward(v.begin() + (n - 1), v.end() - 1, v.end());
    v[static_cast<size_t>(n - 1)] = Value();
  }
  return arr;
}

// ARemove(a, n[, nCount]): removes nCount elements (1) from n and closes the
// gap, so the array gets shorter. A position outside the array is an error.
Value fn_aremove(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  int64_t n = 0, count = 1;
  if (!a || !c.arg(2).is_num() || !opt_int(c, 2, 0, n) || !opt_int(c, 3, 1, count))
    return raise_args_of("AREMOVE", c);
  auto& v = a->items;
  if (n < 1 || static_cast<uint64_t>(n) > v.size()) return raise_args_of("AREMOVE", c, err::bound);
  if (count <= 0) return arr;
  size_t from = static_cast<size_t>(n - 1);
  size_t k = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), v.size() - from));
  v.erase(v.begin() + from, v.begin() + from + k);
  return arr;
}

Value fn_ascan(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  Range r;
  if (!a || !range_args(c, 3, a->items.size(), r)) return raise_args_of("ASCAN", c);
  Rc<ArrayData> keep(a);
  Value x = c.arg(2);
  if (x.is_block()) {
    // The block may change the array: the bounds are checked on every step.
    for (size_t i = r.from; i < r.to && i < a->items.size(); ++i) {
      const Value args[] = {a->items[i], Value::integer(static_cast<int64_t>(i + 1))};
      if (eval(x, args).as_log()) return Value::integer(static_cast<int64_t>(i + 1));
    }
    return Value::integer(0);
  }
  for (size_t i = r.from; i < r.to && i < a->items.size(); ++i) {
    // A row of a two-dimensional array (an {id, value} pair) is found by its first element.
    const Value& row = a->items[i];
    const ArrayData* cols = x.is_array() ? nullptr : row.as_array();
    const Value& e = cols && !cols->items.empty() ? cols->items[0] : row;
    if (e.type() == x.type() && values_equal(e, x, false)) return Value::integer(static_cast<int64_t>(i + 1));
  }
  return Value::integer(0);
}

Value fn_aeval(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  Value b = c.arg(2);
  Range r;
  if (!a || !b.is_block() || !range_args(c, 3, a->items.size(), r)) return raise_args_of("AEVAL", c);
  bool by_ref = c.arg(5).as_log();
  for (size_t i = r.from; i < r.to && i < a->items.size(); ++i) {
    const Value args[] = {by_ref ? ref_to_element(arr, i) : a->items[i],
                          Value::integer(static_cast<int64_t>(i + 1))};
    eval(b, args);
  }
  return arr;
}

// A deep copy of nested arrays; objects and blocks stay shared. A sub-array
// reached twice (or containing itself) is copied once, so the copy has the
// same shape. Iterative: deep nesting cannot exhaust the stack.
Value clone_array(const Value& src) {
  std::unordered_map<const ArrayData*, Value> copies;
  std::vector<std::pair<ArrayData*, ArrayData*>> todo;  // (original, copy) to fill
  auto copy_of = [&](const Value& v) -> Value {
    ArrayData* a = v.as_array();
    auto it = copies.find(a);
    if (it != copies.end()) return it->second;
    Value fresh = Value::array(std::vector<Value>(a->items.size()));
    copies.emplace(a, fresh);
    todo.emplace_back(a, fresh.as_array());
    return fresh;
  };
  Value root = copy_of(src);
  while (!todo.empty()) {
    auto [from, to] = todo.back();
    todo.pop_back();
    size_t n = std::min(from->items.size(), to->items.size());
    for (size_t i = 0; i < n; ++i) {
      const Value& e = from->items[i];
      to->items[i] = e.is_array() ? copy_of(e) : e;
    }
  }
  return root;
}

Value fn_aclone(Call& c) {
  Value arr = c.arg(1);
  if (!arr.is_array()) return raise_args_of("ACLONE", c);
  return clone_array(arr);
}

// ACopy(src, dst[, nStart[, nCount[, nTargetPos]]]): answers dst.
Value fn_acopy(Call& c) {
  ArrayData* s = c.arg(1).as_array();
  Value dst = c.arg(2);
  ArrayData* d = dst.as_array();
  Range r;
  int64_t target = 1;
  if (!s || !d || !range_args(c, 3, s->items.size(), r) || !opt_int(c, 5, 1, target))
    return raise_args_of("ACOPY", c);
  if (target < 1) target = 1;
  if (static_cast<uint64_t>(target) > d->items.size()) return dst;
  size_t to = static_cast<size_t>(target - 1);
  size_t n = std::min(r.to - r.from, d->items.size() - to);
  // Through a copy, so that overlapping ranges of one array come out right.
  std::vector<Value> part(s->items.begin() + r.from, s->items.begin() + r.from + n);
  std::move(part.begin(), part.end(), d->items.begin() + to);
  return dst;
}

Value fn_afill(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  Range r;
  if (!a || !range_args(c, 3, a->items.size(), r)) return raise_args_of("AFILL", c);
  Value x = c.arg(2);
  std::fill(a->items.begin() + r.from, a->items.begin() + r.to, x);
  return arr;
}

// The default order: values of one type by the operators' comparison, values
// of different types by their type letters.
bool default_less(const Value& x, const Value& y) {
  char lx = x.letter(), ly = y.letter();
  if (lx != ly) return lx < ly;
  bool ok = false;
  int r = compare_values(x, y, ok);
  return ok && r < 0;
}

// A bottom-up merge sort: stable, and safe with any comparison at all (one that
// raises, answers non-logicals or contradicts itself only gives an odd order).
template <class Less>
void merge_sort(std::vector<Value>& v, Less less) {
  size_t n = v.size();
  if (n < 2) return;
  std::vector<Value> buf(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // The right element goes first only when it is strictly less: stability.
        if (less(v[j], v[i])) buf[k++] = v[j++];
        else buf[k++] = v[i++];
      }
      while (i < mid) buf[k++] = v[i++];
      while (j < hi) buf[k++] = v[j++];
    }
    v.swap(buf);
  }
}

Value fn_asort(Call& c) {
  Value arr = c.arg(1);
  ArrayData* a = arr.as_array();
  Range r;
  Value order = c.arg(4);
  if (!a || !range_args(c, 2, a->items.size(), r) || !(order.is_nil() || order.is_block()))
    return raise_args_of("ASORT", c);
  Rc<ArrayData> keep(a);
  // Sorted in a copy: a block that changes the array or breaks out leaves the
  // array whole, and the sorted part is written back only where it still fits.
  std::vector<Value> part(a->items.begin() + r.from, a->items.begin() + r.to);
  if (order.is_nil()) {
    merge_sort(part, default_less);
  } else {
    merge_sort(part, [&](const Value& x, const Value& y) {
      const Value args[] = {x, y};
      return eval(order, args).as_log();
    });
  }
  for (size_t i = 0; i < part.size() && r.from + i < a->items.size(); ++i) a->items[r.from + i] = std::move(part[i]);
  return arr;
}

}  // namespace

void register_array_functions() {
  define_builtin("ARRAY", fn_array, 1);
  define_builtin("AADD", fn_aadd, 2);
  define_builtin("ASIZE", fn_asize, 2);
  define_builtin("ATAIL", fn_atail, 1);
  define_builtin("ADEL", fn_adel, 2);
  define_builtin("AINS", fn_ains, 2);
  define_builtin("AREMOVE", fn_aremove, 3);
  define_builtin("ASCAN", fn_ascan, 4);
  define_builtin("AEVAL", fn_aeval, 5);
  define_builtin("ACLONE", fn_aclone, 1);
  define_builtin("ACOPY", fn_acopy, 5);
  define_builtin("AFILL", fn_afill, 4);
  define_builtin("ASORT", fn_asort, 4);
}

}  // namespace cvn
