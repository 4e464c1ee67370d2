// The menus: CvpBaseMenubar (a line of items along the top of its parent's
// client area) and CvpBaseMenu (a popup menu, its own top-level window, shown
// by PopUp and hidden again when an item is chosen).
//
// An item is {xCaption, bBlock, nStyle, nAttr}: the caption a text or a
// CvpBaseMenu (a submenu, shown by its title), the block evaluated with
// (nItem, NIL, oMenu) when the item is chosen, style 4 a separator, and the
// attribute bits 2 (disabled, as EnableItem and DisableItem set it) and 8
// (checked); other bits are kept for the program. Choosing an item (a click,
// choose_menu_item) evaluates its block and posts the activate event with mp1
// the item's position to the menu; an item holding a submenu opens it instead.
//
// A menu character reaches the bar as WM_MENUCHAR (wParam the character): the
// bar sends OnMenuKey(@nKey, NIL) (the base answers 0) and, when that answers
// 2 (MNC_EXECUTE), chooses the item at the position left in nKey and answers
// MAKELRESULT(nKey - 1, 2). PopUp(oPart, aPos, nDefault, nFlags) records its
// arguments (popup_calls) and shows the menu with its top-left at aPos in
// oPart's coordinates, item nDefault highlighted; it answers 0, the choice
// comes later.
#include <algorithm>

#include "platform/gui/controls.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/desktop.h"
#include "platform/gui/gui_events.h"
#include "platform/runtime/lifetime.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

using namespace controls;

constexpr int64_t kSeparatorStyle = 4;
constexpr int64_t kDisabledAttr = 2, kCheckedAttr = 8;
constexpr int32_t kMncExecute = 2;

std::vector<Value>& items_of(const Value& menu) {
  Value& v = slot(menu, msg::items_slot);
  if (!v.is_array()) v = Value::array();
  return v.as_array()->items;
}

const ArrayData* item_at(const Value& menu, int n) {
  const std::vector<Value>& items = items_of(menu);
  return n >= 1 && n <= static_cast<int>(items.size()) ? items[static_cast<size_t>(n - 1)].as_array() : nullptr;
}

Value field(const ArrayData* item, size_t i) { return item && item->items.size() > i ? item->items[i] : Value(); }

bool is_menu(const Value& v) { return v.is_object() && !v.as_object()->is_class && v.as_object()->cls->ancestor("CvpBaseMenu"); }

std::string item_caption(const ArrayData* item) {
  const Value c = field(item, 0);
  if (c.is_str()) return c.as_str();
  if (is_menu(c)) {
    const Value t = member(c, msg::title);
    return t.is_str() ? t.as_str() : std::string();
  }
  return std::string();
}

std::vector<raster::MenuItemLook> item_looks(const Value& menu) {
  std::vector<raster::MenuItemLook> out;
  for (const Value& v : items_of(menu)) {
    const ArrayData* item = v.as_array();
    const int64_t attr = field(item, 3).as_int();
    out.push_back({text_of(item_caption(item)), (attr & kDisabledAttr) != 0, (attr & kCheckedAttr) != 0,
                   field(item, 2).as_int() == kSeparatorStyle});
  }
  return out;
}

const PartKind& menu_kind();

struct MenuState : ControlExtra {
  int highlighted = -1;  // 0-based
};

// Shows `menu` with its top-left at the desktop pixel `at` (y from the top).
void show_popup(const Value& menu, raster::Point at, int highlighted) {
  PartState* s = part_state(menu);
  if (!s || !s->hwnd) return;
  const std::vector<raster::MenuItemLook> looks = item_looks(menu);
  const raster::Point size = raster::popup_menu_size({looks, -1});
  const raster::Rect desk = windows::desktop_rect();
  at.x = std::clamp(at.x, 0, std::max(0, desk.width() - size.x));
  at.y = std::clamp(at.y, 0, std::max(0, desk.height() - size.y));
  extra<MenuState>(*s).highlighted = highlighted;
  s->pos = part_pos({at.x, at.y, at.x + size.x, at.y + size.y}, desk.height());
  s->size = size;
  s->visible = true;
  windows::move_window(s->hwnd, {at.x, at.y, at.x + size.x, at.y + size.y});
  windows::show_window(s->hwnd, true);
  invalidate_part(*s);
}

// A popup menu goes when an item is chosen; it never takes the foreground.
void hide_popup(const Value& menu) {
  PartState* s = part_state(menu);
  if (!s || !s->hwnd || s->kind != &menu_kind()) return;
  s->visible = false;
  windows::show_window(s->hwnd, false);
}

// The desktop pixel (y from the top) of the point {x, y} of a part's coordinates.
raster::Point desktop_point(const Value& part, const Value& pos) {
  const Value d = send(part, msg::MapPoint, desktop_part(), pos);
  const ArrayData* a = d.as_array();
  if (!a || a->items.size() < 2) return {};
  return {static_cast<int>(a->items[0].as_int()), windows::desktop_rect().height() - 1 - static_cast<int>(a->items[1].as_int())};
}

// --- the methods both kinds share ---------------------------------------------------------

// AddItem(aItem): {xCaption, bBlock, nStyle, nAttr}, the missing ones NIL;
// answers the number of items.
Value m_add_item(Call& c) {
  const ArrayData* a = c.arg(1).as_array();
  const Value caption = field(a, 0), block = field(a, 1), style = field(a, 2), attr = field(a, 3);
  if (!a || !(caption.is_nil() || caption.is_str() || is_menu(caption)) || !(block.is_nil() || block.is_block()) ||
      !(style.is_nil() || style.is_num()) || !(attr.is_nil() || attr.is_num())) {
    raise_arg(class_name_of(c.self()) + ":AddItem", c.args());
    return Value::integer(static_cast<int64_t>(items_of(c.self()).size()));
  }
  std::vector<Value>& items = items_of(c.self());
  items.push_back(Value::array({caption, block, style.is_nil() ? Value::integer(0) : style,
                                attr.is_nil() ? Value::integer(0) : attr}));
  repaint(c.self());
  return Value::integer(static_cast<int64_t>(items.size()));
}

Value m_num_items(Call& c) { return Value::integer(static_cast<int64_t>(items_of(c.self()).size())); }

// GetItem(n): a copy of item n, NIL out of range.
Value m_get_item(Call& c) {
  const ArrayData* item = item_at(c.self(), static_cast<int>(c.arg(1).as_int()));
  return item && c.arg(1).is_num() ? Value::array(item->items) : Value();
}

// DelItem(n): removes item n; answers the number left.
Value m_del_item(Call& c) {
  std::vector<Value>& items = items_of(c.self());
  const int64_t n = c.arg(1).as_int();
  if (!c.arg(1).is_num() || n < 1 || n > static_cast<int64_t>(items.size())) {
    raise_arg(class_name_of(c.self()) + ":DelItem", c.args(), err::arg_value);
  } else {
    items.erase(items.begin() + (n - 1));
    repaint(c.self());
  }
  return Value::integer(static_cast<int64_t>(items.size()));
}

Value set_item_enabled(Call& c, bool on, std::string_view method) {
  const int64_t n = c.arg(1).as_int();
  std::vector<Value>& items = items_of(c.self());
  if (!c.arg(1).is_num() || n < 1 || n > static_cast<int64_t>(items.size())) {
    raise_arg(class_name_of(c.self()) + std::string(method), c.args(), err::arg_value);
    return Value::logical(false);
  }
  ArrayData* item = items[static_cast<size_t>(n - 1)].as_array();
  const int64_t attr = item->items[3].as_int();
  item->items[3] = Value::integer(on ? attr & ~kDisabledAttr : attr | kDisabledAttr);
  repaint(c.self());
  return Value::logical(true);
}

Value m_enable_item(Call& c) { return set_item_enabled(c, true, ":EnableItem"); }
Value m_disable_item(Call& c) { return set_item_enabled(c, false, ":DisableItem"); }

Value m_is_item_enabled(Call& c) {
  const ArrayData* item = item_at(c.self(), static_cast<int>(c.arg(1).as_int()));
  return Value::logical(item && !(field(item, 3).as_int() & kDisabledAttr));
}

void define_item_methods(ClassBuilder& b) {
  b.var("__items", attr::hidden_var);
  b.method("AddItem", m_add_item);
  b.method("NumItems", m_num_items);
  b.method("GetItem", m_get_item);
  b.method("DelItem", m_del_item);
  b.method("EnableItem", m_enable_item);
  b.method("DisableItem", m_disable_item);
  b.method("IsItemEnabled", m_is_item_enabled);
}

// --- CvpBaseMenubar ---------------------------------------------------------------------

raster::MenuLook bar_look(const std::vector<raster::MenuItemLook>& looks, int highlighted) { return {looks, highlighted}; }

const PartKind& menubar_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseMenubar",
      .window_class = "MenuBar",
      .width = 200,
      .height = raster::kMenuBarHeight,
      .paint = [](PartState& s, raster::Surface& surface) {
        const std::vector<raster::MenuItemLook> looks = item_looks(s.self());
        raster::paint_menu_bar(surface, surface.bounds(), bar_look(looks, extra<MenuState>(s).highlighted), colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        const Value bar = s.self();
        if (m.msg == wmc::menuchar) {
          Rc<Cell> cell = make<Cell>(Value::integer(m.wparam & 0xFFFF));
          if (send(bar, msg::OnMenuKey, ref_to(cell), Value()).as_int() != kMncExecute) return 0;
          const int n = static_cast<int>(cell->value.as_int());
          if (!cell->value.is_num() || !choose_menu_item(bar, n)) return 0;
          return (kMncExecute << 16) | ((n - 1) & 0xFFFF);
        }
        if (m.msg != wm::lbuttondown) return std::nullopt;
        const std::vector<raster::MenuItemLook> looks = item_looks(bar);
        const raster::Point at = lparam_point(m.lparam);
        const raster::Rect all = client_bounds(s);
        for (int i = 0; i < static_cast<int>(looks.size()); ++i) {
          const raster::Rect r = raster::menu_bar_item_rect(all, bar_look(looks, -1), i);
          if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
            choose_menu_item(bar, i + 1);
            break;
          }
        }
        return std::nullopt;
      },
  });
  return kind;
}

Value m_bar_init(Call& c) {
  extra<MenuState>(init_part(c, menubar_kind()));
  return c.self();
}

// Create(...): without a position and size the bar takes the top line of its
// parent's client area, the parent's width.
Value m_bar_create(Call& c) {
  PartState& s = init_part(c, menubar_kind());
  extra<MenuState>(s);
  if (c.arg(3).is_nil() && c.arg(4).is_nil()) {
    if (const PartState* p = part_state(s.parent)) {
      const raster::Rect pc = client_bounds(*p);
      const int w = pc.width() > 0 ? pc.width() : p->size.x, h = pc.height() > 0 ? pc.height() : p->size.y;
      s.size = {w, raster::kMenuBarHeight};
      s.pos = {0, std::max(0, h - raster::kMenuBarHeight)};
    }
  }
  create_part(c.self(), s);
  return c.self();
}

Value m_bar_on_menu_key(Call&) { return Value::integer(0); }

void define_menubar(ClassBuilder& b) {
  b.inherit(window_class());
  define_item_methods(b);
  b.method("Init", m_bar_init);
  b.method("Create", m_bar_create);
  b.method("OnMenuKey", m_bar_on_menu_key);
}

// --- CvpBaseMenu ------------------------------------------------------------------------

const PartKind& menu_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseMenu",
      .window_class = "#32768",
      .width = 100,
      .height = 20,
      .paint = [](PartState& s, raster::Surface& surface) {
        const std::vector<raster::MenuItemLook> looks = item_looks(s.self());
        raster::paint_popup_menu(surface, surface.bounds(), {looks, extra<MenuState>(s).highlighted}, colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        if (m.msg != wm::lbuttondown) return std::nullopt;
        const Value menu = s.self();
        const std::vector<raster::MenuItemLook> looks = item_looks(menu);
        const raster::Point at = lparam_point(m.lparam);
        for (int i = 0; i < static_cast<int>(looks.size()); ++i) {
          const raster::Rect r = raster::popup_item_rect(client_bounds(s), {looks, -1}, i);
          if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
            choose_menu_item(menu, i + 1);
            break;
          }
        }
        return 0;
      },
  });
  return kind;
}

// The arguments of a menu's Init, New and Create: (oOwner); the menu is a
// top-level window of the desktop, hidden until PopUp shows it.
PartState& init_menu(Call& c) {
  const Value args[] = {Value(), c.arg(1)};
  Call inner(std::span<const Value>(args), &c.self());
  PartState& s = init_part(inner, menu_kind());
  s.visible = false;
  extra<MenuState>(s);
  return s;
}

Value m_menu_init(Call& c) {
  if (member(c.self(), msg::title).is_nil()) slot(c.self(), msg::title) = Value::str("");
  init_menu(c);
  return c.self();
}

Value m_menu_create(Call& c) {
  create_part(c.self(), init_menu(c));
  return c.self();
}

// PopUp(oPart, aPos, nDefault, nFlags): see the file's head.
Value m_menu_popup(Call& c) {
  PartState* s = state_of(c, "CvpBaseMenu:PopUp");
  if (!s) return Value::integer(0);
  const Value part = c.arg(1), pos = c.arg(2);
  const ArrayData* p = pos.as_array();
  if (!part_state(part) || !p || p->items.size() < 2 || !p->items[0].is_num() || !p->items[1].is_num()) {
    raise_arg("CvpBaseMenu:PopUp", c.args());
    return Value::integer(0);
  }
  Value& log = slot(c.self(), msg::popups_slot);
  if (!log.is_array()) log = Value::array();
  log.as_array()->items.push_back(Value::array({part, Value::array(p->items), c.arg(3), c.arg(4)}));
  if (!s->hwnd) create_part(c.self(), *s);
  show_popup(c.self(), desktop_point(part, pos), static_cast<int>(c.arg(3).as_int()) - 1);
  return Value::integer(0);
}

void define_menu(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("title");
  b.var("__popups", attr::hidden_var);
  define_item_methods(b);
  b.method("Init", m_menu_init);
  b.method("Create", m_menu_create);
  b.method("PopUp", m_menu_popup);
}

}  // namespace

bool choose_menu_item(const Value& menu, int n) {
  if (!part_state(menu) || !menu.as_object()->cls->find_member(msg::items_slot, false)) return false;
  const ArrayData* item = item_at(menu, n);
  if (!item || field(item, 2).as_int() == kSeparatorStyle || (field(item, 3).as_int() & kDisabledAttr)) return false;
  const Value caption = field(item, 0), block = field(item, 1);
  if (is_menu(caption)) {
    // A submenu opens below its item of the bar.
    PartState* s = part_state(menu);
    const std::vector<raster::MenuItemLook> looks = item_looks(menu);
    const raster::Rect r = raster::menu_bar_item_rect(client_bounds(*s), {looks, -1}, n - 1);
    extra<MenuState>(*s).highlighted = n - 1;
    invalidate_part(*s);
    const Value where = point_value(r.left, client_bounds(*s).height() - r.bottom);
    const Value args[] = {menu, where, Value::integer(0), Value::integer(0)};
    if (PartState* sub = part_state(caption); sub && !sub->hwnd) create_part(caption, *sub);
    send(caption, msg::PopUp, std::span<const Value>(args));
    return true;
  }
  hide_popup(menu);
  if (block.is_block()) eval_with(block, n, Value(), menu);
  post_part_event(event::activate, Value::integer(n), Value(), menu);
  return true;
}

Value popup_calls(const Value& menu) {
  if (!is_menu(menu)) return Value::array();
  const Value log = slot(menu, msg::popups_slot);
  return log.is_array() ? Value::array(log.as_array()->items) : Value::array();
}

Value menubar_class() {
  menubar_kind();
  return class_function("CvpBaseMenubar", define_menubar);
}
Value menu_class() {
  menu_kind();
  return class_function("CvpBaseMenu", define_menu);
}

}  // namespace cvn::gui
