// The methods of CvpStatusBar, defined in three files: the life cycle,
// panels, caption and events (status_bar.cpp), the size grip
// (status_bar_grip.cpp) and the key-state refresh (status_bar_refresh.cpp).
// Internal to those files.
#pragma once

#include <optional>

#include "library/names.h"
#include "library/parts/part_args.h"
#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::activex::status_bar {

inline constexpr const char* kBase = "CvpActiveXControl";
inline constexpr const char* kCurrentControl = "MSComctlLib.SBarCtrl";
inline constexpr const char* kOlderControl = "COMCTL.SBarCtrl";
inline constexpr int64_t kWmDrawItem = 43;

// NIL and anything but .T. count as false.
using parts::is_true;
inline bool created(const Value& part) { return parts::is_number(send(part, msg::Status), 1); }
// Whether the bar hosts the older control (its CLSID compared exactly).
bool older_control(const Value& bar);
// The grip static when it holds a created static, else NIL.
Value created_grip(const Value& bar);
// {x, y} or {w, h} of an array of two numbers.
struct Pair {
  int64_t a = 0, b = 0;
};
std::optional<Pair> pair_of(const Value& v);
Value pair_value(int64_t a, int64_t b);

// The size grip.
Value set_size_grip(Call& c);
Value set_grip_is_child(Call& c);
Value size_grip_paint(Call& c);
Value size_grip_lb_down(Call& c);
Value show(Call& c);
Value hide(Call& c);
Value set_pos(Call& c);
Value set_size(Call& c);
Value current_size(Call& c);

// The key-state refresh.
Value handle_os_event(Call& c);
Value on_key_press(Call& c);
Value on_timer_event(Call& c);
Value async_refresh(Call& c);

}  // namespace cvn::lib::activex::status_bar
