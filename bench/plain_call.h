// The reference the dispatch benchmarks measure against in the same run: a
// plain C++ virtual call (register it with BENCHMARK(plain_virtual_call)->Arg(0)).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace cvn::bench {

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

inline void plain_virtual_call(benchmark::State& state) {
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

}  // namespace cvn::bench
