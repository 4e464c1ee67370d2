// The dynamically typed value of the runtime: NIL, character, number, logical,
// date, array, code block and object, plus the internal by-reference marker.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvn {

class Tracer;

// Base of every shared heap thing a value can point at.
struct HeapObj {
  enum class Kind : uint8_t { String, Array, Block, Object, Super, RefTarget, Other };
  explicit HeapObj(Kind k) : kind(k) {}
  HeapObj(const HeapObj&) = delete;
  HeapObj& operator=(const HeapObj&) = delete;
  virtual ~HeapObj() = default;
  // The counted references this thing holds, reported to the cycle collector
  // (lifetime.h). A thing that reports none is a leaf for it: whatever it holds
  // counts as held from outside and stays alive.
  virtual void trace(Tracer&) const {}
  // Drops exactly the references trace() reports: how a garbage cycle is broken.
  virtual void clear_refs() {}
  mutable std::atomic<int32_t> refs{0};
  const Kind kind;
  // Bookkeeping of the cycle collector (lifetime.cpp).
  mutable std::atomic<bool> suspect{false};  // in the list of possible cycle roots
  mutable uint8_t gc_mark = 0;
  // One at a time: a listed thing is taken off the list before a collection
  // counts it, and before it dies.
  mutable union {
    int32_t gc_index;        // place in the list of possible roots
    int32_t gc_refs;         // while collecting: references from outside the graph
    const HeapObj* gc_next;  // once dead: the next thing waiting to be freed
  } gc{};
};

// Lifetime hooks (lifetime.cpp): a container that loses a reference but stays
// alive may have become garbage in a cycle; a dead thing is freed through a work
// list, so a long chain of things that only hold each other unwinds without
// recursion.
void note_possible_root(const HeapObj* p);
void dispose(const HeapObj* p);

inline void retain(const HeapObj* p) {
  if (p) p->refs.fetch_add(1, std::memory_order_relaxed);
}
inline void release(const HeapObj* p) {
  if (!p) return;
  if (p->kind == HeapObj::Kind::String) {
    if (p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p;
    return;
  }
  // Noted while this reference still holds it, so it cannot die meanwhile.
  if (!p->suspect.load(std::memory_order_relaxed) && p->refs.load(std::memory_order_relaxed) > 1)
    note_possible_root(p);
  if (p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) dispose(p);
}

// An owning intrusive pointer.
template <class T>
class Rc {
 public:
  Rc() = default;
  Rc(T* p) : p_(p) { retain(p_); }  // NOLINT: adopting a fresh object is the common case
  Rc(const Rc& o) : p_(o.p_) { retain(p_); }
  Rc(Rc&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Rc(const Rc<U>& o) : p_(o.get()) { retain(p_); }
  ~Rc() { release(p_); }
  Rc& operator=(Rc o) noexcept { std::swap(p_, o.p_); return *this; }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const Rc& o) const { return p_ == o.p_; }
 private:
  T* p_ = nullptr;
};

template <class T, class... A>
Rc<T> make(A&&... a) { return Rc<T>(new T(std::forward<A>(a)...)); }

class Value;
struct ArrayData;
struct BlockData;
struct ObjectData;
struct RefTarget;

struct StringData final : HeapObj {
  explicit StringData(std::string s) : HeapObj(Kind::String), text(std::move(s)) {}
  const std::string text;
};

enum class Type : uint8_t { Nil, Char, Number, Logical, Date, Array, Block, Object, Ref };

// A date is a day number (Julian day); 0 is the empty date.
struct Date {
  int32_t day = 0;
  bool empty() const { return day == 0; }
  static Date from_ymd(int y, int m, int d);  // 0 for an impossible date
  void to_ymd(int& y, int& m, int& d) const;
  int weekday() const;                          // 1 Sunday .. 7 Saturday, 0 when empty
  bool operator==(const Date&) const = default;
};

class Value {
 public:
  Value() : type_(Type::Nil) { u_.i = 0; }
  Value(const Value& o) : type_(o.type_), is_int_(o.is_int_), width_(o.width_), dec_(o.dec_), u_(o.u_) {
    if (heap()) retain(u_.p);
  }
  Value(Value&& o) noexcept : type_(o.type_), is_int_(o.is_int_), width_(o.width_), dec_(o.dec_), u_(o.u_) {
    o.type_ = Type::Nil;
  }
  // In place: the new payload is held before the old one goes, so assigning a
  // value to itself (or to what it holds) is safe; the same heap thing again
  // (a cache or a log refreshed with what it held) touches no count.
  Value& operator=(const Value& o) {
    HeapObj* old = heap() ? u_.p : nullptr;
    if (o.heap()) {
      if (o.u_.p == old) old = nullptr;
      else retain(o.u_.p);
    }
    type_ = o.type_;
    is_int_ = o.is_int_;
    width_ = o.width_;
    dec_ = o.dec_;
    u_ = o.u_;
    if (old) release(old);
    return *this;
  }
  Value& operator=(Value&& o) noexcept { Value t(std::move(o)); swap(t); return *this; }
  ~Value() { if (heap()) release(u_.p); }
  void swap(Value& o) noexcept {
    std::swap(type_, o.type_); std::swap(is_int_, o.is_int_);
    std::swap(width_, o.width_); std::swap(dec_, o.dec_); std::swap(u_, o.u_);
  }

  // Constructors that say what they make.
  static Value nil() { return Value(); }
  static Value str(std::string s);
  static Value str(std::string_view s) { return str(std::string(s)); }
  static Value str(const char* s) { return str(std::string(s)); }
  static Value integer(int64_t n, int width = 0);
  // A floating number; decimals -1 means "as SET DECIMALS says".
  static Value number(double d, int decimals = -1, int width = 0);
  // A number with an explicit display width and decimals (fields, Str-like results).
  static Value number_fmt(double d, int width, int decimals);
  static Value logical(bool b);
  static Value date(Date d);
  static Value array(Rc<ArrayData> a);
  static Value array(std::vector<Value> items = {});
  static Value block(Rc<BlockData> b);
  static Value object(Rc<ObjectData> o);
  static Value ref(Rc<RefTarget> r);
  static Value heap_value(Type t, HeapObj* p);  // internal: wraps a retained heap pointer

  Type type() const { return type_; }
  bool is_nil() const { return type_ == Type::Nil; }
  bool is_str() const { return type_ == Type::Char; }
  bool is_num() const { return type_ == Type::Number; }
  bool is_int() const { return type_ == Type::Number && is_int_; }
  bool is_log() const { return type_ == Type::Logical; }
  bool is_date() const { return type_ == Type::Date; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_block() const { return type_ == Type::Block; }
  bool is_object() const { return type_ == Type::Object; }
  bool is_ref() const { return type_ == Type::Ref; }
  char letter() const;  // U C N L D A B O (a reference answers what it refers to)

  const std::string& as_str() const;        // "" for a non-string
  double as_num() const;                    // 0 for a non-number
  int64_t as_int() const;                   // truncated toward zero; 0 for a non-number
  bool as_log() const { return type_ == Type::Logical && u_.b; }
  Date as_date() const { return type_ == Type::Date ? Date{u_.day} : Date{}; }
  ArrayData* as_array() const;    // nullptr unless an array
  BlockData* as_block() const;    // nullptr unless a block
  ObjectData* as_object() const;  // nullptr unless an instance or class object
  RefTarget* as_ref() const;      // nullptr unless a by-reference marker
  HeapObj* heap_ptr() const { return heap() ? u_.p : nullptr; }

  // Number display: width 0 means the default width for the value.
  int width() const { return width_; }
  int decimals() const { return dec_; }
  Value with_format(int width, int decimals) const;

  // Follows a by-reference marker to the value it refers to.
  Value deref() const { return type_ == Type::Ref ? deref_ref() : *this; }
  size_t len() const;  // characters of a string, elements of an array, 0 otherwise

  // Same thing: identity for arrays, blocks and objects; equal contents otherwise.
  bool identical(const Value& o) const;

 private:
  Value deref_ref() const;
  bool heap() const {
    return type_ == Type::Char || type_ == Type::Array || type_ == Type::Block ||
           type_ == Type::Object || type_ == Type::Ref;
  }
  Type type_;
  bool is_int_ = false;
  uint8_t width_ = 0;
  uint8_t dec_ = 0;
  union U { int64_t i; double d; bool b; int32_t day; HeapObj* p; } u_;
};

struct ArrayData final : HeapObj {
  ArrayData();
  explicit ArrayData(std::vector<Value> v);
  ~ArrayData() override;
  void trace(Tracer& t) const override;
  void clear_refs() override;
  std::vector<Value> items;
};

// The target of a by-reference argument: a variable cell, a memory variable,
// an array element, or (with the tables) a field of a work area.
struct RefTarget : HeapObj {
  RefTarget() : HeapObj(Kind::RefTarget) {}
  virtual Value get() const = 0;
  virtual void set(Value v) = 0;
};

// A variable: block parameters, captured locals and memory variables are cells,
// shared by everything that refers to them.
struct Cell final : RefTarget {
  Cell() = default;
  explicit Cell(Value v) : value(std::move(v)) {}
  Value get() const override { return value; }
  void set(Value v) override { value = std::move(v); }
  void trace(Tracer& t) const override;
  void clear_refs() override;
  Value value;
};

struct ElementRef final : RefTarget {
  ElementRef(Rc<ArrayData> a, size_t i) : array(std::move(a)), index(i) {}
  Value get() const override;
  void set(Value v) override;
  void trace(Tracer& t) const override;
  void clear_refs() override;
  Rc<ArrayData> array;
  size_t index;  // 0-based
};

Value ref_to(Rc<Cell> cell);

// Conversions for argument lists written in C++: call("SubStr", s, 2, 3).
inline Value to_value(Value v) { return v; }
inline Value to_value(const char* s) { return Value::str(s); }
inline Value to_value(std::string s) { return Value::str(std::move(s)); }
inline Value to_value(std::string_view s) { return Value::str(s); }
inline Value to_value(bool b) { return Value::logical(b); }
inline Value to_value(int n) { return Value::integer(n); }
inline Value to_value(long n) { return Value::integer(n); }
inline Value to_value(long long n) { return Value::integer(n); }
inline Value to_value(unsigned n) { return Value::integer(n); }
inline Value to_value(double d) { return Value::number(d); }
inline Value to_value(Date d) { return Value::date(d); }
Value ref_to_element(const Value& array, size_t index0);

// A number as the 32-bit word that a binary field (L2Bin) or an integer
// argument of a DLL call holds: a fraction rounded half away from zero, then
// taken modulo 2^32 (-1 is 0xFFFFFFFF, 2^32 + 5 is 5). NaN, infinities and
// anything but a number give 0.
uint32_t dword_of(const Value& v);

}  // namespace cvn
