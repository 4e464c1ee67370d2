// The terminal backend over ncursesw: cells drawn as their Unicode glyphs in the
// terminal's colours, the keyboard read as raw bytes through the key decoder, and
// the terminal put back on every way out, also from a signal handler.
#include "platform/screen/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text_palette.h"
#include "platform/screen/app_window.h"
#include "platform/screen/channels.h"
#include "platform/screen/codepage.h"
#include "platform/screen/console.h"
#include "platform/screen/events.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"

// Last: curses defines names (OK, ERR, COLORS) that nothing above may see.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace cvn::screen {

namespace {

// ---- what a signal handler needs: plain data only --------------------------

// The bytes that leave the full screen (alternate screen off, cursor and mouse
// back, attributes reset), made when the screen comes up.
char g_restore[512];
size_t g_restore_len = 0;
struct termios g_saved_termios;
volatile sig_atomic_t g_shown = 0;      // the terminal is in program mode
volatile sig_atomic_t g_interrupt = 0;  // Ctrl+C not yet handled
volatile sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};  // written by handlers, so a wait sees them at once

// Async-signal-safe: write() and tcsetattr() only.
void restore_from_handler() {
  if (!g_shown) return;
  g_shown = 0;
  size_t done = 0;
  while (done < g_restore_len) {
    ssize_t n = ::write(STDOUT_FILENO, g_restore + done, g_restore_len - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<size_t>(n);
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

void wake() {
  if (g_wake[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);
  }
}

// Ending signals: the terminal back first, then the signal's own effect.
void on_fatal(int sig) {
  const int saved = errno;
  restore_from_handler();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

// Ctrl+C: the program ends like Quit at its next look at the keyboard; a second
// Ctrl+C before that (a program that never reads keys) ends it at once.
void on_interrupt(int sig) {
  const int saved = errno;
  if (g_interrupt) {
    on_fatal(sig);
  } else {
    g_interrupt = 1;
    wake();
  }
  errno = saved;
}

void on_resize(int) {
  const int saved = errno;
  g_resized = 1;
  wake();
  errno = saved;
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SavedHandlers {
  struct sigaction fatal[std::size(kFatalSignals)];
  struct sigaction interrupt, resize;
};

void install_handlers(SavedHandlers& saved) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_NODEFER | SA_RESETHAND;
  sa.sa_handler = on_fatal;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &sa, &saved.fatal[i]);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_interrupt;
  ::sigaction(SIGINT, &sa, &saved.interrupt);
  sa.sa_handler = on_resize;
  ::sigaction(SIGWINCH, &sa, &saved.resize);
}

void remove_handlers(const SavedHandlers& saved) {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &saved.fatal[i], nullptr);
  ::sigaction(SIGINT, &saved.interrupt, nullptr);
  ::sigaction(SIGWINCH, &saved.resize, nullptr);
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string, or nullptr when the terminal has none.
const char* cap(const char* name) {
  char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

bool terminfo_usable(std::string& error);  // at the end of the file, after term.h

// ---- colours ----------------------------------------------------------------

enum class Colours : uint8_t { mono, c8, c16, c256, direct };

// The 16 colours of the attribute byte in the terminal's numbering: curses order
// (red is 1, blue 4) for 8 and 16 colours; the 256-colour cube and grey ramp, and
// RGB of the one text palette.
constexpr int kCursesOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kCube[16] = {16, 19, 34, 37, 124, 127, 130, 145, 240, 63, 83, 87, 203, 207, 227, 231};

int terminal_colour(Colours mode, int c) {
  switch (mode) {
    case Colours::c8: return kCursesOrder[c & 7];
    case Colours::c16: return kCursesOrder[c & 7] + (c & 8);
    case Colours::c256: return kCube[c];
    case Colours::direct: return static_cast<int>(kTextPalette[static_cast<size_t>(c)]);
    case Colours::mono: return 0;
  }
  return 0;
}

// A glyph the terminal can show in a locale that is not UTF-8.
wchar_t plain_glyph(uint8_t b, CodePage cp) {
  const char32_t u = to_unicode(b, cp);
  if (u >= 0x20 && u < 0x7F) return static_cast<wchar_t>(u);
  if (u >= 0x2500 && u <= 0x257F) {
    if (u == 0x2500 || u == 0x2550) return L'-';
    if (u == 0x2502 || u == 0x2551) return L'|';
    return L'+';
  }
  if (u >= 0x2580 && u <= 0x259F) return L'#';
  return L'?';
}

// ---- the backend --------------------------------------------------------------

class Terminal final : public ScreenBackend, public KeySource {
 public:
  explicit Terminal(TerminalOptions o) : options_(o) {}

  // ScreenBackend: called under the model's lock.
  void resize(int rows, int cols) override {
    std::lock_guard lock(mutex_);
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    cells_.assign(static_cast<size_t>(rows_) * cols_, Cell{});
    dirty_.assign(static_cast<size_t>(rows_), 1);
    if (shown_) {
      ::werase(stdscr);
      layout();
    }
  }
  void draw(int row, int col, std::span<const Cell> cells) override {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= rows_) return;
    const int from = std::max(col, 0);
    const int to = std::min(cols_, col + static_cast<int>(cells.size()));
    for (int c = from; c < to; ++c) cells_[at(row, c)] = cells[c - col];
    if (from < to) dirty_[static_cast<size_t>(row)] = 1;
  }
  // Moves the kept cells; the terminal gets the rows at the next refresh, once
  // however many moves and draws came between.
  bool scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) override {
    std::lock_guard lock(mutex_);
    if (top < 0 || left < 0 || bottom >= rows_ || right >= cols_ || top > bottom || left > right) return false;
    scroll_cells(cells_, cols_, top, left, bottom, right, rows, Cell{' ', attr});
    std::fill(dirty_.begin() + top, dirty_.begin() + bottom + 1, 1);
    return true;
  }
  void cursor(int row, int col, int shape, bool visible) override {
    std::lock_guard lock(mutex_);
    crow_ = row, ccol_ = col, cshape_ = shape, cvisible_ = visible;
  }
  void blink_mode(bool blink) override {
    std::lock_guard lock(mutex_);
    if (blink == blink_) return;
    blink_ = blink;
    if (shown_) paint_all();
  }
  // Batches that come close together reach the terminal as one refresh: at most
  // one a frame while the program draws, and the last one a frame later at the
  // latest (by the flusher), or at once when the program turns to the keyboard.
  void present() override {
    std::lock_guard lock(mutex_);
    if (!shown_) return;
    if (g_resized) follow_terminal();
    if (now_ms() - last_refresh_ >= kFrameMs) {
      refresh();
      return;
    }
    pending_ = true;
    flush_due_.notify_one();
  }
  void bell() override {
    std::lock_guard lock(mutex_);
    ring();
  }
  void screen_in_use() override {
    std::lock_guard lock(mutex_);
    come_up();
  }

  // KeySource: one reader at a time, never under the model's lock, and outside the
  // runtime's lock, which the parts that touch the runtime take back.
  std::optional<Key> read_key(int timeout_ms, bool& closed) override {
    {
      std::lock_guard lock(mutex_);
      come_up();
    }
    const int64_t end = now_ms() + std::max(timeout_ms, 0);
    for (;;) {
      if (g_interrupt) {
        g_interrupt = 0;
        RuntimeThread runtime;  // a key source waits outside the runtime
        // A program that turned setting 12 off gets Ctrl+C as its key code 3.
        if (!setting_on(set_id::cancel)) return Key(3, 3);
        set_error_level(130);
        quit();
      }
      if (g_resized) resized();
      sync_mouse();
      if (std::optional<TermInput> in = decoder_.next(now_ms())) {
        if (!in->is_mouse) return in->key;
        post_mouse(in->mouse);
        continue;
      }
      if (eof_) {
        closed = true;
        return std::nullopt;
      }
      int64_t wait = end - now_ms();
      if (std::optional<int64_t> d = decoder_.deadline()) wait = std::min(wait, std::max<int64_t>(*d - now_ms(), 0));
      if (wait < 0) return std::nullopt;
      if (wait > 0) {
        // The program waits for the person: what it drew must be on the screen.
        std::lock_guard lock(mutex_);
        if (pending_ && shown_) refresh();
      }
      // What is pending in the decoder waits for the next call once this one's time is up.
      if (!fill(static_cast<int>(wait)) && now_ms() >= end) return std::nullopt;
    }
  }

  void end() {
    {
      std::lock_guard lock(mutex_);
      if (ended_) return;
      ended_ = true;
    }
    flush_due_.notify_one();
    if (flusher_.joinable()) flusher_.join();
    std::lock_guard lock(mutex_);
    if (!shown_) return;
    shown_ = false;
    mouse_reporting(false);
    if (const char* se = cap("Se")) ::putp(se);
    ::curs_set(1);
    ::endwin();
    std::fflush(stdout);
    ::delscreen(screen_);
    screen_ = nullptr;
    g_shown = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    remove_handlers(handlers_);
    set_sound_player(std::move(old_player_));
    set_line_mode(true);
  }

  bool shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  size_t at(int row, int col) const { return static_cast<size_t>(row) * cols_ + col; }

  // Enters program mode: once, and never again after end().
  void come_up() {
    if (shown_ || ended_ || failed_) return;
    std::fflush(stdout);
    std::fflush(stderr);
    screen_ = ::newterm(nullptr, stdout, stdin);
    if (!screen_) {
      failed_ = true;
      return;
    }
    ::set_term(screen_);
    // Keys come one by one and unechoed, and every Ctrl letter is a key (Ctrl+S,
    // Ctrl+Q, Ctrl+Z and Ctrl+\ too) but Ctrl+C, which stays a signal so that a busy
    // program can be stopped.
    ::raw();
    ::noecho();
    ::nonl();
    ::intrflush(stdscr, FALSE);
    ::keypad(stdscr, FALSE);
    ::meta(stdscr, TRUE);
    ::idlok(stdscr, TRUE);
    struct termios t;
    if (::tcgetattr(STDIN_FILENO, &t) == 0) {
      t.c_lflag |= ISIG;
      t.c_cc[VQUIT] = _POSIX_VDISABLE;
      t.c_cc[VSUSP] = _POSIX_VDISABLE;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    ::def_prog_mode();
    choose_colours();
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    decoder_ = KeyDecoder(utf8_);
    load_terminfo_keys();
    make_restore_bytes();
    install_handlers(handlers_);
    old_player_ = set_sound_player([this](const Sound& s) {
      if (s.kind != Sound::Kind::tone) return;  // a BEL byte rings through the screen
      std::lock_guard lock(mutex_);
      ring();
    });
    g_shown = 1;
    shown_ = true;
    set_line_mode(false);
    follow_terminal();
    refresh();
    flusher_ = std::thread([this] { flush_later(); });
  }

  void refresh() {
    pending_ = false;
    last_refresh_ = now_ms();
    for (int r = 0; r < rows_; ++r) {
      if (!dirty_[static_cast<size_t>(r)]) continue;
      dirty_[static_cast<size_t>(r)] = 0;
      paint(r, 0, cols_);
    }
    show_cursor();
    ::wrefresh(stdscr);
  }

  // The flusher: a batch left pending reaches the terminal a frame after the last refresh.
  void flush_later() {
    std::unique_lock lock(mutex_);
    while (!ended_) {
      if (!pending_) {
        flush_due_.wait(lock);
        continue;
      }
      const int64_t due = last_refresh_ + kFrameMs;
      if (now_ms() < due) {
        flush_due_.wait_for(lock, std::chrono::milliseconds(due - now_ms()));
        continue;
      }
      if (shown_) refresh();
    }
  }

  void choose_colours() {
    colours_ = Colours::mono;
    if (!::has_colors() || ::start_color() == ERR) return;
    const int n = COLORS, pairs = COLOR_PAIRS;
    // 16 x 16 colour pairs, made as they are needed (pair 0 is the terminal's own).
    if (pairs >= 256 && (tigetflag("RGB") > 0 || n >= 0x1000000)) colours_ = Colours::direct;
    else if (pairs >= 256 && n >= 256) colours_ = Colours::c256;
    else if (pairs >= 256 && n >= 16) colours_ = Colours::c16;
    else if (pairs >= 64 && n >= 8) colours_ = Colours::c8;
    pairs_.clear();
  }

  // What terminfo says the keys send, over the decoder's own table.
  void load_terminfo_keys() {
    for (const KeyRow& r : key_table())
      if (const char* s = cap(r.cap)) decoder_.add_sequence(s, r.plain);
    // kf13.. are F1..F12 with Shift, kf25.. with Ctrl, kf49.. with Alt.
    constexpr std::pair<int, key::Mod> kBanks[] = {{12, key::Mod::shift}, {24, key::Mod::ctrl}, {48, key::Mod::alt}};
    for (auto [base, mod] : kBanks)
      for (int f = 1; f <= 12; ++f) {
        const std::string name = "kf" + std::to_string(base + f);
        if (const char* s = cap(name.c_str())) decoder_.add_sequence(s, key::fn(f, mod));
      }
  }

  void make_restore_bytes() {
    std::string r;
    if (const char* s = cap("sgr0")) r += s;
    r += mouse_off_bytes();
    if (const char* s = cap("Se")) r += s;
    if (const char* s = cap("cnorm")) r += s;
    if (const char* s = cap("rmcup")) r += s;
    g_restore_len = std::min(r.size(), sizeof g_restore);
    std::memcpy(g_restore, r.data(), g_restore_len);
  }

  // The terminal's mouse reporting: its terminfo string where it has one, else the
  // common button-event and extended-coordinate modes.
  static std::string mouse_bytes(bool on) {
    if (const char* xm = cap("XM")) return ::tiparm(xm, on ? 1 : 0);
    return on ? "\x1b[?1000h\x1b[?1006h" : "\x1b[?1006l\x1b[?1000l";
  }
  static std::string mouse_off_bytes() { return mouse_bytes(false); }

  void mouse_reporting(bool on) {
    if (on == mouse_on_) return;
    mouse_on_ = on;
    const std::string b = mouse_bytes(on);
    std::fflush(stdout);
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, b.data(), b.size());
  }

  void sync_mouse() {
    const bool want = mouse_enabled();
    std::lock_guard lock(mutex_);
    if (shown_) mouse_reporting(want);
  }

  void post_mouse(const MouseReport& m) {
    if (!mouse_enabled()) return;
    RuntimeThread runtime;  // the event's values are the runtime's
    const Value at = Value::array({Value::integer(m.row), Value::integer(m.col)});
    const Value window = app_window();
    using A = MouseReport::Action;
    if (m.action == A::wheel_up || m.action == A::wheel_down) {
      post_app_event(event::wheel, at, Value::integer(m.action == A::wheel_up ? 1 : -1), window);
      return;
    }
    const int button = m.button ? m.button : pressed_;
    if (m.action == A::press) {
      pressed_ = m.button;
      constexpr int64_t kDown[] = {event::mouse_button, event::middle_down, event::right_down};
      constexpr int64_t kDouble[] = {event::left_double, event::middle_double, event::right_double};
      post_app_event(kDown[std::clamp(button, 1, 3) - 1], at, Value(), window);
      if (m.double_click) post_app_event(kDouble[std::clamp(button, 1, 3) - 1], at, Value(), window);
      return;
    }
    constexpr int64_t kUp[] = {event::left_up, event::middle_up, event::right_up};
    post_app_event(kUp[std::clamp(button, 1, 3) - 1], at, Value(), window);
    if (button == 1) post_app_event(event::left_click, at, Value(), window);
  }

  // Reads what the terminal sent within `timeout_ms`; false when nothing came.
  bool fill(int timeout_ms) {
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    const int n = ::poll(p, g_wake[0] >= 0 ? 2 : 1, timeout_ms);
    if (n <= 0) return false;
    if (p[1].revents & POLLIN) {
      char drain[64];
      while (::read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
    char buf[4096];
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      eof_ = true;
      return true;
    }
    if (got > 0) decoder_.feed(std::string_view(buf, static_cast<size_t>(got)), now_ms());
    return true;
  }

  // A resize seen while reading keys: redraw, and give the screen the new size
  // when it follows the terminal (outside this backend's lock: the model calls
  // back into it).
  void resized() {
    int rows = 0, cols = 0;
    {
      std::lock_guard lock(mutex_);
      if (!shown_) return;
      follow_terminal();
      refresh();
      rows = term_rows_, cols = term_cols_;
    }
    if (options_.follow_size) {
      RuntimeThread runtime;  // the new cells take the colour setting
      text_screen().resize(std::min(rows, kMaxRows), std::min(cols, kMaxCols));
    }
  }

  // Takes the terminal's size and lays the screen out on it again.
  void follow_terminal() {
    g_resized = 0;
    int rows = 0, cols = 0;
    if (terminal_size(STDOUT_FILENO, rows, cols)) ::resize_term(rows, cols);
    term_rows_ = LINES;
    term_cols_ = COLS;
    ::werase(stdscr);
    layout();
  }

  // What part of the screen fits, and the line that says when it does not.
  void layout() {
    const bool small = term_rows_ < rows_ || term_cols_ < cols_;
    vis_rows_ = std::min(rows_, small ? term_rows_ - 1 : term_rows_);
    vis_cols_ = std::min(cols_, term_cols_);
    paint_all();
    if (small && term_rows_ > 0) {
      const std::string msg = "The terminal (" + std::to_string(term_rows_) + "x" + std::to_string(term_cols_) +
                              ") is smaller than the screen (" + std::to_string(rows_) + "x" +
                              std::to_string(cols_) + "): its top-left part is shown.";
      ::wattrset(stdscr, A_REVERSE);
      ::mvwaddnstr(stdscr, term_rows_ - 1, 0, msg.c_str(), term_cols_);
      ::wclrtoeol(stdscr);
      ::wattrset(stdscr, A_NORMAL);
    }
  }

  void paint_all() { std::fill(dirty_.begin(), dirty_.end(), 1); }

  // Cells [from, to) of one row into curses' window, as far as they are visible.
  void paint(int row, int from, int to) {
    if (row >= vis_rows_) return;
    to = std::min(to, vis_cols_);
    if (from >= to) return;
    run_.resize(static_cast<size_t>(to - from));
    for (int c = from; c < to; ++c) {
      const Cell& cell = cells_[at(row, c)];
      wchar_t text[2] = {utf8_ ? static_cast<wchar_t>(to_unicode(cell.ch, CodePage::cp850))
                               : plain_glyph(cell.ch, CodePage::cp850),
                         0};
      attr_t attrs = A_NORMAL;
      int pair = pair_of(cell.attr, attrs);
      ::setcchar(&run_[c - from], text, attrs, 0, &pair);
    }
    ::mvwadd_wchnstr(stdscr, row, from, run_.data(), to - from);
  }

  // The colour pair and attributes of an attribute byte: low nibble foreground,
  // bits 4..6 background, bit 7 blinking or a bright background.
  int pair_of(uint8_t attr, attr_t& attrs) {
    int fg = attr & 15, bg = (attr >> 4) & 7;
    if (attr & 0x80) {
      if (blink_) attrs |= A_BLINK;
      else bg |= 8;
    }
    switch (colours_) {
      case Colours::mono:
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
        return 0;
      case Colours::c8:
        if (fg & 8) attrs |= A_BOLD;
        fg &= 7, bg &= 7;
        break;
      default: break;
    }
    const int key = fg | (bg << 4);
    auto it = pairs_.find(key);
    if (it != pairs_.end()) return it->second;
    const int pair = static_cast<int>(pairs_.size()) + 1;
    if (pair >= COLOR_PAIRS) return 0;  // the last of 256 combinations on a terminal of 256 pairs
    ::init_extended_pair(pair, terminal_colour(colours_, fg), terminal_colour(colours_, bg));
    pairs_.emplace(key, pair);
    return pair;
  }

  void show_cursor() {
    // Past the right edge counts as inside only when the whole width is shown.
    const bool inside = crow_ < vis_rows_ && (ccol_ < vis_cols_ || (ccol_ == cols_ && vis_cols_ == cols_));
    const bool on = cvisible_ && cshape_ != cursor_shape::none && inside;
    if (on) {
      ::wmove(stdscr, crow_, std::min(ccol_, vis_cols_ - 1));
      // Insert (block) and overwrite (underline) where the terminal can tell them.
      if (const char* ss = cap("Ss")) {
        if (cshape_ != shape_sent_) ::putp(::tiparm(ss, cshape_ == cursor_shape::block ? 1 : 3));
        ::curs_set(1);
      } else {
        ::curs_set(cshape_ == cursor_shape::block ? 2 : 1);
      }
      shape_sent_ = cshape_;
    } else {
      ::curs_set(0);
      ::leaveok(stdscr, TRUE);
      return;
    }
    ::leaveok(stdscr, FALSE);
  }

  void ring() {
    if (shown_) {
      ::beep();
      return;
    }
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, "\a", 1);
  }

  static constexpr int64_t kFrameMs = 16;

  TerminalOptions options_;
  std::mutex mutex_;
  std::condition_variable flush_due_;
  std::thread flusher_;
  bool pending_ = false;  // a batch not yet refreshed
  int64_t last_refresh_ = 0;
  SCREEN* screen_ = nullptr;
  bool shown_ = false, ended_ = false, failed_ = false;
  bool utf8_ = true;
  Colours colours_ = Colours::mono;
  std::map<int, int> pairs_;
  int rows_ = 0, cols_ = 0;
  std::vector<Cell> cells_;
  std::vector<uint8_t> dirty_;  // rows of cells_ that curses' window has not got yet
  std::vector<cchar_t> run_;
  int term_rows_ = 0, term_cols_ = 0, vis_rows_ = 0, vis_cols_ = 0;
  int crow_ = 0, ccol_ = 0, cshape_ = cursor_shape::underline, shape_sent_ = -1;
  bool cvisible_ = true, blink_ = true;
  bool mouse_on_ = false;
  int pressed_ = 1;  // the button a release names when the terminal does not
  KeyDecoder decoder_;
  bool eof_ = false;
  SavedHandlers handlers_{};
  SoundPlayer old_player_;
};

struct Installed {
  std::mutex mutex;
  std::shared_ptr<Terminal> terminal;
};

Installed& installed() {
  static auto* i = new Installed;  // never destroyed: a handler may run at exit
  return *i;
}

}  // namespace

bool terminal_size(int fd, int& rows, int& cols) {
  struct winsize w {};
  if (::ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return false;
  rows = w.ws_row;
  cols = w.ws_col;
  return true;
}

bool install_terminal(TerminalOptions options, std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output are not a terminal";
    return false;
  }
  std::setlocale(LC_ALL, "");
  if (!terminfo_usable(error)) return false;
  if (::tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  auto t = std::make_shared<Terminal>(options);
  {
    Installed& i = installed();
    std::lock_guard lock(i.mutex);
    i.terminal = t;
  }
  if (options.follow_size) {
    int rows = 0, cols = 0;
    if (terminal_size(STDOUT_FILENO, rows, cols)) text_screen().resize(std::min(rows, kMaxRows), std::min(cols, kMaxCols));
  }
  text_screen().set_backend(t);
  set_key_source(t);
  return true;
}

void end_terminal() {
  std::shared_ptr<Terminal> t;
  {
    Installed& i = installed();
    std::lock_guard lock(i.mutex);
    t = std::move(i.terminal);
  }
  if (!t) return;
  // Off the model and the keyboard first, so nothing reaches it while it ends.
  text_screen().set_backend(nullptr);
  set_key_source(nullptr);
  t->end();
}

bool terminal_shown() {
  Installed& i = installed();
  std::lock_guard lock(i.mutex);
  return i.terminal && i.terminal->shown();
}

}  // namespace cvn::screen

// term.h defines a macro for every capability name; nothing may follow it.
#include <ncursesw/term.h>

namespace cvn::screen {
namespace {

// terminfo must know the terminal and be able to move the cursor on it.
bool terminfo_usable(std::string& error) {
  int err = 0;
  if (::setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    error = "the terminal type is unknown to terminfo";
    return false;
  }
  const bool can_move = cap("cup") != nullptr;
  ::del_curterm(cur_term);
  if (!can_move) error = "the terminal cannot place the cursor";
  return can_move;
}

}  // namespace
}  // namespace cvn::screen
