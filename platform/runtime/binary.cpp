// Built-in binary packing (L2Bin, Bin2W, ...), bitwise BAnd/BOr/BXor, Var2Char
// and UUIDs in the Windows GUID layout.
#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <random>
#include <unordered_set>

#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

// Byte i takes bits 8*i to 8*i+7, so the lowest byte comes first: 0x01020304 packs to 04 03 02 01
// in four bytes and to 04 03 in two, the upper half being dropped. `bytes` must not exceed 4,
// because shifting a 32-bit value by 32 or more is undefined.
std::string pack_le(uint32_t x, int bytes) {
  std::string s(static_cast<size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) s[static_cast<size_t>(i)] = static_cast<char>((x >> (8 * i)) & 0xFF);
  return s;
}

// The first `bytes` bytes of s, little-endian; a shorter string reads as padded with zeros.
uint32_t unpack_le(const std::string& s, int bytes) {
  uint32_t x = 0;
  // Each byte goes through unsigned char before it is widened; a plain char of 0x80 or more could
  // sign-extend and set all the higher bits. Bytes 34 12 read as 0x1234.
  for (int i = 0; i < bytes && static_cast<size_t>(i) < s.size(); ++i)
    x |= static_cast<uint32_t>(static_cast<unsigned char>(s[static_cast<size_t>(i)])) << (8 * i);
  return x;
}

// Shared body of the four packing functions. The signed and unsigned names produce the same bytes
// for the same 32-bit pattern; the sign matters only when the bytes are read back. `op` is used
// only to name the function in an error.
template <int Bytes>
Value to_bin(Call& c, std::string_view op) {
  Value n = c.arg(1);
  if (!n.is_num()) return raise_args_of(op, c);
  return Value::str(pack_le(dword_of(n), Bytes));
}

Value fn_l2bin(Call& c) { return to_bin<4>(c, "L2BIN"); }
Value fn_u2bin(Call& c) { return to_bin<4>(c, "U2BIN"); }
Value fn_i2bin(Call& c) { return to_bin<2>(c, "I2BIN"); }
Value fn_w2bin(Call& c) { return to_bin<2>(c, "W2BIN"); }

Value fn_bin2l(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("BIN2L", c);
  // The cast to int32_t brings the sign back: FF FF FF FF gives -1 here, while fn_bin2u reads the
  // same bytes as 4294967295.
  return Value::integer(static_cast<int32_t>(unpack_le(c.arg(1).as_str(), 4)));
}
Value fn_bin2u(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("BIN2U", c);
  return Value::integer(unpack_le(c.arg(1).as_str(), 4));
}
Value fn_bin2i(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("BIN2I", c);
  // Narrowing to int16_t makes bit 15 the sign: FE FF unpacks to 65534 and becomes -2, where
  // fn_bin2w answers 65534.
  return Value::integer(static_cast<int16_t>(unpack_le(c.arg(1).as_str(), 2)));
}
Value fn_bin2w(Call& c) {
  if (!c.arg(1).is_str()) return raise_args_of("BIN2W", c);
  return Value::integer(static_cast<uint16_t>(unpack_le(c.arg(1).as_str(), 2)));
}

enum class BitOp { And, Or, Xor };

// Folds all the arguments from left to right, however many were passed: 12 and 10 give 8 for And,
// 14 for Or and 6 for Xor. A single argument comes back as its own 32-bit value.
Value bitwise(Call& c, BitOp op, std::string_view name) {
  if (c.count() == 0) return raise_args_of(name, c, err::arg_count);
  uint32_t r = 0;
  for (int i = 1; i <= c.count(); ++i) {
    Value v = c.arg(i);
    if (!v.is_num()) return raise_args_of(name, c);
    uint32_t x = dword_of(v);
    // The first operand seeds the result. Starting And from the initial 0 would make every answer
    // 0.
    if (i == 1) r = x;
    else if (op == BitOp::And) r &= x;
    else if (op == BitOp::Or) r |= x;
    else r ^= x;
  }
  return Value::integer(r);
}

Value fn_band(Call& c) { return bitwise(c, BitOp::And, "BAND"); }
Value fn_bor(Call& c) { return bitwise(c, BitOp::Or, "BOR"); }
Value fn_bxor(Call& c) { return bitwise(c, BitOp::Xor, "BXOR"); }

// Deeper nesting than this shows as "{...}", like an array inside itself.
constexpr int kMaxTextDepth = 200;

// `open` holds the arrays on the path from the root to the current value, not every array seen so
// far, so it detects a cycle without hiding an array that merely occurs twice.
void append_text(std::string& out, const Value& v, std::unordered_set<const ArrayData*>& open, int depth) {
  switch (v.type()) {
    case Type::Nil: out += "NIL"; return;
    case Type::Char: out += v.as_str(); return;
    case Type::Number: {
      std::string s = number_text(v);
      size_t b = s.find_first_not_of(' ');
      // Leading blanks of the number text are skipped. For a text of blanks alone the offset
      // becomes s.size(), which appends nothing; passing npos as the offset would throw.
      out.append(s, b == std::string::npos ? s.size() : b, std::string::npos);
      return;
    }
    case Type::Logical: out += v.as_log() ? ".T." : ".F."; return;
    case Type::Date: out += date_text(v.as_date()); return;
    case Type::Array: {
      const ArrayData* a = v.as_array();
      // The depth test comes first, so at the limit nothing is inserted. When insert reports a
      // duplicate, the entry belongs to an outer level, and this early return must leave it for
      // that level to erase.
      if (depth >= kMaxTextDepth || !open.insert(a).second) {
        out += "{...}";
        return;
      }
      out += '{';
      for (size_t i = 0; i < a->items.size(); ++i) {
        if (i) out += ", ";
        Value e = a->items[i];
        append_text(out, e, open, depth + 1);
      }
      out += '}';
      // Leaving the array takes it off the path, so an array that holds the same sub-array twice
      // shows it in full both times.
      open.erase(a);
      return;
    }
    case Type::Block: {
      const BlockData* b = v.as_block();
      out += b && !b->text.empty() ? b->text : std::string("{||...}");
      return;
    }
    case Type::Object: out += "{" + class_name_of(v) + "}"; return;
    // A reference is shown as its target and does not count as a nesting level.
    case Type::Ref: append_text(out, v.deref(), open, depth); return;
  }
}

Value fn_var2char(Call& c) {
  std::string out;
  std::unordered_set<const ArrayData*> open;
  append_text(out, c.arg(1), open, 0);
  return Value::str(std::move(out));
}

// 16 bytes from the kernel's random source; std::random_device only when that fails.
void random_bytes(unsigned char* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at p + got. Any other failure ends it, and the fallback below fills just the
    // remaining bytes.
    ssize_t r = getrandom(p + got, n - got, 0);
    if (r > 0) { got += static_cast<size_t>(r); continue; }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  if (got == n) return;
  std::random_device rd;
  for (; got < n; ++got) p[got] = static_cast<unsigned char>(rd() & 0xFF);
}

// A version-4 UUID as the 16 bytes of a Windows GUID: Data1 (4 bytes), Data2
// and Data3 (2 bytes each) little-endian, then 8 bytes as they stand. The
// version is the high nibble of Data3 (byte 7), the variant the top bits of byte 8.
Value fn_uuidcreate(Call&) {
  unsigned char b[16];
  random_bytes(b, sizeof b);
  // The masks keep the random low bits and overwrite only the fixed ones: 0xAB in byte 7 becomes
  // 0x4B, and 0xFF in byte 8 becomes 0xBF.
  b[7] = static_cast<unsigned char>((b[7] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  return Value::str(std::string(reinterpret_cast<const char*>(b), sizeof b));
}

// Byte positions of the text's 32 hex digit pairs, in the order they are written.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

Value fn_uuidtochar(Call& c) {
  Value v = c.arg(1);
  if (!v.is_str()) return raise_args_of("UUIDTOCHAR", c);
  const std::string& s = v.as_str();
  if (s.size() != 16) return raise_args_of("UUIDTOCHAR", c, err::arg_value);
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens go before the 5th, 7th, 9th and 11th pairs, which gives groups of 8-4-4-4-12 digits.
    // Through kTextOrder, leading bytes 33 22 11 00 are written as 00112233.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    // The byte must be unsigned here: a negative char shifted right would index before the start
    // of `hex`.
    auto byte = static_cast<unsigned char>(s[static_cast<size_t>(kTextOrder[i])]);
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
  }
  return Value::str(std::move(out));
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// UuidFromChar(c): the inverse of UuidToChar; braces around the text are accepted.
Value fn_uuidfromchar(Call& c) {
  Value v = c.arg(1);
  if (!v.is_str()) return raise_args_of("UUIDFROMCHAR", c);
  std::string_view t = v.as_str();
  // Only the view is narrowed, from 38 characters to the 36 inside the braces; the text itself
  // stays in `v`, which must outlive `t`.
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
    return raise_args_of("UUIDFROMCHAR", c, err::arg_value);
  std::string out(16, '\0');
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // `pos` stands on a hyphen only between pairs, so one step over it is enough. The last pair is
    // read at 34 and 35, within the 36 characters checked above.
    if (pos == 8 || pos == 13 || pos == 18 || pos == 23) ++pos;
    int hi = hex_digit(t[pos]), lo = hex_digit(t[pos + 1]);
    if (hi < 0 || lo < 0) return raise_args_of("UUIDFROMCHAR", c, err::arg_value);
    // The same table as in fn_uuidtochar, now used for the destination: the first pair written
    // lands in byte 3, so the two functions undo each other.
    out[static_cast<size_t>(kTextOrder[i])] = static_cast<char>(hi * 16 + lo);
    pos += 2;
  }
  return Value::str(std::move(out));
}

}  // namespace

// The number given with each name is only stored as the declared count. call_entry passes the
// arguments on as they came, which is why the functions check type and count themselves and why
// BAND, BOR and BXOR can take more than two.
void register_binary_functions() {
  define_builtin("L2BIN", fn_l2bin, 1);
  define_builtin("U2BIN", fn_u2bin, 1);
  define_builtin("I2BIN", fn_i2bin, 1);
  define_builtin("W2BIN", fn_w2bin, 1);
  define_builtin("BIN2L", fn_bin2l, 1);
  define_builtin("BIN2U", fn_bin2u, 1);
  define_builtin("BIN2I", fn_bin2i, 1);
  define_builtin("BIN2W", fn_bin2w, 1);
  define_builtin("BAND", fn_band, 2);
  define_builtin("BOR", fn_bor, 2);
  define_builtin("BXOR", fn_bxor, 2);
  define_builtin("VAR2CHAR", fn_var2char, 1);
  define_builtin("UUIDCREATE", fn_uuidcreate, 0);
  define_builtin("UUIDTOCHAR", fn_uuidtochar, 1);
  define_builtin("UUIDFROMCHAR", fn_uuidfromchar, 1);
}

}  // namespace cvn
