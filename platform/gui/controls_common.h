// What the control classes share: their C++ state beside the part state, text
// in the fixed font, the system colours, the theme test, window messages and
// small value helpers. Internal to platform/gui/controls_*.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/names.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/windows/raster/controls.h"

namespace cvn::gui::controls {

// The C++ state a control keeps in PartState::extra; a kind's state derives
// from it so a derived kind (the spin button over the entry field) extends it.
struct ControlExtra {
  virtual ~ControlExtra() = default;
};

// The part's control state of type T, made on first ask.
template <class T>
T& extra(PartState& s) {
  if (T* t = s.extra ? dynamic_cast<T*>(static_cast<ControlExtra*>(s.extra.get())) : nullptr) return *t;
  auto fresh = std::make_shared<T>();
  T& ref = *fresh;
  s.extra = std::shared_ptr<ControlExtra>(std::move(fresh));
  return ref;
}
// The part's control state when it has one of type T.
template <class T>
T* extra_of(const Value& part) {
  PartState* s = part_state(part);
  return s && s->extra ? dynamic_cast<T*>(static_cast<ControlExtra*>(s->extra.get())) : nullptr;
}

// Messages the controls read beyond the core's.
namespace wmc {
inline constexpr uint32_t keydown = 0x0100, chr = 0x0102, menuchar = 0x0120, cuebanner = 0x1501;
}

// An 8-bit (ANSI) text as code points for the painters.
std::u32string text_of(std::string_view bytes);
const raster::SysColors& colors();
// Whether the theme is on for the application's controls (the theme library
// loaded, the theme active, the application themed and allowed themed
// controls), and whether a part draws itself themed: the theme is on and its
// UseVisualStyle is .T.
bool theme_on();
bool themed(const Value& part);
// The client area's size in pixels (0 x 0 before the window exists).
raster::Rect client_bounds(const PartState& s);
// A pointer message's lParam as client pixels (y from the top).
raster::Point lparam_point(uint32_t lparam);
// {x, y} and {x1, y1, x2, y2} as values.
Value point_value(int x, int y);
// The stored member, or NIL when the part's class has no such member.
Value member(const Value& part, Symbol name);
bool member_true(const Value& part, Symbol name);
// A caption member as text: a string, "" for anything else.
std::string caption_of(const Value& part, Symbol name);
// The state of the part a method runs on; raises the core's not-initialised
// error (answering nullptr) when Init has not run.
PartState* state_of(const Call& c, std::string_view operation);
// Marks the part dirty.
void repaint(const Value& part);
// The key code of a keyboard event (the runtime's codes).
namespace key {
inline constexpr int64_t backspace = 8, tab = 9, enter = 13, escape = 27, space = 32;
inline constexpr int64_t virt = 65536;  // a virtual key: 65536 + its code
inline constexpr int64_t end = virt + 35, home = virt + 36, left = virt + 37, up = virt + 38, right = virt + 39,
                         down = virt + 40, del = virt + 46, page_up = virt + 33, page_down = virt + 34;
}  // namespace key

}  // namespace cvn::gui::controls
