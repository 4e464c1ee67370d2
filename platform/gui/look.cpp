// The classic look of forms and part faces.
#include "platform/gui/look.h"

#include <algorithm>
#include <string>

#include "platform/gui/names.h"
#include "platform/runtime/text_palette.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/colors.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"

namespace cvn::gui {

namespace {

// Turns a part's state into rectangles and pixels. A form's geometry follows from its outer size
// and two shared metrics, and paint_frame draws the close button in the rectangle that
// close_button_rect answers, so the picture and the answer agree. Colours come either from the
// system table by index or from runtime colour numbers, which fall back to a system colour when
// unknown. No state is kept here between calls.
constexpr int kCloseWidth = 16, kCloseHeight = 14;
constexpr int kCaptionFontPixels = 12;

uint32_t sys_pixel(int index) { return raster::pixel_of(windows::sys_colors()[static_cast<size_t>(index)]); }

// COLOR_ACTIVECAPTION, COLOR_INACTIVECAPTION, COLOR_CAPTIONTEXT, COLOR_INACTIVECAPTIONTEXT.
constexpr int kActiveCaption = 2, kInactiveCaption = 3, kCaptionText = 9, kInactiveCaptionText = 19;

// Each byte gives one character, so the reserve is exact. The loop variable is unsigned so that
// bytes from 0x80 up do not turn negative before the lookup.
std::u32string ansi_text(const std::string& bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.push_back(windows::to_utf16(windows::CodePage::Ansi1252, b));
  return out;
}

}  // namespace

// For a width of 200 the result is {178, 6, 194, 20}. Nothing is clamped: below a width of 22 the
// left edge is negative.
raster::Rect close_button_rect(int width) {
  const int top = kFrameWidth + (kCaptionHeight - kCloseHeight) / 2;
  const int right = width - kFrameWidth - 2;
  return {right - kCloseWidth, top, right, top + kCloseHeight};
}

// A 200 x 100 form gives {4, 22, 196, 96}. The clamps keep a tiny form's rectangle empty rather
// than inverted: 3 x 3 gives {3, 3, 3, 3}.
raster::Rect client_rect_of(const PartState& s) {
  const int w = std::max(0, s.size.x), h = std::max(0, s.size.y);
  if (!s.kind || !s.kind->form) return {0, 0, w, h};
  const int left = std::min(kFrameWidth, w), top = std::min(kFrameWidth + kCaptionHeight, h);
  return {left, top, std::max(left, w - kFrameWidth), std::max(top, h - kFrameWidth)};
}

// The inverse of client_rect_of for forms: a client of 192 x 74 gives 200 x 100.
raster::Point form_size_for_client(raster::Point client) {
  return {client.x + 2 * kFrameWidth, client.y + 2 * kFrameWidth + kCaptionHeight};
}

void paint_frame(const PartState& s, raster::Surface& surface) {
  const raster::Rect all = surface.bounds();
  const raster::SysColors& colours = windows::sys_colors();
  raster::fill_rect(surface, all, sys_pixel(raster::sys::btn_face));
  raster::draw_edge(surface, all, raster::edge::raised_outer | raster::edge::raised_inner,
                    raster::edge::left | raster::edge::top | raster::edge::right | raster::edge::bottom, colours);
  const bool active = s.hwnd && windows::foreground_window() == s.hwnd;
  // The bar ends at 21 while the client area starts at 22, which leaves a row of face colour
  // between them.
  const raster::Rect bar{kFrameWidth, kFrameWidth, all.right - kFrameWidth, kFrameWidth + kCaptionHeight - 1};
  raster::fill_rect(surface, bar, sys_pixel(active ? kActiveCaption : kInactiveCaption));
  const raster::Rect close = close_button_rect(all.width());
  if (auto font = raster::Font::at(kCaptionFontPixels)) {
    // A part without an object, or with a title that is not a string, keeps an empty bar.
    Value title = s.object ? slot(s.self(), msg::title) : Value();
    if (title.is_str()) {
      // The clip stops two pixels before the close button, so a long title is cut there.
      const raster::Rect clip{bar.left + 2, bar.top, close.left - 2, bar.bottom};
      const int top = bar.top + (bar.height() - font->height()) / 2;
      font->draw(surface, bar.left + 3, top, ansi_text(title.as_str()),
                 sys_pixel(active ? kCaptionText : kInactiveCaptionText), clip);
    }
  }
  // The close button: a raised box with a cross.
  raster::fill_rect(surface, close, sys_pixel(raster::sys::btn_face));
  raster::draw_edge(surface, close, raster::edge::raised_outer | raster::edge::raised_inner,
                    raster::edge::left | raster::edge::top | raster::edge::right | raster::edge::bottom, colours);
  const uint32_t ink = sys_pixel(raster::sys::btn_text);
  const int cx = close.left + 4, cy = close.top + 3, n = 7;
  for (int d = 0; d < 2; ++d) {  // two pixels thick
    raster::draw_line(surface, {cx + d, cy}, {cx + d + n, cy + n}, ink);
    raster::draw_line(surface, {cx + d + n - 1, cy}, {cx + d - 1, cy + n}, ink);
  }
}

// The mask keeps the index within 0..15: 17 reads entry 1.
uint32_t palette_pixel(int index) { return kTextPalette[static_cast<size_t>(index & 15)]; }

uint32_t colour_pixel(int64_t colour, uint32_t fallback) {
  const std::optional<uint32_t> c = windows::colorref_of_color_number(colour);
  return c ? raster::pixel_of(*c) : fallback;
}

// An unset background and a number the colour table does not know both end at the button face.
uint32_t face_pixel(const PartState& s) {
  const uint32_t face = sys_pixel(raster::sys::btn_face);
  return s.bg ? colour_pixel(*s.bg, face) : face;
}

uint32_t text_pixel(const PartState& s) {
  const uint32_t ink = sys_pixel(raster::sys::window_text);
  return s.fg ? colour_pixel(*s.fg, ink) : ink;
}

}  // namespace cvn::gui
