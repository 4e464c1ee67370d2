// GraPos, GraLine, GraBox, the path, GraStringAt and GraQueryTextBox.
#include "platform/gui/gra.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/names.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/observation_log.h"
#include "platform/screen/app_window.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"

namespace cvn::gui {

namespace {

// Allocated once and never deleted, so the log stays usable even while static objects are being
// destroyed at exit.
ObservationLog<GraEvent>& log() {
  static auto* l = new ObservationLog<GraEvent>;
  return *l;
}

// The space a primitive draws through: its first argument, or the
// application window's for NIL; nullopt (after the raise) for anything else.
std::optional<Value> space_of(Call& c, const char* operation) {
  // NIL is swapped for the application window's space only when that window is an object with a
  // PresSpace method. Otherwise it stays NIL and fails the check below, as any other wrong
  // argument does.
  Value ps = c.arg(1);
  if (ps.is_nil()) {
    const Value window = screen::app_window();
    if (window.is_object() && is_method(window, msg::PresSpace)) ps = send(window, msg::PresSpace);
  }
  if (!is_pres_space(ps)) {
    raise_args_of(operation, c);
    return std::nullopt;
  }
  return ps;
}

// Items after the second are ignored. Infinite and NaN coordinates are refused here, before they
// can reach the conversion to integer pixels.
std::optional<PointD> point_arg(const Value& v) {
  const ArrayData* a = v.deref().as_array();
  if (!a || a->items.size() < 2 || !a->items[0].is_num() || !a->items[1].is_num()) return std::nullopt;
  const double x = a->items[0].as_num(), y = a->items[1].as_num();
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return PointD{x, y};
}

// Whole coordinates go back as integers and others as they are: 3.0 answers 3, 2.5 stays 2.5. The
// 1e15 bound keeps the cast within what int64_t can hold.
Value point_value(const PointD& p) {
  auto num = [](double d) {
    return d == std::floor(d) && std::abs(d) < 1e15 ? Value::integer(static_cast<int64_t>(d)) : Value::number(d);
  };
  return Value::array({num(p.x), num(p.y)});
}

void plot(raster::Surface& s, raster::Point p, uint32_t pixel) {
  if (p.x >= 0 && p.y >= 0 && p.x < s.width() && p.y < s.height()) s.set(p.x, p.y, pixel);
}

// A line with both ends, on the device.
void line_on(raster::Surface& s, const PsMapping& m, const PointD& a, const PointD& b, const PsAttributes& attr) {
  const raster::Point p = m.to_device(a.x, a.y), q = m.to_device(b.x, b.y);
  if (attr.line_width > 1) return raster::draw_wide_line(s, p, q, attr.line_width, attr.line_pixel);
  raster::draw_line(s, p, q, attr.line_pixel);
  // The last pixel is set by itself, so that the line includes its end; plot drops it when it lies
  // off the surface.
  plot(s, q, attr.line_pixel);
}

// GraPos(oPS [, aPos])
Value fn_grapos(Call& c) {
  const auto ps = space_of(c, "GRAPOS");
  if (!ps) return Value();
  PointD* pos = ps_position(*ps);
  // Taken before the position changes, because pos points into the space's own state.
  const Value before = point_value(*pos);
  if (c.count() < 2 || c.arg(2).is_nil()) return before;
  const auto to = point_arg(c.arg(2));
  if (!to) return raise_args_of("GRAPOS", c);
  *pos = *to;
  // The new figure holds a single point. A GraLine that starts exactly there extends it instead of
  // opening another.
  if (PsPath* path = ps_path(*ps); path->open) path->figures.push_back({*to});
  return before;
}

// GraLine(oPS, aStart | NIL, aEnd)
Value fn_graline(Call& c) {
  const auto ps = space_of(c, "GRALINE");
  if (!ps) return Value::logical(false);
  PointD* pos = ps_position(*ps);
  // Both points are checked before the position or the path is touched, so a bad call leaves them
  // as they were.
  const auto end = point_arg(c.arg(3));
  const auto given = c.arg(2).is_nil() ? std::optional<PointD>(*pos) : point_arg(c.arg(2));
  if (!end || !given) {
    set_ps_error(*ps, ps_error::bad_argument);
    raise_args_of("GRALINE", c);
    return Value::logical(false);
  }
  const PointD start = *given;
  *pos = *end;
  if (PsPath* path = ps_path(*ps); path->open) {
    auto& figs = path->figures;
    // The comparison is exact. After a line from {0,0} to {10,0}, one from NIL to {10,5} makes a
    // single figure of three points, while one from {0,5} opens a second figure.
    const bool continues = !figs.empty() && !figs.back().empty() && figs.back().back().x == start.x &&
                           figs.back().back().y == start.y;
    if (!continues) figs.push_back({start});
    figs.back().push_back(*end);
    // Inside an open path only the points are kept: this call draws nothing and adds no log entry.
    return Value::logical(true);
  }
  const PsAttributes a = *ps_attributes(*ps);
  // One entry per call, however many devices the space draws on.
  log().add({GraEvent::Kind::Line, ps_serial(*ps), {start, *end}, a.line_color});
  draw_on_devices(*ps, [&](raster::Surface& s, const PsMapping& m) { line_on(s, m, start, *end, a); });
  return Value::logical(true);
}

// GraBox(oPS, aPos1, aPos2, nFill): 1 outline, 2 fill, 3 both.
Value fn_grabox(Call& c) {
  const auto ps = space_of(c, "GRABOX");
  if (!ps) return Value::logical(false);
  const auto p = point_arg(c.arg(2)), q = point_arg(c.arg(3));
  // A missing or non-numeric nFill means outline; a number outside 1 to 3 is an error.
  const int fill = c.arg(4).is_num() ? static_cast<int>(c.arg(4).as_int()) : 1;
  if (!p || !q || fill < 1 || fill > 3) {
    set_ps_error(*ps, ps_error::bad_argument);
    raise_args_of("GRABOX", c);
    return Value::logical(false);
  }
  const PsAttributes a = *ps_attributes(*ps);
  draw_on_devices(*ps, [&](raster::Surface& s, const PsMapping& m) {
    const raster::Point d1 = m.to_device(p->x, p->y), d2 = m.to_device(q->x, q->y);
    // The corners are sorted after mapping, since a mapping may turn y around. The added 1 is
    // there because right and bottom are exclusive: device corners x 2 and 5 give left 2 and right
    // 6, four columns.
    const raster::Rect r{std::min(d1.x, d2.x), std::min(d1.y, d2.y), std::max(d1.x, d2.x) + 1, std::max(d1.y, d2.y) + 1};
    // nFill is read as two bits, so 3 passes both tests. The fill comes first so that the outline
    // lies on top of it.
    if ((fill & 2) && a.area_filled) raster::fill_rect(s, r, a.area_pixel);
    if (fill & 1) {
      raster::fill_rect(s, {r.left, r.top, r.right, r.top + 1}, a.line_pixel);
      raster::fill_rect(s, {r.left, r.bottom - 1, r.right, r.bottom}, a.line_pixel);
      raster::fill_rect(s, {r.left, r.top, r.left + 1, r.bottom}, a.line_pixel);
      raster::fill_rect(s, {r.right - 1, r.top, r.right, r.bottom}, a.line_pixel);
    }
  });
  return Value::logical(true);
}

// Replaces whatever path the space held, finished or still open. The current position is not taken
// into it; a later GraPos or GraLine starts the first figure.
Value fn_grapathbegin(Call& c) {
  const auto ps = space_of(c, "GRAPATHBEGIN");
  if (!ps) return Value::logical(false);
  *ps_path(*ps) = PsPath{true, false, {}};
  return Value::logical(true);
}

Value fn_grapathend(Call& c) {
  const auto ps = space_of(c, "GRAPATHEND");
  if (!ps) return Value::logical(false);
  PsPath* path = ps_path(*ps);
  if (!path->open) {
    set_ps_error(*ps, ps_error::bad_argument);
    return Value::logical(false);
  }
  path->open = false;
  path->closed = true;
  return Value::logical(true);
}

Value fn_grapathfill(Call& c) {
  const auto ps = space_of(c, "GRAPATHFILL");
  if (!ps) return Value::logical(false);
  PsPath* path = ps_path(*ps);
  // A path that is still open fails here as well, and it stays open with its figures.
  if (!path->closed) {
    set_ps_error(*ps, ps_error::bad_argument);
    return Value::logical(false);
  }
  // The figures are moved out and the path is reset before any drawing, so a second fill without a
  // new path answers .F.
  const auto figures = std::move(path->figures);
  *path = {};
  const PsAttributes a = *ps_attributes(*ps);
  GraEvent e{GraEvent::Kind::PathFill, ps_serial(*ps), {}, a.area_color};
  // The figures are strung together in one point list; the entry does not record where one ends
  // and the next begins.
  for (const auto& f : figures) e.points.insert(e.points.end(), f.begin(), f.end());
  log().add(std::move(e));
  // With area filling off the call still succeeds, after the path has been dropped and the entry
  // logged.
  if (!a.area_filled) return Value::logical(true);
  draw_on_devices(*ps, [&](raster::Surface& s, const PsMapping& m) {
    for (const auto& f : figures) {
      // Each figure is filled as a polygon of its own, so one figure inside another cuts no hole.
      std::vector<raster::Point> pts;
      for (const PointD& p : f) pts.push_back(m.to_device(p.x, p.y));
      raster::fill_polygon_inclusive(s, pts, a.area_pixel);
    }
  });
  return Value::logical(true);
}

// Every byte becomes one character through code page 1252, so the text's length in characters
// equals its length in bytes.
std::u32string text_of(const std::string& bytes) {
  std::u32string t;
  for (unsigned char b : bytes) t.push_back(windows::to_utf16(windows::CodePage::Ansi1252, b));
  return t;
}

// GraStringAt(oPS, aPos, cText)
Value fn_grastringat(Call& c) {
  const auto ps = space_of(c, "GRASTRINGAT");
  if (!ps) return Value::logical(false);
  // NIL uses the current position, which this function reads but does not move.
  const auto at = c.arg(2).is_nil() ? std::optional<PointD>(*ps_position(*ps)) : point_arg(c.arg(2));
  if (!at || !c.arg(3).is_str()) {
    set_ps_error(*ps, ps_error::bad_argument);
    raise_args_of("GRASTRINGAT", c);
    return Value::logical(false);
  }
  const PsAttributes a = *ps_attributes(*ps);
  const auto font = raster::Font::at(a.font_pixels);
  if (!font) return Value::logical(false);
  const std::u32string text = text_of(c.arg(3).as_str());
  draw_on_devices(*ps, [&](raster::Surface& s, const PsMapping& m) {
    const raster::Point base = m.to_device(at->x, at->y);
    // Puts the baseline row on base.y: with an ascent of 12 and base.y 100 the text starts at row
    // 89, and its twelfth row is row 100.
    const int top = base.y - font->ascent() + 1;
    const int width = font->measure(text);
    // The background covers the measured width and the full font height, and must be painted
    // before the glyphs or it would hide them.
    if (a.string_opaque) raster::fill_rect(s, {base.x, top, base.x + width, top + font->height()}, a.string_bk_pixel);
    font->draw(s, base.x, top, text, a.string_pixel, s.bounds());
  });
  return Value::logical(true);
}

// GraQueryTextBox(oPS, cText)
Value fn_graquerytextbox(Call& c) {
  const auto ps = space_of(c, "GRAQUERYTEXTBOX");
  if (!ps) return Value();
  if (!c.arg(2).is_str()) return raise_args_of("GRAQUERYTEXTBOX", c);
  const PsAttributes a = *ps_attributes(*ps);
  const auto font = raster::Font::at(a.font_pixels);
  if (!font) return Value();
  const PsMapping m = *ps_mapping(*ps);
  // Font measures are in pixels; dividing by the mapping's scale gives space units, so 30 pixels
  // at a scale of 2 are 15 units.
  const double w = font->measure(text_of(c.arg(2).as_str())) / m.sx;
  // With height 16, ascent 12 and scale 1, the top is at 12 and the bottom at -4, so the third
  // point minus the second gives a height of 16.
  const double ascent = font->ascent() / m.sy, descent = (font->height() - font->ascent()) / m.sy;
  return Value::array({point_value({0, ascent}), point_value({0, -descent}), point_value({w, ascent}),
                       point_value({w, -descent}), point_value({w, 0})});
}

}  // namespace

std::vector<GraEvent> gra_log() { return log().entries(); }
void clear_gra_log() { log().clear(); }

void register_gra_functions() {
  define_builtin("GRAPOS", fn_grapos, 2);
  define_builtin("GRALINE", fn_graline, 3);
  define_builtin("GRABOX", fn_grabox, 4);
  define_builtin("GRAPATHBEGIN", fn_grapathbegin, 1);
  define_builtin("GRAPATHEND", fn_grapathend, 1);
  define_builtin("GRAPATHFILL", fn_grapathfill, 1);
  define_builtin("GRASTRINGAT", fn_grastringat, 3);
  define_builtin("GRAQUERYTEXTBOX", fn_graquerytextbox, 2);
}

}  // namespace cvn::gui
