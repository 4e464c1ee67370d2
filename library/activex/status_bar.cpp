// CvpStatusBar: the class with its members and methods in definition order,
// its life cycle (Init, Create, Destroy, LoadFromStream), the panel and
// caption operations and the path of the control's events to HandleEvent.
#include "library/activex/status_bar.h"

#include <vector>

#include "library/activex/status_bar_methods.h"
#include "library/activex/windows_calls.h"
#include "library/frame/exception.h"
#include "library/frame/module_state.h"

namespace cvn::lib::activex {

namespace {

using namespace status_bar;

StatusBarState g_state;

constexpr uint32_t kCvpOption = 0x200;
// Attribute words as the class defines its members and methods.
constexpr uint32_t kGripStaticAttrs = 0x11B2, kGripSizeAttrs = 0x132, kProtectedAttrs = 0x1B2;
constexpr uint32_t kCaptionMethodAttrs = 0x80003;


void raise_count(const Value& args) { send(cvp_exception_class_object(), msg::raiseParameterCount, args, 1); }

Value part_args(const Call& c) { return declared_args(c, 6); }

Value collection(const Value& self) { return slot(self, msg::ItemsCollection); }

// A new mirror of the control's panels, filled from the control.
Value new_mirror(const Value& self) {
  return send(call("COLLECTION"), msg::New, self, Value::str("Panels"), call("CVPSTATUSBARPANEL"));
}

// Init(oParent, oOwner, aPos, aSize, aPP, lVisible)
Value m_init(Call& c) {
  const Value self = c.self();
  slot(self, msg::SizeGripWidth) = win(Win::GetSystemMetrics, 2);
  slot(self, msg::SizeGripHeight) = win(Win::GetSystemMetrics, 20);
  put(self, msg::GripIsChild, Value::logical(true));
  put(self, msg::SizeGrip, Value::logical(true));
  send_as(self, kBase, msg::init, c.args());
  put(self, msg::ClipChildren, Value::logical(true));
  put(self, msg::ReflectMessages, Value::logical(false));
  put(self, msg::UseVisualStyle, Value::logical(false));
  put(self, msg::CLSID, Value::str(kCurrentControl));
  return self;
}

// The keyboard hook: {|nEvent, nKey| self:OnKeyPress(nKey)}.
Value keyboard_block(const Value& self) {
  return make_block([](Call& b) { return send(b.captured()[0], msg::OnKeyPress, b.arg(2)); },
                    "{|nEvent,nKey| self:OnKeyPress(nKey)}", {self});
}

Value timer_block(const Value& self) {
  return make_block([](Call& b) { return send(b.captured()[0], msg::OnTimerEvent); }, "{|| ::OnTimerEvent()}",
                    {self});
}

// Create(oParent, oOwner, aPos, aSize, aPP, lVisible)
Value m_create(Call& c) {
  const Value self = c.self();
  if (!(send(self, msg::Status).as_int() == 0)) {
    // A second Create would host a second control, hook and timer whose
    // first ones could then never be removed.
    raise_cvp(msg::raiseObjectState, part_args(c));
    return self;
  }
  if (!is_true(get(self, msg::UseVisualStyle))) put(self, msg::CLSID, Value::str(kCurrentControl));
  send_as(self, kBase, msg::Create, c.args());
  if (!created(self)) return self;  // the base reported why
  slot(self, msg::ItemsCollection) = new_mirror(self);
  slot(self, msg::KeyboardCB) = keyboard_block(self);
  call("EVMREGISTERHOOK", 0, slot(self, msg::KeyboardCB));
  const Value form = call("GETPARENTFORM", self);
  if (!form.is_object()) return self;
  const Value timer = send(call("THREAD"), msg::New);
  slot(self, msg::TimerThread) = timer;
  send(timer, msg::SetInterval, kKeyStateInterval);
  send(timer, msg::Start, timer_block(self));
  const Value border = get(form, msg::Border);
  const bool sizeable = border.is_num() && (border.as_int() == 2 || border.as_int() == 5);
  const bool crt = is_true(send(form, msg::IsDerivedFrom, Value::str("CvpCrt")));
  put(self, msg::SizeGrip, Value::logical(sizeable && !crt));
  if (older_control(self)) send(self, msg::SubscribeOSEvent, kWmDrawItem);
  return self;
}

// Destroy(): the timer stopped and awaited before the hook goes, then the
// grip, the bar's grip share of Hide, the mirror and the base. A bar never
// created has none of these and goes straight to the base.
Value m_destroy(Call& c) {
  const Value self = c.self();
  if (const Value timer = slot(self, msg::TimerThread); timer.is_object()) {
    send(timer, msg::SetInterval, Value());
    send(timer, msg::Synchronize, 0);
    slot(self, msg::TimerThread) = Value();
  }
  if (const Value hook = slot(self, msg::KeyboardCB); hook.is_block()) {
    call("EVMDEREGISTERHOOK", 0, hook);
    slot(self, msg::KeyboardCB) = Value();
  }
  if (const Value grip = slot(self, msg::SizeGripStatic); grip.is_object()) {
    send(grip, msg::Destroy);
    slot(self, msg::SizeGripStatic) = Value();
    put(self, msg::SizeGrip, Value::logical(false));
  }
  if (created(self)) send(self, msg::Hide);
  if (const Value mirror = collection(self); mirror.is_object()) {
    send(mirror, msg::Destroy);
    slot(self, msg::ItemsCollection) = Value();
  }
  return send_as(self, kBase, msg::Destroy, {});
}

// LoadFromStream(xArg1, xArg2): a new mirror of the loaded panels.
Value m_load_from_stream(Call& c) {
  const Value self = c.self();
  const Value loaded = send_as(self, kBase, msg::LoadFromStream, c.args());
  if (loaded.is_log() && !loaded.as_log()) return Value::logical(false);
  if (const Value old = collection(self); old.is_object()) send(old, msg::Destroy);
  slot(self, msg::ItemsCollection) = new_mirror(self);
  return Value::logical(true);
}

bool empty(const Value& v) { return is_true(call("EMPTY", v)); }

// AddItem(cCaption, xImage, cDll, nStyle, cKey): a new panel at the end.
Value m_add_item(Call& c) {
  const Value self = c.self();
  const Value args = declared_args(c, 5);
  const Value caption = c.arg(1), image = c.arg(2), dll = c.arg(3), key = c.arg(5);
  Value style = c.arg(4);
  if (!empty(caption) && !caption.is_str()) raise_cvp(msg::raiseParameterType, args);
  if (!empty(image) && image.is_object() && !is_true(send(image, msg::IsDerivedFrom, Value::str("CvpBaseImage"))))
    raise_cvp(msg::raiseParameterType, args);
  if (!empty(dll) && !dll.is_str()) raise_cvp(msg::raiseParameterType, args);
  Value picture;
  if (!empty(image)) {
    if (image.is_object()) {
      picture = send(image, msg::GetIPicture);
    } else {
      const Value bitmap = send(send(call("CVPBITMAP"), msg::New), msg::Create);
      send(bitmap, msg::load, dll, image);
      if (send(bitmap, msg::xSize).as_int() != 0 && send(bitmap, msg::ySize).as_int() != 0)
        picture = send(bitmap, msg::GetIPicture);
      send(bitmap, msg::Destroy);  // the picture holds pixels of its own
    }
  }
  if (empty(style))
    style = Value::integer(0);
  else if (!style.is_num())
    raise_cvp(msg::raiseParameterType, args);
  if (!created(self)) {
    raise_cvp(msg::raiseObjectState, args);
    if (picture.is_object()) send(picture, msg::Destroy);
    return Value();  // no control to add to
  }
  // At the end of the control's own collection, which the mirror may lag.
  const Value panels = get(self, msg::Panels);
  Value panel;
  if (panels.is_object()) {
    const Value count = send(panels, msg::CallMethod, Value::str("Count"));
    panel = send(panels, msg::Add, Value::integer(count.as_int() + 1), key, caption, style, picture);
  }
  if (picture.is_object()) send(picture, msg::Destroy);
  if (panel.is_object()) {
    send(self, msg::SetProperty, Value::str("Style"), 0);
    panel = send(collection(self), msg::AddItem, panel);
  }
  return panel;
}

// DelItem and GetItem: a position or a key, as the mirror takes it.
Value m_del_item(Call& c) {
  const Value self = c.self();
  const Value args = Value::array({c.arg(1)});
  if (c.count() == 0) raise_count(args);
  if (!created(self)) {
    raise_cvp(msg::raiseObjectState, args);
    return self;
  }
  send(collection(self), msg::DelItem, c.arg(1));
  return self;
}

Value m_get_item(Call& c) {
  const Value self = c.self();
  const Value args = Value::array({c.arg(1)});
  if (c.count() == 0) raise_count(args);
  if (!created(self)) {
    raise_cvp(msg::raiseObjectState, args);
    return Value();
  }
  return send(collection(self), msg::GetItem, c.arg(1));
}

Value m_num_items(Call& c) {
  if (!created(c.self())) {
    raise_cvp(msg::raiseObjectState, Value::array());
    return Value::integer(0);
  }
  return send(collection(c.self()), msg::NumItems);
}

Value m_clear(Call& c) {
  if (!created(c.self())) {
    raise_cvp(msg::raiseObjectState, Value::array());
    return c.self();
  }
  send(collection(c.self()), msg::Clear);
  return c.self();
}

// The caption is the control's simple text; a caption shows it instead of the
// panels, an empty one brings the panels back.
Value m_get_caption(Call& c) {
  if (!created(c.self())) return Value::str("");
  return send(c.self(), msg::GetProperty, Value::str("SimpleText"));
}

Value m_set_caption(Call& c) {
  const Value self = c.self();
  const Value caption = c.arg(1);
  const Value args = Value::array({caption});
  if (c.count() == 0)
    raise_count(args);
  else if (!caption.is_str())
    raise_cvp(msg::raiseParameterType, args);
  if (!created(self)) {
    raise_cvp(msg::raiseObjectState, args);
    return Value();
  }
  send(self, msg::SetProperty, Value::str("SimpleText"), caption);
  send(self, msg::SetProperty, Value::str("Style"), empty(caption) ? 0 : 1);
  return Value();
}

Value m_panel_click(Call& c) { return c.self(); }

// Control events 1 and 2 become posted events carrying the mirror's panel of
// the same object; the fresh wrapper the event brought is given back.
Value m_com_default_handler(Call& c) {
  const Value self = c.self();
  const Value dispid = c.arg(1);
  if (dispid.is_num() && (dispid.as_int() == 1 || dispid.as_int() == 2)) {
    const Value panel = c.arg(2);
    if (!panel.is_object()) return Value();
    const Value mirror = collection(self);
    const Value found = mirror.is_object() ? send(mirror, msg::FindItem, get(panel, msg::Interface)) : Value();
    send(panel, msg::Destroy);
    if (found.is_object())
      call("POSTAPPEVENT", dispid.as_int() == 1 ? kPanelClickEvent : kPanelDblClickEvent, found, Value(), self);
    return Value();
  }
  return send_as(self, kBase, msg::COMDefaultHandler, c.args());
}

// HandleEvent(nEvent, mp1, mp2): the method of the event's name, then the
// block in the member of that name. Events still queued when the bar went
// are dropped.
Value m_handle_event(Call& c) {
  const Value self = c.self();
  const Value event = c.arg(1), mp1 = c.arg(2), mp2 = c.arg(3);
  const int64_t n = event.is_num() ? event.as_int() : 0;
  if (n != kPanelClickEvent && n != kPanelDblClickEvent && n != kRefreshEvent)
    return send_as(self, kBase, msg::HandleEvent, c.args());
  if (!created(self)) return self;
  if (n == kRefreshEvent) {
    send(self, msg::AsyncRefresh, mp1, mp2);
    return self;
  }
  const Symbol name = n == kPanelClickEvent ? Symbol(msg::PanelClick) : Symbol(msg::PanelDblClick);
  send(self, name, mp1, mp2);
  const Value block = slot(self, name);
  if (block.is_block()) eval_with(block, mp1, mp2, self);
  return self;
}

Value m_init_class(Call& c) {
  send_as(c.self(), kBase, msg::initClass, c.args());
  ++g_state.init_class_runs;
  return c.self();
}

void define(ClassBuilder& b) {
  b.inherit(kBase);
  b.option(kCvpOption);
  b.var("SizeGripStatic", kGripStaticAttrs);
  b.var("SizeGripWidth", kGripSizeAttrs);
  b.var("SizeGripHeight", kGripSizeAttrs);
  b.var("TimerThread", kProtectedAttrs);
  b.var("ItemsCollection", kProtectedAttrs);
  b.var("KeyboardCB", kGripStaticAttrs);
  b.var("SizeGrip");
  b.var("GripIsChild");
  b.var("PanelClick");
  b.var("PanelDblClick");
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.method("Destroy", m_destroy);
  b.method("LoadFromStream", m_load_from_stream);
  b.method("Show", show);
  b.method("Hide", hide);
  b.method("SetPos", set_pos);
  b.method("SetSize", set_size);
  b.method("CurrentSize", current_size);
  b.method("AddItem", m_add_item);
  b.method("DelItem", m_del_item);
  b.method("GetItem", m_get_item);
  b.method("NumItems", m_num_items);
  b.method("Clear", m_clear);
  b.method("GetCaption", m_get_caption, kCaptionMethodAttrs);
  b.method("SetCaption", m_set_caption, kCaptionMethodAttrs);
  b.assign("SizeGrip", "SetSizeGrip", set_size_grip);
  b.assign("GripIsChild", "SetGripIsChild", set_grip_is_child);
  b.method("PanelClick", m_panel_click);
  b.method("PanelDblClick", m_panel_click);
  b.method("SizeGripPaint", size_grip_paint);
  b.method("SizeGripLbDown", size_grip_lb_down);
  b.method("COMDefaultHandler", m_com_default_handler);
  b.method("HandleEvent", m_handle_event);
  b.method("HandleOSEvent", handle_os_event);
  b.method("OnKeyPress", on_key_press);
  b.method("OnTimerEvent", on_timer_event);
  b.method("AsyncRefresh", async_refresh);
  b.class_method("INITCLASS", m_init_class);
}

}  // namespace

namespace status_bar {

bool older_control(const Value& bar) {
  const Value id = get(bar, msg::CLSID);
  return id.is_str() && id.as_str() == kOlderControl;
}

Value created_grip(const Value& bar) {
  const Value grip = slot(bar, msg::SizeGripStatic);
  return grip.is_object() && created(grip) ? grip : Value();
}

std::optional<Pair> pair_of(const Value& v) {
  const ArrayData* a = v.as_array();
  if (!a || a->items.size() < 2 || !a->items[0].is_num() || !a->items[1].is_num()) return std::nullopt;
  return Pair{a->items[0].as_int(), a->items[1].as_int()};
}

Value pair_value(int64_t a, int64_t b) { return Value::array({Value::integer(a), Value::integer(b)}); }

}  // namespace status_bar

StatusBarState& status_bar_state() { return g_state; }

int status_bar_module_init(int) {
  g_state = StatusBarState{};
  return kModuleInitialised;
}

Value fn_cvp_status_bar(Call&) { return class_function("CvpStatusBar", define); }

}  // namespace cvn::lib::activex
