// Field definitions and the fixed-width record encodings shared by every engine.
#include "platform/tables/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"

namespace cvn::tables {

// Converts between Values and the fixed-width bytes of a record, field by field, at the offset and
// size that layout_fields assigns, so that must run first. Numbers take the most care:
// encode_field right-justifies decimal text and refuses what does not fit, parse_number reads such
// text back leniently, and store_number_text uses both to decide whether a foreign number can be
// rewritten without loss. A memo field holds just a block number, which memo_block and
// set_memo_block handle instead of decode_field and encode_field.
Status table_error(ErrorText what, const std::string& filename, int os_code) {
  return TableError{std::move(what), os_code, filename};
}

// An err of 0 means there is no system reason to add to the message.
Status os_error(ErrorText what, int err, const std::string& filename) {
  if (err) what.because(std::strerror(err));
  return TableError{std::move(what), dos_code_from_errno(err), filename};
}


int layout_fields(std::vector<FieldDef>& fields, bool text_columns) {
  // Byte 0 of a record is the deletion mark. Fields C 10 and N 8 get offsets 1 and 11, and the
  // result, 19, is the record size.
  int offset = 1;
  for (FieldDef& f : fields) {
    f.offset = offset;
    if (text_columns && f.type == 'M') f.size = 0;
    else if (f.type == 'M' && f.binary_memo) f.size = 4;
    else f.size = f.len;
    offset += f.size;
  }
  return offset;
}

// Blanks the deletion mark too, and a space there means a live record.
void blank_record(char* rec, int size) { std::memset(rec, ' ', static_cast<size_t>(size)); }

namespace {

// NUL counts as blank like a space. The result points into the caller's buffer.
std::string_view trimmed(const char* p, size_t n) {
  size_t b = 0;
  while (b < n && (p[b] == ' ' || p[b] == '\0')) ++b;
  while (n > b && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
  return std::string_view(p + b, n - b);
}

// Powers of ten up to 1e22 are exact in a double, which is why the table stops there. Callers keep
// their index within it.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

Value zero_of(int len, int dec) {
  return dec > 0 ? Value::number_fmt(0.0, len, dec) : Value::integer(0, len);
}

// A number that is (within rounding noise) a whole count of 10^-dec, the
// common case of values read from fields, as text with dec decimals; 0 when
// it is not, and the careful rounding of decimal_text must decide.
size_t fixed_digits(double d, int dec, char* out) {
  if (dec < 0 || dec > 15) return 0;
  double x = d * kPow10[dec];
  // Written as a negated test so that NaN is turned away too. Below 1e12 the conversion to int64_t
  // cannot overflow.
  if (!(std::fabs(x) < 1e12)) return 0;
  double r = std::nearbyint(x);
  if (std::fabs(x - r) > 1e-6) return 0;
  int64_t i = static_cast<int64_t>(r);
  // Taken from the integer, so a negative zero gets no minus sign.
  bool neg = i < 0;
  uint64_t u = neg ? static_cast<uint64_t>(-i) : static_cast<uint64_t>(i);
  char digits[24];
  int nd = 0;
  // Digits come out last first. 0.05 with two decimals is 5, padded to three digits and written
  // out as "0.05".
  do {
    digits[nd++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  while (nd <= dec) digits[nd++] = '0';  // at least one digit before the point
  size_t n = 0;
  if (neg) out[n++] = '-';
  for (int k = nd - 1; k >= 0; --k) {
    out[n++] = digits[k];
    if (k == dec && dec > 0) out[n++] = '.';
  }
  return n;
}

}  // namespace

Value parse_number(std::string_view text, int len, int dec) {
  std::string_view t = trimmed(text.data(), text.size());
  // A blank field reads as zero, not as nil.
  if (t.empty()) return zero_of(len, dec);
  size_t i = 0;
  bool neg = false;
  if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; i = 1; }
  while (i < t.size() && t[i] == ' ') ++i;  // "-  5" as some writers pad
  // Digits, one decimal point ("," as some writers put it), and an exponent as
  // other tools write wide numbers ("1.3945052E+02"); anything after that ends it.
  std::string clean;
  if (neg) clean += '-';
  uint64_t mant = 0;
  int digits = 0, frac = 0;
  bool seen_point = false, any = false, exponent = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    // Only the first point or comma is taken; a second one ends the number, so "1,234.5" reads as
    // 1.234.
    if ((c == '.' || c == ',') && !seen_point) {
      seen_point = true;
      clean += '.';
      continue;
    }
    if ((c == 'E' || c == 'e') && any) {
      size_t j = i + 1;
      if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
      // An E with no digit after it is dropped with the rest: "12E" reads as 12.
      if (j < t.size() && t[j] >= '0' && t[j] <= '9') {
        exponent = true;
        clean.append(t.substr(i, j - i));
        for (; j < t.size() && t[j] >= '0' && t[j] <= '9'; ++j) clean += t[j];
      }
      break;
    }
    if (c < '0' || c > '9') break;
    any = true;
    clean += c;
    // Leading zeros are not significant: "0.05" leaves mant 5, digits 1 and frac 2.
    if (mant || c != '0') ++digits;
    // The cap keeps mant from overflowing. Past 15 digits it is not used anyway, as clean goes to
    // strtod.
    if (digits <= 18) mant = mant * 10 + static_cast<uint64_t>(c - '0');
    if (seen_point) ++frac;
  }
  if (!any) return zero_of(len, dec);
  // Up to 15 significant digits a double holds exactly, and the quotient by a
  // power of ten is correctly rounded; anything longer or scaled goes to strtod.
  if (exponent || digits > 15 || frac > 22) {
    double d = std::strtod(clean.c_str(), nullptr);
    // An exponent too large for a double, as in "1E999", reads as zero.
    if (!std::isfinite(d)) d = 0;
    // Below this bound a whole double converts to int64_t exactly, so a field without decimals
    // still yields an integer.
    if (dec == 0 && std::fabs(d) < 9.0e15 && d == std::nearbyint(d)) return Value::integer(static_cast<int64_t>(d), len);
    return Value::number_fmt(d, len, dec);
  }
  if (dec == 0 && frac == 0) {
    int64_t n = static_cast<int64_t>(mant);
    return Value::integer(neg ? -n : n, len);
  }
  // "12.50" is 1250 / 100.
  double d = static_cast<double>(mant) / kPow10[frac];
  if (neg) d = -d;
  return Value::number_fmt(d, len, dec);
}

void date_digits(Date d, char* out8) {
  if (d.empty()) { std::memset(out8, ' ', 8); return; }
  int y, m, dd;
  d.to_ymd(y, m, dd);
  // Only four digits are available for the year, so one outside 0 to 9999 is stored as a blank
  // date.
  if (y < 0 || y > 9999) { std::memset(out8, ' ', 8); return; }
  int parts[] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, dd / 10, dd % 10};
  for (int i = 0; i < 8; ++i) out8[i] = static_cast<char>('0' + parts[i]);
}

Date parse_date_digits(std::string_view t) {
  if (t.size() < 8) return Date{};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    // One non-digit, blanks included, makes the whole date empty, so the blanks date_digits writes
    // read back as an empty date.
    if (t[static_cast<size_t>(i)] < '0' || t[static_cast<size_t>(i)] > '9') return Date{};
    v[i] = t[static_cast<size_t>(i)] - '0';
  }
  return Date::from_ymd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

Value decode_field(const FieldDef& f, const char* rec) {
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'C':
      // A field of size 0 has no bytes in the record, so its value is made from the declared
      // length alone.
      if (f.size == 0) return Value::str(std::string(static_cast<size_t>(f.len), ' '));
      return Value::str(std::string(p, static_cast<size_t>(f.size)));
    case 'N':
      if (f.size == 0) return zero_of(f.len, f.dec);
      return parse_number(std::string_view(p, static_cast<size_t>(f.size)), f.len, f.dec);
    case 'D':
      if (f.size < 8) return Value::date(Date{});
      return Value::date(parse_date_digits(std::string_view(p, 8)));
    case 'L':
      if (f.size == 0) return Value::logical(false);
      // Anything else, such as a blank or '?', reads as false.
      return Value::logical(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    default:
      // Memo fields end here: their text comes from the memo file, by way of memo_block.
      return Value::str("");
  }
}

uint32_t memo_block(const FieldDef& f, const char* rec) {
  if (f.size == 0) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(rec + f.offset);
  // Low byte first, whatever the byte order of the machine.
  if (f.binary_memo) return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  uint64_t n = 0;
  bool any = false;
  for (int i = 0; i < f.size; ++i) {
    unsigned char c = p[i];
    // Blanks before the digits are skipped; one after them ends the number.
    if (c == ' ' || c == 0) { if (any) break; continue; }
    if (c < '0' || c > '9') return 0;
    any = true;
    n = n * 10 + (c - '0');
    // Checked at each digit, so n cannot overflow however wide the field is.
    if (n > 0xFFFFFFFFu) return 0;
  }
  return static_cast<uint32_t>(n);
}

void set_memo_block(const FieldDef& f, char* rec, uint32_t block) {
  if (f.size == 0) return;
  char* p = rec + f.offset;
  if (f.binary_memo) {
    // Block 300 becomes the bytes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(block >> (8 * i) & 0xFF);
    return;
  }
  std::memset(p, ' ', static_cast<size_t>(f.size));
  // No memo is stored as all blanks, which memo_block reads as 0.
  if (block == 0) return;
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, block);
  size_t n = static_cast<size_t>(r.ptr - buf);
  if (n <= static_cast<size_t>(f.size)) std::memcpy(p + f.size - n, buf, n);
}

PutResult encode_field(const FieldDef& f, const Value& v, char* rec) {
  char* p = rec + f.offset;
  switch (f.type) {
    case 'C': {
      if (!v.is_str()) return PutResult::type_mismatch;
      const std::string& s = v.as_str();
      // Text longer than the field is cut without an error; shorter text is padded with blanks.
      size_t n = std::min(s.size(), static_cast<size_t>(f.size));
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', static_cast<size_t>(f.size) - n);
      return PutResult::ok;
    }
    case 'N': {
      if (!v.is_num()) return PutResult::type_mismatch;
      char buf[64];
      const char* digits = buf;
      size_t n = 0;
      std::string wide;
      // Integers skip the double, which could not hold all 64-bit values exactly.
      if (v.is_int() && f.dec == 0) {
        auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
        n = static_cast<size_t>(r.ptr - buf);
      } else {
        // The width test below also bounds the length of the text, and its limit of 308 keeps the
        // power finite.
        double d = v.as_num();
        // Wider than the field can show: refused before any text is made.
        if (!std::isfinite(d) || std::fabs(d) >= std::pow(10.0, std::min(f.size, 308))) return PutResult::too_wide;
        n = fixed_digits(d, f.dec, buf);
        // Zero means the value is not a whole count of the last decimal, so decimal_text rounds
        // it.
        if (n == 0) {
          wide = decimal_text(d, f.dec);
          digits = wide.data();
          n = wide.size();
        }
      }
      // Refused before the record is touched, so the old value stays. In an N 5.2 field 99.99
      // fits, while 123.45 needs six characters.
      if (n > static_cast<size_t>(f.size)) return PutResult::too_wide;
      std::memset(p, ' ', static_cast<size_t>(f.size) - n);
      std::memcpy(p + f.size - n, digits, n);
      return PutResult::ok;
    }
    case 'D':
      if (!v.is_date()) return PutResult::type_mismatch;
      if (f.size >= 8) date_digits(v.as_date(), p);
      return PutResult::ok;
    case 'L':
      if (!v.is_log()) return PutResult::type_mismatch;
      if (f.size >= 1) *p = v.as_log() ? 'T' : 'F';
      return PutResult::ok;
    default:
      return PutResult::type_mismatch;
  }
}

// Stores a number that arrived as text. It is rewritten in the field's own format if that keeps
// the value; otherwise the text goes in as it came, right-justified.
void store_number_text(const FieldDef& f, std::string_view text, char* rec) {
  char* p = rec + f.offset;
  const size_t w = static_cast<size_t>(f.size);
  const Value v = parse_number(text, f.len, f.dec);
  std::string fresh(w, ' ');
  FieldDef at0 = f;
  // Offset 0 lets the field functions work on a buffer that holds just this field.
  at0.offset = 0;
  const bool encoded = encode_field(at0, v, fresh.data()) == PutResult::ok;
  std::string_view t = trimmed(text.data(), text.size());
  // For "1.23456" in an N 8.2 field the encoding reads back with two decimals and differs, so the
  // text itself is kept. Text wider than the field cannot be, and leaves the rounded encoding, or
  // blanks if even that does not fit.
  if ((encoded && decode_field(at0, fresh.data()).as_num() == v.as_num()) || t.size() > w) {
    if (encoded) std::memcpy(p, fresh.data(), w);
    else std::memset(p, ' ', w);
    return;
  }
  std::memset(p, ' ', w - t.size());
  std::memcpy(p + w - t.size(), t.data(), t.size());
}

// ASCII only, whatever the locale, with no limit on length.
bool valid_identifier(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// One row per field: name, type, length, decimals. The length is the declared one, not the bytes
// used in the record.
Value structure_array(const std::vector<FieldDef>& fields) {
  std::vector<Value> rows;
  rows.reserve(fields.size());
  for (const FieldDef& f : fields)
    rows.push_back(Value::array({Value::str(f.name), Value::str(std::string(1, f.type)), Value::integer(f.len),
                                 Value::integer(f.dec)}));
  return Value::array(std::move(rows));
}

}  // namespace cvn::tables
