// The part core: kinds, part state, the hwnd <-> part link, the part procedure
// that turns window messages into part callbacks and events, and CvpWindow.
#include "platform/gui/window.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/gui/controls.h"
#include "platform/gui/desktop.h"
#include "platform/gui/drag_data.h"
#include "platform/gui/look.h"
#include "platform/gui/names.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/symbols.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/windows/colors.h"
#include "platform/windows/dll.h"
#include "platform/windows/raster/paint.h"

namespace cvn::gui {

namespace {

// --- kinds -------------------------------------------------------------------

struct Kinds {
  // Guards both containers. Pointers to kinds are used after it is released, which works because
  // entries are not erased.
  std::mutex mutex;
  std::deque<PartKind> kinds;  // stable addresses
  std::map<std::string, PartKind*> by_class;  // upper-case class name
};

Kinds& kinds() {
  static auto* k = new Kinds;  // never destroyed: parts point at their kind
  return *k;
}

// Searches depth first: the class's own name, then each superclass with its ancestors, in the
// order of the list. With supers {B, C}, all of B's line is tried before C. The kinds mutex is
// taken anew for each name, so the recursion holds no lock.
const PartKind* kind_of_class(const ClassInfo* c) {
  if (!c) return nullptr;
  if (const PartKind* k = find_part_kind(c->name)) return k;
  for (const ClassInfo* s : c->supers)
    if (const PartKind* k = kind_of_class(s)) return k;
  return nullptr;
}

// --- hwnd -> part --------------------------------------------------------------

struct Links {
  std::mutex mutex;
  std::unordered_map<uint32_t, ObjectData*> parts;  // not owned: the part unlinks itself
};

Links& links() {
  static auto* l = new Links;
  return *l;
}

// A part whose client is its own window is linked twice under the same handle, which leaves one
// entry.
void link(uint32_t hwnd, ObjectData* o) {
  if (!hwnd) return;
  std::lock_guard lock(links().mutex);
  links().parts[hwnd] = o;
}

void unlink(uint32_t hwnd) {
  if (!hwnd) return;
  std::lock_guard lock(links().mutex);
  links().parts.erase(hwnd);
}

// --- arguments -----------------------------------------------------------------

std::optional<raster::Point> point_arg(const Value& v) {
  // Accepts an array of at least two finite numbers and drops fractions toward zero: {10.9, -3.7}
  // gives {10, -3}. The range is tested before the cast because converting a double too large for
  // int is undefined.
  const ArrayData* a = v.as_array();
  if (!a || a->items.size() < 2 || !a->items[0].is_num() || !a->items[1].is_num()) return std::nullopt;
  const double x = a->items[0].as_num(), y = a->items[1].as_num();
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > raster::kMaxSurfaceSide * 4.0 ||
      std::abs(y) > raster::kMaxSurfaceSide * 4.0)
    return std::nullopt;
  return raster::Point{static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))};
}

Value point_value(raster::Point p) { return Value::array({Value::integer(p.x), Value::integer(p.y)}); }

bool is_part(const Value& v) { return part_state(v) != nullptr; }

// The operation name errors of a method carry.
std::string op(std::string_view method) { return "CvpWindow:" + std::string(method); }

// Raising does not end the calling method, so callers must test for null and answer something
// themselves.
PartState* state_or_raise(const Call& c, std::string_view method) {
  PartState* s = part_state(c.self());
  if (!s) raise(err::part_not_initialised, {.operation = op(method), .args = Value::array({c.self()})});
  return s;
}

// As state_or_raise, and also null for a part without a window. The desktop passes although it may
// have no window, so callers that need one must test for it.
PartState* created_or_raise(const Call& c, std::string_view method) {
  PartState* s = state_or_raise(c, method);
  if (s && !s->hwnd && !is_desktop(*s)) {
    raise(err::part_not_created, {.operation = op(method), .args = Value::array({c.self()}), .can_default = true});
    return nullptr;
  }
  return s;
}

// The window of a part's parent that children go into (0: the desktop).
uint32_t parent_client(const PartState& s) {
  const PartState* p = part_state(s.parent);
  return p ? p->client : 0;
}

}  // namespace

// --- kinds (public) --------------------------------------------------------------

const PartKind& register_part_kind(PartKind kind) {
  Kinds& k = kinds();
  std::lock_guard lock(k.mutex);
  // The upper-case key makes class names match in any letter case.
  const std::string key = upper(kind.part_class);
  auto it = k.by_class.find(key);
  // A kind registered again is overwritten in place, so parts already pointing at it see the new
  // one and no pointer changes.
  if (it != k.by_class.end()) {
    *it->second = std::move(kind);
    return *it->second;
  }
  // Adding at the end of a deque leaves references to its other elements valid, which the pointers
  // in by_class and in the parts rely on.
  k.kinds.push_back(std::move(kind));
  k.by_class[key] = &k.kinds.back();
  return k.kinds.back();
}

const PartKind* find_part_kind(std::string_view part_class) {
  Kinds& k = kinds();
  std::lock_guard lock(k.mutex);
  auto it = k.by_class.find(upper(part_class));
  return it == k.by_class.end() ? nullptr : it->second;
}

const PartKind& window_kind() {
  static const PartKind& kind = register_part_kind(
      {.part_class = "CvpWindow", .window_class = "Static", .width = 100, .height = 100});
  return kind;
}

// --- state ---------------------------------------------------------------------

void PartState::trace(Tracer& t) const {
  // These are the counted references a part holds, the same set that clear_refs drops. A new Value
  // field that can refer to an object belongs in both.
  t(parent);
  t(owner);
  for (const Value& c : children) t(c);
  t(pres_params);
  t(pres_space);
  t(pointer);
}

void PartState::clear_refs() {
  parent = Value();
  owner = Value();
  children.clear();
  pres_params = Value();
  pres_space = Value();
  pointer = Value();
}

PartState::~PartState() {
  // A part that is freed without Destroy takes its windows with it.
  unlink(hwnd);
  // Both handles are unlinked before the window is destroyed, so part_of_hwnd cannot hand out the
  // object while it is being freed. After destroy_part the handles are 0 and nothing happens here.
  unlink(client);
  if (hwnd) windows::destroy_window(hwnd);
}

// Makes a counted reference from the state's uncounted back pointer.
Value PartState::self() const { return object ? Value::object(Rc<ObjectData>(object)) : Value(); }

PartState* part_state(const Value& part) { return native_state<PartState>(part); }

uint32_t part_hwnd(const Value& part) {
  const PartState* s = part_state(part);
  return s ? s->hwnd : 0;
}

Value part_of_hwnd(uint32_t hwnd) {
  // The counted reference is made while the mutex is held, because the table itself does not keep
  // the part alive.
  std::lock_guard lock(links().mutex);
  auto it = links().parts.find(hwnd);
  return it == links().parts.end() ? Value() : Value::object(Rc<ObjectData>(it->second));
}

// --- geometry --------------------------------------------------------------------

raster::Rect device_rect(raster::Point pos, raster::Point size, int parent_height) {
  // Turns a bottom-left position counted upward into a rectangle counted downward. Position {10,
  // 20} and size {100, 30} in a parent 200 high give top 200 - 20 - 30 = 150 and the rectangle
  // {10, 150, 110, 180}.
  const int top = parent_height - pos.y - size.y;
  return {pos.x, top, pos.x + size.x, top + size.y};
}

// The inverse of device_rect: {10, 150, 110, 180} in a height of 200 gives back {10, 20}.
raster::Point part_pos(const raster::Rect& device, int parent_height) {
  return {device.left, parent_height - device.bottom};
}

// The two corners may come in either order. With height 100, {10, 20, 50, 60} and {50, 60, 10, 20}
// both give {10, 40, 50, 80}. The caller must have checked that there are four numbers.
raster::Rect device_rect_of(const ArrayData& corners, int height) {
  const auto at = [&](size_t i) { return static_cast<int>(corners.items[i].as_int()); };
  const int x1 = at(0), y1 = at(1), x2 = at(2), y2 = at(3);
  return {std::min(x1, x2), height - std::max(y1, y2), std::max(x1, x2), height - std::min(y1, y2)};
}

// Positions count from the bottom of the parent part's client rectangle, which
// its size gives: a window smaller for now (a minimized tab page shows only its
// tab) does not move the children.
int parent_client_height(const PartState& s) {
  const PartState* p = part_state(s.parent);
  // A part without a parent is placed like a child of the desktop.
  if (!p || is_desktop(*p)) return windows::desktop_rect().height();
  return client_rect_of(*p).height();
}

// --- events ----------------------------------------------------------------------

void post_part_event(int64_t code, Value mp1, Value mp2, const Value& part) {
  // The event is queued rather than handled here; one without a part is addressed to the
  // application window.
  screen::post_app_event(code, std::move(mp1), std::move(mp2), part.is_nil() ? screen::app_window() : part);
}

// A form has a separate frame and client, and both are marked. For other parts the two handles are
// equal and the second test avoids marking the window twice.
void invalidate_part(const PartState& s) {
  if (s.client) windows::invalidate(s.client);
  if (s.hwnd && s.hwnd != s.client) windows::invalidate(s.hwnd);
}

Value pointer_mp1(const PartState& s, int button, uint32_t lparam) {
  // The low word is x and the high word y, both signed, since a pointer can be left of or above
  // the window. An lparam of 0x0005000A is x 10, y 5; in a client 100 high that becomes {10, 94}.
  const int x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>(lparam >> 16);
  int height = s.size.y;
  if (s.client) {
    // The window's actual height is preferred, as it can differ from the part's size: a form's
    // client is smaller than the form.
    if (auto params = windows::window_params(s.client)) height = params->rect.height();
  }
  return Value::array({Value::integer(button), point_value({x, height - 1 - y})});
}

namespace {

// Messages the core turns into part behaviour; everything else goes down the chain.
int32_t part_proc(ObjectData* object, const windows::Message& m, const windows::NextProc& next) {
  // This reference keeps the part alive until the message is done, even if a callback drops the
  // last other one.
  Value part = Value::object(Rc<ObjectData>(object));
  PartState* s = part_state(part);
  if (!s || !s->kind) return next(m);
  // The kind sees each message first. An answer from it ends the handling; no answer lets the
  // common handling below go on.
  if (s->kind->message) {
    if (std::optional<int32_t> answer = s->kind->message(*s, m)) return *answer;
  }
  // Both windows of a form share this procedure. This is true for the outer one, and false
  // throughout for parts with a single window.
  const bool frame = s->hwnd != s->client && m.hwnd == s->hwnd;
  switch (m.msg) {
    case wm::paint: {
      // Returns before validate(), so nothing is marked as painted while updates are locked.
      // LockUpdate invalidates the part when the lock ends.
      if (s->update_locked) return 0;
      if (auto surface = windows::window_surface(m.hwnd)) {
        if (frame)
          paint_frame(*s, *surface);
        else if (s->kind->paint)
          s->kind->paint(*s, *surface);
        else
          raster::fill_rect(*surface, surface->bounds(), face_pixel(*s));
      }
      // Done even when there was no surface, since a window left invalid would keep asking to be
      // painted.
      windows::validate(m.hwnd);
      return 0;
    }
    // Gaining the focus is posted and handled later from the event queue, while losing it below
    // calls the part at once.
    case wm::setfocus:
      post_part_event(event::set_focus, Value(), Value(), part);
      return 0;
    case wm::killfocus:
      send(part, msg::KillInputFocus);
      return 0;
    // The window stays as it is for now; what closing means is decided when the event reaches
    // HandleEvent.
    case wm::close:
      post_part_event(event::close, Value(), Value(), part);
      return 0;
    case wm::powerbroadcast:
    case wm::settingchange: {
      // Power and settings broadcasts reach the callbacks of parts directly on the desktop. A part
      // without the matching method leaves the message to the next procedure; otherwise the
      // callback's answer becomes the message's result.
      const PartState* p = part_state(s->parent);
      if (!p || !is_desktop(*p)) return next(m);
      const Symbol callback = m.msg == wm::powerbroadcast ? msg::SystemPowerStatus : msg::SystemPropertyChanged;
      if (!is_method(part, callback)) return next(m);
      return static_cast<int32_t>(
          send(part, callback, Value::integer(m.wparam), Value::integer(m.lparam)).as_int());
    }
    case wm::mousemove:
      if (frame) return 0;
      // Enter is sent once, before the first motion is posted. The flag is set before the call so
      // that a message arriving during the callback does not send Enter again.
      if (s->track_pointer && !s->pointer_inside) {
        s->pointer_inside = true;
        send(part, msg::Enter, pointer_mp1(*s, 0, m.lparam), Value());
      }
      post_part_event(event::pointer_motion, pointer_mp1(*s, 0, m.lparam), Value(), part);
      return 0;
    case wm::mouseleave:
      // Leave answers an earlier Enter, so it is skipped when no Enter came first or tracking has
      // since been turned off.
      if (s->pointer_inside) {
        s->pointer_inside = false;
        if (s->track_pointer) send(part, msg::Leave, Value(), Value());
      }
      return 0;
    case wm::lbuttondown:
    case wm::rbuttondown:
      // A press on the frame also brings the window forward, but only one on the client is posted
      // as an event.
      windows::set_foreground_window(m.hwnd);
      if (frame) return 0;
      post_part_event(event::pointer_down, pointer_mp1(*s, m.msg == wm::lbuttondown ? 1 : 2, m.lparam), Value(),
                      part);
      return 0;
    case wm::lbuttonup:
    case wm::rbuttonup:
      // Releasing the left button over the frame's close button posts close. The test uses window
      // pixels counted downward, with the right and bottom edges outside.
      if (frame) {
        const raster::Point at{static_cast<int16_t>(m.lparam & 0xFFFF), static_cast<int16_t>(m.lparam >> 16)};
        const raster::Rect close = close_button_rect(s->size.x);
        if (m.msg == wm::lbuttonup && at.x >= close.left && at.x < close.right && at.y >= close.top &&
            at.y < close.bottom)
          post_part_event(event::close, Value(), Value(), part);
        return 0;
      }
      post_part_event(event::pointer_up, pointer_mp1(*s, m.msg == wm::lbuttonup ? 1 : 2, m.lparam), Value(), part);
      return 0;
    case wm::lbuttondblclk:
    case wm::rbuttondblclk:
      if (frame) return 0;
      post_part_event(event::pointer_double, pointer_mp1(*s, m.msg == wm::lbuttondblclk ? 1 : 2, m.lparam),
                      Value(), part);
      return 0;
    // Repaints with the new theme, then passes the message on so the next procedure sees it too.
    case wm::themechanged:
      invalidate_part(*s);
      return next(m);
    case wm::mdigetactive:
      if (frame) return static_cast<int32_t>(windows::mdi_active(s->client));
      return next(m);
    case kDropMessage: {
      // A part with DragEnter and DragDrop is a drop target; the frame of a form is none.
      const std::optional<DragPayload> payload = payload_of_drop(m);
      // Both methods must exist before the part answers as a target. The answer then holds the
      // target flag, plus the taken flag when the drop came back as 1.
      if (frame || !payload || !is_method(part, msg::DragEnter) || !is_method(part, msg::DragDrop)) return next(m);
      return kDropTarget | (drop_on_part(part, make_drag_data(*payload)) == 1 ? kDropTaken : 0);
    }
    default:
      return next(m);
  }
}

// The lambda holds the object uncounted on purpose: a counted reference would let the part's own
// window keep it alive. The part destroys its window before it goes, in destroy_part or its
// destructor.
int push_part_proc(uint32_t hwnd, ObjectData* object) {
  return windows::push_message_proc(
      hwnd, [object](const windows::Message& m, const windows::NextProc& next) { return part_proc(object, m, next); });
}

void add_child(PartState& parent, const Value& child) {
  // Compares identity, not content, so a part is listed once and keeps its place in the list.
  for (const Value& c : parent.children)
    if (c.identical(child)) return;
  parent.children.push_back(child);
}

void remove_child(PartState& parent, const Value& child) {
  auto& v = parent.children;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Value& c) { return c.identical(child); }), v.end());
}

// Moves the part's windows to its state's position and size.
void place(PartState& s) {
  // A part not yet created is skipped, and with it its children, which cannot have windows without
  // it.
  if (!s.hwnd) return;
  // Device coordinates count from the top, so a child must move when its parent's height changes.
  // A child at y 20, 30 high, has its top at 150 in a parent 200 high and at 200 in one 250 high;
  // hence the recursion below.
  const raster::Rect r = device_rect(s.pos, s.size, parent_client_height(s));
  windows::move_window(s.hwnd, r);
  if (s.client != s.hwnd) windows::move_window(s.client, client_rect_of(s));
  // Children keep their distance from the bottom of their parent.
  for (const Value& c : s.children)
    if (PartState* cs = part_state(c)) place(*cs);
  invalidate_part(s);
}

}  // namespace

// --- the part's C++ side ------------------------------------------------------------

PartState& init_part(const Call& c, const PartKind& kind, int first) {
  // Shared by Init, Create and Configure, which take the same arguments starting at index `first`.
  // The state is made on the first call, and a NIL argument keeps what an earlier call stored, so
  // Init(oParent) followed by Create() still uses oParent.
  ObjectData* o = c.self().as_object();
  PartState* s = part_state(c.self());
  if (!s) {
    auto fresh = std::make_unique<PartState>();
    fresh->kind = &kind;
    fresh->object = o;
    fresh->size = {kind.width, kind.height};
    fresh->pres_params = Value::array();
    // The plain pointer is taken before the object becomes the owner of the state.
    s = fresh.get();
    o->native = std::move(fresh);
  }
  // Reports a bad argument without stopping; the rest are still taken, and the bad one leaves its
  // field unchanged.
  auto bad = [&] { raise_arg(op("Init"), c.args()); };
  const Value parent = c.arg(first), owner = c.arg(first + 1), pos = c.arg(first + 2), size = c.arg(first + 3),
              pres = c.arg(first + 4), visible = c.arg(first + 5);
  if (is_part(parent))
    s->parent = parent;
  else if (!parent.is_nil())
    bad();
  // The parent is settled before the owner, because an owner not given falls back to the parent.
  if (s->parent.is_nil()) s->parent = desktop_part();
  if (is_part(owner))
    s->owner = owner;
  else if (!owner.is_nil())
    bad();
  if (s->owner.is_nil()) s->owner = s->parent;
  if (!pos.is_nil()) {
    if (auto p = point_arg(pos)) s->pos = *p;
    else bad();
  }
  if (!size.is_nil()) {
    auto p = point_arg(size);
    // A zero size is allowed, a negative one is refused.
    if (p && p->x >= 0 && p->y >= 0) s->size = *p;
    else bad();
  }
  if (pres.is_array()) {
    // Each element must be an {id, value} pair. A malformed one raises an error and the pairs
    // after it are still stored.
    for (const Value& pair : pres.as_array()->items) {
      const ArrayData* p = pair.as_array();
      if (p && p->items.size() >= 2 && p->items[0].is_num())
        set_pres_param(*s, p->items[0].as_int(), p->items[1]);
      else
        bad();
    }
  } else if (!pres.is_nil()) {
    bad();
  }
  if (visible.is_log())
    s->visible = visible.as_log();
  else if (!visible.is_nil())
    bad();
  // The Visible member mirrors the state for classes that have it; set_visible does the same on
  // later changes.
  if (o && o->cls && o->cls->find_member(msg::Visible, false)) slot(c.self(), msg::Visible) = Value::logical(s->visible);
  return *s;
}

bool create_part(const Value& part, PartState& s) {
  // A part gets one window at a time, and its parent must have one first unless that is the
  // desktop.
  if (s.hwnd || is_desktop(s)) {
    raise(err::part_created, {.operation = op("Create"), .args = Value::array({part}), .can_default = true});
    return false;
  }
  PartState* parent = part_state(s.parent);
  if (parent && !is_desktop(*parent) && !parent->hwnd) {
    raise(err::part_not_created, {.operation = op("Create"), .args = Value::array({s.parent}), .can_default = true});
    return false;
  }
  // Decides between an owned window on the desktop and a child window. The owner's window is used
  // only in the first case.
  const bool top = !parent || is_desktop(*parent);
  windows::WindowParams p;
  p.class_name = s.kind->window_class;
  p.style = s.kind->style | (top ? 0 : windows::kWsChild) | (s.visible ? windows::kWsVisible : 0);
  p.ex_style = s.kind->ex_style;
  p.rect = device_rect(s.pos, s.size, parent_client_height(s));
  p.parent = parent_client(s);
  p.owner = top ? part_hwnd(s.owner) : 0;
  const uint32_t hwnd = windows::create_window(p);
  if (!hwnd) {
    raise({err::part_window_failed, windows::last_error()},
          {.operation = op("Create"), .args = Value::array({part}), .can_default = true});
    return false;
  }
  // The frame doubles as the client until a form gets an inner window of its own.
  s.hwnd = s.client = hwnd;
  if (s.kind->form) {
    windows::WindowParams cp;
    cp.class_name = s.kind->window_class + ".client";
    cp.style = windows::kWsChild | windows::kWsVisible;
    cp.rect = client_rect_of(s);
    cp.parent = hwnd;
    s.client = windows::create_window(cp);
    // Undoes the frame so the part is back to not created and Create can be tried again. Nothing
    // has been linked yet, so nothing needs unlinking.
    if (!s.client) {
      windows::destroy_window(hwnd);
      s.hwnd = 0;
      raise({err::part_window_failed, windows::last_error()},
            {.operation = op("Create"), .args = Value::array({part}), .can_default = true});
      return false;
    }
  }
  // Links and procedures come after the windows exist, so messages sent while a window is being
  // created do not reach part_proc.
  link(s.hwnd, s.object);
  link(s.client, s.object);
  s.proc_id = push_part_proc(s.hwnd, s.object);
  if (s.client != s.hwnd) s.client_proc_id = push_part_proc(s.client, s.object);
  if (parent) add_child(*parent, part);
  invalidate_part(s);
  // Runs once the part is linked, has its procedures and is in its parent's list, so the hook
  // finds it complete. Coming to the foreground waits until after it.
  if (s.kind->created) s.kind->created(s);
  if (top && s.visible) windows::set_foreground_window(s.hwnd);
  return true;
}

void destroy_part(const Value& part) {
  PartState* s = part_state(part);
  if (!s || is_desktop(*s)) return;
  // Children go first, from a copy of the list, because each one removes itself from the original.
  // The copy also keeps them alive during the loop.
  for (const Value& c : std::vector<Value>(s->children)) destroy_part(c);
  if (s->hwnd) {
    // The hook runs while the handles are still valid and linked.
    if (s->kind->destroying) s->kind->destroying(*s);
    unlink(s->hwnd);
    unlink(s->client);
    windows::destroy_window(s->hwnd);  // the client goes with it
    // Zero handles mark the part as not created and keep the destructor from destroying the
    // windows again.
    s->hwnd = s->client = 0;
    s->proc_id = s->client_proc_id = 0;
  }
  // Must come before clear_refs, which drops the reference to the parent.
  if (PartState* p = part_state(s->parent)) remove_child(*p, part);
  if (s->pres_space.is_object()) {
    // Taken out of the state before its Destroy runs, so code called from there does not find a
    // space that is going away.
    Value ps = std::exchange(s->pres_space, Value());
    if (is_method(ps, msg::Destroy)) send(ps, msg::Destroy);
  }
  // The state itself stays with its position, size, visibility and colours. A later Create starts
  // from these, with the desktop as parent unless another is given.
  s->track_pointer = s->pointer_inside = s->update_locked = false;
  s->clear_refs();
  clear_slots(part);
}

void set_pres_param(PartState& s, int64_t id, const Value& v) {
  // The list is NIL after destroy_part, so it is made again on demand.
  if (!s.pres_params.is_array()) s.pres_params = Value::array();
  auto& items = s.pres_params.as_array()->items;
  // An id already present gets its value replaced in place, which keeps one pair per id and the
  // order of first use.
  for (Value& pair : items) {
    ArrayData* p = pair.as_array();
    if (p && p->items.size() >= 2 && p->items[0].is_num() && p->items[0].as_int() == id) {
      p->items[1] = v;
      return;
    }
  }
  items.push_back(Value::array({Value::integer(id), v}));
}

// NIL is the answer both for an id that is not there and for one stored with NIL.
Value pres_param(const PartState& s, int64_t id) {
  if (const ArrayData* a = s.pres_params.as_array())
    for (const Value& pair : a->items) {
      const ArrayData* p = pair.as_array();
      if (p && p->items.size() >= 2 && p->items[0].is_num() && p->items[0].as_int() == id) return p->items[1];
    }
  return Value();
}

Value make_pres_space(const Value& part) {
  Value cls;
  // CVPPRESSPACE is preferred when it is defined, with CVPBASEPRESSSPACE as the fallback. With
  // neither, the answer is NIL.
  if (is_function("CVPPRESSPACE"))
    cls = call("CVPPRESSPACE");
  else if (is_function("CVPBASEPRESSPACE"))
    cls = call("CVPBASEPRESSPACE");
  if (!cls.is_object()) return Value();
  Value ps = send(cls, msg::New);
  if (ps.is_object()) send(ps, msg::Create, part);
  return ps;
}

// --- CvpWindow ------------------------------------------------------------------------

namespace {

// A class with no registered kind in its ancestry is treated as a plain window.
const PartKind& kind_of(const Value& self) {
  const ObjectData* o = self.as_object();
  const PartKind* k = o ? kind_of_class(o->cls) : nullptr;
  return k ? *k : window_kind();
}

Value m_init(Call& c) {
  init_part(c, kind_of(c.self()));
  return c.self();
}

Value m_create(Call& c) {
  // Arguments are merged into the state first, then the window is made. The part itself is
  // answered even when that fails, so callers learn the outcome from Status().
  PartState& s = init_part(c, kind_of(c.self()));
  create_part(c.self(), s);
  return c.self();
}

Value m_configure(Call& c) {
  PartState& s = init_part(c, kind_of(c.self()));
  // Before Create this just stores the new settings; afterwards they are applied to the window at
  // once.
  if (s.hwnd) {
    place(s);
    windows::show_window(s.hwnd, s.visible);
  }
  return c.self();
}

Value m_destroy(Call& c) {
  destroy_part(c.self());
  return c.self();
}

Value m_status(Call& c) {
  const PartState* s = part_state(c.self());
  return Value::integer(s && (s->hwnd || is_desktop(*s)) ? screen::window_status::create
                                                            : screen::window_status::init);
}

void set_visible(const Value& self, PartState& s, bool on) {
  s.visible = on;
  const ObjectData* o = self.as_object();
  if (o->cls->find_member(msg::Visible, false)) slot(self, msg::Visible) = Value::logical(on);
  // Without a window the wish is only recorded, and create_part uses it for the window's style.
  if (!s.hwnd) return;
  windows::show_window(s.hwnd, on);
  const PartState* p = part_state(s.parent);
  const bool top = !p || is_desktop(*p);
  if (on) {
    if (top) windows::set_foreground_window(s.hwnd);
    invalidate_part(s);
  } else {
    // A hidden top-level window gives up the foreground instead of keeping it unseen.
    if (top && windows::foreground_window() == s.hwnd) windows::set_foreground_window(0);
    // The parent has to repaint the area the hidden part covered.
    if (p && p->client) windows::invalidate(p->client);
  }
}

Value m_show(Call& c) {
  PartState* s = created_or_raise(c, "Show");
  if (!s || is_desktop(*s)) return Value::logical(false);
  set_visible(c.self(), *s, true);
  return Value::logical(true);
}

Value m_hide(Call& c) {
  PartState* s = created_or_raise(c, "Hide");
  if (!s || is_desktop(*s)) return Value::logical(false);
  set_visible(c.self(), *s, false);
  return Value::logical(true);
}

Value m_is_visible(Call& c) {
  const PartState* s = part_state(c.self());
  if (!s) return Value::logical(false);
  if (is_desktop(*s)) return Value::logical(true);
  // Asks the window rather than the stored flag, so a part not created yet answers .F. even if it
  // is meant to be visible.
  auto params = s->hwnd ? windows::window_params(s->hwnd) : std::nullopt;
  return Value::logical(params && (params->style & windows::kWsVisible));
}

Value m_get_hwnd(Call& c) {
  PartState* s = part_state(c.self());
  if (!s) return Value::integer(0);
  const Value n = c.arg(1);
  // NIL, 0 and -1 stand for the part's main window. Other numbers go to the kind, if it has inner
  // windows to answer with.
  if (n.is_num() && n.as_int() != -1 && n.as_int() != 0 && s->kind->sub_hwnd)
    return Value::integer(s->kind->sub_hwnd(*s, static_cast<int>(n.as_int())));
  return Value::integer(s->hwnd);
}

// SendOSMsg/PostOSMsg(hWnd, nMsg, wParam, lParam): hWnd NIL or 0 is the part's
// own window; lParam a number or a string whose bytes the log keeps.
std::optional<windows::Message> os_message(Call& c, std::string_view method) {
  // Types are checked before anything is converted. Numbers are cut to 32 bits, so a wParam of -1
  // is sent as 0xFFFFFFFF.
  const Value h = c.arg(1), m = c.arg(2), w = c.arg(3), l = c.arg(4);
  if (!(h.is_nil() || h.is_num()) || !m.is_num() || !(w.is_nil() || w.is_num()) ||
      !(l.is_nil() || l.is_num() || l.is_str())) {
    raise_arg(op(method), c.args());
    return std::nullopt;
  }
  windows::Message msg;
  msg.hwnd = h.is_num() && h.as_int() != 0 ? static_cast<uint32_t>(h.as_int()) : part_hwnd(c.self());
  msg.msg = static_cast<uint32_t>(m.as_int());
  msg.wparam = static_cast<uint32_t>(w.as_int());
  if (l.is_str())
    msg.lparam_bytes = l.as_str();
  else
    msg.lparam = static_cast<uint32_t>(l.as_int());
  return msg;
}

Value m_send_os_msg(Call& c) {
  auto m = os_message(c, "SendOSMsg");
  if (!m) return Value::integer(0);
  return Value::integer(windows::send_message(*m));
}

Value m_post_os_msg(Call& c) {
  auto m = os_message(c, "PostOSMsg");
  if (!m) return Value::logical(false);
  return Value::logical(windows::post_message(*m));
}

Value m_set_parent(Call& c) {
  PartState* s = state_or_raise(c, "SetParent");
  if (!s) return Value();
  const Value old = s->parent;
  // Called without a part, this is a plain query.
  if (c.count() < 1 || c.arg(1).is_nil()) return old;
  const Value np = c.arg(1);
  if (!is_part(np) || is_desktop(*s)) {
    raise_arg(op("SetParent"), c.args());
    return old;
  }
  // The window's parent is fixed when it is made, so the change is refused afterwards. No child
  // list needs updating here, because a part enters its parent's list in create_part.
  if (s->hwnd) {
    raise(err::part_created, {.operation = op("SetParent"), .args = Value::array({c.self()}), .can_default = true});
    return old;
  }
  s->parent = np;
  return old;
}

Value m_set_owner(Call& c) {
  PartState* s = state_or_raise(c, "SetOwner");
  if (!s) return Value();
  const Value old = s->owner;
  if (c.count() < 1 || c.arg(1).is_nil()) return old;
  if (!is_part(c.arg(1))) {
    raise_arg(op("SetOwner"), c.args());
    return old;
  }
  // Allowed after creation too, but it changes only the state: the window keeps the owner it was
  // made with, while SetModalState uses the new one.
  s->owner = c.arg(1);
  return old;
}

Value m_child_list(Call& c) {
  const PartState* s = part_state(c.self());
  // Answers a copy, so changing the array does not change the part's children.
  return Value::array(s ? s->children : std::vector<Value>{});
}

Value m_current_pos(Call& c) {
  const PartState* s = part_state(c.self());
  return point_value(s ? s->pos : raster::Point{});
}

Value m_current_size(Call& c) {
  const PartState* s = part_state(c.self());
  if (s && is_desktop(*s)) {
    const raster::Rect r = windows::desktop_rect();
    return point_value({r.width(), r.height()});
  }
  return point_value(s ? s->size : raster::Point{});
}

// Moves and sizes; answers whether the arguments were good.
bool reposition(Call& c, std::string_view method, const Value* pos, const Value* size) {
  PartState* s = state_or_raise(c, method);
  if (!s || is_desktop(*s)) return false;
  // Both start from the current values, so a caller that passes just one leaves the other as it
  // was.
  std::optional<raster::Point> p = s->pos, z = s->size;
  if (pos) p = point_arg(*pos);
  if (size) {
    z = point_arg(*size);
    if (z && (z->x < 0 || z->y < 0)) z.reset();
  }
  // Nothing is stored unless both are good, so a bad size does not let a new position through.
  if (!p || !z) {
    raise_arg(op(method), c.args());
    return false;
  }
  const raster::Point old_pos = s->pos, old_size = s->size;
  s->pos = *p;
  s->size = *z;
  if (s->hwnd) {
    // The parent repaints as well, because the move may uncover some of it.
    if (PartState* parent = part_state(s->parent); parent && parent->client) windows::invalidate(parent->client);
    place(*s);
    // Events carry the old value and then the new one, and are posted for real changes only.
    // Setting the same position again answers .T. without an event.
    if (!(old_pos == s->pos))
      post_part_event(event::move, point_value(old_pos), point_value(s->pos), c.self());
    if (!(old_size == s->size))
      post_part_event(event::resize, point_value(old_size), point_value(s->size), c.self());
  }
  return true;
}

Value m_set_pos(Call& c) {
  const Value p = c.arg(1);
  return Value::logical(reposition(c, "SetPos", &p, nullptr));
}

Value m_set_size(Call& c) {
  const Value z = c.arg(1);
  return Value::logical(reposition(c, "SetSize", nullptr, &z));
}

Value m_set_pos_and_size(Call& c) {
  const Value p = c.arg(1), z = c.arg(2);
  return Value::logical(reposition(c, "SetPosAndSize", &p, &z));
}

// The desktop position (y up) of the bottom-left pixel of a part's client area.
raster::Point client_origin(const PartState& s) {
  // Adds up offsets from the desktop down to the part. Take a form at {100, 50}, 200 high, with
  // client rectangle {4, 24, 296, 196}: its origin is {104, 50 + 200 - 196 = 54}. A frameless
  // child at {10, 10} then has {114, 64}.
  if (is_desktop(s)) return {0, 0};
  raster::Point o{0, 0};
  if (const PartState* p = part_state(s.parent)) o = client_origin(*p);
  const raster::Rect cr = client_rect_of(s);
  // A form's client sits inside its frame: its bottom inset is size.y - cr.bottom.
  return {o.x + s.pos.x + cr.left, o.y + s.pos.y + (s.size.y - cr.bottom)};
}

// MapPoint(oTarget, aPos): aPos in this part's coordinates, re-expressed in oTarget's.
Value m_map_point(Call& c) {
  const PartState* s = state_or_raise(c, "MapPoint");
  const PartState* t = part_state(c.arg(1));
  const auto p = point_arg(c.arg(2));
  if (!s) return Value();
  // The target must be a part and the point two numbers; on an error the second argument comes
  // back unchanged.
  if (!t || !p) {
    raise_arg(op("MapPoint"), c.args());
    return c.arg(2);
  }
  // Fractions survive the mapping: only whole offsets are added.
  const raster::Point from = client_origin(*s), to = client_origin(*t);
  // Uses the numbers as given, not the truncated ones of point_arg. From origin {114, 64} to {104,
  // 54}, {2.5, 3} becomes {12.5, 13}.
  const ArrayData* a = c.arg(2).as_array();
  return Value::array({Value::number(a->items[0].as_num() + (from.x - to.x)),
                       Value::number(a->items[1].as_num() + (from.y - to.y))});
}

// InvalidateRect([aRect]): {x1, y1, x2, y2} in the part's coordinates (y up).
Value m_invalidate_rect(Call& c) {
  PartState* s = state_or_raise(c, "InvalidateRect");
  if (!s || !s->client) return Value::logical(false);
  const Value r = c.arg(1);
  if (r.is_nil()) {
    invalidate_part(*s);
    return Value::logical(true);
  }
  const ArrayData* a = r.as_array();
  if (!a || a->items.size() < 4 ||
      !std::all_of(a->items.begin(), a->items.begin() + 4, [](const Value& v) { return v.is_num(); })) {
    raise_arg(op("InvalidateRect"), c.args());
    return Value::logical(false);
  }
  // The flip to device rows needs the client's actual height, with the part's size as a substitute
  // if the window gives none.
  auto params = windows::window_params(s->client);
  windows::invalidate(s->client, device_rect_of(*a, params ? params->rect.height() : s->size.y));
  return Value::logical(true);
}

// Reads or sets one of the state's flags and answers its old value. NIL leaves the flag alone, and
// so does a value of another type, which also raises an error.
Value flag_method(Call& c, std::string_view method, bool PartState::*flag) {
  PartState* s = state_or_raise(c, method);
  if (!s) return Value::logical(false);
  const bool old = s->*flag;
  const Value on = c.arg(1);
  if (on.is_log())
    s->*flag = on.as_log();
  else if (!on.is_nil())
    raise_arg(op(method), c.args());
  return Value::logical(old);
}

Value m_set_track_pointer(Call& c) {
  Value old = flag_method(c, "SetTrackPointer", &PartState::track_pointer);
  // Forgetting that the pointer is inside lets Enter be sent anew once tracking is turned on
  // again.
  if (PartState* s = part_state(c.self()); s && !s->track_pointer) s->pointer_inside = false;
  return old;
}

Value m_lock_update(Call& c) {
  Value old = flag_method(c, "LockUpdate", &PartState::update_locked);
  // Repaints just on the step from locked to unlocked, to make up for the paints skipped
  // meanwhile.
  if (PartState* s = part_state(c.self()); s && old.as_log() && !s->update_locked) invalidate_part(*s);
  return old;
}

Value m_has_input_focus(Call& c) {
  const PartState* s = part_state(c.self());
  const uint32_t f = windows::focus_window();
  // The test for a nonzero handle matters: with no focus window, 0 would otherwise match a part
  // that has no window. The focus may also be on the kind's inner window number 1.
  return Value::logical(s && f && (f == s->hwnd || f == s->client ||
                                   (s->kind->sub_hwnd && f == s->kind->sub_hwnd(*const_cast<PartState*>(s), 1))));
}

Value m_self(Call& c) { return c.self(); }

Value m_keyboard(Call& c) { return c.self(); }

// Turns a numbered event into the matching callback. The calls go through send(), so methods
// overridden in a subclass are the ones that run.
Value m_handle_event(Call& c) {
  const Value self = c.self();
  const int64_t n = c.arg(1).as_int();
  switch (n) {
    case event::keyboard: return send(self, msg::Keyboard, c.arg(2));
    case event::paint:
      if (PartState* s = part_state(self)) invalidate_part(*s);
      return self;
    case event::close: {
      const PartState* s = part_state(self);
      const PartState* p = s ? part_state(s->parent) : nullptr;
      // Closing hides a top-level part and does not destroy it, so it can be shown again. Child
      // parts ignore the event.
      if (s && s->hwnd && (!p || is_desktop(*p))) send(self, msg::Hide);
      return self;
    }
    case event::set_focus: return send(self, msg::SetInputFocus);
    case event::kill_focus: return send(self, msg::KillInputFocus);
    case event::enter: return send(self, msg::Enter, c.arg(2), c.arg(3));
    case event::leave: return send(self, msg::Leave, c.arg(2), c.arg(3));
    default: return self;
  }
}

// SetModalState(n): 2 disables the owner's window, 1 enables it again.
Value m_set_modal_state(Call& c) {
  PartState* s = state_or_raise(c, "SetModalState");
  if (!s) return c.self();
  const Value n = c.arg(1);
  if (!n.is_num() || (n.as_int() != 1 && n.as_int() != 2)) {
    raise_arg(op("SetModalState"), c.args(), err::arg_value);
    return c.self();
  }
  const PartState* o = part_state(s->owner);
  // An owner without a window is passed over, and so is a part that owns itself, which would
  // otherwise disable its own window.
  if (o && o->hwnd && o != s) windows::enable_window(o->hwnd, n.as_int() == 1);
  return c.self();
}

// SetPresParam(): the {id, value} pairs; (nId): its value; (nId, x): sets, answers the old.
Value m_set_pres_param(Call& c) {
  PartState* s = state_or_raise(c, "SetPresParam");
  if (!s) return Value();
  if (c.count() == 0 || c.arg(1).is_nil()) {
    // Each pair is copied as well as the list, so a caller changing the answer does not change the
    // part's parameters.
    std::vector<Value> copy;
    if (const ArrayData* a = s->pres_params.as_array())
      for (const Value& pair : a->items)
        if (const ArrayData* p = pair.as_array()) copy.push_back(Value::array(p->items));
    return Value::array(std::move(copy));
  }
  if (!c.arg(1).is_num()) {
    raise_arg(op("SetPresParam"), c.args());
    return Value();
  }
  const int64_t id = c.arg(1).as_int();
  Value old = pres_param(*s, id);
  // The number of arguments decides, not the value: SetPresParam(nId, NIL) stores NIL, while
  // SetPresParam(nId) only asks.
  if (c.count() >= 2) {
    set_pres_param(*s, id, c.arg(2));
    invalidate_part(*s);
  }
  return old;
}

Value m_pres_space(Call& c) {
  PartState* s = state_or_raise(c, "PresSpace");
  if (!s) return Value();
  // Made on first use and kept until destroy_part. If none could be made, the field stays NIL and
  // the next call tries again.
  if (s->pres_space.is_nil()) s->pres_space = make_pres_space(c.self());
  return s->pres_space;
}

// SetColorBG/SetColorFG(nColour): any colour number of the one colour table
// (windows/colors.h: palette, system colours such as -53, RGB); answers the old
// one, NIL while the kind's default holds.
Value colour_method(Call& c, std::string_view method, std::optional<int64_t> PartState::*field) {
  PartState* s = state_or_raise(c, method);
  if (!s) return Value();
  const std::optional<int64_t> old = s->*field;
  const Value n = c.arg(1);
  // The size limit comes first, so the conversion to an integer stays in range; then the colour
  // table must know the number. A refused number raises an error and leaves the colour as it was.
  if (n.is_num() && std::abs(n.as_num()) < 4294967296.0 && windows::colorref_of_color_number(n.as_int())) {
    s->*field = n.as_int();
    invalidate_part(*s);
  } else if (!n.is_nil()) {
    raise_arg(op(method), c.args());
  }
  return old ? Value::integer(*old) : Value();
}

Value m_set_color_bg(Call& c) { return colour_method(c, "SetColorBG", &PartState::bg); }
Value m_set_color_fg(Call& c) { return colour_method(c, "SetColorFG", &PartState::fg); }

// SetPointer([cDll], [nId], [nType]): the pointer shape over the part; kept, not drawn.
Value m_set_pointer(Call& c) {
  PartState* s = state_or_raise(c, "SetPointer");
  if (!s) return Value::logical(false);
  // A new array is stored on each call, so arguments left out do not keep earlier values.
  s->pointer = Value::array(std::vector<Value>(c.args().begin(), c.args().end()));
  return Value::logical(true);
}

void define_window_class(ClassBuilder& b) {
  b.var("StyleClass");
  b.var("Cargo");
  b.var("Visible");
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.method("Configure", m_configure);
  b.method("Destroy", m_destroy);
  b.method("Status", m_status);
  b.method("Show", m_show);
  b.method("Hide", m_hide);
  b.method("IsVisible", m_is_visible);
  b.method("GetHWND", m_get_hwnd);
  b.method("SendOSMsg", m_send_os_msg);
  b.method("PostOSMsg", m_post_os_msg);
  b.method("SetParent", m_set_parent);
  b.method("SetOwner", m_set_owner);
  b.method("ChildList", m_child_list);
  b.method("CurrentPos", m_current_pos);
  b.method("CurrentSize", m_current_size);
  b.method("SetPos", m_set_pos);
  b.method("SetSize", m_set_size);
  b.method("SetPosAndSize", m_set_pos_and_size);
  b.method("MapPoint", m_map_point);
  b.method("InvalidateRect", m_invalidate_rect);
  b.method("SetTrackPointer", m_set_track_pointer);
  b.method("HasInputFocus", m_has_input_focus);
  // These callbacks do nothing by default, but they must exist: HandleEvent and part_proc send
  // them without asking whether the part has the method.
  b.method("SetInputFocus", m_self);
  b.method("KillInputFocus", m_self);
  b.method("Keyboard", m_keyboard);
  b.method("HandleEvent", m_handle_event);
  b.method("Enter", m_self);
  b.method("Leave", m_self);
  b.method("SetModalState", m_set_modal_state);
  b.method("LockUpdate", m_lock_update);
  b.method("SetPresParam", m_set_pres_param);
  b.method("PresSpace", m_pres_space);
  b.method("SetColorBG", m_set_color_bg);
  b.method("SetColorFG", m_set_color_fg);
  b.method("SetPointer", m_set_pointer);
}

}  // namespace

Value window_class() { return class_function("CvpWindow", define_window_class); }

void reset_parts() {
  Value desktop = desktop_part();
  PartState* d = part_state(desktop);
  // Works on a copy because destroy_part takes each part out of this list.
  for (const Value& c : std::vector<Value>(d->children)) destroy_part(c);
  // The desktop part itself survives, so its list, parameters and the focus are reset by hand.
  d->children.clear();
  d->pres_params = Value::array();
  windows::set_focus(0);
}

}  // namespace cvn::gui
