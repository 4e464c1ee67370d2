// The GDI's C++ side for the GUI layer: the DCs presentation spaces hand out,
// bitmaps made from pixels, and what a lock puts into a DC (a transform, the
// text attributes). These are the objects the GDI32 entries reach, made
// without a DLL call, so nothing of it enters the DLL log.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/raster/pdf.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows {

// A mapped coordinate (a DC's transform, a presentation space's mapping)
// rounded into GDI's coordinate space (raster::kMaxCoordinate; NaN to 0).
inline int pin_coordinate(double v) {
  if (std::isnan(v)) return 0;
  const double m = raster::kMaxCoordinate;
  return static_cast<int>(std::lround(std::clamp(v, -m, m)));
}

// A window's DC, as GetDC makes it; 0 (last error set) for a bad window.
uint32_t get_window_dc(uint32_t hwnd);
// How many DCs of the window (0: the screen) GetDC or get_window_dc handed out
// that are not yet released, so a test sees every GetDC paired.
int open_window_dcs(uint32_t hwnd);
// A memory DC with the bitmap selected, as CreateCompatibleDC and SelectObject
// make it; 0 for a bad bitmap or one selected elsewhere.
uint32_t create_bitmap_dc(uint32_t hbm);
// Releases a window DC or deletes a memory DC made by either of the above.
bool close_dc(uint32_t hdc);

// A bitmap owning `pixels`; 0 (last error set) when the handles are spent.
uint32_t bitmap_of_pixels(raster::Surface pixels, int bits_per_pixel = 32);
// Ends a bitmap for its owner, also while a DC has it selected (that DC keeps
// drawing on the pixels it has); false for a bad handle.
bool delete_bitmap(uint32_t hbm);
// A bitmap's bits per pixel as GetObjectA reports them; 0 for a bad handle.
int bitmap_bits(uint32_t hbm);
// The live pixels of a bitmap or of the surface a DC draws on; nullptr for a
// bad handle.
std::shared_ptr<raster::Surface> bitmap_surface(uint32_t hbm);
std::shared_ptr<raster::Surface> dc_surface(uint32_t hdc);
// A DC's resolution (GetDeviceCaps LOGPIXELSX): a printer's own, 96 for the
// others; 0 for a bad handle.
int dc_dpi(uint32_t hdc);

// A DC's coordinate transform: the painting entries map every point they are
// given with it (x' = x0 + x * scale_x, y' = y0 - y * scale_y with y_up, else
// y0 + y * scale_y, each rounded) and order the corners of rectangles again.
struct DcTransform {
  double scale_x = 1, scale_y = 1;
  double x0 = 0, y0 = 0;
  bool y_up = false;
  raster::Point map(double x, double y) const;
};
// Installs a transform, or the identity for nullopt; false for a bad DC.
bool set_dc_transform(uint32_t hdc, const std::optional<DcTransform>& t);
// The transform a DC has installed; nothing for none or a bad DC.
std::optional<DcTransform> dc_transform(uint32_t hdc);

// The text attributes of a DC: SetTextColor, SetBkColor, SetBkMode's OPAQUE
// and the pixel size of the selected font.
struct DcText {
  uint32_t text_colorref = 0x000000;
  uint32_t bk_colorref = 0xFFFFFF;
  bool opaque = true;
  int font_pixels = 13;
};
bool set_dc_text(uint32_t hdc, const DcText& text);
std::optional<DcText> dc_text(uint32_t hdc);

// Printer DCs. A printer DC draws on the page of its document being printed
// (between pages on one never printed); DeleteDC or close_dc ends it.
// StartDocA, EndDoc, StartPage, EndPage and AbortDoc of GDI32 reach the same
// document as these (each false, last error set, out of turn): start_doc
// begins with no pages, end_page keeps the page drawn, end_doc ends the page
// still open. A document holds at most kMaxPrinterPages pages.
inline constexpr int kMinPrinterDpi = 24, kMaxPrinterDpi = 600;
inline constexpr size_t kMaxPrinterPages = 500;
uint32_t create_printer_dc(int width_px, int height_px, int dpi);
bool printer_start_doc(uint32_t hdc);
bool printer_start_page(uint32_t hdc);
bool printer_end_page(uint32_t hdc);
bool printer_end_doc(uint32_t hdc);
bool printer_abort_doc(uint32_t hdc);
// What the DC's owner does after each of its documents ends, however it was
// ended (GDI32's EndDoc, printer_end_doc): the GUI layer's printer writes the
// pages to its file, so a document a control prints on the DC is the
// printer's too. Runs outside the GDI's lock; false for a DC no printer's.
bool set_printer_ended(uint32_t hdc, std::function<void()> ended);
// The pages ended in the printer DC's document (the last one after EndDoc).
std::optional<std::vector<raster::Surface>> printer_pages(uint32_t hdc);
// How many pages it has ended (0 for any other DC), without copying them.
size_t printer_page_count(uint32_t hdc);
// Writes those pages with their text as a PDF file (raster::write_pdf) where
// they are; false as write_pdf is, or for a DC that is not a printer's.
bool printer_write_pdf(uint32_t hdc, double width_pt, double height_pt, const std::string& path);
// The text each of those pages carries: the lines DrawTextA drew on it and
// those noted with printer_note_text, which code that draws glyphs into the
// page's pixels itself calls with the line's top-left in device pixels.
std::optional<std::vector<std::vector<raster::PageText>>> printer_page_texts(uint32_t hdc);
void printer_note_text(uint32_t hdc, int x, int top, int pixels, std::u32string_view text);  // nothing off a printer

}  // namespace cvn::windows
