// What a program reads of its surroundings: the clock, the operating system, the
// runtime version, the application type and name, the temporary directory.
// All injectable, so tests are repeatable.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/value.h"

namespace cvn {

struct LocalTime {
  Date date;
  double seconds = 0;  // since midnight, with fractions
};

struct Environment {
  std::function<LocalTime()> clock;  // nullptr: the real local time
  std::string os = "Linux";
  std::string os_version = "06.01.0000";  // first five characters read as a number: 6.01
  std::string os_platform = "LINUX";      // Os(3): the platform's family name ("WIN95", "WINNT" on Windows)
  std::string version = "1.00.0001";      // the runtime version
  std::string app_name = "cvn";
  int app_type = 2;                       // 1 or 2 text mode, 3 GUI
  std::string temp_dir;                   // "" : $TMPDIR or /tmp
};

Environment& environment();
void reset_environment();
LocalTime now();
std::string temp_dir();

}  // namespace cvn
