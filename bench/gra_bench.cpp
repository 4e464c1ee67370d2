// CvpPresSpace's drawing against the floor measured in the same run: a
// 20-character caption through DrawFormattedStr (points mapped, a DC locked
// with the space's attributes, DrawTextA through the GUI parts' wrappers)
// against the same text rendered with the font straight into a surface, and a
// 200 x 200 DrawGradientFill (vertex and mesh strings, a lock in the space's
// coordinates, MSIMG32's GradientFill through DllCall) against the same
// gradient computed by a plain loop into a surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/collecting_reporter.h"
#include "library/library.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/runtime/runtime.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/window_system.h"

namespace {

using cvn::Value;
using cvn::windows::raster::Surface;

constexpr int kSide = 200;
const std::string kCaption = "Twenty chars caption";  // 20 characters

Value n(int64_t v) { return Value::integer(v); }
Value point(int64_t x, int64_t y) { return Value::array({n(x), n(y)}); }

// A window with a CvpPresSpace on it, made once.
struct Space {
  uint32_t hwnd = 0;
  Value part, ps;
};

Space& space() {
  static Space s = [] {
    Space made;
    cvn::windows::WindowParams p;
    p.class_name = "Static";
    p.style = cvn::windows::kWsVisible;
    p.rect = {0, 0, 320, 240};
    made.hwnd = cvn::windows::create_window(p);
    const Value cls = cvn::class_function("BenchPart", [](cvn::ClassBuilder& b) {
      b.var("hwnd");
      b.method("GetHWND", [](cvn::Call& c) { return cvn::get(c.self(), "hwnd"); });
    });
    made.part = cvn::send(cls, "New");
    cvn::put(made.part, "hwnd", n(made.hwnd));
    made.ps = cvn::send(cvn::call("CVPPRESSPACE"), "New");
    cvn::send(made.ps, "Create", made.part);
    return made;
  }();
  return s;
}

void caption(benchmark::State& state) {
  const Value ps = space().ps;
  const Value from = point(10, 100), to = point(300, 130), text = Value::str(kCaption), flags = n(0x20 | 0x4);
  for (auto _ : state) benchmark::DoNotOptimize(cvn::send(ps, "DrawFormattedStr", from, to, text, flags));
}

void caption_floor(benchmark::State& state) {
  const auto font = cvn::windows::raster::Font::at(13);
  auto s = Surface::create(320, 240, 0xFFFFFF);
  const std::u32string text(kCaption.begin(), kCaption.end());
  for (auto _ : state) {
    font->draw(*s, 10, 109, text, 0, s->bounds());
    benchmark::DoNotOptimize(s->pixels().data());
  }
}

void gradient(benchmark::State& state) {
  const Value ps = space().ps;
  const Value colors = Value::array({cvn::call("GRAMAKERGBCOLOR", Value::array({n(255), n(0), n(0)})),
                                     cvn::call("GRAMAKERGBCOLOR", Value::array({n(0), n(0), n(255)}))});
  const Value from = point(10, 10), to = Value::array({point(10 + kSide - 1, 10 + kSide - 1)});
  for (auto _ : state) benchmark::DoNotOptimize(cvn::send(ps, "DrawGradientFill", from, to, colors, n(0)));
}

// Each column's colour interpolated from its 16-bit channels (its high byte
// kept), then the rows filled with them.
void gradient_floor(benchmark::State& state) {
  auto s = Surface::create(320, 240, 0xFFFFFF);
  const int r1 = 255 << 8, b1 = 0, r2 = 0, b2 = 255 << 8;
  std::vector<uint32_t> columns(kSide);
  for (auto _ : state) {
    for (int i = 0; i < kSide; ++i) {
      const auto r = static_cast<uint32_t>(r1 + (r2 - r1) * i / kSide) >> 8;
      const auto b = static_cast<uint32_t>(b1 + (b2 - b1) * i / kSide) >> 8;
      columns[static_cast<size_t>(i)] = r << 16 | b;
    }
    for (int y = 30; y < 30 + kSide; ++y) std::copy(columns.begin(), columns.end(), s->row(y) + 10);
    benchmark::DoNotOptimize(s->pixels().data());
  }
}

BENCHMARK(caption)->Unit(benchmark::kMicrosecond);
BENCHMARK(caption_floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(gradient_floor)->Unit(benchmark::kMicrosecond);

void ratio(const cvn::bench::CollectingReporter& rep, const char* what, const char* name, const char* floor,
           double target) {
  const auto& res = rep.results();
  const auto b = res.find(name), f = res.find(floor);
  if (b == res.end() || f == res.end() || f->second.seconds <= 0 || b->second.seconds <= 0) {
    std::printf("%s/floor = not measured\n", name);
    return;
  }
  std::printf("%s/floor (%s) = %.2f (target at most %.0f); %.0f per second\n", name, what,
              b->second.seconds / f->second.seconds, target, 1 / b->second.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  cvn::lib::attach();
  cvn::set_error_block(cvn::make_block([](cvn::Call& c) {
    std::fprintf(stderr, "error: %s\n", cvn::describe_error(c.arg(1)).c_str());
    std::exit(2);
    return Value();
  }));
  return cvn::bench::run_benchmarks(argc, argv, 5, [](const cvn::bench::CollectingReporter& rep) {
    std::printf("\n");
    ratio(rep, "a 20-character caption through DrawFormattedStr", "caption", "caption_floor", 3);
    ratio(rep, "a 200 x 200 DrawGradientFill", "gradient", "gradient_floor", 2);
  });
}
