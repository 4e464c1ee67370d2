// The part core: the native state of every GUI part (its window in the
// simulated window system), the kinds of part, and CvpWindow, the runtime class
// every part class derives from.
//
// Positions of parts are {x, y} in the parent's client pixels with y counted
// from the BOTTOM of the parent (docs/architecture.md, "Coordinates"); the
// window system keeps device rectangles (y down). `device_rect` and `part_pos`
// are the one place that converts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/object.h"
#include "platform/runtime/value.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace raster = cvn::windows::raster;

struct PartState;

namespace wm = cvn::windows::wm;

// What a kind of part is in the window system. A control class registers its
// kind once (register_part_kind) under its runtime base class's name; CvpWindow's
// Init finds the kind of a part by walking its class's ancestry. Every member
// has its default written out, so a kind names only what it sets.
struct PartKind {
  std::string part_class{};    // the runtime class that stands for the kind ("CvpBaseSLE")
  std::string window_class{};  // the window class name ("Edit", "Button", "Static", ...)
  uint32_t style = 0, ex_style = 0;  // added to what the core sets (WS_CHILD, WS_VISIBLE)
  int width = 100, height = 100;     // the size when aSize gives none
  bool form = false;  // a frame window with a title bar around a client child (dialog, text window)
  // Paints the part into its window's surface (the client's for a form). No
  // hook: the surface is filled with the face colour.
  std::function<void(PartState&, raster::Surface&)> paint{};
  // Sees every message of the part's windows before the core does; answers a
  // result to stop there, nullopt to let the core handle it.
  std::function<std::optional<int32_t>(PartState&, const windows::Message&)> message{};
  // Called when the window exists (end of Create) and before it goes (Destroy).
  std::function<void(PartState&)> created{}, destroying{};
  // GetHWND(n) for n other than 0 and -1: a sub-window (the combo box's edit child).
  std::function<uint32_t(PartState&, int)> sub_hwnd{};
};

// Registers a kind (by its part_class, case-insensitive; a second registration
// of the same class replaces the first). Answers the stored kind, which lives
// for the run.
const PartKind& register_part_kind(PartKind kind);
const PartKind* find_part_kind(std::string_view part_class);
// The kind CvpWindow itself stands for: a plain child window of class "Static".
const PartKind& window_kind();

// The native state of a part: its windows, tree, geometry and presentation
// parameters. Values it holds are traced for the cycle collector.
struct PartState final : NativeState {
  const PartKind* kind = nullptr;
  ObjectData* object = nullptr;  // the part itself (not owned)
  uint32_t hwnd = 0;        // the window (a form's frame); 0 before Create and after Destroy
  uint32_t client = 0;      // where children go and what is painted; hwnd unless a form
  Value parent, owner;      // parts (NIL before Init: the desktop)
  std::vector<Value> children;  // created child parts, in creation order
  // Geometry before the window exists (Init's arguments) and as last set.
  raster::Point pos;   // y from the bottom of the parent
  raster::Point size;
  bool visible = true;
  bool track_pointer = false, pointer_inside = false;
  bool update_locked = false;
  Value pres_params;   // an array of {id, value} pairs
  Value pres_space;    // the one presentation space, made on first ask
  Value pointer;       // SetPointer's arguments
  std::optional<int64_t> fg, bg;  // SetColorFG/BG's colour numbers; none: the kind's defaults
  int proc_id = 0;          // the part procedure on hwnd's chain
  int client_proc_id = 0;   // and on the client's
  std::shared_ptr<void> extra;  // the kind's own state

  void trace(Tracer& t) const override;
  void clear_refs() override;
  ~PartState() override;
  Value self() const;  // the part as a value (NIL when unlinked)
};

// The part's state, or nullptr when `part` is not a part object.
PartState* part_state(const Value& part);
// The part's window handle (0 when not created or not a part).
uint32_t part_hwnd(const Value& part);
// The part a window belongs to (a form's frame and client both answer the
// form); NIL when none.
Value part_of_hwnd(uint32_t hwnd);

// The device rectangle (y down, in the parent's client pixels) of a part at
// `pos` (y from the bottom) with `size`, inside a parent client `parent_height`
// pixels high; and back.
raster::Rect device_rect(raster::Point pos, raster::Point size, int parent_height);
raster::Point part_pos(const raster::Rect& device, int parent_height);
// The device rectangle of a part's {x1, y1, x2, y2} (four numbers, y from the
// bottom, corners in any order) in a client `height` pixels high.
raster::Rect device_rect_of(const ArrayData& corners, int height);
// The client height of a part's parent (the desktop's height for a top-level part).
int parent_client_height(const PartState& s);

// Parts' C++ side, for control classes and the other GUI files:
// Init's work: makes the state, takes (oParent, oOwner, aPos, aSize, aPresParam,
// lVisible) from c's arguments starting at `first` (1-based); NIL keeps what was
// set before. Answers the state.
PartState& init_part(const Call& c, const PartKind& kind, int first = 1);
// Create's work: makes the windows and links them; false (error raised) when
// already created or the window system refuses.
bool create_part(const Value& part, PartState& s);
// Destroy's work: children first, windows gone, unlinked, slots cleared.
void destroy_part(const Value& part);
// The part's presentation parameter `id` (NIL when none), and setting it.
Value pres_param(const PartState& s, int64_t id);
void set_pres_param(PartState& s, int64_t id, const Value& v);
// The presentation space PresSpace() makes for a window part: a CvpPresSpace
// when that class function exists, else a CvpBasePresSpace, created with the
// part as its device; NIL when neither exists.
Value make_pres_space(const Value& part);
// Posts an event to the part (the application window when `part` is NIL).
void post_part_event(int64_t code, Value mp1, Value mp2, const Value& part);
// Marks the whole client area dirty for the next paint_pending().
void invalidate_part(const PartState& s);
// {nButton, {x, y}} from a pointer message's lParam (client pixels, y from the
// top) in the part's pixels with y from the bottom.
Value pointer_mp1(const PartState& s, int button, uint32_t lparam);

// Presentation parameter ids the core reads.
namespace pp {
inline constexpr int64_t y_from_top = 300;  // the desktop's: 1 counts y from the top (PS, GetPointerPos)
}

// The class object of CvpWindow.
Value window_class();

// Every part destroyed, the desktop's children gone, focus cleared (tests).
void reset_parts();

}  // namespace cvn::gui
