// CvpToolBar: the part hosting the tool-bar control, the mirror of its
// buttons, adding and finding them, the store of its arrangement, and its
// control events turned into application events handled later.
#include "library/activex/tool_bar.h"

#include "library/activex/tool_bar_common.h"
#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"

namespace cvn::lib::activex {

namespace {

ToolBarState g_state;

constexpr const char* kBase = "CvpActiveXControl";

Value declared(const Call& c, int n) {
  std::vector<Value> v;
  for (int i = 1; i <= n; ++i) v.push_back(c.arg(i));
  return Value::array(std::move(v));
}

// The parameters as passed (references kept), for a base method.
std::vector<Value> passed(const Call& c, int n) {
  std::vector<Value> v;
  for (int i = 1; i <= n; ++i) v.push_back(i <= c.count() ? c.raw(i) : Value());
  return v;
}

Value new_mirror(const Value& self) {
  return send(call("COLLECTION"), msg::New, self, Value::str("Buttons"), call("CVPTOOLBARBUTTON"));
}

Value mirror(const Value& self) { return slot(self, msg::ItemsCollection); }

// A new mirror of the control's buttons; a button the old one held keeps its
// image key (found by Interface), the old mirror goes.
void remirror(const Value& self) {
  const Value old = mirror(self);
  const Value fresh = new_mirror(self);
  if (old.is_object() && fresh.is_object()) {
    const int64_t n = send(fresh, msg::NumItems).as_int();
    for (int64_t i = 1; i <= n; ++i) {
      const Value b = send(fresh, msg::GetItem, Value::integer(i));
      const Value was = send(old, msg::FindItem, get(b, msg::Interface));
      if (was.is_object()) slot(b, msg::ImageKey) = slot(was, msg::ImageKey);
    }
  }
  destroy(old);
  slot(self, msg::ItemsCollection) = fresh;
}

// --- lifecycle ---

Value bar_init(Call& c) {
  std::vector<Value> args = passed(c, 6);
  if (c.arg(4).is_nil()) args[3] = array_of({Value::integer(100), Value::integer(50)});
  send_as(c.self(), kBase, msg::init, args);
  put(c.self(), msg::ReCreateHandle, Value::logical(false));
  put(c.self(), msg::CLSID, Value::str(kToolbarProgId));
  put(c.self(), msg::UseVisualStyle, Value::logical(false));
  slot(c.self(), msg::ImageListValid) = Value::logical(false);
  return c.self();
}

Value bar_create(Call& c) {
  const Value self = c.self();
  if (!is_number(send(self, msg::Status), 0)) {
    raise_cvp(msg::raiseObjectState, declared(c, 6));
    return self;  // created once: a second control, mirror and lists would be lost
  }
  if (c.arg(4).is_array()) send(self, msg::SetSize, c.arg(4));
  const Value asked = send(self, msg::CurrentSize);
  Value visible = c.arg(6);
  if (!visible.is_log()) visible = get(self, msg::Visible);
  send_super(self, kBase, msg::Create, c.arg(1), c.arg(2), c.arg(3),
             array_of({Value::integer(-1), Value::integer(-1)}), c.arg(5), Value::logical(false));
  slot(self, msg::ItemsCollection) = new_mirror(self);
  const Value now = send(self, msg::CurrentSize);
  send(self, msg::SetSize, array_of({element(asked, 1), element(now, 2)}));
  if (is_true(visible)) send(self, msg::Show);
  return self;
}

Value bar_destroy(Call& c) {
  const Value self = c.self();
  if (!created(self)) {
    raise_cvp(msg::raiseObjectState, Value::array());
    // Never created: only what exists goes, the base is not touched.
    destroy(mirror(self));
    slot(self, msg::ItemsCollection) = Value();
    return self;
  }
  send(self, msg::Hide);
  destroy(mirror(self));
  slot(self, msg::ItemsCollection) = Value();
  release_image_lists(self);
  slot(self, msg::ImageListValid) = Value::logical(false);
  return send_super(self, kBase, msg::Destroy);
}

Value bar_load_from_stream(Call& c) {
  const Value done = send_as(c.self(), kBase, msg::LoadFromStream, passed(c, 2));
  if (is_false(done)) return Value::logical(false);
  remirror(c.self());
  return Value::logical(true);
}

// --- buttons ---

// What AddItem takes as an image: empty, a resource number or an image object.
bool image_kind_ok(const Value& x) {
  if (is_empty(x)) return true;
  if (x.is_num()) return true;
  return derived_from(x, "CvpBaseImage");
}

// An image that AddImage stores: one rule for the three, a resource number
// above 0 or an image object.
bool image_given(const Value& x) { return (x.is_num() && x.as_num() > 0) || derived_from(x, "CvpBaseImage"); }

Value bar_add_item(Call& c) {
  const Value self = c.self();
  const Value caption = c.arg(1), image = c.arg(2), disabled = c.arg(3), hot = c.arg(4), dll = c.arg(5),
              style = c.arg(6), key = c.arg(7);
  const Value all = declared(c, 7);
  if (!is_empty(caption) && !caption.is_str()) raise_cvp(msg::raiseParameterType, all);
  for (const Value& x : {image, disabled, hot})
    if (!image_kind_ok(x)) raise_cvp(msg::raiseParameterType, all);
  if (!is_empty(dll) && !dll.is_str()) raise_cvp(msg::raiseParameterType, all);
  if (!is_empty(style) && !style.is_num()) raise_cvp(msg::raiseParameterType, all);
  if (key.is_str() && key.as_str().empty()) raise_cvp(msg::raiseParameterType, all);
  if (!created(self)) {
    raise_cvp(msg::raiseObjectState, array_of({caption, image, dll, style, key}));
    return Value();
  }
  const Value image_key = call("UUIDTOCHAR", call("UUIDCREATE"));
  const bool normal = image_given(image);
  const bool any = normal || image_given(disabled) || image_given(hot);
  const Value pos = send(self, msg::CurrentPos);
  // The button first, at the end of the control's own buttons; its images
  // only once it exists.
  const Value buttons = base_get(self, msg::Buttons);
  const Value at = Value::integer(send(buttons, msg::Count).as_int() + 1);
  Value button = send(buttons, msg::Add, at, key, caption, style, normal ? image_key : Value());
  destroy(buttons);
  if (!button.is_object()) return Value();
  send(self, msg::SetPos, pos);
  if (any) {
    send(self, msg::AddImage, image_key, normal ? image : Value(), image_given(disabled) ? disabled : Value(),
         image_given(hot) ? hot : Value(), dll);
    if (normal) {
      send(button, msg::SetProperty, Value::str("Image"), image_key);
    }
  }
  if (image.is_num() && image.as_num() < 0)
    send(button, msg::SetProperty, Value::str("Image"),
         Value::str("SETIMAGE" + call("VAR2CHAR", Value::integer(static_cast<int64_t>(-image.as_num()))).as_str()));
  button = send(mirror(self), msg::AddItem, button);
  if (button.is_object()) slot(button, msg::ImageKey) = image_key;
  return button.is_object() ? button : Value();
}

// The item operations want a created bar; without one they stop after the raise.
bool ready(const Call& c, const Value& args) {
  if (created(c.self())) return true;
  raise_cvp(msg::raiseObjectState, args);
  return false;
}

Value bar_del_item(Call& c) {
  if (c.count() == 0) raise_cvp(msg::raiseParameterCount, declared(c, 1));
  if (ready(c, declared(c, 1))) send(mirror(c.self()), msg::DelItem, c.arg(1));
  return c.self();
}

Value bar_get_item(Call& c) {
  const Value x = c.arg(1);
  if (c.count() == 0) raise_cvp(msg::raiseParameterCount, declared(c, 1));
  if (!ready(c, declared(c, 1))) return Value();
  if (x.is_num() && (x.as_num() < 1 || x.as_num() > send(mirror(c.self()), msg::NumItems).as_num())) {
    raise_cvp(msg::raiseParameterValue, declared(c, 1));
    return Value();
  }
  return send(mirror(c.self()), msg::GetItem, x);
}

Value bar_num_items(Call& c) {
  if (!ready(c, Value::array())) return Value::integer(0);
  return send(mirror(c.self()), msg::NumItems);
}

Value bar_clear(Call& c) {
  if (ready(c, Value::array())) send(mirror(c.self()), msg::Clear);
  return c.self();
}

Value bar_customize(Call& c) {
  if (ready(c, Value::array())) send_super(c.self(), kBase, msg::Customize);
  return c.self();
}

// SaveToolbar and RestoreToolbar: state, then count, then value; the call
// still goes to the control after the raises. A restored arrangement is
// mirrored afresh.
Value store(Call& c, Symbol method, bool restore) {
  const Value args = declared(c, 2);
  const bool live = ready(c, args);
  if (c.count() < 2) raise_cvp(msg::raiseParameterCount, args);
  if (!c.arg(1).is_str() || !c.arg(2).is_str()) raise_cvp(msg::raiseParameterValue, args);
  if (!live) return c.self();
  send_super(c.self(), kBase, method, c.arg(1), c.arg(2));
  if (restore) remirror(c.self());
  return c.self();
}

Value bar_save_toolbar(Call& c) { return store(c, msg::SaveToolbar, false); }
Value bar_restore_toolbar(Call& c) { return store(c, msg::RestoreToolbar, true); }

// --- events ---

Value event_method(Call& c) { return c.self(); }

// The button of a control button's wrapper, found by Interface; the wrapper goes.
Value button_of(const Value& self, const Value& wrapper) {
  if (!wrapper.is_object()) return Value();
  const Value found = send(mirror(self), msg::FindItem, get(wrapper, msg::Interface));
  destroy(wrapper);
  return found;
}

Value bar_com_default_handler(Call& c) {
  const Value self = c.self();
  const Value x1 = c.arg(2);
  const int64_t dispid = c.arg(1).as_int();
  if (!c.arg(1).is_num() || dispid < 1 || dispid > 4) return send_as(self, kBase, msg::COMDefaultHandler, passed(c, 11));
  if (!mirror(self).is_object()) {
    destroy(x1);
    return Value();
  }
  switch (dispid) {
    case 1:
    case 4: {
      const Value button = button_of(self, x1);
      if (button.is_object())
        call("POSTAPPEVENT", Value::integer(dispid == 1 ? kEventButtonClick : kEventButtonDropDown), button, Value(),
             self);
      break;
    }
    case 2: call("POSTAPPEVENT", Value::integer(kEventChange), Value(), Value(), self); break;
    case 3: {
      // The entry by its Interface in its button's mirror, the button by its own.
      if (!x1.is_object()) break;
      const Value button = button_of(self, get(x1, msg::Parent));
      Value entry;
      if (button.is_object()) entry = send(slot(button, msg::ItemsCollection), msg::FindItem, get(x1, msg::Interface));
      destroy(x1);
      if (entry.is_object()) call("POSTAPPEVENT", Value::integer(kEventButtonMenuClick), entry, Value(), self);
      break;
    }
  }
  return Value();
}

Value bar_handle_event(Call& c) {
  const Value self = c.self();
  const int64_t event = c.arg(1).as_int();
  Symbol method = msg::ButtonClick;
  switch (event) {
    case kEventButtonClick: method = msg::ButtonClick; break;
    case kEventButtonMenuClick: method = msg::ButtonMenuClick; break;
    case kEventButtonDropDown: method = msg::ButtonDropDown; break;
    case kEventChange: method = msg::Change; break;
    default: return send_as(self, kBase, msg::HandleEvent, passed(c, 3));
  }
  if (!c.arg(1).is_num()) return send_as(self, kBase, msg::HandleEvent, passed(c, 3));
  if (!created(self)) return self;  // queued before the bar went
  const Value mp1 = c.arg(2), mp2 = c.arg(3);
  if (event == kEventChange)
    send(self, method);
  else
    send(self, method, mp1);
  const Value block = slot(self, method);
  if (block.is_block()) {
    const Value args[] = {mp1, mp2, self};
    eval(block, args);
  }
  return self;
}

Value bar_in_place_site_pos_rect_change(Call& c) {
  if (older_bar(c.self())) {
    const Value form = call("GETPARENTFORM", c.self());
    if (form.is_object() && is_number(send(form, msg::GetFrameState), 1)) return Value::integer(1);
  }
  return send_as(c.self(), kBase, msg::InPlaceSitePosRectChange, passed(c, 2));
}

Value bar_init_class(Call& c) {
  send_as(c.self(), kBase, msg::initClass, c.args());
  ++g_state.bar_init_class_runs;
  return c.self();
}

void define_bar(ClassBuilder& b) {
  b.inherit(kBase).option(kCvpOption);
  b.var("ItemsCollection", 0x1B2).var("ImageListValid", 0x1B2);
  for (const char* list : {"ImageList", "DisabledImageList", "HotImageList", "ImageWidth", "ImageHeight"})
    b.var(list, 0x133);
  for (const char* block : {"ButtonClick", "Change", "ButtonMenuClick", "ButtonDropDown"}) b.var(block, 0x133);
  b.method("Init", bar_init).method("Create", bar_create).method("Destroy", bar_destroy);
  b.method("LoadFromStream", bar_load_from_stream);
  b.access("ImageList", "GetImageList", bar_get_image_list).assign("ImageList", "SetImageList", bar_set_image_list);
  b.access("DisabledImageList", "GetDisabledImageList", bar_get_disabled_image_list)
      .assign("DisabledImageList", "SetDisabledImageList", bar_set_disabled_image_list);
  b.access("HotImageList", "GetHotImageList", bar_get_hot_image_list)
      .assign("HotImageList", "SetHotImageList", bar_set_hot_image_list);
  b.method("AddImage", bar_add_image).method("LoadImageSet", bar_load_image_set);
  for (const PlainProperty& p : plain_properties()) {
    const std::string name = p.name;
    b.access(name, "Get" + name, p.get).assign(name, "Set" + name, p.set);
  }
  b.access("ImageWidth", "GetImageWidth", bar_get_image_width).assign("ImageWidth", "SetImageWidth", bar_set_image_width);
  b.access("ImageHeight", "GetImageHeight", bar_get_image_height)
      .assign("ImageHeight", "SetImageHeight", bar_set_image_height);
  b.access("TransparentColor", "GetTransparentColor", bar_get_transparent_color)
      .assign("TransparentColor", "SetTransparentColor", bar_set_transparent_color);
  b.method("AddItem", bar_add_item)
      .method("DelItem", bar_del_item)
      .method("GetItem", bar_get_item)
      .method("NumItems", bar_num_items)
      .method("Clear", bar_clear)
      .method("Customize", bar_customize)
      .method("SaveToolbar", bar_save_toolbar)
      .method("RestoreToolbar", bar_restore_toolbar);
  for (const char* event : {"ButtonClick", "Change", "ButtonMenuClick", "ButtonDropDown"}) b.method(event, event_method);
  b.method("COMDefaultHandler", bar_com_default_handler)
      .method("HandleEvent", bar_handle_event)
      .method("InPlaceSitePosRectChange", bar_in_place_site_pos_rect_change);
  b.class_method("INITCLASS", bar_init_class);
}

}  // namespace

// --- what the files share ---

bool is_empty(const Value& v) { return call("EMPTY", v).as_log(); }
bool is_false(const Value& v) { return v.is_log() && !v.as_log(); }
bool derived_from(const Value& v, std::string_view class_name) {
  return v.is_object() && is_true(send(v, msg::IsDerivedFrom, Value::str(class_name)));
}
Value array_of(std::initializer_list<Value> items) { return Value::array(std::vector<Value>(items)); }
Value element(const Value& array, size_t i1) {
  const ArrayData* a = array.as_array();
  return a && i1 >= 1 && i1 <= a->items.size() ? a->items[i1 - 1] : Value();
}
bool created(const Value& part) { return is_number(send(part, msg::Status), 1); }
bool older_bar(const Value& bar) {
  const Value id = get(bar, msg::CLSID);
  return id.is_str() && id.as_str() == kOlderToolbarProgId;
}
Value owner_of_owner(const Value& item) {
  const Value owner = get(item, msg::Owner);
  if (!owner.is_object()) return Value();
  const Value second = get(owner, msg::Owner);
  return second.is_object() ? second : Value();
}
Value base_get(const Value& self, Symbol name) { return get(get(self, msg::AutomationObject), name); }
void base_put(const Value& self, Symbol name, Value v) { put(get(self, msg::AutomationObject), name, std::move(v)); }
Value property(const Value& self, std::string_view name) { return send(self, msg::GetProperty, Value::str(name)); }
void set_property(const Value& self, std::string_view name, Value v) {
  send(self, msg::SetProperty, Value::str(name), std::move(v));
}
void destroy(const Value& object) {
  if (object.is_object()) send(object, msg::Destroy);
}

ToolBarState& tool_bar_state() { return g_state; }

int tool_bar_module_init(int) {
  g_state = ToolBarState{};
  g_state.restore_block = make_block(
      [](Call& c) -> Value { return send(element(c.arg(1), 1), msg::SetProperty, Value::str("Image"), element(c.arg(1), 2)); },
      "{|x| x[1]:SetProperty(\"Image\", x[2])}");
  return kModuleInitialised;
}

Value fn_cvp_tool_bar(Call&) { return class_function("CvpToolBar", define_bar); }

}  // namespace cvn::lib::activex
