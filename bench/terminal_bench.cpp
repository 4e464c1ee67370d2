// A Browse over a large table driven by 2,000 Down and 200 PgDn keys, once on the
// headless backend with scripted keys and once on the terminal backend through a
// pseudo-terminal with the keys typed into it, in this process. Prints the time of
// each, the bytes written to the terminal and the bytes of the cells the screen
// model changed (as UTF-8, what a terminal must be sent at the least).
// Usage: terminal_bench [records]  (default 1,000,000; CVN_BENCH_RECORDS too)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_setup.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/utf8.h"
#include "platform/screen/codepage.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal.h"
#include "platform/screen/text_screen.h"
#include "platform/tables/tables.h"

namespace {

using cvn::Value;
using Clock = std::chrono::steady_clock;
namespace scr = cvn::screen;

constexpr int kDowns = 2000, kPageDowns = 200;

// Passes everything on to the backend it wraps and counts the cells the model
// sent, and their bytes as UTF-8.
class CountingBackend final : public scr::ScreenBackend {
 public:
  explicit CountingBackend(std::shared_ptr<scr::ScreenBackend> inner) : inner_(std::move(inner)) {}
  void resize(int rows, int cols) override { inner_->resize(rows, cols); }
  void draw(int row, int col, std::span<const scr::Cell> cells) override {
    for (const scr::Cell& c : cells) {
      std::string u;
      cvn::append_utf8(u, scr::to_unicode(c.ch, scr::CodePage::cp850));
      bytes += static_cast<long>(u.size());
    }
    cells_drawn += static_cast<long>(cells.size());
    inner_->draw(row, col, cells);
  }
  bool scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) override {
    const bool moved = inner_->scroll(top, left, bottom, right, rows, attr);
    if (moved) cells_moved += static_cast<long>(bottom - top + 1) * (right - left + 1);
    return moved;
  }
  void cursor(int row, int col, int shape, bool visible) override { inner_->cursor(row, col, shape, visible); }
  void blink_mode(bool blink) override { inner_->blink_mode(blink); }
  void present() override { inner_->present(); }
  void bell() override { inner_->bell(); }
  void screen_in_use() override { inner_->screen_in_use(); }
  long cells_drawn = 0, bytes = 0, cells_moved = 0;

 private:
  std::shared_ptr<scr::ScreenBackend> inner_;
};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void browse_table(const std::string& table) {
  cvn::call("DBUSEAREA", true, Value(), table, "B");
  cvn::call("BROWSE");
  cvn::call("DBCLOSEAREA");
}

struct Run {
  double secs = 0;
  long cells = 0, cell_bytes = 0, moved = 0, written = 0;
};

Run headless(const std::string& table) {
  std::vector<scr::ScriptedKey> keys(kDowns, cvn::key::down);
  keys.insert(keys.end(), kPageDowns, cvn::key::pg_dn);
  keys.push_back(cvn::key::esc);
  scr::reset_keyboard();
  scr::set_scripted_keys(keys);
  scr::set_line_mode(false);  // the browse's status line stays on the screen
  auto counter = std::make_shared<CountingBackend>(std::make_shared<scr::HeadlessBackend>());
  scr::text_screen().set_backend(counter);
  const long before_cells = counter->cells_drawn, before_bytes = counter->bytes;
  const auto t0 = Clock::now();
  browse_table(table);
  Run r{seconds_since(t0), counter->cells_drawn - before_cells, counter->bytes - before_bytes, counter->cells_moved,
        0};
  scr::text_screen().set_backend(nullptr);
  scr::reset_keyboard();
  return r;
}

// The terminal on a pseudo-terminal whose other side this process reads (counting
// every byte) and types into once the full screen is up.
Run terminal(const std::string& table, FILE* report) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::fprintf(report, "cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return {};
  }
  std::fflush(stdout);
  const int saved_in = ::dup(STDIN_FILENO), saved_out = ::dup(STDOUT_FILENO);
  ::dup2(slave, STDIN_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);

  std::atomic<long> written{0};
  std::atomic<bool> done{false};
  std::thread other_side([&] {
    std::string keys;
    for (int i = 0; i < kDowns; ++i) keys += "\x1b[B";
    for (int i = 0; i < kPageDowns; ++i) keys += "\x1b[6~";
    // Esc twice: the second tells the first from the start of a sequence at once, and
    // the browse ends on the first (a lone Esc would wait for the decoder's timeout).
    keys += "\x1b\x1b";
    size_t sent = 0;
    bool up = false;
    std::string seen;
    const std::string alternate = "\x1b[?1049h";
    char buf[65536];
    for (;;) {
      pollfd p{master, static_cast<short>(POLLIN | (up && sent < keys.size() ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, 100) < 0) break;
      if (p.revents & POLLIN) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        written += n;
        if (!up) {
          seen.append(buf, static_cast<size_t>(n));
          up = seen.find(alternate) != std::string::npos;
        }
      } else if (done) {
        break;  // the program has ended and nothing more comes
      }
      if (up && sent < keys.size() && (p.revents & POLLOUT)) {
        const ssize_t n = ::write(master, keys.data() + sent, keys.size() - sent);
        if (n > 0) sent += static_cast<size_t>(n);
      }
    }
  });

  Run r;
  std::string why;
  if (scr::install_terminal(scr::TerminalOptions{}, why)) {
    auto counter = std::make_shared<CountingBackend>(scr::text_screen().backend());
    scr::text_screen().set_backend(counter);
    const auto t0 = Clock::now();
    browse_table(table);
    r.secs = seconds_since(t0);
    r.cells = counter->cells_drawn;
    r.cell_bytes = counter->bytes;
    r.moved = counter->cells_moved;
    // Back to the terminal itself, which end_terminal puts back.
    scr::text_screen().set_backend(nullptr);
    scr::end_terminal();
  } else {
    std::fprintf(report, "no terminal: %s\n", why.c_str());
  }
  std::fflush(stdout);
  done = true;
  other_side.join();
  r.written = written;
  ::dup2(saved_in, STDIN_FILENO);
  ::dup2(saved_out, STDOUT_FILENO);
  ::close(saved_in);
  ::close(saved_out);
  ::close(slave);
  ::close(master);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (const char* env = std::getenv("CVN_BENCH_RECORDS"); env && argc <= 1) records = std::atol(env);
  FILE* report = ::fdopen(::dup(STDOUT_FILENO), "w");
  cvn::bench::start_engines();
  const std::string dir = cvn::bench::fresh_default_dir("terminal-bench");
  if (dir.empty()) return 1;
  auto field = [](const char* name, const char* type, int len, int dec) {
    return Value::array({Value::str(name), Value::str(type), Value::integer(len), Value::integer(dec)});
  };
  cvn::call("DBCREATE", "big", Value::array({field("NAME", "C", 20, 0), field("CITY", "C", 14, 0),
                                              field("AMOUNT", "N", 10, 2), field("SINCE", "D", 8, 0)}));
  cvn::call("DBUSEAREA", true, Value(), "big");
  for (long i = 0; i < records; ++i) {
    cvn::call("DBAPPEND");
    cvn::call("FIELDPUT", 1, "Customer " + std::to_string(i));
    cvn::call("FIELDPUT", 2, "City " + std::to_string(i % 977));
    cvn::call("FIELDPUT", 3, Value::number((i % 100000) / 100.0, 2));
    cvn::call("FIELDPUT", 4, Value::date(cvn::Date{2450000 + static_cast<int>(i % 20000)}));
  }
  cvn::call("DBCLOSEAREA");

  // Interleaved rounds, the best of each side: the machine's load moves single runs.
  constexpr int kRounds = 5;
  Run h, t;
  for (int round = 0; round < kRounds; ++round) {
    const Run hr = headless("big");
    const Run tr = terminal("big", report);
    if (round == 0 || hr.secs < h.secs) h = hr;
    if (round == 0 || tr.secs < t.secs) t = tr;
  }
  std::fprintf(report, "%ld records; %d Down and %d PgDn keys in a Browse; the best of %d rounds\n", records, kDowns,
               kPageDowns, kRounds);
  // Cells drawn: sent by the model as changed; cells moved: by scrolls the backend
  // did itself (they change on the screen too, but are not in the cell bytes).
  std::fprintf(report, "%-10s %10s %12s %12s %12s %14s\n", "backend", "seconds", "cells drawn", "cell bytes",
               "cells moved", "bytes written");
  std::fprintf(report, "%-10s %10.3f %12ld %12ld %12ld %14s\n", "headless", h.secs, h.cells, h.cell_bytes, h.moved, "-");
  std::fprintf(report, "%-10s %10.3f %12ld %12ld %12ld %14ld\n", "terminal", t.secs, t.cells, t.cell_bytes, t.moved,
               t.written);
  const double time_ratio = h.secs > 0 ? t.secs / h.secs : 0;
  const double byte_ratio = t.cell_bytes > 0 ? static_cast<double>(t.written) / static_cast<double>(t.cell_bytes) : 0;
  std::fprintf(report, "target: terminal time at most 1.5x the headless time: %s (%.2fx)\n",
               time_ratio > 0 && time_ratio <= 1.5 ? "met" : "not met", time_ratio);
  std::fprintf(report, "target: bytes written under twice the bytes of the changed cells: %s (%.2fx)\n",
               byte_ratio > 0 && byte_ratio < 2 ? "met" : "not met", byte_ratio);
  std::fclose(report);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
