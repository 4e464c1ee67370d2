// CvpBaseTabPage: one page of a tab control. The pages of a group are the tab
// pages of one parent within 10 pixels of each other in x and y, stacked, their
// tabs side by side along the top in ChildList order. A page starts Minimized:
// its window is then only its own tab (CurrentPos and CurrentSize stay the
// page's). A maximized page covers its whole rectangle and shows the tabs of
// the whole group with its own raised, over the page holding its children.
//
// Maximize() and Minimize() switch the page and never send TabActivate. A
// click on the tab of a minimized page sends that page TabActivate() once and
// posts it the tab-activated event; the base TabActivate maximizes its page
// and minimizes the others of its group.
#include <cstdlib>

#include "platform/gui/controls.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/gui_events.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

using namespace controls;

constexpr int kGroupDistance = 10;

bool is_tab_page(const Value& v) {
  const ObjectData* o = v.as_object();
  return o && !o->is_class && o->cls->ancestor("CvpBaseTabPage") && part_state(v);
}

// The tab pages of the page's group, in the parent's child order (the page itself included).
std::vector<Value> group_of(const Value& page) {
  std::vector<Value> out;
  const PartState* s = part_state(page);
  const PartState* p = s ? part_state(s->parent) : nullptr;
  if (!p) return {page};
  for (const Value& c : p->children) {
    const PartState* cs = part_state(c);
    if (is_tab_page(c) && std::abs(cs->pos.x - s->pos.x) <= kGroupDistance &&
        std::abs(cs->pos.y - s->pos.y) <= kGroupDistance)
      out.push_back(c);
  }
  if (out.empty()) out.push_back(page);
  return out;
}

struct Tabs {
  std::vector<Value> pages;
  std::vector<std::u32string> captions;
  int self = -1;
};

Tabs tabs_of(const Value& page) {
  Tabs t;
  t.pages = group_of(page);
  for (size_t i = 0; i < t.pages.size(); ++i) {
    if (t.pages[i].identical(page)) t.self = static_cast<int>(i);
    t.captions.push_back(text_of(caption_of(t.pages[i], msg::Caption)));
  }
  return t;
}

raster::TabsLook tabs_look(const Value& page, const Tabs& t, bool focused) {
  raster::TabsLook look;
  look.captions = t.captions;
  look.selected = member_true(page, msg::Minimized) ? -1 : t.self;
  look.focused = focused;
  return look;
}

// The page's own tab in its rectangle (as an unselected tab).
raster::Rect own_tab(const PartState& s, const Tabs& t) {
  const raster::TabsLook look{t.captions, -1, false};
  return raster::tab_rect({0, 0, s.size.x, s.size.y}, look, t.self);
}

// Puts each page's window of the group where its state says: the whole
// rectangle while maximized (on top of the others), its tab while minimized.
void layout_group(const Value& page) {
  std::vector<Value> maximized;
  for (const Value& p : group_of(page)) {
    PartState* s = part_state(p);
    if (!s || !s->hwnd) continue;
    raster::Rect r = device_rect(s->pos, s->size, parent_client_height(*s));
    if (member_true(p, msg::Minimized)) {
      const raster::Rect tab = own_tab(*s, tabs_of(p));
      r = {r.left + tab.left, r.top + tab.top, r.left + tab.right, r.top + tab.bottom};
    } else {
      maximized.push_back(p);
    }
    windows::move_window(s->hwnd, r);
    invalidate_part(*s);
  }
  for (const Value& p : maximized) windows::bring_to_top(part_hwnd(p));
  if (const PartState* s = part_state(page))
    if (const PartState* parent = part_state(s->parent); parent && parent->client) windows::invalidate(parent->client);
}

const PartKind& tab_kind() {
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseTabPage",
      .window_class = "SysTabControl32",
      .width = 200,
      .height = 150,
      .paint = [](PartState& s, raster::Surface& surface) {
        const Value page = s.self();
        const Tabs t = tabs_of(page);
        const uint32_t f = windows::focus_window();
        const raster::TabsLook look = tabs_look(page, t, f && f == s.hwnd);
        // A minimized page's window is its tab: the strip drawn shifted under it.
        const raster::Rect tab = look.selected < 0 ? own_tab(s, t) : raster::Rect{};
        raster::paint_tabs(surface, {-tab.left, -tab.top, s.size.x - tab.left, s.size.y - tab.top}, look, colors());
      },
      .message = [](PartState& s, const windows::Message& m) -> std::optional<int32_t> {
        if (m.msg == wm::setfocus || m.msg == wm::killfocus) invalidate_part(s);
        if (m.msg != wm::lbuttondown) return std::nullopt;
        const Value page = s.self();
        const Tabs t = tabs_of(page);
        const raster::TabsLook look = tabs_look(page, t, false);
        const raster::Point at = lparam_point(m.lparam);
        const raster::Rect all{0, 0, s.size.x, s.size.y};
        // The selected tab is drawn over its neighbours, so it is hit first.
        int hit = -1;
        for (int pass = 0; pass < 2 && hit < 0; ++pass)
          for (int i = 0; i < static_cast<int>(t.pages.size()); ++i) {
            if ((i == look.selected) != (pass == 0)) continue;
            const raster::Rect r = raster::tab_rect(all, look, i);
            if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) hit = i;
          }
        if (look.selected < 0) hit = t.self;  // a minimized page is all tab
        if (hit < 0) return std::nullopt;
        const Value target = t.pages[static_cast<size_t>(hit)];
        if (!target.identical(page) || member_true(page, msg::Minimized)) {
          send(target, msg::TabActivate);
          post_part_event(event::tab_activated, Value(), Value(), target);
        }
        return std::nullopt;
      },
      .created = [](PartState& s) { layout_group(s.self()); },
  });
  return kind;
}

Value m_tab_init(Call& c) {
  slot(c.self(), msg::Caption) = Value::str("");
  slot(c.self(), msg::Minimized) = Value::logical(true);
  init_part(c, tab_kind());
  return c.self();
}

Value show_page(Call& c, bool on) {
  PartState* s = state_of(c, on ? "CvpBaseTabPage:Maximize" : "CvpBaseTabPage:Minimize");
  if (!s) return c.self();
  slot(c.self(), msg::Minimized) = Value::logical(!on);
  layout_group(c.self());
  return c.self();
}

Value m_tab_maximize(Call& c) { return show_page(c, true); }
Value m_tab_minimize(Call& c) { return show_page(c, false); }

Value m_tab_activate(Call& c) {
  send(c.self(), msg::Maximize);
  for (const Value& p : group_of(c.self()))
    if (!p.identical(c.self()) && !member_true(p, msg::Minimized)) send(p, msg::Minimize);
  return c.self();
}

Value m_tab_set_caption(Call& c) {
  if (!c.arg(1).is_str()) {
    raise_arg("CvpBaseTabPage:SetCaption", c.args());
    return Value::logical(false);
  }
  slot(c.self(), msg::Caption) = c.arg(1);
  layout_group(c.self());
  return Value::logical(true);
}

void define_tab(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("Caption");
  b.var("Minimized");
  b.method("Init", m_tab_init);
  b.method("Maximize", m_tab_maximize);
  b.method("Minimize", m_tab_minimize);
  b.method("TabActivate", m_tab_activate);
  b.method("SetCaption", m_tab_set_caption);
}

}  // namespace

Value tab_page_class() {
  tab_kind();
  return class_function("CvpBaseTabPage", define_tab);
}

}  // namespace cvn::gui
