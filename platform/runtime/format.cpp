// Texts of values: number display and rounding, dates under the date format,
// pictures and the QOut form.
#include "platform/runtime/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/runtime/settings.h"

namespace cvn {

namespace {

// A number as decimal digits, already rounded: sign, integer part (at least
// "0") and exactly the requested fraction digits.
struct Decimal {
  bool finite = true;
  bool neg = false;
  std::string ip = "0";
  std::string fp;
};

// Rounds on the shortest decimal form of d (what a reader sees), half away
// from zero. Negative `dec` rounds to tens, hundreds...; fp then stays empty.
Decimal to_decimal(double d, int dec) {
  Decimal r;
  if (!std::isfinite(d)) {
    r.finite = false;
    return r;
  }
  bool neg = std::signbit(d);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  std::string m;
  for (char ch : s.substr(0, e)) {
    if (ch != '.') m += ch;
  }
  long exp = 0;
  {
    std::string_view es = s.substr(e + 1);
    bool eneg = !es.empty() && es[0] == '-';
    if (!es.empty() && (es[0] == '-' || es[0] == '+')) es.remove_prefix(1);
    for (char ch : es) exp = exp * 10 + (ch - '0');
    if (eneg) exp = -exp;
  }
  // The value is 0.m times 10^point.
  long point = exp + 1;
  long keep = point + dec;
  if (keep < 0) {
    m.clear();
  } else if (keep < static_cast<long>(m.size())) {
    bool up = m[static_cast<size_t>(keep)] >= '5';
    m.resize(static_cast<size_t>(keep));
    if (up) {
      long i = keep - 1;
      while (i >= 0 && m[static_cast<size_t>(i)] == '9') m[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++m[static_cast<size_t>(i)];
      } else {
        m.insert(m.begin(), '1');
        ++point;
      }
    }
  }
  if (point > 0) {
    size_t p = static_cast<size_t>(point);
    r.ip = m.substr(0, std::min(p, m.size()));
    r.ip.append(p - r.ip.size(), '0');
    size_t nz = r.ip.find_first_not_of('0');
    r.ip = nz == std::string::npos ? "0" : r.ip.substr(nz);
  }
  size_t fl = dec > 0 ? static_cast<size_t>(dec) : 0;
  r.fp.assign(fl, '0');
  for (size_t k = 0; k < fl; ++k) {
    long idx = point + static_cast<long>(k);
    if (idx >= 0 && idx < static_cast<long>(m.size())) r.fp[k] = m[static_cast<size_t>(idx)];
    else if (idx >= static_cast<long>(m.size())) break;
  }
  bool nonzero = r.ip != "0" || r.fp.find_first_not_of('0') != std::string::npos;
  r.neg = neg && nonzero;
  return r;
}

Decimal int_decimal(int64_t i, int dec) {
  Decimal r;
  std::string s = std::to_string(i);
  r.neg = s[0] == '-';
  r.ip = r.neg ? s.substr(1) : s;
  r.fp.assign(dec > 0 ? static_cast<size_t>(dec) : 0, '0');
  return r;
}

Decimal value_decimal(const Value& n, int dec) {
  if (n.is_int()) return int_decimal(n.as_int(), dec);
  return to_decimal(n.as_num(), dec);
}

std::string plain(const Decimal& d) {
  std::string s;
  s.reserve(d.ip.size() + d.fp.size() + 2);
  if (d.neg) s += '-';
  s += d.ip;
  if (!d.fp.empty()) {
    s += '.';
    s += d.fp;
  }
  return s;
}

// The decimals a number shows with: its own, or SET DECIMALS for computed
// floats under SET FIXED.
int shown_decimals(const Value& n) {
  if (!n.is_int() && n.width() == 0 && setting_on(set_id::fixed)) return std::max(0, setting_int(set_id::decimals));
  return n.decimals();
}

// The default width for a text of sign and digits: the integer part takes at
// least ten columns.
int width_for(size_t int_len, int dec) {
  size_t w = std::max<size_t>(10, int_len) + (dec > 0 ? static_cast<size_t>(dec) + 1 : 0);
  return static_cast<int>(std::min(w, kMaxStringSize));
}

int clamp_count(long long n) {
  if (n < 0) return 0;
  return static_cast<int>(std::min<long long>(n, static_cast<long long>(kMaxStringSize)));
}

// ---- dates ----

struct FormatField {
  char letter;  // 'd', 'm', 'y' or 0 for a literal character
  int run;      // letters in the run
  char literal;
};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<FormatField> date_fields() {
  std::string fmt = setting_str(set_id::date_format);
  std::vector<FormatField> out;
  bool has[3] = {false, false, false};
  for (size_t i = 0; i < fmt.size();) {
    char l = lower_ascii(fmt[i]);
    if (l == 'd' || l == 'm' || l == 'y') {
      size_t j = i;
      while (j < fmt.size() && lower_ascii(fmt[j]) == l) ++j;
      out.push_back({l, static_cast<int>(j - i), 0});
      has[l == 'd' ? 0 : l == 'm' ? 1 : 2] = true;
      i = j;
    } else {
      out.push_back({0, 1, fmt[i]});
      ++i;
    }
  }
  if (!has[0] || !has[1] || !has[2]) {
    // A format without all three parts cannot show a date: the default applies.
    return {{'m', 2, 0}, {0, 1, '/'}, {'d', 2, 0}, {0, 1, '/'}, {'y', 2, 0}};
  }
  return out;
}

int field_digits(const FormatField& f, bool century) {
  if (f.letter == 'y') return f.run >= 4 || century ? 4 : 2;
  return 2;
}

void append_num(std::string& out, int v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", digits, v);
  std::string_view s(buf);
  out.append(s.substr(s.size() - static_cast<size_t>(digits)));
}

// ---- pictures ----

struct Picture {
  bool upper = false;   // @!
  bool insert = false;  // @R
  bool zero_blank = false;  // @Z
  bool left = false;    // @B
  bool yes_no = false;  // @Y
  std::string_view tpl;
};

Picture parse_picture(std::string_view pic) {
  Picture p;
  if (!pic.empty() && pic[0] == '@') {
    size_t blank = pic.find(' ');
    std::string_view fns = pic.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    for (char c : fns) {
      switch (upper_ascii(c)) {
        case '!': p.upper = true; break;
        case 'R': p.insert = true; break;
        case 'Z': p.zero_blank = true; break;
        case 'B': p.left = true; break;
        case 'Y': p.yes_no = true; break;
        default: break;
      }
    }
    p.tpl = blank == std::string_view::npos ? std::string_view() : pic.substr(blank + 1);
  } else {
    p.tpl = pic;
  }
  return p;
}

bool digit_slot(char c) { return c == '9' || c == '#'; }

std::string left_justify(const std::string& s) {
  size_t nz = s.find_first_not_of(' ');
  if (nz == std::string::npos) return s;
  return s.substr(nz) + std::string(nz, ' ');
}

std::string number_picture(const Value& n, const Picture& p) {
  std::string_view tpl = p.tpl;
  size_t point = tpl.find('.');
  size_t int_end = point == std::string_view::npos ? tpl.size() : point;
  size_t int_slots = 0, dec_slots = 0;
  for (size_t i = 0; i < tpl.size(); ++i) {
    if (digit_slot(tpl[i])) ++(i < int_end ? int_slots : dec_slots);
  }
  if (int_slots + dec_slots == 0) {
    std::string s = number_text(n);
    return p.left ? left_justify(s) : s;
  }
  if (p.zero_blank && n.as_num() == 0) return std::string(tpl.size(), ' ');
  Decimal d = value_decimal(n, static_cast<int>(dec_slots));
  std::string ip = d.ip;
  if (ip == "0" && int_slots == 0) ip.clear();
  std::string out(tpl);
  if (!d.finite || ip.size() + (d.neg ? 1 : 0) > int_slots) {
    for (char& c : out) {
      if (digit_slot(c) || c == ',') c = '*';
    }
    return out;
  }
  size_t k = ip.size();
  bool minus = d.neg;
  for (size_t i = int_end; i-- > 0;) {
    char t = tpl[i];
    if (digit_slot(t) || t == ',') {
      if (k > 0) {
        out[i] = digit_slot(t) ? ip[--k] : ',';
      } else if (minus) {
        out[i] = '-';
        minus = false;
      } else {
        out[i] = ' ';
      }
    }
  }
  size_t f = 0;
  for (size_t i = int_end + 1; i < tpl.size(); ++i) {
    if (digit_slot(tpl[i])) out[i] = d.fp[f++];
  }
  return p.left ? left_justify(out) : out;
}

bool char_slot(char c) {
  switch (upper_ascii(c)) {
    case 'A': case 'N': case 'X': case 'L': case 'Y': case '9': case '#': case '!': return true;
    default: return false;
  }
}

std::string char_picture(const std::string& s, const Picture& p) {
  if (p.tpl.empty()) {
    if (!p.upper) return s;
    std::string r = s;
    for (char& c : r) c = upper_ascii(c);
    return r;
  }
  std::string out;
  out.reserve(p.tpl.size());
  size_t k = 0;
  for (char t : p.tpl) {
    if (char_slot(t)) {
      if (k < s.size()) {
        char c = s[k++];
        out += t == '!' || p.upper ? upper_ascii(c) : c;
      } else {
        out += ' ';
      }
    } else {
      out += t;
      // Without @R a literal stands in place of the character under it.
      if (!p.insert && k < s.size()) ++k;
    }
  }
  return out;
}

}  // namespace

double round_number(double d, int decimals) {
  if (!std::isfinite(d) || d == 0) return d;
  decimals = std::clamp(decimals, -400, 400);
  Decimal r = to_decimal(d, decimals);
  std::string s = plain(r);
  double out = 0;
  std::from_chars(s.data(), s.data() + s.size(), out);
  return out;
}

std::string decimal_text(double d, int decimals) {
  if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : d < 0 ? "-Inf" : "Inf";
  return plain(to_decimal(d, std::max(0, decimals)));
}

std::string number_text(const Value& n_in, int width, int decimals) {
  Value n = n_in.deref();
  if (!n.is_num()) return "";
  int dec = clamp_count(decimals >= 0 ? decimals : shown_decimals(n));
  int w = width > 0 ? clamp_count(width) : n.width();
  // Text is at least "0.", then the decimals: no need to make digits that cannot fit.
  if (w > 0 && dec > 0 && static_cast<long long>(dec) + 2 > w) return std::string(static_cast<size_t>(w), '*');
  Decimal d = value_decimal(n, dec);
  if (!d.finite) return std::string(static_cast<size_t>(w > 0 ? w : width_for(1, dec)), '*');
  std::string text = plain(d);
  if (w == 0) w = width_for(d.ip.size() + (d.neg ? 1 : 0), dec);
  if (text.size() > static_cast<size_t>(w)) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

int default_width(const Value& n_in) {
  Value n = n_in.deref();
  if (!n.is_num()) return 0;
  if (n.width() > 0) return n.width();
  int dec = shown_decimals(n);
  Decimal d = value_decimal(n, dec);
  if (!d.finite) return width_for(1, dec);
  return width_for(d.ip.size() + (d.neg ? 1 : 0), dec);
}

std::string date_text(Date d) {
  std::vector<FormatField> fields = date_fields();
  bool century = setting_on(set_id::century);
  int y = 0, m = 0, dd = 0;
  d.to_ymd(y, m, dd);
  std::string out;
  for (const FormatField& f : fields) {
    if (!f.letter) {
      out += f.literal;
      continue;
    }
    int digits = field_digits(f, century);
    if (d.empty()) {
      out.append(static_cast<size_t>(digits), ' ');
    } else {
      int v = f.letter == 'd' ? dd : f.letter == 'm' ? m : (digits == 2 ? y % 100 : y);
      append_num(out, v, digits);
    }
  }
  return out;
}

Date parse_date(const std::string& text) {
  std::vector<FormatField> fields = date_fields();
  bool century = setting_on(set_id::century);
  int y = -1, m = -1, d = -1, year_digits = 0;
  size_t pos = 0;
  for (size_t fi = 0; fi < fields.size(); ++fi) {
    const FormatField& f = fields[fi];
    if (!f.letter) continue;
    while (pos < text.size() && (text[pos] < '0' || text[pos] > '9')) ++pos;
    // A field run straight into the next one ("yyyymmdd") takes only its own
    // digits; one followed by a separator may be written shorter or, for the
    // year, with the century.
    bool packed = fi + 1 < fields.size() && fields[fi + 1].letter;
    int max_digits = f.letter == 'y' ? (packed ? field_digits(f, century) : 4) : 2;
    int v = 0, got = 0;
    while (got < max_digits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      v = v * 10 + (text[pos++] - '0');
      ++got;
    }
    if (got == 0) return Date{};
    if (f.letter == 'd') {
      d = v;
    } else if (f.letter == 'm') {
      m = v;
    } else {
      y = v;
      year_digits = got;
    }
  }
  if (y < 0 || m < 0 || d < 0) return Date{};
  if (year_digits <= 2) {
    // Two-digit years fall in the window [epoch, epoch + 99].
    int epoch = setting_int(set_id::epoch);
    int year = epoch / 100 * 100 + y;
    if (year < epoch) year += 100;
    y = year;
  }
  return Date::from_ymd(y, m, d);
}

std::string date_key(Date d) {
  if (d.empty()) return std::string(8, ' ');
  int y = 0, m = 0, dd = 0;
  d.to_ymd(y, m, dd);
  std::string out;
  append_num(out, y, 4);
  append_num(out, m, 2);
  append_num(out, dd, 2);
  return out;
}

Date parse_date_key(const std::string& text) {
  if (text.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int len[3] = {4, 2, 2};
  size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < len[part]; ++i, ++pos) {
      char c = text[pos];
      if (c < '0' || c > '9') return Date{};
      v[part] = v[part] * 10 + (c - '0');
    }
  }
  return Date::from_ymd(v[0], v[1], v[2]);
}

std::string transform_text(const Value& v_in, std::string_view picture) {
  Value v = v_in.deref();
  Picture p = parse_picture(picture);
  switch (v.type()) {
    case Type::Char: return char_picture(v.as_str(), p);
    case Type::Number: {
      if (p.tpl.empty()) {
        std::string s = number_text(v);
        if (p.zero_blank && v.as_num() == 0) return std::string(s.size(), ' ');
        return p.left ? left_justify(s) : s;
      }
      return number_picture(v, p);
    }
    case Type::Date: return date_text(v.as_date());
    case Type::Logical: {
      bool yn = p.yes_no || (!p.tpl.empty() && upper_ascii(p.tpl[0]) == 'Y');
      return v.as_log() ? (yn ? "Y" : "T") : (yn ? "N" : "F");
    }
    default: return "";
  }
}

std::string display_text(const Value& v_in) {
  Value v = v_in.deref();
  switch (v.type()) {
    case Type::Nil: return "NIL";
    case Type::Char: return v.as_str();
    case Type::Number: return number_text(v);
    case Type::Logical: return v.as_log() ? ".T." : ".F.";
    case Type::Date: return date_text(v.as_date());
    case Type::Array: return "{...}";
    case Type::Block: return "{||...}";
    case Type::Object: return "{...}";
    case Type::Ref: return "NIL";
  }
  return "";
}

std::string brief_text(const Value& v) {
  std::string t = display_text(v);
  if (v.is_str()) return t;
  const size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b);
}

}  // namespace cvn
