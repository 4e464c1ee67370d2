// A dialog's worth of drawing through the simulated window system against the
// floor measured in the same run: 100 child windows created, each painted
// through DllCall (FillRect, DrawEdge, DrawTextA on a DC of its own) and the
// whole composited into one picture, against the same rectangles filled and the
// same captions rendered straight into one surface.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/collecting_reporter.h"
#include "platform/runtime/runtime.h"
#include "platform/windows/dll.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/structs.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_system.h"

namespace {

using cvn::windows::raster::Rect;

constexpr int kChildren = 100;

Rect child_rect(int i) {
  const int x = 10 + (i % 5) * 120, y = 30 + (i / 5) * 26;
  return {x, y, x + 110, y + 22};
}

std::string caption(int i) { return "&Caption " + std::to_string(i); }

std::string rect_bytes(Rect r) {
  std::string b(cvn::windows::kRectSize, '\0');
  cvn::windows::write_rect(b, r);
  return b;
}

int64_t api(const char* dll, const char* entry, std::vector<cvn::Value> args) {
  std::vector<cvn::Value> all = {cvn::Value::str(dll), cvn::Value::integer(32), cvn::Value::str(entry)};
  all.insert(all.end(), args.begin(), args.end());
  return cvn::call_function("DLLCALL", all).as_int();
}

void dialog(benchmark::State& state) {
  using namespace cvn::windows;
  const auto n = [](int64_t v) { return cvn::Value::integer(v); };
  for (auto _ : state) {
    WindowParams params;
    params.style = kWsVisible;
    params.rect = {100, 100, 720, 700};
    const uint32_t dlg = create_window(params);
    for (int i = 0; i < kChildren; ++i) {
      WindowParams c;
      c.style = kWsVisible | kWsChild;
      c.parent = dlg;
      c.rect = child_rect(i);
      const uint32_t h = create_window(c);
      const int64_t dc = api("USER32", "GetDC", {n(h)});
      const std::string all = rect_bytes({0, 0, 110, 22});
      api("USER32", "FillRect", {n(dc), cvn::Value::str(all), n(15 + 1)});
      api("USER32", "DrawEdge", {n(dc), cvn::Value::str(all), n(0x5), n(0xF)});
      api("GDI32", "SetBkMode", {n(dc), n(1)});
      const std::string text = caption(i);
      api("USER32", "DrawTextA", {n(dc), cvn::Value::str(text), n(static_cast<int64_t>(text.size())),
                                  cvn::Value::str(all), n(0x20 | 0x4 | 0x1)});
      api("USER32", "ReleaseDC", {n(h), n(dc)});
    }
    auto picture = compose(dlg);
    benchmark::DoNotOptimize(picture);
    destroy_window(dlg);
  }
}

void floor_drawing(benchmark::State& state) {
  using namespace cvn::windows;
  const auto font = raster::Font::at(kDefaultFontPixels);
  for (auto _ : state) {
    auto s = raster::Surface::create(620, 600, 0);
    for (int i = 0; i < kChildren; ++i) {
      const Rect r = child_rect(i);
      raster::fill_rect(*s, r, 0xD4D0C8);
      std::u32string text;
      for (char ch : caption(i))
        if (ch != '&') text.push_back(static_cast<char32_t>(ch));
      font->draw(*s, r.left + (r.width() - font->measure(text)) / 2, r.top + (r.height() - font->height()) / 2, text,
                 0, r);
    }
    benchmark::DoNotOptimize(s);
  }
}

BENCHMARK(dialog)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_drawing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cvn::install_runtime();
  cvn::windows::install_windows();
  return cvn::bench::run_benchmarks(argc, argv, 5, [](const cvn::bench::CollectingReporter& rep) {
    const auto& res = rep.results();
    auto b = res.find("dialog"), r = res.find("floor_drawing");
    if (b == res.end() || r == res.end() || r->second.seconds <= 0) {
      std::printf("dialog/floor = not measured\n");
      return;
    }
    std::printf("\ndialog/floor (100 children painted through DllCall and composited) = %.2f (target at most 5)\n",
                b->second.seconds / r->second.seconds);
  });
}
