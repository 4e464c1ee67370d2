// A dialog's worth of drawing against the floor measured in the same run: the
// same rectangles filled and the same captions rendered straight into one
// surface. Measured twice: 100 child windows painted through DllCall
// (FillRect, DrawEdge, DrawTextA on a DC of their own), and a dialog part with
// 100 child parts (push buttons, entry fields, statics with captions) created,
// painted by the window system's paint driver and composited into one picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/collecting_reporter.h"
#include "platform/gui/gui.h"
#include "platform/gui/window.h"
#include "platform/runtime/macro.h"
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

// Five columns and twenty rows, with a gap of 10 across and 4 down. Child 7 is in column 2, row 1,
// so it gets {250, 56, 360, 78}; child 99 ends at 600, 546, inside the 620 x 600 area.
Rect child_rect(int i) {
  const int x = 10 + (i % 5) * 120, y = 30 + (i / 5) * 26;
  return {x, y, x + 110, y + 22};
}

std::string caption(int i) { return "&Caption " + std::to_string(i); }

// Packs the rectangle into kRectSize bytes, since the drawing functions called through DllCall
// receive it as a string.
std::string rect_bytes(Rect r) {
  std::string b(cvn::windows::kRectSize, '\0');
  cvn::windows::write_rect(b, r);
  return b;
}

// Puts the library name, 32 and the entry name ahead of the arguments and answers the result as an
// integer, which is how a device context comes back from GetDC.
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
    // 720 - 100 by 700 - 100 is 620 x 600, the size of the surface in floor_drawing.
    params.rect = {100, 100, 720, 700};
    const uint32_t dlg = create_window(params);
    for (int i = 0; i < kChildren; ++i) {
      WindowParams c;
      c.style = kWsVisible | kWsChild;
      c.parent = dlg;
      c.rect = child_rect(i);
      const uint32_t h = create_window(c);
      const int64_t dc = api("USER32", "GetDC", {n(h)});
      // Relative to the child's own device context, so it starts at 0, 0; 110 x 22 must stay equal
      // to the size child_rect gives.
      const std::string all = rect_bytes({0, 0, 110, 22});
      // FillRect accepts a system colour index plus one in place of a brush, hence the + 1. The
      // fill comes first because the edge and the text are drawn over it.
      api("USER32", "FillRect", {n(dc), cvn::Value::str(all), n(15 + 1)});
      api("USER32", "DrawEdge", {n(dc), cvn::Value::str(all), n(0x5), n(0xF)});
      api("GDI32", "SetBkMode", {n(dc), n(1)});
      const std::string text = caption(i);
      api("USER32", "DrawTextA", {n(dc), cvn::Value::str(text), n(static_cast<int64_t>(text.size())),
                                  cvn::Value::str(all), n(0x20 | 0x4 | 0x1)});
      // Each GetDC is paired with a release within the same pass, so device contexts do not pile
      // up over the iterations.
      api("USER32", "ReleaseDC", {n(h), n(dc)});
    }
    auto picture = compose(dlg);
    benchmark::DoNotOptimize(picture);
    destroy_window(dlg);
  }
}

// The part kinds in turn; positions count y from the bottom of the 620 x 600 client.
void parts_dialog(benchmark::State& state) {
  using namespace cvn;
  static const char* kKinds[] = {"CvpBasePushButton", "CvpBaseSLE", "CvpBaseStatic"};
  for (auto _ : state) {
    // The dialog is built from source text on each pass, so evaluating the expression is part of
    // the measured time.
    const Value dlg = macro_eval("CvpBaseDialog():New(NIL, NIL, {100, 100}, {620, 600}):Create()");
    for (int i = 0; i < kChildren; ++i) {
      const Rect r = child_rect(i);
      // Turns the top-based rectangle around: child 0 has its bottom at 52, so its y is 600 - 52 =
      // 548.
      const Value pos = Value::array({Value::integer(r.left), Value::integer(600 - r.bottom)});
      const Value size = Value::array({Value::integer(r.width()), Value::integer(r.height())});
      const Value part = send(send(call_function(kKinds[i % 3], {}), "New", dlg, Value(), pos, size), "Create");
      const std::string text = caption(i);
      // Kind 1 is the entry field, which takes its text as data; the button and the static take it
      // as a caption.
      if (i % 3 == 1)
        send(part, "SetData", Value::str(text));
      else
        send(part, "SetCaption", Value::str(text));
    }
    // Runs the outstanding paints before the picture is composed, so that it is taken with the
    // parts already drawn.
    windows::paint_pending();
    auto picture = windows::compose(gui::part_hwnd(dlg));
    benchmark::DoNotOptimize(picture);
    send(dlg, "Destroy");
  }
}

void floor_drawing(benchmark::State& state) {
  using namespace cvn::windows;
  // The font is fetched once, outside the loop, so the floor holds only filling, measuring and
  // drawing.
  const auto font = raster::Font::at(kDefaultFontPixels);
  for (auto _ : state) {
    auto s = raster::Surface::create(620, 600, 0);
    for (int i = 0; i < kChildren; ++i) {
      const Rect r = child_rect(i);
      raster::fill_rect(*s, r, 0xD4D0C8);
      std::u32string text;
      // Drops the ampersand, which marks the access key and is not shown. Widening byte by byte is
      // enough because the captions are plain ASCII.
      for (char ch : caption(i))
        if (ch != '&') text.push_back(static_cast<char32_t>(ch));
      // Centres the text both ways: a caption 60 wide in child 0 starts at 10 + (110 - 60) / 2 =
      // 35.
      font->draw(*s, r.left + (r.width() - font->measure(text)) / 2, r.top + (r.height() - font->height()) / 2, text,
                 0, r);
    }
    benchmark::DoNotOptimize(s);
  }
}

BENCHMARK(dialog)->Unit(benchmark::kMillisecond);
BENCHMARK(parts_dialog)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_drawing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cvn::install_runtime();
  cvn::windows::install_windows();
  cvn::gui::install_gui();
  return cvn::bench::run_benchmarks(argc, argv, 5, [](const cvn::bench::CollectingReporter& rep) {
    const auto& res = rep.results();
    const auto r = res.find("floor_drawing");
    const auto report = [&](const char* name, const char* what) {
      const auto b = res.find(name);
      if (b == res.end() || r == res.end() || r->second.seconds <= 0) {
        std::printf("%s/floor = not measured\n", name);
        return;
      }
      // Both times are medians per iteration, so 6 ms over a floor of 1.5 ms prints 4.00. The
      // target is only printed beside the ratio, with no verdict.
      std::printf("%s/floor (%s) = %.2f (target at most 5)\n", name, what, b->second.seconds / r->second.seconds);
    };
    std::printf("\n");
    report("dialog", "100 children painted through DllCall and composited");
    report("parts_dialog", "a dialog part with 100 child parts created, painted and composited");
  });
}
