// CvpToolBarButton: one button of the tool bar's control, its properties live
// while its tool bar exists, its three images in the tool bar's lists, and the
// entries of its drop-down menu; CvpToolBarButtonMenuItem: one such entry.
#include <algorithm>
#include <array>

#include "library/activex/tool_bar.h"
#include "library/activex/tool_bar_common.h"
#include "library/frame/exception.h"
#include "platform/runtime/errors.h"

namespace cvn::lib::activex {

namespace {

// --- CvpToolBarButton -------------------------------------------------------------

// Live: Owner and Owner:Owner are there, and that tool bar is created.
Value bar_of(const Value& self) { return owner_of_owner(self); }
bool live(const Value& self) {
  const Value bar = bar_of(self);
  return bar.is_object() && created(bar);
}

Value one(const Call& c) { return array_of({c.arg(1)}); }

// The plain properties: the control property of the same name through the
// ancestor, or by name through GetProperty/SetProperty.
enum class Road : uint8_t { base, by_name };
struct Row {
  const char* name;      // the property and the control's property
  const Name* control;   // the same as a constant
  Road road;
  char type;             // what the ASSIGN takes; 0 for anything
  Value (*not_live)();   // what the ACCESS answers while not live
};
Value v_true() { return Value::logical(true); }
Value v_false() { return Value::logical(false); }
Value v_minus1() { return Value::integer(-1); }
Value v_zero() { return Value::integer(0); }
Value v_nil() { return Value(); }
Value v_text() { return Value::str(""); }

// In definition order of the ACCESS/ASSIGN pairs, the image properties and
// Bottom served by their own methods.
constexpr std::array<Row, 13> kRows{{
    {"Enabled", &msg::Enabled, Road::base, 'L', v_true},          {"Index", &msg::Index, Road::base, 'N', v_minus1},
    {"Key", &msg::Key, Road::base, 0, v_nil},                     {"Style", &msg::Style, Road::base, 'N', v_zero},
    {"Caption", &msg::Caption, Road::base, 'C', v_text},          {"MixedState", &msg::MixedState, Road::base, 'L', v_zero},
    {"Pressed", &msg::Value, Road::base, 'L', v_false},           {"Left", &msg::Left, Road::by_name, 'N', v_zero},
    {"Top", &msg::Top, Road::by_name, 'N', v_zero},               {"Width", &msg::Width, Road::by_name, 'N', v_zero},
    {"Height", &msg::Height, Road::by_name, 'N', v_zero},         {"Visible", &msg::Visible, Road::by_name, 'L', v_zero},
    {"Description", &msg::Description, Road::base, 'C', v_text},
}};
constexpr Row kToolTipRow{"ToolTipText", &msg::ToolTipText, Road::base, 'C', v_text};

Value read_row(const Value& self, const Row& r) {
  const std::string_view name = r.name;
  if (name == "Pressed") return Value::logical(is_number(base_get(self, msg::Value), 1));
  if (r.road == Road::by_name) return property(self, name);
  const Value v = base_get(self, *r.control);
  if (name == "Key" && v.is_str() && v.as_str().empty()) return Value();
  return v;
}

void write_row(const Value& self, const Row& r, const Value& x) {
  const std::string_view name = r.name;
  if (name == "Pressed") return base_put(self, msg::Value, Value::integer(is_true(x) ? 1 : 0));
  if (r.road == Road::by_name) return set_property(self, name, x);
  base_put(self, *r.control, x);
}

Value row_access(Call& c, const Row& R) {
  if (!live(c.self())) return R.not_live();
  return read_row(c.self(), R);
}

// Count, then type, then state, then the write; a raise goes on when the error block returns.
Value row_assign(Call& c, const Row& R) {
  if (c.count() == 0) return Value();
  const Value x = c.arg(1);
  if (R.type && x.letter() != R.type) raise_cvp(msg::raiseParameterType, one(c));
  if (!live(c.self())) raise_cvp(msg::raiseObjectState, one(c));
  write_row(c.self(), R, x);
  return Value();
}

// Index kRows.size() stands for the tool-tip row, which is defined apart.
template <size_t I>
constexpr const Row& row_at() {
  if constexpr (I == kRows.size()) return kToolTipRow;
  else return kRows[I];
}
template <size_t I>
Value access_i(Call& c) {
  return row_access(c, row_at<I>());
}
template <size_t I>
Value assign_i(Call& c) {
  return row_assign(c, row_at<I>());
}

// Height and Bottom are sizes and edges of the control button, whatever
// SystemOrigin holds: Bottom is Top + Height, and writing it moves Top.
Value get_bottom(Call& c) {
  if (!live(c.self())) return Value::integer(0);
  return Value::number(property(c.self(), "Top").as_num() + property(c.self(), "Height").as_num());
}

Value set_bottom(Call& c) {
  if (c.count() == 0) return Value();
  const Value x = c.arg(1);
  if (!x.is_num()) raise_cvp(msg::raiseParameterType, one(c));
  if (!live(c.self())) raise_cvp(msg::raiseObjectState, one(c));
  set_property(c.self(), "Top", Value::number(x.as_num() - property(c.self(), "Height").as_num()));
  return Value();
}

// --- images ---

Value image_list_of(const Value& bar, Symbol which) { return get(bar, which); }

// The bitmap of the list entry under the button's control "Image", looked up
// under {|e| Break(e)}; the entry's wrapper goes again.
Value image_from(const Value& self, Symbol list_member, bool older_has_none) {
  if (!live(self)) return Value();
  const Value bar = bar_of(self);
  if (older_has_none && older_bar(bar)) return Value();
  const Value k = property(self, "Image");
  if (is_empty(k)) return Value();
  Value entry;
  guarded(break_block(), [&] {
    entry = send(image_list_of(bar, list_member), msg::GetItem, k);
    return Value();
  });
  if (!entry.is_object()) return Value();
  const Value bmp = get(entry, msg::Image);
  destroy(entry);
  return bmp;
}

Value get_image(Call& c) { return image_from(c.self(), msg::ImageList, false); }
Value get_disabled_image(Call& c) { return image_from(c.self(), msg::DisabledImageList, true); }
Value get_hot_image(Call& c) { return image_from(c.self(), msg::HotImageList, true); }

// The button's key for its images; a button the bar only mirrored gets a
// fresh one when it is first given an image.
Value image_key(const Value& self) {
  Value& key = slot(self, msg::ImageKey);
  if (key.is_nil()) key = call("UUIDTOCHAR", call("UUIDCREATE"));
  return key;
}

// The index of the entry under `key` in `list`, 0 for none; the entry's wrapper goes.
int64_t index_in(const Value& list, const Value& key) {
  if (key.is_nil()) return 0;
  const Value e = send(list, msg::GetItem, key);
  if (!e.is_object()) return 0;
  const int64_t i = get(e, msg::Index).as_int();
  destroy(e);
  return i;
}

Value set_image(Call& c) {
  if (c.count() == 0) return Value();
  const Value self = c.self(), x = c.arg(1);
  if (!live(self)) {
    raise_cvp(msg::raiseObjectState, one(c));
    return Value();  // no tool bar to store an image in
  }
  if (is_empty(x)) {
    set_property(self, "Image", Value::integer(0));
    return Value();
  }
  const Value bar = bar_of(self);
  const Value list = get(bar, msg::ImageList);
  if (!list.is_object()) return Value();  // the list could not be made, and said so
  const Value key = image_key(self);
  // The first button from this one on with an image in the normal list gives the place.
  int64_t pos = send(list, msg::NumItems).as_int() + 1;
  const int64_t n = send(bar, msg::NumItems).as_int();
  for (int64_t i = std::max<int64_t>(1, get(self, msg::Index).as_int()); i <= n; ++i) {
    const Value b = send(bar, msg::GetItem, Value::integer(i));
    if (!b.is_object()) continue;
    if (const int64_t at = index_in(list, get(b, msg::ImageKey))) {
      pos = at;
      break;
    }
  }
  send(bar, msg::AddImage, key, x, Value(), Value(), Value(), Value::integer(pos));
  if (x.is_num() && x.as_num() < 0)
    set_property(self, "Image", Value::str("SETIMAGE" + call("VAR2CHAR", Value::integer(static_cast<int64_t>(-x.as_num()))).as_str()));
  else
    set_property(self, "Image", key);
  return Value();
}

// DisabledImage and HotImage: the button must have its normal image; the new
// entry goes before the one of the first following button that has one in
// that list, or to the end.
Value set_second_image(Call& c, Symbol list_member, bool hot) {
  if (c.count() == 0) return Value();
  const Value self = c.self(), x = c.arg(1);
  if (!live(self)) {
    raise_cvp(msg::raiseObjectState, one(c));
    return Value();
  }
  if (is_empty(x)) return Value();
  const Value bar = bar_of(self);
  const Value normal = get(bar, msg::ImageList), list = get(bar, list_member);
  if (!normal.is_object() || !list.is_object()) return Value();  // the lists could not be made, and said so
  const Value key = slot(self, msg::ImageKey);
  int64_t pos = index_in(normal, key);
  if (pos == 0) {
    raise_cvp(msg::raiseObjectState, one(c));  // a normal image comes first
    return Value();
  }
  const int64_t n = send(bar, msg::NumItems).as_int();
  for (int64_t i = get(self, msg::Index).as_int() + 1; i <= n; ++i) {
    const Value b = send(bar, msg::GetItem, Value::integer(i));
    if (!b.is_object()) continue;
    if (const int64_t at = index_in(list, get(b, msg::ImageKey))) {
      pos = at;
      break;
    }
  }
  pos = std::min(pos, send(list, msg::NumItems).as_int() + 1);
  send(bar, msg::AddImage, key, Value(), hot ? Value() : x, hot ? x : Value(), Value(), Value::integer(pos));
  return Value();
}

Value set_disabled_image(Call& c) { return set_second_image(c, msg::DisabledImageList, false); }
Value set_hot_image(Call& c) { return set_second_image(c, msg::HotImageList, true); }

// --- the rest ---

Value button_init(Call& c) {
  std::vector<Value> args;
  for (int i = 1; i <= 5; ++i) args.push_back(i <= c.count() ? c.raw(i) : Value());
  send_as(c.self(), "AutomationObject", msg::init, args);
  // The mirror of the button's menu, filled from the control so that its
  // positions are the control's.
  slot(c.self(), msg::ItemsCollection) =
      send(call("COLLECTION"), msg::New, c.self(), Value::str("ButtonMenus"), call("CVPTOOLBARBUTTONMENUITEM"),
           Value::logical(true));
  return c.self();
}

Value button_destroy(Call& c) {
  destroy(slot(c.self(), msg::ItemsCollection));
  return c.self();
}

Value get_toolbar(Call& c) { return bar_of(c.self()); }

// The menu operations want a created tool bar; without one they stop after the raise.
bool menu_ready(const Call& c, const Value& args) {
  if (live(c.self())) return true;
  raise_cvp(msg::raiseObjectState, args);
  return false;
}

Value button_add_item(Call& c) {
  const Value caption = c.arg(1), key = c.arg(2);
  const Value args = array_of({key, caption});  // key first
  if (!is_empty(caption) && !caption.is_str()) raise_cvp(msg::raiseParameterType, args);
  if (key.is_str() && key.as_str().empty()) raise_cvp(msg::raiseParameterType, args);
  if (!live(c.self())) {
    raise_cvp(msg::raiseObjectState, args);
    return Value();
  }
  if (!is_number(get(c.self(), msg::Style), 5)) raise_cvp(msg::raiseObjectState, args);
  // At the end of the control's own menu, so the mirror stays in step with it.
  const Value menus = base_get(c.self(), msg::ButtonMenus);
  const Value n = Value::integer(send(menus, msg::Count).as_int() + 1);
  Value e = send(menus, msg::Add, n, key, caption);
  destroy(menus);
  if (e.is_object()) e = send(slot(c.self(), msg::ItemsCollection), msg::AddItem, e);
  return e.is_object() ? e : Value();
}

Value button_del_item(Call& c) {
  if (c.count() == 0) raise_cvp(msg::raiseParameterCount, one(c));
  if (menu_ready(c, one(c))) send(slot(c.self(), msg::ItemsCollection), msg::DelItem, c.arg(1));
  return c.self();
}

Value button_get_item(Call& c) {
  if (c.count() == 0) raise_cvp(msg::raiseParameterCount, one(c));
  if (!menu_ready(c, one(c))) return Value();
  return send(slot(c.self(), msg::ItemsCollection), msg::GetItem, c.arg(1));
}

Value button_num_items(Call& c) {
  if (!menu_ready(c, Value::array())) return Value::integer(0);
  return send(slot(c.self(), msg::ItemsCollection), msg::NumItems);
}

Value button_clear(Call& c) {
  if (menu_ready(c, Value::array())) send(slot(c.self(), msg::ItemsCollection), msg::Clear);
  return c.self();
}

Value button_init_class(Call& c) {
  send_as(c.self(), "AutomationObject", msg::initClass, c.args());
  ++tool_bar_state().button_init_class_runs;
  return c.self();
}

template <size_t I>
void add_pair(ClassBuilder& b) {
  const std::string name = kRows[I].name;
  b.access(name, "Get" + name, access_i<I>).assign(name, "Set" + name, assign_i<I>);
}

template <size_t... I>
void add_pairs(ClassBuilder& b, std::index_sequence<I...>) {
  (add_pair<I>(b), ...);
}

void define_button(ClassBuilder& b) {
  b.inherit("AutomationObject").option(kCvpOption);
  b.var("ItemsCollection", 0x1B2).var("ImageKey", 0x11B3);
  b.method("Init", button_init).method("Destroy", button_destroy);
  add_pairs(b, std::index_sequence<0, 1, 2, 3, 4>{});
  b.access("Image", "GetImage", get_image).assign("Image", "SetImage", set_image);
  b.access("DisabledImage", "GetDisabledImage", get_disabled_image)
      .assign("DisabledImage", "SetDisabledImage", set_disabled_image);
  b.access("HotImage", "GetHotImage", get_hot_image).assign("HotImage", "SetHotImage", set_hot_image);
  add_pairs(b, std::index_sequence<5, 6, 7, 8>{});
  b.access("Bottom", "GetBottom", get_bottom).assign("Bottom", "SetBottom", set_bottom);
  add_pairs(b, std::index_sequence<9, 10, 11, 12>{});
  b.access("ToolTipText", "GetToolTipText", access_i<kRows.size()>)
      .assign("ToolTipText", "SetToolTipText", assign_i<kRows.size()>);
  b.access("Toolbar", "GetToolbar", get_toolbar);
  b.method("AddItem", button_add_item)
      .method("DelItem", button_del_item)
      .method("GetItem", button_get_item)
      .method("NumItems", button_num_items)
      .method("Clear", button_clear);
  b.class_method("INITCLASS", button_init_class);
}

// --- CvpToolBarButtonMenuItem -----------------------------------------------------------

// Live: an owner and a wrapped object, and a tool bar that still exists.
bool entry_live(const Value& self) {
  if (get(self, msg::Owner).is_nil() || get(self, msg::SysObject).is_nil()) return false;
  const Value bar = owner_of_owner(owner_of_owner(self));
  return bar.is_object() && created(bar);
}

struct EntryRow {
  const char* name;     // the property
  const Name* control;  // the entry's property
  char type;
  Value (*not_live)();
};
constexpr std::array<EntryRow, 5> kEntryRows{{{"Index", &msg::Index, 'N', v_minus1},
                                              {"Key", &msg::Key, 0, v_nil},
                                              {"Caption", &msg::Text, 'C', v_text},
                                              {"Visible", &msg::Visible, 'L', v_zero},
                                              {"Enabled", &msg::Enabled, 'L', v_true}}};

template <size_t I>
Value entry_access(Call& c) {
  if (!entry_live(c.self())) return kEntryRows[I].not_live();
  return base_get(c.self(), *kEntryRows[I].control);
}

template <size_t I>
Value entry_assign(Call& c) {
  if (c.count() == 0) return Value();
  const Value x = c.arg(1);
  if (kEntryRows[I].type && x.letter() != kEntryRows[I].type) raise_cvp(msg::raiseParameterType, one(c));
  if (!entry_live(c.self())) raise_cvp(msg::raiseObjectState, one(c));
  base_put(c.self(), *kEntryRows[I].control, x);
  return Value();
}

Value entry_destroy(Call& c) { return c.self(); }

Value entry_get_parent(Call& c) {
  if (!entry_live(c.self())) return Value();
  return slot(c.self(), msg::Parent);
}

Value entry_set_parent(Call& c) {
  if (c.count() == 0) return Value();
  const Value x = c.arg(1);
  if (!derived_from(x, "CvpToolBarButton")) raise_cvp(msg::raiseParameterType, one(c));
  if (!entry_live(c.self())) raise_cvp(msg::raiseObjectState, one(c));
  slot(c.self(), msg::Parent) = x;
  base_put(c.self(), msg::Parent, x);
  return Value();
}

Value entry_toolbar_button(Call& c) { return owner_of_owner(c.self()); }

Value entry_init(Call& c) {
  send_as(c.self(), "AutomationObject", msg::init, c.args());
  return c.self();
}

Value entry_init_class(Call& c) {
  send_as(c.self(), "AutomationObject", msg::initClass, c.args());
  ++tool_bar_state().entry_init_class_runs;
  return c.self();
}

template <size_t I>
void add_entry_pair(ClassBuilder& b) {
  const std::string name = kEntryRows[I].name;
  b.access(name, "Get" + name, entry_access<I>).assign(name, "Set" + name, entry_assign<I>);
}

void define_entry(ClassBuilder& b) {
  b.inherit("AutomationObject").option(kCvpOption);
  b.var("Parent", 0x133).var("Enabled", 0x133);
  b.method("Destroy", entry_destroy);
  b.access("Parent", "GetParent", entry_get_parent).assign("Parent", "SetParent", entry_set_parent);
  add_entry_pair<0>(b);
  add_entry_pair<1>(b);
  add_entry_pair<2>(b);
  add_entry_pair<3>(b);
  add_entry_pair<4>(b);
  b.access("ToolbarButton", "GetToolbarButton", entry_toolbar_button);
  b.method("INIT", entry_init);
  b.class_method("INITCLASS", entry_init_class);
}

}  // namespace

Value fn_cvp_tool_bar_button(Call&) { return class_function("CvpToolBarButton", define_button); }
Value fn_cvp_tool_bar_button_menu_item(Call&) {
  return class_function("CvpToolBarButtonMenuItem", define_entry);
}

}  // namespace cvn::lib::activex
