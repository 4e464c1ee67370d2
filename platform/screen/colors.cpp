// Colour strings and attributes, and the current colours kept in setting 15.
#include "platform/screen/colors.h"

#include <mutex>

#include "platform/runtime/settings.h"

namespace cvn::screen {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Half {
  int color = 0;  // 0..15
  bool plus = false, star = false, inverse = false, underline = false, hidden = false;
};

// One side of "fg/bg": letters or a number, with the marks + and *.
std::optional<Half> parse_half(std::string_view s) {
  Half h;
  bool letters = false, digits = false;
  int number = 0;
  for (char ch : s) {
    switch (ch) {
      case ' ': case '\t': break;
      case '+': h.plus = true; break;
      case '*': h.star = true; break;
      case 'N': case 'n': letters = true; break;
      case 'B': case 'b': letters = true; h.color |= 1; break;
      case 'G': case 'g': letters = true; h.color |= 2; break;
      case 'R': case 'r': letters = true; h.color |= 4; break;
      case 'W': case 'w': letters = true; h.color |= 7; break;
      case 'I': case 'i': letters = true; h.inverse = true; break;
      case 'U': case 'u': letters = true; h.underline = true; break;
      case 'X': case 'x': letters = true; h.hidden = true; break;
      default:
        if (ch < '0' || ch > '9') return std::nullopt;
        digits = true;
        number = number * 10 + (ch - '0');
        if (number > 15) return std::nullopt;
    }
  }
  if (letters && digits) return std::nullopt;
  if (digits) h.color = number;
  return h;
}

const char* const kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// The resolved colours of a setting text: blank means the default.
std::optional<ColorSet> resolve(std::string_view text, const ColorSet& base) {
  if (trim(text).empty()) return default_colors();
  return parse_colors(text, base);
}

struct Cache {
  std::mutex mutex;
  bool valid = false;
  std::string text;  // the setting text `colors` was made from
  ColorSet colors;
};

Cache& cache() {
  static auto* c = new Cache;  // never destroyed: a timer thread may still draw at exit
  return *c;
}

// Runs fn on the colours of the current setting text, parsing only when it changed.
template <class Fn>
auto with_current(Fn fn) {
  std::string text = setting_str(set_id::color);
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (!c.valid || c.text != text) {
    // The observer keeps the text valid; should it not be (no observer yet), keep
    // the colours last in force rather than guessing.
    if (auto p = resolve(text, default_colors())) c.colors = std::move(*p);
    else if (!c.valid) c.colors = default_colors();
    c.text = std::move(text);
    c.valid = true;
  }
  return fn(c.colors);
}

}  // namespace

std::string ColorSet::text() const {
  std::string t;
  for (int i = 0; i < kColorParts; ++i) {
    if (i > 0) t += ',';
    t += parts[i];
  }
  return t;
}

ColorSet default_colors() {
  ColorSet s;
  s.parts = {"W/N", "N/W", "N", "N", "N/W"};
  s.attrs = {0x07, 0x70, 0x00, 0x00, 0x70};
  return s;
}

std::optional<uint8_t> parse_color_pair(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  size_t slash = text.find('/');
  std::string_view fg_text = text.substr(0, slash);
  std::string_view bg_text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  if (bg_text.find('/') != std::string_view::npos) return std::nullopt;
  auto fg = parse_half(fg_text);
  auto bg = parse_half(bg_text);
  if (!fg || !bg) return std::nullopt;
  int f = fg->color | (fg->plus ? attr_bit::bright : 0);
  int b = bg->color | (bg->plus ? attr_bit::bright : 0);
  if (fg->inverse || bg->inverse) { f = 0; b = 7; }
  if (fg->underline || bg->underline) f = 1 | (f & attr_bit::bright);
  if (fg->hidden || bg->hidden) f = b & 7;
  if (fg->star || bg->star) b |= attr_bit::bright;  // the background's top bit is blink
  return static_cast<uint8_t>((f & 0x0F) | ((b & 0x0F) << 4));
}

std::optional<ColorSet> parse_colors(std::string_view text, const ColorSet& base) {
  ColorSet out = base;
  for (int i = 0; i < kColorParts; ++i) {
    size_t comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    if (!part.empty()) {
      auto a = parse_color_pair(part);
      if (!a) return std::nullopt;
      out.parts[i] = std::string(part);
      out.attrs[i] = *a;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::string attr_text(uint8_t attr) {
  std::string t = kLetters[attr & 7];
  if (attr & attr_bit::bright) t += '+';
  if (attr & attr_bit::blink) t += '*';
  t += '/';
  t += kLetters[(attr >> 4) & 7];
  return t;
}

ColorSet current_colors() {
  return with_current([](const ColorSet& s) { return s; });
}

uint8_t color_attr(ColorPart part) {
  return with_current([part](const ColorSet& s) { return s.attr(part); });
}

bool set_colors(std::string_view text) {
  auto next = resolve(text, current_colors());
  if (!next) return false;
  set_setting(set_id::color, Value::str(next->text()));
  return true;
}

uint8_t color_argument(const Value& v, uint8_t fallback) {
  if (v.is_str()) {
    std::string_view s = v.as_str();
    auto a = parse_color_pair(s.substr(0, s.find(',')));
    return a ? *a : fallback;
  }
  if (v.is_num()) {
    int64_t n = v.as_int();
    return n >= 0 && n <= 255 ? static_cast<uint8_t>(n) : fallback;
  }
  return fallback;
}

void install_color_setting() {
  static std::once_flag once;
  std::call_once(once, [] {
    observe_setting(set_id::color, [](int, const Value& old, bool) {
      std::string text = setting_str(set_id::color);
      auto base = resolve(old.as_str(), default_colors());
      auto next = resolve(text, base ? *base : default_colors());
      // Writing the setting again calls this observer once more, with a text
      // that is already complete: that call changes nothing.
      if (!next) set_setting(set_id::color, Value::str(base ? base->text() : default_colors().text()));
      else if (next->text() != text) set_setting(set_id::color, Value::str(next->text()));
    });
  });
}

}  // namespace cvn::screen
