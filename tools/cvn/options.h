// The runner's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"

namespace cvn::runner {

inline constexpr int kMinDesktopSide = 64;  // a desktop smaller than this holds no window worth showing

struct Options {
  std::vector<std::string> exprs;  // -e, in order
  std::string script;              // "" when none; "-" reads standard input
  bool has_script = false;
  bool gui = false;
  int desktop_width = 0, desktop_height = 0;  // --desktop (0: the window system's 1024 x 768)
  std::string snapshot_file;                  // --snapshot: the desktop as PNG at the end
  std::optional<std::vector<screen::ScriptedKey>> keys;  // --keys, parsed
  std::string screen_file;               // --screen
  bool headless = false;                 // --headless: never the terminal backend
  // --size: the text screen's rows and columns (0: the default 25 x 80), or the
  // terminal's size (size_terminal).
  int rows = 0, cols = 0;
  bool size_terminal = false;
  // --memory: the most memory the program may take, in MB (0: half the machine's).
  uint64_t memory_mb = 0;
  bool help = false;
  bool version = false;
};

// Parses argv[1..]. On a bad command line answers nullopt and says why in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

// The text --help prints.
std::string help_text();

}  // namespace cvn::runner
