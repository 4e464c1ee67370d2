// The fixture of GUI tests: a started runtime with the GUI layer, a fresh
// window system and desktop, and a leak check when the test ends: no more live
// handles of any kind (windows, DCs, GDI objects) than at set-up, besides the
// runtime's live counts (RuntimeTest).
#pragma once

#include <string>

#include "platform/screen/keyboard.h"
#include "platform/windows/handles.h"
#include "platform/windows/raster/surface.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::testing {

class GuiTest : public RuntimeTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Paints every dirty window (what happens before each wait for an event).
  static void paint();
  // A scripted pointer action (desktop pixels, y from the top), delivered at once.
  static void pointer(screen::PointerInput p);
  // Writes the surface as a PNG into CVN_PICTURE_DIR, or the test's temporary
  // directory, and answers its path, for a person to look at.
  static std::string write_picture(const windows::raster::Surface& s, const std::string& name);
  // The same for a part of it enlarged `scale` times, to look at pixels.
  static std::string write_picture(const windows::raster::Surface& s, const windows::raster::Rect& part, int scale,
                                   const std::string& name);
  // Whether the test's pictures are to be written: when it failed, or when
  // CVN_PICTURE_DIR asks for every picture.
  static bool pictures_wanted();

 private:
  windows::HandleCounts handles_{};
};

}  // namespace cvn::testing
