// Text-encoding and GUID helpers: 8-bit texts to UTF-16 and back, the UTF-16
// test, hexadecimal digits to a number, and braced GUID texts to binary GUIDs.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by text_helpers_module_init.
struct TextHelpersState {
  std::string kernel32;       // "KERNEL32.DLL"
  std::string advapi32;       // "ADVAPI32.DLL"
  std::string multi_to_wide;  // "MultiByteToWideChar"
  std::string wide_to_multi;  // "WideCharToMultiByte"
  std::string is_text_unicode;  // "IsTextUnicode"
  std::string hex_digits;     // "0123456789ABCDEF"
  int stdcall = 0;            // 32, the calling convention of the Windows calls
  int precomposed = 0;        // 1, MB_PRECOMPOSED
  int composite_check = 0;    // 512, WC_COMPOSITECHECK
  int all_tests = 0;          // 65535, every IsTextUnicode test
  int not_unicode_mask = 0;   // 3840, the results of the not-Unicode tests
  int guid_text_length = 0;   // 38
};

TextHelpersState& text_helpers_state();
int text_helpers_module_init(int ignored);

Value fn_iidstr2guid(Call& c);    // IIDStr2GUID(cIID) -> the 16-byte binary GUID
Value fn_hexstr2int(Call& c);     // HexStr2Int(cHex) -> nValue
Value fn_str2unicode(Call& c);    // Str2Unicode(cText) -> UTF-16LE with a zero unit, or ""
Value fn_unicode2str(Call& c);    // Unicode2Str(cWide) -> the 8-bit text, or ""
Value fn_isunicode(Call& c);      // IsUnicode(cText) -> lUnicode

}  // namespace cvn::lib
