// The headless backend: a copy of the screen kept from the model's changes.
#include "platform/screen/screen_backend.h"

#include <algorithm>

namespace cvn::screen {

// Keeps an in-memory grid of cells in step with the changes sent to it, and counts presents and
// bells so that a run can be checked without a terminal. A resize discards the old contents and
// fills the grid with default cells; draw and scroll then bring it up to date. Every method takes
// the same mutex, so one thread may read while another draws.
void HeadlessBackend::resize(int rows, int cols) {
  std::lock_guard lock(mutex_);
  rows_ = rows > 0 ? rows : 0;
  cols_ = cols > 0 ? cols : 0;
  cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), Cell{});
}

void HeadlessBackend::draw(int row, int col, std::span<const Cell> cells) {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= rows_) return;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Clipped cell by cell: with col -2 and five cells, the last three land in columns 0 to 2.
    int c = col + static_cast<int>(i);
    if (c >= 0 && c < cols_) cells_[static_cast<size_t>(row) * cols_ + c] = cells[i];
  }
}

bool HeadlessBackend::scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) {
  std::lock_guard lock(mutex_);
  // Refused before any cell changes, so the caller can still send the moved rows through draw().
  if (top < 0 || left < 0 || bottom >= rows_ || right >= cols_ || top > bottom || left > right) return false;
  scroll_cells(cells_, cols_, top, left, bottom, right, rows, Cell{' ', attr});
  return true;
}

// Does not check the rectangle, which must lie inside the grid. Zero rows changes nothing; a count
// of the height or more only blanks.
void scroll_cells(std::vector<Cell>& cells, int cols, int top, int left, int bottom, int right, int rows, Cell blank) {
  const int h = bottom - top + 1, w = right - left + 1;
  auto row_at = [&](int y) { return cells.begin() + static_cast<ptrdiff_t>(y) * cols + left; };
  if (rows > 0) {
    // Runs top down so that no row is overwritten before it is copied: for rows 0 to 4 moved up by
    // 2, rows 2, 3, 4 go to 0, 1, 2, and 3 and 4 are blanked.
    for (int y = top; y + rows <= bottom; ++y) std::copy_n(row_at(y + rows), w, row_at(y));
    for (int y = std::max(top, bottom - rows + 1); y <= bottom; ++y) std::fill_n(row_at(y), w, blank);
  } else if (rows < 0) {
    // Moving down runs bottom up for the same reason.
    for (int y = bottom; y + rows >= top; --y) std::copy_n(row_at(y + rows), w, row_at(y));
    for (int y = top; y <= std::min(bottom, top - rows - 1); ++y) std::fill_n(row_at(y), w, blank);
  }
  (void)h;
}

void HeadlessBackend::cursor(int row, int col, int shape, bool visible) {
  std::lock_guard lock(mutex_);
  row_ = row;
  col_ = col;
  shape_ = shape;
  visible_ = visible;
}

void HeadlessBackend::blink_mode(bool blink) {
  std::lock_guard lock(mutex_);
  blink_ = blink;
}

void HeadlessBackend::present() {
  std::lock_guard lock(mutex_);
  ++presents_;
}

void HeadlessBackend::bell() {
  std::lock_guard lock(mutex_);
  ++bells_;
}

int HeadlessBackend::rows() const { std::lock_guard lock(mutex_); return rows_; }
int HeadlessBackend::cols() const { std::lock_guard lock(mutex_); return cols_; }

// Returns a copy, which stays valid after the lock is released.
Cell HeadlessBackend::cell(int row, int col) const {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
  return cells_[static_cast<size_t>(row) * cols_ + col];
}

int HeadlessBackend::cursor_row() const { std::lock_guard lock(mutex_); return row_; }
int HeadlessBackend::cursor_col() const { std::lock_guard lock(mutex_); return col_; }
int HeadlessBackend::cursor_shape() const { std::lock_guard lock(mutex_); return shape_; }
bool HeadlessBackend::cursor_visible() const { std::lock_guard lock(mutex_); return visible_; }
bool HeadlessBackend::blinking() const { std::lock_guard lock(mutex_); return blink_; }
long HeadlessBackend::presents() const { std::lock_guard lock(mutex_); return presents_; }
long HeadlessBackend::bells() const { std::lock_guard lock(mutex_); return bells_; }

}  // namespace cvn::screen
