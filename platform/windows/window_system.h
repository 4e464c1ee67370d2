// The simulated window system: the window table (tree, class, styles, state),
// the process-wide focus and foreground, the message log and per-window chains
// of message procedures, each window's pixel surface, and the compositor. The
// GUI layer creates windows here directly; USER32 entries reach the same table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// Style bits the table itself reads.
inline constexpr uint32_t kWsVisible = 0x10000000u;
inline constexpr uint32_t kWsDisabled = 0x08000000u;
inline constexpr uint32_t kWsChild = 0x40000000u;
// GetWindowLongA indexes.
inline constexpr int32_t kGwlStyle = -16, kGwlExStyle = -20, kGwlId = -12, kGwlUserData = -21;

struct WindowParams {
  std::string class_name;
  std::string title;
  uint32_t style = 0, ex_style = 0;
  raster::Rect rect;  // in the parent's client pixels (the desktop's for a top-level window)
  uint32_t parent = 0, owner = 0;
  uint32_t id = 0;
};

// One message as sent or posted: lParam as a number, and the bytes it pointed
// at when the caller passed a buffer.
struct Message {
  uint32_t hwnd = 0, msg = 0, wparam = 0, lparam = 0;
  std::optional<std::string> lparam_bytes;
  bool posted = false;
};

// A procedure of a window's chain answers the message itself or hands it to
// the next (older) one; the chain's end answers 0.
using NextProc = std::function<int32_t(const Message&)>;
using MessageProc = std::function<int32_t(const Message&, const NextProc& next)>;

// Creates a window with a surface of its size filled with the face colour;
// 0 (last error set) for a stale parent or owner, a negative or too large size.
uint32_t create_window(const WindowParams& params);
// Destroys the window and its children, children first; false for a bad handle.
bool destroy_window(uint32_t hwnd);
bool is_window(uint32_t hwnd);

std::optional<WindowParams> window_params(uint32_t hwnd);  // as it is now
std::vector<uint32_t> child_windows(uint32_t hwnd);    // 0: the top-level ones; bottom to top
std::shared_ptr<raster::Surface> window_surface(uint32_t hwnd);
bool move_window(uint32_t hwnd, const raster::Rect& rect);  // a new size gets a new surface

// Adds a procedure on top of the window's chain; answers its id for removal.
int push_message_proc(uint32_t hwnd, MessageProc proc);
bool remove_message_proc(uint32_t hwnd, int id);
// Sends through the chain at once; posting queues for dispatch_posted(). Both
// go to the message log first.
int32_t send_message(Message m);
bool post_message(Message m);
int dispatch_posted();  // delivers the queued messages in order; answers how many
std::vector<Message> message_log();
void clear_message_log();

// What InvalidateRect asked of a window since it was last validated: how many
// calls, and the union of their rectangles (the whole client area for NULL).
struct Invalidation {
  int calls = 0;
  raster::Rect dirty;
};
std::optional<Invalidation> invalidation(uint32_t hwnd);
bool validate(uint32_t hwnd);  // clears the dirty rectangle, keeps the count

// The pointer's position in desktop pixels, y from the top (GetCursorPos).
raster::Point cursor_pos();
void set_cursor_pos(raster::Point p);

// The foreground and focus windows (0 for none).
uint32_t foreground_window();
uint32_t focus_window();

// The desktop's size (1024 x 768 until changed) and the system colours.
void set_desktop_size(int width, int height);
raster::Rect desktop_rect();
const raster::SysColors& sys_colors();
void set_sys_color(int index, uint32_t colorref);
void reset_sys_colors();

// The window with its visible children drawn on it, each clipped to its parent;
// window 0 is the desktop with every visible top-level window, bottom to top.
std::optional<raster::Surface> compose(uint32_t hwnd);

// Destroys every window, clears focus, foreground, queue and log (tests).
void reset_window_system();

void register_user32();
void register_gdi32();
void register_msimg32();

}  // namespace cvn::windows
