// GetUniqueFileName in a crowded directory, beside one plain scan of the same
// directory measured in the same run: the last free name among 65,535 names
// taken by files that differ from it only in case, and a name among 65,535
// unrelated files. Prints the time per call and its ratio to the scan; the
// target is one scan's worth of work, well under a second per call.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/runtime.h"

namespace {

using cvn::Value;

constexpr unsigned kNumbers = 0xFFFF;

struct Setup {
  std::string crowded;    // every name but one taken, in upper case
  std::string unrelated;  // 65,535 files of other names
  std::string failure;
};
Setup g;

void touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) ::close(fd);
}

std::string unique(const std::string& dir) { return cvn::call("GETUNIQUEFILENAME", Value::str(dir + "/")).as_str(); }

// The number GetUniqueFileName starts from under the frozen clock: the first
// name it makes in an empty directory.
unsigned first_number(const std::string& empty_dir) {
  const std::string name = unique(empty_dir);
  std::filesystem::remove(name);
  const std::string stem = std::filesystem::path(name).stem().string();  // cvnXXXX
  return stem.size() > 3 ? static_cast<unsigned>(std::stoul(stem.substr(3), nullptr, 16)) : 0;
}

std::string prepare(const std::string& root) {
  g.crowded = root + "/crowded";
  g.unrelated = root + "/unrelated";
  std::filesystem::create_directories(g.crowded);
  std::filesystem::create_directories(g.unrelated);
  const unsigned first = first_number(g.crowded);
  if (first == 0) return "GetUniqueFileName made no file";
  // The free number is the one just before the first: the last one tried.
  const unsigned free_number = first == 1 ? kNumbers : first - 1;
  char name[32];
  for (unsigned n = 1; n <= kNumbers; ++n) {
    if (n == free_number) continue;
    std::snprintf(name, sizeof name, "/CVN%X.TMP", n);
    touch(g.crowded + name);
  }
  for (unsigned n = 0; n < kNumbers; ++n) {
    std::snprintf(name, sizeof name, "/file%05u.dat", n);
    touch(g.unrelated + name);
  }
  return "";
}

// The reference: one read of the crowded directory, every name looked at.
void one_directory_scan(benchmark::State& state) {
  for (auto _ : state) {
    size_t bytes = 0;
    DIR* d = ::opendir(g.crowded.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) bytes += std::char_traits<char>::length(e->d_name);
    if (d) ::closedir(d);
    benchmark::DoNotOptimize(bytes);
  }
}

void call_and_erase(benchmark::State& state, const std::string& dir) {
  if (!g.failure.empty()) {
    state.SkipWithError(g.failure.c_str());
    return;
  }
  for (auto _ : state) {
    const std::string name = unique(dir);
    state.PauseTiming();
    if (name.empty()) state.SkipWithError("no name made");
    std::filesystem::remove(name);
    state.ResumeTiming();
  }
}

void last_free_name_among_case_clashes(benchmark::State& state) { call_and_erase(state, g.crowded); }
void name_among_unrelated_files(benchmark::State& state) { call_and_erase(state, g.unrelated); }

BENCHMARK(one_directory_scan)->Unit(benchmark::kMillisecond);
BENCHMARK(last_free_name_among_case_clashes)->Unit(benchmark::kMillisecond);
BENCHMARK(name_among_unrelated_files)->Unit(benchmark::kMillisecond);

using cvn::bench::CollectingReporter;

void print_summary(const CollectingReporter& rep) {
  const double scan = rep.seconds("one_directory_scan");
  std::printf("\n");
  for (const char* n : {"last_free_name_among_case_clashes", "name_among_unrelated_files"}) {
    const double t = rep.seconds(n);
    if (t <= 0 || scan <= 0) {
      std::printf("%s: not measured\n", n);
      continue;
    }
    std::printf("%s: %.1f ms per call (target under 1000 ms: %s), %.1f x one directory scan\n", n, t * 1000,
                t < 1.0 ? "met" : "missed", t / scan);
  }
}

}  // namespace

int main(int argc, char** argv) {
  cvn::lib::attach();
  // A frozen clock: every call starts from the same number.
  cvn::environment().clock = [] { return cvn::LocalTime{cvn::Date::from_ymd(2024, 5, 6), 36000.25}; };
  const cvn::bench::ScratchDir scratch("unique-bench");
  return cvn::bench::run_wall_benchmarks(
      argc, argv, {"--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"},
      [&] { g.failure = scratch.path().empty() ? "no temporary directory" : prepare(scratch.path()); },
      print_summary);
}
