// The text screen of the process: a grid of cells (byte + attribute), the cursor,
// DispBegin/DispEnd batching, console-style output (write_tty) and the backend
// that shows it. One model per process, safe to write from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/colors.h"
#include "platform/screen/screen_backend.h"

namespace cvn::screen {

inline constexpr int kDefaultRows = 25;
inline constexpr int kDefaultCols = 80;
inline constexpr int kMaxRows = 512;
inline constexpr int kMaxCols = 1024;

namespace cursor_shape {
inline constexpr int none = 0;
inline constexpr int underline = 1;
inline constexpr int block = 2;
}  // namespace cursor_shape

// Box frames in OEM box-drawing bytes (the same in code pages 437 and 850), in
// DispBox order: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left.
inline constexpr std::string_view kFrameSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kFrameDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// Inclusive screen coordinates; may reach outside the screen (they are clipped).
struct Rect {
  int top = 0, left = 0, bottom = 0, right = 0;
};

class TextScreen {
 public:
  using Lock = std::unique_lock<std::recursive_mutex>;

  TextScreen();
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // Holds the screen for a sequence of calls that must not interleave with another
  // thread's (save, draw, restore). Every member also locks by itself.
  Lock lock() const { return Lock(mutex_); }

  int rows() const;
  int cols() const;
  int max_row() const { return rows() - 1; }
  int max_col() const { return cols() - 1; }
  // A new size, 1..kMaxRows x 1..kMaxCols, keeping what fits; false (and no change)
  // otherwise. The cursor stays where it can.
  bool resize(int rows, int cols);

  Cell cell(int row, int col) const;  // a blank W/N cell outside the screen
  void put(int row, int col, Cell c);  // cut outside the screen
  // Bytes from (row, col), every byte a glyph, cut at the edges; answers the
  // column after the last byte, clipped to 0..cols().
  int write(int row, int col, std::string_view bytes, uint8_t attr);
  void fill(const Rect& r, Cell c);
  // Scroll(): positive `rows` moves the contents up, negative down; positive
  // `cols` left, negative right. Vacated cells become blanks in `attr`; 0 and 0
  // (or a shift as large as the region) clears the region.
  void scroll(const Rect& r, int rows, int cols, uint8_t attr);
  // The whole screen blank in the standard colour, the cursor at 0, 0.
  void clear();
  // A box of 8 frame bytes and an optional ninth filling the inside. A shorter
  // frame repeats its last byte; an empty one draws the single frame. The cursor
  // goes inside the top-left corner.
  void box(const Rect& r, std::string_view frame, uint8_t attr);
  // SaveScreen: byte + attribute pairs of the rectangle clipped to the screen,
  // row by row. restore() clips the same way, so a pair of calls with the same
  // rectangle always round-trips; a short string restores what it covers.
  std::string save(const Rect& r) const;
  void restore(const Rect& r, std::string_view saved);

  // The cursor: row 0..max_row(), column 0..cols() (cols() waits past the edge).
  int row() const;
  int col() const;
  void set_pos(int row, int col);  // clamped into that range
  int cursor_shape() const;        // setting 16
  bool cursor_visible() const;     // shown at all (independent of the shape)
  void set_cursor_visible(bool visible);
  bool blink() const;
  bool set_blink(bool blink);  // answers the previous mode

  // DispOut: bytes at the cursor, the cursor following them (no wrapping).
  void out(std::string_view bytes, uint8_t attr);
  // Console output at the cursor: wraps at the right edge and scrolls at the
  // bottom. CR goes to column 0, LF to column 0 of the next line (the runtime's
  // new line is LF alone), BS one column left (not erasing, not past column 0),
  // BEL rings the bell (counted, never a cell); every other byte is a glyph.
  void write_tty(std::string_view bytes);  // in the standard colour
  void write_tty(std::string_view bytes, uint8_t attr);
  long bells() const;

  // DispBegin/DispEnd: changes reach the backend once, at the outermost end.
  // Outside a batch every call is sent as it happens. An extra end is ignored.
  void begin_update();
  void end_update();
  int update_depth() const;

  // The backend; the new one gets the whole screen (at once outside a batch).
  // A null backend stands for a new headless one.
  std::shared_ptr<ScreenBackend> set_backend(std::shared_ptr<ScreenBackend> backend);
  std::shared_ptr<ScreenBackend> backend() const;

  // The screen as text: one line per row, trailing blanks trimmed, each ending "\n".
  std::string text() const;
  std::string row_text(int row) const;  // the bytes of one row, untrimmed

  // Back to the start: 25 x 80 blanks in W/N, cursor home and visible, no batch
  // open, blink on, bell count 0. The backend stays and is redrawn.
  void reset();

  // Setting 16 changed: the backend learns the new shape.
  void cursor_changed();

  // Whether the program has changed the screen other than by console output
  // (write_tty) or a new size since the start; a backend learns it once
  // (ScreenBackend::screen_in_use).
  bool in_use() const;

 private:
  struct Update;  // locks; sends the changes at its end unless a batch is open
  size_t at(int row, int col) const { return static_cast<size_t>(row) * static_cast<size_t>(cols_) + col; }
  void touch(int row) { dirty_[row] = 1; }
  void touch_all();
  int write_locked(int row, int col, std::string_view bytes, uint8_t attr);
  void fill_locked(const Rect& r, Cell c);
  void line_feed(uint8_t attr);
  void flush_locked();
  void after_change();  // flushes unless a batch is open

  mutable std::recursive_mutex mutex_;
  int rows_ = kDefaultRows, cols_ = kDefaultCols;
  std::vector<Cell> cells_;
  std::vector<Cell> shadow_;     // what the backend was last sent
  std::vector<uint8_t> dirty_;   // rows that may differ from the shadow
  bool redraw_ = true;           // the backend must get everything
  int row_ = 0, col_ = 0;
  bool visible_ = true;
  bool blink_ = true;
  bool in_use_ = false, told_in_use_ = false;
  int depth_ = 0;
  long bells_ = 0;
  std::shared_ptr<ScreenBackend> backend_;
  struct Sent {
    bool valid = false;
    int row = 0, col = 0, shape = 0;
    bool visible = false, blink = false;
  } sent_;
};

// The one screen of the process (created on first use, never destroyed).
TextScreen& text_screen();
std::string screen_text();  // text_screen().text(): what cvn --screen writes
void reset_screen();        // text_screen().reset()

// DispBegin .. DispEnd for C++ callers.
class DispBatch {
 public:
  DispBatch() { text_screen().begin_update(); }
  ~DispBatch() { text_screen().end_update(); }
  DispBatch(const DispBatch&) = delete;
  DispBatch& operator=(const DispBatch&) = delete;
};

// Where DevOut and DevPos go while setting 20 (device) is "PRINTER". The output
// channels install it; until then the screen gets them.
struct PrinterDevice {
  std::function<void(std::string_view bytes)> out;
  std::function<void(int row, int col)> pos;
};
PrinterDevice set_printer_device(PrinterDevice device);  // answers the previous one

// MaxRow MaxCol Row Col SetPos DevPos DevOut DispOut DispOutAt DispBox DispBegin
// DispEnd DispCount SaveScreen RestScreen Scroll SetCursor SetColor SetBlink
// SetMode (idempotent).
void register_screen_functions();

}  // namespace cvn::screen
