// Runs the built `cvn` as a child process.
#include "tests/support/run_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

extern char** environ;

namespace cvn::testing {

// The runner sits beside the tests in the build tree: build/tests/.. /tools/cvn/cvn.
std::string runner_path() {
  // With the error code, an unreadable link gives an empty path and does not throw.
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  auto p = self.parent_path().parent_path() / "tools" / "cvn" / "cvn";
  return std::filesystem::exists(p, ec) ? p.string() : "";
}

RunResult run_cvn(const std::vector<std::string>& args_in, const std::string& dir) {
  std::vector<std::string> args = args_in;
  RunResult r;
  const std::string path = runner_path();
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  // Input comes from /dev/null, so a child that reads it meets the end at once and cannot wait on
  // a terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  args.insert(args.begin(), path);
  std::vector<char*> argv;
  // The pointers refer into `args`, so the path is inserted before this loop and the vector stays
  // unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write ends, or the pipes would never report their end and the loop
  // below would wait for its timeout.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << path;
    close(out[0]);
    close(err[0]);
    return r;
  }
  // Both pipes are drained together; reading one to its end first could block a child that has
  // filled the other.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  while (open_fds > 0) {
    // The 20 seconds limit each wait, not the whole run: any output starts them afresh.
    if (poll(fds, 2, 20000) <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the runner did not finish";
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // `poll` ignores a negative descriptor, so the finished pipe drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  // Descriptors are still open here only when the loop was left early.
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int ws = 0;
  // The child is reaped after a kill as well, so no zombie stays behind.
  waitpid(pid, &ws, 0);
  // A signal is reported the way shells do it: exit code 3 gives 3, SIGKILL (9) gives 137.
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}

}  // namespace cvn::testing
