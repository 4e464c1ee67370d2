// Focus, key states, the desktop function, the event-target rule and painting
// before waits.
#include "platform/gui/gui_events.h"

#include <atomic>
#include <chrono>

#include "platform/gui/desktop.h"
#include "platform/gui/drag_data.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/threads.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/screen/keyboard.h"
#include "platform/windows/profile.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

// The window that takes the focus for a part: a form's client, else its window.
uint32_t focus_hwnd(const PartState& s) { return s.client ? s.client : s.hwnd; }

// The window the pointer was last over: it gets WM_MOUSELEAVE when the pointer
// moves on (what tracking the pointer asks of the window system).
std::atomic<uint32_t> g_hovered{0};

void pointer_at(windows::PointerKind kind, int x, int y) {
  const uint32_t w = windows::pointer_input(kind, x, y);
  const uint32_t was = g_hovered.exchange(w);
  if (was && was != w && windows::is_window(was)) windows::send_message({.hwnd = was, .msg = wm::mouseleave});
}

// A drop goes to the window under the point; one that is no drop target hands
// it on to its parent, as a drag looks for the nearest window that takes drops.
void drop_at(const screen::PointerInput& p) {
  DragPayload payload;
  if (p.kind == screen::PointerInput::Kind::DropFiles)
    payload.files = p.files;
  else
    payload.text = p.text;
  for (uint32_t w = windows::window_at({p.x, p.y}); w;) {
    if (windows::send_message(drop_message(w, payload)) != 0) return;
    const auto params = windows::window_params(w);
    w = params ? params->parent : 0;
  }
}

// How long a press waits for the threads it started.
constexpr auto kPressSettles = std::chrono::milliseconds(500);

// A press may set work off in other threads that posts window messages (the
// size grip's one-shot thread asks its form to size): that work and those
// messages come before the pointer goes on, as the messages would be queued
// before the pointer's next moves on a real machine.
void press_at(windows::PointerKind kind, int x, int y) {
  pointer_at(kind, x, y);
  settle_threads(std::chrono::steady_clock::now() + kPressSettles);
  windows::dispatch_posted();
}

// A scripted pointer action: the pointer moves to the point first, as a hand
// moves it, then the buttons act on the window under it.
void deliver_pointer(const screen::PointerInput& p) {
  using K = windows::PointerKind;
  using Kind = screen::PointerInput::Kind;
  pointer_at(K::Move, p.x, p.y);
  switch (p.kind) {
    case Kind::Click:
      press_at(K::LeftDown, p.x, p.y);
      pointer_at(K::LeftUp, p.x, p.y);
      break;
    case Kind::RClick:
      pointer_at(K::RightDown, p.x, p.y);
      pointer_at(K::RightUp, p.x, p.y);
      break;
    case Kind::DblClick:
      pointer_at(K::LeftDown, p.x, p.y);
      pointer_at(K::LeftUp, p.x, p.y);
      pointer_at(K::LeftDouble, p.x, p.y);
      pointer_at(K::LeftUp, p.x, p.y);
      break;
    case Kind::Move: break;
    case Kind::Drag:
      press_at(K::LeftDown, p.x, p.y);
      pointer_at(K::Move, p.x2, p.y2);
      pointer_at(K::LeftUp, p.x2, p.y2);
      break;
    case Kind::Drop:
    case Kind::DropFiles: drop_at(p); break;
  }
}

// An event without a target is for the focused part, else the application window.
Value default_target() {
  Value f = focused_part();
  return f.is_nil() ? screen::app_window() : f;
}

Value fn_app_desktop(Call&) { return desktop_part(); }

// SetAppFocus([oPart]): answers the part that had the focus.
Value fn_set_app_focus(Call& c) {
  const Value p = c.arg(1);
  if (p.is_nil()) return focused_part();
  if (!part_state(p)) {
    raise_args_of("SETAPPFOCUS", c);
    return focused_part();
  }
  return set_app_focus(p);
}

// AppKeyState(nKey): 1 while the key is down, else 0. nKey is a key code: a
// character below 256, or 65536 plus a virtual-key code.
Value fn_app_key_state(Call& c) {
  const Value k = c.arg(1);
  if (!k.is_num()) {
    raise_args_of("APPKEYSTATE", c);
    return Value::integer(0);
  }
  const int64_t key = k.as_int();
  const int64_t vk = key >= 65536 ? key - 65536 : key;
  return Value::integer(vk >= 0 && vk < 256 && windows::key_down(static_cast<int>(vk)) ? 1 : 0);
}

// A lock key taken from the keyboard flips its toggle (GetKeyState's low bit,
// the key-state panels): Caps Lock, Num Lock, Scroll Lock and the Insert mode.
void note_lock_key(const screen::Key& key) {
  const int64_t vk = key.event - 65536;
  for (const int lock : {windows::kVkCapital, windows::kVkNumLock, windows::kVkScroll, windows::kVkInsert})
    if (vk == lock) windows::set_key_toggled(lock, !windows::key_toggled(lock));
}

}  // namespace

Value focused_part() { return part_of_hwnd(windows::focus_window()); }

Value set_app_focus(const Value& part) {
  const PartState* s = part_state(part);
  const Value previous = focused_part();
  if (!s || !focus_hwnd(*s)) return previous;
  const uint32_t to = focus_hwnd(*s);
  const uint32_t from = windows::focus_window();
  windows::set_foreground_window(s->hwnd);
  // A form inside a form is its parent's active child (recorded on the client
  // it lies in; the parent's frame answers WM_MDIGETACTIVE from there).
  if (s->kind->form) {
    if (const PartState* p = part_state(s->parent); p && p->client && p->kind->form)
      windows::set_mdi_active(p->client, s->hwnd);
  }
  if (from == to) return previous;
  windows::set_focus(to);
  if (from) windows::send_message({.hwnd = from, .msg = wm::killfocus, .wparam = to});
  windows::send_message({.hwnd = to, .msg = wm::setfocus, .wparam = from});
  return previous;
}

void paint_windows() { windows::paint_pending(); }

namespace {

// Before each wait for an event: the window messages posted meanwhile are
// delivered, as a message loop does, then every dirty window is painted.
void before_wait() {
  windows::dispatch_posted();
  paint_windows();
}

}  // namespace

void register_gui_event_functions() {
  define_builtin("APPDESKTOP", fn_app_desktop, 0);
  define_builtin("SETAPPFOCUS", fn_set_app_focus, 1);
  define_builtin("APPKEYSTATE", fn_app_key_state, 1);
  screen::set_event_hooks(before_wait, default_target);
  screen::set_key_observer(note_lock_key);
  screen::set_pointer_handler(deliver_pointer);
}

}  // namespace cvn::gui
