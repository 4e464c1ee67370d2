// Collection filled from a control with 1,000 and 10,000 items (target:
// linear), against wrapping the same items one by one in the same run, the
// least a fill must do. Prints the times and the ratios at the end.
#include <benchmark/benchmark.h>

#include "bench/collecting_reporter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/automation/automation.h"
#include "platform/runtime/object.h"
#include "platform/windows/com.h"

namespace {

using cvn::Value;
using cvn::windows::ComPtr;
using cvn::windows::Variant;

// Each item carries one stored property, its zero-based index as text, so item 0 answers "0" for
// Key.
class Item final : public cvn::windows::DispatchObject {
 public:
  explicit Item(int64_t k) { stored("Key", Value::str(std::to_string(k))); }
  std::string_view type_name() const override { return "Item"; }
};

class Items final : public cvn::windows::DispatchObject {
 public:
  // The items are all made here, before the timed loops start, so neither benchmark pays for
  // creating the controls themselves.
  explicit Items(int64_t n) {
    for (int64_t i = 0; i < n; ++i) items.push_back(std::make_shared<Item>(i));
    method("Count", [this](auto) { return Variant(Value::integer(static_cast<int64_t>(items.size()))); });
    // Callers count from 1: Item(1) answers items[0] and Item(n) the last. An index of 0 or beyond
    // n makes at() throw rather than read outside the vector.
    method("Item", [this](std::span<Variant> a) { return Variant(items.at(static_cast<size_t>(a[0].value.as_int() - 1))); });
  }
  std::string_view type_name() const override { return "Items"; }
  std::vector<ComPtr> items;
};

class Owner final : public cvn::windows::DispatchObject {
 public:
  explicit Owner(int64_t n) : items_(std::make_shared<Items>(n)) {
    // Each read hands out another pointer to the same Items object, so the cost of the property
    // does not grow with n.
    computed("Panels", [this](auto) { return Variant(ComPtr(items_)); });
  }
  std::string_view type_name() const override { return "Owner"; }
  std::shared_ptr<Items> items_;
};

void wrap_each(benchmark::State& state, int64_t n) {
  auto items = std::make_shared<Items>(n);
  for (auto _ : state) {
    std::vector<Value> out;
    for (const ComPtr& i : items->items) out.push_back(cvn::automation::wrap_object(i, Value()));
    benchmark::DoNotOptimize(out);
    // Runs inside the timed loop, as the matching calls do in collection_fill, so both sides of
    // the ratio include this step.
    items->clear_calls();
  }
}
void wrap_1000(benchmark::State& s) { wrap_each(s, 1000); }
void wrap_10000(benchmark::State& s) { wrap_each(s, 10000); }
BENCHMARK(wrap_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(wrap_10000)->Unit(benchmark::kMillisecond);

void collection_fill(benchmark::State& state, int64_t n) {
  auto owner = std::make_shared<Owner>(n);
  const Value o = cvn::automation::wrap_object(owner, Value());
  // Both class objects are fetched once before the loop, which leaves the construction of the
  // collection as the measured work.
  const Value cls = cvn::call("AUTOMATIONOBJECT");
  const Value collection = cvn::call("COLLECTION");
  for (auto _ : state) {
    Value c = cvn::send(collection, cvn::intern("New"), o, Value::str("Panels"), cls);
    benchmark::DoNotOptimize(c);
    owner->clear_calls();
    owner->items_->clear_calls();
  }
}
void fill_1000(benchmark::State& s) { collection_fill(s, 1000); }
void fill_10000(benchmark::State& s) { collection_fill(s, 10000); }
BENCHMARK(fill_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(fill_10000)->Unit(benchmark::kMillisecond);

// A benchmark that was filtered out or failed has 0 seconds, and a single such value withholds the
// whole summary, since the figures below divide by one another.
void print_summary(const cvn::bench::CollectingReporter& rep) {
  const double f1 = rep.seconds("fill_1000"), f10 = rep.seconds("fill_10000");
  const double w1 = rep.seconds("wrap_1000"), w10 = rep.seconds("wrap_10000");
  std::printf("\n");
  if (f1 <= 0 || f10 <= 0 || w1 <= 0 || w10 <= 0) {
    std::printf("not measured\n");
    return;
  }
  std::printf("fill 1,000 items = %.2f ms, 10,000 items = %.2f ms\n", f1 * 1e3, f10 * 1e3);
  const double growth = f10 / f1;
  // Up to 13 passes as linear, which leaves room for noise: 2 ms and 24 ms give 12.0 and are met,
  // 2 ms and 28 ms give 14.0 and are missed.
  std::printf("fill 10,000/1,000 = %.1f (linear is 10: %s)\n", growth, growth <= 13 ? "met" : "missed");
  std::printf("fill/wrapping each at 1,000 = %.1f, at 10,000 = %.1f\n", f1 / w1, f10 / w10);
}

}  // namespace

int main(int argc, char** argv) {
  cvn::lib::attach();
  return cvn::bench::run_benchmarks(argc, argv, 5, print_summary);
}
