// The status bar's size grip: the SizeGrip and GripIsChild properties that
// make, remove and re-arrange it, its painting (themed or classic), its
// left-button handling that asks the form to start sizing, and the share of
// Show, Hide, SetPos, SetSize and CurrentSize that keeps it in place. A grip
// beside the bar sits at {bar x + bar width + 1, bar y} in every method.
#include <string>

#include "library/activex/status_bar_methods.h"
#include "library/activex/windows_calls.h"
#include "library/frame/exception.h"

namespace cvn::lib::activex::status_bar {

namespace {

constexpr int64_t kGwlExStyle = -20;
constexpr int64_t kWsExTransparent = 0x20;
constexpr int64_t kDfcScroll = 3, kDfcsScrollSizeGrip = 8;
constexpr int64_t kWmSysCommand = 0x112, kScSizeBottomRight = 0xF008;

int64_t grip_width(const Value& self) { return slot(self, msg::SizeGripWidth).as_int(); }
int64_t grip_height(const Value& self) { return slot(self, msg::SizeGripHeight).as_int(); }

Value base_size(const Value& self) { return send_as(self, kBase, msg::CurrentSize, {}); }

void base_set_size(const Value& self, const Value& size) {
  const Value args[] = {size};
  send_as(self, kBase, msg::SetSize, args);
}

// The grip beside the bar, when there is one to keep in step.
Value grip_beside(const Value& self) {
  if (!is_true(slot(self, msg::SizeGrip)) || is_true(slot(self, msg::GripIsChild))) return Value();
  const Value grip = slot(self, msg::SizeGripStatic);
  return grip.is_object() ? grip : Value();
}

// Where the grip beside the bar belongs: one pixel right of the bar.
Value beside_position(const Value& self, int64_t bar_width) {
  const auto pos = pair_of(send(self, msg::CurrentPos));
  const Pair p = pos.value_or(Pair{});
  return pair_value(p.a + bar_width + 1, p.b);
}

// CLSID names the older control, the theme is active and the bar uses
// visual styles; tested in this order.
bool themed(const Value& self) {
  return older_control(self) && is_true(call("ISTHEMEACTIVE", true)) && is_true(get(self, msg::UseVisualStyle));
}

bool checked_logical(const Call& c) {
  const Value args = Value::array({c.arg(1)});
  if (c.count() == 0) {
    send(cvp_exception_class_object(), msg::raiseParameterCount, args, 1);
    return false;
  }
  if (!c.arg(1).is_log()) raise_cvp(msg::raiseParameterType, args);
  return true;
}

Value block_calling(const Value& self, const Name& method, const char* text) {
  return make_block([&method](Call& b) { return send(b.captured()[0], method, b.arg(1)); }, text, {self});
}

}  // namespace

// SizeGrip := lSizeGrip: removes the grip there is and, for .T., makes it again
// in the arrangement GripIsChild says. Before Create it only stores.
Value set_size_grip(Call& c) {
  const Value self = c.self();
  checked_logical(c);
  const Value on = c.arg(1);
  const bool was_created = created(self);
  const Value before = was_created ? send(self, msg::CurrentSize) : Value();
  slot(self, msg::SizeGrip) = on;
  if (!was_created) return Value();
  const auto size = pair_of(before);
  if (const Value old = slot(self, msg::SizeGripStatic); old.is_object() && created(old)) {
    send(old, msg::Destroy);
    if (!is_true(slot(self, msg::GripIsChild)) && size) send(self, msg::SetSize, pair_value(size->a, size->b));
  }
  slot(self, msg::SizeGripStatic) = Value();
  if (!is_true(on) || !size) return Value();
  const int64_t gw = grip_width(self), gh = grip_height(self);
  const Value parent = send(self, msg::SetParent);
  Value pos, grip;
  if (!is_true(slot(self, msg::GripIsChild))) {
    const int64_t narrowed = size->a - (gw + 1);
    base_set_size(self, pair_value(narrowed, size->b));
    pos = beside_position(self, narrowed);
    grip = send(call("CVPSTATIC"), msg::New, parent, self);
  } else {
    pos = pair_value(size->a - gw, 0);
    grip = send(call("CVPSTATIC"), msg::New, self, parent);
  }
  slot(self, msg::SizeGripStatic) = grip;
  put(grip, msg::Paint, block_calling(self, msg::SizeGripPaint, "{|aRect| ::SizeGripPaint(aRect)}"));
  put(grip, msg::LbDown, block_calling(self, msg::SizeGripLbDown, "{|aPos|  ::SizeGripLbDown(aPos)}"));
  send(grip, msg::Create, Value(), Value(), pos, pair_value(gw, gh));
  if (themed(self)) {
    const Value hwnd = send(grip, msg::GetHWND);
    const int64_t style = win(Win::GetWindowLongA, hwnd, kGwlExStyle).as_int();
    win(Win::SetWindowLongA, hwnd, kGwlExStyle, style | kWsExTransparent);  // or-ed: a set bit must not carry
    send(grip, msg::SetColorBG, -255);
    put(grip, msg::StyleClass, Value::str("Status"));
  } else {
    send(grip, msg::SetColorBG, -53);
  }
  send(grip, msg::SetPointer, Value(), 6, 2);
  return Value();
}

// GripIsChild := l: with a grip shown, makes it again in the other arrangement.
Value set_grip_is_child(Call& c) {
  const Value self = c.self();
  checked_logical(c);
  const Value child = c.arg(1);
  const Value now = slot(self, msg::GripIsChild);
  if (now.is_log() && child.is_log() && now.as_log() == child.as_log()) return Value();
  slot(self, msg::GripIsChild) = child;
  if (!is_true(slot(self, msg::SizeGrip))) return Value();
  put(self, msg::SizeGrip, Value::logical(false));
  put(self, msg::SizeGrip, Value::logical(true));
  return Value();
}

Value size_grip_paint(Call& c) {
  const Value self = c.self();
  const Value grip = slot(self, msg::SizeGripStatic);
  if (!grip.is_object()) return self;
  const int64_t gw = grip_width(self), gh = grip_height(self);
  if (themed(self)) {
    put(grip, msg::ControlState, Value::integer(1));
    const Value ps = send(grip, msg::LockPS);
    call("GRABACKGROUND", ps, pair_value(0, 0), pair_value(gw, gh), Value(), 3);
    send(grip, msg::UnlockPS);
    return self;
  }
  std::string rect;
  for (int64_t v : {int64_t{0}, int64_t{0}, gw, gh}) rect += call("L2BIN", v).as_str();
  const Value hwnd = send(grip, msg::GetHWND);
  if (hwnd.as_int() == 0) return self;
  const Value hdc = win(Win::GetDC, hwnd);
  if (hdc.as_int() != 0) {
    win(Win::DrawFrameControl, hdc, Value::str(rect), kDfcScroll, kDfcsScrollSizeGrip);
    win(Win::ReleaseDC, hwnd, hdc);
  }
  return self;
}

// The left button on the grip: a one-shot thread posts the form the system
// command that sizes it from its bottom-right corner, with the form's size.
Value size_grip_lb_down(Call& c) {
  const Value form = call("GETPARENTFORM", c.self());
  if (!form.is_object()) return Value();
  const auto size = pair_of(send(form, msg::CurrentSize));
  if (!size) return Value();
  const Value packed = Value::integer(size->b * 65536 + size->a);
  const Value post = make_block(
      [](Call& b) {
        return send(b.captured()[0], msg::PostOSMsg, Value(), kWmSysCommand, kScSizeBottomRight, b.captured()[1]);
      },
      "{|| oForm:PostOSMsg(, 0x112, 0xF008, nSize)}", {form, packed});
  send(send(call("THREAD"), msg::New), msg::Start, post);
  return Value();
}

Value show(Call& c) {
  const Value r = send_as(c.self(), kBase, msg::Show, {});
  if (const Value grip = grip_beside(c.self()); grip.is_object()) send(grip, msg::Show);
  return r;
}

Value hide(Call& c) {
  const Value r = send_as(c.self(), kBase, msg::Hide, {});
  if (const Value grip = grip_beside(c.self()); grip.is_object()) send(grip, msg::Hide);
  return r;
}

Value set_pos(Call& c) {
  const Value self = c.self();
  send_as(self, kBase, msg::SetPos, c.args());
  if (const Value grip = grip_beside(self); grip.is_object()) {
    if (const auto size = pair_of(base_size(self))) send(grip, msg::SetPos, beside_position(self, size->a));
  }
  return self;
}

// SetSize(aSize): 0 becomes 1 in the caller's array; a grip beside the bar
// takes its width and one pixel from it, also in the caller's array.
Value set_size(Call& c) {
  const Value self = c.self();
  const Value size = c.arg(1);
  if (!pair_of(size)) {
    send(call("MVCOMERROR"), msg::RaiseParameterType, Value::array({size}));
    return Value();  // nothing to size with
  }
  std::vector<Value>& items = size.as_array()->items;
  for (int i = 0; i < 2; ++i)
    if (items[static_cast<size_t>(i)].as_num() == 0) items[static_cast<size_t>(i)] = Value::integer(1);
  if (!is_true(slot(self, msg::SizeGrip))) {
    base_set_size(self, size);
    return Value();
  }
  const Value grip = created_grip(self);
  Value pos;
  if (grip.is_object()) {
    if (!is_true(slot(self, msg::GripIsChild))) {
      const int64_t taken = pair_of(send(grip, msg::CurrentSize)).value_or(Pair{}).a + 1;
      items[0] = Value::integer(items[0].as_int() - taken);
      pos = beside_position(self, items[0].as_int());
    } else {
      pos = pair_value(items[0].as_int() - grip_width(self), 0);
    }
  }
  base_set_size(self, size);
  if (grip.is_object()) {
    send(grip, msg::SetPos, pos, false);
    send(grip, msg::InvalidateRect);
  }
  return self;
}

// The bar's width together with a grip beside it, when the grip exists.
Value current_size(Call& c) {
  const Value self = c.self();
  const Value s = base_size(self);
  const auto size = pair_of(s);
  if (!grip_beside(self).is_object() || !created_grip(self).is_object() || !size) return s;
  return pair_value(size->a + grip_width(self) + 1, size->b);
}

}  // namespace cvn::lib::activex::status_bar
