// Runs the built `cvn` as a child process, for tests of the runner itself.
#pragma once

#include <string>
#include <vector>

namespace cvn::testing {

struct RunResult {
  std::string out, err;
  int status = -1;
};

// The runner sits beside the tests in the build tree (build/tests/../tools/cvn/cvn);
// "" when it is not built.
std::string runner_path();

// Runs the runner in `dir` ("" for the current directory) with empty standard
// input (not a terminal), collecting both streams; a child that does not finish
// in 20 s is killed, since the runner must never hang.
RunResult run_cvn(const std::vector<std::string>& args, const std::string& dir = "");

}  // namespace cvn::testing
