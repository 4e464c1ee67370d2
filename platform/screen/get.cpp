// The Get class: the edit buffer of one variable, its picture, cursor moves,
// typing and deleting, and drawing on the text screen.
#include "platform/screen/get.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "platform/screen/colors.h"
#include "platform/screen/names.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

Value& S(const Value& self, Symbol member) { return slot(self, member); }
bool flag(const Value& self, Symbol member) { return S(self, member).as_log(); }
int num(const Value& self, Symbol member) {
  const Value& v = S(self, member);
  return v.is_num() ? static_cast<int>(v.as_int()) : 0;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The picture split into its "@" functions (upper case) and its template.
struct Picture {
  std::string funcs;
  std::string tmpl;
  bool has(char f) const { return funcs.find(f) != std::string::npos; }
};

Picture parse_picture(const Value& v) {
  Picture p;
  if (!v.is_str()) return p;
  const std::string& s = v.as_str();
  if (!s.empty() && s[0] == '@') {
    size_t end = s.find(' ');
    std::string f = s.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    for (char c : f) p.funcs += upper(c);
    if (end != std::string::npos) p.tmpl = s.substr(end + 1);
  } else {
    p.tmpl = s;
  }
  return p;
}

// How one value type is laid out in the buffer: the template of every position
// and which positions take typed characters.
struct Layout {
  char type = 'U';
  Picture pic;
  std::string tmpl;         // one template character per buffer position
  std::vector<bool> edit;   // editable positions
  int dec_pos = 0;          // 1-based position of the decimal point (numbers), 0 when none
  int width = 0;            // number display width
  int decimals = 0;

  int first() const {
    for (size_t i = 0; i < edit.size(); ++i) if (edit[i]) return static_cast<int>(i) + 1;
    return 0;
  }
  int last() const {
    for (size_t i = edit.size(); i > 0; --i) if (edit[i - 1]) return static_cast<int>(i);
    return 0;
  }
  bool editable(int pos) const { return pos >= 1 && pos <= static_cast<int>(edit.size()) && edit[pos - 1]; }
  int next(int pos) const {  // the editable position after pos, 0 when none
    for (int p = pos + 1; p <= static_cast<int>(edit.size()); ++p) if (edit[p - 1]) return p;
    return 0;
  }
  int prev(int pos) const {
    for (int p = pos - 1; p >= 1; --p) if (edit[p - 1]) return p;
    return 0;
  }
};

bool template_char(char t, char type) {
  t = upper(t);
  switch (type) {
    case 'N': return t == '9' || t == '#';
    case 'D': return t == '9';
    case 'L': return t == 'L' || t == 'Y';
    default: return std::string_view("9#XANLY!").find(t) != std::string_view::npos;
  }
}

std::string date_template() {
  std::string t = date_text(Date::from_ymd(2000, 1, 1));
  for (char& c : t) c = std::isdigit(static_cast<unsigned char>(c)) ? '9' : c;
  return t;
}

int number_width(const Value& v) { return v.width() > 0 ? v.width() : default_width(v); }

Layout layout_for(const Value& value, const Value& picture, size_t char_len) {
  Layout l;
  l.type = value.letter();
  l.pic = parse_picture(picture);
  const std::string& t = l.pic.tmpl;
  switch (l.type) {
    case 'C':
      if (t.empty()) {
        l.tmpl.assign(char_len, l.pic.has('!') ? '!' : 'X');
      } else if (l.pic.has('R')) {
        l.tmpl = t;
      } else {
        l.tmpl = t;  // without R the template's literals overwrite the value's characters
      }
      break;
    case 'N': {
      if (!t.empty()) {
        l.tmpl = t;
      } else {
        int w = number_width(value), d = value.decimals();
        if (d > 0 && d < w) l.tmpl = std::string(w - d - 1, '9') + "." + std::string(d, '9');
        else l.tmpl.assign(std::max(w, 1), '9');
      }
      size_t dot = l.tmpl.find('.');
      l.dec_pos = dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
      l.width = static_cast<int>(l.tmpl.size());
      l.decimals = 0;
      if (l.dec_pos)
        for (size_t i = dot + 1; i < l.tmpl.size(); ++i) l.decimals += template_char(l.tmpl[i], 'N');
      break;
    }
    case 'D': l.tmpl = date_template(); break;
    case 'L': l.tmpl = (l.pic.has('Y') || (!t.empty() && upper(t[0]) == 'Y')) ? "Y" : "L"; break;
    default: break;
  }
  l.edit.resize(l.tmpl.size());
  for (size_t i = 0; i < l.tmpl.size(); ++i) l.edit[i] = template_char(l.tmpl[i], l.type);
  return l;
}

// The number in the positions of a numeric template; all asterisks when it does not fit.
std::string number_buffer(const Layout& l, double d, bool blank_zero) {
  std::string buf = l.tmpl;
  if (blank_zero && d == 0) {
    for (size_t i = 0; i < buf.size(); ++i) if (l.edit[i] || buf[i] == '.' || buf[i] == ',') buf[i] = ' ';
    return buf;
  }
  std::string text = decimal_text(std::fabs(d), l.decimals);
  if (round_number(d, l.decimals) == 0) text = decimal_text(0, l.decimals);
  bool neg = d < 0 && round_number(d, l.decimals) != 0;
  size_t dot = text.find('.');
  std::string ip = text.substr(0, dot), fp = dot == std::string::npos ? "" : text.substr(dot + 1);
  int int_end = l.dec_pos ? l.dec_pos - 1 : static_cast<int>(buf.size());
  // fraction: left to right
  size_t k = 0;
  for (size_t i = static_cast<size_t>(int_end) + (l.dec_pos ? 1 : 0); i < buf.size(); ++i)
    if (l.edit[i]) buf[i] = k < fp.size() ? fp[k++] : '0';
  // integer part: right to left, then the sign
  std::string digits = (ip == "0" && l.decimals > 0) ? "0" : ip;
  int di = static_cast<int>(digits.size()) - 1;
  bool sign_done = !neg;
  bool overflow = false;
  for (int i = int_end - 1; i >= 0; --i) {
    if (l.edit[i]) {
      if (di >= 0) buf[i] = digits[di--];
      else if (!sign_done) { buf[i] = '-'; sign_done = true; }
      else buf[i] = ' ';
    } else if (buf[i] == ',') {
      buf[i] = di >= 0 ? ',' : ' ';
    }
  }
  if (di >= 0 || !sign_done) overflow = true;
  if (overflow)
    for (size_t i = 0; i < buf.size(); ++i) if (l.edit[i]) buf[i] = '*';
  return buf;
}

// The edit buffer of a value: what typing works on.
std::string make_buffer(const Layout& l, const Value& v) {
  switch (l.type) {
    case 'C': {
      const std::string& s = v.as_str();
      std::string buf;
      if (l.pic.tmpl.empty()) {
        buf = s;
      } else if (l.pic.has('R')) {
        size_t k = 0;
        for (size_t i = 0; i < l.tmpl.size(); ++i) buf += l.edit[i] ? (k < s.size() ? s[k++] : ' ') : l.tmpl[i];
      } else {
        for (size_t i = 0; i < l.tmpl.size(); ++i) buf += l.edit[i] ? (i < s.size() ? s[i] : ' ') : l.tmpl[i];
      }
      for (size_t i = 0; i < buf.size(); ++i)
        if (l.edit[i] && (l.pic.has('!') || l.tmpl[i] == '!')) buf[i] = upper(buf[i]);
      return buf;
    }
    case 'N': return number_buffer(l, v.as_num(), l.pic.has('Z'));
    case 'D': return date_text(v.as_date());
    case 'L': return l.tmpl == "Y" ? (v.as_log() ? "Y" : "N") : (v.as_log() ? "T" : "F");
    default: return "";
  }
}

// What the Get shows without the focus.
std::string display_form(const Layout& l, const Value& v) {
  std::string buf = make_buffer(l, v);
  if (l.type == 'N' && l.pic.has('B')) {
    size_t b = buf.find_first_not_of(' ');
    if (b != std::string::npos) buf = buf.substr(b) + std::string(b, ' ');
  }
  return buf;
}

// The buffer turned back into a value of the Get's type.
Value unformat(const Layout& l, const std::string& buf, const Value& original) {
  switch (l.type) {
    case 'C': {
      std::string s;
      if (l.pic.has('R')) {
        for (size_t i = 0; i < buf.size() && i < l.edit.size(); ++i) if (l.edit[i]) s += buf[i];
      } else {
        s = buf;
      }
      size_t n = original.as_str().size();
      if (s.size() < n) s.append(n - s.size(), ' ');
      else if (s.size() > n) s.resize(n);
      return Value::str(std::move(s));
    }
    case 'N': {
      bool neg = buf.find('-') != std::string::npos;
      double ip = 0, fp = 0, scale = 1;
      int int_end = l.dec_pos ? l.dec_pos - 1 : static_cast<int>(buf.size());
      for (int i = 0; i < static_cast<int>(buf.size()); ++i) {
        char c = buf[i];
        if (!std::isdigit(static_cast<unsigned char>(c)) || !l.editable(i + 1)) continue;
        if (i < int_end) ip = ip * 10 + (c - '0');
        else { scale /= 10; fp += (c - '0') * scale; }
      }
      double d = ip + fp;
      if (neg) d = -d;
      int w = original.is_num() ? number_width(original) : l.width;
      if (l.decimals == 0 && std::fabs(d) < 9e15) return Value::integer(static_cast<int64_t>(d), w);
      return Value::number_fmt(round_number(d, l.decimals), w, l.decimals);
    }
    case 'D': return Value::date(parse_date(buf));
    case 'L': return Value::logical(!buf.empty() && std::string_view("TY").find(upper(buf[0])) != std::string_view::npos);
    default: return original;
  }
}

// The character a template position accepts for a typed one, or 0 when it refuses it.
char accept(const Layout& l, int pos, char c) {
  char t = upper(l.tmpl[pos - 1]);
  unsigned char u = static_cast<unsigned char>(c);
  bool digit = std::isdigit(u);
  switch (l.type) {
    case 'N':
      if (digit || c == '-' || (t == '#' && (c == ' ' || c == '+'))) return c == '+' ? ' ' : c;
      return 0;
    case 'D': return digit ? c : 0;
    case 'L': {
      char cu = upper(c);
      if (t == 'Y') return (cu == 'Y' || cu == 'N') ? cu : 0;
      return std::string_view("TFYN").find(cu) != std::string_view::npos ? cu : 0;
    }
    default: break;
  }
  char r = 0;
  switch (t) {
    case '9': r = digit || c == '+' || c == '-' ? c : 0; break;
    case '#': r = digit || c == ' ' || c == '+' || c == '-' || c == '.' ? c : 0; break;
    case 'A': r = std::isalpha(u) ? c : 0; break;
    case 'N': r = std::isalnum(u) ? c : 0; break;
    case 'L': r = std::string_view("TFYN").find(upper(c)) != std::string_view::npos ? upper(c) : 0; break;
    case 'Y': r = (upper(c) == 'Y' || upper(c) == 'N') ? upper(c) : 0; break;
    case '!': r = upper(c); break;
    default: r = c; break;
  }
  if (r && l.pic.has('!')) r = upper(r);
  return r;
}

// ---- access to the instance ----------------------------------------------------

Value var_get(const Value& self) {
  Value b = S(self, msg::block);
  if (!b.is_block()) return Value();
  return eval(b, {});
}

Value var_put(const Value& self, const Value& x) {
  Value b = S(self, msg::block);
  if (!b.is_block()) return Value();
  const Value args[] = {x};
  eval(b, args);
  return x;
}

// The layout of the Get: from the value it had at setFocus while it has the focus.
Layout layout_of(const Value& self, const Value& value) {
  size_t len = value.is_str() ? value.as_str().size() : 0;
  return layout_for(value, S(self, msg::picture), len);
}

Layout focus_layout(const Value& self) { return layout_of(self, S(self, msg::original)); }

std::string buffer_of(const Value& self) { return S(self, msg::buffer).as_str(); }

void set_buffer(const Value& self, std::string buf) {
  if (buf != buffer_of(self)) S(self, msg::changed) = Value::logical(true);
  S(self, msg::buffer) = Value::str(std::move(buf));
}

// ---- methods -------------------------------------------------------------------

Value m_init(Call& c) {
  const Value& self = c.self();
  Value row = c.arg(1), col = c.arg(2), block = c.arg(3), name = c.arg(4), pic = c.arg(5), color = c.arg(6);
  bool bad = !(row.is_nil() || row.is_num()) || !(col.is_nil() || col.is_num()) ||
             !(block.is_nil() || block.is_block()) || !(name.is_nil() || name.is_str()) ||
             !(pic.is_nil() || pic.is_str()) || !(color.is_nil() || color.is_str());
  if (bad) raise_args_of("GET:INIT", c);
  S(self, msg::row) = row.is_num() ? row : Value::integer(text_screen().row());
  S(self, msg::col) = col.is_num() ? col : Value::integer(text_screen().col());
  S(self, msg::block) = block.is_block() ? block : Value();
  S(self, msg::name) = name.is_str() ? name : Value();
  S(self, msg::picture) = pic.is_str() ? pic : Value();
  ColorSet cs = current_colors();
  S(self, msg::colorSpec) = color.is_str() ? color
      : Value::str(cs.parts[static_cast<int>(ColorPart::standard)] + "," +
                   cs.parts[static_cast<int>(ColorPart::enhanced)]);
  S(self, msg::exitState) = Value::integer(0);
  for (const Name* m : {&msg::hasFocus, &msg::changed, &msg::clear, &msg::minus, &msg::rejected, &msg::typeOut})
    S(self, *m) = Value::logical(false);
  S(self, msg::pos) = Value::integer(0);
  S(self, msg::decPos) = Value::integer(0);
  Value v = var_get(self);
  S(self, msg::type) = Value::str(std::string(1, v.letter()));
  S(self, msg::buffer) = Value::str(display_form(layout_of(self, v), v));
  return self;
}

Value m_display(Call& c) {
  const Value& self = c.self();
  bool focus = flag(self, msg::hasFocus);
  std::string text;
  if (focus) {
    text = buffer_of(self);
  } else {
    Value v = var_get(self);
    text = display_form(layout_of(self, v), v);
  }
  ColorSet base = current_colors();
  std::string colors = S(self, msg::colorSpec).as_str();
  // The Get's two pairs: without and with the focus.
  std::string unsel = colors.substr(0, colors.find(',')), sel;
  size_t comma = colors.find(',');
  if (comma != std::string::npos) sel = colors.substr(comma + 1, colors.find(',', comma + 1) - comma - 1);
  auto pair_attr = [](const std::string& p, uint8_t fallback) {
    auto a = parse_color_pair(p);
    return a ? *a : fallback;
  };
  uint8_t attr = focus ? pair_attr(sel, base.attr(ColorPart::enhanced)) : pair_attr(unsel, base.attr(ColorPart::standard));
  int row = num(self, msg::row), col = num(self, msg::col);
  TextScreen& ts = text_screen();
  auto lock = ts.lock();
  ts.write(row, col, text, attr);
  if (focus) ts.set_pos(row, col + std::max(num(self, msg::pos), 1) - 1);
  return self;
}

void redisplay(const Value& self) {
  Call c({}, &self);
  m_display(c);
}

Value m_set_focus(Call& c) {
  const Value& self = c.self();
  if (flag(self, msg::hasFocus)) return self;
  Value v = var_get(self);
  S(self, msg::original) = v;
  S(self, msg::type) = Value::str(std::string(1, v.letter()));
  Layout l = focus_layout(self);
  S(self, msg::hasFocus) = Value::logical(true);
  S(self, msg::buffer) = Value::str(make_buffer(l, v));
  S(self, msg::pos) = Value::integer(l.first());
  S(self, msg::decPos) = Value::integer(l.dec_pos);
  S(self, msg::changed) = Value::logical(false);
  S(self, msg::clear) = Value::logical(l.type == 'N' || l.pic.has('K'));
  S(self, msg::minus) = Value::logical(l.type == 'N' && v.as_num() < 0);
  S(self, msg::rejected) = Value::logical(false);
  S(self, msg::typeOut) = Value::logical(l.first() == 0);
  redisplay(self);
  return self;
}

Value m_kill_focus(Call& c) {
  const Value& self = c.self();
  S(self, msg::hasFocus) = Value::logical(false);
  S(self, msg::pos) = Value::integer(0);
  S(self, msg::clear) = Value::logical(false);
  S(self, msg::typeOut) = Value::logical(false);
  Value v = var_get(self);
  S(self, msg::buffer) = Value::str(display_form(layout_of(self, v), v));
  redisplay(self);
  return self;
}

Value m_var_get(Call& c) { return var_get(c.self()); }
Value m_var_put(Call& c) { return var_put(c.self(), c.arg(1)); }

Value m_assign(Call& c) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  var_put(self, unformat(l, buffer_of(self), S(self, msg::original)));
  return self;
}

// Buffer from the variable; the cursor to the first position.
Value m_reset(Call& c) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  S(self, msg::buffer) = Value::str(make_buffer(l, var_get(self)));
  S(self, msg::pos) = Value::integer(l.first());
  S(self, msg::rejected) = Value::logical(false);
  S(self, msg::typeOut) = Value::logical(l.first() == 0);
  redisplay(self);
  return self;
}

Value m_update_buffer(Call& c) {
  const Value& self = c.self();
  if (flag(self, msg::hasFocus)) {
    Layout l = focus_layout(self);
    S(self, msg::buffer) = Value::str(make_buffer(l, var_get(self)));
  }
  redisplay(self);
  return self;
}

// Drops the edit: the buffer shows the value the Get had when it took the focus.
Value m_undo(Call& c) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  S(self, msg::buffer) = Value::str(make_buffer(l, S(self, msg::original)));
  S(self, msg::pos) = Value::integer(l.first());
  S(self, msg::changed) = Value::logical(false);
  S(self, msg::typeOut) = Value::logical(l.first() == 0);
  redisplay(self);
  return self;
}

// Cursor moves share this frame: they need the focus and end with a redraw.
template <class F>
Value move(Call& c, F f) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  int pos = num(self, msg::pos);
  int np = f(l, buffer_of(self), pos);
  if (np > 0) S(self, msg::pos) = Value::integer(np);
  S(self, msg::typeOut) = Value::logical(false);
  S(self, msg::clear) = Value::logical(false);
  redisplay(self);
  return self;
}

bool blank(const std::string& b, int pos) { return pos < 1 || pos > static_cast<int>(b.size()) || b[pos - 1] == ' '; }

int word_right_pos(const Layout& l, const std::string& b, int pos) {
  int p = pos;
  while (l.next(p) && !blank(b, p)) p = l.next(p);
  while (l.next(p) && blank(b, p)) p = l.next(p);
  return (p == pos || blank(b, p)) ? pos : p;
}

int word_left_pos(const Layout& l, const std::string& b, int pos) {
  int p = l.prev(pos);
  if (!p) return pos;
  while (l.prev(p) && blank(b, p)) p = l.prev(p);
  while (l.prev(p) && !blank(b, l.prev(p))) p = l.prev(p);
  return p;
}

Value m_right(Call& c) { return move(c, [](const Layout& l, const std::string&, int p) { return l.next(p); }); }
Value m_left(Call& c) { return move(c, [](const Layout& l, const std::string&, int p) { return l.prev(p); }); }
Value m_home(Call& c) { return move(c, [](const Layout& l, const std::string&, int) { return l.first(); }); }
Value m_end(Call& c) {
  return move(c, [](const Layout& l, const std::string& b, int) {
    int last_char = 0;
    for (int p = l.first(); p; p = l.next(p)) if (!blank(b, p)) last_char = p;
    if (!last_char) return l.first();
    return l.next(last_char) ? l.next(last_char) : last_char;
  });
}
Value m_word_right(Call& c) { return move(c, word_right_pos); }
Value m_word_left(Call& c) { return move(c, word_left_pos); }

// Removes `n` characters at pos from the editable positions, closing up from the right.
void delete_at(const Layout& l, std::string& b, int pos, int n) {
  std::vector<int> ps;
  for (int p = pos; p; p = l.next(p)) ps.push_back(p);
  for (size_t i = 0; i < ps.size(); ++i) {
    size_t from = i + static_cast<size_t>(n);
    b[ps[i] - 1] = from < ps.size() ? b[ps[from] - 1] : ' ';
  }
}

// Editing frame: needs the focus and an editable cursor position.
template <class F>
Value edit(Call& c, F f) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  std::string b = buffer_of(self);
  int pos = num(self, msg::pos);
  if (!l.editable(pos)) return self;
  int np = f(l, b, pos);
  set_buffer(self, std::move(b));
  S(self, msg::pos) = Value::integer(np);
  S(self, msg::typeOut) = Value::logical(false);
  S(self, msg::clear) = Value::logical(false);
  redisplay(self);
  return self;
}

Value m_delete(Call& c) { return edit(c, [](const Layout& l, std::string& b, int p) { delete_at(l, b, p, 1); return p; }); }
Value m_back_space(Call& c) {
  return edit(c, [](const Layout& l, std::string& b, int p) {
    int q = l.prev(p);
    if (!q) return p;
    delete_at(l, b, q, 1);
    return q;
  });
}
Value m_del_end(Call& c) {
  return edit(c, [](const Layout& l, std::string& b, int p) {
    for (int q = p; q; q = l.next(q)) b[q - 1] = ' ';
    return p;
  });
}
// Counts editable positions from a to b (exclusive).
int span_between(const Layout& l, int a, int b) {
  int n = 0;
  for (int q = a; q && q < b; q = l.next(q)) ++n;
  return n;
}
Value m_del_word_right(Call& c) {
  return edit(c, [](const Layout& l, std::string& b, int p) {
    int q = p;
    while (q && !blank(b, q)) q = l.next(q);
    while (q && blank(b, q)) q = l.next(q);
    int n = q ? span_between(l, p, q) : span_between(l, p, static_cast<int>(b.size()) + 1);
    delete_at(l, b, p, n);
    return p;
  });
}
Value m_del_word_left(Call& c) {
  return edit(c, [](const Layout& l, std::string& b, int p) {
    int q = word_left_pos(l, b, p);
    if (q >= p) return p;
    delete_at(l, b, q, span_between(l, q, p));
    return q;
  });
}

// Typing: `shift` true inserts, false overwrites.
Value type_char(Call& c, bool shift) {
  const Value& self = c.self();
  Value ch = c.arg(1);
  if (!ch.is_str() || ch.as_str().empty()) {
    raise_args_of(shift ? "GET:INSERT" : "GET:OVERSTRIKE", c);
    return self;
  }
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  std::string b = buffer_of(self);
  int pos = num(self, msg::pos);
  if (!l.editable(pos)) {
    S(self, msg::rejected) = Value::logical(true);
    return self;
  }
  char r = accept(l, pos, ch.as_str()[0]);
  if (!r) {
    S(self, msg::rejected) = Value::logical(true);
    return self;
  }
  S(self, msg::rejected) = Value::logical(false);
  if (flag(self, msg::clear) && pos == l.first()) {
    for (int q = l.first(); q; q = l.next(q)) b[q - 1] = ' ';
    if (l.type == 'N' && l.dec_pos) b[l.dec_pos - 1] = '.';
  }
  S(self, msg::clear) = Value::logical(false);
  if (shift) {
    std::vector<int> ps;
    for (int q = pos; q; q = l.next(q)) ps.push_back(q);
    for (size_t i = ps.size(); i > 1; --i) b[ps[i - 1] - 1] = b[ps[i - 2] - 1];
  }
  b[pos - 1] = r;
  set_buffer(self, std::move(b));
  int np = l.next(pos);
  if (np) {
    S(self, msg::pos) = Value::integer(np);
    S(self, msg::typeOut) = Value::logical(false);
  } else {
    S(self, msg::typeOut) = Value::logical(true);
  }
  redisplay(self);
  return self;
}

Value m_insert(Call& c) { return type_char(c, true); }
Value m_overstrike(Call& c) { return type_char(c, false); }

// A numeric Get about to take its decimal point: a fresh edit starts from blank.
Value m_cond_clear(Call& c) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus) || !flag(self, msg::clear)) return self;
  Layout l = focus_layout(self);
  if (num(self, msg::pos) != l.first()) return self;
  std::string b = buffer_of(self);
  for (int q = l.first(); q; q = l.next(q)) b[q - 1] = ' ';
  set_buffer(self, std::move(b));
  S(self, msg::clear) = Value::logical(false);
  redisplay(self);
  return self;
}

// The integer part right-justified before the decimal point; the cursor behind it.
Value m_to_dec_pos(Call& c) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return self;
  Layout l = focus_layout(self);
  if (l.type != 'N') return self;
  std::string b = buffer_of(self);
  int int_end = l.dec_pos ? l.dec_pos - 1 : static_cast<int>(b.size());
  std::string digits;
  bool neg = false;
  for (int i = 0; i < int_end; ++i) {
    if (!l.edit[i]) continue;
    if (std::isdigit(static_cast<unsigned char>(b[i]))) digits += b[i];
    else if (b[i] == '-') neg = true;
  }
  if (neg) digits = "-" + digits;
  int di = static_cast<int>(digits.size()) - 1;
  for (int i = int_end - 1; i >= 0; --i)
    if (l.edit[i]) b[i] = di >= 0 ? digits[di--] : ' ';
  if (l.dec_pos) b[l.dec_pos - 1] = '.';
  set_buffer(self, std::move(b));
  int np = l.dec_pos ? l.next(l.dec_pos) : l.last();
  if (np) S(self, msg::pos) = Value::integer(np);
  S(self, msg::clear) = Value::logical(false);
  redisplay(self);
  return self;
}

Value m_bad_date(Call& c) {
  const Value& self = c.self();
  if (!flag(self, msg::hasFocus)) return Value::logical(false);
  Layout l = focus_layout(self);
  if (l.type != 'D') return Value::logical(false);
  std::string b = buffer_of(self);
  bool all_blank = true;
  for (int q = l.first(); q; q = l.next(q)) all_blank = all_blank && b[q - 1] == ' ';
  return Value::logical(!all_blank && parse_date(b).empty());
}

Value m_width(Call& c) {
  const Value& self = c.self();
  if (flag(self, msg::hasFocus)) return Value::integer(static_cast<int64_t>(buffer_of(self).size()));
  Value v = var_get(self);
  return Value::integer(static_cast<int64_t>(display_form(layout_of(self, v), v).size()));
}

// The buffer position (from 1) under a screen position, 0 outside the Get.
Value m_pos_in_buffer(Call& c) {
  const Value& self = c.self();
  Value r = c.arg(1), cl = c.arg(2);
  if (!r.is_num() || !cl.is_num()) {
    raise_args_of("GET:POSINBUFFER", c);
    return Value::integer(0);
  }
  Call wc({}, &self);
  int64_t w = m_width(wc).as_int();
  int64_t col = num(self, msg::col), off = cl.as_int() - col;
  if (r.as_int() != num(self, msg::row) || off < 0 || off >= w) return Value::integer(0);
  return Value::integer(off + 1);
}

void define_get(ClassBuilder& b) {
  for (const char* m : {"block", "buffer", "cargo", "changed", "clear", "col", "colorSpec", "decPos", "exitState",
                        "hasFocus", "minus", "name", "original", "picture", "pos", "postBlock", "preBlock",
                        "reader", "rejected", "row", "subscript", "type", "typeOut"})
    b.var(m);
  b.method("Init", m_init);
  b.method("assign", m_assign);
  b.method("_assign", m_assign);
  b.method("display", m_display);
  b.method("killFocus", m_kill_focus);
  b.method("reset", m_reset);
  b.method("setFocus", m_set_focus);
  b.method("undo", m_undo);
  b.method("updateBuffer", m_update_buffer);
  b.method("varGet", m_var_get);
  b.method("varPut", m_var_put);
  b.method("_end", m_end);
  b.method("end", m_end);
  b.method("home", m_home);
  b.method("left", m_left);
  b.method("right", m_right);
  b.method("toDecPos", m_to_dec_pos);
  b.method("wordLeft", m_word_left);
  b.method("wordRight", m_word_right);
  b.method("backSpace", m_back_space);
  b.method("delete", m_delete);
  b.method("delEnd", m_del_end);
  b.method("delWordLeft", m_del_word_left);
  b.method("delWordRight", m_del_word_right);
  b.method("insert", m_insert);
  b.method("overstrike", m_overstrike);
  b.method("condClear", m_cond_clear);
  b.method("badDate", m_bad_date);
  b.method("posInBuffer", m_pos_in_buffer);
  b.method("width", m_width);
}

Value fn_get(Call&) { return get_class(); }

Value fn_getnew(Call& c) {
  std::vector<Value> args(c.args().begin(), c.args().end());
  return send(get_class(), msg::New, args);
}

}  // namespace

Value get_class() { return class_function("Get", define_get); }

void register_get_functions() {
  define_builtin("GET", fn_get, 0);
  define_builtin("GETNEW", fn_getnew, 6);
}

}  // namespace cvn::screen
