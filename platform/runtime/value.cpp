// Values: construction, access and the date calendar.
#include "platform/runtime/value.h"

#include <cmath>
#include <limits>

#include "platform/runtime/call.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"

namespace cvn {

namespace {
// Has static storage so that as_str() can return a reference to it for a non-string without
// leaving it dangling.
const std::string kEmpty;
}

Date Date::from_ymd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return Date{};
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int maxd = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > maxd) return Date{};
  // Julian day number of a Gregorian date.
  int a = (14 - m) / 12;
  // Years count from March, so a leap day falls at the end of its year: January and February have
  // a = 1 and become months 10 and 11 of the year before. For 2000-01-01, yy is 6799, mm is 10 and
  // the day number comes to 2451545.
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  int jd = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return Date{jd};
}

void Date::to_ymd(int& y, int& m, int& d) const {
  if (day <= 0) { y = m = d = 0; return; }
  int a = day + 32044;
  // Undoes from_ymd: b counts centuries (146097 days in 400 years), dd the years within one (1461
  // days in four), e the days since 1 March. Day 2451545 gives b = 67, dd = 99, e = 306 and mm =
  // 10.
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  // mm counts from March = 0, so 10 and 11 are January and February of the next calendar year; mm
  // / 10 is 1 just for these two and corrects both month and year.
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

int Date::weekday() const {
  if (day <= 0) return 0;
  // Day 2451545 leaves 6 after adding one and dividing by 7, so the answer is 7, a Saturday.
  return (day + 1) % 7 + 1;
}

// Takes a reference of its own, so a fresh object goes from 0 to 1 and a caller's Rc can let go
// afterwards. A null pointer gives NIL whatever t says. t must fit the object, since the accessors
// cast by type alone.
Value Value::heap_value(Type t, HeapObj* p) {
  Value v;
  if (!p) return v;
  v.type_ = t;
  v.u_.p = p;
  retain(p);
  return v;
}

Value Value::str(std::string s) { return heap_value(Type::Char, new StringData(std::move(s))); }

Value Value::integer(int64_t n, int width) {
  Value v;
  v.type_ = Type::Number;
  v.is_int_ = true;
  v.u_.i = n;
  v.width_ = static_cast<uint8_t>(width < 0 ? 0 : width > 255 ? 255 : width);
  return v;
}

Value Value::number(double d, int decimals, int width) {
  if (decimals < 0) decimals = setting_int(set_id::decimals);
  if (decimals > 30) decimals = 30;
  Value v;
  v.type_ = Type::Number;
  v.is_int_ = false;
  v.u_.d = d;
  v.dec_ = static_cast<uint8_t>(decimals);
  v.width_ = static_cast<uint8_t>(width < 0 ? 0 : width > 255 ? 255 : width);
  return v;
}

Value Value::number_fmt(double d, int width, int decimals) {
  // A whole number without decimals is stored as an integer. The bound stays below 2^63, where the
  // cast would overflow. 5.0 becomes integer 5, while 5.5 stays a double shown with 0 decimals.
  if (decimals == 0 && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
    Value v = integer(static_cast<int64_t>(d), width);
    return v;
  }
  return number(d, decimals < 0 ? 0 : decimals, width);
}

Value Value::logical(bool b) {
  Value v;
  v.type_ = Type::Logical;
  v.u_.i = 0;
  v.u_.b = b;
  return v;
}

Value Value::date(Date d) {
  Value v;
  v.type_ = Type::Date;
  v.u_.i = 0;
  v.u_.day = d.day < 0 ? 0 : d.day;
  return v;
}

Value Value::array(Rc<ArrayData> a) { return heap_value(Type::Array, a.get()); }
Value Value::array(std::vector<Value> items) { return heap_value(Type::Array, new ArrayData(std::move(items))); }
Value Value::block(Rc<BlockData> b) { return heap_value(Type::Block, b.get()); }
Value Value::object(Rc<ObjectData> o) { return heap_value(Type::Object, o.get()); }
Value Value::ref(Rc<RefTarget> r) { return heap_value(Type::Ref, r.get()); }

char Value::letter() const {
  switch (type_) {
    case Type::Nil: return 'U';
    case Type::Char: return 'C';
    case Type::Number: return 'N';
    case Type::Logical: return 'L';
    case Type::Date: return 'D';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
    case Type::Object: return 'O';
    case Type::Ref: return deref().letter();
  }
  return 'U';
}

// The reference lives only as long as something holds the string, so copy the text when the Value
// is a temporary.
const std::string& Value::as_str() const {
  return type_ == Type::Char ? static_cast<StringData*>(u_.p)->text : kEmpty;
}

double Value::as_num() const {
  if (type_ != Type::Number) return 0;
  return is_int_ ? static_cast<double>(u_.i) : u_.d;
}

int64_t Value::as_int() const {
  if (type_ != Type::Number) return 0;
  if (is_int_) return u_.i;
  double d = u_.d;
  // Only NaN differs from itself. It and the large magnitudes are caught before the cast, which is
  // undefined for values outside int64_t.
  if (!(d == d)) return 0;
  if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

uint32_t dword_of(const Value& v) {
  if (!v.is_num()) return 0;
  if (v.is_int()) return static_cast<uint32_t>(static_cast<uint64_t>(v.as_int()));
  double d = std::round(v.as_num());
  if (!std::isfinite(d)) return 0;
  // fmod keeps the sign of its argument, hence the shift below: -2.5 rounds to -3 and ends as
  // 4294967293.
  d = std::fmod(d, 4294967296.0);
  if (d < 0) d += 4294967296.0;
  return static_cast<uint32_t>(d);
}

ArrayData* Value::as_array() const {
  return type_ == Type::Array ? static_cast<ArrayData*>(u_.p) : nullptr;
}
BlockData* Value::as_block() const {
  return type_ == Type::Block ? static_cast<BlockData*>(u_.p) : nullptr;
}
RefTarget* Value::as_ref() const {
  return type_ == Type::Ref ? static_cast<RefTarget*>(u_.p) : nullptr;
}

ObjectData* Value::as_object() const {
  // Type::Object alone does not settle the class of the heap object, so its kind is checked before
  // the cast; is_object() can be true while this answers nullptr.
  if (type_ != Type::Object || u_.p->kind != HeapObj::Kind::Object) return nullptr;
  return static_cast<ObjectData*>(u_.p);
}

Value Value::with_format(int width, int decimals) const {
  if (type_ != Type::Number) return *this;
  Value v = *this;
  v.width_ = static_cast<uint8_t>(width < 0 ? 0 : width > 255 ? 255 : width);
  v.dec_ = static_cast<uint8_t>(decimals < 0 ? 0 : decimals > 30 ? 30 : decimals);
  return v;
}

// Casts without a check: deref() calls it only for a Ref.
Value Value::deref_ref() const {
  Value v = static_cast<RefTarget*>(u_.p)->get();
  // A reference to a reference cannot be made, but be safe.
  return v.type_ == Type::Ref ? Value() : v;
}

size_t Value::len() const {
  if (type_ == Type::Char) return as_str().size();
  if (type_ == Type::Array) return as_array()->items.size();
  return 0;
}

bool Value::identical(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Nil: return true;
    case Type::Char: return as_str() == o.as_str();
    // Compares by value across both storage forms and ignores width and decimals, so integer 2
    // equals 2.0.
    case Type::Number: return as_num() == o.as_num();
    case Type::Logical: return u_.b == o.u_.b;
    case Type::Date: return u_.day == o.u_.day;
    default: return u_.p == o.u_.p;
  }
}

ArrayData::ArrayData() : HeapObj(Kind::Array) { g_live_arrays.fetch_add(1, std::memory_order_relaxed); }
ArrayData::ArrayData(std::vector<Value> v) : HeapObj(Kind::Array), items(std::move(v)) {
  g_live_arrays.fetch_add(1, std::memory_order_relaxed);
}
ArrayData::~ArrayData() { g_live_arrays.fetch_sub(1, std::memory_order_relaxed); }

void ArrayData::trace(Tracer& t) const {
  for (const Value& v : items) t(v);
}

// The elements die after the array is empty: what they hold may look back at it.
void ArrayData::clear_refs() { std::vector<Value>().swap(items); }

void Cell::trace(Tracer& t) const { t(value); }
// The cell is already NIL when the old value is released with the temporary.
void Cell::clear_refs() { Value().swap(value); }

void ElementRef::trace(Tracer& t) const { t(array); }
void ElementRef::clear_refs() { array = Rc<ArrayData>(); }

Value ElementRef::get() const {
  // Checked at each access, because the array may have shrunk, or been dropped by clear_refs(),
  // since the reference was made. A missing element reads as NIL, and set() ignores it rather than
  // growing the array.
  return array && index < array->items.size() ? array->items[index] : Value();
}

void ElementRef::set(Value v) {
  if (array && index < array->items.size()) array->items[index] = std::move(v);
}

Value ref_to(Rc<Cell> cell) { return Value::ref(Rc<RefTarget>(cell.get())); }

Value ref_to_element(const Value& array, size_t index0) {
  ArrayData* a = array.as_array();
  if (!a) return Value();
  // index0 is not checked here; ElementRef does that on use. The marker keeps the whole array
  // alive and names a position, not a particular element.
  return Value::ref(Rc<RefTarget>(new ElementRef(Rc<ArrayData>(a), index0)));
}

}  // namespace cvn
