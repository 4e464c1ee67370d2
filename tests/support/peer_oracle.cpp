/*
 * Compiles a probe program, runs it under the peer and compares the pixels it prints with ours.
 * `run_peer_probe` looks up both tools, builds, runs, and has the output parsed into rows per case
 * number; it reports a missing tool, a failure or the cases. `probe_diff` then takes the rows of
 * one case and draws the comparison as text.
 */
#include "tests/support/peer_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/windows/window_system.h"

namespace cvn::testing {

namespace {

// A candidate with a slash is tested as a path; a bare name is looked for in each PATH directory
// in turn. The first one that exists wins, and an empty string means none was found.
std::string find_program(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    if (c.find('/') != std::string::npos) {
      if (std::filesystem::exists(c)) return c;
      continue;
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (std::filesystem::exists(dir + "/" + c)) return dir + "/" + c;
  }
  return {};
}

// Collects standard output only, so a caller that wants the error output redirects it in the
// command. A command that cannot be started gives an empty string.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::map<int, ProbeRows> parse_probe(const std::string& text) {
  std::map<int, ProbeRows> cases;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    // Words outside a case are skipped, so other output between cases does no harm. "case 3 2 1
    // ff0000 ff00" gives cases[3] one row of two pixels.
    if (word != "case") continue;
    int id = 0, w = 0, h = 0;
    in >> id >> w >> h;
    auto& rows = cases[id];
    rows.assign(static_cast<size_t>(h), std::vector<uint32_t>(static_cast<size_t>(w)));
    for (auto& row : rows)
      for (auto& p : row) {
        std::string hex;
        in >> hex;
        p = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
      }
  }
  return cases;
}

}  // namespace

ProbeRun run_peer_probe(const std::string& source, const std::string& libs, const std::string& dir,
                        const std::vector<std::string>& args) {
  ProbeRun r;
  const std::string cc = find_program({"x86_64-w64-mingw32-gcc"});
  const std::string peer = find_program({"/usr/lib/wine/wine64", "wine64"});
  if (cc.empty() || peer.empty()) {
    r.skip = std::string("the peer oracle is skipped: ") + (cc.empty() ? "no x86_64-w64-mingw32-gcc" : "no wine64");
    return r;
  }
  std::filesystem::create_directories(dir);
  const std::string exe = dir + "/probe.exe";
  const std::string built = run(cc + " -O1 -o " + exe + " " + source + " " + libs + " 2>&1");
  if (!std::filesystem::exists(exe)) {
    r.error = "the probe did not build: " + built;
    return r;
  }
  std::string colours;
  for (uint32_t c : windows::sys_colors()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " %x", c);
    colours += buf;
  }
  for (const std::string& a : args) colours += " " + a;
  // `dir` has to be an absolute path without blanks: the program and the prefix are named through
  // it after the cd, and the shell gets it unquoted.
  r.cases = parse_probe(run("cd " + dir + " && WINEPREFIX=" + dir + "/prefix WINEDEBUG=-all " + peer + " " + exe +
                            colours + " 2>/dev/null"));
  if (r.cases.empty()) r.error = "the probe printed nothing";
  return r;
}

// `ours` is one flat run of rows, `width` pixels each, and must cover every pixel of `theirs`. The
// old contents of `picture` are dropped.
int probe_diff(const ProbeRows& theirs, const std::vector<uint32_t>& ours, int width, std::string* picture) {
  int differ = 0;
  std::string first;
  picture->clear();
  for (size_t y = 0; y < theirs.size(); ++y) {
    for (size_t x = 0; x < theirs[y].size(); ++x) {
      const uint32_t mine = ours[y * static_cast<size_t>(width) + x];
      const bool same = mine == theirs[y][x];
      // The increment runs for every differing pixel, so the count is complete while only the
      // first eight are listed with their values.
      if (!same && ++differ <= 8) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%zu,%zu) ours %06x peer %06x\n", x, y, mine, theirs[y][x]);
        first += buf;
      }
      *picture += same ? '.' : 'X';
    }
    *picture += '\n';
  }
  *picture += first;
  return differ;
}

}  // namespace cvn::testing
