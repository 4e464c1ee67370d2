// Str2Unicode, Unicode2Str, IsUnicode, IIDStr2GUID and HexStr2Int. The
// conversions and the UTF-16 test go to Windows through DLL calls by name.
#include "library/frame/text_helpers.h"

#include <vector>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/frame/windows_call.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/settings.h"

namespace cvn::lib {

namespace {

TextHelpersState g_state;

// 1 (OEM) when setting 43 is 1, else 0 (ANSI).
int code_page() {
  const Value v = get_setting(set_id::oem_codepage);
  return v.is_num() && v.as_num() == 1 ? 1 : 0;
}

// Len(x) as the runtime gives it: a non-string raises the runtime's own type
// error there; the helpers then answer their failure value.
bool text_length(const Value& x, size_t& n) {
  const Value len = call("LEN", x);
  if (!x.is_str()) return false;
  n = static_cast<size_t>(len.as_int());
  return true;
}

bool nonzero(const Value& r) { return r.is_num() && r.as_num() != 0; }

int64_t hex_digit(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  const size_t pos = g_state.hex_digits.find(ch);
  return pos == std::string::npos ? -1 : static_cast<int64_t>(pos);  // At() - 1
}

// HexStr2Int's sum: exact in 64 bits while it fits, else in floating point.
Value hex_value(const std::string& text) {
  int64_t sum = 0, factor = 1;
  bool exact = true;
  for (size_t i = text.size(); exact && i-- > 0;) {
    int64_t term;
    if (__builtin_mul_overflow(hex_digit(text[i]), factor, &term) || __builtin_add_overflow(sum, term, &sum) ||
        (i > 0 && __builtin_mul_overflow(factor, int64_t{16}, &factor)))
      exact = false;
  }
  if (exact) return Value::integer(sum);
  double fsum = 0, ffactor = 1;
  for (size_t i = text.size(); i-- > 0; ffactor *= 16) fsum += static_cast<double>(hex_digit(text[i])) * ffactor;
  return Value::number(fsum, 0);
}

}  // namespace

TextHelpersState& text_helpers_state() { return g_state; }

int text_helpers_module_init(int) {
  g_state = TextHelpersState{};
  g_state.kernel32 = "KERNEL32.DLL";
  g_state.advapi32 = "ADVAPI32.DLL";
  g_state.multi_to_wide = "MultiByteToWideChar";
  g_state.wide_to_multi = "WideCharToMultiByte";
  g_state.is_text_unicode = "IsTextUnicode";
  g_state.hex_digits = "0123456789ABCDEF";
  g_state.stdcall = 32;
  g_state.precomposed = 1;
  g_state.composite_check = 512;
  g_state.all_tests = 65535;
  g_state.not_unicode_mask = 3840;
  g_state.guid_text_length = 38;
  return kModuleInitialised;
}

Value fn_str2unicode(Call& c) {
  const Value text = c.arg(1);
  size_t n = 0;
  if (!text_length(text, n)) return Value::str("");
  auto buffer = make<Cell>(Value::str(std::string(2 * n + 2, '\0')));
  const Value r = windows_call(g_state.kernel32, g_state.multi_to_wide,
                               {Value::integer(code_page()), Value::integer(g_state.precomposed), text,
                                Value::integer(static_cast<int64_t>(n)), ref_to(buffer),
                                Value::integer(static_cast<int64_t>(n))}, g_state.stdcall);
  if (!nonzero(r)) return Value::str("");
  // The whole buffer, whatever r is: units the conversion did not fill stay zero.
  return buffer->value.is_str() ? buffer->value : Value::str("");
}

Value fn_unicode2str(Call& c) {
  const Value wide = c.arg(1);
  size_t b = 0;
  if (!text_length(wide, b)) return Value::str("");
  const size_t m = b / 2;  // an odd last byte is no code unit
  auto buffer = make<Cell>(Value::str(std::string(b + 2, '\0')));
  auto used_default = make<Cell>(Value::integer(0));
  const Value r = windows_call(g_state.kernel32, g_state.wide_to_multi,
                               {Value::integer(code_page()), Value::integer(g_state.composite_check), wide,
                                Value::integer(static_cast<int64_t>(m)), ref_to(buffer),
                                Value::integer(static_cast<int64_t>(b)), Value::integer(0), ref_to(used_default)}, g_state.stdcall);
  if (!nonzero(r)) return Value::str("");
  const std::string& out = buffer->value.as_str();
  const int64_t k = r.as_int();
  // A count beyond the buffer cannot come from a sound conversion: answer what is there.
  return Value::str(out.substr(0, k > 0 ? static_cast<size_t>(k) : 0));
}

Value fn_isunicode(Call& c) {
  const Value text = c.arg(1);
  size_t n = 0;
  if (!text_length(text, n)) return Value::logical(false);
  auto flags = make<Cell>(Value::integer(g_state.all_tests));
  const Value r = windows_call(g_state.advapi32, g_state.is_text_unicode,
                               {text, Value::integer(static_cast<int64_t>(n)), ref_to(flags)}, g_state.stdcall);
  if (!nonzero(r)) return Value::logical(false);
  const Value results = flags->value;
  return Value::logical((results.as_int() & g_state.not_unicode_mask) == 0);
}

Value fn_hexstr2int(Call& c) {
  const Value hex = c.arg(1);
  size_t n = 0;
  if (!text_length(hex, n)) return Value::integer(0);
  return hex_value(hex.as_str());
}

Value fn_iidstr2guid(Call& c) {
  const Value iid = c.arg(1);
  if (!iid.is_str()) {
    raise_base(msg::raiseParameterType, Value::array({iid}));
    // Not a text: nothing to read the groups from.
    return Value::str("");
  }
  if (iid.len() < static_cast<size_t>(g_state.guid_text_length))
    raise_base(msg::raiseParameterValue, Value::array({iid}));
  // Fixed positions only; a short text gives empty groups, which count as 0.
  auto group = [&](const Value& text, int from, int len) {
    return hex_value(call("SUBSTR", text, from, len).as_str());
  };
  std::string guid = call("U2BIN", group(iid, 2, 8)).as_str();
  guid += call("W2BIN", group(iid, 11, 4)).as_str();
  guid += call("W2BIN", group(iid, 16, 4)).as_str();
  const Value tail = call("SUBSTR", iid, 21);
  for (int i = 1; i <= 16; i += 2) {
    if (i == 5) i = 6;  // past the dash between the fourth and fifth groups
    guid += call("CHR", group(tail, i, 2)).as_str();
  }
  return Value::str(std::move(guid));
}

}  // namespace cvn::lib
