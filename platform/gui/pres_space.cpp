// CvpBasePresSpace and CvpMicroPS: page, viewport and mapping, the devices and
// the LockHDC protocol, attributes, font, draw mode and the focus rectangle.
#include "platform/gui/pres_space.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/gui/bitmap.h"
#include "platform/gui/controls_common.h"
#include "platform/gui/desktop.h"
#include "platform/gui/names.h"
#include "platform/gui/native.h"
#include "platform/gui/printer.h"
#include "platform/gui/window.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/observation_log.h"
#include "platform/windows/colors.h"
#include "platform/windows/gdi.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

namespace {

// Keeps each space's drawing state beside its instance and turns page coordinates into device
// pixels. Pixels are reached in two ways: LockHDC lends out a DC under a token until UnlockHDC
// hands both back, while draw_on_devices paints straight on the surface of each device. Both ask
// mapping_of for the scaling at the moment of use, so a new page or viewport counts from the next
// lock or primitive. Create or set_device supplies the devices, except for a micro space, which
// make_micro_ps ties to a DC its caller owns. Refused arguments and failed locks leave a code for
// lastError.
constexpr int64_t kRgbMark = 16777216;  // 2^24: a colour number at or above it is RGB
// Black is the mark plus 0 and white the mark plus 0xFFFFFF, that is 16777216 and 33554431, so
// both are read as RGB and not as small colour numbers.
const Value kBlack = Value::integer(kRgbMark);
const Value kWhite = Value::integer(kRgbMark + 0xFFFFFF);
// Bits of LockHDC's mode that combine freely: 0x1100 (4352) steps through the devices and also
// sets the transform on each DC.
constexpr int kLoopBit = 0x1000, kTransformBit = 0x100;
// Used for windows, bitmaps and a space without a device; a printer brings its own resolution
// through device_info.
constexpr double kScreenDpi = 96;

// What LockHDC holds between a lock and its unlock.
struct HeldDc {
  // 0 means that nothing is held. g_next_token starts at 1, so a real lock is not mistaken for
  // none.
  int64_t token = 0;
  uint32_t hdc = 0;
  bool release = false;  // made for this lock (a window's or a bitmap's DC)
};

// Atomic, so spaces made on different threads still get different serials. Counting starts at 1
// because ps_serial answers 0 for a value that is no space.
std::atomic<uint64_t> g_next_serial{1};
std::atomic<int64_t> g_next_token{1};

// Both kinds of space use this one state: a non-zero fixed_hdc marks a micro space and takes
// precedence over the device list. Destroying the state gives back a DC that is still locked, so a
// dropped instance does not leak it.
struct PsState final : NativeState {
  uint64_t serial = g_next_serial++;
  std::vector<Value> devices;
  // A micro space draws through a DC its caller owns, over a fixed rectangle.
  uint32_t fixed_hdc = 0, fixed_hwnd = 0;
  // In device pixels, not page units; rect_arg answers it as it is when a micro space gets NIL
  // points.
  raster::Rect whole;
  // mapping_of divides by these, so they start at 1: a space that is sent a drawing message before
  // Create still has a usable scale.
  double page_w = 1, page_h = 1;
  int units = ps_units::pixel, page_flags = 0;
  raster::Rect viewport{0, 0, 1, 1};
  // Element 0 is the colour and element 2 the width; attributes_of reads them by these fixed
  // positions. set_attributes overwrites elements but does not resize the arrays, so the lengths
  // given here stay.
  std::vector<Value> line{kBlack, Value::integer(1), Value::integer(1), Value::integer(1)};
  std::vector<Value> marker{kBlack, kWhite, Value::integer(1), Value::integer(0), Value::integer(0)};
  // Elements 0 and 1 are the foreground and background colours; -1 in element 4 leaves areas
  // unfilled.
  std::vector<Value> area{kBlack, kWhite, Value::integer(1), Value::integer(0), Value::integer(0)};
  // Elements 0 and 1 are the colours; 1 in element 3 makes the text background opaque.
  std::vector<Value> string{kBlack, kWhite, Value::integer(1), Value::integer(0), Value::integer(0),
                            Value::integer(0)};
  Value color_fg = kBlack, color_bg = kWhite;
  Value font = Value::str("10.DejaVu Sans Mono");
  int font_pixels = windows::kDefaultFontPixels;
  int draw_mode = 1;
  int last_error = ps_error::none;
  PointD pos;
  PsPath path;
  HeldDc held;
  // Index of the device a looping lock tries next. Whatever changes the device list sets it back
  // to 0, since the old index may point at another device or past the end.
  size_t loop_next = 0;

  ~PsState() override { give_back(); }
  // Harmless to call twice, because the first call clears the token. A DC made for the lock is
  // closed; one owned by a printer or by a micro space's caller stays open and only loses its
  // transform, so the owner's next drawing is not scaled by it.
  void give_back() {
    if (!held.token) return;
    if (held.release)
      windows::close_dc(held.hdc);
    else
      windows::set_dc_transform(held.hdc, std::nullopt);
    held = {};
  }
  // A Value field added to the state has to be visited here as well, or what only that field
  // refers to stays unknown to the tracer.
  void trace(Tracer& t) const override {
    for (const auto* list : {&devices, &line, &marker, &area, &string})
      for (const Value& v : *list) t(v);
    t(color_fg);
    t(color_bg);
    t(font);
  }
  // Devices and the font are the fields that can refer to objects; the attribute arrays and
  // colours are only ever set to numbers, so they can stay.
  void clear_refs() override {
    devices.clear();
    font = Value();
  }
};

// Allocated once and not deleted, so no static destructor can take the log away from code that
// still runs at exit.
ObservationLog<LockEvent>& locks() {
  static auto* log = new ObservationLog<LockEvent>;
  return *log;
}

// Null when the value has no such state, and none is made. The exported functions use this one, so
// asking about a foreign object does not turn it into a space; the methods use state() below.
PsState* find_state(const Value& ps) { return native_state<PsState>(ps); }

// The state of a space, made on first use (a space sent a message before Init).
PsState& state(const Value& self) { return own_state<PsState>(self); }

// Whole results become integers: 640.0 answers 640, while 2.5 stays a floating number. The limit
// of 1e15 lies below 2^53, so the cast is exact; NaN and infinity fail the test and are passed on
// as they are.
Value num(double d) {
  if (d == std::floor(d) && std::abs(d) < 1e15) return Value::integer(static_cast<int64_t>(d));
  return Value::number(d);
}

Value copy_of(const std::vector<Value>& v) { return Value::array(v); }

// The pointer leads into the array's own storage, so use it only while that array is alive and not
// resized. Null means that the value is no array.
const std::vector<Value>* items(const Value& v) {
  const ArrayData* a = v.deref().as_array();
  return a ? &a->items : nullptr;
}

// {x, y} of numbers.
std::optional<PointD> point_of(const Value& v) {
  const auto* a = items(v);
  if (!a || a->size() < 2 || !(*a)[0].is_num() || !(*a)[1].is_num()) return std::nullopt;
  const PointD p{(*a)[0].as_num(), (*a)[1].as_num()};
  // NaN or infinity would spread through the scaling into every coordinate, so such a point is
  // refused like one that is not numeric.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

// The code is stored before raise_arg runs, so whatever handles the error can already read it
// through lastError.
Value raise_bad(Call& c, const char* operation) {
  set_ps_error(c.self(), ps_error::bad_argument);
  return raise_arg(operation, c.args());
}

// Scales are device pixels per page unit: a viewport 640 wide over a page 320 wide gives sx 2.
// Nothing is cached, so callers see page, viewport and direction as they are now.
PsMapping mapping_of(const PsState& st) {
  PsMapping m;
  m.viewport = st.viewport;
  m.sx = st.viewport.width() / st.page_w;
  m.sy = st.viewport.height() / st.page_h;
  // Either source is enough to make y grow downwards: the space's own page flag or the setting of
  // the whole desktop.
  m.y_down = (st.page_flags & kPageYDown) || desktop_y_from_top();
  return m;
}

// Device units per pixel at `dpi`.
double units_per_pixel(int units, double dpi) {
  // At 96 dpi himetric gives 2540 / 96, about 26.46 units per pixel, so a device 640 pixels wide
  // gets a page about 16933 units wide.
  switch (units) {
    case ps_units::lometric: return 254.0 / dpi;
    case ps_units::himetric: return 2540.0 / dpi;
    case ps_units::loenglish: return 100.0 / dpi;
    case ps_units::hienglish: return 1000.0 / dpi;
    case ps_units::twips: return 1440.0 / dpi;
    default: return 1;
  }
}

uint32_t window_of(const Value& device) {
  if (const PartState* s = part_state(device)) return s->client;  // a form draws inside its frame
  // The method is looked up first, so an object without GetHWND counts as having no window instead
  // of being sent a message it does not know.
  if (!device.is_object() || !is_method(device, msg::GetHWND)) return 0;
  const Value h = send(device, msg::GetHWND);
  return h.is_num() ? static_cast<uint32_t>(h.as_int()) : 0;
}

struct DeviceInfo {
  int width = 0, height = 0;
  double dpi = kScreenDpi;
};

// Bitmaps are tried first, then printers, then windows. open_dc and device_pixels use the same
// order, and a change to one must go into all three, or size, DC and pixels could belong to
// different surfaces.
std::optional<DeviceInfo> device_info(const Value& device) {
  if (auto s = bitmap_pixels(device)) return DeviceInfo{s->width(), s->height(), kScreenDpi};
  if (auto p = printer_page_info(device)) return DeviceInfo{p->width, p->height, static_cast<double>(p->dpi)};
  if (const uint32_t hwnd = window_of(device)) {
    if (auto w = windows::window_params(hwnd)) return DeviceInfo{w->rect.width(), w->rect.height(), kScreenDpi};
  }
  return std::nullopt;
}

// A DC on the device; release says whether it was made for this use.
std::optional<HeldDc> open_dc(const Value& device) {
  if (const uint32_t hbm = bitmap_handle(device)) {
    const uint32_t hdc = windows::create_bitmap_dc(hbm);
    // The token stays 0 here; m_lock_hdc assigns it once the lock is certain.
    if (hdc) return HeldDc{0, hdc, true};
    return std::nullopt;
  }
  if (is_printer(device)) {
    const uint32_t hdc = printer_hdc(device);
    // The printer keeps this DC beyond the lock, hence release false: give_back must not close it.
    if (hdc) return HeldDc{0, hdc, false};
    return std::nullopt;
  }
  if (const uint32_t hwnd = window_of(device)) {
    const uint32_t hdc = windows::get_window_dc(hwnd);
    if (hdc) return HeldDc{0, hdc, true};
  }
  return std::nullopt;
}

// A micro space counts as one device whatever its list holds. After Destroy has cleared fixed_hdc
// the list decides, and it is empty by then.
size_t device_count(const PsState& st) { return st.fixed_hdc ? 1 : st.devices.size(); }

// `i` must be below device_count, because the list is indexed unchecked. A micro space ignores it.
std::optional<HeldDc> open_device(const PsState& st, size_t i) {
  if (st.fixed_hdc) {
    if (!windows::dc_surface(st.fixed_hdc)) return std::nullopt;  // released by its owner
    return HeldDc{0, st.fixed_hdc, false};
  }
  return open_dc(st.devices[i]);
}

// Yields the surface without making a DC, so there is nothing to give back after a primitive. Null
// means that the device has no pixels at the moment.
std::shared_ptr<raster::Surface> device_pixels(const PsState& st, size_t i) {
  if (st.fixed_hdc) return windows::dc_surface(st.fixed_hdc);
  const Value& device = st.devices[i];
  if (const uint32_t hbm = bitmap_handle(device)) return windows::bitmap_surface(hbm);
  if (is_printer(device)) return windows::dc_surface(printer_hdc(device));
  if (const uint32_t hwnd = window_of(device)) return windows::window_surface(hwnd);
  return nullptr;
}

// Has to agree with PsMapping::to_device, so that drawing through a locked DC and drawing by the
// space's own methods land on the same pixels.
windows::DcTransform transform_of(const PsMapping& m) {
  windows::DcTransform t;
  t.scale_x = m.sx;
  t.scale_y = m.sy;
  t.x0 = m.viewport.left;
  // The viewport's bottom is exclusive, so with y upwards page row 0 is the last row inside: a
  // bottom of 480 gives row 479.
  t.y0 = m.y_down ? m.viewport.top : m.viewport.bottom - 1;
  t.y_up = !m.y_down;
  return t;
}

int font_pixels_of(const Value& font, int current) {
  // Clamped while still 64 bits wide, so a huge size cannot wrap when narrowed to int.
  if (font.is_num()) return static_cast<int>(std::clamp<int64_t>(font.as_int(), raster::kMinFontPixels, raster::kMaxFontPixels));
  if (font.is_str()) {
    // A compound name "points.face": the points at 96 dots per inch.
    const std::string& s = font.as_str();
    // Summed as a double, so a long run of digits grows large instead of overflowing; the check
    // against 1000 then rejects it before the conversion to int.
    double points = 0;
    size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') points = points * 10 + (s[i++] - '0');
    if (i == 0 || points > 1000) return current;
    // "10.DejaVu Sans Mono" gives 10 * 96 / 72 = 13.33, rounded to 13 pixels.
    return std::clamp(static_cast<int>(std::lround(points * kScreenDpi / 72)), raster::kMinFontPixels,
                      raster::kMaxFontPixels);
  }
  return current;
}

// Converts the stored arrays into plain drawing values at each call. The fixed indexes rely on the
// array lengths set up in PsState.
PsAttributes attributes_of(const PsState& st) {
  PsAttributes a;
  a.line_pixel = pixel_of_color(st.line[0]);
  a.area_pixel = pixel_of_color(st.area[0]);
  a.area_bk_pixel = pixel_of_color(st.area[1]);
  a.area_filled = !(st.area[4].is_num() && st.area[4].as_int() == -1);
  a.string_pixel = pixel_of_color(st.string[0]);
  a.string_bk_pixel = pixel_of_color(st.string[1]);
  a.string_opaque = st.string[3].is_num() && st.string[3].as_int() == 1;
  a.font_pixels = st.font_pixels;
  a.line_color = st.line[0].as_num();
  // A width of 0 or less draws as 1 and anything above 64 as 64; a width that is not numeric
  // counts as 1.
  a.line_width = st.line[2].is_num() ? static_cast<int>(std::clamp<int64_t>(st.line[2].as_int(), 1, 64)) : 1;
  a.area_color = st.area[0].as_num();
  return a;
}

// --- Create, page, viewport, mapping -------------------------------------------

// Create(oDevice, aPageSize, nUnits)
Value m_create(Call& c) {
  PsState& st = state(c.self());
  // Create may be sent again to a space in use. The DC is given back first, since the lock belongs
  // to the old devices.
  st.give_back();
  st.devices.clear();
  st.loop_next = 0;
  const Value device = c.arg(1);
  if (device.is_object()) {
    st.devices.push_back(device);
  } else if (const auto* list = items(device)) {
    // Elements that are not objects are skipped without an error, so the list may end up shorter
    // than the array, or empty.
    for (const Value& d : *list)
      if (d.is_object()) st.devices.push_back(d);
  } else if (!device.is_nil()) {
    // The answer of raise_bad is not returned: where the call comes back, Create goes on without a
    // device and still answers the space.
    raise_bad(c, "CVPBASEPRESSPACE:CREATE");
  }
  st.units = c.arg(3).is_num() && c.arg(3).as_int() >= 1 && c.arg(3).as_int() <= 6 ? static_cast<int>(c.arg(3).as_int())
                                                                                  : ps_units::pixel;
  std::optional<DeviceInfo> info;
  // The first device alone sets the size and resolution; further devices are drawn on with the
  // same mapping.
  if (!st.devices.empty()) info = device_info(st.devices.front());
  const auto page = point_of(c.arg(2));
  // A valid page size wins over the device's own size. With neither, the page keeps the size it
  // had before.
  if (page && page->x > 0 && page->y > 0) {
    st.page_w = page->x;
    st.page_h = page->y;
  } else if (info) {
    const double u = units_per_pixel(st.units, info->dpi);
    st.page_w = info->width * u;
    st.page_h = info->height * u;
  }
  if (info) {
    st.viewport = {0, 0, info->width, info->height};
  } else {
    // Without a device the viewport is derived from the page at 96 dpi: a himetric page of 2540 x
    // 2540 becomes 96 x 96 pixels. The lower limit of 1 keeps the viewport from being empty.
    const double u = units_per_pixel(st.units, kScreenDpi);
    st.viewport = {0, 0, std::max(1, static_cast<int>(std::lround(st.page_w / u))),
                   std::max(1, static_cast<int>(std::lround(st.page_h / u)))};
  }
  return c.self();
}

// Has the nested form that SetPageSize accepts, so a caller can restore the old page by passing
// the answer back.
Value page_array(const PsState& st) {
  return Value::array({Value::array({num(st.page_w), num(st.page_h)}), Value::integer(st.units),
                       Value::integer(st.page_flags)});
}

// SetPageSize([{w, h}] | [{{w, h}, nUnits, nFlags}]): answers the page before.
Value m_set_page_size(Call& c) {
  PsState& st = state(c.self());
  Value before = page_array(st);
  if (c.arg(1).is_nil()) return before;
  const auto* a = items(c.arg(1));
  // An array as the first element marks the nested form; otherwise the argument itself is read as
  // {w, h}, and units and flags stay unchanged.
  const bool nested = a && !a->empty() && (*a)[0].deref().is_array();
  const auto size = nested ? point_of((*a)[0]) : point_of(c.arg(1));
  // Checked before anything is written, so a refused size leaves the page as it was. Unsuitable
  // units or flags, by contrast, are passed over and the size still counts.
  if (!size || size->x <= 0 || size->y <= 0) return raise_bad(c, "CVPBASEPRESSPACE:SETPAGESIZE");
  st.page_w = size->x;
  st.page_h = size->y;
  if (nested && a->size() >= 2 && (*a)[1].is_num() && (*a)[1].as_int() >= 1 && (*a)[1].as_int() <= 6)
    st.units = static_cast<int>((*a)[1].as_int());
  if (nested && a->size() >= 3 && (*a)[2].is_num()) st.page_flags = static_cast<int>((*a)[2].as_int());
  return before;
}

// The right and bottom values are exclusive, as SetViewport takes them, so this answer can be
// passed back to restore the viewport.
Value viewport_array(const raster::Rect& r) {
  return Value::array({Value::integer(r.left), Value::integer(r.top), Value::integer(r.right), Value::integer(r.bottom)});
}

// SetViewport([{x1, y1, x2, y2}]): answers the viewport before.
Value m_set_viewport(Call& c) {
  PsState& st = state(c.self());
  Value before = viewport_array(st.viewport);
  if (c.arg(1).is_nil()) return before;
  const auto* a = items(c.arg(1));
  if (!a || a->size() < 4) return raise_bad(c, "CVPBASEPRESSPACE:SETVIEWPORT");
  // Collected apart from the state, so a bad fourth value does not leave a viewport that is half
  // changed.
  int v[4];
  for (int i = 0; i < 4; ++i) {
    if (!(*a)[i].is_num() || std::abs((*a)[i].as_num()) > raster::kMaxSurfaceSide * 4.0)
      return raise_bad(c, "CVPBASEPRESSPACE:SETVIEWPORT");
    v[i] = static_cast<int>((*a)[i].as_int());
  }
  // Empty and reversed viewports are refused, because a zero scale could not be divided by in
  // from_device.
  if (v[2] <= v[0] || v[3] <= v[1]) return raise_bad(c, "CVPBASEPRESSPACE:SETVIEWPORT");
  st.viewport = {v[0], v[1], v[2], v[3]};
  return before;
}

// MapPoint(aPoint, lToDevice): the space's point in its DCs' pixels (.T., the
// default: what a DC of LockHDC without the transform takes), or such a device
// point in the space (.F.). A third argument is accepted and not read.
Value m_map_point(Call& c) {
  PsState& st = state(c.self());
  const auto p = point_of(c.arg(1));
  if (!p) return raise_bad(c, "CVPBASEPRESSPACE:MAPPOINT");
  const PsMapping m = mapping_of(st);
  // Only an explicit .F. selects the way back; NIL or a value of another type maps to the device.
  if (!c.arg(2).is_log() || c.arg(2).as_log()) {
    const raster::Point d = m.to_device(p->x, p->y);
    return Value::array({Value::integer(d.x), Value::integer(d.y)});
  }
  const PointD q = m.from_device(windows::pin_coordinate(p->x), windows::pin_coordinate(p->y));
  return Value::array({num(q.x), num(q.y)});
}

Value m_device(Call& c) {
  PsState& st = state(c.self());
  if (st.fixed_hwnd) return part_of_hwnd(st.fixed_hwnd);  // a micro space's: the part it paints
  return st.devices.empty() ? Value() : st.devices.front();
}

// --- The lock protocol ----------------------------------------------------------

Value m_lock_hdc(Call& c) {
  // The token is the method's result and the DC comes back through the second argument; both are 0
  // when the lock is refused. Every attempt is logged, refused ones too.
  PsState& st = state(c.self());
  const int mode = c.arg(1).is_num() ? static_cast<int>(c.arg(1).as_int()) : 0;
  auto refuse = [&](int error) {
    // The end of a device loop passes ps_error::none, which leaves an earlier error code standing:
    // running out of devices is no failure.
    if (error) st.last_error = error;
    c.set(2, Value::integer(0));
    locks().add({LockEvent::Kind::Lock, st.serial, mode, 0, 0, false});
    return Value::integer(0);
  };
  if (!c.arg(1).is_num()) return refuse(ps_error::bad_argument);
  // One lock at a time, also while looping: each DC must be unlocked before the next device is
  // asked for.
  if (st.held.token) return refuse(ps_error::lock_held);
  const size_t n = device_count(st);
  if (n == 0) return refuse(ps_error::no_device);
  std::optional<HeldDc> dc;
  // With two working devices, successive looping locks yield the first, the second, then 0, and
  // the fourth call begins again at the first. Devices that give no DC are skipped.
  if (mode & kLoopBit) {
    // The next device that gives a DC; after the last, 0 and start over.
    while (!dc && st.loop_next < n) dc = open_device(st, st.loop_next++);
    if (!dc) {
      st.loop_next = 0;
      return refuse(ps_error::none);
    }
  } else {
    // A plain lock takes the first device and also rewinds a loop left half done.
    st.loop_next = 0;
    dc = open_device(st, 0);
    if (!dc) return refuse(ps_error::device_failed);
  }
  const PsAttributes a = attributes_of(st);
  // Text colours and size are fixed on the DC at this point; a later setColor or setFont reaches
  // it only with the next lock.
  windows::set_dc_text(dc->hdc, {windows::raster::colorref_of(a.string_pixel), windows::raster::colorref_of(a.string_bk_pixel),
                                 a.string_opaque, a.font_pixels});
  // The transform is cleared explicitly when it is not asked for, since a printer's or a caller's
  // DC outlives the lock and may carry one from elsewhere.
  if (mode & kTransformBit)
    windows::set_dc_transform(dc->hdc, transform_of(mapping_of(st)));
  else
    windows::set_dc_transform(dc->hdc, std::nullopt);
  // A new number for each lock, so the token of an earlier lock does not open a later one even if
  // the same DC handle comes back.
  dc->token = g_next_token++;
  st.held = *dc;
  c.set(2, Value::integer(dc->hdc));
  locks().add({LockEvent::Kind::Lock, st.serial, mode, dc->token, dc->hdc, true});
  return Value::integer(dc->token);
}

Value m_unlock_hdc(Call& c) {
  PsState& st = state(c.self());
  const int64_t token = c.arg(1).is_num() ? c.arg(1).as_int() : 0;
  const uint32_t hdc = c.arg(2).is_num() ? static_cast<uint32_t>(c.arg(2).as_int()) : 0;
  // Token and DC must both match. The test for 0 matters when nothing is held: without it
  // UnlockHDC(0, 0) would match the empty record and answer .T.
  const bool ok = st.held.token != 0 && token == st.held.token && hdc == st.held.hdc;
  locks().add({LockEvent::Kind::Unlock, st.serial, 0, token, hdc, ok});
  if (!ok) {
    st.last_error = ps_error::bad_unlock;
    return Value::logical(false);
  }
  st.give_back();
  return Value::logical(true);
}

// --- Attributes ------------------------------------------------------------------

Value set_attributes(Call& c, std::vector<Value> PsState::*field, const char* operation) {
  // Shared by the four setAttr methods, which pass the array to change as a member pointer.
  PsState& st = state(c.self());
  std::vector<Value>& current = st.*field;
  Value before = copy_of(current);
  if (c.arg(1).is_nil()) return before;
  const auto* a = items(c.arg(1));
  if (!a) return raise_bad(c, operation);
  // All elements are checked before the second loop writes, so one bad element changes nothing.
  // Those past the stored length are neither checked nor used. For setAttrLine, {NIL, NIL, 3}
  // changes just the width.
  for (size_t i = 0; i < a->size() && i < current.size(); ++i)
    if (!(*a)[i].is_nil() && !(*a)[i].is_num()) return raise_bad(c, operation);
  for (size_t i = 0; i < a->size() && i < current.size(); ++i)
    if (!(*a)[i].is_nil()) current[i] = (*a)[i].deref();
  return before;
}

Value m_set_attr_line(Call& c) { return set_attributes(c, &PsState::line, "CVPBASEPRESSPACE:SETATTRLINE"); }
Value m_set_attr_marker(Call& c) { return set_attributes(c, &PsState::marker, "CVPBASEPRESSPACE:SETATTRMARKER"); }
Value m_set_attr_area(Call& c) { return set_attributes(c, &PsState::area, "CVPBASEPRESSPACE:SETATTRAREA"); }
Value m_set_attr_string(Call& c) { return set_attributes(c, &PsState::string, "CVPBASEPRESSPACE:SETATTRSTRING"); }

// setColor([nForeground [, nBackground]]): the colour of lines, markers, areas
// and strings, and the background of markers, areas and strings; NIL keeps
// one. Answers {foreground, background} as they were.
Value m_set_color(Call& c) {
  PsState& st = state(c.self());
  Value before = Value::array({st.color_fg, st.color_bg});
  const Value fg = c.arg(1), bg = c.arg(2);
  if ((!fg.is_nil() && !fg.is_num()) || (!bg.is_nil() && !bg.is_num()))
    return raise_bad(c, "CVPBASEPRESSPACE:SETCOLOR");
  if (fg.is_num()) {
    // Only setColor writes this pair, so its answer tells the last colours given to setColor, not
    // those set since through a setAttr method.
    st.color_fg = fg;
    st.line[0] = st.marker[0] = st.area[0] = st.string[0] = fg;
  }
  if (bg.is_num()) {
    st.color_bg = bg;
    st.marker[1] = st.area[1] = st.string[1] = bg;
  }
  return before;
}

// setFont([xFont]): a pixel size, a compound name "points.face" or a font
// object (kept; its size is the current one). Answers the font before.
Value m_set_font(Call& c) {
  PsState& st = state(c.self());
  Value before = st.font;
  const Value f = c.arg(1);
  if (c.count() == 0 || f.is_nil()) return before;
  if (!f.is_num() && !f.is_str() && !f.is_object()) return raise_bad(c, "CVPBASEPRESSPACE:SETFONT");
  st.font = f;
  // The size is worked out once here. A font object, or a name without leading digits, keeps the
  // size in force.
  st.font_pixels = font_pixels_of(f, st.font_pixels);
  return before;
}

Value m_draw_mode(Call& c) {
  PsState& st = state(c.self());
  const int before = st.draw_mode;
  if (c.arg(1).is_num())
    st.draw_mode = static_cast<int>(c.arg(1).as_int());
  else if (!c.arg(1).is_nil())
    return raise_bad(c, "CVPBASEPRESSPACE:DRAWMODE");
  return Value::integer(before);
}

// Reading the code does not clear it, and neither does a later success, so it tells the latest
// recorded failure and not the outcome of the last call.
Value m_last_error(Call& c) { return Value::integer(state(c.self()).last_error); }

// A rectangle of two points, both inside, on the device.
std::optional<raster::Rect> device_rect(const PsMapping& m, const PointD& a, const PointD& b) {
  // The points may be any two opposite corners, and a mapping with y upwards swaps top and bottom
  // anyway, hence min and max. The + 1 makes the far edges exclusive: device columns 10 and 19
  // give 10 to 20, ten pixels wide.
  const raster::Point p = m.to_device(a.x, a.y), q = m.to_device(b.x, b.y);
  return raster::Rect{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1, std::max(p.y, q.y) + 1};
}

// The rectangle of a drawing method: two points, or the whole part for NIL
// points of a micro space.
std::optional<raster::Rect> rect_arg(const PsState& st, const Value& a, const Value& b) {
  // The stored rectangle is already in device pixels and skips the mapping. For an ordinary space
  // NIL points are refused below.
  if (a.is_nil() && b.is_nil() && st.fixed_hdc) return st.whole;
  const auto p = point_of(a), q = point_of(b);
  if (!p || !q) return std::nullopt;
  return device_rect(mapping_of(st), *p, *q);
}

// The rectangle is computed once and used on every device. Answers .T. when at least one device
// was drawn on; `operation` names the method in the argument error.
Value draw_rect_with(Call& c, const char* operation, const std::function<void(raster::Surface&, const raster::Rect&)>& draw) {
  const auto r = rect_arg(state(c.self()), c.arg(1), c.arg(2));
  if (!r) return raise_bad(c, operation);
  return Value::logical(draw_on_devices(c.self(), [&](raster::Surface& s, const PsMapping&) { draw(s, *r); }) > 0);
}

Value m_draw_focus_rect(Call& c) {
  return draw_rect_with(c, "CVPBASEPRESSPACE:DRAWFOCUSRECT",
                        [](raster::Surface& s, const raster::Rect& r) { raster::draw_focus_rect(s, r); });
}

Value m_destroy(Call& c) {
  // Looks the state up without making one, so destroying a space that was never used does not
  // create it.
  if (PsState* st = find_state(c.self())) {
    st->give_back();
    st->devices.clear();
    // The DC belongs to whoever made the micro space, so it is forgotten here and not closed.
    st->fixed_hdc = 0;
  }
  clear_slots(c.self());
  return c.self();
}

Value m_init(Call& c) {
  // Creates the state at once, so is_pres_space recognises the instance before any other message
  // reaches it.
  state(c.self());
  return c.self();
}

Value m_init_class(Call& c) { return c.self(); }

// --- CvpMicroPS ------------------------------------------------------------------

// drawBackground(aPos1, aPos2, lState, nPart): the part's background over the
// rectangle (NIL points: the whole part). Themed when the part draws itself
// themed: the theme's background of its StyleClass (by default its window
// class) for part nPart (1 by default) in the part's state (with lState .T.:
// 3 while its ControlState is 3, pressed; else 1, normal). Otherwise the
// classic face colour.
Value m_draw_background(Call& c) {
  PsState& st = state(c.self());
  const Value part = st.fixed_hwnd ? part_of_hwnd(st.fixed_hwnd) : Value();
  // Without a live part there is no theme class to ask about, so a space with no window is painted
  // in the classic colour too.
  if (!part.is_object() || !controls::themed(part)) {
    return draw_rect_with(c, "CVPMICROPS:DRAWBACKGROUND", [](raster::Surface& s, const raster::Rect& r) {
      raster::fill_rect(s, r, raster::pixel_of(windows::sys_colors()[raster::sys::btn_face]));
    });
  }
  // The part's StyleClass, else its window's class ("Button", "Static", ...).
  std::string style = controls::caption_of(part, msg::StyleClass);
  if (style.empty())
    if (auto w = windows::window_params(st.fixed_hwnd)) style = w->class_name;
  // Clamped before it is narrowed to int; anything that is not numeric means part 1.
  const int theme_part = c.arg(4).is_num() ? static_cast<int>(std::clamp<int64_t>(c.arg(4).as_int(), 0, 1000)) : 1;
  const Value control_state = controls::member(part, msg::ControlState);
  const int theme_state = c.arg(3).as_log() && control_state.is_num() && control_state.as_int() == 3 ? 3 : 1;
  return draw_rect_with(c, "CVPMICROPS:DRAWBACKGROUND", [&](raster::Surface& s, const raster::Rect& r) {
    raster::paint_themed_background(s, r, style, theme_part, theme_state);
  });
}

// drawEdge(aPos1, aPos2, nEdge, nFlags): DrawEdge's borders (BDR_* and BF_* bits).
Value m_draw_edge(Call& c) {
  const Value e = c.arg(3), f = c.arg(4);
  const uint32_t edges = e.is_num() ? static_cast<uint32_t>(e.as_int()) : 0;
  // With no flags given, all four sides are drawn.
  const uint32_t flags = f.is_num() ? static_cast<uint32_t>(f.as_int()) : raster::edge::left | raster::edge::top |
                                                                             raster::edge::right | raster::edge::bottom;
  // Unknown bits are refused instead of ignored, so a wrong constant shows up as an argument
  // error. NIL edges count as 0 and pass.
  if ((!e.is_nil() && !e.is_num()) || (!f.is_nil() && !f.is_num()) || (edges & ~raster::edge::known_edges) ||
      (flags & ~raster::edge::known_flags))
    return raise_bad(c, "CVPMICROPS:DRAWEDGE");
  return draw_rect_with(c, "CVPMICROPS:DRAWEDGE", [&](raster::Surface& s, const raster::Rect& r) {
    raster::draw_edge(s, r, edges, flags, windows::sys_colors());
  });
}

void define_pres_space(ClassBuilder& b) {
  b.method("init", m_init)
      .class_method("initClass", m_init_class)
      .method("Create", m_create)
      .method("Destroy", m_destroy)
      .method("Device", m_device)
      .method("MapPoint", m_map_point)
      .method("SetPageSize", m_set_page_size)
      .method("SetViewport", m_set_viewport)
      .method("LockHDC", m_lock_hdc)
      .method("UnlockHDC", m_unlock_hdc)
      .method("lastError", m_last_error)
      .method("setColor", m_set_color)
      .method("setAttrLine", m_set_attr_line)
      .method("setAttrMarker", m_set_attr_marker)
      .method("setAttrArea", m_set_attr_area)
      .method("setAttrString", m_set_attr_string)
      .method("setFont", m_set_font)
      .method("drawMode", m_draw_mode)
      .method("drawFocusRect", m_draw_focus_rect);
}

// The inherited methods work unchanged on a micro space because both classes use PsState, where
// fixed_hdc tells the two apart.
void define_micro_ps(ClassBuilder& b) {
  b.inherit(pres_space_class())
      .method("drawBackground", m_draw_background)
      .method("drawEdge", m_draw_edge)
      .method("drawFocusRect", m_draw_focus_rect);
}

Value fn_cvpbasepresspace(Call&) { return pres_space_class(); }
Value fn_cvpmicrops(Call&) { return micro_ps_class(); }

}  // namespace

// With a 640 x 480 viewport at the origin, a 320 x 240 page and y upwards, the point (10, 20)
// lands on x 20 and y 480 - 1 - 40 = 439.
raster::Point PsMapping::to_device(double x, double y) const {
  const int dx = windows::pin_coordinate(x * sx + viewport.left);
  const int dy = windows::pin_coordinate(y_down ? viewport.top + y * sy : viewport.bottom - 1 - y * sy);
  return {dx, dy};
}

// The inverse of to_device: in the example above, pixel (20, 439) gives (10, 20) again. Results
// may be fractional, and a point rounded on its way to the device does not come back exactly.
PointD PsMapping::from_device(int x, int y) const {
  const double px = (x - viewport.left) / sx;
  const double py = y_down ? (y - viewport.top) / sy : (viewport.bottom - 1 - y) / sy;
  return {px, py};
}

Value pres_space_class() { return class_function("CvpBasePresSpace", define_pres_space); }
Value micro_ps_class() { return class_function("CvpMicroPS", define_micro_ps); }

// Page size equals the rectangle's pixel size, so one unit is one pixel, counted from the
// rectangle's own corner. The caller keeps ownership of `hdc`; once it is released, locks and
// drawing fail instead of using it.
Value make_micro_ps(uint32_t hwnd, uint32_t hdc, raster::Rect rect) {
  Value ps = instantiate(micro_ps_class());
  PsState& st = state(ps);
  st.fixed_hdc = hdc;
  st.fixed_hwnd = hwnd;
  st.whole = rect;
  st.page_w = std::max(1, rect.width());
  st.page_h = std::max(1, rect.height());
  // An empty rectangle still gets a viewport of one pixel, which keeps the scale above zero;
  // `whole` stays empty, so NIL points cover nothing.
  st.viewport = rect.empty() ? raster::Rect{rect.left, rect.top, rect.left + 1, rect.top + 1} : rect;
  return ps;
}

// Inclusive corners in the space's own coordinates: a rectangle of 100 x 30 gives {0, 0, 99, 29},
// wherever it lies on the window.
Value micro_rect_array(const raster::Rect& rect) {
  return Value::array({Value::integer(0), Value::integer(0), Value::integer(rect.width() - 1),
                       Value::integer(rect.height() - 1)});
}

bool is_pres_space(const Value& v) { return find_state(v) != nullptr; }

// Replaces the whole device list but leaves page and viewport alone; cover fits those to a size in
// pixels.
bool set_device(const Value& ps, const Value& device) {
  PsState* st = find_state(ps);
  if (!st) return false;
  st->give_back();
  st->devices = {device};
  st->loop_next = 0;
  return true;
}

void remove_device(const Value& ps, const Value& device) {
  PsState* st = find_state(ps);
  if (!st) return;
  auto& d = st->devices;
  const auto gone = std::remove_if(d.begin(), d.end(), [&](const Value& v) { return v.identical(device); });
  // When the device was not in the list, a lock in progress is left untouched.
  if (gone == d.end()) return;
  // The lock does not record its device, so it is given back even if it was on one that stays.
  // This comes before the erase, while the device is still listed.
  st->give_back();
  d.erase(gone, d.end());
  st->loop_next = 0;
}

// Makes one unit one pixel from the origin. The page flags are kept, so the direction of y does
// not change.
bool cover(const Value& ps, int width, int height) {
  PsState* st = find_state(ps);
  if (!st || width <= 0 || height <= 0) return false;
  st->units = ps_units::pixel;
  st->page_w = width;
  st->page_h = height;
  st->viewport = {0, 0, width, height};
  return true;
}

std::optional<PsMapping> ps_mapping(const Value& ps) {
  PsState* st = find_state(ps);
  if (!st) return std::nullopt;
  return mapping_of(*st);
}

int draw_on_devices(const Value& ps, const std::function<void(raster::Surface&, const PsMapping&)>& draw) {
  PsState* st = find_state(ps);
  if (!st) return 0;
  // Taken once for all devices, so each gets the same coordinates even when their sizes differ.
  const PsMapping m = mapping_of(*st);
  int drawn = 0;
  // The pixels a device's DC would draw on, without making a DC for each
  // primitive.
  for (size_t i = 0; i < device_count(*st); ++i) {
    if (auto s = device_pixels(*st, i)) {
      draw(*s, m);
      ++drawn;
    }
  }
  // An error is recorded only when nothing was drawn at all; a device that fails beside a working
  // one shows just in the count.
  if (drawn == 0) st->last_error = device_count(*st) == 0 ? ps_error::no_device : ps_error::device_failed;
  return drawn;
}

std::optional<PsAttributes> ps_attributes(const Value& ps) {
  PsState* st = find_state(ps);
  if (!st) return std::nullopt;
  return attributes_of(*st);
}

// Points into the state, so it must not be kept beyond the life of the instance; callers move the
// position by writing through it.
PointD* ps_position(const Value& ps) {
  PsState* st = find_state(ps);
  return st ? &st->pos : nullptr;
}

PsPath* ps_path(const Value& ps) {
  PsState* st = find_state(ps);
  return st ? &st->path : nullptr;
}

void set_ps_error(const Value& ps, int code) {
  if (PsState* st = find_state(ps)) st->last_error = code;
}

uint32_t pixel_of_color(const Value& color) {
  if (!color.is_num()) return 0;
  // A number that stands for no colour is drawn as colorref 0, which is black.
  return raster::pixel_of(windows::colorref_of_color_number(color.as_int()).value_or(0));
}

std::vector<LockEvent> lock_log() { return locks().entries(); }
void clear_lock_log() { locks().clear(); }

uint64_t ps_serial(const Value& ps) {
  PsState* st = find_state(ps);
  return st ? st->serial : 0;
}

void register_pres_space_functions() {
  define_builtin("CVPBASEPRESSPACE", fn_cvpbasepresspace, 0);
  define_builtin("CVPMICROPS", fn_cvpmicrops, 0);
}

}  // namespace cvn::gui
