// What shows the text screen: the backend interface the model reports its changes
// to, and the headless backend (tests, CI, runs without a terminal).
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace cvn::screen {

// One cell of the screen: an OEM byte and its attribute (colors.h).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The model calls these under its lock, so one backend sees one ordered stream;
// a backend must not call back into the model. Between two present() calls it gets
// only what changed since the last present().
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // The screen has a new size (also the first call a new backend gets); every
  // cell follows through draw().
  virtual void resize(int rows, int cols) = 0;
  // A run of changed cells on one row, starting at `col`.
  virtual void draw(int row, int col, std::span<const Cell> cells) = 0;
  // The cells of rows top..bottom, columns left..right move up by `rows` (down
  // when negative, 0 < |rows| <= bottom - top), the rows left behind becoming
  // blanks in `attr`. A backend that can move what it shows answers true; one
  // that answers false gets the moved rows through draw() instead.
  virtual bool scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) {
    (void)top, (void)left, (void)bottom, (void)right, (void)rows, (void)attr;
    return false;
  }
  // The cursor moved or changed. `col` may equal the column count: the cursor
  // then waits past the right edge for the next character.
  virtual void cursor(int row, int col, int shape, bool visible) = 0;
  // Whether attribute bit 7 blinks (true) or brightens the background.
  virtual void blink_mode(bool blink) { (void)blink; }
  // The end of one batch of changes: a terminal refreshes here.
  virtual void present() {}
  virtual void bell() {}
  // The program has drawn on the screen, not only written console output; called
  // once, before the changes that follow (at once for a new backend of a screen
  // already in use). A terminal comes up full-screen here.
  virtual void screen_in_use() {}
};

// Moves the cells of a rectangle of a row-major grid `cols` wide up by `rows`
// (down when negative), filling the rows left behind with `blank`.
void scroll_cells(std::vector<Cell>& cells, int cols, int top, int left, int bottom, int right, int rows, Cell blank);

// Keeps what it was sent: the screen as a terminal would show it.
class HeadlessBackend : public ScreenBackend {
 public:
  void resize(int rows, int cols) override;
  void draw(int row, int col, std::span<const Cell> cells) override;
  bool scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) override;
  void cursor(int row, int col, int shape, bool visible) override;
  void blink_mode(bool blink) override;
  void present() override;
  void bell() override;

  int rows() const;
  int cols() const;
  Cell cell(int row, int col) const;  // a default cell outside
  int cursor_row() const;
  int cursor_col() const;
  int cursor_shape() const;
  bool cursor_visible() const;
  bool blinking() const;
  long presents() const;
  long bells() const;

 private:
  mutable std::mutex mutex_;
  int rows_ = 0, cols_ = 0;
  std::vector<Cell> cells_;
  int row_ = 0, col_ = 0, shape_ = 1;
  bool visible_ = true, blink_ = true;
  long presents_ = 0, bells_ = 0;
};

}  // namespace cvn::screen
