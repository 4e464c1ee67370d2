// The classic look the runtime's parts share: the frame and title bar of a
// form, its client rectangle inside them, colour numbers as pixels, and the
// face a part is filled with.
#pragma once

#include <cstdint>

#include "platform/gui/window.h"

namespace cvn::gui {

// A form's frame: a raised edge and face two pixels wide on every side, and a
// title bar above the client area.
inline constexpr int kFrameWidth = 4;
inline constexpr int kCaptionHeight = 18;
// The close button at the right end of the title bar (its device rectangle in
// the frame window for a form of `width`).
raster::Rect close_button_rect(int width);

// The client rectangle of a part in its own device pixels: inside the frame
// for a form, the whole part otherwise (never negative).
raster::Rect client_rect_of(const PartState& s);
// The outer size of a form whose client area is `client`.
raster::Point form_size_for_client(raster::Point client);

// Draws a form's frame, title bar (active when its window is the foreground
// one), title (the part's `title` member) and close button.
void paint_frame(const PartState& s, raster::Surface& surface);

// A runtime colour number as a pixel, by the one colour table (windows/colors.h:
// 0..15 the text palette, negative system colours, RGB numbers); `fallback`
// for a number it does not know.
uint32_t colour_pixel(int64_t colour, uint32_t fallback);
uint32_t palette_pixel(int index);  // 0..15, as the text screen's attribute nibbles
// The part's background: SetColorBG's colour, else the button face.
uint32_t face_pixel(const PartState& s);
// The part's foreground: SetColorFG's colour, else the window text colour.
uint32_t text_pixel(const PartState& s);

}  // namespace cvn::gui
