// Owner-drawn push buttons.
#include "library/parts/push_button.h"

#include <vector>

#include "library/frame/exception.h"
#include "library/names.h"
#include "library/parts/part_args.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/ops.h"

namespace cvn::lib::parts {

namespace {

// Answers the owner-draw event by asking the program's Draw callbacks and, when they want it,
// drawing the classic background, edge and focus rectangle. handle_event runs one pass or two
// phases depending on the draw mode, draw_phase asks the callbacks, and draw_default reads the
// phase back from the second element of the info array that they all share. The draw mode is held
// twice, on the part and on its base, and set_draw_mode keeps the two in step.
constexpr int kPartParams = 6;
// draw_default tests these as bits, so they must not overlap: in mode 2 a pass with 8 cannot also
// draw the focus rectangle.
constexpr int64_t kBackgroundPhase = 8, kFocusPhase = 32;
constexpr int kPressed = 3;  // ControlState
constexpr int kSunkenOuter = 2, kRaised = 5, kSunken = 10;
constexpr int kFlat = 16399, kMono = 32783;  // BF_RECT with BF_FLAT, with BF_MONO

Value point(int64_t x, int64_t y) { return Value::array({Value::integer(x), Value::integer(y)}); }

// Asked afresh at each drawing, so a theme switched on or off counts from the next one.
bool themed(const Value& self) {
  return call("ISTHEMEACTIVE").as_log() && is_true(get(self, msg::UseVisualStyle));
}

// The base class's own DrawMode, under the name it shares with ours.
void put_base_draw_mode(const Value& self, const Value& mode) {
  put(get(self, msg::CvpBasePushButton), msg::drawMode, mode);
}

// Without an argument nothing changes. After an error whose block returns, both copies keep the
// old mode.
Value set_draw_mode(Call& c) {
  if (c.count() == 0) return Value();
  const Value self = c.self();
  const Value mode = c.arg(1);
  if (!mode.is_num()) {
    raise_cvp(msg::raiseParameterType, declared_args(c, 1));
    return Value();  // nothing usable to store or hand on
  }
  if (!is_number(mode, 0) && !is_number(mode, 1) && !is_number(mode, 2)) {
    raise_cvp(msg::raiseParameterValue, declared_args(c, 1));
    return Value();
  }
  // Written to the slot directly, since a put would come back to this ASSIGN method.
  slot(self, msg::drawMode) = mode;
  // The base is told only 0 or 1: mode 2 is stored as 2 here and as 1 there.
  put_base_draw_mode(self, is_number(mode, 2) ? Value::integer(1) : mode);
  return Value();
}

Value init(Call& c) {
  const Value self = c.self();
  send_as(self, "CvpBasePushButton", msg::init, declared_params(c, kPartParams));
  // Goes through the ASSIGN, so the base's copy starts at 0 as well.
  put(self, msg::drawMode, Value::integer(0));
  return self;
}

Value create(Call& c) {
  const Value self = c.self();
  send_as(self, "CvpBasePushButton", msg::Create, declared_params(c, kPartParams));
  // The mode is read once here, so DrawMode has to be set before Create for this to switch on
  // tracking.
  if (!is_number(get(self, msg::drawMode), 0)) send(self, msg::SetTrackPointer, true);
  return self;
}

// One phase: the Draw method and the Draw block are asked, and the classic
// drawing runs once when either wants it.
void draw_phase(const Value& self, const Value& ps, const Value& info) {
  const Value args[] = {ps, info};
  bool wanted = is_true(send(self, msg::Draw, args));
  const Value block = get(self, msg::Draw);
  // The block is evaluated even when the method has already answered .T., and gets the part as a
  // third argument.
  if (block.is_block() && is_true(eval_with(block, ps, info, self))) wanted = true;
  if (wanted) send(self, msg::DrawDefault, args);
}

Value handle_event(Call& c) {
  const Value self = c.self();
  if (!is_number(c.arg(1), event::owner_draw)) return send_as(self, "CvpBasePushButton", msg::handleEvent, c.args());
  const Value ps = c.arg(2), info = c.arg(3);
  ArrayData* phases = info.as_array();
  // Mode 1, or an info value with no second element to write the phase into, gets a single pass
  // with info unchanged.
  if (is_number(get(self, msg::drawMode), 1) || !phases || phases->items.size() < 2) {
    draw_phase(self, ps, info);
    return self;
  }
  for (int64_t phase : {kBackgroundPhase, kFocusPhase}) {
    // Written into the caller's own array, which info shares: the callbacks see 8, then 32, and 32
    // remains afterwards. Background comes first so that it does not cover the focus rectangle.
    phases->items[1] = Value::integer(phase);
    draw_phase(self, ps, info);
  }
  return self;
}

void edge(const Value& ps, const Value& from, const Value& to, int kind) { call("GRAEDGE", ps, from, to, kind); }
void edge(const Value& ps, const Value& from, const Value& to, int kind, int flags) {
  call("GRAEDGE", ps, from, to, kind, flags);
}

Value draw_default(Call& c) {
  const Value self = c.self();
  const Value ps = c.arg(1), info = c.arg(2);
  const ArrayData* i = info.as_array();
  const Value size = send(self, msg::currentSize);
  const ArrayData* wh = size.as_array();
  // Too short an info array or size draws nothing, yet the answer is still .T.
  if (!i || i->items.size() < 4 || !wh || wh->items.size() < 2) return Value::logical(true);
  const int64_t w = static_cast<int64_t>(wh->items[0].as_num()), h = static_cast<int64_t>(wh->items[1].as_num());
  // An action that is no number counts as 0, which matches neither phase.
  const int64_t bits = i->items[1].is_num() ? static_cast<int64_t>(i->items[1].as_num()) : 0;
  const Value mode = get(self, msg::drawMode);
  const bool is_default = is_true(get(self, msg::Default));
  if (is_number(mode, 2) && (bits & kBackgroundPhase) == kBackgroundPhase) {
    const ArrayData* r = i->items[3].as_array();
    if (r && r->items.size() >= 4)
      call("GRABACKGROUND", ps, Value::array({r->items[0], r->items[1]}), Value::array({r->items[2], r->items[3]}),
           true);
    if (!themed(self)) {
      const bool pressed = is_number(get(self, msg::ControlState), kPressed);
      if (is_default) {
        if (pressed) {
          // Leaves room for the outer frame: on an 80 by 25 button this edge runs from (1,1) to
          // (78,23).
          edge(ps, point(1, 1), point(w - 2, h - 2), kSunkenOuter, kFlat);
        } else {
          edge(ps, point(0, 1), point(w - 2, h - 1), kRaised);
        }
        // The default button's extra frame comes last, over the inner edge; NIL points leave the
        // rectangle to GRAEDGE.
        edge(ps, Value(), Value(), kSunkenOuter, kMono);
      } else {
        edge(ps, Value(), Value(), pressed ? kSunken : kRaised);
      }
    }
  }
  // Mode 1 has no phases, so there the focus alone decides; otherwise the focus bit must be set
  // too.
  if (is_true(send(self, msg::HasInputFocus)) &&
      (is_number(mode, 1) || (bits & kFocusPhase) == kFocusPhase)) {
    if (is_default) {
      // Four pixels in from each side: 80 by 25 gives (4,4) to (75,20).
      call("GRAFOCUSRECT", ps, point(4, 4), point(w - 5, h - 5));
    } else {
      call("GRAFOCUSRECT", ps, Value(), Value());
    }
  }
  return Value::logical(true);
}

// Themed, the button looks different under the pointer.
Value enter_or_leave(Call& c) {
  const Value self = c.self();
  if (themed(self)) send(self, msg::InvalidateRect);
  return self;
}

}  // namespace

// The class being built needs CvpBasePushButton among its ancestors, because init, create and
// handle_event send to it by name.
void add_push_button_members(ClassBuilder& b) {
  b.var("DrawMode");
  b.assign("DrawMode", "SetDrawMode", set_draw_mode);
  b.method("Init", init);
  b.method("Create", create);
  b.method("HandleEvent", handle_event);
  b.method("Enter", enter_or_leave);
  b.method("Leave", enter_or_leave);
  b.method("DrawDefault", draw_default);
}

}  // namespace cvn::lib::parts
