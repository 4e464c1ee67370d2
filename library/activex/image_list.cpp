// ImageList and ListImage. Every step that reaches the control goes through
// the list's "ListImages" collection, sent late. Checks raise through
// Exception and go on; a list that is not created (or an image that is not
// live) answers the method's failure value right after its raise, since every
// later step would go to a control that is not there. Temporary pictures,
// bitmaps and wrappers are destroyed before a method returns.
#include "library/activex/image_list.h"

#include <vector>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "library/parts/part_args.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"

namespace cvn::lib::activex {

namespace {

ImageListState g_state;

constexpr int64_t kNoColor = -6;

using parts::is_true;
bool empty(const Value& v) { return is_true(call("EMPTY", v)); }
Value arr(std::vector<Value> items) { return Value::array(std::move(items)); }
Value no_args() { return Value::array(std::vector<Value>{}); }

bool derived_from(const Value& o, const char* class_name) {
  return o.is_object() && is_true(send(o, msg::IsDerivedFrom, Value::str(class_name)));
}

// An image object: one derived from the runtime's image base, or its bitmap,
// which answers GetIPicture as images do without deriving from that base.
bool image_object(const Value& o) { return derived_from(o, "CvpBaseImage") || derived_from(o, "CvpBitmap"); }

void destroy(const Value& o) {
  if (o.is_object()) send(o, msg::Destroy);
}

bool created(const Value& self) { return !get(self, msg::SysObject).is_nil(); }

// The list's ListImages collection, as the control answers it (its Owner the list).
Value list_images(const Value& self) { return get(self, msg::ListImages); }

Value new_bitmap() { return send(send(call("CVPBITMAP"), msg::New), msg::Create); }

// A new bitmap holding the picture; the picture goes.
Value bitmap_of(const Value& picture) {
  const Value bitmap = new_bitmap();
  send(bitmap, msg::SetIPicture, picture);
  destroy(picture);
  return bitmap;
}

// --- adding ---------------------------------------------------------------------

// AddItem's checks in their order, each raising with {xImage, cDll, cKey} and
// going on, then the picture made of the image. NIL when the list is not
// created or no picture could be made (both reported).
Value checked_picture(const Value& self, const Value& image, const Value& dll, const Value& key) {
  auto args = [&] { return arr({image, dll, key}); };
  if (empty(image)) raise_base(msg::raiseParameterType, args());
  const bool is_image = image_object(image);
  if (!image.is_num() && !image.is_str() && !is_image) raise_base(msg::raiseParameterType, args());
  if (!empty(dll) && !dll.is_str()) raise_base(msg::raiseParameterType, args());
  if (!created(self)) {
    raise_base(msg::raiseObjectState, args());
    return Value();
  }
  Value picture;
  if (image.is_object()) {
    if (is_image) picture = send(image, msg::GetIPicture);
  } else {
    const Value bitmap = new_bitmap();
    if (image.is_num()) send(bitmap, msg::Load, dll, image);
    if (image.is_str()) send(bitmap, msg::LoadFile, image);
    const Value w = get(bitmap, msg::XSize), h = get(bitmap, msg::YSize);
    if (w.is_num() && w.as_num() != 0 && h.is_num() && h.as_num() != 0) picture = send(bitmap, msg::GetIPicture);
    destroy(bitmap);
  }
  if (!picture.is_object()) {
    raise_base(msg::raiseParameterValue, args());
    destroy(picture);
    return Value();
  }
  return picture;
}

// The picture into the list at `index` under `key`; the picture goes. A
// failing Add is the duplicate-key error only when the key is taken; any
// other failure is reported as itself.
Value add_picture(const Value& self, const Value& picture, const Value& key, const Value& index) {
  Value item;
  const Outcome added = guarded(break_block(), [&] {
    item = send(list_images(self), msg::Add, index, key, picture);
    return Value();
  });
  destroy(picture);
  if (item.is_object()) {
    const Value cast = send(item, msg::DynamicCast, list_image_class());
    if (!cast.identical(item)) destroy(item);
    return cast;
  }
  const Value taken = key.is_str() && !key.as_str().empty() ? send(self, msg::GetItem, key) : Value();
  if (taken.is_object()) {
    destroy(taken);
    raise_cvp(msg::raiseDuplicateKey, arr({key}));
  } else if (added.broke && added.value.is_object()) {
    const Value error = added.value;
    eval(error_block(), std::span<const Value>(&error, 1));
  }
  return Value();
}

// --- ImageList ------------------------------------------------------------------

// ImageList():Create(oOwner, cProgID, cIID)
Value m_create(Call& c) {
  const Value owner = c.arg(1);
  const Value progid = c.arg(2).is_nil() ? g_state.default_progid : c.arg(2);
  const Value iid = c.arg(3).is_nil() ? g_state.default_iid : c.arg(3);
  if (!progid.is_str() || !iid.is_str()) {
    raise_base(msg::raiseParameterType, arr({owner, c.arg(2), c.arg(3)}));
    return Value();
  }
  const Value made = send(call("AUTOMATIONOBJECT"), msg::Create, progid);
  if (!made.is_object()) return made;
  const Value asked = send(made, msg::QueryInterface, iid);
  Value list;
  if (asked.is_object()) list = send(asked, msg::DynamicCast, image_list_class());
  if (!asked.identical(made)) destroy(asked);
  destroy(made);
  if (!list.is_object()) return Value();
  put(list, msg::Owner, owner);
  put(list, msg::CLSID, progid);
  put(list, msg::UseMarshalling, Value::logical(false));
  return list;
}

Value m_add_item(Call& c) {
  const Value& self = c.self();
  const Value image = c.arg(1), dll = c.arg(2), key = c.arg(3);
  Value index = c.arg(4);
  if (index.is_nil()) {
    const Value n = send(self, msg::NumItems);
    index = Value::integer((n.is_num() ? n.as_int() : 0) + 1);
  }
  const Value picture = checked_picture(self, image, dll, key);
  if (!picture.is_object()) return Value();
  return add_picture(self, picture, key, index);
}

Value m_del_item(Call& c) {
  const Value& self = c.self();
  const Value x = c.arg(1);
  if (c.count() < 1) raise_base(msg::raiseParameterCount, arr({x}));
  if (!created(self)) {
    raise_base(msg::raiseObjectState, arr({x}));
    return self;
  }
  send(list_images(self), msg::Remove, x);
  return self;
}

Value m_get_item(Call& c) {
  const Value& self = c.self();
  const Value x = c.arg(1);
  if (c.count() < 1) {
    raise_base(msg::raiseParameterCount, arr({x}));
  } else if (!x.is_num() && !x.is_str()) {
    raise_base(msg::raiseParameterType, arr({x}));
    return Value();
  }
  if (!created(self)) {
    raise_base(msg::raiseObjectState, arr({x}));
    return Value();
  }
  Value item;
  guarded(break_block(), [&] {
    item = send(list_images(self), msg::Item, x);
    return Value();
  });
  if (!item.is_object()) return item.is_nil() ? Value() : item;
  const Value cast = send(item, msg::DynamicCast, list_image_class());
  if (!cast.identical(item)) destroy(item);
  return cast;
}

// ReplaceItem(xImage, cDll, cKey): the new picture is made before the old
// image goes, so an image that cannot be loaded leaves the list as it was.
Value m_replace_item(Call& c) {
  const Value& self = c.self();
  const Value image = c.arg(1), dll = c.arg(2), key = c.arg(3);
  const Value old = send(self, msg::GetItem, key);
  if (!old.is_object()) return Value::logical(false);
  const Value index = get(old, msg::Index);
  destroy(old);
  const Value picture = checked_picture(self, image, dll, key);
  if (!picture.is_object()) return Value();
  send(self, msg::DelItem, key);
  return add_picture(self, picture, key, index);
}

Value m_num_items(Call& c) {
  if (!created(c.self())) {
    raise_base(msg::raiseObjectState, no_args());
    return Value::integer(0);
  }
  return get(list_images(c.self()), msg::Count);
}

Value m_clear(Call& c) {
  if (!created(c.self())) {
    raise_base(msg::raiseObjectState, no_args());
    return c.self();
  }
  send(list_images(c.self()), msg::Clear);
  return c.self();
}

Value m_overlay(Call& c) {
  if (!created(c.self())) {
    raise_base(msg::raiseObjectState, no_args());
    return Value();
  }
  const Value picture = send(list_images(c.self()), msg::Overlay, c.arg(1), c.arg(2));
  if (!picture.is_object()) return Value();
  return bitmap_of(picture);
}

// The five properties: the control's property of the same name, a default
// while the list is not created, colours translated both ways.
enum class Kind { number, colour, logical };
struct Property {
  const char* name;
  Kind kind;
  Value (*fallback)();
};
const Property kProperties[] = {
    {"ImageWidth", Kind::number, [] { return Value::integer(0); }},
    {"ImageHeight", Kind::number, [] { return Value::integer(0); }},
    {"MaskColor", Kind::colour, [] { return Value::integer(kNoColor); }},
    {"UseMaskColor", Kind::logical, [] { return Value::logical(true); }},
    {"BackColor", Kind::colour, [] { return Value::integer(kNoColor); }},
};

template <int P>
Value m_get_property(Call& c) {
  const Property& p = kProperties[P];
  if (!created(c.self())) return p.fallback();
  const Value v = send(c.self(), msg::GetProperty, Value::str(p.name));
  return p.kind == Kind::colour ? call("AUTOMATIONTRANSLATECOLOR", v, Value::logical(true)) : v;
}

template <int P>
Value m_set_property(Call& c) {
  const Property& p = kProperties[P];
  const Value v = c.arg(1);
  if (v.is_nil()) return Value();
  if (p.kind == Kind::logical ? !v.is_log() : !v.is_num()) raise_base(msg::raiseParameterType, arr({v}));
  if (!created(c.self())) {
    raise_base(msg::raiseObjectState, arr({v}));
    return Value();
  }
  const Value out = p.kind == Kind::colour ? call("AUTOMATIONTRANSLATECOLOR", v, Value::logical(false)) : v;
  send(c.self(), msg::SetProperty, Value::str(p.name), out);
  return Value();
}

// INIT and INITCLASS of both classes pass on to AutomationObject's.
Value m_init(Call& c) {
  send_as(c.self(), "AutomationObject", msg::init, c.args());
  return c.self();
}
Value m_init_class(Call& c) { return c.self(); }

void define_image_list(ClassBuilder& b) {
  b.inherit("AutomationObject");
  b.option(0);
  b.class_method("Create", m_create);
  b.method("AddItem", m_add_item);
  b.method("DelItem", m_del_item);
  b.method("GetItem", m_get_item);
  b.method("ReplaceItem", m_replace_item);
  b.method("NumItems", m_num_items);
  b.method("Clear", m_clear);
  b.method("Overlay", m_overlay);
  b.access("ImageWidth", "GetImageWidth", m_get_property<0>);
  b.assign("ImageWidth", "SetImageWidth", m_set_property<0>);
  b.access("ImageHeight", "GetImageHeight", m_get_property<1>);
  b.assign("ImageHeight", "SetImageHeight", m_set_property<1>);
  b.access("MaskColor", "GetMaskColor", m_get_property<2>);
  b.assign("MaskColor", "SetMaskColor", m_set_property<2>);
  b.access("UseMaskColor", "GetUseMaskColor", m_get_property<3>);
  b.assign("UseMaskColor", "SetUseMaskColor", m_set_property<3>);
  b.access("BackColor", "GetBackColor", m_get_property<4>);
  b.assign("BackColor", "SetBackColor", m_set_property<4>);
  b.method("INIT", m_init);
  b.class_method("INITCLASS", m_init_class);
}

// --- ListImage ------------------------------------------------------------------

// Live: an Owner (the ListImages collection) that still holds its object,
// and the list that collection came from not destroyed either.
bool live(const Value& self) {
  const Value owner = get(self, msg::Owner);
  if (!owner.is_object() || get(owner, msg::SysObject).is_nil()) return false;
  const Value list = get(owner, msg::Owner);
  return !list.is_object() || !derived_from(list, "AutomationObject") || !get(list, msg::SysObject).is_nil();
}

Value property(const Value& self, const char* name) {
  return send(self, msg::GetProperty, Value::str(name));
}

Value m_get_index(Call& c) { return live(c.self()) ? property(c.self(), "Index") : Value::integer(-1); }

Value m_set_index(Call& c) {
  const Value v = c.arg(1);
  if (empty(v)) return Value();
  if (!v.is_num()) raise_base(msg::raiseParameterType, arr({v}));
  if (!live(c.self())) {
    raise_base(msg::raiseObjectState, arr({v}));
    return Value();
  }
  send(c.self(), msg::SetProperty, Value::str("Index"), v);
  return Value();
}

Value m_get_key(Call& c) { return live(c.self()) ? property(c.self(), "Key") : Value(); }

Value m_set_key(Call& c) {
  const Value v = c.arg(1);
  if (v.is_nil()) return Value();
  if (!live(c.self())) {
    raise_base(msg::raiseObjectState, arr({v}));
    return Value();
  }
  send(c.self(), msg::SetProperty, Value::str("Key"), v);
  return Value();
}

Value m_get_image(Call& c) {
  if (!live(c.self())) return Value();
  const Value picture = property(c.self(), "Picture");
  return picture.is_object() ? bitmap_of(picture) : Value();
}

Value m_set_image(Call& c) {
  const Value image = c.arg(1);
  if (image.is_nil()) return Value();
  if (!image_object(image)) {
    raise_base(msg::raiseParameterType, arr({image}));
    return Value();
  }
  if (!live(c.self())) {
    raise_base(msg::raiseObjectState, arr({image}));
    return Value();
  }
  const Value picture = send(image, msg::GetIPicture);
  if (!picture.is_object()) {
    raise_base(msg::raiseParameterType, arr({image}));
    return Value();
  }
  send(c.self(), msg::SetProperty, Value::str("Picture"), picture);
  destroy(picture);
  return Value();
}

Value m_draw(Call&) { return Value(); }

// ExtractIcon(): the control's own ExtractIcon, reached past this method.
Value m_extract_icon(Call& c) {
  if (!live(c.self())) {
    raise_base(msg::raiseObjectState, no_args());
    return Value();
  }
  const Value picture = send_as(c.self(), "AutomationObject", msg::ExtractIcon, {});
  if (!picture.is_object()) return Value();
  const Value icon = send(send(call("CVPICON"), msg::New), msg::Create);
  send(icon, msg::SetIPicture, picture);
  destroy(picture);
  return icon;
}

void define_list_image(ClassBuilder& b) {
  b.inherit("AutomationObject");
  b.option(0);
  b.access("Index", "GetIndex", m_get_index);
  b.assign("Index", "SetIndex", m_set_index);
  b.access("Key", "GetKey", m_get_key);
  b.assign("Key", "SetKey", m_set_key);
  b.access("Image", "GetImage", m_get_image);
  b.assign("Image", "SetImage", m_set_image);
  b.method("Draw", m_draw);
  b.method("ExtractIcon", m_extract_icon);
  b.method("INIT", m_init);
  b.class_method("INITCLASS", m_init_class);
}

}  // namespace

ImageListState& image_list_state() { return g_state; }

int image_list_module_init(int) {
  g_state = ImageListState{};
  g_state.default_progid = Value::str("MSComctlLib.ImageListCtrl");
  g_state.default_iid = Value::str("{2C247F21-8591-11D1-B16A-00C0F0283628}");
  return kModuleInitialised;
}

Value image_list_class() { return class_function("ImageList", define_image_list); }
Value list_image_class() { return class_function("ListImage", define_list_image); }

Value fn_image_list(Call&) { return image_list_class(); }
Value fn_list_image(Call&) { return list_image_class(); }

}  // namespace cvn::lib::activex
