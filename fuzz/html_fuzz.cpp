// Fuzz target: any bytes as a web page through the simulated browser's load
// path: the page served at an address, navigated to, parsed for its title,
// text, links and frames (every frame gets its events), and drawn into a
// window-sized surface whose width comes from the bytes. Nothing may crash,
// the title and text must come out, and every link box must lie inside the
// surface.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/library.h"
#include "platform/controls/browser/browser.h"
#include "platform/controls/browser/resources.h"
#include "platform/runtime/runtime.h"

using namespace cvn::controls::browser;

namespace {

class CountingSite final : public cvn::windows::ControlSite {
 public:
  void fire_event(int, std::span<cvn::windows::Variant>) override { ++events; }
  int events = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    cvn::lib::attach();
    cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  set_web_resource("http://fuzz.test/dir/page.htm", {200, bytes});
  auto browser = std::make_shared<WebBrowser>();
  CountingSite site;
  browser->attach(0, &site);
  std::vector<cvn::windows::Variant> args{cvn::Value::str("http://fuzz.test/dir/page.htm")};
  cvn::windows::com_call(*browser, "Navigate", args);
  if (browser->ready_state() != kReadyComplete || browser->title().empty()) std::abort();
  (void)browser->text();
  const int width = 40 + (size ? data[0] : 0) * 3;
  auto surface = cvn::windows::raster::Surface::create(width, 200);
  browser->paint(*surface);
  for (const LinkBox& box : browser->link_boxes()) {
    if (box.rect.left < 0 || box.rect.right > width || box.link < 0 ||
        static_cast<size_t>(box.link) >= browser->document().links.size())
      std::abort();
  }
  browser->detach();
  return 0;
}
