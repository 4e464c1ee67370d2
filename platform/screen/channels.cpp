// The alternate and printer channels, their files and the printer spool, the
// print head, and the record of bells and tones.
#include "platform/screen/channels.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/observation_log.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/runtime/settings.h"
#include "platform/screen/console.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

constexpr int kFarHead = 65535;  // DevPos on the printer moves at most this far
constexpr size_t kFlushAt = 64 << 10;  // printer bytes held before they go to the file

struct FileChannel {
  int fd = -1;
  std::string path;
  // A printer file that is a regular file holds its bytes here during a batch; a
  // device or a pipe is written at once, so its write errors come with the output.
  bool buffered = false;
  std::string pending;
};

struct Channels {
  // Recursive: an error raised by a channel may print through QOut again.
  std::recursive_mutex mutex;
  FileChannel alt, prn;
  int batches = 0;  // printer batches open (any thread)
  std::string spool;
  int prow = 0, pcol = 0;
  ObservationLog<Sound> sounds;
  SoundPlayer player;
};

Channels& channels() {
  static auto* c = new Channels;  // never destroyed: threads may print at exit
  return *c;
}

// Set while an observer puts its setting back to "": the nested call does nothing.
thread_local bool t_reverting = false;

struct FileFailure {
  int os_code = 0;
  std::string path;
};

// Writes all of `bytes`; answers 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The held bytes to the file. Called under the lock.
std::optional<FileFailure> flush_file(FileChannel& f) {
  if (f.pending.empty() || f.fd < 0) {
    f.pending.clear();
    return std::nullopt;
  }
  const int err = write_all(f.fd, f.pending);
  f.pending.clear();
  if (err) return FileFailure{dos_code_from_errno(err), f.path};
  return std::nullopt;
}

// Flushes and closes; answers the failure of the flush.
std::optional<FileFailure> close_file(FileChannel& f) {
  std::optional<FileFailure> failed = flush_file(f);
  if (f.fd >= 0) ::close(f.fd);  // also drops the lock
  f.fd = -1;
  f.path.clear();
  f.buffered = false;
  return failed;
}

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// Closes what is open, then opens `name` (nothing for ""). Called under the lock;
// `flushed` answers a failure to write what the closed file still held.
std::optional<FileFailure> reopen(FileChannel& f, std::string_view name, bool additive, bool buffer,
                                  std::optional<FileFailure>* flushed) {
  *flushed = close_file(f);
  std::string n = trimmed(name);
  if (n.empty()) return std::nullopt;
  std::string path = resolve_path(n, "", true);
  // Not O_TRUNC: a file held by someone else must not be emptied before the lock
  // says so. O_NONBLOCK only while opening: a pipe without a reader fails at once.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (additive ? O_APPEND : 0), 0666);
  if (fd < 0) return FileFailure{dos_code_from_errno(errno), path};
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return FileFailure{err == EWOULDBLOCK ? 32 : dos_code_from_errno(err), path};
  }
  // Devices and pipes (/dev/null, a printer port) have nothing to empty.
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!additive && regular && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return FileFailure{dos_code_from_errno(err), path};
  }
  f.fd = fd;
  f.path = std::move(path);
  f.buffered = buffer && regular;
  return std::nullopt;
}

void raise_file_error(ErrorKind kind, const FileFailure& f, std::string_view operation) {
  raise(kind, {.operation = std::string(operation), .filename = f.path, .os_code = f.os_code, .can_default = true});
}

// The observer of settings 19 and 24.
void file_setting_changed(int n, bool additive) {
  if (t_reverting) return;
  Channels& c = channels();
  std::optional<FileFailure> failed, flushed;
  {
    auto lock = lock_aside(c.mutex);
    const bool printer = n != set_id::alt_file;
    failed = reopen(printer ? c.prn : c.alt, setting_str(n), additive, printer, &flushed);
  }
  if (flushed) raise_file_error(err::write, *flushed, "QOUT");
  if (!failed) return;
  {
    struct Reverting {
      Reverting() { t_reverting = true; }
      ~Reverting() { t_reverting = false; }
    } reverting;
    set_setting(n, Value::str(""));  // the setting names the open file: none
  }
  raise_file_error(err::open, *failed, "SET");
}

// Under the lock; answers the failure to raise once the lock is released.
std::optional<FileFailure> write_file(FileChannel& f, std::string_view bytes, bool batch = false) {
  if (batch && f.buffered) {
    f.pending.append(bytes);
    return f.pending.size() >= kFlushAt ? flush_file(f) : std::nullopt;
  }
  if (std::optional<FileFailure> failed = flush_file(f)) return failed;
  if (int err = write_all(f.fd, bytes)) return FileFailure{dos_code_from_errno(err), f.path};
  return std::nullopt;
}

void advance_head(Channels& c, std::string_view bytes) {
  for (char ch : bytes) {
    switch (ch) {
      case '\n': ++c.prow; c.pcol = 0; break;
      case '\r': c.pcol = 0; break;
      case '\f': c.prow = 0; c.pcol = 0; break;
      default: ++c.pcol;
    }
  }
}

std::optional<FileFailure> printer_locked(Channels& c, std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  advance_head(c, bytes);
  if (c.prn.fd >= 0) return write_file(c.prn, bytes, c.batches > 0);
  c.spool.append(bytes);
  return std::nullopt;
}

void raise_write_error(const std::optional<FileFailure>& f, std::string_view operation) {
  if (f) raise_file_error(err::write, *f, operation);
}

void record(Sound s) {
  Channels& c = channels();
  SoundPlayer player;
  {
    auto lock = lock_aside(c.mutex);
    c.sounds.add(s);
    player = c.player;
  }
  if (player) player(s);
}

// A number argument, or `fallback` for NIL; false for another type.
bool num_or(const Call& c, int i, double fallback, double& out) {
  Value v = c.arg(i);
  if (v.is_nil()) {
    out = fallback;
    return true;
  }
  if (!v.is_num()) return false;
  out = v.as_num();
  return true;
}

Value fn_tone(Call& c) {
  double freq = 0, dur = 0;
  if (!c.arg(1).is_num() || !num_or(c, 2, 1, dur)) return raise_args_of("TONE", c);
  freq = c.arg(1).as_num();
  if (!std::isfinite(freq) || !std::isfinite(dur) || freq < 0 || dur < 0)
    return raise_args_of("TONE", c, err::arg_value);
  record_tone(freq, dur);
  return Value();
}

Value fn_prow(Call&) { return Value::integer(printer_row()); }
Value fn_pcol(Call&) { return Value::integer(printer_col()); }

Value fn_setprc(Call& c) {
  if (!c.arg(1).is_num() || !c.arg(2).is_num()) return raise_args_of("SETPRC", c);
  auto head = [](const Value& v) { return static_cast<int>(std::clamp<int64_t>(v.as_int(), 0, kFarHead)); };
  set_printer_pos(head(c.arg(1)), head(c.arg(2)));
  return Value();
}

// EJECT: a form feed to the printer, the head home.
Value fn_eject(Call&) {
  write_printer("\f");
  return Value();
}

}  // namespace

void write_output(std::string_view bytes) {
  if (bytes.empty()) return;
  Channels& c = channels();
  std::optional<FileFailure> failed;
  {
    auto lock = lock_aside(c.mutex);
    write_console(bytes);
    if (setting_on(set_id::alternate) && c.alt.fd >= 0) failed = write_file(c.alt, bytes);
    if (setting_on(set_id::printer)) {
      auto f = printer_locked(c, bytes);
      if (!failed) failed = f;
    }
  }
  raise_write_error(failed, "QOUT");
}

void write_alternate(std::string_view bytes) {
  if (bytes.empty() || !setting_on(set_id::alternate)) return;
  Channels& c = channels();
  std::optional<FileFailure> failed;
  {
    auto lock = lock_aside(c.mutex);
    if (c.alt.fd >= 0) failed = write_file(c.alt, bytes);
  }
  raise_write_error(failed, "QOUT");
}

void write_printer(std::string_view bytes) {
  Channels& c = channels();
  std::optional<FileFailure> failed;
  {
    auto lock = lock_aside(c.mutex);
    failed = printer_locked(c, bytes);
  }
  raise_write_error(failed, "DEVOUT");
}

bool alternate_open() { return !alternate_path().empty(); }

std::string alternate_path() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  return c.alt.path;
}

bool printer_file_open() { return !printer_file_path().empty(); }

std::string printer_file_path() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  return c.prn.path;
}

std::string printer_spool() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  return c.spool;
}

std::string take_printer_spool() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  return std::exchange(c.spool, std::string());
}

int printer_row() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  return c.prow;
}

int printer_col() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  return c.pcol;
}

void set_printer_pos(int row, int col) {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  c.prow = std::max(row, 0);
  c.pcol = std::max(col, 0);
}

void move_printer_head(int row, int col) {
  row = std::clamp(row, 0, kFarHead);
  col = std::clamp(col, 0, kFarHead);
  Channels& c = channels();
  std::optional<FileFailure> failed;
  {
    auto lock = lock_aside(c.mutex);
    std::string moves;
    int r = c.prow, k = c.pcol;
    if (row < r) {
      moves += '\f';
      r = k = 0;
    }
    if (row > r) {
      moves.append(static_cast<size_t>(row - r), '\n');
      k = 0;
    }
    if (col < k) {
      moves += '\r';
      k = 0;
    }
    moves.append(static_cast<size_t>(col - k), ' ');
    failed = printer_locked(c, moves);
  }
  raise_write_error(failed, "DEVPOS");
}

void record_bell() { record(Sound{Sound::Kind::bell, 0, 0}); }
void record_tone(double frequency, double duration) { record(Sound{Sound::Kind::tone, frequency, duration}); }

std::vector<Sound> sounds() { return channels().sounds.entries(); }

void clear_sounds() { channels().sounds.clear(); }

SoundPlayer set_sound_player(SoundPlayer player) {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  std::swap(c.player, player);
  return player;
}

void begin_printer_batch() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  ++c.batches;
}

void end_printer_batch(bool quiet) {
  Channels& c = channels();
  std::optional<FileFailure> failed;
  {
    auto lock = lock_aside(c.mutex);
    if (c.batches > 0) --c.batches;
    if (c.batches == 0) failed = flush_file(c.prn);
  }
  if (!quiet) raise_write_error(failed, "QOUT");
}

void flush_channels() {
  Channels& c = channels();
  std::optional<FileFailure> failed;
  {
    auto lock = lock_aside(c.mutex);
    failed = flush_file(c.prn);
  }
  raise_write_error(failed, "QOUT");
}

void reset_channels() {
  Channels& c = channels();
  auto lock = lock_aside(c.mutex);
  close_file(c.alt);
  close_file(c.prn);
  c.spool.clear();
  c.prow = c.pcol = 0;
  c.sounds.clear();
  set_line_mode(true);
}

void register_channel_functions() {
  static std::once_flag once;
  std::call_once(once, [] {
    observe_setting(set_id::alt_file, [](int n, const Value&, bool additive) { file_setting_changed(n, additive); });
    observe_setting(set_id::printer_file,
                    [](int n, const Value&, bool additive) { file_setting_changed(n, additive); });
    // The printer file holds no bytes across a change of where output goes.
    for (int n : {set_id::console, set_id::alternate, set_id::device, set_id::printer})
      observe_setting(n, [](int, const Value&, bool) { flush_channels(); });
    // Nor at the end of the program.
    std::atexit([] {
      Channels& c = channels();
      auto lock = lock_aside(c.mutex);
      flush_file(c.prn);
    });
  });
  set_printer_device(PrinterDevice{[](std::string_view b) { write_printer(b); },
                                   [](int row, int col) { move_printer_head(row, col); }});
  register_console_functions();
  define_builtin("TONE", fn_tone, 2);
  define_builtin("PROW", fn_prow, 0);
  define_builtin("PCOL", fn_pcol, 0);
  define_builtin("SETPRC", fn_setprc, 2);
  define_builtin("__EJECT", fn_eject, 0);
}

}  // namespace cvn::screen
