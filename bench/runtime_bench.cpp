// Cost of the core's dynamic dispatch against a plain C++ virtual call measured in
// the same run: a late-bound send (by symbol, and by a name interned on every
// call), a C++ block and a macro-compiled block; what the runtime lock costs a
// single thread (a switch point, a wait's round trip) and what four threads get
// out of it.
#include <benchmark/benchmark.h>

#include "bench/collecting_reporter.h"
#include "bench/plain_call.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/runtime/threads.h"

namespace {

// ---- the reference ----------------------------------------------------------------

using cvn::bench::plain_virtual_call;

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

// ---- the runtime lock ----------------------------------------------------------------

// What every call pays for the thread model while no other thread asks for the lock.
void switch_point_cost(benchmark::State& state) {
  for (auto _ : state) {
    cvn::switch_point();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// What every wait and blocking read or write pays besides the wait itself.
void lock_round_trip(benchmark::State& state) {
  for (auto _ : state) {
    cvn::Unlocked wait;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(plain_virtual_call)->Arg(0);
BENCHMARK(send_two_args);
BENCHMARK(send_by_name);
BENCHMARK(cpp_block_eval);
BENCHMARK(macro_block_eval);
BENCHMARK(switch_point_cost);
BENCHMARK(lock_round_trip);

// ---- four threads ------------------------------------------------------------------

using WallClock = std::chrono::steady_clock;

// Seconds that `units` evaluations of `work` take, one after another in this
// thread or each in a Thread of its own at once.
double run_units(const cvn::Value& work, int units, bool threaded) {
  const WallClock::time_point start = WallClock::now();
  if (!threaded) {
    for (int i = 0; i < units; ++i) cvn::eval(work, {});
  } else {
    std::vector<cvn::Value> threads;
    for (int i = 0; i < units; ++i) {
      threads.push_back(cvn::send(cvn::thread_class(), "new"));
      cvn::send(threads.back(), "start", work);
    }
    for (const cvn::Value& t : threads) cvn::send(t, "synchronize", 0);
  }
  return std::chrono::duration<double>(WallClock::now() - start).count();
}

// The median over five runs of threaded against serial time for the same work.
double threads_ratio(const char* text) {
  cvn::Outcome compiled = cvn::guarded(cvn::break_block(), [&] { return cvn::compile_block(text); });
  if (compiled.broke || !compiled.value.is_block()) return 0;
  std::vector<double> ratios;
  for (int i = 0; i < 5; ++i) {
    const double serial = run_units(compiled.value, 4, false);
    const double threaded = run_units(compiled.value, 4, true);
    ratios.push_back(threaded / serial);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[2];
}

void print_threads() {
  std::printf("\nFour threads against one thread doing the same four pieces of work (wall time):\n");
  const double compute = threads_ratio("{|| AEval(Array(200000), {|x, i| x := i * 2 + 1})}");
  const double waits = threads_ratio("{|| AEval(Array(10), {|| Sleep(1)})}");
  std::printf("four computing threads/serial = %.2f (one lock: about 1)\n", compute);
  std::printf("four waiting threads/serial = %.2f (waits overlap: about 0.25)\n", waits);
}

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
      {"switch point/plain", "switch_point_cost", 0},
      {"lock round trip/plain", "lock_round_trip", 0},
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
  cvn::install_runtime();
  return cvn::bench::run_benchmarks(argc, argv, 5, [](const CollectingReporter& reporter) {
    print_summary(reporter);
    print_threads();
  });
}
