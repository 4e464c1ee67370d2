// CvpControlContainer and CvpActiveXControl. The part's state keeps, beside
// the window core's, the hosted control with its window and the part's
// reference to it; the state is the control's site, through which its events
// come as COMDefaultHandler(nDispId, @x1 ... @x10) calls with fresh wrappers.
#include "platform/automation/activex_control.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "platform/automation/names.h"
#include "platform/gui/desktop.h"
#include "platform/gui/window.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/key_codes.h"
#include "platform/runtime/symbols.h"
#include "platform/screen/events.h"
#include "platform/windows/window_system.h"

namespace cvn::automation {

namespace {

using gui::PartState;

constexpr uint32_t kWmKeyDown = 0x0100, kWmChar = 0x0102, kWmSysKeyDown = 0x0104, kWmSysChar = 0x0106;
constexpr int kEventSlots = 10;

std::string op(std::string_view method) { return "CvpActiveXControl:" + std::string(method); }

Value bad_args(std::string_view method, std::span<const Value> args, ErrorKind kind = err::arg_type) {
  std::vector<Value> a;
  for (const Value& v : args) a.push_back(v.deref());
  return raise(kind, {.operation = op(method),
                      .args = Value::array(std::move(a)),
                      .subsystem = "MVCOM",
                      .can_default = true,
                      .can_substitute = true});
}

// The part's side of a hosted control. Lives in the part state's `extra`.
struct ActiveXState final : windows::ControlSite {
  ObjectData* part = nullptr;  // not owned: the state lives inside the part
  InterfaceReference ref;
  std::shared_ptr<windows::HostedControl> control;
  uint32_t control_window = 0;
  std::set<uint32_t> os_messages;  // subscribed window messages
  int event_args = 0;              // how many arguments the event being delivered has
  std::vector<bool> design_log;
  // A subscribed message being handled: DefaultOSEventHandler goes on with it.
  struct Delivery {
    windows::Message message;
    const windows::NextProc* next = nullptr;
    bool defaulted = false;
    int32_t default_answer = 0;
  };
  std::vector<Delivery> deliveries;
  bool bypass = false;  // a default handling sent outside a delivery
  bool placing = false;  // a rectangle request is being answered

  void fire_event(int dispid, std::span<windows::Variant> args) override;
  bool request_pos_rect(const windows::ControlRect& rect) override;
  // The control goes: it forgets its window and this site, the window goes,
  // the reference is given back.
  void teardown() {
    if (control) control->detach();
    control.reset();
    if (control_window) windows::destroy_window(control_window);
    control_window = 0;
    ref.release();
    os_messages.clear();
  }
  ~ActiveXState() override { teardown(); }
};

void teardown_part(PartState& s);

const gui::PartKind& activex_kind() {
  static const gui::PartKind& kind = gui::register_part_kind({
      .part_class = "CvpActiveXControl",
      .window_class = "CvpActiveXHost",
      .width = 100,
      .height = 100,
      .destroying = [](PartState& s) { teardown_part(s); },
  });
  return kind;
}

ActiveXState* state_of(const PartState* s) {
  if (!s || s->kind != &activex_kind() || !s->extra) return nullptr;
  return static_cast<ActiveXState*>(s->extra.get());
}

ActiveXState* ax(const Value& part) { return state_of(gui::part_state(part.deref())); }

void show_reference(const Value& self, const InterfaceReference& r) {
  slot(self, msg::Interface) = Value::integer(r.token);
  slot(self, msg::SysObject) = r.token ? Value::integer(r.token) : Value();
}

void teardown_part(PartState& s) {
  ActiveXState* a = state_of(&s);
  if (!a) return;
  a->teardown();
  if (Value self = s.self(); self.is_object()) show_reference(self, a->ref);
}

Value point(int x, int y) { return Value::array({Value::integer(x), Value::integer(y)}); }

// The control's window covers the part's client area.
void fit_control(const PartState& s, const ActiveXState& a) {
  if (!a.control_window || !s.client) return;
  auto params = windows::window_params(s.client);
  if (!params) return;
  windows::move_window(a.control_window, {0, 0, params->rect.width(), params->rect.height()});
  windows::invalidate(a.control_window);
}

void keep_pos(const Value& self, const PartState& s) { slot(self, msg::Pos) = point(s.pos.x, s.pos.y); }

// Subscribed window messages of the part's and the control's windows go to
// HandleOSEvent(nMsg, wParam, lParam, @xHandled) first; unless it sets
// xHandled, the message goes on down the chain.
int32_t os_proc(ObjectData* object, const windows::Message& m, const windows::NextProc& next) {
  const Value part = Value::object(Rc<ObjectData>(object));
  ActiveXState* a = ax(part);
  if (!a || a->bypass || !a->os_messages.contains(m.msg)) return next(m);
  a->deliveries.push_back({m, &next});
  auto handled = make<Cell>(Value::logical(false));
  const Value answer = send(part, msg::HandleOSEvent, Value::integer(m.msg), Value::integer(m.wparam),
                            Value::integer(m.lparam), ref_to(handled));
  a = ax(part);
  if (!a || a->deliveries.empty()) return 0;
  const ActiveXState::Delivery d = a->deliveries.back();
  a->deliveries.pop_back();
  if (handled->value.as_log()) return answer.is_num() ? static_cast<int32_t>(answer.as_int()) : 0;
  return d.defaulted ? d.default_answer : next(m);
}

// --- CvpControlContainer -----------------------------------------------------------

// Keyboard(nKey): a key the container does not take goes to its parent part.
Value m_container_keyboard(Call& c) {
  const PartState* s = gui::part_state(c.self());
  if (s && gui::part_state(s->parent) && !gui::is_desktop(s->parent)) return send(s->parent, msg::Keyboard, c.arg(1));
  return c.self();
}

void define_container(ClassBuilder& b) {
  b.inherit(gui::window_class());
  b.method("Keyboard", m_container_keyboard);
}

// --- CvpActiveXControl -------------------------------------------------------------

ActiveXState& ensure_state(PartState& s) {
  if (ActiveXState* a = state_of(&s)) return *a;
  auto fresh = std::make_shared<ActiveXState>();
  fresh->part = s.object;
  ActiveXState& ref = *fresh;
  s.extra = std::shared_ptr<void>(std::move(fresh));
  return ref;
}

void set_defaults(const Value& self) {
  const std::pair<const Name*, bool> flags[] = {
      {&msg::ClipChildren, false}, {&msg::ReflectMessages, false}, {&msg::UseVisualStyle, true},
      {&msg::ReCreateHandle, false}, {&msg::SystemOrigin, false},   {&msg::DesignMode, false},
      {&msg::UseMarshalling, true}};
  for (const auto& [name, on] : flags)
    if (slot(self, *name).is_nil()) slot(self, *name) = Value::logical(on);
  if (slot(self, msg::events_slot).is_nil()) slot(self, msg::events_slot) = Value::array();
}

Value m_init(Call& c) {
  PartState& s = gui::init_part(c, activex_kind());
  ActiveXState& a = ensure_state(s);
  set_defaults(c.self());
  show_reference(c.self(), a.ref);
  keep_pos(c.self(), s);
  return c.self();
}

bool is_natural_size(const Value& v) {
  const ArrayData* a = v.as_array();
  return a && a->items.size() >= 2 && a->items[0].is_num() && a->items[1].is_num() && a->items[0].as_num() == -1 &&
         a->items[1].as_num() == -1;
}

// Create(oParent, oOwner, aPos, aSize, aPresParam, lVisible): the part's window,
// then the control CLSID names in a child window of it. aSize {-1, -1} takes
// the control's natural size.
Value m_create(Call& c) {
  const Value self = c.self();
  PartState* existing = gui::part_state(self);
  if (existing && existing->hwnd) {
    raise(err::part_created, {.operation = op("Create"), .args = Value::array({self}), .can_default = true});
    return self;
  }
  const Value clsid = slot(self, msg::CLSID);
  if (!clsid.is_str() || clsid.as_str().empty()) {
    bad_args("Create", std::span<const Value>(&clsid, 1), err::arg_value);
    return self;
  }
  std::shared_ptr<windows::HostedControl> control;
  try {
    control = std::dynamic_pointer_cast<windows::HostedControl>(windows::create_object(clsid.as_str()));
  } catch (const windows::ComError& e) {
    raise_com_error(e, op("Create"), std::span<const Value>(&clsid, 1));
    return self;
  }
  if (!control) {
    raise({err::com_not_a_control, clsid.as_str()}, {.operation = op("Create"), .args = Value::array({clsid})});
    return self;
  }
  std::vector<Value> args(c.args().begin(), c.args().end());
  if (args.size() >= 4 && is_natural_size(args[3].deref())) {
    const windows::ControlSize n = control->natural_size();
    args[3] = point(n.width, n.height);
  }
  Call part_call(args, &self);
  PartState& s = gui::init_part(part_call, activex_kind());
  ActiveXState& a = ensure_state(s);
  set_defaults(self);
  if (!gui::create_part(self, s)) return self;
  auto params = windows::window_params(s.client);
  windows::WindowParams wp;
  wp.class_name = "CvpActiveXSite";
  wp.style = windows::kWsChild | windows::kWsVisible;
  wp.rect = {0, 0, params ? params->rect.width() : s.size.x, params ? params->rect.height() : s.size.y};
  wp.parent = s.client;
  a.control_window = windows::create_window(wp);
  if (!a.control_window) {
    raise({err::part_window_failed, windows::last_error()},
          {.operation = op("Create"), .args = Value::array({self}), .can_default = true});
    gui::destroy_part(self);
    return self;
  }
  a.control = control;
  a.ref.release();
  a.ref.token = windows::com_token(control);
  a.ref.object = control;
  show_reference(self, a.ref);
  control->set_design_mode(slot(self, msg::DesignMode).as_log());
  control->attach(a.control_window, &a);
  for (uint32_t h : {s.hwnd, a.control_window})
    windows::push_message_proc(h, [o = s.object](const windows::Message& m, const windows::NextProc& next) {
      return os_proc(o, m, next);
    });
  keep_pos(self, s);
  return self;
}

Value m_destroy(Call& c) {
  const Value self = c.self();
  PartState* s = gui::part_state(self);
  if (ActiveXState* a = state_of(s)) {
    a->teardown();
    show_reference(self, a->ref);
  }
  gui::destroy_part(self);
  if (s) slot(self, msg::Interface) = Value::integer(0);
  return self;
}

// SetSize, SetPosAndSize and Configure move the control's window with the part.
Value resized(Call& c, Symbol method) {
  const Value answer = send_as(c.self(), "CvpControlContainer", method, c.args());
  PartState* s = gui::part_state(c.self());
  if (ActiveXState* a = state_of(s)) {
    fit_control(*s, *a);
    keep_pos(c.self(), *s);
  }
  return answer;
}
Value m_set_size(Call& c) { return resized(c, msg::SetSize); }
Value m_set_pos(Call& c) { return resized(c, msg::SetPos); }
Value m_set_pos_and_size(Call& c) { return resized(c, msg::SetPosAndSize); }
Value m_configure(Call& c) { return resized(c, msg::Configure); }

// SetDesignMode(lOn): the control's design mode; leaving it shows the part.
Value m_set_design_mode(Call& c) {
  const Value on = c.arg(1);
  if (c.count() != 1 || !on.is_log()) {
    bad_args("SetDesignMode", c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
    return c.self();
  }
  PartState* s = gui::part_state(c.self());
  ActiveXState* a = state_of(s);
  if (!a) return bad_args("SetDesignMode", c.args(), err::object_state);
  const bool was = slot(c.self(), msg::DesignMode).as_log();
  slot(c.self(), msg::DesignMode) = on;
  a->design_log.push_back(on.as_log());
  if (a->control) a->control->set_design_mode(on.as_log());
  // The window protocol's own Show: a subclass's Show may itself switch design
  // mode to apply its settings, and must not be entered again from here.
  if (was && !on.as_log() && s->hwnd) send_as(c.self(), "CvpActiveXControl", msg::Show, {});
  return Value::logical(was);
}

// LoadFromStream(cBytes[, x]): the control's persisted state; .F. when the
// bytes are not its or the part is not created.
Value m_load_from_stream(Call& c) {
  const Value bytes = c.arg(1);
  if (c.count() < 1 || c.count() > 2 || !bytes.is_str()) {
    bad_args("LoadFromStream", c.args(), c.count() < 1 || c.count() > 2 ? err::arg_count : err::arg_type);
    return Value::logical(false);
  }
  ActiveXState* a = ax(c.self());
  if (!a || !a->control) return Value::logical(false);
  return Value::logical(a->control->load_from_stream(bytes.as_str()));
}

// HandleEvent: events still queued for a part that is gone are dropped; a
// right button released over the part is RbUp(aPos) when the part has one.
Value m_handle_event(Call& c) {
  const Value self = c.self();
  PartState* s = gui::part_state(self);
  if (!s || !s->hwnd) return Value();
  const Value n = c.arg(1);
  if (n.is_num() && n.as_int() == event::pointer_up && is_method(self, msg::RbUp)) {
    const ArrayData* mp1 = c.arg(2).as_array();
    if (mp1 && mp1->items.size() >= 2 && mp1->items[0].as_int() == 2) return send(self, msg::RbUp, mp1->items[1]);
  }
  return send_as(self, "CvpControlContainer", msg::HandleEvent, c.args());
}

// COMDefaultHandler(nDispId, @x1 ... @x10): the blocks SubscribeEvent gave for
// the event, then the part's method of the event's name when the control
// delivers that event as a call. Answers the method's answer, else the last
// block's.
Value m_com_default_handler(Call& c) {
  const Value self = c.self();
  const Value id = c.arg(1);
  if (c.count() < 1 || !id.is_num()) return bad_args("COMDefaultHandler", c.args(), c.count() < 1 ? err::arg_count : err::arg_type);
  ActiveXState* a = ax(self);
  const auto params = c.args().subspan(1);
  Value answer;
  const Value events = slot(self, msg::events_slot);
  if (const ArrayData* list = events.as_array()) {
    const std::vector<Value> pairs = list->items;
    for (const Value& pair : pairs) {
      const ArrayData* p = pair.as_array();
      if (p && p->items.size() == 2 && p->items[0].as_int() == id.as_int()) answer = eval(p->items[1], params);
    }
  }
  if (a && a->control) {
    const std::string_view name = a->control->event_method(static_cast<int>(id.as_int()));
    const Symbol sym = name.empty() ? 0 : intern(name);
    if (sym && is_method(self, sym)) {
      const size_t n = std::min<size_t>(params.size(), a->event_args ? a->event_args : params.size());
      answer = send(self, sym, params.first(n));
    }
  }
  return answer;
}

// SubscribeEvent(nDispId, bBlock): the block runs with the event's arguments
// (by reference) whenever the control fires it; another block for the same
// event replaces it, NIL removes it.
Value m_subscribe_event(Call& c) {
  const Value id = c.arg(1), block = c.arg(2);
  if (c.count() != 2 || !id.is_num() || !(block.is_block() || block.is_nil())) {
    bad_args("SubscribeEvent", c.args(), c.count() != 2 ? err::arg_count : err::arg_type);
    return Value::logical(false);
  }
  Value& events = slot(c.self(), msg::events_slot);
  if (!events.is_array()) events = Value::array();
  auto& items = events.as_array()->items;
  std::erase_if(items, [&](const Value& pair) {
    const ArrayData* p = pair.as_array();
    return p && p->items.size() == 2 && p->items[0].as_int() == id.as_int();
  });
  if (block.is_block()) items.push_back(Value::array({Value::integer(id.as_int()), block}));
  return Value::logical(true);
}

// SubscribeOSEvent(nMsg): that window message of the part's and the control's
// windows reaches HandleOSEvent.
Value m_subscribe_os_event(Call& c) {
  const Value m = c.arg(1);
  if (c.count() != 1 || !m.is_num() || m.as_num() < 0 || m.as_num() > 0xFFFF) {
    bad_args("SubscribeOSEvent", c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
    return Value::logical(false);
  }
  ActiveXState* a = ax(c.self());
  if (!a) return bad_args("SubscribeOSEvent", c.args(), err::object_state);
  a->os_messages.insert(static_cast<uint32_t>(m.as_int()));
  return Value::logical(true);
}

// HandleOSEvent(nMsg, wParam, lParam, @xHandled): the base leaves the message
// to the default handling.
Value m_handle_os_event(Call&) { return Value(); }

// DefaultOSEventHandler(nMsg, wParam, lParam): the default handling of the
// message being delivered (or, outside a delivery, of the control's window).
Value m_default_os_event_handler(Call& c) {
  const Value m = c.arg(1), w = c.arg(2), l = c.arg(3);
  if (c.count() < 1 || c.count() > 3 || !m.is_num() || !(w.is_nil() || w.is_num()) || !(l.is_nil() || l.is_num())) {
    bad_args("DefaultOSEventHandler", c.args(), c.count() < 1 || c.count() > 3 ? err::arg_count : err::arg_type);
    return Value::integer(0);
  }
  ActiveXState* a = ax(c.self());
  if (!a) return Value::integer(0);
  if (!a->deliveries.empty() && !a->deliveries.back().defaulted) {
    ActiveXState::Delivery& d = a->deliveries.back();
    windows::Message msg = d.message;
    msg.msg = static_cast<uint32_t>(m.as_int());
    msg.wparam = static_cast<uint32_t>(w.as_int());
    msg.lparam = static_cast<uint32_t>(l.as_int());
    const int32_t answer = (*d.next)(msg);
    if (ActiveXState* again = ax(c.self()); again && !again->deliveries.empty()) {
      again->deliveries.back().defaulted = true;
      again->deliveries.back().default_answer = answer;
    }
    return Value::integer(answer);
  }
  if (!a->control_window) return Value::integer(0);
  a->bypass = true;
  const int32_t answer = windows::send_message({.hwnd = a->control_window,
                                                .msg = static_cast<uint32_t>(m.as_int()),
                                                .wparam = static_cast<uint32_t>(w.as_int()),
                                                .lparam = static_cast<uint32_t>(l.as_int())});
  if (ActiveXState* again = ax(c.self())) again->bypass = false;
  return Value::integer(answer);
}

// GetHWND(): the control's own window once it exists, where the messages a
// program sends the control go; GetHWND(-1) and the sub-windows are the part's.
Value m_get_hwnd(Call& c) {
  const ActiveXState* a = ax(c.self());
  const Value n = c.arg(1);
  if (a && a->control_window && (n.is_nil() || (n.is_num() && n.as_int() == 0)))
    return Value::integer(a->control_window);
  return send_as(c.self(), "CvpControlContainer", msg::GetHWND, c.args());
}

// InvalidateRect([aRect]): the part's window and the control's window over
// it, which is where the control paints.
Value m_invalidate_rect(Call& c) {
  const Value done = send_as(c.self(), "CvpControlContainer", msg::InvalidateRect, c.args());
  const ActiveXState* a = ax(c.self());
  if (!a || !a->control_window || !done.is_log() || !done.as_log()) return done;
  const ArrayData* r = c.arg(1).as_array();
  if (!r) {
    windows::invalidate(a->control_window);
    return done;
  }
  auto params = windows::window_params(a->control_window);
  // The container's InvalidateRect checked the corners before answering .T.
  windows::invalidate(a->control_window, gui::device_rect_of(*r, params ? params->rect.height() : 0));
  return done;
}

// InPlaceSitePosRectChange(aPos, aSize): the control asks for another
// rectangle; the base lets the host place the part (answers 0).
Value m_in_place_site_pos_rect_change(Call& c) {
  if (c.count() != 2 || !c.arg(1).is_array() || !c.arg(2).is_array())
    bad_args("InPlaceSitePosRectChange", c.args(), c.count() != 2 ? err::arg_count : err::arg_type);
  return Value::integer(0);
}

// A key as the control receives it: its window messages and the modifier
// keys held down meanwhile. The event code carries Shift, Ctrl and Alt as
// bits; a Ctrl letter (1-26) and Ctrl+Backspace (127) are characters typed
// with Ctrl held.
struct KeyMessage {
  uint32_t msg;
  uint32_t wparam;
};
struct KeyStroke {
  std::vector<KeyMessage> messages;
  uint32_t lparam = 1;     // a repeat count of 1, and Alt's context bit
  uint32_t modifiers = 0;  // 1 Shift + 2 Ctrl + 4 Alt, as ControlSiteKeyboard gets them
};

// The modifiers: their bit in an event key code, the virtual key that holds
// them down, and the bit ControlSiteKeyboard gets in its fourth argument.
struct Modifier {
  int64_t code_bit;
  int vk;
  uint32_t site_bit;
};
constexpr Modifier kModifiers[] = {{event_key::shift, windows::kVkShift, 1},
                                   {event_key::ctrl, windows::kVkControl, 2},
                                   {event_key::alt, windows::kVkMenu, 4}};
constexpr uint32_t kSiteCtrl = 2, kSiteAlt = 4;
constexpr uint32_t kAltContext = 1u << 29;

// The virtual key of a control character, and whether Ctrl makes it.
struct ControlChar {
  uint32_t vk;
  bool ctrl;
};
ControlChar control_char(int64_t ch) {
  switch (ch) {
    case 8: return {0x08, false};    // Backspace
    case 9: return {0x09, false};    // Tab
    case 10: return {0x0D, true};    // Ctrl+Enter
    case 13: return {0x0D, false};   // Enter
    case 27: return {0x1B, false};   // Esc
    case 127: return {0x08, true};   // Ctrl+Backspace
    default: return {static_cast<uint32_t>('A' + ch - 1), true};  // Ctrl+A .. Ctrl+Z
  }
}

KeyStroke key_stroke(int64_t key) {
  KeyStroke k;
  if (key < 0 || key >= event::base) return k;
  int64_t plain = key;
  for (const Modifier& m : kModifiers) {
    if (!(plain & m.code_bit)) continue;
    plain -= m.code_bit;
    k.modifiers |= m.site_bit;
  }
  const bool alt = k.modifiers & kSiteAlt;
  if (alt) k.lparam |= kAltContext;
  const uint32_t down = alt ? kWmSysKeyDown : kWmKeyDown, chr = alt ? kWmSysChar : kWmChar;
  if (plain >= event_key::virtual_key) {
    if (plain - event_key::virtual_key < 256) k.messages = {{down, static_cast<uint32_t>(plain - event_key::virtual_key)}};
  } else if ((plain >= 1 && plain <= 27) || plain == 127) {
    const ControlChar c = control_char(plain);
    if (c.ctrl) k.modifiers |= kSiteCtrl;
    k.messages = {{down, c.vk}, {chr, static_cast<uint32_t>(plain)}};
  } else if (plain < 256) {
    k.messages = {{chr, static_cast<uint32_t>(plain)}};
  }
  return k;
}

// Holds exactly the stroke's modifier keys down in the key state while its
// messages are delivered, as a thread's key state follows the messages it
// takes, and gives the earlier state back afterwards.
class HeldModifiers {
 public:
  explicit HeldModifiers(uint32_t modifiers) {
    for (size_t i = 0; i < std::size(kModifiers); ++i) {
      was_[i] = windows::key_down(kModifiers[i].vk);
      windows::set_key_down(kModifiers[i].vk, (modifiers & kModifiers[i].site_bit) != 0);
    }
  }
  ~HeldModifiers() {
    for (size_t i = 0; i < std::size(kModifiers); ++i) windows::set_key_down(kModifiers[i].vk, was_[i]);
  }
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;

 private:
  std::array<bool, std::size(kModifiers)> was_{};
};

// A key taken from the keyboard goes to the control's window first, as its
// window messages with its modifiers held down, each message first offered to
// the part's ControlSiteKeyboard(nMsg, wParam, lParam, nModifiers)
// (nModifiers 1 Shift + 2 Ctrl + 4 Alt). An answer of 0 means the part took
// the key: the control gets none of its messages (a character never arises
// from a key-down the control did not see) and the key makes no keyboard
// event. Answers whether the part took it.
bool offer_key_to_control(const Value& part, int64_t key) {
  const KeyStroke stroke = key_stroke(key);
  const HeldModifiers held(stroke.modifiers);
  for (const KeyMessage& m : stroke.messages) {
    const Value taken = send(part, msg::ControlSiteKeyboard, Value::integer(m.msg), Value::integer(m.wparam),
                             Value::integer(stroke.lparam), Value::integer(stroke.modifiers));
    if (taken.is_num() && taken.as_int() == 0) return true;
    ActiveXState* a = ax(part);
    if (a && a->control_window)
      windows::send_message({.hwnd = a->control_window, .msg = m.msg, .wparam = m.wparam, .lparam = stroke.lparam});
  }
  return false;
}

// The hosted part whose window, or whose control's window, has the focus; NIL
// when the focus is elsewhere.
Value focused_hosted_part() {
  for (uint32_t w = windows::focus_window(); w;) {
    const Value part = gui::part_of_hwnd(w);
    if (!part.is_nil()) {
      const ActiveXState* a = ax(part);
      return a && a->control_window ? part : Value();
    }
    const auto params = windows::window_params(w);
    w = params ? params->parent : 0;
  }
  return Value();
}

bool key_to_focused_control(const screen::Key& key) {
  const Value part = focused_hosted_part();
  return !part.is_nil() && offer_key_to_control(part, key.event);
}

// Keyboard(nKey): the key has already been in the control's window when it
// came from the keyboard, so only the window protocol is left: the
// container's Keyboard (Esc, Tab and the rest go on to the parent).
Value m_keyboard(Call& c) {
  const Value key = c.arg(1);
  if (c.count() != 1 || !key.is_num()) {
    bad_args("Keyboard", c.args(), c.count() != 1 ? err::arg_count : err::arg_type);
    return c.self();
  }
  return send_as(c.self(), "CvpControlContainer", msg::Keyboard, c.args());
}

// ControlSiteKeyboard(nMsg, wParam, lParam, nModifiers): the base lets every key through (1).
Value m_control_site_keyboard(Call& c) {
  if (c.count() < 2 || !c.arg(1).is_num() || !c.arg(2).is_num())
    bad_args("ControlSiteKeyboard", c.args(), c.count() < 2 ? err::arg_count : err::arg_type);
  return Value::integer(1);
}

void define_activex(ClassBuilder& b) {
  b.inherit(control_container_class());
  b.inherit(automation_object_class());
  b.var("ClipChildren");
  b.var("ReflectMessages");
  b.var("UseVisualStyle");
  b.var("ReCreateHandle");
  b.var("SystemOrigin");
  b.var("DesignMode");
  b.var("Pos");
  b.var("__events", attr::hidden_var);
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.method("Destroy", m_destroy);
  b.method("SetSize", m_set_size);
  b.method("SetPos", m_set_pos);
  b.method("SetPosAndSize", m_set_pos_and_size);
  b.method("Configure", m_configure);
  b.method("SetDesignMode", m_set_design_mode);
  b.method("LoadFromStream", m_load_from_stream);
  b.method("HandleEvent", m_handle_event);
  b.method("COMDefaultHandler", m_com_default_handler);
  b.method("SubscribeEvent", m_subscribe_event);
  b.method("SubscribeOSEvent", m_subscribe_os_event);
  b.method("HandleOSEvent", m_handle_os_event);
  b.method("DefaultOSEventHandler", m_default_os_event_handler);
  b.method("InPlaceSitePosRectChange", m_in_place_site_pos_rect_change);
  b.method("Keyboard", m_keyboard);
  b.method("ControlSiteKeyboard", m_control_site_keyboard);
  b.method("GetHWND", m_get_hwnd);
  b.method("InvalidateRect", m_invalidate_rect);
}

Value fn_container(Call&) { return control_container_class(); }
Value fn_activex(Call&) { return activex_control_class(); }

}  // namespace

// A control event: object arguments become fresh wrappers owned by the part,
// the handler gets ten by-reference slots, and what it leaves in them goes
// back to the control. Nothing is delivered to a part that is gone.
void ActiveXState::fire_event(int dispid, std::span<windows::Variant> args) {
  if (!part || !control) return;
  const Value self = Value::object(Rc<ObjectData>(part));
  const PartState* s = gui::part_state(self);
  if (!s || !s->hwnd) return;
  const auto keep = control;  // the handler may destroy the part while the control fires
  const size_t n = std::min<size_t>(args.size(), kEventSlots);
  std::array<Rc<Cell>, kEventSlots> cells;
  Value call_args[kEventSlots + 1];
  call_args[0] = Value::integer(dispid);
  for (size_t i = 0; i < kEventSlots; ++i) {
    cells[i] = make<Cell>(i < n ? from_variant(args[i], self) : Value());
    call_args[i + 1] = ref_to(cells[i]);
  }
  const int saved = event_args;
  event_args = static_cast<int>(n);
  send(self, msg::COMDefaultHandler, std::span<const Value>(call_args, kEventSlots + 1));
  if (ActiveXState* again = ax(self)) again->event_args = saved;
  for (size_t i = 0; i < n; ++i) {
    windows::Variant v;
    if (!to_variant(cells[i]->value, v)) continue;
    if (v.is_object() && args[i].is_object() && v.object == args[i].object) continue;
    args[i] = std::move(v);
  }
}

// The control asks for another rectangle: the same offsets and size applied
// to the part's window, in the part's coordinates, go to request_pos_rect. A
// request made while one is answered (the part's answer changed the control
// again) is refused, so the two cannot chase each other.
bool ActiveXState::request_pos_rect(const windows::ControlRect& rect) {
  if (!part || !control || placing || rect.width() < 0 || rect.height() < 0) return false;
  const Value self = Value::object(Rc<ObjectData>(part));
  const PartState* s = gui::part_state(self);
  if (!s || !s->hwnd) return false;
  const auto now = windows::window_params(s->hwnd);
  if (!now) return false;
  const windows::raster::Rect want{now->rect.left + rect.left, now->rect.top + rect.top,
                                   now->rect.left + rect.right, now->rect.top + rect.bottom};
  const windows::raster::Point pos = gui::part_pos(want, gui::parent_client_height(*s));
  // `self` keeps the part, and so this state, alive through the answer, which
  // may even destroy the part.
  placing = true;
  automation::request_pos_rect(self, pos.x, pos.y, want.width(), want.height());
  placing = false;
  const auto got = control_window ? windows::window_params(control_window) : std::nullopt;
  return got && got->rect.width() == rect.width() && got->rect.height() == rect.height();
}

Value control_container_class() { return class_function("CvpControlContainer", define_container); }
Value activex_control_class() {
  activex_kind();
  return class_function("CvpActiveXControl", define_activex);
}

windows::HostedControl* hosted_control(const Value& part) {
  ActiveXState* a = ax(part);
  return a ? a->control.get() : nullptr;
}

uint32_t control_hwnd(const Value& part) {
  ActiveXState* a = ax(part);
  return a ? a->control_window : 0;
}

InterfaceReference* hosted_reference(const Value& part) {
  ActiveXState* a = ax(part);
  return a ? &a->ref : nullptr;
}

std::vector<bool> design_mode_log(const Value& part) {
  ActiveXState* a = ax(part);
  return a ? a->design_log : std::vector<bool>{};
}

Value request_pos_rect(const Value& part, int x, int y, int width, int height) {
  const Value pos = point(x, y), size = point(width, height);
  const Value answer = send(part, msg::InPlaceSitePosRectChange, pos, size);
  if (!(answer.is_num() && answer.as_int() == 1)) send(part, msg::SetPosAndSize, pos, size);
  return answer;
}

void install_activex() {
  screen::set_key_input_hook(key_to_focused_control);
  define_builtin("CVPCONTROLCONTAINER", fn_container, 0);
  define_builtin("CVPACTIVEXCONTROL", fn_activex, 0);
}

}  // namespace cvn::automation
