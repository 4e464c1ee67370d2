// The fixture of the tool-bar tests: the library attached over the automation
// layer's fixture, a form to put bars on, bars created on it, the simulated
// control behind a bar, coloured bitmap resources of the program to give as
// images, and the posted events pumped into HandleEvent.
#pragma once

#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/lifetime.h"
#include "platform/automation/activex_control.h"
#include "platform/windows/raster/surface.h"
#include "platform/controls/image_list.h"
#include "platform/controls/toolbar.h"
#include "platform/windows/bitmap_resources.h"
#include "platform/windows/raster/paint.h"
#include "tests/platform/automation/automation_fixture.h"
#include "tests/support/values.h"

namespace cvn::lib::activex::testing {

using namespace cvn::testing;
namespace raster = windows::raster;

// Bitmap resources 1 to 6 of the program: 16 x 16, a face of kFace[id] in a
// one-pixel frame of kGround.
inline constexpr uint32_t kGround = 0xC0C0C0;
inline constexpr uint32_t kFace[] = {0, 0xE02020, 0x20C020, 0x2020E0, 0xE0E020, 0x20E0E0, 0xE020E0};

inline controls::ImageListControl* list_control(const Value& list) {
  auto o = windows::com_object(static_cast<uint32_t>(get(list, "Interface").as_int()));
  return dynamic_cast<controls::ImageListControl*>(o.get());
}

// The keys of a list's images in order.
inline std::vector<std::string> list_keys(const Value& list) {
  std::vector<std::string> out;
  if (auto* l = list_control(list))
    for (const auto& i : l->images()) out.push_back(i->key());
  return out;
}

class ToolBarTest : public automation::testing::AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    for (uint16_t id = 1; id <= 6; ++id) {
      auto s = raster::Surface::create(16, 16, kGround);
      raster::fill_rect(*s, {1, 1, 15, 15}, kFace[id]);
      windows::register_module_bitmap("CVN.EXE", id, std::move(*s));
    }
    form_ = send(send(call("CVPDIALOG"), "New", call("APPDESKTOP"), Value(), A({N(20), N(20)}), A({N(400), N(300)})),
                 "Create");
    send(form_, "Show");
    record_live_counts();
  }
  void TearDown() override {
    for (const Value& b : bars_)
      if (send(b, "Status").as_int() == 1) send(b, "Destroy");
    bars_.clear();
    if (form_.is_object()) send(form_, "Destroy");
    form_ = Value();
    screen::reset_app_events();  // the last event may name a button
    collect_cycles();            // a button and its menu mirror hold each other
    library_entry(kProcessDetach);
    AutomationTest::TearDown();
  }

  // A tool bar on the form, created with `size` unless `create` is false; the
  // older control with `older`.
  Value bar(Value size = A({N(300), N(10)}), bool older = false, bool create = true) {
    Value b = send(call("CVPTOOLBAR"), "New", form_, Value(), A({N(0), N(0)}));
    if (older) put(b, "CLSID", S("COMCTL.Toolbar"));
    if (create) send(b, "Create", Value(), Value(), Value(), size, Value(), L(true));
    bars_.push_back(b);
    return b;
  }
  static controls::ToolbarControl* control(const Value& bar) {
    return dynamic_cast<controls::ToolbarControl*>(automation::hosted_control(bar));
  }
  // The control button behind a CvpToolBarButton.
  static std::shared_ptr<controls::ToolbarButton> control_button(const Value& button) {
    auto o = windows::com_object(static_cast<uint32_t>(get(button, "Interface").as_int()));
    return std::dynamic_pointer_cast<controls::ToolbarButton>(o);
  }
  // A left click in the middle of a rectangle of the bar's control window.
  static void click(const Value& bar, const raster::Rect& r) {
    auto at = windows::client_to_screen(control(bar)->hwnd(), {r.left + r.width() / 2, r.top + r.height() / 2});
    pointer({screen::PointerInput::Kind::Click, at->x, at->y});
  }
  // The genCodes of the errors recorded since the last clear, in order.
  std::vector<int64_t> gen_codes() {
    std::vector<int64_t> out;
    for (const Value& e : errors().errors()) out.push_back(get(e, "genCode").as_int());
    return out;
  }
  // The args array of recorded error i.
  Value error_args(size_t i) { return get(errors().errors().at(i), "args"); }

  Value form_;
  std::vector<Value> bars_;
};

// Whether two values are equal for a test (numbers by value, strings by bytes).
inline bool same(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return a.as_num() == b.as_num();
  if (a.is_str() && b.is_str()) return a.as_str() == b.as_str();
  if (a.is_log() && b.is_log()) return a.as_log() == b.as_log();
  if (a.is_nil() && b.is_nil()) return true;
  if (a.is_array() && b.is_array()) {
    if (a.len() != b.len()) return false;
    for (size_t i = 0; i < a.len(); ++i)
      if (!same(a.as_array()->items[i], b.as_array()->items[i])) return false;
    return true;
  }
  return a.identical(b);
}

}  // namespace cvn::lib::activex::testing
