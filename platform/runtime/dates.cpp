// Built-in date and time functions: the clock (Date, Time, Seconds), parts of
// a date and their names, and conversions to and from text.
#include <cmath>
#include <cstdio>

#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

Value fn_date(Call&) { return Value::date(now().date); }

Value fn_time(Call&) {
  double s = now().seconds;
  long t = std::isfinite(s) && s > 0 ? static_cast<long>(s) % 86400 : 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  return Value::str(buf);
}

Value fn_seconds(Call&) {
  double s = now().seconds;
  return Value::number(std::isfinite(s) ? round_number(s, 2) : 0.0, 2);
}

// Year, Month, Day, DoW: 0 for the empty date.
enum class Part { Year, Month, Day };

Value date_part(Call& c, std::string_view op, Part part) {
  Value d = c.arg(1);
  if (!d.is_date()) return raise_args_of(op, c);
  int y = 0, m = 0, dd = 0;
  d.as_date().to_ymd(y, m, dd);
  return Value::integer(part == Part::Year ? y : part == Part::Month ? m : dd);
}

Value fn_year(Call& c) { return date_part(c, "YEAR", Part::Year); }
Value fn_month(Call& c) { return date_part(c, "MONTH", Part::Month); }
Value fn_day(Call& c) { return date_part(c, "DAY", Part::Day); }

Value fn_dow(Call& c) {
  Value d = c.arg(1);
  if (!d.is_date()) return raise_args_of("DOW", c);
  return Value::integer(d.as_date().weekday());
}

// CDoW and CMonth answer "" for the empty date.
Value fn_cdow(Call& c) {
  Value d = c.arg(1);
  if (!d.is_date()) return raise_args_of("CDOW", c);
  int w = d.as_date().weekday();
  return Value::str(w == 0 ? "" : kDays[w - 1]);
}

Value fn_cmonth(Call& c) {
  Value d = c.arg(1);
  if (!d.is_date()) return raise_args_of("CMONTH", c);
  int y = 0, m = 0, dd = 0;
  d.as_date().to_ymd(y, m, dd);
  return Value::str(m == 0 ? "" : kMonths[m - 1]);
}

Value fn_dtoc(Call& c) {
  Value d = c.arg(1);
  if (!d.is_date()) return raise_args_of("DTOC", c);
  return Value::str(date_text(d.as_date()));
}

// CToD of a text that is not a date answers the empty date, without an error.
Value fn_ctod(Call& c) {
  Value s = c.arg(1);
  if (!s.is_str()) return raise_args_of("CTOD", c);
  return Value::date(parse_date(s.as_str()));
}

Value fn_dtos(Call& c) {
  Value d = c.arg(1);
  if (!d.is_date()) return raise_args_of("DTOS", c);
  return Value::str(date_key(d.as_date()));
}

// StoD() without an argument is the empty date.
Value fn_stod(Call& c) {
  Value s = c.arg(1);
  if (s.is_nil()) return Value::date(Date{});
  if (!s.is_str()) return raise_args_of("STOD", c);
  return Value::date(parse_date_key(s.as_str()));
}

}  // namespace

void register_date_functions() {
  define_builtin("DATE", fn_date, 0);
  define_builtin("TIME", fn_time, 0);
  define_builtin("SECONDS", fn_seconds, 0);
  define_builtin("YEAR", fn_year, 1);
  define_builtin("MONTH", fn_month, 1);
  define_builtin("DAY", fn_day, 1);
  define_builtin("DOW", fn_dow, 1);
  define_builtin("CDOW", fn_cdow, 1);
  define_builtin("CMONTH", fn_cmonth, 1);
  define_builtin("DTOC", fn_dtoc, 1);
  define_builtin("CTOD", fn_ctod, 1);
  define_builtin("DTOS", fn_dtos, 1);
  define_builtin("STOD", fn_stod, 1);
}

}  // namespace cvn
