// The error road through the real runner: a runtime error in `cvn` goes to the
// default error block that ErrorSys installs, and the standard handler writes
// the log into the current directory and ends the program with status 1.
#include <gtest/gtest.h>

#include "tests/support/run_runner.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using cvn::testing::RunResult;
using cvn::testing::run_cvn;
using cvn::testing::runner_path;

class ErrorRoadRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(runner_path(), "") << "the cvn runner is not built next to the tests (build the cvn target)";
    ASSERT_NE(dir.path(), "");
    dir_ = dir.path();
  }
  std::string read(const std::string& name) const { return dir.read(name); }
  cvn::testing::TempDir dir;
  std::string dir_;
};

TEST_F(ErrorRoadRunnerTest, AnUnhandledErrorWritesTheLogAndEndsWithStatusOne) {
  // Text mode without input: the alert under the RootCrt window of AppSys cannot
  // be answered, which counts as "Ende mit LOG-Datei".
  RunResult r = run_cvn({"-e", "x := 1 + \"a\"", "-e", "? 'not reached'"}, dir_);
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

TEST_F(ErrorRoadRunnerTest, SixThreadsFailingAtOnceWriteSixWholeLogsAndEndTheProgramOnce) {
  RunResult r = run_cvn({"-e", "go := .F.", "-e", "ts := {}", "-e", "AEval(Array(6), {|| AAdd(ts, Thread():new())})",
                         "-e", "AEval(ts, {|t, i| t:start({|| AEval(Array(2000), {|| IIf(go, NIL, Sleep(1))}), "
                               "NoSuchFunction(i)})})",
                         "-e", "go := .T.", "-e", "AEval(ts, {|t| t:synchronize(0)})", "-e", "? 'not reached'"},
                        dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  // Standard output holds the six reports one after another, each whole and
  // each followed by the line that names its file.
  const std::string told = "\nFehlerprotokoll wurde in die Datei CVNERROR.LOG geschrieben";
  std::vector<std::string> logs;
  size_t at = 0;
  for (size_t end; (end = r.out.find(told, at)) != std::string::npos; at = end + told.size())
    logs.push_back(r.out.substr(at, end - at));
  ASSERT_EQ(logs.size(), 6u) << r.out;
  EXPECT_EQ(r.out.substr(at), "\n") << "nothing after the last report";
  std::set<std::string> threads;
  for (const std::string& log : logs) {
    EXPECT_EQ(log.rfind("\n-----", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::count(logs[0].begin(), logs[0].end(), '\n')) << log;
    EXPECT_EQ(log.find("FEHLERPROTOKOLL"), log.rfind("FEHLERPROTOKOLL")) << "one report only:\n" << log;
    EXPECT_NE(log.find("\noError:genCode      :         16\n"), std::string::npos) << log;
    const size_t t = log.find("\noError:thread       :");
    ASSERT_NE(t, std::string::npos) << log;
    threads.insert(log.substr(t, log.find('\n', t + 1) - t));
  }
  EXPECT_EQ(threads.size(), 6u) << "one report per thread";
  EXPECT_EQ(read("CVNERROR.LOG"), logs.back()) << "the last report is the one left in the file";
}

TEST_F(ErrorRoadRunnerTest, AProgramWaitingForInputThatCannotComeEndsWithStatusThree) {
  // The handler still writes its log; the runner names the routine that waited.
  RunResult r = run_cvn({"-e", "Inkey(0)", "-e", "? 'not reached'"}, dir_);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(read("CVNERROR.LOG").find("\noError:operation    : INKEY\n"), std::string::npos);
  EXPECT_EQ(r.out.find("not reached"), std::string::npos);
  EXPECT_NE(r.err.find("cvn: INKEY waits for input, but none can come\n"), std::string::npos) << r.err;
}

}  // namespace
