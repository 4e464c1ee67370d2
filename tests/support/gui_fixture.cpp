// The GUI test fixture.
#include "tests/support/gui_fixture.h"

#include <algorithm>

#include "platform/gui/desktop.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/window.h"
#include "platform/screen/app_window.h"
#include "platform/screen/events.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/dll.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"

namespace cvn::testing {

void GuiTest::SetUp() {
  RuntimeTest::SetUp();
  screen::install_screen();
  screen::reset_keyboard();
  windows::install_windows();
  gui::install_gui();  // after the keyboard's reset: it installs the pointer handler
  gui::reset_parts();
  windows::reset_window_system();
  screen::reset_app_events();
  screen::set_app_window(Value());
  screen::reset_screen();
  gui::desktop_part();  // lasts for the run
  // Both baselines are taken last, when the desktop part already exists, so what set-up itself
  // made is not reported as a leak.
  record_live_counts();
  handles_ = windows::live_handles();
}

void GuiTest::TearDown() {
  gui::reset_parts();
  screen::reset_app_events();
  screen::set_app_window(Value());
  screen::reset_keyboard();
  // Installed again after the keyboard's reset, in the same order as in SetUp, so the pointer
  // handler is in place afterwards.
  gui::install_gui();
  // Counted before the window system is reset, so the numbers show what the test left behind and
  // not what the reset leaves.
  const windows::HandleCounts now = windows::live_handles();
  // Index 0 is not compared. The test is for equality, so fewer handles than at set-up fail as
  // well.
  for (size_t k = 1; k < now.size(); ++k)
    EXPECT_EQ(now[k], handles_[k]) << "live handles of kind " << k << " after the test";
  windows::reset_window_system();
  RuntimeTest::TearDown();
}

std::string GuiTest::write_picture(const windows::raster::Surface& s, const windows::raster::Rect& part, int scale,
                                   const std::string& name) {
  const windows::raster::Rect r = windows::raster::intersect(part, s.bounds());
  // `scale` must be at least 1, since the loop divides by it. Each source pixel becomes a scale x
  // scale block: at scale 4, columns 0 to 3 all read r.left.
  auto big = windows::raster::Surface::create(std::max(1, r.width() * scale), std::max(1, r.height() * scale));
  // An empty path tells the caller that no enlarged surface could be created and nothing was
  // written.
  if (!big) return "";
  for (int y = 0; y < big->height(); ++y)
    for (int x = 0; x < big->width(); ++x) big->set(x, y, s.at(r.left + x / scale, r.top + y / scale));
  return write_picture(*big, name);
}

void GuiTest::paint() { gui::paint_windows(); }

void GuiTest::pointer(screen::PointerInput p) {
  screen::set_scripted_keys({p});
  screen::take_key(0, "TEST");  // reaching the action hands it to the pointer handler
}

// Only the presence of the variable counts, so an empty value also asks for pictures.
bool GuiTest::pictures_wanted() { return ::testing::Test::HasFailure() || std::getenv("CVN_PICTURE_DIR"); }

std::string GuiTest::write_picture(const windows::raster::Surface& s, const std::string& name) {
  const char* dir = std::getenv("CVN_PICTURE_DIR");
  // The slash is added only to the variable's directory, because the path from gtest's TempDir
  // already ends in one.
  const std::string path = (dir ? std::string(dir) + "/" : ::testing::TempDir()) + name + ".png";
  windows::raster::write_png(s, path);
  return path;
}

}  // namespace cvn::testing
