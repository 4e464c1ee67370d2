// Texts of values: numbers by width and decimals, dates by the date format,
// pictures (Transform), and the form QOut and Var2Char show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace cvn {

// The longest string a built-in makes; longer results are gen::str_overflow.
inline constexpr size_t kMaxStringSize = size_t{256} << 20;

// Str(n[, width[, decimals]]): width/decimals < 0 mean "as the number carries them".
// A number that does not fit its width shows as asterisks.
std::string number_text(const Value& n, int width = -1, int decimals = -1);
// The default display width of a number (what Str(n) pads to).
int default_width(const Value& n);

// d rounded half away from zero to `decimals` places (negative: to tens,
// hundreds, ...). Ties are judged on the shortest decimal form of d, so 2.675
// rounds to 2.68 as it reads.
double round_number(double d, int decimals);
// d as plain decimal text with exactly `decimals` places, rounded the same way:
// "-12.50", "3", "0.05". No padding, no exponent; "-" only for a non-zero result.
std::string decimal_text(double d, int decimals);

// Dates under the date format (setting 4), the century and epoch settings.
std::string date_text(Date d);                 // DToC
Date parse_date(const std::string& text);      // CToD; the empty date when not a date
std::string date_key(Date d);                  // DToS: YYYYMMDD or 8 blanks
Date parse_date_key(const std::string& text);  // StoD

// Transform(v, picture): "@" functions (! upper case, R insert literals,
// Z blank when zero, B left-justified, Y logicals as Y/N) then a blank and a
// template. Numbers fill 9/# positions with "." and "," ; characters copy at
// X/9/#/A/N/L/Y and upper-case at "!". An empty picture gives the display form
// (logicals "T"/"F"). Arrays, blocks, objects and NIL give "".
std::string transform_text(const Value& v, std::string_view picture);

// What QOut shows: numbers by width and decimals, dates by the date format,
// logicals .T./.F., NIL as NIL, strings as they are, and fixed texts for
// arrays ("{...}"), blocks ("{||...}") and objects ("{...}").
std::string display_text(const Value& v);
// The same without the blanks a number's width puts before it, as a message names a value.
std::string brief_text(const Value& v);

}  // namespace cvn
