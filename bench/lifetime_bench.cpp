// Cost of the cycle collector against references measured in the same run:
// building and dropping cyclic structures (collected) against acyclic ones
// (freed by their counts), and dropping a reference to a container (checked for
// a possible cycle root) against dropping one to a string (never checked).
#include <benchmark/benchmark.h>

#include "bench/collecting_reporter.h"

#include <cstdio>
#include <vector>

#include "platform/runtime/runtime.h"

namespace {

constexpr int kStructures = 1000;

// A parent object with a child array holding a block that captures the parent
// when `cyclic`; without the capture the same things are freed by their counts.
void define_bench_node(cvn::ClassBuilder& b) { b.var("children"); }

cvn::Value node_class() { return cvn::class_function("BenchNode", define_bench_node); }

void build_and_drop(benchmark::State& state, bool cyclic) {
  const cvn::Value cls = node_class();
  for (auto _ : state) {
    for (int i = 0; i < kStructures; ++i) {
      cvn::Value parent = cvn::instantiate(cls);
      cvn::Value held = cyclic ? parent : cvn::Value::integer(i);
      cvn::Value block = cvn::make_block([](cvn::Call& c) { return c.captured()[0]; }, "{|| parent}", {held});
      cvn::slot(parent, "children") = cvn::Value::array({block});
    }
    cvn::collect_cycles();  // both pay for one collection, the acyclic one finds nothing
  }
  if (cvn::live_counts()["BenchNode"] != 0) state.SkipWithError("structures were left alive");
  state.SetItemsProcessed(state.iterations() * kStructures);
}

void acyclic_structures(benchmark::State& state) { build_and_drop(state, false); }
void cyclic_structures(benchmark::State& state) { build_and_drop(state, true); }

// Copying and dropping a reference: the container's release checks whether it
// may have become garbage in a cycle, the string's does not.
void copy_drop(benchmark::State& state, const cvn::Value& v) {
  const cvn::Value keep = v;  // a second holder, so every drop leaves the count above zero
  for (auto _ : state) {
    cvn::Value copy = v;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations());
}

void drop_string_ref(benchmark::State& state) { copy_drop(state, cvn::Value::str("a string value")); }
void drop_array_ref(benchmark::State& state) { copy_drop(state, cvn::Value::array({cvn::Value::integer(1)})); }

BENCHMARK(acyclic_structures);
BENCHMARK(cyclic_structures);
BENCHMARK(drop_string_ref);
BENCHMARK(drop_array_ref);

using cvn::bench::CollectingReporter;

void print_ratio(const CollectingReporter& rep, const char* label, const char* bench, const char* reference) {
  const auto& res = rep.results();
  auto b = res.find(bench), r = res.find(reference);
  if (b == res.end() || r == res.end() || !b->second.error.empty() || !r->second.error.empty() ||
      r->second.seconds <= 0) {
    std::printf("%s = not measured\n", label);
    return;
  }
  std::printf("%s = %.2f\n", label, b->second.seconds / r->second.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  cvn::install_runtime();
  return cvn::bench::run_benchmarks(argc, argv, 5, [](const CollectingReporter& reporter) {
    std::printf("\n");
    print_ratio(reporter, "cyclic/acyclic (build, drop, collect)", "cyclic_structures", "acyclic_structures");
    print_ratio(reporter, "container drop/string drop", "drop_array_ref", "drop_string_ref");
  });
}
