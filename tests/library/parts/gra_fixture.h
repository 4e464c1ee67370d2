// What the Gra, caption and gradient tests share: a presentation space that
// records every message it gets (answering from a table of C++ answers), the
// Gra primitives replaced by recorders for it, and texts of values for logs.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/gui/desktop.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "library/parts/pres_space_drawing.h"
#include "platform/runtime/object.h"
#include "platform/windows/dll.h"
#include "tests/support/function_override.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/values.h"

namespace cvn::lib::parts::testing {

using namespace cvn::testing;

// An object by its "id" member, when it has a text there.
inline std::string object_id(const Value& v) {
  if (!is_member_var(v, "id")) return "";
  const Value id = get(v, "id");
  return id.is_str() ? id.as_str() : "";
}

inline std::string text_of(const Value& value) { return value_text(value, object_id); }

inline std::string joined(std::span<const Value> args) { return joined_text(args, object_id); }

// What a recording space did, one line per message or recorded function:
// "ID name/argc args".
inline std::vector<std::string>& record() {
  static std::vector<std::string> log;
  return log;
}

// Answers by message name in lower case; a message without one answers
// "<name> answer". An answer may write through by-reference arguments.
using Answer = std::function<Value(Call&)>;
inline std::map<std::string, Answer>& answers() {
  static std::map<std::string, Answer> table;
  return table;
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

inline Value record_message(Call& c, std::string_view name) {
  record().push_back(text_of(c.self()) + " " + std::string(name) + "/" + std::to_string(c.count()) +
                     (c.count() ? " " + joined(c.args()) : ""));
  const auto it = answers().find(lower(name));
  if (it != answers().end()) return it->second(c);
  return Value::str(std::string(name) + " answer");
}

inline Value recording_fallback(Call& c, Symbol name, Reach how) {
  if (how != Reach::send) return not_understood(c.self(), name, how, c.args());
  return record_message(c, symbol_name(name));
}

// A space of no platform class: it records everything; "RecordingDrawingPS" has
// the CvpPresSpace drawing methods on top.
inline void define_recording_ps(ClassBuilder& b) {
  b.var("id");
  b.fallback(recording_fallback);
}
inline void define_recording_drawing_ps(ClassBuilder& b) {
  b.var("id");
  define_pres_space_drawing(b);
  b.fallback(recording_fallback);
}

inline Value new_recording(std::string_view class_name, ClassDefiner define, std::string id) {
  const Value o = send(class_function(class_name, define), "New");
  put(o, "id", Value::str(std::move(id)));
  return o;
}

// The library attached, the record and the answers empty, the DLL log clear.
class GraTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record().clear();
    answers().clear();
    windows::clear_dll_log();
    gui::desktop_part();  // lasts for the run
    record_live_counts();
  }
  void TearDown() override {
    record().clear();
    answers().clear();
    for (const char* c :
         {"RecordingPS", "RecordingDrawingPS", "RecordingMicroPS", "RecordingWindow", "PixelPart"})
      forget_class(c);
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
  }
  Value recording_ps(std::string id = "P") {
    return new_recording("RecordingPS", define_recording_ps, std::move(id));
  }
  Value drawing_ps(std::string id = "P") {
    return new_recording("RecordingDrawingPS", define_recording_drawing_ps, std::move(id));
  }
  // The CVPException raises so far: "genCode {args}".
  std::vector<std::string> raises() {
    std::vector<std::string> out;
    for (const Value& e : errors().errors())
      out.push_back(std::to_string(get(e, "genCode").as_int()) + " " + text_of(get(e, "args")));
    return out;
  }
};

// A window of its own with a CvpPresSpace on it: the space counts
// y upward, so the space's point (x, y) is the surface's pixel (x, h - 1 - y).
class PixelSpace {
 public:
  PixelSpace(int width, int height, std::string name) : name_(std::move(name)) {
    windows::WindowParams p;
    p.class_name = "Static";
    p.style = windows::kWsVisible;
    p.rect = {0, 0, width, height};
    hwnd_ = windows::create_window(p);
    part_ = send(class_function("PixelPart", define_part), "New");
    put(part_, "hwnd", Value::integer(hwnd_));
    ps_ = send(call("CVPPRESSPACE"), "New");
    send(ps_, "Create", part_);
    surface_ = windows::window_surface(hwnd_);
    windows::raster::fill_rect(*surface_, surface_->bounds(), 0xFFFFFF);
  }
  // The picture is written on a failure, and always when CVN_KEEP_PICTURES is set.
  ~PixelSpace() {
    if (::testing::Test::HasFailure() || std::getenv("CVN_KEEP_PICTURES")) {
      const std::string path = ::testing::TempDir() + name_ + ".png";
      windows::raster::write_png(*surface_, path);
      std::cerr << "picture: " << path << "\n";
    }
    send(ps_, "Destroy");
    windows::destroy_window(hwnd_);
  }
  PixelSpace(const PixelSpace&) = delete;
  PixelSpace& operator=(const PixelSpace&) = delete;

  const Value& ps() const { return ps_; }
  const windows::raster::Surface& surface() const { return *surface_; }
  int height() const { return surface_->height(); }
  uint32_t at(int x, int y) const { return surface_->at(x, height() - 1 - y); }
  void write(const std::string& path) const { windows::raster::write_png(*surface_, path); }
  // The pixels not white, as a box of the space's points (half-open); empty
  // when there is no ink.
  windows::raster::Rect ink_box() const {
    windows::raster::Rect box{1 << 30, 1 << 30, -1, -1};
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < surface_->width(); ++x)
        if (at(x, y) != 0xFFFFFF) {
          box.left = std::min(box.left, x), box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
        }
    return box.right < 0 ? windows::raster::Rect{} : box;
  }

 private:
  static void define_part(ClassBuilder& b) {
    b.var("hwnd");
    b.method("GetHWND", [](Call& c) { return get(c.self(), "hwnd"); });
  }
  std::string name_;
  uint32_t hwnd_ = 0;
  Value part_, ps_;
  std::shared_ptr<windows::raster::Surface> surface_;
};

}  // namespace cvn::lib::parts::testing
