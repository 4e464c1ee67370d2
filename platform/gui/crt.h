// CvpBaseCrt: a text window. Its client area shows the runtime's text screen
// (platform/screen/text_screen.h) in the fixed font, one cell FontWidth x
// FontHeight pixels, through one more screen backend (CrtBackend) that keeps
// what the model sent, forwards everything to the backend it replaced (so the
// terminal and headless views go on) and marks the text windows dirty; they
// paint from it on WM_PAINT.
//
// Init/Create/Configure take (oParent, oOwner, aPos, nRows, nCols, cTitle,
// lVisible); 25 x 80 when NIL. Members: MouseMode (1: the library converts
// pointer positions to {row, col}), FontWidth (8), FontHeight (16), MaxRow
// (nRows - 1), title, FontName (""), TaskList (.T.). Create sizes the window to
// nRows x nCols cells inside the frame and gives the text screen that size.
// Pointer events carry pixels of the client area, y from the bottom.
#pragma once

#include <memory>
#include <span>

#include "platform/runtime/value.h"
#include "platform/screen/screen_backend.h"
#include "platform/windows/raster/surface.h"

namespace cvn::gui {

Value crt_class();  // the class object of CvpBaseCrt

// The backend the text windows paint from.
class CrtBackend final : public screen::HeadlessBackend {
 public:
  explicit CrtBackend(std::shared_ptr<screen::ScreenBackend> next) : next_(std::move(next)) {}
  void resize(int rows, int cols) override;
  void draw(int row, int col, std::span<const screen::Cell> cells) override;
  bool scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) override;
  void cursor(int row, int col, int shape, bool visible) override;
  void blink_mode(bool blink) override;
  void present() override;
  void bell() override;
  void screen_in_use() override;
  const std::shared_ptr<screen::ScreenBackend>& next() const { return next_; }

 private:
  std::shared_ptr<screen::ScreenBackend> next_;
};

// Renders rows top..bottom (inclusive) of what `from` holds into `to`, cells of
// cell_w x cell_h pixels from the top-left, with the cursor.
void render_text_screen(const screen::HeadlessBackend& from, windows::raster::Surface& to, int cell_w, int cell_h);

}  // namespace cvn::gui
