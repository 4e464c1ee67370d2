// A peer implementation of the API as an oracle: a probe of ours, written in C
// against the real headers, is cross-compiled and run under the peer, and
// prints pixels case by case ("case N W H", then H rows of W hex 0xRRGGBB
// words). Tests compare them with what our entries draw for the same cases.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cvn::testing {

using ProbeRows = std::vector<std::vector<uint32_t>>;

struct ProbeRun {
  std::string skip;  // why the peer could not run (a missing compiler or peer); the test skips
  std::string error; // why the probe failed to build or printed nothing; the test fails
  std::map<int, ProbeRows> cases;
};

// Builds `source` (linked with `libs`, e.g. "-lgdi32 -luser32") and runs it in
// `dir` (made when missing) with the system colours of the simulation as its
// first 31 arguments and `args` (words without blanks) after them; the peer's
// own files are kept in a prefix under `dir`.
ProbeRun run_peer_probe(const std::string& source, const std::string& libs, const std::string& dir,
                        const std::vector<std::string>& args = {});

// A text picture of where two pictures differ ('X') and agree ('.') with the
// first differing pixels' values, and the count.
int probe_diff(const ProbeRows& theirs, const std::vector<uint32_t>& ours, int width, std::string* picture);

}  // namespace cvn::testing
