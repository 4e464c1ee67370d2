// The error road through the real runner: a runtime error in `cvn` goes to the
// default error block that ErrorSys installs, and the standard handler writes
// the log into the current directory and ends the program with status 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
  std::string out, err;
  int status = -1;
};

// The runner sits beside the tests in the build tree: build/tests/.. /tools/cvn/cvn.
std::string runner_path() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  auto p = self.parent_path().parent_path() / "tools" / "cvn" / "cvn";
  return std::filesystem::exists(p, ec) ? p.string() : "";
}

// Runs the runner in `dir` with empty standard input (not a terminal), collecting
// both streams; a child that does not finish in 20 s is killed.
RunResult run_cvn(const std::string& dir, std::vector<std::string> args) {
  RunResult r;
  const std::string path = runner_path();
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  args.insert(args.begin(), path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << path;
    close(out[0]);
    close(err[0]);
    return r;
  }
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  while (open_fds > 0) {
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
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}

class ErrorRoadRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(runner_path(), "") << "the cvn runner is not built next to the tests (build the cvn target)";
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/cvn-error-road-run-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(ErrorRoadRunnerTest, AnUnhandledErrorWritesTheLogAndEndsWithStatusOne) {
  // Text mode without input: the alert under the RootCrt window of AppSys cannot
  // be answered, which counts as "Ende mit LOG-Datei".
  RunResult r = run_cvn(dir_, {"-e", "x := 1 + \"a\"", "-e", "? 'not reached'"});
  EXPECT_EQ(r.status, 1);
  const std::string log = read("CVNERROR.LOG");
  ASSERT_NE(log, "") << "stdout: " << r.out << "\nstderr: " << r.err;
  for (const char* line : {"\noError:args         :\n          -> VALTYPE: N VALUE: 1\n"
                           "          -> VALTYPE: C VALUE: a\n",
                           "\noError:genCode      :          2\n", "\noError:operation    : +\n",
                           "\noError:subSystem    : BASE\n", "\nAufgerufen von MAIN(0)\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
  // Under a RootCrt window the report also goes to the console: standard output here.
  EXPECT_EQ(r.out, log + "\nFehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ErrorRoadRunnerTest, AProgramWaitingForInputThatCannotComeEndsWithStatusThree) {
  // The handler still writes its log; the runner names the routine that waited.
  RunResult r = run_cvn(dir_, {"-e", "Inkey(0)", "-e", "? 'not reached'"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(read("CVNERROR.LOG").find("\noError:operation    : INKEY\n"), std::string::npos);
  EXPECT_EQ(r.out.find("not reached"), std::string::npos);
  EXPECT_NE(r.err.find("cvn: INKEY waits for input, but none can come\n"), std::string::npos) << r.err;
}

}  // namespace
