// The status bar's key-state refresh: the keyboard hook and the timer post the
// bar a refresh event with the rectangle of a key-state panel, WM_DRAWITEM of
// the older control posts one for a child grip, and AsyncRefresh invalidates
// in the GUI thread. None of these paths draws.
#include <array>

#include "library/activex/status_bar.h"
#include "library/activex/status_bar_methods.h"
#include "library/activex/windows_calls.h"

namespace cvn::lib::activex::status_bar {

namespace {

// The runtime's key codes of the four keys and the panel style each refreshes.
struct KeyStyle {
  int64_t key;
  int64_t style;
};
constexpr std::array<KeyStyle, 4> kKeyStyles = {{{65556, 1}, {65680, 2}, {65581, 3}, {65681, 4}}};

// The x of a child grip, when a created one can clip the rectangles.
std::optional<int64_t> grip_x(const Value& self) {
  if (!is_true(slot(self, msg::SizeGrip)) || !is_true(slot(self, msg::GripIsChild))) return std::nullopt;
  const Value grip = created_grip(self);
  if (!grip.is_object()) return std::nullopt;
  if (const auto pos = pair_of(send(grip, msg::CurrentPos))) return pos->a;
  return std::nullopt;
}

// {Left + 2, 2, Left + Width - 2, the bar's height}, clipped at a child grip
// that lies strictly inside it.
Value refresh_rect(const Value& self, const Value& panel, std::optional<int64_t> gx) {
  const int64_t left = get(panel, msg::Left).as_int(), width = get(panel, msg::Width).as_int();
  const int64_t height = pair_of(send(self, msg::CurrentSize)).value_or(Pair{}).b;
  const int64_t x1 = left + 2;
  int64_t x2 = left + width - 2;
  if (gx && x1 < *gx && *gx < x2) x2 = *gx;
  return Value::array({Value::integer(x1), Value::integer(2), Value::integer(x2), Value::integer(height)});
}

void post_refresh(const Value& self, const Value& rect, const Value& target) {
  call("POSTAPPEVENT", kRefreshEvent, rect, target, self);
}

// The mirror's panels as they are now: one copy taken without a call in
// between, so a panel the GUI thread deletes meanwhile cannot shift the walk.
std::vector<Value> panels_now(const Value& self) {
  const Value mirror = slot(self, msg::ItemsCollection);
  if (!mirror.is_object()) return {};
  const ArrayData* items = slot(mirror, msg::Items).as_array();
  return items ? items->items : std::vector<Value>{};
}

// A panel still in the mirror and in the control (a removed one has Index 0).
bool still_there(const Value& self, const Value& panel) {
  if (!panel.is_object()) return false;
  const ArrayData* items = slot(slot(self, msg::ItemsCollection), msg::Items).as_array();
  if (!items) return false;
  bool found = false;
  for (const Value& v : items->items) found = found || v.as_object() == panel.as_object();
  return found && get(panel, msg::Index).as_int() >= 1;
}

}  // namespace

Value on_key_press(Call& c) {
  const Value self = c.self();
  const Value key = c.arg(1);
  int64_t style = 0;
  for (const KeyStyle& k : kKeyStyles)
    if (key.is_num() && key.as_int() == k.key) style = k.style;
  if (style == 0 || !created(self)) return self;
  const auto gx = grip_x(self);
  for (const Value& panel : panels_now(self)) {
    if (!still_there(self, panel)) continue;
    if (get(panel, msg::Style).as_int() != style) continue;
    post_refresh(self, refresh_rect(self, panel, gx), Value());
    break;
  }
  return self;
}

// In the timer thread: while another application is in front, every
// key-state panel is refreshed, since a key pressed there reaches no hook.
Value on_timer_event(Call& c) {
  const Value self = c.self();
  if (!created(self) || !is_true(send(self, msg::IsVisible))) return self;
  const Value fore = win(Win::GetForegroundWindow);
  Value top;
  for (Value at = self;;) {
    const Value form = call("GETPARENTFORM", at);
    if (!form.is_object()) break;
    top = at = form;
  }
  if (fore.as_int() != 0 && top.is_object()) {
    const Value hwnd = send(top, msg::GetHWND);
    if (fore.as_int() == hwnd.as_int() || win(Win::IsChild, hwnd, fore).as_int() != 0) return self;
  }
  const auto gx = grip_x(self);
  for (const Value& panel : panels_now(self)) {
    if (!still_there(self, panel)) continue;
    const int64_t s = get(panel, msg::Style).as_int();
    if (s >= 1 && s <= 4) post_refresh(self, refresh_rect(self, panel, gx), Value());
  }
  return self;
}

Value async_refresh(Call& c) {
  const Value self = c.self();
  Value rect = c.arg(1);
  if (!rect.is_array() || rect.as_array()->items.size() < 4) rect = Value();
  const Value target = c.arg(2);
  if (target.is_object())
    send(target, msg::InvalidateRect, rect);
  else
    send(self, msg::InvalidateRect, rect);
  return self;
}

// WM_DRAWITEM of the older control with a child grip: the default handling
// first, then the whole grip is repainted afterwards.
Value handle_os_event(Call& c) {
  const Value self = c.self();
  const Value message = c.arg(1);
  if (!message.is_num() || message.as_int() != kWmDrawItem) return Value();
  if (!older_control(self) || !is_true(slot(self, msg::GripIsChild))) return Value();
  const Value grip = slot(self, msg::SizeGripStatic);
  if (grip.is_nil()) return Value();
  send(self, msg::DefaultOSEventHandler, c.arg(1), c.arg(2), c.arg(3));
  post_refresh(self,
               Value::array({Value::integer(0), Value::integer(0), slot(self, msg::SizeGripWidth),
                             slot(self, msg::SizeGripHeight)}),
               grip);
  c.set(4, Value::logical(true));
  return Value();
}

}  // namespace cvn::lib::activex::status_bar
