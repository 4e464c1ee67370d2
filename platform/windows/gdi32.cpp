// Device contexts and GDI objects (bitmaps, brushes) over the handle table, and
// the painting entries that draw through a DC, whichever DLL exports them:
// GDI32's, USER32's FillRect, DrawEdge, DrawFocusRect, DrawFrameControl,
// DrawTextA, GetDC and ReleaseDC, and MSIMG32's GradientFill.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/windows/code_pages.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/structs.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

namespace {

using raster::Rect;

struct Bitmap {
  std::shared_ptr<raster::Surface> surface;
  int bits_per_pixel = 32;
  int selected = 0;  // DCs it is selected into; a selected bitmap cannot be deleted
};

struct Brush {
  uint32_t colorref = 0;
  bool stock = false;
};

// A printer DC's document: the pages ended so far and the page being drawn.
// Two surfaces take turns: the page ended last, made white again, is the next
// page, and between pages the DC draws on the other, which is never printed.
struct PrintJob {
  int width = 0, height = 0, dpi = 0;
  bool in_doc = false, in_page = false;
  std::shared_ptr<raster::Surface> next_page, spare;
  std::function<void()> ended;  // the owner's, after each document ends
  std::vector<raster::PrintedPage> pages;
  std::vector<std::vector<raster::PageText>> texts;  // each ended page's
  std::vector<raster::PageText> drawn;                // the page being drawn
};

struct Dc {
  uint32_t window = 0;  // a DC from GetDC, released by ReleaseDC; 0 for a memory DC
  std::shared_ptr<raster::Surface> surface;
  uint32_t bitmap = 0;  // the bitmap selected into a memory DC
  uint32_t brush = 0;
  uint32_t text_color = 0x000000, bk_color = 0xFFFFFF;
  uint32_t bk_mode = 2;  // OPAQUE
  uint32_t text_align = 0;
  int font_pixels = kDefaultFontPixels;
  std::optional<DcTransform> transform;  // a presentation space's, while it holds the DC
  std::shared_ptr<PrintJob> job;  // a printer DC's
};

// Stock objects live for the run; deleting one succeeds and does nothing.
struct Stock {
  uint32_t bitmap = 0;  // the 1 x 1 bitmap of a new memory DC
  uint32_t white_brush = 0;
};

std::mutex& gdi_mutex() {
  static std::mutex m;
  return m;
}

Stock& stock() {
  static Stock s = [] {
    Stock st;
    auto bmp = std::make_shared<Bitmap>();
    bmp->surface = std::make_shared<raster::Surface>(*raster::Surface::create(1, 1, 0));
    bmp->bits_per_pixel = 1;
    st.bitmap = new_handle(HandleKind::Bitmap, bmp);
    st.white_brush = new_handle(HandleKind::Brush, std::make_shared<Brush>(Brush{0xFFFFFF, true}));
    return st;
  }();
  return s;
}

uint32_t fail(uint32_t code) {
  set_last_error(code);
  return 0;
}

std::shared_ptr<Dc> find_dc(uint32_t h) { return find_as<Dc>(h, HandleKind::DC); }

// Window DCs handed out and not yet released, per window (0 the screen).
struct WindowDcCounts {
  std::mutex mutex;
  std::map<uint32_t, int> open;
};
WindowDcCounts& window_dcs() {
  static WindowDcCounts c;
  return c;
}
void count_window_dc(uint32_t hwnd, int delta) {
  std::lock_guard lock(window_dcs().mutex);
  if ((window_dcs().open[hwnd] += delta) == 0) window_dcs().open.erase(hwnd);
}

uint32_t new_dc(uint32_t window, std::shared_ptr<raster::Surface> surface, uint32_t bitmap) {
  auto dc = std::make_shared<Dc>();
  dc->window = window;
  dc->surface = std::move(surface);
  dc->bitmap = bitmap;
  dc->brush = stock().white_brush;
  const uint32_t h = new_handle(HandleKind::DC, dc);
  if (h && bitmap == 0) count_window_dc(window, +1);
  return h;
}

// A rectangle argument: 16 bytes, no shorter.
std::optional<raster::Rect> rect_arg(ApiArgs& a, size_t i) {
  if (a.null(i)) return std::nullopt;
  return read_rect(a.bytes(i));
}

// A rectangle in the DC's coordinates on its surface: through the transform,
// corners ordered again, when one is installed.
Rect to_device(const Dc& dc, const Rect& r) {
  if (!dc.transform) return r;
  const raster::Point a = dc.transform->map(r.left, r.top), b = dc.transform->map(r.right, r.bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The brush of FillRect: a brush handle, or a system colour index + 1.
std::optional<uint32_t> brush_pixel(uint32_t h) {
  if (h >= 1 && h <= raster::kSysColorCount) return raster::pixel_of(sys_colors()[h - 1]);
  auto b = find_as<Brush>(h, HandleKind::Brush);
  if (!b) return std::nullopt;
  return raster::pixel_of(b->colorref);
}

// --- DCs --------------------------------------------------------------------

uint32_t get_dc(ApiArgs& a) {
  const uint32_t hwnd = a.dword(0);
  std::shared_ptr<raster::Surface> s;
  if (hwnd == 0) {
    // The screen: a surface of the desktop's size that the compositor does not
    // read (drawing on the screen directly is not kept).
    auto d = raster::Surface::create(desktop_rect().width(), desktop_rect().height());
    if (!d) return fail(win_error::not_enough_memory);
    s = std::make_shared<raster::Surface>(std::move(*d));
  } else {
    s = window_surface(hwnd);
    if (!s) return 0;
  }
  return new_dc(hwnd, s, 0);
}

uint32_t release_dc(ApiArgs& a) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(a.dword(1));
  if (!dc) return 0;
  // Not this window's, or no window's: memory and printer DCs are deleted.
  if (dc->bitmap != 0 || dc->job || dc->window != a.dword(0)) return fail(win_error::invalid_handle);
  count_window_dc(dc->window, -1);
  return close_handle(a.dword(1), HandleKind::DC);
}

uint32_t create_compatible_dc(ApiArgs& a) {
  if (a.dword(0) != 0 && !find_dc(a.dword(0))) return 0;
  std::lock_guard lock(gdi_mutex());
  auto bmp = find_as<Bitmap>(stock().bitmap, HandleKind::Bitmap);
  return new_dc(0, bmp->surface, stock().bitmap);
}

uint32_t delete_dc(ApiArgs& a) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  if (dc->bitmap == 0 && !dc->job) return fail(win_error::invalid_handle);  // a window's DC is released, not deleted
  if (auto bmp = find_as<Bitmap>(dc->bitmap, HandleKind::Bitmap)) --bmp->selected;
  return close_handle(a.dword(0), HandleKind::DC);
}

// --- Objects ----------------------------------------------------------------

uint32_t new_bitmap(int width, int height) {
  if (width < 0 || height < 0) return fail(win_error::invalid_parameter);
  // A bitmap of no size is the 1 x 1 stock one, as GDI answers it.
  if (width == 0 || height == 0) return stock().bitmap;
  auto s = raster::Surface::create(width, height, 0);
  if (!s) return fail(win_error::not_enough_memory);
  auto bmp = std::make_shared<Bitmap>();
  bmp->surface = std::make_shared<raster::Surface>(std::move(*s));
  return new_handle(HandleKind::Bitmap, bmp);
}

// CreateCompatibleBitmap(hdc, cx, cy)
uint32_t create_compatible_bitmap(ApiArgs& a) {
  if (!find_dc(a.dword(0))) return 0;
  return new_bitmap(a.int32(1), a.int32(2));
}

// CreateBitmap(nWidth, nHeight, nPlanes, nBitCount, lpBits): 32-bit colour only,
// the bits ignored (a fresh black bitmap).
uint32_t create_bitmap(ApiArgs& a) {
  if (a.dword(2) != 1 || a.dword(3) != 32) return fail(win_error::invalid_parameter);
  return new_bitmap(a.int32(0), a.int32(1));
}

uint32_t create_solid_brush(ApiArgs& a) {
  return new_handle(HandleKind::Brush, std::make_shared<Brush>(Brush{a.dword(0) & 0xFFFFFFu, false}));
}

uint32_t select_object(ApiArgs& a) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  const uint32_t h = a.dword(1);
  switch (handle_kind_of(h)) {
    case HandleKind::Bitmap: {
      auto bmp = find_as<Bitmap>(h, HandleKind::Bitmap);
      if (!bmp) return 0;
      if (dc->bitmap == 0) return fail(win_error::invalid_handle);  // a window's DC draws on the window
      // One DC at a time, except the shared stock bitmap.
      if (bmp->selected > 0 && h != dc->bitmap && h != stock().bitmap) return fail(win_error::invalid_parameter);
      if (auto old = find_as<Bitmap>(dc->bitmap, HandleKind::Bitmap)) --old->selected;
      ++bmp->selected;
      const uint32_t previous = dc->bitmap;
      dc->bitmap = h;
      dc->surface = bmp->surface;
      return previous;
    }
    case HandleKind::Brush: {
      if (!find_as<Brush>(h, HandleKind::Brush)) return 0;
      return std::exchange(dc->brush, h);
    }
    default:
      return fail(win_error::invalid_handle);
  }
}

uint32_t delete_object(ApiArgs& a) {
  std::lock_guard lock(gdi_mutex());
  const uint32_t h = a.dword(0);
  if (h == stock().bitmap || h == stock().white_brush) return 1;
  switch (handle_kind_of(h)) {
    case HandleKind::Bitmap: {
      auto bmp = find_as<Bitmap>(h, HandleKind::Bitmap);
      if (!bmp) return 0;
      if (bmp->selected > 0) return fail(win_error::invalid_parameter);
      return close_handle(h, HandleKind::Bitmap);
    }
    case HandleKind::Brush:
      return close_handle(h, HandleKind::Brush);
    default:
      return fail(win_error::invalid_handle);
  }
}

// GetObjectA(h, cbBuffer, lpvObject): the structure's size with a NULL buffer.
uint32_t get_object(ApiArgs& a) {
  const uint32_t h = a.dword(0);
  const int32_t cb = a.int32(1);
  size_t need = 0;
  std::shared_ptr<Bitmap> bmp;
  std::shared_ptr<Brush> brush;
  if (handle_kind_of(h) == HandleKind::Bitmap) {
    if (!(bmp = find_as<Bitmap>(h, HandleKind::Bitmap))) return 0;
    need = kBitmapSize;
  } else if (handle_kind_of(h) == HandleKind::Brush) {
    if (!(brush = find_as<Brush>(h, HandleKind::Brush))) return 0;
    need = kLogBrushSize;
  } else {
    return fail(win_error::invalid_handle);
  }
  if (a.null(2)) return static_cast<uint32_t>(need);
  // Too small a count, or a buffer shorter than the count claims, writes nothing.
  if (cb < 0 || static_cast<size_t>(cb) < need || a.bytes(2).size() < need) return fail(win_error::invalid_parameter);
  if (bmp)
    write_bitmap(a.buffer(2), bmp->surface->width(), bmp->surface->height(), bmp->bits_per_pixel);
  else
    write_log_brush(a.buffer(2), brush->colorref);
  return static_cast<uint32_t>(need);
}

// --- DC attributes ------------------------------------------------------------

template <uint32_t Dc::*Field>
uint32_t set_attribute(ApiArgs& a, uint32_t mask, uint32_t fail_value) {
  auto dc = find_dc(a.dword(0));
  if (!dc) return fail_value;
  std::lock_guard lock(gdi_mutex());
  return std::exchange(dc.get()->*Field, a.dword(1) & mask);
}

uint32_t set_bk_mode(ApiArgs& a) {
  if (a.dword(1) != 1 && a.dword(1) != 2) {  // TRANSPARENT, OPAQUE
    if (!find_dc(a.dword(0))) return 0;
    return fail(win_error::invalid_parameter);
  }
  return set_attribute<&Dc::bk_mode>(a, 0xFFFFFFFFu, 0);
}

// --- Painting -----------------------------------------------------------------

uint32_t fill_rect_entry(ApiArgs& a) {
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  auto r = rect_arg(a, 1);
  if (!r) return fail(win_error::invalid_parameter);
  auto px = brush_pixel(a.dword(2));
  if (!px) return 0;
  if (dc->transform) {
    raster::fill_rect(*dc->surface, to_device(*dc, *r), *px);
    return 1;
  }
  // A side given backwards is mirrored: right < left fills [right + 1, left + 1).
  auto span = [](int from, int to) { return from <= to ? std::pair{from, to} : std::pair{to + 1, from + 1}; };
  const auto [x0, x1] = span(r->left, r->right);
  const auto [y0, y1] = span(r->top, r->bottom);
  raster::fill_rect(*dc->surface, {x0, y0, x1, y1}, *px);
  return 1;
}

// DrawEdge(hdc, qrc, edge, grfFlags): qrc is adjusted with BF_ADJUST.
uint32_t draw_edge_entry(ApiArgs& a) {
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  auto r = rect_arg(a, 1);
  if (!r || (a.dword(2) & ~raster::edge::known_edges) || (a.dword(3) & ~raster::edge::known_flags))
    return fail(win_error::invalid_parameter);
  const raster::Rect inside = raster::draw_edge(*dc->surface, to_device(*dc, *r), a.dword(2), a.dword(3), sys_colors());
  if (a.dword(3) & raster::edge::adjust) write_rect(a.buffer(1), inside);
  return 1;
}

uint32_t draw_focus_rect_entry(ApiArgs& a) {
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  auto r = rect_arg(a, 1);
  if (!r) return fail(win_error::invalid_parameter);
  raster::draw_focus_rect(*dc->surface, to_device(*dc, *r));
  return 1;
}

// DrawFrameControl(hdc, lprc, uType, uState): the size grip (DFC_SCROLL,
// DFCS_SCROLLSIZEGRIP) is simulated; other controls fail.
uint32_t draw_frame_control_entry(ApiArgs& a) {
  constexpr uint32_t kDfcScroll = 3, kDfcsScrollSizeGrip = 8;
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  auto r = rect_arg(a, 1);
  if (!r || a.dword(2) != kDfcScroll || (a.dword(3) & 0xFF) != kDfcsScrollSizeGrip)
    return fail(win_error::invalid_parameter);
  raster::draw_size_grip(*dc->surface, *r, sys_colors());
  return 1;
}

// BitBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, rop): SRCCOPY only.
uint32_t bit_blt_entry(ApiArgs& a) {
  constexpr uint32_t kSrcCopy = 0x00CC0020;
  auto to = find_dc(a.dword(0));
  if (!to) return 0;
  auto from = find_dc(a.dword(5));
  if (!from) return 0;
  const int32_t w = a.int32(3), h = a.int32(4);
  if (a.dword(8) != kSrcCopy || w < 0 || h < 0) return fail(win_error::invalid_parameter);
  const int32_t x = a.int32(1), y = a.int32(2), sx = a.int32(6), sy = a.int32(7);
  // Only what lies inside the source is copied; the copy goes through a buffer,
  // so a DC may blit onto itself.
  const Rect src = raster::intersect({sx, sy, sx + std::min(w, raster::kMaxSurfaceSide), sy + std::min(h, raster::kMaxSurfaceSide)},
                                     from->surface->bounds());
  if (src.empty()) return 1;
  auto part = raster::Surface::create(src.width(), src.height());
  for (int yy = 0; yy < src.height(); ++yy)
    for (int xx = 0; xx < src.width(); ++xx) part->set(xx, yy, from->surface->at(src.left + xx, src.top + yy));
  raster::blit(*to->surface, *part, x + (src.left - sx), y + (src.top - sy), to->surface->bounds());
  return 1;
}

// GradientFill(hdc, pVertex, nVertex, pMesh, nMesh, ulMode)
uint32_t gradient_fill_entry(ApiArgs& a) {
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  if (a.null(1) || a.null(3)) return fail(win_error::invalid_parameter);
  const uint32_t mode = a.dword(5);
  auto verts = read_vertices(a.bytes(1), a.dword(2));
  const uint64_t per = mode == 2 ? 3 : 2;
  auto mesh = read_u32s(a.bytes(3), per * a.dword(4));
  if (!verts || !mesh) return fail(win_error::invalid_parameter);
  if (dc->transform)
    for (raster::Vertex& v : *verts) {
      const raster::Point p = dc->transform->map(v.x, v.y);
      v.x = p.x;
      v.y = p.y;
    }
  if (!raster::gradient_fill(*dc->surface, *verts, *mesh, a.dword(4), mode)) return fail(win_error::invalid_parameter);
  return 1;
}

// DrawTextA(hdc, lpchText, cchText, lprc, format)
uint32_t draw_text_entry(ApiArgs& a) {
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  if (a.null(1) || a.null(3)) return fail(win_error::invalid_parameter);
  auto r = rect_arg(a, 3);
  if (!r) return fail(win_error::invalid_parameter);
  const std::string& bytes = a.bytes(1);
  const int32_t n = a.int32(2);
  size_t len;
  if (n == -1) {
    const size_t z = bytes.find('\0');
    len = z == std::string::npos ? bytes.size() : z;
  } else if (n < 0 || static_cast<size_t>(n) > bytes.size()) {
    return fail(win_error::invalid_parameter);  // would read past the text
  } else {
    len = static_cast<size_t>(n);
  }
  std::u32string text;
  for (size_t i = 0; i < len; ++i) text.push_back(to_utf16(CodePage::Ansi1252, static_cast<uint8_t>(bytes[i])));
  const auto font = raster::Font::at(dc->font_pixels);
  if (!font) return fail(win_error::not_enough_memory);
  TextStyle style{raster::pixel_of(dc->text_color), raster::pixel_of(dc->bk_color), dc->bk_mode == 2};
  const TextResult result = draw_text(*dc->surface, *font, text, to_device(*dc, *r), a.dword(4), style,
                                      dc->job ? &dc->job->drawn : nullptr);
  if (result.rect) write_rect(a.buffer(3), *result.rect);
  return static_cast<uint32_t>(result.value);
}

}  // namespace

// --- Printing -------------------------------------------------------------------

std::shared_ptr<raster::Surface> white_page(const PrintJob& job) {
  auto s = raster::Surface::create(job.width, job.height, 0xFFFFFF);
  return s ? std::make_shared<raster::Surface>(std::move(*s)) : nullptr;
}

// Runs a step of a printer DC's document under the GDI's lock; false (last
// error set) for a DC that is not a printer's.
template <class Step>
bool on_job(uint32_t hdc, Step step) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  if (!dc) return false;
  if (!dc->job) return fail(win_error::invalid_handle) != 0;
  return step(*dc, *dc->job);
}

void end_page_locked(Dc& dc, PrintJob& job) {
  raster::PrintedPage page(*dc.surface);
  // A page nobody else holds becomes the next one; one that is held stays
  // the DC's until the next page starts.
  if (dc.surface.use_count() == 1 && (job.spare || (job.spare = white_page(job)))) {
    page.whiten(*dc.surface);
    job.next_page = std::exchange(dc.surface, std::move(job.spare));
  }
  job.pages.push_back(std::move(page));
  job.texts.push_back(std::move(job.drawn));
  job.drawn.clear();
  job.in_page = false;
}

// StartDocA(hdc, lpdi): DOCINFOA of at least its cbSize of 20 bytes; its
// names are pointers the simulation cannot follow, so the GUI layer names the
// output itself.
uint32_t start_doc_entry(ApiArgs& a) {
  if (a.null(1) || a.bytes(1).size() < 20 || read_u32(a.bytes(1), 0) < 20) {
    if (!find_dc(a.dword(0))) return 0;
    return fail(win_error::invalid_parameter);
  }
  return printer_start_doc(a.dword(0)) ? 1 : 0;
}

// GetDeviceCaps(hdc, index): sizes and resolution of any DC.
uint32_t get_device_caps_entry(ApiArgs& a) {
  constexpr int kHorzRes = 8, kVertRes = 10, kBitsPixel = 12, kPlanes = 14, kLogPixelsX = 88, kLogPixelsY = 90,
                kPhysicalWidth = 110, kPhysicalHeight = 111, kPhysicalOffsetX = 112, kPhysicalOffsetY = 113;
  auto dc = find_dc(a.dword(0));
  if (!dc) return 0;
  const int dpi = dc_dpi(a.dword(0));
  switch (a.int32(1)) {
    case kHorzRes:
    case kPhysicalWidth: return static_cast<uint32_t>(dc->surface->width());
    case kVertRes:
    case kPhysicalHeight: return static_cast<uint32_t>(dc->surface->height());
    case kBitsPixel: return 32;
    case kPlanes: return 1;
    case kLogPixelsX:
    case kLogPixelsY: return static_cast<uint32_t>(dpi);
    case kPhysicalOffsetX:
    case kPhysicalOffsetY: return 0;
    default: return 0;
  }
}

// --- The GUI layer's side (gdi.h) -------------------------------------------------

raster::Point DcTransform::map(double x, double y) const {
  const double dx = x0 + x * scale_x, dy = y_up ? y0 - y * scale_y : y0 + y * scale_y;
  return {pin_coordinate(dx), pin_coordinate(dy)};
}

int open_window_dcs(uint32_t hwnd) {
  std::lock_guard lock(window_dcs().mutex);
  auto it = window_dcs().open.find(hwnd);
  return it == window_dcs().open.end() ? 0 : it->second;
}

uint32_t get_window_dc(uint32_t hwnd) {
  auto s = window_surface(hwnd);
  if (!s) return 0;
  return new_dc(hwnd, std::move(s), 0);
}

uint32_t create_bitmap_dc(uint32_t hbm) {
  std::lock_guard lock(gdi_mutex());
  auto bmp = find_as<Bitmap>(hbm, HandleKind::Bitmap);
  if (!bmp) return 0;
  if (bmp->selected > 0) return fail(win_error::invalid_parameter);
  const uint32_t h = new_dc(0, bmp->surface, hbm);
  if (h) ++bmp->selected;
  return h;
}

bool close_dc(uint32_t hdc) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  if (!dc) return false;
  if (auto bmp = find_as<Bitmap>(dc->bitmap, HandleKind::Bitmap))
    --bmp->selected;
  else if (!dc->job)
    count_window_dc(dc->window, -1);
  return close_handle(hdc, HandleKind::DC);
}

uint32_t bitmap_of_pixels(raster::Surface pixels, int bits_per_pixel) {
  auto bmp = std::make_shared<Bitmap>();
  bmp->surface = std::make_shared<raster::Surface>(std::move(pixels));
  bmp->bits_per_pixel = bits_per_pixel;
  return new_handle(HandleKind::Bitmap, bmp);
}

bool delete_bitmap(uint32_t hbm) {
  std::lock_guard lock(gdi_mutex());
  if (hbm == stock().bitmap) return true;
  return close_handle(hbm, HandleKind::Bitmap);
}

int bitmap_bits(uint32_t hbm) {
  auto bmp = find_as<Bitmap>(hbm, HandleKind::Bitmap);
  return bmp ? bmp->bits_per_pixel : 0;
}

std::shared_ptr<raster::Surface> bitmap_surface(uint32_t hbm) {
  auto bmp = find_as<Bitmap>(hbm, HandleKind::Bitmap);
  return bmp ? bmp->surface : nullptr;
}

std::shared_ptr<raster::Surface> dc_surface(uint32_t hdc) {
  auto dc = find_dc(hdc);
  return dc ? dc->surface : nullptr;
}

int dc_dpi(uint32_t hdc) {
  auto dc = find_dc(hdc);
  if (!dc) return 0;
  return dc->job ? dc->job->dpi : 96;
}

bool set_dc_transform(uint32_t hdc, const std::optional<DcTransform>& t) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  if (!dc) return false;
  dc->transform = t;
  return true;
}

std::optional<DcTransform> dc_transform(uint32_t hdc) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  return dc ? dc->transform : std::nullopt;
}

bool set_dc_text(uint32_t hdc, const DcText& text) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  if (!dc) return false;
  dc->text_color = text.text_colorref & 0xFFFFFFu;
  dc->bk_color = text.bk_colorref & 0xFFFFFFu;
  dc->bk_mode = text.opaque ? 2 : 1;
  dc->font_pixels = text.font_pixels;
  return true;
}

std::optional<DcText> dc_text(uint32_t hdc) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  if (!dc) return std::nullopt;
  return DcText{dc->text_color, dc->bk_color, dc->bk_mode == 2, dc->font_pixels};
}

uint32_t create_printer_dc(int width_px, int height_px, int dpi) {
  if (dpi < kMinPrinterDpi || dpi > kMaxPrinterDpi) return fail(win_error::invalid_parameter);
  auto job = std::make_shared<PrintJob>();
  job->width = width_px;
  job->height = height_px;
  job->dpi = dpi;
  auto page = raster::Surface::create(width_px, height_px, 0xFFFFFF);
  if (!page) return fail(win_error::invalid_parameter);
  auto dc = std::make_shared<Dc>();
  dc->surface = std::make_shared<raster::Surface>(std::move(*page));
  dc->brush = stock().white_brush;
  dc->job = std::move(job);
  return new_handle(HandleKind::DC, dc);
}

std::optional<std::vector<raster::Surface>> printer_pages(uint32_t hdc) {
  std::optional<std::vector<raster::Surface>> pages;
  on_job(hdc, [&](Dc&, PrintJob& job) {
    pages.emplace();
    for (const raster::PrintedPage& page : job.pages) pages->push_back(page.pixels());
    return true;
  });
  return pages;
}

std::optional<std::vector<std::vector<raster::PageText>>> printer_page_texts(uint32_t hdc) {
  std::optional<std::vector<std::vector<raster::PageText>>> texts;
  on_job(hdc, [&](Dc&, PrintJob& job) {
    texts = job.texts;
    return true;
  });
  return texts;
}

size_t printer_page_count(uint32_t hdc) {
  size_t n = 0;
  on_job(hdc, [&](Dc&, PrintJob& job) {
    n = job.pages.size();
    return true;
  });
  return n;
}

bool printer_write_pdf(uint32_t hdc, double width_pt, double height_pt, const std::string& path) {
  bool written = false;
  on_job(hdc, [&](Dc&, PrintJob& job) {
    written = raster::write_pdf(job.pages, width_pt, height_pt, path, &job.texts);
    return true;
  });
  return written;
}

void printer_note_text(uint32_t hdc, int x, int top, int pixels, std::u32string_view text) {
  std::lock_guard lock(gdi_mutex());
  auto dc = find_dc(hdc);
  if (dc && dc->job && !text.empty()) dc->job->drawn.push_back({x, top, pixels, std::u32string(text)});
}

bool printer_start_doc(uint32_t hdc) {
  return on_job(hdc, [](Dc&, PrintJob& job) {
    if (job.in_doc) return fail(win_error::invalid_parameter) != 0;
    job.in_doc = true;
    job.in_page = false;
    job.pages.clear();
    job.texts.clear();
    job.drawn.clear();
    return true;
  });
}

bool printer_start_page(uint32_t hdc) {
  return on_job(hdc, [](Dc& dc, PrintJob& job) {
    if (!job.in_doc || job.in_page || job.pages.size() >= kMaxPrinterPages) return fail(win_error::invalid_parameter) != 0;
    auto page = job.next_page ? std::move(job.next_page) : white_page(job);
    if (!page) return fail(win_error::not_enough_memory) != 0;
    if (dc.surface.use_count() == 1) job.spare = std::move(dc.surface);
    dc.surface = std::move(page);
    job.drawn.clear();
    job.in_page = true;
    return true;
  });
}

bool printer_end_page(uint32_t hdc) {
  return on_job(hdc, [](Dc& dc, PrintJob& job) {
    if (!job.in_page) return fail(win_error::invalid_parameter) != 0;
    end_page_locked(dc, job);
    return true;
  });
}

bool printer_end_doc(uint32_t hdc) {
  std::function<void()> ended;
  const bool done = on_job(hdc, [&ended](Dc& dc, PrintJob& job) {
    if (!job.in_doc) return fail(win_error::invalid_parameter) != 0;
    if (job.in_page) end_page_locked(dc, job);
    job.in_doc = false;
    ended = job.ended;
    return true;
  });
  // Outside the GDI's lock: the owner reads the pages through it.
  if (done && ended) ended();
  return done;
}

bool set_printer_ended(uint32_t hdc, std::function<void()> ended) {
  return on_job(hdc, [&ended](Dc&, PrintJob& job) {
    job.ended = std::move(ended);
    return true;
  });
}

bool printer_abort_doc(uint32_t hdc) {
  return on_job(hdc, [](Dc&, PrintJob& job) {
    if (!job.in_doc) return fail(win_error::invalid_parameter) != 0;
    job.in_doc = job.in_page = false;
    job.pages.clear();
    job.texts.clear();
    job.drawn.clear();
    return true;
  });
}

void register_gdi32() {
  using P = Param;
  stock();  // created first, so leak checks start from a baseline that holds them
  register_api("USER32", "GetDC", {P::Dword}, get_dc);
  register_api("USER32", "ReleaseDC", {P::Dword, P::Dword}, release_dc);
  register_api("GDI32", "CreateCompatibleDC", {P::Dword}, create_compatible_dc);
  register_api("GDI32", "DeleteDC", {P::Dword}, delete_dc);
  register_api("GDI32", "CreateCompatibleBitmap", {P::Dword, P::Dword, P::Dword}, create_compatible_bitmap);
  register_api("GDI32", "CreateBitmap", {P::Dword, P::Dword, P::Dword, P::Dword, P::InBuffer}, create_bitmap);
  register_api("GDI32", "CreateSolidBrush", {P::Dword}, create_solid_brush);
  register_api("GDI32", "SelectObject", {P::Dword, P::Dword}, select_object);
  register_api("GDI32", "DeleteObject", {P::Dword}, delete_object);
  register_api("GDI32", "GetObjectA", {P::Dword, P::Dword, P::OutBuffer}, get_object);
  register_api("GDI32", "SetTextColor", {P::Dword, P::Dword},
               [](ApiArgs& a) { return set_attribute<&Dc::text_color>(a, 0xFFFFFF, 0xFFFFFFFFu); });  // CLR_INVALID
  register_api("GDI32", "SetBkColor", {P::Dword, P::Dword},
               [](ApiArgs& a) { return set_attribute<&Dc::bk_color>(a, 0xFFFFFF, 0xFFFFFFFFu); });
  register_api("GDI32", "SetBkMode", {P::Dword, P::Dword}, set_bk_mode);
  register_api("GDI32", "SetTextAlign", {P::Dword, P::Dword},
               [](ApiArgs& a) { return set_attribute<&Dc::text_align>(a, 0xFFFFFFFFu, 0xFFFFFFFFu); });  // GDI_ERROR
  register_api("GDI32", "BitBlt", {P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword, P::Dword},
               bit_blt_entry);
  register_api("GDI32", "StartDocA", {P::Dword, P::InBuffer}, start_doc_entry);
  register_api("GDI32", "EndDoc", {P::Dword}, [](ApiArgs& a) -> uint32_t { return printer_end_doc(a.dword(0)); });
  register_api("GDI32", "StartPage", {P::Dword}, [](ApiArgs& a) -> uint32_t { return printer_start_page(a.dword(0)); });
  register_api("GDI32", "EndPage", {P::Dword}, [](ApiArgs& a) -> uint32_t { return printer_end_page(a.dword(0)); });
  register_api("GDI32", "AbortDoc", {P::Dword}, [](ApiArgs& a) -> uint32_t { return printer_abort_doc(a.dword(0)); });
  register_api("GDI32", "GetDeviceCaps", {P::Dword, P::Dword}, get_device_caps_entry);
  register_api("USER32", "FillRect", {P::Dword, P::InBuffer, P::Dword}, fill_rect_entry);
  register_api("USER32", "DrawEdge", {P::Dword, P::OutBuffer, P::Dword, P::Dword}, draw_edge_entry);
  register_api("USER32", "DrawFocusRect", {P::Dword, P::InBuffer}, draw_focus_rect_entry);
  register_api("USER32", "DrawFrameControl", {P::Dword, P::InBuffer, P::Dword, P::Dword}, draw_frame_control_entry);
  register_api("USER32", "DrawTextA", {P::Dword, P::InBuffer, P::Dword, P::OutBuffer, P::Dword}, draw_text_entry);
}

void register_msimg32() {
  using P = Param;
  register_api("MSIMG32", "GradientFill", {P::Dword, P::InBuffer, P::Dword, P::InBuffer, P::Dword, P::Dword},
               gradient_fill_entry);
}

}  // namespace cvn::windows
