// A console reporter that also keeps each benchmark's time per iteration (in
// seconds) or its error text, so a bench can print ratios at the end. With
// repetitions the median stands for the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cvn::bench {

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { cpu, wall };
  explicit CollectingReporter(Clock clock) : clock_(clock) {}

  struct Result {
    double seconds = 0;
    std::string error;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = r.run_name.function_name;
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      Result& out = results_[name];
      if (r.error_occurred) {
        out.error = r.error_message;
        continue;
      }
      const double t = clock_ == Clock::cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      out.seconds = t / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
  const std::map<std::string, Result>& results() const { return results_; }
  // The seconds of benchmark `name`; 0 when it did not run or failed.
  double seconds(const std::string& name) const {
    const auto it = results_.find(name);
    return it == results_.end() || !it->second.error.empty() ? 0.0 : it->second.seconds;
  }

 private:
  Clock clock_;
  std::map<std::string, Result> results_;
  std::set<std::string> medians_;
};

// Initialises the benchmark library with `defaults` before the command line's
// flags, which are parsed later and so win; false for an unknown flag.
inline bool initialize_benchmarks(int argc, char** argv, std::vector<std::string> defaults) {
  std::vector<char*> args{argv[0]};
  for (std::string& d : defaults) args.push_back(d.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

// Runs the benchmarks with this project's defaults, then `summary` over the
// results. Ratios drift when the machine is busy, so each benchmark is repeated
// in random interleaving and medians are compared; flags given on the command
// line, parsed later, win.
template <class Summary>
int run_benchmarks(int argc, char** argv, int repetitions, Summary summary) {
  if (!initialize_benchmarks(argc, argv,
                             {"--benchmark_repetitions=" + std::to_string(repetitions),
                              "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true",
                              "--benchmark_min_time=0.2"}))
    return 1;
  CollectingReporter reporter(CollectingReporter::Clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace cvn::bench
