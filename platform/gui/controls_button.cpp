// The buttons: CvpBasePushButton and the check kinds CvpBaseCheckBox,
// CvpBaseRadioButton and CvpBase3State.
//
// A push button is pressed while the left button is down on it (ControlState
// 3; 1 otherwise) and posts the activate event when the button comes up over
// it, or on Space or Enter while it has the focus. With its own DrawMode not
// 0 it is owner-drawn: each paint sends HandleEvent(1048655, oMicroPS,
// {0, 40, nState, aRect}) with a micro space over the whole button, the phase
// bits 8 (background) + 32 (foreground) for one pass doing both, nState the
// item state bits (1 pressed, 4 disabled, 16 focused, 32 default, 64 under
// the pointer) and aRect the button's rectangle in the micro space. The
// method Draw(mp1, mp2) of the base answers NIL; the member Draw may hold a
// block the library evaluates.
//
// A check kind toggles when clicked (or on Space): the check box and the radio
// button between .F. and .T. (a radio button only to .T., its radio siblings
// then to .F.), the 3-state box from 0 to 1 to 2 and back to 0; each change
// posts the selected event with mp1 the new Selection.
#include "platform/gui/controls.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/look.h"
#include "platform/gui/pres_space.h"
#include "platform/windows/gdi.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

using namespace controls;

constexpr int64_t kNormal = 1, kHot = 2, kPressed = 3;

struct ButtonState : ControlExtra {
  bool pressed = false;  // the left button went down on it and is not up yet
};

bool focused(const PartState& s) {
  const uint32_t f = windows::focus_window();
  return f && (f == s.hwnd || f == s.client);
}

bool enabled(const PartState& s) { return s.hwnd && windows::is_window_enabled(s.hwnd); }

bool inside(const PartState& s, uint32_t lparam) {
  const raster::Point p = lparam_point(lparam);
  const raster::Rect r = client_bounds(s);
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The member a base class declares, even when a subclass declares one of the
// same name: the push button's own DrawMode behind CvpPushButton's.
Value& own_member(const Value& part, std::string_view base, Symbol name) {
  ObjectData* o = part.as_object();
  const ClassInfo* c = o ? o->cls->ancestor(base) : nullptr;
  const MemberInfo* m = c ? c->find_member(name, false) : nullptr;
  if (!m) return slot(part, name);
  return o->slots[static_cast<size_t>(m->slot)];
}

// The pointer messages every button takes: pressed on down (the button takes
// the pointer's capture), released on up; `click` runs when the button comes
// up over a pressed button.
template <class Click>
std::optional<int32_t> button_pointer(PartState& s, const windows::Message& m, Click click) {
  ButtonState& st = extra<ButtonState>(s);
  const Value part = s.self();
  if (m.msg == wm::lbuttondown) {
    st.pressed = true;
    windows::set_capture(m.hwnd);  // the release comes here wherever it happens
    set_app_focus(part);
    if (member(part, msg::ControlState).is_num()) slot(part, msg::ControlState) = Value::integer(kPressed);
    invalidate_part(s);
  } else if (m.msg == wm::lbuttonup && st.pressed) {
    st.pressed = false;
    if (windows::capture_window() == m.hwnd) windows::set_capture(0);
    if (member(part, msg::ControlState).is_num())
      slot(part, msg::ControlState) = Value::integer(s.pointer_inside ? kHot : kNormal);
    invalidate_part(s);
    if (inside(s, m.lparam)) click(part);
  } else if (m.msg == wm::mouseleave && st.pressed) {
    st.pressed = false;
    if (member(part, msg::ControlState).is_num()) slot(part, msg::ControlState) = Value::integer(kNormal);
    invalidate_part(s);
  }
  return std::nullopt;
}

// --- CvpBasePushButton ----------------------------------------------------------

namespace ods {
inline constexpr int64_t selected = 0x1, disabled = 0x4, focus = 0x10, default_ = 0x20, hotlight = 0x40;
}
constexpr int64_t kBothPhases = 8 + 32;

void activate(const Value& part) { post_part_event(event::activate, Value(), Value(), part); }

void owner_draw(PartState& s, raster::Surface& surface) {
  const Value part = s.self();
  raster::fill_rect(surface, surface.bounds(), face_pixel(s));
  const uint32_t hdc = windows::get_window_dc(s.client);
  if (!hdc) return;
  const raster::Rect r = surface.bounds();
  const Value ps = make_micro_ps(s.client, hdc, r);
  int64_t state = 0;
  if (extra<ButtonState>(s).pressed) state |= ods::selected;
  if (!enabled(s)) state |= ods::disabled;
  if (focused(s)) state |= ods::focus;
  if (member_true(part, msg::Default)) state |= ods::default_;
  if (s.pointer_inside) state |= ods::hotlight;
  const Value info = Value::array({Value::integer(0), Value::integer(kBothPhases), Value::integer(state),
                                   micro_rect_array(r)});
  send(part, msg::HandleEvent, Value::integer(event::owner_draw), ps, info);
  if (ps.is_object() && is_method(ps, msg::Destroy)) send(ps, msg::Destroy);
  windows::close_dc(hdc);
}

const PartKind& push_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBasePushButton",
      .window_class = "Button",
      .width = 80,
      .height = 24,
      .paint = [](PartState& s, raster::Surface& surface) {
        const Value part = s.self();
        if (own_member(part, "CvpBasePushButton", msg::DrawMode).as_int() != 0) return owner_draw(s, surface);
        const std::u32string caption = text_of(caption_of(part, msg::Caption));
        raster::ButtonLook look;
        look.caption = caption;
        look.pressed = extra<ButtonState>(s).pressed;
        look.focused = focused(s);
        look.disabled = !enabled(s);
        look.is_default = member_true(part, msg::Default);
        if (themed(part))
          raster::paint_themed_push_button(surface, surface.bounds(), look, s.pointer_inside);
        else
          raster::paint_push_button(surface, surface.bounds(), look, colors());
      },
      .message = [](PartState& s, const windows::Message& m) {
        // Focus changes show; so does the pointer coming and going while tracked (the hot look).
        if (m.msg == wm::setfocus || m.msg == wm::killfocus || m.msg == wm::mouseleave ||
            (m.msg == wm::mousemove && s.track_pointer && !s.pointer_inside))
          invalidate_part(s);
        return button_pointer(s, m, activate);
      },
  });
  return kind;
}

Value m_push_init(Call& c) {
  slot(c.self(), msg::Caption) = Value::str("");
  slot(c.self(), msg::DrawMode) = Value::integer(0);
  slot(c.self(), msg::Default) = Value::logical(false);
  slot(c.self(), msg::UseVisualStyle) = Value::logical(true);
  slot(c.self(), msg::ControlState) = Value::integer(kNormal);
  extra<ButtonState>(init_part(c, push_kind()));
  return c.self();
}

// SetCaption(cText): answers .T., .F. for anything but a text.
Value set_caption(Call& c, std::string_view operation) {
  if (!c.arg(1).is_str()) {
    raise_arg(operation, c.args());
    return Value::logical(false);
  }
  slot(c.self(), msg::Caption) = c.arg(1);
  repaint(c.self());
  return Value::logical(true);
}

Value m_push_set_caption(Call& c) { return set_caption(c, "CvpBasePushButton:SetCaption"); }
Value m_push_draw(Call&) { return Value(); }

// Keyboard(nKey): Space and Enter click the button; other keys go to CvpWindow.
Value m_push_keyboard(Call& c) {
  const int64_t k = c.arg(1).as_int();
  if (k == key::space || k == key::enter) {
    activate(c.self());
    return c.self();
  }
  return send_super(c.self(), "CvpWindow", msg::Keyboard, c.arg(1));
}

void define_push(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("Caption");
  b.var("DrawMode");
  b.var("Draw");
  b.var("Default");
  b.var("UseVisualStyle");
  b.var("ControlState");
  b.method("Init", m_push_init);
  b.method("SetCaption", m_push_set_caption);
  b.method("Draw", m_push_draw);
  b.method("Keyboard", m_push_keyboard);
}

// --- the check kinds ----------------------------------------------------------------

raster::CheckKind check_kind_of(const PartState& s);

// The next Selection of a check kind when clicked.
Value next_selection(const Value& part, raster::CheckKind kind) {
  const Value now = member(part, msg::Selection);
  if (kind == raster::CheckKind::ThreeState) return Value::integer((now.as_int() + 1) % 3);
  if (kind == raster::CheckKind::Radio) return Value::logical(true);
  return Value::logical(!now.as_log());
}

// Sets a check kind's Selection; a radio button set to .T. clears its radio siblings.
void select(const Value& part, const Value& v) {
  PartState* s = part_state(part);
  if (!s) return;
  slot(part, msg::Selection) = v;
  invalidate_part(*s);
  if (check_kind_of(*s) != raster::CheckKind::Radio || !v.as_log()) return;
  if (const PartState* p = part_state(s->parent))
    for (const Value& sibling : p->children) {
      const PartState* o = part_state(sibling);
      if (!o || o == s || !o->kind || o->kind != s->kind || !member(sibling, msg::Selection).as_log()) continue;
      slot(sibling, msg::Selection) = Value::logical(false);
      invalidate_part(*o);
    }
}

void click_check(const Value& part) {
  PartState* s = part_state(part);
  if (!s) return;
  const Value before = member(part, msg::Selection);
  const Value next = next_selection(part, check_kind_of(*s));
  select(part, next);
  if (!(before.is_log() && next.is_log() && before.as_log() == next.as_log()))
    post_part_event(event::selected, next, Value(), part);
}

int checked_of(const Value& v) { return v.is_log() ? (v.as_log() ? 1 : 0) : static_cast<int>(v.as_int()); }

PartKind check_kind_for(std::string part_class, uint32_t style) {
  return {
      .part_class = std::move(part_class),
      .window_class = "Button",
      .style = style,
      .width = 100,
      .height = 20,
      .paint = [](PartState& s, raster::Surface& surface) {
        const Value part = s.self();
        const std::u32string caption = text_of(caption_of(part, msg::Caption));
        raster::CheckLook look;
        look.kind = check_kind_of(s);
        look.caption = caption;
        look.checked = checked_of(member(part, msg::Selection));
        look.pressed = extra<ButtonState>(s).pressed;
        look.focused = focused(s);
        look.disabled = !enabled(s);
        raster::paint_check_button(surface, surface.bounds(), look, colors());
      },
      .message = [](PartState& s, const windows::Message& m) {
        if (m.msg == wm::setfocus || m.msg == wm::killfocus) invalidate_part(s);
        return button_pointer(s, m, click_check);
      },
  };
}

// BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_AUTO3STATE.
const PartKind& check_box_kind() {
  static const PartKind& kind = register_part_kind(check_kind_for("CvpBaseCheckBox", 0x3));
  return kind;
}
const PartKind& radio_kind() {
  static const PartKind& kind = register_part_kind(check_kind_for("CvpBaseRadioButton", 0x9));
  return kind;
}
const PartKind& three_state_kind() {
  static const PartKind& kind = register_part_kind(check_kind_for("CvpBase3State", 0x6));
  return kind;
}

raster::CheckKind check_kind_of(const PartState& s) {
  if (s.kind == &radio_kind()) return raster::CheckKind::Radio;
  if (s.kind == &three_state_kind()) return raster::CheckKind::ThreeState;
  return raster::CheckKind::CheckBox;
}

template <const PartKind& (*Kind)(), bool Numeric>
Value m_check_init(Call& c) {
  slot(c.self(), msg::Caption) = Value::str("");
  slot(c.self(), msg::Selection) = Numeric ? Value::integer(0) : Value::logical(false);
  extra<ButtonState>(init_part(c, Kind()));
  return c.self();
}

Value m_check_set_caption(Call& c) { return set_caption(c, "CvpBaseCheckBox:SetCaption"); }
Value m_check_get_data(Call& c) { return member(c.self(), msg::Selection); }

// SetData(x): a logical (a number 0, 1 or 2 for the 3-state box) becomes the
// Selection; answers .T., .F. for another value.
Value m_check_set_data(Call& c) {
  PartState* s = state_of(c, "CvpBaseCheckBox:SetData");
  if (!s) return Value::logical(false);
  const Value v = c.arg(1);
  const bool numeric = check_kind_of(*s) == raster::CheckKind::ThreeState;
  const bool good = numeric ? v.is_num() && v.as_int() >= 0 && v.as_int() <= 2 && v.as_num() == v.as_int()
                            : v.is_log();
  if (!good) {
    raise_arg("CvpBaseCheckBox:SetData", c.args());
    return Value::logical(false);
  }
  select(c.self(), v);
  return Value::logical(true);
}

Value m_check_keyboard(Call& c) {
  if (c.arg(1).as_int() == key::space) {
    click_check(c.self());
    return c.self();
  }
  return send_super(c.self(), "CvpWindow", msg::Keyboard, c.arg(1));
}

template <const PartKind& (*Kind)(), bool Numeric>
void define_check(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("Caption");
  b.var("Selection");
  b.method("Init", m_check_init<Kind, Numeric>);
  b.method("SetCaption", m_check_set_caption);
  b.method("GetData", m_check_get_data);
  b.method("SetData", m_check_set_data);
  b.method("Keyboard", m_check_keyboard);
}

}  // namespace

Value push_button_class() {
  push_kind();
  return class_function("CvpBasePushButton", define_push);
}
Value check_box_class() {
  check_box_kind();
  return class_function("CvpBaseCheckBox", define_check<check_box_kind, false>);
}
Value radio_button_class() {
  radio_kind();
  return class_function("CvpBaseRadioButton", define_check<radio_kind, false>);
}
Value three_state_class() {
  three_state_kind();
  return class_function("CvpBase3State", define_check<three_state_kind, true>);
}

}  // namespace cvn::gui
