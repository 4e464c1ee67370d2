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

#include "platform/windows/profile.h"  // key states: the machine beside its windows
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// Style bits the table itself reads.
inline constexpr uint32_t kWsVisible = 0x10000000u;
inline constexpr uint32_t kWsDisabled = 0x08000000u;
inline constexpr uint32_t kWsChild = 0x40000000u;
// GetWindowLongA indexes.
inline constexpr int32_t kGwlStyle = -16, kGwlExStyle = -20, kGwlId = -12, kGwlUserData = -21;

// Messages the window system itself sends or answers.
namespace wm {
inline constexpr uint32_t setfocus = 0x0007, killfocus = 0x0008, paint = 0x000F, close = 0x0010,
                          settingchange = 0x001A, mousemove = 0x0200, lbuttondown = 0x0201, lbuttonup = 0x0202,
                          lbuttondblclk = 0x0203, rbuttondown = 0x0204, rbuttonup = 0x0205, rbuttondblclk = 0x0206,
                          powerbroadcast = 0x0218, mdigetactive = 0x0229, mouseleave = 0x02A3, themechanged = 0x031A;
}  // namespace wm
// The key and button bits of a pointer message's wParam.
inline constexpr uint32_t kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8;

struct WindowParams {
  std::string class_name{};
  std::string title{};
  uint32_t style = 0, ex_style = 0;
  raster::Rect rect;  // in the parent's client pixels (the desktop's for a top-level window)
  uint32_t parent = 0, owner = 0;
  uint32_t id = 0;
};

// One message as sent or posted: lParam as a number, and the bytes it pointed
// at when the caller passed a buffer.
struct Message {
  uint32_t hwnd = 0, msg = 0, wparam = 0, lparam = 0;
  std::optional<std::string> lparam_bytes{};
  bool posted = false;
  // lParam's bytes read as a NUL-terminated UTF-16LE text (what a wide-text
  // message carries); nothing when there are no bytes, their count is odd or
  // no terminating 0 unit comes.
  std::optional<std::u16string> lparam_utf16() const;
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
// go to the message log first. Below the chain the table's default procedure
// answers WM_MDIGETACTIVE (the parent's active MDI child) and 0 for the rest;
// a message to a stale window answers 0.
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

// Runs WM_PAINT for every visible window whose dirty rectangle is not empty:
// top-level windows bottom to top, each before its children, each window's
// rectangle cleared after its procedure ran (what it adds to it while painting
// counts as painted). A window hidden, or under a hidden ancestor, keeps its
// dirty rectangle for later. Answers how many windows were painted.
int paint_pending();

// The pointer's position in desktop pixels, y from the top (GetCursorPos).
raster::Point cursor_pos();
void set_cursor_pos(raster::Point p);

// The deepest visible, enabled window under a desktop point (y from the top),
// topmost first in the z-order; 0 over the bare desktop. A hidden window is
// passed over with its children; over a disabled child its parent answers, and
// a disabled top-level window (the owner of a modal window) takes the point
// from everything below it and answers 0, so a click on it is lost.
uint32_t window_at(raster::Point desktop);

// One pointer event at a desktop point: the cursor moves there and the message
// goes to the capture window if there is one, else to window_at(point), with
// lParam = x | y << 16 in that window's client pixels (y from the top, each a
// signed 16-bit number) and wParam the buttons then down plus MK_SHIFT and
// MK_CONTROL from the key states. Answers the window that got it, 0 for none.
enum class PointerKind { Move, LeftDown, LeftUp, LeftDouble, RightDown, RightUp };
uint32_t pointer_input(PointerKind kind, int x, int y);

// The window that takes every pointer message (SetCapture), 0 for none;
// set_capture answers the previous one (0 for a bad handle, changing nothing).
uint32_t capture_window();
uint32_t set_capture(uint32_t hwnd);

// Geometry in desktop pixels: the window's rectangle (GetWindowRect), and a
// point moved between a window's client pixels and the desktop's. A window's
// client area is the whole window.
std::optional<raster::Rect> window_rect(uint32_t hwnd);
std::optional<raster::Point> client_to_screen(uint32_t hwnd, raster::Point p);
std::optional<raster::Point> screen_to_client(uint32_t hwnd, raster::Point p);

// Z-order: a window's siblings are kept bottom to top (child_windows);
// bring_to_top puts it above them. Showing a hidden top-level window and making
// a window the foreground one bring its top-level window to the top.
bool bring_to_top(uint32_t hwnd);

// The active MDI child of an MDI parent, which WM_MDIGETACTIVE sent to the
// parent answers; `child` must be a child of `parent`, or 0 for none. The
// record goes with the child.
bool set_mdi_active(uint32_t parent, uint32_t child);
uint32_t mdi_active(uint32_t parent);

// How many WM_THEMECHANGED messages the window received (sent or delivered);
// -1 for a bad handle.
int theme_changes(uint32_t hwnd);

// The foreground and focus windows (0 for none).
uint32_t foreground_window();
uint32_t focus_window();

// The window table's side of ShowWindow, EnableWindow, SetFocus,
// SetForegroundWindow and InvalidateRect, for the GUI layer. These change the
// table only and send nothing: the caller sends what it means (the USER32
// entries add what Windows does around them: SetFocus sends WM_KILLFOCUS and
// WM_SETFOCUS, disabling the focus window takes the focus away). show_window
// answers whether the window was visible, enable_window whether it was
// disabled; set_focus answers the window that had the focus (0 for a bad
// handle, which changes nothing; 0 takes the focus away);
// set_foreground_window makes the window's top-level window the foreground one
// and brings it to the top (0: none is); invalidate adds `r` (the whole client
// area when none) to the dirty rectangle.
bool show_window(uint32_t hwnd, bool show);
bool enable_window(uint32_t hwnd, bool enable);
bool is_window_enabled(uint32_t hwnd);
uint32_t set_focus(uint32_t hwnd);
bool set_foreground_window(uint32_t hwnd);
bool invalidate(uint32_t hwnd, std::optional<raster::Rect> r = std::nullopt);

// The desktop's size (1024 x 768 until changed) and the system colours.
void set_desktop_size(int width, int height);
raster::Rect desktop_rect();
const raster::SysColors& sys_colors();
void set_sys_color(int index, uint32_t colorref);
void reset_sys_colors();

// The window with its visible children drawn on it, each clipped to its parent;
// window 0 is the desktop with every visible top-level window, bottom to top.
std::optional<raster::Surface> compose(uint32_t hwnd);

// Destroys every window, clears focus, foreground, capture, queue and log (tests).
void reset_window_system();

void register_user32();
void register_gdi32();
void register_msimg32();

}  // namespace cvn::windows
