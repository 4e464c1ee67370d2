// Texts of values: numbers by width and decimals, dates by the date format,
// and the form QOut and Var2Char show.
#pragma once

#include <string>

#include "platform/runtime/value.h"

namespace cvn {

// Str(n[, width[, decimals]]): width/decimals < 0 mean "as the number carries them".
// A number that does not fit its width shows as asterisks.
std::string number_text(const Value& n, int width = -1, int decimals = -1);
// The default display width of a number (what Str(n) pads to).
int default_width(const Value& n);

// Dates under the date format (setting 4), the century and epoch settings.
std::string date_text(Date d);                 // DToC
Date parse_date(const std::string& text);      // CToD; the empty date when not a date
std::string date_key(Date d);                  // DToS: YYYYMMDD or 8 blanks
Date parse_date_key(const std::string& text);  // StoD

// What QOut shows: numbers by width and decimals, dates by the date format,
// logicals .T./.F., NIL as NIL, strings as they are, and fixed texts for
// arrays ("{...}"), blocks ("{||...}") and objects ("{...}").
std::string display_text(const Value& v);

}  // namespace cvn
