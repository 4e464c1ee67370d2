// The runner's command line: options, their arguments and the help text.
#include "tools/cvn/options.h"

#include <charconv>

#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/raster/surface.h"

namespace cvn::runner {

namespace {

// "AxB": two numbers, each from `low` to its own `high`.
bool parse_pair(const std::string& v, int low, int high_a, int high_b, int& a, int& b) {
  const size_t x = v.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto number = [low](std::string_view s, int high, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
  };
  return number(std::string_view(v).substr(0, x), high_a, a) && number(std::string_view(v).substr(x + 1), high_b, b);
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option's argument: the next word, or the part after "=" of a long option.
    auto value = [&](const std::string& name, std::optional<std::string> inline_value) -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs an argument";
        return std::nullopt;
      }
      return args[++i];
    };
    if (options_end || a == "-" || a.empty() || a[0] != '-') {
      if (o.has_script) {
        error = "only one script can run, but '" + o.script + "' and '" + a + "' were given";
        return std::nullopt;
      }
      o.script = a;
      o.has_script = true;
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> inline_value;
    if (a.starts_with("--")) {
      if (size_t eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        inline_value = a.substr(eq + 1);
      }
    } else if (a.starts_with("-e") && a.size() > 2) {
      name = "-e";
      inline_value = a.substr(2);
    }
    bool takes_value = name == "-e" || name == "--keys" || name == "--screen" || name == "--size" || name == "--memory" ||
                       name == "--desktop" || name == "--snapshot";
    if (!takes_value && inline_value) {
      error = "option " + name + " takes no argument";
      return std::nullopt;
    }
    if (name == "-e") {
      auto v = value(name, inline_value);
      if (!v) return std::nullopt;
      o.exprs.push_back(*v);
    } else if (name == "--keys") {
      auto v = value(name, inline_value);
      if (!v) return std::nullopt;
      std::string why;
      o.keys = screen::parse_key_notation(*v, why);
      if (!o.keys) {
        error = "--keys: " + why;
        return std::nullopt;
      }
    } else if (name == "--screen" || name == "--snapshot") {
      auto v = value(name, inline_value);
      if (!v) return std::nullopt;
      if (v->empty()) {
        error = name + " needs a file name";
        return std::nullopt;
      }
      (name == "--screen" ? o.screen_file : o.snapshot_file) = *v;
    } else if (name == "--size") {
      auto v = value(name, inline_value);
      if (!v) return std::nullopt;
      o.size_terminal = *v == "terminal";
      if (!o.size_terminal && !parse_pair(*v, 1, screen::kMaxRows, screen::kMaxCols, o.rows, o.cols)) {
        error = "--size needs ROWSxCOLS (1.." + std::to_string(screen::kMaxRows) + " x 1.." +
                std::to_string(screen::kMaxCols) + ") or 'terminal', not '" + *v + "'";
        return std::nullopt;
      }
    } else if (name == "--memory") {
      auto v = value(name, inline_value);
      if (!v) return std::nullopt;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), o.memory_mb);
      if (ec != std::errc() || end != v->data() + v->size() || o.memory_mb < 64 || o.memory_mb > (uint64_t{1} << 30)) {
        error = "--memory needs a number of megabytes from 64, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (name == "--desktop") {
      auto v = value(name, inline_value);
      if (!v) return std::nullopt;
      constexpr int side = windows::raster::kMaxSurfaceSide;
      if (!parse_pair(*v, kMinDesktopSide, side, side, o.desktop_width, o.desktop_height) ||
          int64_t{o.desktop_width} * o.desktop_height > windows::raster::kMaxSurfacePixels) {
        error = "--desktop needs WIDTHxHEIGHT (" + std::to_string(kMinDesktopSide) + ".." +
                std::to_string(windows::raster::kMaxSurfaceSide) + " each, " +
                std::to_string(windows::raster::kMaxSurfacePixels) + " pixels at most), not '" + *v + "'";
        return std::nullopt;
      }
    } else if (name == "--headless") {
      o.headless = true;
    } else if (name == "--gui") {
      o.gui = true;
    } else if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
  }
  if (!o.gui && (o.desktop_width > 0 || !o.snapshot_file.empty())) {
    error = std::string(o.desktop_width > 0 ? "--desktop" : "--snapshot") + " needs --gui";
    return std::nullopt;
  }
  return o;
}

std::string help_text() {
  return "usage: cvn [options] [SCRIPT]\n"
         "\n"
         "Runs SCRIPT, a text file of expressions, one per line (\"-\" reads standard input).\n"
         "On a terminal (standard input and output) without --keys, --screen or --headless,\n"
         "the text screen is shown full-screen and the keyboard and mouse are live.\n"
         "A line starting with ? prints its comma-separated values on a new line, one\n"
         "starting with ?? prints them where the output stands. Empty lines and lines\n"
         "starting with //, * or && are skipped; a line ending in ; continues on the next.\n"
         "\n"
         "options:\n"
         "  -e EXPR        evaluate EXPR (a ? or ?? line works too); repeatable, run in order\n"
         "                 before the script\n"
         "  --keys TEXT    scripted keyboard input: plain characters, and {Up} {Down} {Left}\n"
         "                 {Right} {Home} {End} {PgUp} {PgDn} {Enter} {Esc} {Tab} {ShTab}\n"
         "                 {Ins} {Del} {Bs} {Ctrl-A}..{Ctrl-Z} {Ctrl-Left} {Ctrl-End} {Sh-Left}\n"
         "                 {Sh-Home} {F1}..{F12}\n"
         "                 {Alt-X} {CapsLock} ..., {n} for key code n, {{} for {; {Idle} or\n"
         "                 {Idle N}: the next (N) looks for a waiting key find none;\n"
         "                 {Click X,Y} {RClick X,Y} {DblClick X,Y} {Move X,Y} {Drag X1,Y1,X2,Y2}:\n"
         "                 the pointer in desktop pixels, y from the top (with --gui);\n"
         "                 {Drop X,Y,TEXT} {DropFiles X,Y,PATH;PATH}: a drop there\n"
         "  --screen FILE  write the final text screen to FILE as plain rows of bytes\n"
         "  --size RxC     the text screen's rows and columns (default 25x80); --size terminal\n"
         "                 takes the terminal's size and follows it\n"
         "  --memory MB    the most memory the program may take (default half the machine's);\n"
         "                 beyond it an allocation raises \"Not enough memory\"\n"
         "  --headless     keep the screen in memory even on a terminal (console output then\n"
         "                 goes to standard output)\n"
         "  --gui          run as a GUI application (AppType() 3) on a simulated desktop;\n"
         "                 its screen stays in memory\n"
         "  --desktop WxH  the desktop's size in pixels with --gui (default 1024x768)\n"
         "  --snapshot FILE.png  with --gui, write the desktop as a PNG picture when the\n"
         "                 program ends (also by an error or Quit)\n"
         "  --version      print the runtime version\n"
         "  --help         print this help\n"
         "\n"
         "exit status: ErrorLevel() at the end (also after Quit); 1 for an unhandled runtime\n"
         "error; 2 for a bad command line, an unreadable script or an unwritable screen or\n"
         "snapshot file; 3 when the program waits for input that cannot come.\n";
}

}  // namespace cvn::runner
