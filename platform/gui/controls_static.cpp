// CvpBaseStatic (texts, frames, filled rectangles, and a surface the program
// paints through its Paint block) and CvpBaseImage (the base of images: a
// handle and its sizes, not a window).
//
// A static's Type: 1 a text (Options 1 centre, 2 right), 2 a group box (an
// etched frame with the caption at its top), 6/7 a black/grey rectangle, 8/9
// a black/grey frame, 10/11 a white rectangle/frame, 12 and 14 a raised box,
// 13 and 15 a sunken one, 16/17 an etched line across the middle. The
// background is SetColorBG's colour, or with a StyleClass while the theme is
// on the themed background of that class in the state ControlState. Then the
// Paint block, when there is one, is evaluated with {0, 0, w, h}; a left
// button going down evaluates the LbDown block with the point {x, y} (y from
// the bottom). LockPS() answers a micro presentation space over the static's
// window, UnlockPS() gives it back.
#include "platform/gui/controls.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/look.h"
#include "platform/gui/pres_space.h"
#include "platform/runtime/lifetime.h"
#include "platform/windows/gdi.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

using namespace controls;

struct StaticState : ControlExtra {
  uint32_t hdc = 0;  // the DC LockPS handed out
};

raster::StaticLook static_look(const Value& part, const PartState& s, const std::u32string& caption) {
  raster::StaticLook look;
  look.text = caption;
  look.background = face_pixel(s);
  look.foreground = text_pixel(s);
  look.disabled = s.hwnd && !windows::is_window_enabled(s.hwnd);
  const int64_t options = member(part, msg::Options).as_int();
  look.align = (options & 2) ? raster::Align::Right : (options & 1) ? raster::Align::Center : raster::Align::Left;
  switch (member(part, msg::type).as_int()) {
    case 2: look.kind = raster::StaticKind::GroupBox; break;
    case 6: look.kind = raster::StaticKind::BlackRect; break;
    case 7: look.kind = raster::StaticKind::GrayRect; break;
    case 8: look.kind = raster::StaticKind::BlackFrame; break;
    case 9: look.kind = raster::StaticKind::GrayFrame; break;
    case 10: look.kind = raster::StaticKind::WhiteRect; break;
    case 11: look.kind = raster::StaticKind::WhiteFrame; break;
    case 12: case 14: look.kind = raster::StaticKind::RaisedBox; break;
    case 13: case 15: look.kind = raster::StaticKind::SunkenBox; break;
    case 16: case 17: look.kind = raster::StaticKind::EtchedLine; break;
    default: look.kind = raster::StaticKind::Text; break;
  }
  return look;
}

void paint_static(PartState& s, raster::Surface& surface) {
  const Value part = s.self();
  const raster::Rect all = surface.bounds();
  const std::u32string caption = text_of(caption_of(part, msg::Caption));
  raster::StaticLook look = static_look(part, s, caption);
  const Value style = member(part, msg::StyleClass);
  if (style.is_str() && !style.as_str().empty() && theme_on()) {
    raster::paint_themed_background(surface, all, style.as_str(), 0,
                                    static_cast<int>(member(part, msg::ControlState).as_int()));
    if (look.kind == raster::StaticKind::Text)
      raster::draw_label(surface, all, caption, look.foreground, {look.align, false, true});
  } else {
    raster::paint_static(surface, all, look, colors());
  }
  const Value paint = member(part, msg::Paint);
  if (paint.is_block()) eval_with(paint, Value::array({Value::integer(0), Value::integer(0), Value::integer(all.width()),
                                                       Value::integer(all.height())}));
}

const PartKind& static_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseStatic",
      .window_class = "Static",
      .width = 100,
      .height = 20,
      .paint = paint_static,
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        if (m.msg != wm::lbuttondown) return std::nullopt;
        const Value part = s.self();
        const Value block = member(part, msg::LbDown);
        if (block.is_block()) {
          const raster::Point at = lparam_point(m.lparam);
          eval_with(block, point_value(at.x, client_bounds(s).height() - 1 - at.y));
        }
        return std::nullopt;
      },
      .destroying = [](PartState& s) {
        StaticState& st = extra<StaticState>(s);
        if (st.hdc) windows::close_dc(std::exchange(st.hdc, 0));
      },
  });
  return kind;
}

Value m_static_init(Call& c) {
  slot(c.self(), msg::Caption) = Value::str("");
  slot(c.self(), msg::type) = Value::integer(1);
  slot(c.self(), msg::Options) = Value::integer(0);
  slot(c.self(), msg::ControlState) = Value::integer(1);
  extra<StaticState>(init_part(c, static_kind()));
  return c.self();
}

Value m_static_set_caption(Call& c) {
  if (!c.arg(1).is_str()) {
    raise_arg("CvpBaseStatic:SetCaption", c.args());
    return Value::logical(false);
  }
  slot(c.self(), msg::Caption) = c.arg(1);
  repaint(c.self());
  return Value::logical(true);
}

// LockPS(): a micro space over the static's window (the same one until
// UnlockPS); NIL before Create.
Value m_static_lock_ps(Call& c) {
  PartState* s = state_of(c, "CvpBaseStatic:LockPS");
  if (!s || !s->client) return Value();
  StaticState& st = extra<StaticState>(*s);
  Value& ps = slot(c.self(), msg::locked_ps_slot);
  if (st.hdc && ps.is_object()) return ps;
  st.hdc = windows::get_window_dc(s->client);
  if (!st.hdc) return Value();
  ps = make_micro_ps(s->client, st.hdc, client_bounds(*s));
  return ps;
}

// UnlockPS(): releases what LockPS handed out; answers .T. when something was locked.
Value m_static_unlock_ps(Call& c) {
  PartState* s = part_state(c.self());
  if (!s) return Value::logical(false);
  StaticState& st = extra<StaticState>(*s);
  Value ps = std::exchange(slot(c.self(), msg::locked_ps_slot), Value());
  if (ps.is_object() && is_method(ps, msg::Destroy)) send(ps, msg::Destroy);
  if (!st.hdc) return Value::logical(false);
  windows::close_dc(std::exchange(st.hdc, 0));
  return Value::logical(true);
}

void define_static(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("Caption");
  b.var("Type");
  b.var("Options");
  b.var("Paint");
  b.var("LbDown");
  b.var("ControlState");
  b.var("__lockedPS", attr::hidden_var);
  b.method("Init", m_static_init);
  b.method("SetCaption", m_static_set_caption);
  b.method("LockPS", m_static_lock_ps);
  b.method("UnlockPS", m_static_unlock_ps);
}

// --- CvpBaseImage ---------------------------------------------------------------------

void zero_image(const Value& self) {
  for (Symbol m : {Symbol(msg::hImage), Symbol(msg::XSize), Symbol(msg::YSize), Symbol(msg::Planes), Symbol(msg::Bits)})
    slot(self, m) = Value::integer(0);
}

Value m_image_init(Call& c) {
  zero_image(c.self());
  slot(c.self(), msg::ImageType) = Value::integer(0);
  slot(c.self(), msg::status_slot) = Value::integer(0);
  return c.self();
}

Value m_image_create(Call& c) {
  slot(c.self(), msg::status_slot) = Value::integer(1);
  return c.self();
}

// Destroy(): back to not created, the handle and the sizes 0 (the handle's
// owner releases it before).
Value m_image_destroy(Call& c) {
  zero_image(c.self());
  slot(c.self(), msg::status_slot) = Value::integer(0);
  return c.self();
}

Value m_image_status(Call& c) { return Value::integer(slot(c.self(), msg::status_slot).as_int() == 1 ? 1 : 0); }
Value m_image_get_handle(Call& c) { return slot(c.self(), msg::hImage); }

Value m_image_set_handle(Call& c) {
  if (c.count() == 0) return Value();
  if (!c.arg(1).is_num()) {
    raise_arg("CvpBaseImage:SetHandle", c.args());
    return Value();
  }
  slot(c.self(), msg::hImage) = c.arg(1);
  return Value();
}

void define_image(ClassBuilder& b) {
  b.var("hImage");
  b.var("XSize");
  b.var("YSize");
  b.var("Planes");
  b.var("Bits");
  b.var("ImageType");
  b.var("__status", attr::hidden_var);
  b.access("Handle", "GetHandle", m_image_get_handle);
  b.assign("Handle", "SetHandle", m_image_set_handle);
  b.method("Init", m_image_init);
  b.method("Create", m_image_create);
  b.method("Destroy", m_image_destroy);
  b.method("Status", m_image_status);
}

}  // namespace

Value static_class() {
  static_kind();
  return class_function("CvpBaseStatic", define_static);
}
Value image_class() { return class_function("CvpBaseImage", define_image); }

}  // namespace cvn::gui
