// Cost of the core's dynamic dispatch against a plain C++ virtual call measured in
// the same run: a late-bound send (by symbol, and by a name interned on every
// call), a C++ block and a macro-compiled block.
#include <benchmark/benchmark.h>

#include "bench/collecting_reporter.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"

namespace {

// ---- the reference ----------------------------------------------------------------

struct Shape {
  virtual ~Shape() = default;
  virtual int64_t combine(int64_t a, int64_t b) const = 0;
};
struct Rect final : Shape {
  int64_t combine(int64_t a, int64_t b) const override { return a * b + 1; }
};
struct Line final : Shape {
  int64_t combine(int64_t a, int64_t b) const override { return a + b; }
};

void plain_virtual_call(benchmark::State& state) {
  Rect rect;
  Line line;
  Shape* shapes[] = {&rect, &line};
  Shape* s = shapes[state.range(0)];
  int64_t a = 3, b = 4;
  for (auto _ : state) {
    // The pointer and operands are opaque to the optimiser each time round, so the
    // call can be neither devirtualised nor hoisted.
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(a);
    int64_t r = s->combine(a, b);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- a late-bound send --------------------------------------------------------------

cvn::Value point_combine(cvn::Call& c) {
  return cvn::Value::integer(c.arg(1).as_int() * c.arg(2).as_int() + 1);
}

void define_bench_point(cvn::ClassBuilder& b) {
  b.var("x");
  b.var("y");
  b.method("combine", point_combine);
}

void send_two_args(benchmark::State& state) {
  cvn::Value obj = cvn::send(cvn::class_function("BenchPoint", define_bench_point), "new");
  const cvn::Symbol sym = cvn::intern("combine");
  const cvn::Value args[] = {cvn::Value::integer(3), cvn::Value::integer(4)};
  for (auto _ : state) {
    cvn::Value r = cvn::send(obj, sym, args);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same send with the message named by text, interned on every call.
void send_by_name(benchmark::State& state) {
  cvn::Value obj = cvn::send(cvn::class_function("BenchPoint", define_bench_point), "new");
  const std::string name = "combine";
  const cvn::Value args[] = {cvn::Value::integer(3), cvn::Value::integer(4)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(name.data());
    cvn::Value r = cvn::send(obj, cvn::intern(name), args);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- blocks ------------------------------------------------------------------------

void run_block(benchmark::State& state, const cvn::Value& block) {
  const cvn::Value args[] = {cvn::Value::integer(20)};
  cvn::Outcome check = cvn::guarded(cvn::break_block(), [&] { return cvn::eval(block, args); });
  if (check.broke || check.value.as_int() != 41) {
    state.SkipWithError("the block answers a wrong value");
    return;
  }
  for (auto _ : state) {
    cvn::Value r = cvn::eval(block, args);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void cpp_block_eval(benchmark::State& state) {
  cvn::Value block = cvn::make_block(
      [](cvn::Call& c) { return cvn::Value::integer(c.arg(1).as_int() * 2 + 1); }, "{|x| x * 2 + 1}");
  run_block(state, block);
}

constexpr const char* kNoMacro = "macro compiler not available";

void macro_block_eval(benchmark::State& state) {
  // A compiler that is missing or fails must not end the run.
  cvn::Outcome compiled = cvn::guarded(cvn::break_block(), [] { return cvn::compile_block("{|x| x * 2 + 1}"); });
  cvn::Value block = compiled.broke ? cvn::Value() : compiled.value;
  if (!block.is_block()) {
    state.SkipWithError(kNoMacro);
    return;
  }
  run_block(state, block);
}

BENCHMARK(plain_virtual_call)->Arg(0);
BENCHMARK(send_two_args);
BENCHMARK(send_by_name);
BENCHMARK(cpp_block_eval);
BENCHMARK(macro_block_eval);

// ---- the summary -------------------------------------------------------------------

using cvn::bench::CollectingReporter;

void print_summary(const CollectingReporter& rep) {
  const auto& res = rep.results();
  auto find = [&](const char* n) -> const CollectingReporter::Result* {
    auto it = res.find(n);
    return it == res.end() ? nullptr : &it->second;
  };
  const auto* plain = find("plain_virtual_call");
  std::printf("\nRates (per second of CPU):\n");
  for (const auto& [name, r] : res) {
    if (!r.error.empty()) std::printf("  %-20s %s\n", name.c_str(), r.error.c_str());
    else if (r.seconds > 0) std::printf("  %-20s %14.0f\n", name.c_str(), 1.0 / r.seconds);
  }
  if (!plain || plain->seconds <= 0) {
    std::printf("\nno reference measurement: ratios not available\n");
    return;
  }
  struct Ratio {
    const char* label;
    const char* bench;
    double target;
  };
  const Ratio ratios[] = {
      {"send/plain", "send_two_args", 30},
      {"send by name/plain", "send_by_name", 0},
      {"block/plain", "cpp_block_eval", 0},
      {"macro block/plain", "macro_block_eval", 50},
  };
  std::printf("\n");
  for (const Ratio& q : ratios) {
    const auto* r = find(q.bench);
    if (!r) {
      std::printf("%s = not measured\n", q.label);
    } else if (!r->error.empty()) {
      std::printf("%s = %s\n", q.label, r->error.c_str());
    } else {
      double ratio = r->seconds / plain->seconds;
      if (q.target > 0)
        std::printf("%s = %.1f (target %.0f: %s)\n", q.label, ratio, q.target, ratio <= q.target ? "met" : "missed");
      else
        std::printf("%s = %.1f\n", q.label, ratio);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Ratios drift when the machine is busy: by default repeat each benchmark in
  // random interleaving and compare medians. Flags given on the command line,
  // parsed later, win.
  std::vector<char*> args{argv[0]};
  char repetitions[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char min_time[] = "--benchmark_min_time=0.2";
  for (char* a : {repetitions, interleave, aggregates, min_time}) args.push_back(a);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  cvn::install_runtime();
  CollectingReporter reporter(CollectingReporter::Clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
