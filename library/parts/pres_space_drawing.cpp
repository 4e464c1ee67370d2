// CvpPresSpace's gradient drawing, after its text methods.
#include "library/parts/pres_space_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/frame/exception.h"
#include "library/frame/windows_call.h"
#include "library/names.h"
#include "library/parts/dc_lock.h"
#include "library/parts/gra.h"
#include "library/parts/ps_text.h"

namespace cvn::lib::parts {

namespace {

// LockHDC's mode for every device in turn, in the space's own coordinates.
constexpr int kLockEachInSpace = 4356;
constexpr int kGradientRectH = 0, kGradientTriangle = 2;

// What every gradient calls, looked up once.
const LateFunction kDllCall{"DLLCALL"}, kOs{"OS"};

Value number_of(double d) {
  return d == std::trunc(d) && std::fabs(d) < 9e15 ? Value::integer(static_cast<int64_t>(d)) : Value::number(d);
}

// {x, y} with both numbers (more elements are allowed and not read).
bool is_point(const Value& v) {
  const ArrayData* a = v.as_array();
  return a && a->items.size() >= 2 && a->items[0].is_num() && a->items[1].is_num();
}
double px(const Value& p) { return p.as_array()->items[0].as_num(); }
double py(const Value& p) { return p.as_array()->items[1].as_num(); }
Value point(double x, double y) { return Value::array({number_of(x), number_of(y)}); }

size_t length(const Value& v) {
  const ArrayData* a = v.as_array();
  return a ? a->items.size() : 0;
}
Value at(const Value& v, size_t i0) {
  const ArrayData* a = v.as_array();
  return a && i0 < a->items.size() ? a->items[i0] : Value();
}

void put_le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t int32_of(double d) { return static_cast<uint32_t>(static_cast<int32_t>(std::trunc(d))); }


// ---- the gradient ----------------------------------------------------------------

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb rgb_of(const Value& color) {
  const Value c = is_rgb_color(color) ? color : translate_sys_color(color);
  const Value parts = rgb_intensity(c);
  return {at(parts, 0).as_num(), at(parts, 1).as_num(), at(parts, 2).as_num()};
}
Value make_rgb(double r, double g, double b) {
  return make_rgb_color(Value::array({number_of(std::trunc(r)), number_of(std::trunc(g)), number_of(std::trunc(b))}));
}

struct Vertex {
  double x, y;
  Rgb color;
};

// Whether the device's y grows with the space's.
bool space_y_up_on_device(const Value& ps) {
  const Value origin = send(ps, msg::MapPoint, point(0, 0), true, true);
  const Value page = at(send(ps, msg::SetPageSize), 0);
  if (!is_point(page) || !is_point(origin)) return false;
  const Value far = send(ps, msg::MapPoint, page, true, true);
  return is_point(far) && py(far) > py(origin);
}

// GradientFill on every DC the space hands out, in the space's coordinates. The
// rightmost vertex moves one unit right and the device-lowest one unit down, so
// the fill's half-open rectangle covers both given corners.
Value gradient_fill_road(const Value& ps, std::vector<Vertex> v, int mode) {
  const bool up = space_y_up_on_device(ps);
  size_t right = 0, low = 0;
  for (size_t k = 1; k < v.size(); ++k) {
    if (v[k].x > v[right].x) right = k;
    if (up ? v[k].y > v[low].y : v[k].y < v[low].y) low = k;
  }
  v[right].x += 1;
  v[low].y += up ? 1 : -1;
  std::string vertices, mesh;
  for (size_t k = 0; k < v.size(); ++k) {
    put_le(vertices, int32_of(v[k].x), 4);
    put_le(vertices, int32_of(v[k].y), 4);
    for (double channel : {v[k].color.r, v[k].color.g, v[k].color.b})
      put_le(vertices, static_cast<uint32_t>(static_cast<int64_t>(channel * 256)), 2);
    put_le(vertices, 0, 2);
    put_le(mesh, static_cast<uint32_t>(k), 4);
  }
  const Value vertex_ref = ref_to(make<Cell>(Value::str(vertices)));
  const Value mesh_ref = ref_to(make<Cell>(Value::str(mesh)));
  int drawn = 0;
  for (DcLock l = lock_hdc(ps, kLockEachInSpace); l.held() && drawn < kMaxDevices;
       l = lock_hdc(ps, kLockEachInSpace)) {
    kDllCall("MSIMG32.DLL", kStdcall, "GradientFill", l.hdc, vertex_ref,
         Value::integer(static_cast<int64_t>(v.size())), mesh_ref, 1, mode);
    unlock_hdc(ps, l);
    ++drawn;
  }
  return Value::logical(drawn > 0);
}

// The triangle as one filled path in the colour halfway between the first two;
// the area attributes come back afterwards.
Value triangle_road(const Value& ps, const std::vector<Vertex>& v, const Value& old_area) {
  const Rgb& a = v[0].color;
  const Rgb& b = v[1].color;
  const Value fill = Value::array({make_rgb(a.r + (b.r - a.r) / 2, a.g + (b.g - a.g) / 2, a.b + (b.b - a.b) / 2),
                                   Value(), Value(), Value(), Value::integer(0)});
  send(ps, msg::setAttrArea, fill);
  const Value start = point(v[0].x, v[0].y);
  call("GRAPATHBEGIN", ps);
  call("GRAPOS", ps, start);
  call("GRALINE", ps, start, point(v[1].x, v[1].y));
  call("GRALINE", ps, Value(), point(v[2].x, v[2].y));
  call("GRALINE", ps, Value(), start);
  call("GRAPATHEND", ps);
  call("GRAPATHFILL", ps);
  send(ps, msg::setAttrArea, old_area);
  return Value::logical(true);
}

// One-unit lines across the rectangle in stepped colours (mode 0 vertical lines
// left to right, other modes horizontal lines bottom to top); the line
// attributes come back and the position is left one unit past the far edge.
Value lines_road(const Value& ps, const std::vector<Vertex>& v, int mode) {
  const bool across_x = mode == kGradientRectH;
  double x = v[0].x, y = v[0].y;
  double x2 = across_x ? x : v[1].x, y2 = across_x ? v[1].y : y;
  const double steps = across_x ? v[1].x - x : v[1].y - y;
  const Rgb& c1 = v[0].color;
  const Rgb& c2 = v[1].color;
  // Step i of n is c1 + i * (c2 - c1) / n, multiplied first so that the far
  // edge gets c2 itself; no extent, no division.
  const auto part = [&](double from, double to, double i) { return steps != 0 ? from + i * (to - from) / steps : from; };
  const Value old_line = send(ps, msg::setAttrLine);
  for (double i = 0; i <= steps; ++i) {
    const Value line = Value::array(
        {make_rgb(part(c1.r, c2.r, i), part(c1.g, c2.g, i), part(c1.b, c2.b, i)), Value(), Value(), Value()});
    send(ps, msg::setAttrLine, line);
    call("GRALINE", ps, point(x, y), point(x2, y2));
    if (across_x) x += 1, x2 += 1;
    else y += 1, y2 += 1;
  }
  send(ps, msg::setAttrLine, old_line);
  call("GRAPOS", ps, point(x2, y2));
  return Value::logical(true);
}

}  // namespace

Value pres_space_draw_gradient_fill(Call& c) {
  const Value self = c.self();
  const Value area = send(self, msg::setAttrArea);
  const Value platform = kOs(3);
  Value pos = c.arg(1);
  const Value points = c.arg(2);
  Value colors = c.arg(3);
  Value mode = c.arg(4);
  if (mode.is_nil()) mode = Value::integer(kGradientRectH);
  if (colors.is_nil() && length(area) >= 2) colors = Value::array({at(area, 0), at(area, 1), at(area, 0)});
  const auto args = [&] { return Value::array({pos, points, colors, mode}); };
  bool usable = true;
  const auto check = [&](bool ok, Symbol raise) {
    if (ok) return;
    raise_cvp(raise, args());
    usable = false;
  };
  check(c.count() >= 2, msg::raiseParameterCount);
  if (length(pos) < 2) {
    if (pos.is_nil()) pos = call("GRAPOS", self);
    else check(false, msg::raiseParameterType);
  }
  check(length(points) > 0 && at(points, 0).is_array(), msg::raiseParameterType);
  check(colors.is_array(), msg::raiseParameterType);
  check(mode.is_num(), msg::raiseParameterType);
  const int n_mode = static_cast<int>(mode.as_int());
  const size_t used = mode.is_num() && n_mode == kGradientTriangle ? 3 : 2;  // vertices of the one mesh element
  check(length(points) >= used - 1 && length(colors) >= used, msg::raiseParameterType);
  // What the checks above let through must still be points and colour numbers
  // where the mesh element reads them.
  bool readable = is_point(pos);
  for (size_t k = 0; readable && k < used; ++k)
    readable = (k == 0 || is_point(at(points, k - 1))) && at(colors, k).is_num();
  if (usable) check(readable, msg::raiseParameterType);
  if (!usable) return Value::logical(false);

  // Further points go along while they are points with a colour of their own.
  std::vector<Vertex> v;
  for (size_t k = 0; k <= length(points); ++k) {
    const Value p = k == 0 ? pos : at(points, k - 1);
    if (k >= used && (!is_point(p) || !at(colors, k).is_num())) break;
    v.push_back({px(p), py(p), rgb_of(at(colors, k))});
  }
  const std::string& name = platform.as_str();
  if (name != "WIN95" && name != "WINNT") return gradient_fill_road(self, std::move(v), n_mode);
  if (n_mode == kGradientTriangle) return triangle_road(self, v, area);
  return lines_road(self, v, n_mode);
}

void define_pres_space_drawing(ClassBuilder& b) {
  add_pres_space_text_methods(b);
  b.method("DrawGradientFill", pres_space_draw_gradient_fill);
}

}  // namespace cvn::lib::parts
