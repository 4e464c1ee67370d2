// The runner cvn: attaches the library, runs the start-up hooks, evaluates the
// -e expressions and the script's lines, runs the shut-down hook and exits with
// the error level.
#include <fstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "library/library.h"
#include "platform/runtime/names.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/threads.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "tools/cvn/options.h"
#include "tools/cvn/script.h"

namespace cvn::runner {

namespace {

constexpr int kExitError = 1;     // an unhandled runtime error or a stray Break
constexpr int kExitUsage = 2;     // a bad command line, an unreadable script, an unwritable file
constexpr int kAppTypeGui = 3;
constexpr int kExitNoInput = 3;   // a wait for input that cannot come

// The process's two streams, remembering how each one's output ends so that the
// runner can finish an open line at exit and start its messages on a fresh one.
struct Streams {
  bool out_tty = false;
  bool err_tty = false;
  char last_out = '\n';  // '\n' also when nothing was written
  char last_err = '\n';

  void out(std::string_view b) {
    if (b.empty()) return;
    std::fwrite(b.data(), 1, b.size(), stdout);
    last_out = b.back();
    if (out_tty) std::fflush(stdout);
  }
  void err(std::string_view b) {
    if (b.empty()) return;
    std::fflush(stdout);
    std::fwrite(b.data(), 1, b.size(), stderr);
    last_err = b.back();
  }
  // A line of the runner's own on standard error.
  void message(const std::string& text) {
    // On a shared terminal the message must not continue the program's last line.
    if (out_tty && err_tty && last_out != '\n') out(screen::kNewLine);
    if (last_err != '\n') err("\n");
    err("cvn: " + text + "\n");
  }
  void finish() {
    if (last_out != '\n') out(screen::kNewLine);
    if (last_err != '\n') err("\n");
    std::fflush(stdout);
    std::fflush(stderr);
  }
};

Streams g_streams;

// Reads the whole script; "-" is standard input. POSIX reads, so that a
// directory or an unreadable file says why.
bool read_source(const Options& o, std::string& source, std::string& error) {
  bool stdin_script = o.script == "-";
  std::string name = stdin_script ? "standard input" : o.script;
  int fd = stdin_script ? STDIN_FILENO : ::open(o.script.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (source.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
        error = "cannot read " + name + ": a script is at most " + std::to_string(kMaxScriptBytes >> 20) + " MB";
        if (!stdin_script) ::close(fd);
        return false;
      }
      source.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      if (!stdin_script) ::close(fd);
      return false;
    }
  }
  if (!stdin_script) ::close(fd);
  return true;
}

// Evaluates one statement of the script or of -e in the MAIN frame.
void run_command(const Command& c) {
  if (c.kind == Command::Eval) {
    macro_eval(c.expr);
    return;
  }
  std::vector<Value> values;
  values.reserve(c.values.size());
  for (const std::string& e : c.values) values.push_back(e.empty() ? Value() : macro_eval(e));
  call_function(c.kind == Command::Print ? "QOUT" : "QQOUT", values);
}

bool is_no_input(const Value& v) {
  return v.is_object() && is_member_var(v, msg::genCode) && get(v, msg::genCode).as_int() == gen::no_input;
}

// Reports the end of a top-level run; answers the exit status it calls for, or -1
// when it ended normally or by Quit (the error level decides then).
int report(const TopLevelResult& r) {
  if (r.unhandled) {
    g_streams.message(describe_error(*r.unhandled));
    return is_no_input(*r.unhandled) ? kExitNoInput : kExitError;
  }
  if (!r.quit && r.status != 0) {
    g_streams.message("internal error");
    return kExitError;
  }
  return -1;
}

// The text screen as plain rows of its bytes, for --screen.
bool write_screen(const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << screen::screen_text();
  f.close();
  if (f) return true;
  g_streams.message("cannot write the screen to " + path);
  return false;
}

// The desktop as a PNG picture, for --snapshot: the desktop with its visible
// windows as they were painted last.
bool write_snapshot(const std::string& path) {
  std::optional<windows::raster::Surface> desktop = windows::compose(0);
  if (desktop && windows::raster::write_png(*desktop, path)) return true;
  g_streams.message("cannot write the snapshot to " + path);
  return false;
}

// Where the text screen shows: the terminal (standard input and output a terminal,
// no scripted keys, no screen file, no --headless, no --gui) or memory; line mode,
// in which console output is copied to standard output, unless a screen file is
// written. False after a message when the command line asks for what cannot be.
bool show_screen(const Options& o) {
  const bool in = isatty(STDIN_FILENO) == 1, out = isatty(STDOUT_FILENO) == 1;
  if (o.rows > 0) screen::text_screen().resize(o.rows, o.cols);
  screen::set_line_mode(o.screen_file.empty());
  if (!o.headless && !o.gui && o.screen_file.empty() && !o.keys && in && out) {
    std::string why;
    if (screen::install_terminal(screen::TerminalOptions{o.size_terminal}, why)) return true;
    g_streams.message(why + ": the screen stays in memory");
  }
  if (o.size_terminal) {
    int rows = 0, cols = 0;
    if (!screen::terminal_size(STDOUT_FILENO, rows, cols) && !screen::terminal_size(STDIN_FILENO, rows, cols)) {
      g_streams.message("--size terminal needs a terminal");
      return false;
    }
    screen::text_screen().resize(std::min(rows, screen::kMaxRows), std::min(cols, screen::kMaxCols));
  }
  // Without scripted keys a terminal on standard input still types, line by line.
  if (!o.keys) screen::set_stdin_terminal(in);
  return true;
}

// Bounds the address space, so that a program that keeps making values gets
// "Not enough memory" through its error block instead of exhausting the machine.
// The sanitizers reserve vast address ranges of their own, so they go without.
void limit_memory(uint64_t mb) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  uint64_t bytes = mb << 20;
  if (mb == 0) {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return;
    bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 2;
  }
  rlimit r{};
  if (::getrlimit(RLIMIT_AS, &r) != 0) return;
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur <= bytes) return;
  r.rlim_cur = static_cast<rlim_t>(bytes);
  if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max;
  ::setrlimit(RLIMIT_AS, &r);
#else
  (void)mb;
#endif
}

// Calls a start-up or shut-down hook when the program defines it.
void call_hook(std::string_view name) {
  if (is_function(name)) call_function(name, {});
}

int run(const Options& o) {
  std::vector<Statement> statements;
  if (o.has_script) {
    std::string source, error;
    if (!read_source(o, source, error)) {
      g_streams.message(error);
      return kExitUsage;
    }
    statements = read_script(source);
  }
  std::vector<Command> exprs, lines;
  for (const std::string& e : o.exprs) exprs.push_back(parse_command(e));
  for (const Statement& s : statements) lines.push_back(parse_command(s.text));

  screen::set_console_sink(screen::ConsoleSink{[](std::string_view b) { g_streams.out(b); },
                                               [](std::string_view b) { g_streams.err(b); }});
  if (o.keys) screen::set_scripted_keys(*o.keys);
  if (o.gui) environment().app_type = kAppTypeGui;

  int status = -1;
  TopLevelResult start = run_top_level([&] {
    lib::library_entry(lib::kProcessAttach);
    screen::register_console_functions();
    set_assign_creates_public(true);
    if (o.desktop_width > 0) windows::set_desktop_size(o.desktop_width, o.desktop_height);
  });
  status = report(start);
  if (status < 0 && !show_screen(o)) status = kExitUsage;
  if (status < 0) {
    TopLevelResult main_run = run_top_level([&] {
      Frame main("MAIN");
      call_hook("APPSYS");
      call_hook("ERRORSYS");
      call_hook("DBESYS");
      for (const Command& c : exprs) {
        set_current_line(0);
        run_command(c);
      }
      for (size_t i = 0; i < lines.size(); ++i) {
        set_current_line(statements[i].line);
        run_command(lines[i]);
      }
    });
    // The terminal is put back before the runner says anything, and what follows
    // (the shut-down hook's output too) goes to the normal screen.
    screen::end_terminal();
    status = report(main_run);
  }
  // The shut-down hook runs however the program ended.
  int end_status = report(run_top_level([&] {
    Frame main("MAIN");
    call_hook("APPEXIT");
  }));
  if (status < 0) status = end_status;
  // Tables still open are closed as DbCloseAll() closes them: a write that fails
  // now takes the error road and the status says so, as it would earlier.
  int close_status = report(run_top_level([&] {
    Frame main("MAIN");
    call_function("DBCLOSEALL", {});
  }));
  if (status < 0) status = close_status;
  // Threads still working end before the library goes.
  end_threads();
  if (!o.snapshot_file.empty()) {
    // Windows that still need painting are painted first, as before a wait.
    int paint_status = report(run_top_level([&] {
      Frame main("MAIN");
      windows::paint_pending();
    }));
    if (status < 0) status = paint_status;
    if (!write_snapshot(o.snapshot_file)) status = kExitUsage;
  }
  if (!o.screen_file.empty() && !write_screen(o.screen_file)) status = kExitUsage;
  // Garbage cycles go while the library is still there for what their parts hold.
  collect_cycles();
  run_top_level([] { lib::library_entry(lib::kProcessDetach); });
  int final_status = status < 0 ? error_level() : status;
  // A program that failed because it waited for input that cannot come ends with
  // its own status, also when the error handler made an ordinary quit of it.
  std::string waiting = first_no_input_routine();
  if (final_status != 0 && !waiting.empty()) {
    if (final_status != kExitNoInput) g_streams.message(waiting + " waits for input, but none can come");
    final_status = kExitNoInput;
  }
  return final_status;
}

}  // namespace

int main_entry(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends output, not the process
  g_streams.out_tty = isatty(STDOUT_FILENO) == 1;
  g_streams.err_tty = isatty(STDERR_FILENO) == 1;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  std::optional<Options> o = parse_options(args, error);
  if (!o) {
    g_streams.message(error + " (cvn --help shows the options)");
    g_streams.finish();
    return kExitUsage;
  }
  if (o->help) {
    g_streams.out(help_text());
    g_streams.finish();
    return 0;
  }
  if (o->version) {
    g_streams.out("cvn " + environment().version + "\n");
    g_streams.finish();
    return 0;
  }
  if (!o->has_script && o->exprs.empty()) {
    g_streams.message("nothing to run: give a SCRIPT or -e EXPR (cvn --help shows the options)");
    g_streams.finish();
    return kExitUsage;
  }
  limit_memory(o->memory_mb);
  int status = run(*o);
  g_streams.finish();
  return status;
}

}  // namespace cvn::runner

int main(int argc, char** argv) {
  try {
    return cvn::runner::main_entry(argc, argv);
  } catch (...) {
    // run_top_level keeps the runtime's signals in; this is the last guard.
    cvn::screen::end_terminal();
    std::fflush(stdout);
    std::fputs("cvn: internal error\n", stderr);
    return 1;
  }
}
