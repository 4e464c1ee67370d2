// A tool bar of n keyed buttons with images, each then clicked: through the
// library and the event road (CvpToolBar:AddItem, the button's image named through
// SetProperty from an attached image list, a click as pointer messages
// through the window system, the control's event, the posted application
// event, HandleEvent and the program's ButtonClick block), beside the same
// work as plain C++ calls into the simulated control (add_button naming the
// key and the image, click) measured in the same run; the image list is filled outside
// the time in both. Prints the time per button at 100 and 1,000 buttons, the growth from
// 100 to 1,000 and the road/plain ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/collecting_reporter.h"
#include "library/library.h"
#include "platform/automation/activex_control.h"
#include "platform/controls/controls.h"
#include "platform/controls/toolbar.h"
#include "platform/gui/gui.h"
#include "platform/runtime/runtime.h"
#include "platform/screen/events.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/window_system.h"

namespace {

using cvn::Value;
namespace windows = cvn::windows;
namespace controls = cvn::controls;

int g_clicks = 0;

// The scripted click's messages at the middle of a button of the control's window.
void click(uint32_t hwnd, const windows::raster::Rect& r) {
  auto at = windows::client_to_screen(hwnd, {r.left + r.width() / 2, r.top + r.height() / 2});
  windows::pointer_input(windows::PointerKind::LeftDown, at->x, at->y);
  windows::pointer_input(windows::PointerKind::LeftUp, at->x, at->y);
}

// Delivers the posted events to their parts' HandleEvent.
void pump() {
  while (cvn::screen::app_events_pending() > 0) {
    const cvn::screen::AppEventRecord e = cvn::screen::take_app_event(0, "tool_bar_bench");
    if (e.code == 0) break;
    if (e.source.is_object()) cvn::send(e.source, "HandleEvent", Value::integer(e.code), e.mp1, e.mp2);
  }
}

// An image list holding n pictures under "K1".."Kn".
windows::ComPtr image_list(int n, const windows::raster::Surface& picture) {
  auto list = windows::create_object("MSComctlLib.ImageListCtrl");
  auto images = windows::com_get(*list, "ListImages", {})->object;
  for (int i = 1; i <= n; ++i) {
    std::vector<windows::Variant> add{
        Value(), Value::str("K" + std::to_string(i)),
        windows::make_picture(windows::kPicTypeBitmap, windows::bitmap_of_pixels(picture, 24), true)};
    windows::com_call(*images, "Add", add);
  }
  return list;
}

void road(benchmark::State& state, int n, const windows::raster::Surface& picture) {
  const Value form = cvn::send(cvn::send(cvn::call("CVPDIALOG"), "New", cvn::call("APPDESKTOP"), Value(),
                                         Value::array({Value::integer(0), Value::integer(0)}),
                                         Value::array({Value::integer(1000), Value::integer(700)})),
                               "Create");
  cvn::send(form, "Show");
  const Value counter = cvn::make_block([](cvn::Call&) {
    ++g_clicks;
    return Value();
  });
  const Value image = Value::str("Image");
  for (auto _ : state) {
    state.PauseTiming();
    g_clicks = 0;
    Value bar = cvn::send(cvn::call("CVPTOOLBAR"), "New", form, Value(), Value::array({Value::integer(0), Value::integer(0)}));
    cvn::send(bar, "Create", Value(), Value(), Value(), Value::array({Value::integer(900), Value::integer(10)}),
              Value(), Value::logical(true));
    cvn::put(bar, "ButtonClick", counter);
    auto* c = dynamic_cast<controls::ToolbarControl*>(cvn::automation::hosted_control(bar));
    windows::com_put(*c, "ImageList", {}, windows::Variant(image_list(n, picture)));
    state.ResumeTiming();
    for (int i = 1; i <= n; ++i) {
      const Value button = cvn::send(bar, "AddItem", Value(), Value(), Value(), Value(), Value(), Value(),
                                     Value::str("B" + std::to_string(i)));
      cvn::send(button, "SetProperty", image, Value::str("K" + std::to_string(i)));
    }
    // The bar takes the height of its rows, so every button can be clicked.
    cvn::send(bar, "SetSize", Value::array({Value::integer(900), Value::integer(c->natural_size().height)}));
    for (int i = 1; i <= n; ++i) {
      click(c->hwnd(), c->button_rect(i));
      pump();
    }
    state.PauseTiming();
    const int high = c->natural_size().height;
    cvn::send(bar, "Destroy");
    cvn::collect_cycles();
    if (g_clicks != n) {
      state.SkipWithError(("not every click reached the block: " + std::to_string(g_clicks) + " of " + std::to_string(n) + ", bar " + std::to_string(high) + " high").c_str());
      break;
    }
    state.ResumeTiming();
  }
  cvn::send(form, "Destroy");
}

// The same through C++: the control's own calls, its events to a counting site.
class CountingSite final : public windows::ControlSite {
 public:
  void fire_event(int, std::span<windows::Variant>) override { ++g_clicks; }
};

void plain(benchmark::State& state, int n, const windows::raster::Surface& picture) {
  CountingSite site;
  for (auto _ : state) {
    state.PauseTiming();
    g_clicks = 0;
    auto bar = controls::ToolbarControl::make(false);
    windows::WindowParams p;
    p.class_name = "AxHost";
    p.style = windows::kWsVisible;
    p.rect = {0, 0, 900, 28};
    const uint32_t hwnd = windows::create_window(p);
    bar->attach(hwnd, &site);
    windows::com_put(*bar, "ImageList", {}, windows::Variant(image_list(n, picture)));
    state.ResumeTiming();
    for (int i = 1; i <= n; ++i)
      bar->add_button(i, Value::str("B" + std::to_string(i)), Value(), Value(), Value::str("K" + std::to_string(i)));
    windows::move_window(hwnd, {0, 0, 900, bar->natural_size().height});
    for (int i = 1; i <= n; ++i) bar->click(i);
    state.PauseTiming();
    bar->detach();
    windows::destroy_window(hwnd);
    if (g_clicks != n) {
      state.SkipWithError("not every click reached the site");
      break;
    }
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  cvn::install_runtime();
  cvn::lib::attach();
  static auto picture = windows::raster::Surface::create(16, 16, 0xC0C0C0);
  windows::raster::fill_rect(*picture, {1, 1, 15, 15}, 0xE02020);
  for (int n : {100, 1000}) {
    benchmark::RegisterBenchmark(("road_" + std::to_string(n)).c_str(), [n](benchmark::State& s) { road(s, n, *picture); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("plain_" + std::to_string(n)).c_str(), [n](benchmark::State& s) { plain(s, n, *picture); })
        ->Unit(benchmark::kMillisecond);
  }
  return cvn::bench::run_benchmarks(argc, argv, 3, [](const cvn::bench::CollectingReporter& rep) {
    const auto& res = rep.results();
    const auto seconds = [&](const std::string& name) {
      const auto r = res.find(name);
      return r == res.end() || !r->second.error.empty() ? 0.0 : r->second.seconds;
    };
    std::printf("\n");
    for (int n : {100, 1000}) {
      const double r = seconds("road_" + std::to_string(n)), p = seconds("plain_" + std::to_string(n));
      if (r <= 0 || p <= 0) {
        std::printf("%d buttons: not measured\n", n);
        continue;
      }
      std::printf("%d buttons: road %.1f us per button, plain %.1f us per button, road/plain = %.1f\n", n,
                  r / n * 1e6, p / n * 1e6, r / p);
    }
    const double r100 = seconds("road_100"), r1000 = seconds("road_1000");
    if (r100 > 0 && r1000 > 0)
      std::printf("road growth from 100 to 1000 buttons = %.1f times (linear: 10)\n", r1000 / r100);
  });
}
