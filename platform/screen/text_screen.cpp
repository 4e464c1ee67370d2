// The text-screen model: cells, cursor, batching and the shadow buffer that keeps
// the backend's traffic down to the cells that changed.
#include "platform/screen/text_screen.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/runtime/settings.h"

namespace cvn::screen {

namespace {

// Coordinates far outside any screen are pulled in so that loops and sums stay small.
constexpr int kFar = 1 << 20;
// Stops sums such as left + 1 in box() from overflowing: a coordinate of 2147483647 becomes
// 1048576, which is still off any screen and is cut by the later clipping.
int near(int v) { return std::clamp(v, -kFar, kFar); }

constexpr Cell kBlank{' ', kDefaultAttr};

// Registers the observer once per process. shape_of keeps 0, 1 and 2, turns 3 and 4 into block and
// answers -1 for everything else, non-numbers included.
void install_cursor_setting() {
  static std::once_flag once;
  std::call_once(once, [] {
    observe_setting(set_id::cursor, [](int, const Value& old, bool) {
      auto shape_of = [](const Value& v) {
        const double d = v.is_num() ? v.as_num() : -1;
        return d == 0 || d == 1 || d == 2 ? static_cast<int>(d) : d == 3 || d == 4 ? cursor_shape::block : -1;
      };
      const Value now = get_setting(set_id::cursor);
      const int shape = shape_of(now);
      // The second test catches 3 and 4: they are accepted but must be stored as 2. It reads the
      // number only after shape >= 0 has shown that the value is numeric.
      if (shape < 0 || shape != now.as_num()) {
        // Setting it again calls this observer once more, with a good shape.
        const int back = shape >= 0 ? shape : shape_of(old);
        // With old value 1 and new value 7, 1 is stored again; if the old value is no shape
        // either, underline is. What is stored here is 0, 1 or 2, so the nested call goes straight
        // to cursor_changed() and the recursion ends.
        set_setting(set_id::cursor, Value::integer(back >= 0 ? back : cursor_shape::underline));
        return;
      }
      text_screen().cursor_changed();
    });
  });
}

}  // namespace

// Guard for a changing member: it locks on entry and flushes on exit, early returns included. The
// destructor body runs before the members are destroyed, so after_change() still holds the lock.
struct TextScreen::Update {
  // `use`: a change of the program's own, not console output or a new size.
  explicit Update(TextScreen& s, bool use = true) : screen(s), lock(s.mutex_) {
    if (use) s.in_use_ = true;
  }
  ~Update() { screen.after_change(); }
  TextScreen& screen;
  Lock lock;
};

TextScreen::TextScreen() {
  cells_.assign(static_cast<size_t>(rows_) * cols_, kBlank);
  shadow_ = cells_;
  dirty_.assign(rows_, 0);
  backend_ = std::make_shared<HeadlessBackend>();
  flush_locked();
}

int TextScreen::rows() const {
  Lock l(mutex_);
  return rows_;
}

int TextScreen::cols() const {
  Lock l(mutex_);
  return cols_;
}

bool TextScreen::resize(int rows, int cols) {
  if (rows < 1 || rows > kMaxRows || cols < 1 || cols > kMaxCols) return false;
  // A new size is not counted as use by the program, hence false. The range check above needs no
  // lock because it reads only the arguments and constants.
  Update u(*this, false);
  if (rows == rows_ && cols == cols_) return true;
  std::vector<Cell> next(static_cast<size_t>(rows) * cols, Cell{' ', color_attr()});
  // at() multiplies by cols_, so the old cells must be copied before rows_ and cols_ change. Going
  // from 25 x 80 to 30 x 60 keeps 25 rows of 60 cells.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) next[static_cast<size_t>(r) * cols + c] = cells_[at(r, c)];
  rows_ = rows;
  cols_ = cols;
  cells_ = std::move(next);
  // Only the length matters here: redraw_ makes the next flush send everything and copy cells_
  // into the shadow.
  shadow_.assign(cells_.size(), kBlank);
  dirty_.assign(rows_, 0);
  redraw_ = true;
  row_ = std::min(row_, rows_ - 1);
  col_ = std::min(col_, cols_);
  return true;
}

Cell TextScreen::cell(int row, int col) const {
  Lock l(mutex_);
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return kBlank;
  return cells_[at(row, col)];
}

void TextScreen::put(int row, int col, Cell c) {
  // Taken before the range check, so even a put outside the screen marks the screen as in use.
  Update u(*this);
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  cells_[at(row, col)] = c;
  touch(row);
}

int TextScreen::write(int row, int col, std::string_view bytes, uint8_t attr) {
  Update u(*this);
  return write_locked(row, col, bytes, attr);
}

// The caller holds the lock and flushes. The end is computed in 64 bits because the text may be
// longer than an int can count. Writing "HELLO" at column -3 gives end 2: "LO" lands in columns 0
// and 1, and the answer is 2. A row outside the screen draws nothing but gets the same answer.
int TextScreen::write_locked(int row, int col, std::string_view bytes, uint8_t attr) {
  col = near(col);
  const int64_t end = static_cast<int64_t>(col) + static_cast<int64_t>(bytes.size());
  if (row >= 0 && row < rows_ && col < cols_ && end > 0) {
    const int from = std::max(col, 0);
    const int to = static_cast<int>(std::min<int64_t>(end, cols_));
    for (int c = from; c < to; ++c) cells_[at(row, c)] = Cell{static_cast<uint8_t>(bytes[c - col]), attr};
    touch(row);
  }
  return static_cast<int>(std::clamp<int64_t>(end, 0, cols_));
}

void TextScreen::fill(const Rect& r, Cell c) {
  Update u(*this);
  fill_locked(r, c);
}

void TextScreen::fill_locked(const Rect& r, Cell c) {
  const int t = std::max(r.top, 0), b = std::min(r.bottom, rows_ - 1);
  const int l = std::max(r.left, 0), rt = std::min(r.right, cols_ - 1);
  for (int y = t; y <= b; ++y) {
    // An empty column range would hand std::fill a reversed pair of iterators. An empty row range
    // already skips the loop.
    if (l > rt) break;
    std::fill(cells_.begin() + at(y, l), cells_.begin() + at(y, rt) + 1, c);
    touch(y);
  }
}

void TextScreen::scroll(const Rect& r, int rows, int cols, uint8_t attr) {
  Update u(*this);
  const int t = std::max(r.top, 0), b = std::min(r.bottom, rows_ - 1);
  const int l = std::max(r.left, 0), rt = std::min(r.right, cols_ - 1);
  if (t > b || l > rt) return;
  const int h = b - t + 1, w = rt - l + 1;
  const Cell blank{' ', attr};
  // Widened so that the absolute value of the smallest int does not overflow. Past the next test
  // both shifts are smaller than the region, so the int sums below stay in range.
  const int64_t dv = rows, dh = cols;
  if ((dv == 0 && dh == 0) || std::llabs(dv) >= h || std::llabs(dh) >= w) {
    fill_locked(Rect{t, l, b, rt}, blank);
    return;
  }
  if (dh == 0) {
    // Whole rows move: the backend is asked to move what it shows as well, so
    // only the rows that come in need drawing.
    scroll_cells(cells_, cols_, t, l, b, rt, rows, blank);
    // While a full redraw is pending the backend's picture is out of date, so it is not asked to
    // move anything. The move is sent at once, even inside a batch, and the shadow moves with it
    // to keep matching what is shown.
    if (!redraw_ && backend_->scroll(t, l, b, rt, rows, attr)) {
      scroll_cells(shadow_, cols_, t, l, b, rt, rows, blank);
      // A row that was to be sent still is (columns outside the rectangle may
      // differ), and so is the row its cells moved to.
      std::vector<uint8_t> moved(dirty_.begin() + t, dirty_.begin() + b + 1);
      // The marks are read from a copy because touch() changes dirty_ during the loop. With rows =
      // 1, a mark on region row 3 also marks row 2, and row 3 keeps its own.
      for (int y = 0; y < h; ++y) {
        const int from = y + rows;
        if (from >= 0 && from < h && moved[from]) touch(t + y);
      }
    } else {
      for (int y = t; y <= b; ++y) touch(y);
    }
    return;
  }
  // Source and target overlap, so the cells are read from a copy. With cols = 2 and a width of 10,
  // column 0 takes column 2, and columns 8 and 9 become blank.
  std::vector<Cell> region(static_cast<size_t>(h) * w);
  for (int y = 0; y < h; ++y)
    std::copy_n(cells_.begin() + at(t + y, l), w, region.begin() + static_cast<size_t>(y) * w);
  for (int y = 0; y < h; ++y) {
    const int sy = y + rows;
    for (int x = 0; x < w; ++x) {
      const int sx = x + cols;
      cells_[at(t + y, l + x)] =
          sy >= 0 && sy < h && sx >= 0 && sx < w ? region[static_cast<size_t>(sy) * w + sx] : blank;
    }
    touch(t + y);
  }
}

void TextScreen::clear() {
  // Locked before Update so that the test and the clearing see the same state; the mutex is
  // recursive, so Update can lock it again.
  Lock l(mutex_);
  const Cell blank{' ', color_attr()};
  // Clearing a blank screen (a new application window at start-up) is no use of it.
  const bool change = row_ != 0 || col_ != 0 || std::any_of(cells_.begin(), cells_.end(), [&](const Cell& c) {
                        return !(c == blank);
                      });
  Update u(*this, change);
  std::fill(cells_.begin(), cells_.end(), blank);
  touch_all();
  row_ = col_ = 0;
}

void TextScreen::box(const Rect& box, std::string_view frame, uint8_t attr) {
  Update u(*this);
  const int top = near(box.top), left = near(box.left), bottom = near(box.bottom), right = near(box.right);
  if (top > bottom || left > right) return;
  std::string f(frame.empty() ? kFrameSingle : frame);
  // A frame of "*" becomes eight asterisks. Padding stops at 8, so a short frame never gains a
  // fill byte, and back() is valid because an empty frame has been replaced.
  if (f.size() < 8) f.append(8 - f.size(), f.back());
  auto piece = [&](int i) { return Cell{static_cast<uint8_t>(f[i]), attr}; };
  const int c0 = std::max(left + 1, 0), c1 = std::min(right - 1, cols_ - 1);
  // Draws one row of the box from frame indexes; a negative mid leaves the inside as it was. The
  // right piece is drawn last, so it wins in a box one column wide.
  auto edge = [&](int row, int lc, int mid, int rc) {
    if (row < 0 || row >= rows_) return;
    if (mid >= 0)
      for (int c = c0; c <= c1; ++c) cells_[at(row, c)] = piece(mid);
    if (left >= 0 && left < cols_) cells_[at(row, left)] = piece(lc);
    if (right >= 0 && right < cols_) cells_[at(row, right)] = piece(rc);
    touch(row);
  };
  // The frame runs clockwise from the top-left: 0 1 2 on top, 3 on the right, 4 5 6 along the
  // bottom from right to left, 7 on the left. Index 8 is the fill.
  edge(top, 0, 1, 2);
  const bool filled = f.size() > 8;
  for (int y = std::max(top + 1, 0); y <= std::min(bottom - 1, rows_ - 1); ++y)
    edge(y, 7, filled ? 8 : -1, 3);
  edge(bottom, 6, 5, 4);
  row_ = std::clamp(top + 1, 0, rows_ - 1);
  col_ = std::clamp(left + 1, 0, cols_);
}

// Two bytes per cell, so 2 rows by 3 columns give 12. No size is stored: restore() derives the row
// width from its own clipped rectangle, so both calls need the same rectangle and screen size.
std::string TextScreen::save(const Rect& r) const {
  Lock l(mutex_);
  const int t = std::max(r.top, 0), b = std::min(r.bottom, rows_ - 1);
  const int lc = std::max(r.left, 0), rc = std::min(r.right, cols_ - 1);
  std::string out;
  if (t > b || lc > rc) return out;
  out.reserve(static_cast<size_t>(b - t + 1) * (rc - lc + 1) * 2);
  for (int y = t; y <= b; ++y)
    for (int x = lc; x <= rc; ++x) {
      const Cell& c = cells_[at(y, x)];
      out += static_cast<char>(c.ch);
      out += static_cast<char>(c.attr);
    }
  return out;
}

void TextScreen::restore(const Rect& r, std::string_view saved) {
  Update u(*this);
  const int t = std::max(r.top, 0), b = std::min(r.bottom, rows_ - 1);
  const int lc = std::max(r.left, 0), rc = std::min(r.right, cols_ - 1);
  size_t i = 0;
  for (int y = t; y <= b && lc <= rc; ++y) {
    // Ends before marking a row that gets no data. A single byte left over at the end is ignored,
    // since a cell needs two.
    if (i + 2 > saved.size()) break;
    for (int x = lc; x <= rc && i + 2 <= saved.size(); ++x, i += 2)
      cells_[at(y, x)] = Cell{static_cast<uint8_t>(saved[i]), static_cast<uint8_t>(saved[i + 1])};
    touch(y);
  }
}

int TextScreen::row() const {
  Lock l(mutex_);
  return row_;
}

int TextScreen::col() const {
  Lock l(mutex_);
  return col_;
}

void TextScreen::set_pos(int row, int col) {
  Update u(*this);
  row_ = std::clamp(row, 0, rows_ - 1);
  col_ = std::clamp(col, 0, cols_);
}

// The clamp covers the moment when a value such as 7 is stored but the observer has not yet
// replaced it.
int TextScreen::cursor_shape() const { return std::clamp(setting_int(set_id::cursor), 0, 2); }

bool TextScreen::cursor_visible() const {
  Lock l(mutex_);
  return visible_;
}

void TextScreen::set_cursor_visible(bool visible) {
  Update u(*this);
  visible_ = visible;
}

bool TextScreen::blink() const {
  Lock l(mutex_);
  return blink_;
}

bool TextScreen::set_blink(bool blink) {
  Update u(*this);
  return std::exchange(blink_, blink);
}

void TextScreen::out(std::string_view bytes, uint8_t attr) {
  Update u(*this);
  // The answer lies in 0..cols_, so it is a valid cursor column. Once text reaches the right edge
  // the cursor waits at cols_, and further output draws nothing until it is moved.
  col_ = write_locked(row_, col_, bytes, attr);
}

void TextScreen::write_tty(std::string_view bytes) { write_tty(bytes, color_attr()); }

void TextScreen::write_tty(std::string_view bytes, uint8_t attr) {
  Update u(*this, false);
  for (char ch : bytes) {
    switch (ch) {
      case '\r': col_ = 0; break;
      case '\n': line_feed(attr); break;
      // From the waiting position past the edge this steps back onto the last column.
      case '\b': if (col_ > 0) --col_; break;
      case '\a':
        ++bells_;
        // Rings at once, even inside a batch; only cell and cursor changes wait for the flush.
        backend_->bell();
        break;
      default:
        // Wrapping waits for the next glyph. On 80 columns, 80 glyphs followed by a line feed
        // advance one row, not two.
        if (col_ >= cols_) line_feed(attr);
        cells_[at(row_, col_)] = Cell{static_cast<uint8_t>(ch), attr};
        touch(row_);
        ++col_;
    }
  }
}

long TextScreen::bells() const {
  Lock l(mutex_);
  return bells_;
}

// On the last row the contents move up and row_ stays. Every row is marked, but the flush compares
// with the shadow and sends only the cells that differ.
void TextScreen::line_feed(uint8_t attr) {
  col_ = 0;
  if (row_ < rows_ - 1) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + cols_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - cols_, cells_.end(), Cell{' ', attr});
  touch_all();
}

void TextScreen::begin_update() {
  Lock l(mutex_);
  ++depth_;
}

void TextScreen::end_update() {
  Lock l(mutex_);
  // Keeps the depth from going negative, also when reset() has closed a batch whose end comes
  // later.
  if (depth_ == 0) return;
  if (--depth_ == 0) flush_locked();
}

int TextScreen::update_depth() const {
  Lock l(mutex_);
  return depth_;
}

std::shared_ptr<ScreenBackend> TextScreen::set_backend(std::shared_ptr<ScreenBackend> backend) {
  Update u(*this, false);
  if (!backend) backend = std::make_shared<HeadlessBackend>();
  // After the swap the parameter holds the old backend, which is returned to the caller. Update
  // flushes on the way out, so outside a batch the new backend is drawn before the caller
  // continues.
  std::swap(backend_, backend);
  redraw_ = true;
  sent_.valid = false;
  // Makes the next flush tell the new backend too if the screen is already in use.
  told_in_use_ = false;
  return backend;
}

std::shared_ptr<ScreenBackend> TextScreen::backend() const {
  Lock l(mutex_);
  return backend_;
}

std::string TextScreen::row_text(int row) const {
  Lock l(mutex_);
  std::string t;
  if (row < 0 || row >= rows_) return t;
  t.reserve(cols_);
  for (int c = 0; c < cols_; ++c) t += static_cast<char>(cells_[at(row, c)].ch);
  return t;
}

std::string TextScreen::text() const {
  Lock l(mutex_);
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = row_text(r);
    line.erase(line.find_last_not_of(' ') + 1);  // npos + 1 == 0 clears a blank row
    out += line;
    out += '\n';
  }
  return out;
}

void TextScreen::reset() {
  Lock l(mutex_);
  rows_ = kDefaultRows;
  cols_ = kDefaultCols;
  cells_.assign(static_cast<size_t>(rows_) * cols_, kBlank);
  shadow_ = cells_;
  dirty_.assign(rows_, 0);
  redraw_ = true;
  sent_.valid = false;
  row_ = col_ = 0;
  visible_ = blink_ = true;
  depth_ = 0;
  bells_ = 0;
  in_use_ = told_in_use_ = false;
  // Called directly rather than through Update, which would set in_use_ again. depth_ is already
  // 0, so no batch holds it back.
  flush_locked();
}

// The empty body is enough: the flush at the end of Update reads the setting and sends the cursor
// if its shape differs from the last one sent.
void TextScreen::cursor_changed() { Update u(*this); }

void TextScreen::touch_all() { std::fill(dirty_.begin(), dirty_.end(), 1); }

void TextScreen::after_change() {
  if (depth_ == 0) flush_locked();
}

bool TextScreen::in_use() const {
  Lock l(mutex_);
  return in_use_;
}

// Brings the backend up to date; the caller holds the lock. In order: the in-use notice, cells,
// cursor, blink mode, then present() if anything was sent.
void TextScreen::flush_locked() {
  if (in_use_ && !told_in_use_) {
    told_in_use_ = true;
    backend_->screen_in_use();
  }
  bool sent = false;
  if (redraw_) {
    // The backend must know the size before it gets rows of that width.
    backend_->resize(rows_, cols_);
    for (int r = 0; r < rows_; ++r) backend_->draw(r, 0, std::span<const Cell>(&cells_[at(r, 0)], cols_));
    shadow_ = cells_;
    std::fill(dirty_.begin(), dirty_.end(), 0);
    redraw_ = false;
    sent_.valid = false;
    sent = true;
  } else {
    for (int r = 0; r < rows_; ++r) {
      if (!dirty_[r]) continue;
      dirty_[r] = 0;
      const size_t base = at(r, 0);
      int c = 0;
      // Sends each run of differing cells separately. If the shadow row is "ABCDEF" and the new
      // one "ABxDEy", columns 2 and 5 go out as two draws of one cell. A marked row with no
      // difference sends nothing.
      while (c < cols_) {
        if (cells_[base + c] == shadow_[base + c]) { ++c; continue; }
        const int start = c;
        while (c < cols_ && !(cells_[base + c] == shadow_[base + c])) ++c;
        std::copy(cells_.begin() + base + start, cells_.begin() + base + c, shadow_.begin() + base + start);
        backend_->draw(r, start, std::span<const Cell>(&cells_[base + start], c - start));
        sent = true;
      }
    }
  }
  const int shape = cursor_shape();
  // An invalid sent_, as after a redraw or a new backend, forces the cursor out even if nothing
  // about it changed.
  if (!sent_.valid || sent_.row != row_ || sent_.col != col_ || sent_.shape != shape || sent_.visible != visible_) {
    backend_->cursor(row_, col_, shape, visible_);
    sent = true;
  }
  if (!sent_.valid || sent_.blink != blink_) {
    backend_->blink_mode(blink_);
    sent = true;
  }
  sent_ = Sent{true, row_, col_, shape, visible_, blink_};
  if (sent) backend_->present();
}

TextScreen& text_screen() {
  // The static initialiser runs once, even with several threads calling. The cursor observer
  // itself calls text_screen(), so it must not fire before this initialiser has finished.
  static TextScreen* screen = [] {
    auto* s = new TextScreen;  // never destroyed: a timer thread may still write at exit
    install_color_setting();
    install_cursor_setting();
    return s;
  }();
  return *screen;
}

std::string screen_text() { return text_screen().text(); }

void reset_screen() { text_screen().reset(); }

}  // namespace cvn::screen
