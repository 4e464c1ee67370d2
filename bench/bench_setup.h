// What the benchmarks do first and last, in one place: the library and its
// table engines, scratch directories, and the runs beside an outside program.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench/collecting_reporter.h"
#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace cvn::bench {

// The library attached with its table engines, and an error block that ends the
// run at the first error: a benchmark has no one to answer it.
inline void start_engines() {
  lib::attach();
  tables::load_standard_engines();
  set_error_block(make_block([](Call& c) {
    std::fprintf(stderr, "error: %s\n", describe_error(c.arg(1)).c_str());
    std::exit(2);
    return Value();
  }));
}

// A new directory /tmp/NAME-XXXXXX; "" when it cannot be made.
inline std::string make_scratch_dir(const char* name) {
  std::string dir = std::string("/tmp/") + name + "-XXXXXX";
  return mkdtemp(dir.data()) ? dir : "";
}

// A new directory /tmp/NAME-XXXXXX, made the default directory; "" when it cannot be made.
inline std::string fresh_default_dir(const char* name) {
  std::string dir = make_scratch_dir(name);
  if (!dir.empty()) set_setting(set_id::default_dir, Value::str(dir));
  return dir;
}

// A scratch directory removed with all it holds when the scope ends; path() is
// "" when it could not be made.
class ScratchDir {
 public:
  explicit ScratchDir(const char* name) : path_(make_scratch_dir(name)) {}
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One run of `command` through the shell per iteration: the reference an
// outside program gives. A status other than 0 skips the benchmark with
// `failure`, since a program that did not do the work measures nothing.
inline void time_command(benchmark::State& state, const std::string& command, const char* failure) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(failure);
  }
}

// Runs the benchmarks on wall time with `defaults` before the command line's
// flags (which win): `prepare` once the flags are read (so an unknown flag
// writes no files), then the benchmarks, then `summary` over the results.
template <class Prepare, class Summary>
int run_wall_benchmarks(int argc, char** argv, std::vector<std::string> defaults, Prepare prepare, Summary summary) {
  if (!initialize_benchmarks(argc, argv, std::move(defaults))) return 1;
  prepare();
  CollectingReporter reporter(CollectingReporter::Clock::wall);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

// Benchmarks timed beside an outside program on the same files: wall time
// (the other program's time is not this process's), five repetitions in random
// interleaving, medians compared.
template <class Prepare, class Summary>
int run_beside_outside_program(int argc, char** argv, Prepare prepare, Summary summary) {
  return run_wall_benchmarks(argc, argv,
                             {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                              "--benchmark_enable_random_interleaving=true"},
                             prepare, summary);
}

}  // namespace cvn::bench
