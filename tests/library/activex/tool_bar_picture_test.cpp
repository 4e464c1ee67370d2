// The picture of a form with a tool bar: three buttons with images and
// captions, a separator and a drop-down button whose menu is open, checked at
// chosen pixels of the desktop (written as a PNG when a check fails).
#include <gtest/gtest.h>

#include "library/activex/tool_bar.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/window_system.h"
#include "tests/library/activex/tool_bar_fixture.h"

namespace cvn::lib::activex::testing {
namespace {

// An image list of the control's kind holding the program's images 1 to 4
// under the keys given, its grey ground as the mask colour.
windows::ComPtr image_list(const std::vector<std::string>& keys) {
  auto list = windows::create_object(controls::kImageListProgId);
  windows::com_put(*list, "MaskColor", {}, Value::integer(kGround));
  windows::com_put(*list, "UseMaskColor", {}, Value::logical(true));
  auto images = windows::com_get(*list, "ListImages", {})->object;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto s = raster::Surface::create(16, 16, kGround);
    raster::fill_rect(*s, {1, 1, 15, 15}, kFace[i + 1]);
    std::vector<windows::Variant> add{
        Value(), Value::str(keys[i]),
        windows::make_picture(windows::kPicTypeBitmap, windows::bitmap_of_pixels(std::move(*s), 24), true)};
    windows::com_call(*images, "Add", add);
  }
  return list;
}

TEST_F(ToolBarTest, PictureOfAFormWithAToolBarAndAnOpenDropDown) {
  Value b = bar(A({N(360), N(10)}));
  send(b, "SetPos", A({N(0), N(240)}));
  auto* c = control(b);
  const auto list = image_list({"open", "save", "print", "send"});
  windows::com_put(*c, "ImageList", {}, windows::Variant(list));
  std::vector<Value> buttons;
  for (const char* caption : {"Open", "Save", "Print"}) buttons.push_back(send(b, "AddItem", S(caption)));
  send(b, "AddItem", Value(), Value(), Value(), Value(), Value(), N(3));  // a separator
  const Value drop = send(b, "AddItem", S("Send"), Value(), Value(), Value(), Value(), N(5));
  buttons.push_back(drop);
  const char* keys[] = {"open", "save", "print", "send"};
  for (size_t i = 0; i < buttons.size(); ++i) send(buttons[i], "SetProperty", S("Image"), S(keys[i]));
  // Captions make the buttons taller: the bar takes the control's height again.
  send(b, "SetSize", A({N(360), N(c->natural_size().height)}));
  send(b, "SetPos", A({N(0), N(225)}));
  send(drop, "AddItem", S("Mail"), S("mail"));
  send(drop, "AddItem", S("Fax"), S("fax"));
  click(b, c->arrow_rect(5));
  ASSERT_NE(c->menu_window(), 0u);
  paint();
  auto desktop = windows::compose(0);
  ASSERT_TRUE(desktop);
  auto bar_at = windows::client_to_screen(c->hwnd(), {0, 0});
  auto menu = windows::window_rect(c->menu_window());
  const auto at = [&](const raster::Rect& r, int dx, int dy) {
    return desktop->at(bar_at->x + r.left + dx, bar_at->y + r.top + dy);
  };
  const uint32_t face = raster::pixel_of(windows::sys_colors()[raster::sys::btn_face]);
  const uint32_t text = raster::pixel_of(windows::sys_colors()[raster::sys::btn_text]);
  // Each image's face in its button, its ground left out by the mask.
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const raster::Rect r = c->button_rect(i);
    const int ix = (r.width() - 16) / 2;
    EXPECT_EQ(at(r, ix + 8, 3 + 8), kFace[i]);
    EXPECT_EQ(at(r, ix, 3 + 8), face);
  }
  const raster::Rect send_button = c->button_rect(5);
  EXPECT_EQ(at(send_button, (send_button.width() - 14 - 16) / 2 + 8, 3 + 8), kFace[4]);
  // The separator is a sunken line on the face between Print and Send.
  const raster::Rect sep = c->button_rect(4);
  EXPECT_EQ(at(sep, 0, 5), face);
  EXPECT_EQ(at(sep, sep.width() / 2 - 1, 5), raster::pixel_of(windows::sys_colors()[raster::sys::btn_shadow]));
  // The open menu hangs below the drop-down button: its face, dark text in each line.
  EXPECT_EQ(menu->top, bar_at->y + send_button.bottom);
  EXPECT_EQ(menu->left, bar_at->x + send_button.left);
  for (int entry = 1; entry <= 2; ++entry) {
    const raster::Rect line = c->menu_entry_rect(entry);
    bool ink = false;
    for (int y = line.top; y < line.bottom; ++y)
      for (int x = line.left; x < line.right; ++x) ink = ink || desktop->at(menu->left + x, menu->top + y) == text;
    EXPECT_TRUE(ink) << "entry " << entry;
  }
  EXPECT_EQ(desktop->at(menu->right - 6, menu->top + c->menu_entry_rect(1).top + 2), face);
  if (pictures_wanted()) write_picture(*desktop, "tool_bar_picture");
  windows::com_put(*c, "ImageList", {}, windows::Variant());
}

}  // namespace
}  // namespace cvn::lib::activex::testing
