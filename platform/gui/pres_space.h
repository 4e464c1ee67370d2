// Presentation spaces: CvpBasePresSpace (a page in units of its own mapped onto
// a viewport of a device, with attributes, a current position and a path, and
// the LockHDC protocol that hands out the devices' DCs) and CvpMicroPS, the
// space an owner-draw or paint callback draws through.
//
// Coordinates: a space counts y upward from the bottom-left pixel; a point
// (x, y) lands on device x = x * sx + viewport x1, device y = viewport y2 - 1 -
// y * sy (y downward: viewport y1 + y * sy), where sx and sy are the viewport's
// size over the page's. The viewport {x1, y1, x2, y2} is in the device's pixels
// counted from its top-left corner, x2 and y2 outside. A space counts y
// downward when its page flags hold 1 or the desktop's presentation parameter
// 300 is 1. A rectangle given by two points includes both of them.
//
// Devices: NIL (nothing is drawn, LockHDC answers 0), a window part (sent
// GetHWND), a CvpBitmap, a CvpPrinter, or an array of them (each LockHDC loop
// goes over every one). Device() answers the device (the first of an array).
//
// LockHDC(nMode, @hDC) answers a token and writes the DC into hDC, or answers
// 0 and writes 0. With the 0x1000 bit (4100, 4356) each call hands out the
// next device's DC and the call after the last answers 0 and starts over.
// Without it (1, 4) every call hands out the first device's DC. While a DC is
// held, LockHDC answers 0 (one DC at a time). The 0x100 bit (4356) installs the
// space-to-device transform in the DC, so the DC takes the space's
// coordinates; otherwise the DC takes device pixels. Every lock realises the
// string attributes (colour, background colour, background mix) and the font
// into the DC. UnlockHDC(nToken, hDC) gives the DC back; .F. unless both match
// the lock held. Every lock and unlock is logged (lock_log()).
//
// Attribute arrays (a query answers a copy; a set with NIL elements keeps those
// attributes and answers the old array; colours are runtime colour numbers):
//   line   {colour, mix mode, width, type}
//   marker {colour, background colour, mix mode, background mix mode, symbol}
//   area   {colour, background colour, mix mode, background mix mode, symbol}
//   string {colour, background colour, mix mode, background mix mode,
//           horizontal alignment, vertical alignment}
// Defaults: colours black on white, mix modes 1 (overpaint), background mix 0
// (leave the background: text is drawn transparently; 1 paints its box),
// width 1, type 1 (solid), symbols 0 (solid), alignments 0. Drawing uses the
// colours, the line width (pixels, 1 to 64), the area symbol (-1 leaves the
// area unfilled) and the string background mix; the other fields are kept
// and answered.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/object.h"
#include "platform/windows/raster/surface.h"

namespace cvn::gui {

namespace raster = windows::raster;

// lastError codes of a presentation space.
namespace ps_error {
inline constexpr int none = 0;
inline constexpr int no_device = 1;      // nothing to draw on
inline constexpr int lock_held = 2;      // LockHDC while a DC is held
inline constexpr int bad_unlock = 3;     // UnlockHDC with a token or DC that is not the lock's
inline constexpr int bad_argument = 4;   // an argument of the wrong type or shape
inline constexpr int device_failed = 5;  // a device gave no DC (a destroyed window, a released DC)
}  // namespace ps_error

// Page units (SetPageSize's second element, Create's nUnits): pixels, or a
// length unit converted at the device's resolution (96 dots per inch for
// windows and bitmaps, the printer's own).
namespace ps_units {
inline constexpr int pixel = 1, lometric = 2, himetric = 3, loenglish = 4, hienglish = 5, twips = 6;
}
// Page flags (SetPageSize's third element).
inline constexpr int kPageYDown = 1;

struct PointD {
  double x = 0, y = 0;
};

// How a space's points reach its devices' pixels.
struct PsMapping {
  double sx = 1, sy = 1;
  raster::Rect viewport;
  bool y_down = false;
  raster::Point to_device(double x, double y) const;
  PointD from_device(int x, int y) const;
};

// The classes (created on first call).
Value pres_space_class();  // CvpBasePresSpace
Value micro_ps_class();    // CvpMicroPS

// The CvpMicroPS an owner-draw or a paint callback gets: it draws through
// `hdc` (which the caller keeps and releases), its page and viewport are
// `rect` (device pixels of that DC) and NIL points of its drawing methods mean
// the whole of `rect`. In its own coordinates (y up) `rect` is the rectangle
// of micro_rect_array(rect).
Value make_micro_ps(uint32_t hwnd, uint32_t hdc, raster::Rect rect);
// {0, 0, w - 1, h - 1}: the rectangle of `rect` as two points of the micro
// space's coordinates, both inside (what owner-draw hands in mp2[4]).
Value micro_rect_array(const raster::Rect& rect);

bool is_pres_space(const Value& v);

// Makes `device` the device of the space and its page and viewport cover
// `size` pixels (a bitmap's memory space after Make); false for no space.
bool set_device(const Value& ps, const Value& device);
// Takes `device` out of the space's devices, giving back a DC held on it.
void remove_device(const Value& ps, const Value& device);
bool cover(const Value& ps, int width, int height);

// The space's mapping now (its y direction included).
std::optional<PsMapping> ps_mapping(const Value& ps);

// Runs `draw` on the pixels of each device in turn (what its DC draws on), with the space's
// mapping; answers how many devices were drawn on (0 sets lastError).
int draw_on_devices(const Value& ps, const std::function<void(raster::Surface&, const PsMapping&)>& draw);

// What the Gra primitives read and keep in a space.
struct PsAttributes {
  uint32_t line_pixel = 0, area_pixel = 0, area_bk_pixel = 0xFFFFFF, string_pixel = 0,
           string_bk_pixel = 0xFFFFFF;
  bool area_filled = true, string_opaque = false;
  int font_pixels = 13;
  double line_color = 0, area_color = 0;  // the runtime colour numbers (for logs)
  int line_width = 1;                     // pixels, 1 to 64
};
std::optional<PsAttributes> ps_attributes(const Value& ps);
// The current position and the path: a path collects the lines drawn between
// GraPathBegin and GraPathEnd as figures instead of drawing them.
PointD* ps_position(const Value& ps);
struct PsPath {
  bool open = false;    // between begin and end
  bool closed = false;  // ended, ready to fill
  std::vector<std::vector<PointD>> figures;
};
PsPath* ps_path(const Value& ps);
void set_ps_error(const Value& ps, int code);

// The pixel of a runtime colour number (platform/windows/colors.h); black for
// an unknown one.
uint32_t pixel_of_color(const Value& color);

// The lock log.
struct LockEvent {
  enum class Kind { Lock, Unlock } kind;
  uint64_t ps = 0;  // the space's serial
  int mode = 0;     // LockHDC's mode (Unlock: 0)
  int64_t token = 0;
  uint32_t hdc = 0;
  bool ok = false;  // a DC handed out / given back
};
std::vector<LockEvent> lock_log();
void clear_lock_log();
uint64_t ps_serial(const Value& ps);  // 0 for no space

void register_pres_space_functions();  // CVPBASEPRESSPACE, CVPMICROPS

}  // namespace cvn::gui
