// The Gra forwarders and the RGB colour helpers.
#include "library/parts/gra.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/frame/exception.h"
#include "library/names.h"
#include "library/parts/win_wrappers.h"
#include "platform/runtime/object.h"

namespace cvn::lib::parts {

namespace {

constexpr double kRgbBase = 16777216;  // 2^24 marks a colour number as RGB

Value number_of(double d) {
  return d == std::trunc(d) && std::fabs(d) < 9e15 ? Value::integer(static_cast<int64_t>(d)) : Value::number(d);
}

// The receiver: the application window's presentation space for NIL.
Value receiver(const Value& ps) { return ps.is_nil() ? send(call("SETAPPWINDOW"), msg::PresSpace) : ps; }

// The arguments after oPS: all `declared - 1` of them, or (a setter) those up to
// the last one the caller passed.
std::vector<Value> forwarded(const Call& c, int declared, bool always) {
  const int n = always ? declared - 1 : std::clamp(c.count() - 1, 0, declared - 1);
  std::vector<Value> args;
  for (int i = 2; i <= n + 1; ++i) args.push_back(c.arg(i));
  return args;
}

Value forward(Call& c, Symbol message, int declared, bool always = false) {
  const std::vector<Value> args = forwarded(c, declared, always);
  return send(receiver(c.arg(1)), message, std::span<const Value>(args));
}

// GraBackground and GraEdge: only a micro presentation space will do.
Value forward_to_micro_ps(Call& c, Symbol message, int declared) {
  const Value ps = c.arg(1);
  if (!ps.is_object() || !send(ps, msg::IsDerivedFrom, call("CVPMICROPS")).as_log()) {
    raise_cvp(msg::raiseParameterType, declared_args(c, declared));
    if (!ps.is_object()) return Value::logical(false);
  }
  const std::vector<Value> args = forwarded(c, declared, true);
  return send(ps, message, std::span<const Value>(args));
}

}  // namespace

Value fn_gra_error(Call& c) { return forward(c, msg::lastError, 1); }
Value fn_gra_set_color(Call& c) { return forward(c, msg::setColor, 3); }
Value fn_gra_set_attr_line(Call& c) { return forward(c, msg::setAttrLine, 2); }
Value fn_gra_set_attr_marker(Call& c) { return forward(c, msg::setAttrMarker, 2); }
Value fn_gra_set_attr_area(Call& c) { return forward(c, msg::setAttrArea, 2); }
Value fn_gra_set_attr_string(Call& c) { return forward(c, msg::setAttrString, 2); }
Value fn_gra_set_font(Call& c) { return forward(c, msg::setFont, 2); }
Value fn_gra_seg_draw_mode(Call& c) { return forward(c, msg::drawMode, 2); }
Value fn_gra_focus_rect(Call& c) { return forward(c, msg::drawFocusRect, 3, true); }
Value fn_gra_caption_str(Call& c) { return forward(c, msg::drawCaptionStr, 7, true); }
Value fn_gra_gradient(Call& c) { return forward(c, msg::drawGradientFill, 5, true); }
Value fn_gra_background(Call& c) { return forward_to_micro_ps(c, msg::drawBackground, 5); }
Value fn_gra_edge(Call& c) { return forward_to_micro_ps(c, msg::drawEdge, 6); }

bool is_rgb_color(const Value& v) { return v.is_num() && v.as_num() >= kRgbBase; }

// Each part is clamped to 0..255 and made whole in the caller's array: a
// fraction would spill into the next channel of the packed value.
Value make_rgb_color(const Value& rgb) {
  ArrayData* a = rgb.as_array();
  if (!a || a->items.size() < 3) return Value();
  for (size_t i = 0; i < 3; ++i)
    if (!a->items[i].is_num()) return Value();
  double packed = kRgbBase;
  const double weight[] = {1, 256, 65536};
  for (size_t i = 0; i < 3; ++i) {
    const double part = std::trunc(std::clamp(a->items[i].as_num(), 0.0, 255.0));
    a->items[i] = Value::integer(static_cast<int64_t>(part));
    packed += part * weight[i];
  }
  return Value::integer(static_cast<int64_t>(packed));
}

// Nothing is masked: a value past 2 * 2^24 gives a blue part above 255, and a
// fraction stays in the red part.
Value rgb_intensity(const Value& v) {
  if (!is_rgb_color(v)) return Value();
  double n = v.as_num() - kRgbBase;
  const double b = std::trunc(n / 65536);
  n -= b * 65536;
  const double g = std::trunc(n / 256);
  const double r = n - g * 256;
  return Value::array({number_of(r), number_of(g), number_of(b)});
}

Value translate_sys_color(const Value& v) {
  const Value packed = win(Win::graTranslateColor, v, 0, 0);
  return number_of(packed.as_num() + kRgbBase);
}

Value fn_gra_make_rgb_color(Call& c) { return make_rgb_color(c.arg(1)); }
Value fn_gra_is_rgb_color(Call& c) { return Value::logical(is_rgb_color(c.arg(1))); }
Value fn_gra_get_rgb_intensity(Call& c) { return rgb_intensity(c.arg(1)); }
Value fn_translate_sys_color(Call& c) { return translate_sys_color(c.arg(1)); }

}  // namespace cvn::lib::parts
