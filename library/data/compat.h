// Compatibility functions: directory listings and table structures spread over
// parallel arrays, time texts and seconds, the length of a number's text, and a
// modulus with the sign of the divisor.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by compat_module_init.
struct CompatState {
  std::string twelve;  // "12"
  std::string am;      // " am"
  std::string pm;      // " pm"
  std::string zero;    // "0", the fill of TString's two-digit parts
  int64_t seconds_per_day = 0;     // 86400
  int64_t seconds_per_hour = 0;    // 3600
  int64_t seconds_per_minute = 0;  // 60
  int64_t hours_per_day = 0;       // 24
  int64_t noon = 0;                // 12
};

CompatState& compat_state();
int compat_module_init(int ignored);

Value fn_adir(Call& c);       // ADir(cMask, aName, aSize, aDate, aTime, aAttr) -> nEntries
Value fn_afields(Call& c);    // AFields(aName, aType, aLen, aDec) -> FCount()
Value fn_ampm(Call& c);       // AmPm(cTime) -> "hh:mm:ss am"
Value fn_days(Call& c);       // Days(nSeconds) -> whole days
Value fn_elaptime(Call& c);   // ElapTime(cStart, cEnd) -> "hh:mm:ss"
Value fn_lennum(Call& c);     // LenNum(nValue) -> Len(LTrim(Str(nValue)))
Value fn_secs(Call& c);       // Secs(cTime) -> seconds since midnight
Value fn_tstring(Call& c);    // TString(nSeconds) -> "hh:mm:ss"
Value fn_mod(Call& c);        // Mod(nDividend, nDivisor) -> remainder with the divisor's sign

}  // namespace cvn::lib
