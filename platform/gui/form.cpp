// The frame state and the sizing mode of forms.
#include "platform/gui/form.h"

#include <algorithm>
#include <mutex>

#include "platform/gui/look.h"
#include "platform/gui/names.h"
#include "platform/runtime/call.h"
#include "platform/windows/raster/surface.h"

namespace cvn::gui {

namespace {

constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kScSize = 0xF000;
constexpr int kMinClientWidth = 24;  // room for the title bar's close button

// One pointer, so one sizing at a time. Its frame and the rectangles are
// plain numbers: nothing here keeps a part alive.
struct Sizing {
  uint32_t frame = 0;
  bool left = false, top = false, right = false, bottom = false;
  raster::Point anchor;       // the pointer when it began, desktop pixels (y down)
  raster::Rect start;         // the frame then, in its parent's client pixels
};

std::mutex g_mutex;
Sizing g_sizing;  // frame 0: none

Sizing current() {
  std::lock_guard lock(g_mutex);
  return g_sizing;
}

void set_current(const Sizing& z) {
  std::lock_guard lock(g_mutex);
  g_sizing = z;
}

// Only dialogs take sizing, and every dialog has a Border.
bool sizeable(const PartState& s) {
  const Value border = slot(s.self(), msg::Border);
  return border.is_num() && (border.as_int() == 2 || border.as_int() == 5);
}

// WMSZ_LEFT (1) to WMSZ_BOTTOMRIGHT (8): the edges each moves.
bool edges_of(uint32_t code, Sizing& z) {
  if (code < 1 || code > 8) return false;
  z.left = code == 1 || code == 4 || code == 7;
  z.right = code == 2 || code == 5 || code == 8;
  z.top = code >= 3 && code <= 5;
  z.bottom = code >= 6;
  return true;
}

bool begin(PartState& s, uint32_t code) {
  Sizing z;
  if (!s.hwnd || !sizeable(s) || !edges_of(code, z)) return false;
  const auto params = windows::window_params(s.hwnd);
  if (!params) return false;
  z.frame = s.hwnd;
  z.anchor = windows::cursor_pos();
  z.start = params->rect;
  set_current(z);
  windows::set_capture(s.hwnd);
  return true;
}

void end(const Sizing& z) {
  set_current({});
  if (windows::capture_window() == z.frame) windows::set_capture(0);
}

// The frame's rectangle for the pointer where it is now.
raster::Rect follow(const Sizing& z) {
  const raster::Point at = windows::cursor_pos();
  const int dx = at.x - z.anchor.x, dy = at.y - z.anchor.y;
  const raster::Point least = form_size_for_client({kMinClientWidth, 0});
  const int most = raster::kMaxSurfaceSide;
  raster::Rect r = z.start;
  if (z.left) r.left = std::clamp(z.start.left + dx, z.start.right - most, z.start.right - least.x);
  if (z.right) r.right = std::clamp(z.start.right + dx, z.start.left + least.x, z.start.left + most);
  if (z.top) r.top = std::clamp(z.start.top + dy, z.start.bottom - most, z.start.bottom - least.y);
  if (z.bottom) r.bottom = std::clamp(z.start.bottom + dy, z.start.top + least.y, z.start.top + most);
  return r;
}

void size_to(PartState& s, const raster::Rect& r) {
  const raster::Point pos = part_pos(r, parent_client_height(s));
  if (pos == s.pos && s.size == raster::Point{r.width(), r.height()}) return;
  const auto pair = [](int a, int b) { return Value::array({Value::integer(a), Value::integer(b)}); };
  send(s.self(), msg::SetPosAndSize, pair(pos.x, pos.y), pair(r.width(), r.height()));
}

Value m_get_frame_state(Call&) { return Value::integer(frame_state::normal); }

}  // namespace

std::optional<int32_t> sizing_message(PartState& s, const windows::Message& m) {
  if (m.hwnd != s.hwnd) return std::nullopt;
  if (m.msg == kWmSysCommand && (m.wparam & 0xFFF0) == kScSize) {
    if (!begin(s, m.wparam & 0xF)) return std::nullopt;
    return 0;
  }
  const Sizing z = current();
  if (z.frame == 0 || z.frame != s.hwnd) return std::nullopt;
  if (windows::capture_window() != z.frame) {  // another window took the pointer: the mode is over
    set_current({});
    return std::nullopt;
  }
  switch (m.msg) {
    case wm::mousemove: size_to(s, follow(z)); return 0;
    case wm::lbuttondown:
    case wm::lbuttondblclk: return 0;
    case wm::lbuttonup:
      size_to(s, follow(z));
      end(z);
      return 0;
    default: return std::nullopt;
  }
}

uint32_t sizing_frame() {
  const Sizing z = current();
  return z.frame && windows::capture_window() == z.frame ? z.frame : 0;
}

void define_frame_methods(ClassBuilder& b) { b.method("GetFrameState", m_get_frame_state); }

}  // namespace cvn::gui
