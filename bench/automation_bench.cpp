// Late-bound property reads and method calls on a simulated control, through
// an AutomationObject's fall-back and the one logged road to the object,
// against a plain C++ virtual call measured in the same run (target: within 60
// calls' time, twice the plain send's budget, since a dispatch by name sits on
// top). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include "bench/collecting_reporter.h"
#include "bench/plain_call.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/automation/automation.h"
#include "platform/gui/gui.h"
#include "platform/runtime/runtime.h"
#include "platform/windows/com.h"
#include "platform/windows/dll.h"

namespace {

using cvn::bench::plain_virtual_call;
BENCHMARK(plain_virtual_call)->Arg(0);

// A control as the simulated ones are: members declared in a table.
class BenchControl final : public cvn::windows::DispatchObject {
 public:
  BenchControl() {
    stored("Caption", cvn::Value::str("text"));
    method("Combine", [](std::span<cvn::windows::Variant> a) {
      return cvn::windows::Variant(cvn::Value::integer(a[0].value.as_int() * a[1].value.as_int() + 1));
    });
  }
  std::string_view type_name() const override { return "BenchControl"; }
};

cvn::Value wrapper() {
  static const cvn::Value w = cvn::automation::wrap_object(std::make_shared<BenchControl>(), cvn::Value());
  return w;
}

void late_property_read(benchmark::State& state) {
  const cvn::Value w = wrapper();
  const cvn::Symbol caption = cvn::intern("Caption");
  for (auto _ : state) {
    cvn::Value v = cvn::get(w, caption);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(late_property_read);

void late_method_call(benchmark::State& state) {
  const cvn::Value w = wrapper();
  const cvn::Symbol combine = cvn::intern("Combine");
  const cvn::Value a = cvn::Value::integer(3), b = cvn::Value::integer(4);
  for (auto _ : state) {
    cvn::Value v = cvn::send(w, combine, a, b);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(late_method_call);

void print_summary(const cvn::bench::CollectingReporter& rep) {
  const auto& res = rep.results();
  const auto find = [&](const char* n) -> const cvn::bench::CollectingReporter::Result* {
    auto it = res.find(n);
    return it == res.end() || !it->second.error.empty() || it->second.seconds <= 0 ? nullptr : &it->second;
  };
  const auto* plain = find("plain_virtual_call");
  if (!plain) {
    std::printf("\nno reference measurement: ratios not available\n");
    return;
  }
  std::printf("\n");
  for (const auto& [label, bench] : {std::pair{"late property read/plain", "late_property_read"},
                                     std::pair{"late method call/plain", "late_method_call"}}) {
    const auto* r = find(bench);
    if (!r) {
      std::printf("%s = not measured\n", label);
      continue;
    }
    const double ratio = r->seconds / plain->seconds;
    std::printf("%s = %.1f (target 60: %s)\n", label, ratio, ratio <= 60 ? "met" : "missed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  cvn::install_runtime();
  cvn::windows::install_windows();
  cvn::gui::install_gui();
  cvn::automation::install_automation();
  return cvn::bench::run_benchmarks(argc, argv, 5, print_summary);
}
