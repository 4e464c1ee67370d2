// The program's surroundings, with the real clock unless a test sets one.
#include "platform/runtime/environment.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace cvn {

// Keeps one process-wide Environment, built on first use, which callers read and change through
// the returned reference. A clock or temporary directory set there wins over the system's.
// Resetting assigns defaults into the same object, so references already held stay valid.
Environment& environment() {
  static Environment e;
  return e;
}

void reset_environment() { environment() = Environment(); }

LocalTime now() {
  if (environment().clock) return environment().clock();
  using namespace std::chrono;
  auto tp = system_clock::now();
  std::time_t t = system_clock::to_time_t(tp);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Only the part below a second is kept, since tm_sec already holds the whole ones: 1500 ms adds
  // 0.5.
  auto ms = duration_cast<milliseconds>(tp.time_since_epoch()).count() % 1000;
  LocalTime lt;
  lt.date = Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  lt.seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + ms / 1000.0;
  return lt;
}

std::string temp_dir() {
  const std::string& t = environment().temp_dir;
  if (!t.empty()) return t;
  const char* e = std::getenv("TMPDIR");
  return e && *e ? std::string(e) : std::string("/tmp");
}

}  // namespace cvn
