// The window table behind USER32: creation and destruction, styles through
// GetWindowLongA/SetWindowLongA (visibility and the enabled state are their
// style bits), focus and foreground, the message log and chains, the desktop,
// the system colours and the compositor.
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/windows/dll.h"
#include "platform/windows/handles.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

namespace {

struct Window {
  WindowParams params;
  uint32_t user_data = 0;
  Invalidation invalid;
  int theme_changes = 0;
  uint32_t mdi_active = 0;  // the active MDI child, for an MDI parent
  std::vector<uint32_t> children;  // bottom to top
  std::vector<std::pair<int, MessageProc>> procs;  // oldest first
  std::shared_ptr<raster::Surface> surface;
};

struct System {
  std::recursive_mutex mutex;  // a procedure may send again
  std::vector<uint32_t> top_level;
  uint32_t focus = 0, foreground = 0, capture = 0;
  uint32_t buttons = 0;  // kMkLButton | kMkRButton while down
  int next_proc_id = 1;
  std::deque<Message> queue;
  std::vector<Message> log;
  raster::Rect desktop{0, 0, 1024, 768};
  raster::Point cursor;
  raster::SysColors colors = raster::default_sys_colors();
};

System& sys() {
  static System s;
  return s;
}

std::shared_ptr<Window> find_window(uint32_t hwnd) { return find_as<Window>(hwnd, HandleKind::Window); }

uint32_t fail(uint32_t code) {
  set_last_error(code);
  return 0;
}

std::shared_ptr<raster::Surface> new_surface(const raster::Rect& r) {
  auto s = raster::Surface::create(r.width(), r.height(), raster::pixel_of(sys().colors[raster::sys::btn_face]));
  return s ? std::make_shared<raster::Surface>(std::move(*s)) : nullptr;
}

std::vector<uint32_t>& siblings_of(const Window& w) {
  if (w.params.parent == 0) return sys().top_level;
  return find_window(w.params.parent)->children;
}

using Chain = std::vector<std::pair<int, MessageProc>>;

Message message(uint32_t hwnd, uint32_t msg, uint32_t wparam = 0) {
  Message m;
  m.hwnd = hwnd;
  m.msg = msg;
  m.wparam = wparam;
  return m;
}

// What is left when every procedure has handed a message on.
int32_t default_proc(const Message& m) {
  if (m.msg == wm::mdigetactive) return static_cast<int32_t>(mdi_active(m.hwnd));
  return 0;
}

// Runs a message down a chain, newest procedure first, each handing on to the
// one below it. The chain is a copy taken outside the lock, so a procedure may
// send, add or remove procedures without breaking this delivery.
int32_t deliver(const Chain& chain, const Message& m) {
  std::function<int32_t(size_t, const Message&)> run = [&](size_t depth, const Message& msg) -> int32_t {
    if (depth == chain.size()) return default_proc(msg);
    const NextProc next = [&, depth](const Message& n) { return run(depth + 1, n); };
    return chain[chain.size() - 1 - depth].second(msg, next);
  };
  return run(0, m);
}

void draw_into(raster::Surface& to, uint32_t hwnd, int x, int y, const raster::Rect& clip) {
  auto w = find_window(hwnd);
  if (!w || !(w->params.style & kWsVisible)) return;
  raster::blit(to, *w->surface, x, y, clip);
  const raster::Rect inner = raster::intersect(clip, {x, y, x + w->surface->width(), y + w->surface->height()});
  for (uint32_t child : w->children) {
    auto c = find_window(child);
    if (c) draw_into(to, child, x + c->params.rect.left, y + c->params.rect.top, inner);
  }
}

// The desktop position of a window's top-left pixel.
std::optional<raster::Point> origin_locked(uint32_t hwnd) {
  int64_t x = 0, y = 0;
  for (uint32_t h = hwnd; h != 0;) {
    auto w = find_window(h);
    if (!w) return std::nullopt;
    x += w->params.rect.left;
    y += w->params.rect.top;
    h = w->params.parent;
  }
  return raster::Point{clamp_coordinate(x), clamp_coordinate(y)};
}

// A point in the coordinate space the table computes in.
raster::Point clamped(raster::Point p) { return {clamp_coordinate(p.x), clamp_coordinate(p.y)}; }

// A window's rectangle must lie in the coordinate space.
bool in_space(const raster::Rect& r) {
  for (int v : {r.left, r.top, r.right, r.bottom})
    if (v != clamp_coordinate(v)) return false;
  return true;
}

bool contains(const raster::Rect& r, raster::Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The deepest visible, enabled window among `windows` (bottom to top) under
// `p`, given in the coordinates their rectangles are in. A disabled child is
// passed over (its parent answers); a disabled top-level window answers none,
// so the windows below it get nothing either.
uint32_t hit_locked(const std::vector<uint32_t>& windows, raster::Point p, bool top_level) {
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    auto w = find_window(*it);
    if (!w || !(w->params.style & kWsVisible) || !contains(w->params.rect, p)) continue;
    if (w->params.style & kWsDisabled) {
      if (top_level) return 0;
      continue;
    }
    const uint32_t inner = hit_locked(w->children, {p.x - w->params.rect.left, p.y - w->params.rect.top}, false);
    return inner ? inner : *it;
  }
  return 0;
}

uint32_t top_level_of_locked(uint32_t hwnd) {
  for (auto w = find_window(hwnd); w && w->params.parent != 0; w = find_window(hwnd)) hwnd = w->params.parent;
  return hwnd;
}

bool bring_to_top_locked(uint32_t hwnd) {
  auto w = find_window(hwnd);
  if (!w) return false;
  auto& sibs = siblings_of(*w);
  sibs.erase(std::remove(sibs.begin(), sibs.end(), hwnd), sibs.end());
  sibs.push_back(hwnd);
  return true;
}

// Whether `hwnd` is `ancestor` or lies under it.
bool within_locked(uint32_t hwnd, uint32_t ancestor) {
  for (uint32_t h = hwnd; h != 0;) {
    if (h == ancestor) return true;
    auto w = find_window(h);
    if (!w) return false;
    h = w->params.parent;
  }
  return false;
}

// --- USER32 entries -------------------------------------------------------

uint32_t get_window_long(ApiArgs& a) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(a.dword(0));
  if (!w) return 0;
  switch (a.int32(1)) {
    case kGwlStyle: return w->params.style;
    case kGwlExStyle: return w->params.ex_style;
    case kGwlId: return w->params.id;
    case kGwlUserData: return w->user_data;
    default: return fail(win_error::invalid_index);
  }
}

uint32_t set_window_long(ApiArgs& a) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(a.dword(0));
  if (!w) return 0;
  uint32_t* field = nullptr;
  switch (a.int32(1)) {
    case kGwlStyle: field = &w->params.style; break;
    case kGwlExStyle: field = &w->params.ex_style; break;
    case kGwlId: field = &w->params.id; break;
    case kGwlUserData: field = &w->user_data; break;
    default: return fail(win_error::invalid_index);
  }
  const uint32_t old = *field;
  *field = a.dword(2);
  set_last_error(0);  // a previous value of 0 is no failure
  return old;
}

// Takes the focus away from `hwnd` and everything under it, with WM_KILLFOCUS,
// as hiding or disabling the window that has it does.
void drop_focus_within(uint32_t hwnd) {
  uint32_t had;
  {
    std::lock_guard lock(sys().mutex);
    had = sys().focus;
    if (had == 0 || !within_locked(had, hwnd)) return;
    sys().focus = 0;
  }
  send_message(message(had, wm::killfocus));
}

// ShowWindow(hWnd, nCmdShow): SW_HIDE (0) hides; the other commands up to
// SW_FORCEMINIMIZE (11) show (minimized and maximized look as shown), and
// SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_SHOW, SW_RESTORE and
// SW_SHOWDEFAULT activate a top-level window. Hiding the foreground window
// activates the topmost visible one left; hiding the focus takes it away.
// Answers whether the window was visible.
uint32_t show_window_entry(ApiArgs& a) {
  const uint32_t hwnd = a.dword(0), cmd = a.dword(1);
  const auto params = window_params(hwnd);
  if (!params) return 0;
  if (cmd > 11) return fail(win_error::invalid_parameter);
  const bool was = show_window(hwnd, cmd != 0);
  const bool top_level = params->parent == 0;
  if (cmd == 0) {
    drop_focus_within(hwnd);
    std::lock_guard lock(sys().mutex);
    if (sys().foreground == hwnd) {
      sys().foreground = 0;
      for (auto it = sys().top_level.rbegin(); it != sys().top_level.rend(); ++it)
        if (auto w = find_window(*it); w && (w->params.style & kWsVisible)) {
          sys().foreground = *it;
          break;
        }
    }
  } else if (top_level && (cmd == 1 || cmd == 2 || cmd == 3 || cmd == 5 || cmd == 9 || cmd == 10)) {
    set_foreground_window(hwnd);
  }
  set_last_error(0);
  return was;
}

uint32_t is_window_visible(ApiArgs& a) {
  std::lock_guard lock(sys().mutex);
  for (uint32_t h = a.dword(0); h != 0;) {
    auto w = find_window(h);
    if (!w || !(w->params.style & kWsVisible)) return 0;
    h = w->params.parent;
  }
  return 1;
}

// EnableWindow(hWnd, bEnable): answers non-zero when the window was disabled.
uint32_t enable_window_entry(ApiArgs& a) {
  const uint32_t hwnd = a.dword(0);
  if (!is_window(hwnd)) return 0;
  const bool was_disabled = enable_window(hwnd, a.dword(1) != 0);
  if (a.dword(1) == 0) drop_focus_within(hwnd);
  set_last_error(0);
  return was_disabled;
}

// SetFocus(hWnd): WM_KILLFOCUS (wParam the new focus) to the window losing it,
// then WM_SETFOCUS (wParam the old one) to the window taking it; NULL takes it
// away. Answers the window that had it.
uint32_t set_focus_entry(ApiArgs& a) {
  const uint32_t to = a.dword(0);
  if (to != 0 && !is_window(to)) return 0;
  const uint32_t from = set_focus(to);
  set_last_error(0);
  if (from == to) return from;
  if (from) send_message(message(from, wm::killfocus, to));
  if (to) send_message(message(to, wm::setfocus, from));
  return from;
}

// IsChild(hWndParent, hWnd): non-zero when hWnd lies under hWndParent in the
// tree (a window is not its own child).
uint32_t is_child(ApiArgs& a) {
  std::lock_guard lock(sys().mutex);
  const uint32_t parent = a.dword(0);
  auto w = find_window(a.dword(1));
  if (parent == 0 || !w || !find_window(parent)) return 0;
  return within_locked(w->params.parent, parent);
}

// GetSystemMetrics(nIndex): the metrics the simulated look uses; 0 for any
// other index, as for one Windows does not know.
uint32_t get_system_metrics(ApiArgs& a) {
  constexpr int kScrollSide = 17;  // SM_CXVSCROLL, SM_CYHSCROLL, SM_CYVSCROLL, SM_CXHSCROLL
  switch (a.int32(0)) {
    case 0: return static_cast<uint32_t>(desktop_rect().width());   // SM_CXSCREEN
    case 1: return static_cast<uint32_t>(desktop_rect().height());  // SM_CYSCREEN
    case 2: case 3: case 20: case 21: return kScrollSide;
    case 11: case 12: return 32;  // SM_CXICON, SM_CYICON
    default: return 0;
  }
}

// UpdateWindow(hWnd): WM_PAINT at once when the window is shown and has a
// dirty rectangle; non-zero for a live window.
uint32_t update_window(ApiArgs& a) {
  const uint32_t hwnd = a.dword(0);
  if (!is_window(hwnd)) return 0;
  bool shown = true;
  {
    std::lock_guard lock(sys().mutex);
    for (uint32_t h = hwnd; h != 0 && shown;) {
      auto w = find_window(h);
      shown = w && (w->params.style & kWsVisible);
      h = w ? w->params.parent : 0;
    }
  }
  auto inv = invalidation(hwnd);
  if (shown && inv && !inv->dirty.empty()) {
    send_message(message(hwnd, wm::paint));
    validate(hwnd);
  }
  return 1;
}

// SetWindowPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags) with SWP_NOSIZE,
// SWP_NOMOVE, SWP_NOZORDER, SWP_SHOWWINDOW and SWP_HIDEWINDOW; an insert-after
// window other than HWND_TOP (0) leaves the z-order as it is.
uint32_t set_window_pos(ApiArgs& a) {
  constexpr uint32_t kNoSize = 0x1, kNoMove = 0x2, kNoZOrder = 0x4, kShow = 0x40, kHide = 0x80;
  const uint32_t hwnd = a.dword(0), flags = a.dword(6);
  const auto params = window_params(hwnd);
  if (!params) return 0;
  raster::Rect r = params->rect;
  if (!(flags & kNoMove)) r = {a.int32(2), a.int32(3), a.int32(2) + r.width(), a.int32(3) + r.height()};
  if (!(flags & kNoSize)) {
    if (a.int32(4) < 0 || a.int32(5) < 0) return fail(win_error::invalid_parameter);
    r = {r.left, r.top, r.left + a.int32(4), r.top + a.int32(5)};
  }
  if (r != params->rect && !move_window(hwnd, r)) return 0;
  if (!(flags & kNoZOrder) && a.dword(1) == 0) bring_to_top(hwnd);
  if (flags & kShow) show_window(hwnd, true);
  if (flags & kHide) {
    show_window(hwnd, false);
    drop_focus_within(hwnd);
  }
  set_last_error(0);
  return 1;
}

// DefWindowProcA(hWnd, Msg, wParam, lParam): what is left below every
// procedure of the window's chain.
uint32_t def_window_proc(ApiArgs& a) {
  if (!is_window(a.dword(0))) return 0;
  return static_cast<uint32_t>(default_proc(message(a.dword(0), a.dword(1), a.dword(2))));
}

uint32_t get_parent(ApiArgs& a) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(a.dword(0));
  return w ? w->params.parent : 0;
}

uint32_t get_client_rect(ApiArgs& a) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(a.dword(0));
  if (!w) return 0;
  if (a.null(1) || a.bytes(1).size() < kRectSize) return fail(win_error::invalid_parameter);
  write_rect(a.buffer(1), {0, 0, w->params.rect.width(), w->params.rect.height()});
  return 1;
}

// InvalidateRect(hWnd, lpRect, bErase): NULL is the whole client area.
uint32_t invalidate_rect(ApiArgs& a) {
  if (!is_window(a.dword(0))) return 0;
  std::optional<raster::Rect> r;
  if (!a.null(1)) {
    r = read_rect(a.bytes(1));
    if (!r) return fail(win_error::invalid_parameter);
  }
  return invalidate(a.dword(0), r);
}

// GetWindowRect(hWnd, lpRect): in desktop pixels.
uint32_t get_window_rect(ApiArgs& a) {
  auto r = window_rect(a.dword(0));
  if (!r) return 0;
  if (a.null(1) || a.bytes(1).size() < kRectSize) return fail(win_error::invalid_parameter);
  write_rect(a.buffer(1), *r);
  return 1;
}

// ClientToScreen and ScreenToClient(hWnd, lpPoint): the point in place.
template <std::optional<raster::Point> (*Convert)(uint32_t, raster::Point)>
uint32_t convert_point(ApiArgs& a) {
  if (!is_window(a.dword(0))) return 0;
  auto p = a.null(1) ? std::nullopt : read_point(a.bytes(1));
  if (!p) return fail(win_error::invalid_parameter);
  auto q = Convert(a.dword(0), *p);
  if (!q) return 0;
  write_point(a.buffer(1), *q);
  return 1;
}

uint32_t set_capture_entry(ApiArgs& a) {
  if (!is_window(a.dword(0))) return 0;
  return set_capture(a.dword(0));
}

uint32_t get_cursor_pos(ApiArgs& a) {
  if (a.null(0) || a.bytes(0).size() < kPointSize) return fail(win_error::invalid_parameter);
  write_point(a.buffer(0), cursor_pos());
  return 1;
}

Message message_of(ApiArgs& a, bool posted) {
  Message m{a.dword(0), a.dword(1), a.dword(2), a.is_buffer(3) ? 0u : a.dword(3), std::nullopt, posted};
  if (a.is_buffer(3)) m.lparam_bytes = a.bytes(3);
  return m;
}

uint32_t send_message_entry(ApiArgs& a) {
  if (!is_window(a.dword(0))) return 0;
  return static_cast<uint32_t>(send_message(message_of(a, false)));
}

uint32_t post_message_entry(ApiArgs& a) { return post_message(message_of(a, true)); }

uint32_t get_sys_color(ApiArgs& a) {
  const uint32_t i = a.dword(0);
  return i < raster::kSysColorCount ? sys_colors()[i] : 0;
}

// SetSysColors(cElements, lpaElements, lpaRgbValues)
uint32_t set_sys_colors(ApiArgs& a) {
  const int32_t n = a.int32(0);
  if (n < 0 || a.null(1) || a.null(2)) return fail(win_error::invalid_parameter);
  auto idx = read_u32s(a.bytes(1), static_cast<uint64_t>(n));
  auto rgb = read_u32s(a.bytes(2), static_cast<uint64_t>(n));
  if (!idx || !rgb) return fail(win_error::invalid_parameter);
  for (size_t i = 0; i < idx->size(); ++i)
    if ((*idx)[i] >= raster::kSysColorCount) return fail(win_error::invalid_parameter);
  for (size_t i = 0; i < idx->size(); ++i) set_sys_color(static_cast<int>((*idx)[i]), (*rgb)[i] & 0xFFFFFFu);
  return 1;
}

}  // namespace

uint32_t create_window(const WindowParams& params) {
  std::lock_guard lock(sys().mutex);
  if ((params.parent && !find_window(params.parent)) || (params.owner && !find_window(params.owner))) return 0;
  if (params.rect.right < params.rect.left || params.rect.bottom < params.rect.top || !in_space(params.rect))
    return fail(win_error::invalid_parameter);
  auto w = std::make_shared<Window>();
  w->params = params;
  // A window of no size still has a one-pixel surface; nothing of it is shown.
  raster::Rect r = params.rect;
  if (r.width() == 0) r.right = r.left + 1;
  if (r.height() == 0) r.bottom = r.top + 1;
  w->surface = new_surface(r);
  if (!w->surface) return fail(win_error::not_enough_memory);
  const uint32_t h = new_handle(HandleKind::Window, w);
  if (h) siblings_of(*w).push_back(h);
  return h;
}

bool destroy_window(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  for (uint32_t child : std::vector<uint32_t>(w->children)) destroy_window(child);
  auto& sibs = siblings_of(*w);
  sibs.erase(std::remove(sibs.begin(), sibs.end(), hwnd), sibs.end());
  if (sys().focus == hwnd) sys().focus = 0;
  if (sys().foreground == hwnd) sys().foreground = 0;
  if (sys().capture == hwnd) sys().capture = 0;
  if (w->params.parent)
    if (auto p = find_window(w->params.parent); p && p->mdi_active == hwnd) p->mdi_active = 0;
  return close_handle(hwnd, HandleKind::Window);
}

bool is_window(uint32_t hwnd) { return find_window(hwnd) != nullptr; }

std::optional<WindowParams> window_params(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return std::nullopt;
  return w->params;
}

std::vector<uint32_t> child_windows(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  if (hwnd == 0) return sys().top_level;
  auto w = find_window(hwnd);
  return w ? w->children : std::vector<uint32_t>{};
}

std::shared_ptr<raster::Surface> window_surface(uint32_t hwnd) {
  if (hwnd == 0) return nullptr;
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  return w ? w->surface : nullptr;
}

bool move_window(uint32_t hwnd, const raster::Rect& rect) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  if (rect.empty() || !in_space(rect)) return fail(win_error::invalid_parameter);
  if (rect.width() != w->surface->width() || rect.height() != w->surface->height()) {
    auto s = new_surface(rect);
    if (!s) return fail(win_error::not_enough_memory);
    w->surface = s;
  }
  w->params.rect = rect;
  return true;
}

int push_message_proc(uint32_t hwnd, MessageProc proc) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return 0;
  const int id = sys().next_proc_id++;
  w->procs.emplace_back(id, std::move(proc));
  return id;
}

bool remove_message_proc(uint32_t hwnd, int id) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  auto it = std::find_if(w->procs.begin(), w->procs.end(), [&](const auto& p) { return p.first == id; });
  if (it == w->procs.end()) return fail(win_error::invalid_parameter);
  w->procs.erase(it);
  return true;
}

int32_t send_message(Message m) {
  Chain chain;
  {
    std::lock_guard lock(sys().mutex);
    sys().log.push_back(m);
    auto w = find_window(m.hwnd);
    if (!w) return 0;
    if (m.msg == wm::themechanged) ++w->theme_changes;
    chain = w->procs;
  }
  return deliver(chain, m);
}

bool post_message(Message m) {
  std::lock_guard lock(sys().mutex);
  if (!find_window(m.hwnd)) return false;
  m.posted = true;
  sys().log.push_back(m);
  sys().queue.push_back(std::move(m));
  return true;
}

int dispatch_posted() {
  int n = 0;
  for (;;) {
    Message m;
    {
      std::lock_guard lock(sys().mutex);
      if (sys().queue.empty()) return n;
      m = std::move(sys().queue.front());
      sys().queue.pop_front();
    }
    ++n;
    Chain chain;
    {
      std::lock_guard lock(sys().mutex);
      auto w = find_window(m.hwnd);
      if (!w) continue;  // destroyed while queued
      if (m.msg == wm::themechanged) ++w->theme_changes;
      chain = w->procs;
    }
    deliver(chain, m);
  }
}

std::vector<Message> message_log() {
  std::lock_guard lock(sys().mutex);
  return sys().log;
}

void clear_message_log() {
  std::lock_guard lock(sys().mutex);
  sys().log.clear();
}

std::optional<Invalidation> invalidation(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return std::nullopt;
  return w->invalid;
}

bool validate(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  w->invalid.dirty = {};
  return true;
}

int paint_pending() {
  std::vector<uint32_t> order;
  {
    std::lock_guard lock(sys().mutex);
    std::function<void(const std::vector<uint32_t>&)> visit = [&](const std::vector<uint32_t>& windows) {
      for (uint32_t h : windows) {
        auto w = find_window(h);
        if (!w || !(w->params.style & kWsVisible)) continue;
        order.push_back(h);
        visit(w->children);
      }
    };
    visit(sys().top_level);
  }
  int painted = 0;
  for (uint32_t h : order) {
    // Painting a parent may have dirtied, moved or destroyed what follows it.
    auto inv = invalidation(h);
    if (!inv || inv->dirty.empty()) continue;
    send_message(message(h, wm::paint));
    validate(h);
    ++painted;
  }
  return painted;
}

uint32_t window_at(raster::Point desktop) {
  std::lock_guard lock(sys().mutex);
  return hit_locked(sys().top_level, clamped(desktop), true);
}

uint32_t pointer_input(PointerKind kind, int x, int y) {
  Message m;
  {
    std::lock_guard lock(sys().mutex);
    x = clamp_coordinate(x);
    y = clamp_coordinate(y);
    sys().cursor = {x, y};
    uint32_t& buttons = sys().buttons;
    switch (kind) {
      case PointerKind::Move: m.msg = wm::mousemove; break;
      case PointerKind::LeftDown: m.msg = wm::lbuttondown; buttons |= kMkLButton; break;
      case PointerKind::LeftUp: m.msg = wm::lbuttonup; buttons &= ~kMkLButton; break;
      case PointerKind::LeftDouble: m.msg = wm::lbuttondblclk; buttons |= kMkLButton; break;
      case PointerKind::RightDown: m.msg = wm::rbuttondown; buttons |= kMkRButton; break;
      case PointerKind::RightUp: m.msg = wm::rbuttonup; buttons &= ~kMkRButton; break;
    }
    m.hwnd = sys().capture ? sys().capture : hit_locked(sys().top_level, {x, y}, true);
    if (m.hwnd == 0) return 0;
    const raster::Point origin = *origin_locked(m.hwnd);
    const auto word = [](int v) { return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))); };
    m.lparam = word(x - origin.x) | word(y - origin.y) << 16;
    m.wparam = buttons | (key_down(kVkShift) ? kMkShift : 0) | (key_down(kVkControl) ? kMkControl : 0);
  }
  send_message(m);
  return m.hwnd;
}

uint32_t capture_window() {
  std::lock_guard lock(sys().mutex);
  return sys().capture;
}

uint32_t set_capture(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  if (hwnd != 0 && !find_window(hwnd)) return 0;
  return std::exchange(sys().capture, hwnd);
}

std::optional<raster::Rect> window_rect(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return std::nullopt;
  const raster::Point o = *origin_locked(hwnd);
  return raster::Rect{o.x, o.y, o.x + w->params.rect.width(), o.y + w->params.rect.height()};
}

std::optional<raster::Point> client_to_screen(uint32_t hwnd, raster::Point p) {
  std::lock_guard lock(sys().mutex);
  auto o = origin_locked(hwnd);
  if (!o) return std::nullopt;
  return clamped({clamp_coordinate(p.x) + o->x, clamp_coordinate(p.y) + o->y});
}

std::optional<raster::Point> screen_to_client(uint32_t hwnd, raster::Point p) {
  std::lock_guard lock(sys().mutex);
  auto o = origin_locked(hwnd);
  if (!o) return std::nullopt;
  return clamped({clamp_coordinate(p.x) - o->x, clamp_coordinate(p.y) - o->y});
}

bool bring_to_top(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  return bring_to_top_locked(hwnd);
}

bool set_mdi_active(uint32_t parent, uint32_t child) {
  std::lock_guard lock(sys().mutex);
  auto p = find_window(parent);
  if (!p) return false;
  if (child != 0) {
    auto c = find_window(child);
    if (!c) return false;
    if (c->params.parent != parent) return fail(win_error::invalid_parameter);
  }
  p->mdi_active = child;
  return true;
}

uint32_t mdi_active(uint32_t parent) {
  std::lock_guard lock(sys().mutex);
  auto p = find_window(parent);
  return p ? p->mdi_active : 0;
}

int theme_changes(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  return w ? w->theme_changes : -1;
}

bool show_window(uint32_t hwnd, bool show) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  const bool was = w->params.style & kWsVisible;
  if (show) {
    w->params.style |= kWsVisible;
    if (!was && w->params.parent == 0) bring_to_top_locked(hwnd);  // a window shown comes up on top
  } else {
    w->params.style &= ~kWsVisible;
  }
  return was;
}

bool enable_window(uint32_t hwnd, bool enable) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  const bool was_disabled = w->params.style & kWsDisabled;
  if (enable)
    w->params.style &= ~kWsDisabled;
  else
    w->params.style |= kWsDisabled;
  return was_disabled;
}

bool is_window_enabled(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  return w && !(w->params.style & kWsDisabled);
}

uint32_t set_focus(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  if (hwnd != 0 && !find_window(hwnd)) return 0;
  return std::exchange(sys().focus, hwnd);
}

bool set_foreground_window(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  if (hwnd == 0) {
    sys().foreground = 0;
    return true;
  }
  if (!find_window(hwnd)) return false;
  sys().foreground = top_level_of_locked(hwnd);  // the foreground is always a top-level window
  bring_to_top_locked(sys().foreground);
  return true;
}

bool invalidate(uint32_t hwnd, std::optional<raster::Rect> r) {
  std::lock_guard lock(sys().mutex);
  auto w = find_window(hwnd);
  if (!w) return false;
  const raster::Rect add = r ? *r : raster::Rect{0, 0, w->params.rect.width(), w->params.rect.height()};
  ++w->invalid.calls;
  raster::Rect& d = w->invalid.dirty;
  if (!add.empty())
    d = d.empty() ? add
                  : raster::Rect{std::min(d.left, add.left), std::min(d.top, add.top), std::max(d.right, add.right),
                                 std::max(d.bottom, add.bottom)};
  return true;
}

std::optional<std::u16string> Message::lparam_utf16() const {
  if (!lparam_bytes || lparam_bytes->size() % 2) return std::nullopt;
  std::u16string text;
  for (size_t i = 0; i + 1 < lparam_bytes->size(); i += 2) {
    const char16_t u = static_cast<char16_t>(static_cast<uint8_t>((*lparam_bytes)[i]) |
                                             static_cast<uint8_t>((*lparam_bytes)[i + 1]) << 8);
    if (u == 0) return text;
    text.push_back(u);
  }
  return std::nullopt;
}

raster::Point cursor_pos() {
  std::lock_guard lock(sys().mutex);
  return sys().cursor;
}

void set_cursor_pos(raster::Point p) {
  std::lock_guard lock(sys().mutex);
  sys().cursor = p;
}

uint32_t foreground_window() {
  std::lock_guard lock(sys().mutex);
  return sys().foreground;
}

uint32_t focus_window() {
  std::lock_guard lock(sys().mutex);
  return sys().focus;
}

void set_desktop_size(int width, int height) {
  std::lock_guard lock(sys().mutex);
  sys().desktop = {0, 0, width, height};
}

raster::Rect desktop_rect() {
  std::lock_guard lock(sys().mutex);
  return sys().desktop;
}

const raster::SysColors& sys_colors() { return sys().colors; }

void set_sys_color(int index, uint32_t colorref) {
  std::lock_guard lock(sys().mutex);
  if (index >= 0 && index < raster::kSysColorCount) sys().colors[static_cast<size_t>(index)] = colorref;
}

void reset_sys_colors() {
  std::lock_guard lock(sys().mutex);
  sys().colors = raster::default_sys_colors();
}

std::optional<raster::Surface> compose(uint32_t hwnd) {
  std::lock_guard lock(sys().mutex);
  if (hwnd == 0) {
    auto d = raster::Surface::create(sys().desktop.width(), sys().desktop.height(),
                                     raster::pixel_of(sys().colors[1]));  // COLOR_BACKGROUND
    if (!d) return std::nullopt;
    for (uint32_t top : sys().top_level) {
      auto w = find_window(top);
      draw_into(*d, top, w->params.rect.left, w->params.rect.top, d->bounds());
    }
    return d;
  }
  auto w = find_window(hwnd);
  if (!w) return std::nullopt;
  raster::Surface out = *w->surface;
  for (uint32_t child : w->children) {
    auto c = find_window(child);
    draw_into(out, child, c->params.rect.left, c->params.rect.top, out.bounds());
  }
  return out;
}

void reset_window_system() {
  std::lock_guard lock(sys().mutex);
  for (uint32_t top : std::vector<uint32_t>(sys().top_level)) destroy_window(top);
  sys().focus = sys().foreground = sys().capture = sys().buttons = 0;
  sys().queue.clear();
  sys().log.clear();
  sys().desktop = {0, 0, 1024, 768};
  sys().cursor = {};
  sys().colors = raster::default_sys_colors();
}

void register_user32() {
  using P = Param;
  register_api("USER32", "GetWindowLongA", {P::Dword, P::Dword}, get_window_long);
  register_api("USER32", "SetWindowLongA", {P::Dword, P::Dword, P::Dword}, set_window_long);
  register_api("USER32", "ShowWindow", {P::Dword, P::Dword}, show_window_entry);
  register_api("USER32", "IsWindowVisible", {P::Dword}, is_window_visible);
  register_api("USER32", "EnableWindow", {P::Dword, P::Dword}, enable_window_entry);
  register_api("USER32", "IsWindowEnabled", {P::Dword},
               [](ApiArgs& a) -> uint32_t { return is_window_enabled(a.dword(0)); });
  register_api("USER32", "IsWindow", {P::Dword}, [](ApiArgs& a) -> uint32_t { return is_window(a.dword(0)); });
  register_api("USER32", "SetFocus", {P::Dword}, set_focus_entry);
  register_api("USER32", "GetFocus", {}, [](ApiArgs&) { return focus_window(); });
  register_api("USER32", "GetForegroundWindow", {}, [](ApiArgs&) { return foreground_window(); });
  register_api("USER32", "SetForegroundWindow", {P::Dword}, [](ApiArgs& a) -> uint32_t {
    return a.dword(0) != 0 && set_foreground_window(a.dword(0));
  });
  register_api("USER32", "BringWindowToTop", {P::Dword},
               [](ApiArgs& a) -> uint32_t { return bring_to_top(a.dword(0)); });
  register_api("USER32", "GetWindowRect", {P::Dword, P::OutBuffer}, get_window_rect);
  register_api("USER32", "ClientToScreen", {P::Dword, P::OutBuffer}, convert_point<client_to_screen>);
  register_api("USER32", "ScreenToClient", {P::Dword, P::OutBuffer}, convert_point<screen_to_client>);
  // WindowFromPoint(POINT) takes the point by value: two numbers on the stack.
  register_api("USER32", "WindowFromPoint", {P::Dword, P::Dword},
               [](ApiArgs& a) { return window_at({a.int32(0), a.int32(1)}); });
  register_api("USER32", "SetCapture", {P::Dword}, set_capture_entry);
  register_api("USER32", "ReleaseCapture", {}, [](ApiArgs&) -> uint32_t {
    set_capture(0);
    return 1;
  });
  register_api("USER32", "GetCapture", {}, [](ApiArgs&) { return capture_window(); });
  register_api("USER32", "GetParent", {P::Dword}, get_parent);
  register_api("USER32", "GetClientRect", {P::Dword, P::OutBuffer}, get_client_rect);
  register_api("USER32", "DestroyWindow", {P::Dword},
               [](ApiArgs& a) -> uint32_t { return destroy_window(a.dword(0)); });
  register_api("USER32", "SendMessageA", {P::Dword, P::Dword, P::Dword, P::Lparam}, send_message_entry);
  register_api("USER32", "PostMessageA", {P::Dword, P::Dword, P::Dword, P::Lparam}, post_message_entry);
  register_api("USER32", "InvalidateRect", {P::Dword, P::InBuffer, P::Dword}, invalidate_rect);
  register_api("USER32", "GetCursorPos", {P::OutBuffer}, get_cursor_pos);
  register_api("USER32", "GetSysColor", {P::Dword}, get_sys_color);
  register_api("USER32", "IsChild", {P::Dword, P::Dword}, is_child);
  register_api("USER32", "GetSystemMetrics", {P::Dword}, get_system_metrics);
  register_api("USER32", "UpdateWindow", {P::Dword}, update_window);
  register_api("USER32", "SetWindowPos", {P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword},
               set_window_pos);
  register_api("USER32", "DefWindowProcA", {P::Dword, P::Dword, P::Dword, P::Lparam}, def_window_proc);
  register_api("USER32", "SetSysColors", {P::Dword, P::InBuffer, P::InBuffer}, set_sys_colors);
}

}  // namespace cvn::windows
