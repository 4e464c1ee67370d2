// The lists: CvpBaseListBox (text items, a selection, a scroll bar when they
// do not fit), CvpBaseScrollBar (a position between limits) and
// CvpBaseTreeView with its items CvpBaseTreeViewItem (plain objects, not
// windows). Item positions are 1-based.
//
// A click on a list item selects it and posts the item-selected event with
// mp1 the item's position; on a tree item it selects the item (mp1 the item
// object), on an item's box it expands or collapses it. A click on a scroll
// bar's arrow moves the position by one, on its track by a page (10 when the
// page is 0), and posts the scroll event with mp1 {nPosition, nCommand}:
// 1 one back, 2 one on, 3 a page back, 4 a page on.
#include <algorithm>

#include "platform/gui/controls.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/gui_events.h"
#include "platform/runtime/lifetime.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

using namespace controls;

// Focus may sit on the part's own window or on its client window, so both are compared. A zero
// focus handle is ruled out first, as it would equal the handle of a part whose window does not
// exist.
bool has_focus(const PartState& s) {
  const uint32_t f = windows::focus_window();
  return f && (f == s.hwnd || f == s.client);
}

// A part with no window counts as disabled, and the paint code then draws it so.
bool enabled(const PartState& s) { return s.hwnd && windows::is_window_enabled(s.hwnd); }

// --- CvpBaseListBox -----------------------------------------------------------------

struct ListState : ControlExtra {
  // Position n as callers see it is items[n - 1]; the methods convert at their edges.
  std::vector<std::string> items;
  // Three places keep this order: the sorted insert on a toggle, the sort in SetData and the
  // in-order rebuild in DelItem. GetData relies on it.
  std::vector<int> selected;  // 0-based, ascending
  // caret is -1 while no item has it; top is the 0-based index of the first item drawn.
  int caret = -1, top = 0;
};

ListState& list_of(PartState& s) { return extra<ListState>(s); }

// Null when state_of finds no state for the object, so callers test the result before they use it.
ListState* list_state(const Call& c, std::string_view operation) {
  PartState* s = state_of(c, operation);
  return s ? &list_of(*s) : nullptr;
}

std::vector<std::u32string> texts(const std::vector<std::string>& items) {
  std::vector<std::u32string> out;
  out.reserve(items.size());
  for (const std::string& t : items) out.push_back(text_of(t));
  return out;
}

// A MarkMode other than 2 means single selection. It is read at each click and each SetData, so a
// change takes effect there and does not trim a selection already made.
bool multiple(const Value& part) { return member(part, msg::MarkMode).as_int() == 2; }

// Keeps the caret item in view of a list `rows` items high.
void scroll_to(ListState& st, int rows) {
  // With 0 rows the last test below would put top one past the caret and so hide it.
  rows = std::max(1, rows);
  if (st.caret < 0) return;
  // With 5 rows and top 0, caret 7 gives top 3, so items 3 to 7 show; with top 5, caret 2 gives
  // top 2. A caret already in view leaves top alone.
  if (st.caret < st.top) st.top = st.caret;
  if (st.caret >= st.top + rows) st.top = st.caret - rows + 1;
}

// The division drops a row that fits only in part. If items were 16 high, a client height of 90
// would give 86 / 16 = 5 rows.
int list_rows(const PartState& s) { return std::max(1, (client_bounds(s).height() - 4) / raster::list_item_height()); }

// Clicks and arrow keys both end here, so both post the event; SetData sets the selection by
// itself and posts none. An index outside the items changes nothing and posts nothing.
void select_list_item(const Value& part, ListState& st, int i, bool toggle) {
  if (i < 0 || i >= static_cast<int>(st.items.size())) return;
  st.caret = i;
  auto at = std::find(st.selected.begin(), st.selected.end(), i);
  // A toggle adds or removes just this item: with {1, 4} selected, toggling 3 gives {1, 3, 4} and
  // toggling 4 gives {1}. upper_bound finds the place that keeps the order ascending. The caret
  // moves to the item even when it is being deselected.
  if (toggle) {
    if (at != st.selected.end()) st.selected.erase(at);
    else st.selected.insert(std::upper_bound(st.selected.begin(), st.selected.end(), i), i);
  } else {
    st.selected = {i};
  }
  if (PartState* s = part_state(part)) scroll_to(st, list_rows(*s));
  repaint(part);
  // Posted after the state is up to date. It is also posted when a toggle removed the item or when
  // the item was selected already, so a handler that needs the outcome has to ask GetData.
  post_part_event(event::item_selected, Value::integer(i + 1), Value(), part);
}

const PartKind& list_kind() {
  // The static reference makes the registration run once, at the first call; later calls answer
  // the same kind.
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseListBox",
      .window_class = "ListBox",
      .width = 120,
      .height = 100,
      .paint = [](PartState& s, raster::Surface& surface) {
        ListState& st = list_of(s);
        const std::vector<std::u32string> items = texts(st.items);
        raster::ListLook look;
        look.items = items;
        look.selected = st.selected;
        look.top_index = st.top;
        look.caret = st.caret;
        look.focused = has_focus(s);
        look.disabled = !enabled(s);
        raster::paint_list_box(surface, surface.bounds(), look, colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        // The look depends on the focus, so gaining or losing it needs a redraw. The message
        // itself still goes on to the nullopt below.
        if (m.msg == wm::setfocus || m.msg == wm::killfocus) invalidate_part(s);
        if (m.msg != wm::lbuttondown) return std::nullopt;
        ListState& st = list_of(s);
        const Value part = s.self();
        set_app_focus(part);
        // One blank string per item: the hit test gets the number of items and the top index, and
        // converting the texts for it is spared.
        const std::vector<std::u32string> items(st.items.size());
        raster::ListLook look;
        look.items = items;
        look.top_index = st.top;
        // list_item_at answers an index that select_list_item checks against the items, so the
        // result needs no test here. With MarkMode 2 a plain click toggles.
        select_list_item(part, st, raster::list_item_at(client_bounds(s), look, lparam_point(m.lparam).y),
                         multiple(part));
        return std::nullopt;
      },
  });
  return kind;
}

Value m_list_init(Call& c) {
  // Set before the part is initialised; running Init again puts the list back to single selection.
  slot(c.self(), msg::MarkMode) = Value::integer(1);
  list_of(init_part(c, list_kind()));
  return c.self();
}

// AddItem(cText): appends; answers the new item's position (0 for no text).
Value m_list_add_item(Call& c) {
  ListState* st = list_state(c, "CvpBaseListBox:AddItem");
  if (!st) return Value::integer(0);
  // Positions start at 1, so the 0 answered here cannot be mistaken for an item. A successful
  // append leaves selection, caret and top as they were.
  if (!c.arg(1).is_str()) {
    raise_arg("CvpBaseListBox:AddItem", c.args());
    return Value::integer(0);
  }
  st->items.push_back(c.arg(1).as_str());
  repaint(c.self());
  return Value::integer(static_cast<int64_t>(st->items.size()));
}

// DelItem(n): removes item n; answers the number of items left.
Value m_list_del_item(Call& c) {
  ListState* st = list_state(c, "CvpBaseListBox:DelItem");
  if (!st) return Value::integer(0);
  const int64_t n = c.arg(1).as_int();
  // The range is tested on the 64-bit number, before it is narrowed to int, so a huge value cannot
  // wrap round to a valid index. A refused call still answers the unchanged count.
  if (!c.arg(1).is_num() || n < 1 || n > static_cast<int64_t>(st->items.size())) {
    raise_arg("CvpBaseListBox:DelItem", c.args(), err::arg_value);
    return Value::integer(static_cast<int64_t>(st->items.size()));
  }
  const int i = static_cast<int>(n - 1);
  st->items.erase(st->items.begin() + i);
  // Indices behind the removed one move down by one, and the removed one drops out. With {1, 3, 5}
  // selected, DelItem(4) has i = 3 and leaves {1, 4}, still ascending.
  std::vector<int> kept;
  for (int k : st->selected)
    if (k != i) kept.push_back(k > i ? k - 1 : k);
  st->selected = kept;
  // When the last remaining item goes, the caret becomes -1 again, its value for no item, and the
  // next line brings top to 0.
  if (st->caret >= static_cast<int>(st->items.size())) st->caret = static_cast<int>(st->items.size()) - 1;
  st->top = std::min(st->top, std::max(0, static_cast<int>(st->items.size()) - 1));
  repaint(c.self());
  return Value::integer(static_cast<int64_t>(st->items.size()));
}

Value m_list_clear(Call& c) {
  // A fresh ListState resets selection, caret and top along with the items, so no index outlives
  // the item it named.
  if (ListState* st = list_state(c, "CvpBaseListBox:Clear")) *st = ListState{};
  repaint(c.self());
  return Value::logical(true);
}

Value m_list_num_items(Call& c) {
  ListState* st = list_state(c, "CvpBaseListBox:NumItems");
  return Value::integer(st ? static_cast<int64_t>(st->items.size()) : 0);
}

Value m_list_get_item(Call& c) {
  ListState* st = list_state(c, "CvpBaseListBox:GetItem");
  const int64_t n = c.arg(1).as_int();
  // A position out of range answers NIL without raising an error, unlike DelItem.
  if (!st || !c.arg(1).is_num() || n < 1 || n > static_cast<int64_t>(st->items.size())) return Value();
  return Value::str(st->items[static_cast<size_t>(n - 1)]);
}

// GetData(): the selected positions, ascending.
Value m_list_get_data(Call& c) {
  ListState* st = list_state(c, "CvpBaseListBox:GetData");
  // An array comes back in single selection too, with at most one position as the selecting
  // methods leave it; nothing selected gives an empty array.
  std::vector<Value> out;
  if (st)
    for (int i : st->selected) out.push_back(Value::integer(i + 1));
  return Value::array(std::move(out));
}

// SetData(aPositions | nPosition): selects those items (no event); answers .T.,
// .F. when a position is out of range.
Value m_list_set_data(Call& c) {
  ListState* st = list_state(c, "CvpBaseListBox:SetData");
  if (!st) return Value::logical(false);
  // Both argument forms become one list, which is checked in full before the state changes: one
  // bad position leaves the old selection whole. An empty array clears the selection and leaves
  // the caret where it is.
  std::vector<Value> wanted;
  if (c.arg(1).is_num()) wanted.push_back(c.arg(1));
  else if (const ArrayData* a = c.arg(1).as_array()) wanted = a->items;
  else {
    raise_arg("CvpBaseListBox:SetData", c.args());
    return Value::logical(false);
  }
  std::vector<int> sel;
  for (const Value& v : wanted) {
    const int64_t n = v.as_int();
    if (!v.is_num() || n < 1 || n > static_cast<int64_t>(st->items.size())) {
      raise_arg("CvpBaseListBox:SetData", c.args(), err::arg_value);
      return Value::logical(false);
    }
    sel.push_back(static_cast<int>(n - 1));
  }
  // unique drops only neighbours that are equal, so the sort must come first. Positions {5, 2, 5}
  // become 4, 1, 4, then 1, 4, 4, then 1, 4.
  std::sort(sel.begin(), sel.end());
  sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
  // Single selection keeps the lowest position, whatever the order given: {5, 2} selects item 2.
  if (!multiple(c.self()) && sel.size() > 1) sel.resize(1);
  st->selected = sel;
  if (!sel.empty()) st->caret = sel.front();
  repaint(c.self());
  return Value::logical(true);
}

// Keyboard(nKey): the up and down arrows select the item before or after the
// caret; other keys go to CvpWindow.
Value m_list_keyboard(Call& c) {
  PartState* s = part_state(c.self());
  const int64_t k = c.arg(1).as_int();
  if (!s || (k != key::up && k != key::down)) return send_super(c.self(), "CvpWindow", msg::Keyboard, c.arg(1));
  ListState& st = list_of(*s);
  // Without items the upper limit below would be -1, under the lower limit 0, which std::clamp
  // does not allow.
  if (st.items.empty()) return c.self();
  // From caret -1 both arrows reach the first item: down gives 0, and up gives -2, clamped to 0.
  // At either end the same item is selected again and its event posted again. Toggle is false, so
  // with MarkMode 2 an arrow replaces the whole selection.
  select_list_item(c.self(), st, std::clamp(st.caret + (k == key::down ? 1 : -1), 0,
                                            static_cast<int>(st.items.size()) - 1), false);
  return c.self();
}

// Keyboard defined here takes the place of CvpWindow's, which m_list_keyboard still reaches
// through send_super.
void define_list(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("MarkMode");
  b.method("Init", m_list_init);
  b.method("AddItem", m_list_add_item);
  b.method("DelItem", m_list_del_item);
  b.method("Clear", m_list_clear);
  b.method("NumItems", m_list_num_items);
  b.method("GetItem", m_list_get_item);
  b.method("GetData", m_list_get_data);
  b.method("SetData", m_list_set_data);
  b.method("Keyboard", m_list_keyboard);
}

// --- CvpBaseScrollBar ---------------------------------------------------------------

struct ScrollState : ControlExtra {
  // min <= max holds at the start and SetRange refuses anything else; the clamps on pos depend on
  // it. page 0 means that no page size is set.
  int min = 0, max = 100, page = 0, pos = 0;
};

ScrollState& scroll_of(PartState& s) { return extra<ScrollState>(s); }

// Painting and clicking both build their look here, so the hit test works from the same
// orientation, range and position as the drawing.
raster::ScrollLook scroll_look(const PartState& s, const ScrollState& st) {
  const raster::Rect r = client_bounds(s);
  raster::ScrollLook look;
  // The direction is not stored but follows from the shape at each call; a square bar counts as
  // vertical.
  look.vertical = r.height() >= r.width();
  look.min = st.min;
  look.max = st.max;
  look.page = st.page;
  look.pos = st.pos;
  look.disabled = !enabled(s);
  return look;
}

const PartKind& scroll_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseScrollBar",
      .window_class = "ScrollBar",
      .width = raster::kScrollBarSide,
      .height = 100,
      .paint = [](PartState& s, raster::Surface& surface) {
        raster::paint_scroll_bar(surface, surface.bounds(), scroll_look(s, scroll_of(s)), colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        if (m.msg != wm::lbuttondown) return std::nullopt;
        ScrollState& st = scroll_of(s);
        const raster::ScrollLook look = scroll_look(s, st);
        const raster::ScrollParts p = raster::scroll_bar_parts(client_bounds(s), look);
        const raster::Point at = lparam_point(m.lparam);
        // Right and bottom edges are excluded, so a point on the border between two adjoining
        // rectangles belongs to one of them.
        auto in = [&](const raster::Rect& r) {
          return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
        };
        const int along = look.vertical ? at.y : at.x;
        const int thumb_start = look.vertical ? p.thumb.top : p.thumb.left;
        // 0 stands for no command: a click on the thumb itself moves nothing and posts nothing.
        // With an empty thumb the track is ignored as well, since there is no thumb to tell back
        // from on.
        int command = 0;
        if (in(p.first)) command = 1;
        else if (in(p.second)) command = 2;
        else if (in(p.track) && !in(p.thumb) && !p.thumb.empty()) command = along < thumb_start ? 3 : 4;
        if (!command) return std::nullopt;
        const int page = st.page > 0 ? st.page : 10;
        const int step = command == 1 ? -1 : command == 2 ? 1 : command == 3 ? -page : page;
        // The last position leaves a full page in the range: max 100 with page 10 gives 91, so 91
        // to 100 are covered. For a page larger than the range, std::max holds the limit at min,
        // which keeps the clamp's limits in order.
        const int top = std::max(st.min, st.max - (st.page > 0 ? st.page - 1 : 0));
        // With range 0 to 100, page 10 and position 85, a page on gives 95, clamped to 91, and the
        // event carries {91, 4}. The event is posted even when the clamp leaves the position
        // unchanged.
        st.pos = std::clamp(st.pos + step, st.min, top);
        const Value part = s.self();
        repaint(part);
        post_part_event(event::scroll, point_value(st.pos, command), Value(), part);
        return std::nullopt;
      },
  });
  return kind;
}

Value m_scroll_init(Call& c) {
  scroll_of(init_part(c, scroll_kind()));
  return c.self();
}

ScrollState* scroll_state(const Call& c, std::string_view operation) {
  PartState* s = state_of(c, operation);
  return s ? &scroll_of(*s) : nullptr;
}

// SetRange({nMin, nMax}): answers the old range; the position stays inside.
Value m_scroll_set_range(Call& c) {
  ScrollState* st = scroll_state(c, "CvpBaseScrollBar:SetRange");
  if (!st) return Value();
  // Taken before the change, as it is the answer on every path from here. A NIL argument thus just
  // asks for the range.
  const Value old = point_value(st->min, st->max);
  const ArrayData* a = c.arg(1).as_array();
  if (c.arg(1).is_nil()) return old;
  // The tests run left to right, so the elements are read only once there are two of them. The 1e9
  // limit here and on the page keeps sums such as pos + page within a 32-bit int.
  if (!a || a->items.size() < 2 || !a->items[0].is_num() || !a->items[1].is_num() ||
      a->items[0].as_num() > a->items[1].as_num() || std::abs(a->items[0].as_num()) > 1e9 ||
      std::abs(a->items[1].as_num()) > 1e9) {
    raise_arg("CvpBaseScrollBar:SetRange", c.args(), err::arg_value);
    return old;
  }
  st->min = static_cast<int>(a->items[0].as_int());
  st->max = static_cast<int>(a->items[1].as_int());
  // A narrower range pulls the position in: 80 becomes 50 under {0, 50}. No scroll event is posted
  // for this.
  st->pos = std::clamp(st->pos, st->min, st->max);
  repaint(c.self());
  return old;
}

// SetScrollBoxSize(n): the page (the thumb's share); answers the old one.
Value m_scroll_set_box(Call& c) {
  ScrollState* st = scroll_state(c, "CvpBaseScrollBar:SetScrollBoxSize");
  if (!st) return Value();
  const Value old = Value::integer(st->page);
  if (c.arg(1).is_nil()) return old;
  if (!c.arg(1).is_num() || c.arg(1).as_num() < 0 || c.arg(1).as_num() > 1e9) {
    raise_arg("CvpBaseScrollBar:SetScrollBoxSize", c.args(), err::arg_value);
    return old;
  }
  // Only the page is stored. The position is left alone here, and the click handler works out its
  // last position from the page when it needs it.
  st->page = static_cast<int>(c.arg(1).as_int());
  repaint(c.self());
  return old;
}

Value m_scroll_get_data(Call& c) {
  ScrollState* st = scroll_state(c, "CvpBaseScrollBar:GetData");
  return Value::integer(st ? st->pos : 0);
}

// SetData(n): the position, kept inside the range; answers .T.
Value m_scroll_set_data(Call& c) {
  ScrollState* st = scroll_state(c, "CvpBaseScrollBar:SetData");
  if (!st) return Value::logical(false);
  if (!c.arg(1).is_num()) {
    raise_arg("CvpBaseScrollBar:SetData", c.args());
    return Value::logical(false);
  }
  // Clamped as a double and converted afterwards, because converting a double that does not fit an
  // int is undefined. 1e12 becomes max first; a fraction is cut off, so 7.9 gives 7.
  st->pos = static_cast<int>(std::clamp(c.arg(1).as_num(), static_cast<double>(st->min), static_cast<double>(st->max)));
  repaint(c.self());
  return Value::logical(true);
}

void define_scroll(ClassBuilder& b) {
  b.inherit(window_class());
  b.method("Init", m_scroll_init);
  b.method("SetRange", m_scroll_set_range);
  b.method("SetScrollBoxSize", m_scroll_set_box);
  b.method("GetData", m_scroll_get_data);
  b.method("SetData", m_scroll_set_data);
}

// --- CvpBaseTreeViewItem ------------------------------------------------------------

// An item's children, in order (an array in a hidden member).
std::vector<Value>* children_of(const Value& item) {
  if (!item.is_object() || !item.as_object()->cls->find_member(msg::children_slot, false)) return nullptr;
  Value& v = slot(item, msg::children_slot);
  if (!v.is_array()) v = Value::array();
  return &v.as_array()->items;
}

// Objects of derived classes count as items; the class object itself does not.
bool is_item(const Value& v) {
  return v.is_object() && !v.as_object()->is_class && v.as_object()->cls->ancestor("CvpBaseTreeViewItem");
}

void repaint_tree_of(const Value& item) {
  if (is_item(item)) repaint(slot(item, msg::tree_slot));
}

// Gives an item and its subtree to a tree view (NIL: to none); a walk with a
// stack of its own, so a deep tree costs no C++ stack.
void attach(const Value& item, const Value& tree) {
  std::vector<Value> todo{item};
  while (!todo.empty()) {
    // Copied, because pop_back destroys the element. The order of the walk does not matter, as
    // each item gets the same value. The walk ends because AddItem refuses to make an item its own
    // descendant.
    const Value v = todo.back();
    todo.pop_back();
    slot(v, msg::tree_slot) = tree;
    if (std::vector<Value>* kids = children_of(v)) todo.insert(todo.end(), kids->begin(), kids->end());
  }
}

Value m_item_init(Call& c) {
  slot(c.self(), msg::Caption) = Value::str("");
  slot(c.self(), msg::Expanded) = Value::logical(false);
  slot(c.self(), msg::children_slot) = Value::array();
  return c.self();
}

// An item has no window, so there is nothing to create; self is answered so that calls can be
// chained.
Value m_item_create(Call& c) { return c.self(); }

// AddItem(cCaption | oItem): a new item with that caption, or the item given
// (taken away from a parent it had), appended; answers the item (NIL for
// another argument or an item that holds this one).
Value m_item_add_item(Call& c) {
  Value child = c.arg(1);
  if (child.is_str()) {
    // Kept aside because child is overwritten by the new object on the next line.
    Value caption = child;
    child = send(tree_view_item_class(), msg::New);
    slot(child, msg::Caption) = caption;
  } else if (!is_item(child)) {
    raise_arg("CvpBaseTreeViewItem:AddItem", c.args());
    return Value();
  }
  // The walk starts at this item and goes up through its parents, before anything is changed. With
  // a holding b and b holding c, c:AddItem(a) visits c, b, a and is refused; adding an item to
  // itself is refused at the first step. A cycle would make the walks over the tree endless.
  for (Value up = c.self(); is_item(up); up = slot(up, msg::parent_slot))
    if (up.identical(child)) {
      raise_arg("CvpBaseTreeViewItem:AddItem", c.args(), err::arg_value);
      return Value();
    }
  // An item stands in one child list at a time. Adding a child that this item already holds
  // therefore moves it to the end instead of listing it twice.
  if (const Value old = slot(child, msg::parent_slot); is_item(old))
    if (std::vector<Value>* kids = children_of(old))
      kids->erase(std::remove_if(kids->begin(), kids->end(), [&](const Value& k) { return k.identical(child); }),
                  kids->end());
  if (std::vector<Value>* kids = children_of(c.self())) kids->push_back(child);
  slot(child, msg::parent_slot) = c.self();
  // The whole subtree takes over this item's tree, or NIL while this item is in none.
  attach(child, slot(c.self(), msg::tree_slot));
  repaint_tree_of(c.self());
  return child;
}

// DelItem(oItem): removes a child item (and its subtree); answers .T. when it was one.
Value m_item_del_item(Call& c) {
  std::vector<Value>* kids = children_of(c.self());
  const Value child = c.arg(1);
  if (!kids) return Value::logical(false);
  // Compared by identity, so another item with the same caption does not match. An argument that
  // is no child here gives .F. and raises no error.
  const auto at = std::find_if(kids->begin(), kids->end(), [&](const Value& k) { return k.identical(child); });
  if (at == kids->end()) return Value::logical(false);
  kids->erase(at);
  slot(child, msg::parent_slot) = Value();
  const Value tree = slot(c.self(), msg::tree_slot);
  // The removed items no longer name the tree, so its SetData refuses them from now on. They
  // remain usable and can be added elsewhere.
  attach(child, Value());
  // The tree slot is NIL for items not in a tree view, so part_state is asked before the selection
  // is read.
  if (part_state(tree) && slot(tree, msg::selected_slot).identical(child)) slot(tree, msg::selected_slot) = Value();
  repaint(tree);
  return Value::logical(true);
}

Value m_item_item_list(Call& c) {
  std::vector<Value>* kids = children_of(c.self());
  // A copy of the list with the same item objects: changing the array does not change the tree,
  // changing an item in it does.
  return Value::array(kids ? *kids : std::vector<Value>{});
}

// For a top-level item this is the tree view's root item.
Value m_item_parent(Call& c) { return slot(c.self(), msg::parent_slot); }

// Expand(lExpand): shows (.T., the default) or hides the children; answers the old state.
Value m_item_expand(Call& c) {
  const Value old = slot(c.self(), msg::Expanded);
  const Value on = c.arg(1);
  // Anything but a logical or NIL is refused with the state unchanged. The flag is also recorded
  // for an item without children and takes effect once it has some.
  if (!on.is_nil() && !on.is_log()) {
    raise_arg("CvpBaseTreeViewItem:Expand", c.args());
    return old;
  }
  slot(c.self(), msg::Expanded) = Value::logical(on.is_nil() || on.as_log());
  repaint_tree_of(c.self());
  return old;
}

Value m_item_is_expanded(Call& c) { return Value::logical(slot(c.self(), msg::Expanded).as_log()); }

Value m_item_set_caption(Call& c) {
  if (!c.arg(1).is_str()) {
    raise_arg("CvpBaseTreeViewItem:SetCaption", c.args());
    return Value::logical(false);
  }
  slot(c.self(), msg::Caption) = c.arg(1);
  repaint_tree_of(c.self());
  return Value::logical(true);
}

void define_tree_item(ClassBuilder& b) {
  b.var("Caption");
  b.var("Expanded");
  b.var("Cargo");
  b.var("__children", attr::hidden_var);
  b.var("__parent", attr::hidden_var);
  b.var("__tree", attr::hidden_var);
  b.method("Init", m_item_init);
  b.method("Create", m_item_create);
  b.method("AddItem", m_item_add_item);
  b.method("DelItem", m_item_del_item);
  b.method("ItemList", m_item_item_list);
  b.method("GetParentItem", m_item_parent);
  b.method("Expand", m_item_expand);
  b.method("IsExpanded", m_item_is_expanded);
  b.method("SetCaption", m_item_set_caption);
}

// --- CvpBaseTreeView ------------------------------------------------------------------

struct Row {
  Value item;
  raster::TreeItemLook look;
};

// The items shown, in order: the root's children and, below an expanded item,
// its own; a walk with a stack of its own.
void visible_rows(const Value& root, std::vector<Row>& out) {
  // Each level holds its own copy of a child list and the index of the next child to visit. The
  // depth of an item is the number of levels on the stack less one.
  struct Level {
    std::vector<Value> items;
    size_t next = 0;
  };
  std::vector<Level> stack;
  // The root gets no row and its Expanded flag is not looked at, so its children always show.
  if (std::vector<Value>* kids = children_of(root)) stack.push_back({*kids});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.items.size()) {
      stack.pop_back();
      continue;
    }
    // next is advanced first, so the comparison for last below is true exactly when no sibling
    // follows. For A, expanded, with a1 and a2, then B, the rows are A (depth 0), a1 (1), a2 (1,
    // last), B (0, last).
    const size_t i = level.next++;
    const Value k = level.items[i];
    const bool last = level.next == level.items.size();
    const int depth = static_cast<int>(stack.size()) - 1;
    std::vector<Value>* grand = children_of(k);
    const bool expanded = slot(k, msg::Expanded).as_log();
    // Caption is an open member that may hold any value; one that is not text is shown as empty.
    const Value caption = slot(k, msg::Caption);
    out.push_back({k, {text_of(caption.is_str() ? caption.as_str() : std::string()), depth, grand && !grand->empty(),
                       expanded, last}});
    // The push may move the stack's storage and leave the reference level dangling, so it has to
    // stay the last step of the loop.
    if (expanded && grand && !grand->empty()) stack.push_back({*grand});
  }
}

const PartKind& tree_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseTreeView",
      .window_class = "SysTreeView32",
      .width = 160,
      .height = 160,
      .paint = [](PartState& s, raster::Surface& surface) {
        const Value tree = s.self();
        std::vector<Row> rows;
        visible_rows(slot(tree, msg::root_slot), rows);
        std::vector<raster::TreeItemLook> looks;
        // Stays -1 when nothing is selected or when the selected item lies under a collapsed one
        // and has no row.
        int selected = -1;
        const Value sel = slot(tree, msg::selected_slot);
        for (const Row& r : rows) {
          // The size before the push is the index this row is about to get.
          if (r.item.identical(sel)) selected = static_cast<int>(looks.size());
          looks.push_back(r.look);
        }
        raster::TreeLook look;
        look.items = looks;
        look.selected = selected;
        look.focused = has_focus(s);
        look.lines = member(tree, msg::HasLines).as_log();
        look.buttons = member(tree, msg::HasButtons).as_log();
        raster::paint_tree_view(surface, surface.bounds(), look, colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        if (m.msg == wm::setfocus || m.msg == wm::killfocus) invalidate_part(s);
        if (m.msg != wm::lbuttondown) return std::nullopt;
        const Value tree = s.self();
        set_app_focus(tree);
        std::vector<Row> rows;
        // Rebuilt at each click by the walk that painting uses, so row numbers match the current
        // state of the tree.
        visible_rows(slot(tree, msg::root_slot), rows);
        const raster::Point at = lparam_point(m.lparam);
        const int i = (at.y - 2) / raster::tree_item_height();
        // Points above the first row need their own test: division rounds towards zero, so y = 1
        // would give row 0, not -1.
        if (at.y < 2 || i >= static_cast<int>(rows.size())) return std::nullopt;
        const Row& row = rows[static_cast<size_t>(i)];
        // Left edge of the cell with the expand box, one indent further right per level. A click
        // there on an item without children selects it, as does one anywhere else in the row.
        const int cell = 2 + row.look.depth * raster::kTreeIndent;
        if (row.look.has_children && at.x >= cell && at.x < cell + raster::kTreeIndent) {
          // Sent as a message, so a derived item class with its own Expand gets to run it. The
          // selection stays as it is and no event is posted.
          send(row.item, msg::Expand, Value::logical(!row.look.expanded));
        } else {
          slot(tree, msg::selected_slot) = row.item;
          post_part_event(event::item_selected, row.item, Value(), tree);
        }
        invalidate_part(s);
        return std::nullopt;
      },
  });
  return kind;
}

Value m_tree_init(Call& c) {
  slot(c.self(), msg::HasLines) = Value::logical(true);
  slot(c.self(), msg::HasButtons) = Value::logical(true);
  // A root that is already there is kept with its items, so a second Init does not empty the tree.
  if (!is_item(slot(c.self(), msg::root_slot))) {
    Value root = send(tree_view_item_class(), msg::New);
    slot(root, msg::Expanded) = Value::logical(true);
    // AddItem hands this slot down to what is added, and SetData checks it; without it no item
    // would count as belonging to this tree.
    slot(root, msg::tree_slot) = c.self();
    slot(c.self(), msg::root_slot) = root;
  }
  init_part(c, tree_kind());
  return c.self();
}

Value m_tree_root(Call& c) { return slot(c.self(), msg::root_slot); }
Value m_tree_get_data(Call& c) { return slot(c.self(), msg::selected_slot); }

// SetData(oItem): selects an item of this tree (no event); answers .T.
Value m_tree_set_data(Call& c) {
  const Value item = c.arg(1);
  // NIL is refused too, so this cannot clear the selection. The root item passes, but has no row
  // to highlight. Collapsed parents of the item are not opened.
  if (!is_item(item) || !slot(item, msg::tree_slot).identical(c.self())) {
    raise_arg("CvpBaseTreeView:SetData", c.args());
    return Value::logical(false);
  }
  slot(c.self(), msg::selected_slot) = item;
  repaint(c.self());
  return Value::logical(true);
}

void define_tree(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("HasLines");
  b.var("HasButtons");
  b.var("__root", attr::hidden_var);
  b.var("__selected", attr::hidden_var);
  b.method("Init", m_tree_init);
  b.method("RootItem", m_tree_root);
  b.method("GetData", m_tree_get_data);
  b.method("SetData", m_tree_set_data);
}

}  // namespace

// The part kind is registered before the class is handed out; the scroll bar and the tree view do
// the same.
Value list_box_class() {
  list_kind();
  return class_function("CvpBaseListBox", define_list);
}
Value scroll_bar_class() {
  scroll_kind();
  return class_function("CvpBaseScrollBar", define_scroll);
}
// Items are not windows, so there is no part kind to register.
Value tree_view_item_class() { return class_function("CvpBaseTreeViewItem", define_tree_item); }
Value tree_view_class() {
  tree_kind();
  return class_function("CvpBaseTreeView", define_tree);
}

}  // namespace cvn::gui
