// The simulated tool bar, "MSComctlLib.Toolbar" and its older kin
// "COMCTL.Toolbar": buttons laid out left to right in the bar's pixels, each
// showing its image from the attached image lists, its caption and, for the
// drop-down style, an arrow that opens the button's menu in a popup window.
// Pointer messages press buttons; clicks fire ButtonClick (1), Change (2),
// ButtonMenuClick (3) and ButtonDropDown (4) through the site.
//
// The store of SaveToolbar/RestoreToolbar is the text file kToolbarStoreFile
// in the program's default directory: one section "[key\subkey]" per saved
// bar, holding the bar's state in the form LoadFromStream reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/windows/com.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

namespace raster = windows::raster;
using windows::ComPtr;
using windows::Variant;

inline constexpr std::string_view kToolbarProgId = "MSComctlLib.Toolbar";
inline constexpr std::string_view kOlderToolbarProgId = "COMCTL.Toolbar";
inline constexpr std::string_view kToolbarStoreFile = "TOOLBARS.INI";

// Button styles of the control.
namespace button_style {
inline constexpr int standard = 0, check = 1, group = 2, separator = 3, placeholder = 4, dropdown = 5;
}
// The control's events.
namespace toolbar_event {
inline constexpr int button_click = 1, change = 2, button_menu_click = 3, button_drop_down = 4;
}

class ToolbarControl;
class ToolbarButton;

// One entry of a button's drop-down menu.
class ButtonMenuEntry final : public windows::DispatchObject {
 public:
  explicit ButtonMenuEntry(std::weak_ptr<ToolbarButton> button);
  std::string_view type_name() const override { return "ButtonMenu"; }
  std::shared_ptr<ToolbarButton> button() const { return button_.lock(); }
  int index() const;  // 1-based in its button's menu; 0 once removed
  const std::string& text() const { return text_; }
  const std::string& key() const { return key_; }
  bool enabled() const { return enabled_; }
  bool visible() const { return visible_; }

 private:
  friend class ToolbarButton;
  friend class ToolbarControl;
  std::weak_ptr<ToolbarButton> button_;
  std::string text_, key_;
  bool enabled_ = true, visible_ = true;
};

// One button of the bar.
class ToolbarButton final : public windows::DispatchObject {
 public:
  explicit ToolbarButton(std::weak_ptr<ToolbarControl> bar);
  std::string_view type_name() const override { return "Button"; }
  std::shared_ptr<ToolbarControl> bar() const { return bar_.lock(); }
  int index() const;  // 1-based in its bar; 0 once removed
  int style() const { return style_; }
  const std::string& caption() const { return caption_; }
  const std::string& key() const { return key_; }
  bool enabled() const { return enabled_; }
  bool visible() const { return visible_; }
  bool pressed() const { return value_ == 1; }
  const Value& image() const { return image_; }
  const std::vector<std::shared_ptr<ButtonMenuEntry>>& menus() const { return menus_; }
  // ButtonMenus.Add: inserts at `index` (1..count+1); throws ComError.
  std::shared_ptr<ButtonMenuEntry> add_menu(int index, const Variant& key, const Variant& text);
  void remove_menu(int index);  // throws ComError for a bad index

 private:
  friend class ToolbarControl;
  friend class ButtonMenuEntry;
  void repaint_bar() const;  // what the bar lays out changed
  void redraw_bar() const;   // only how a button looks changed
  std::weak_ptr<ToolbarControl> bar_;
  std::vector<std::shared_ptr<ButtonMenuEntry>> menus_;
  ComPtr menus_collection_;
  std::string caption_, key_, description_, tooltip_;
  int style_ = 0;
  int64_t value_ = 0;
  bool enabled_ = true, visible_ = true, mixed_ = false;
  Value image_ = Value::integer(0);
  // Geometry a program wrote; the layout's otherwise.
  std::optional<int> left_, top_, width_, height_;
  mutable size_t place_ = 0;  // where index() last found the button in its bar
};

// One assignment of an image-list property, as the control saw it.
struct ImageListAssignment {
  std::string property;  // "ImageList", "DisabledImageList" or "HotImageList"
  ComPtr list;           // nullptr: detached
};

class ToolbarControl final : public windows::HostedControl {
 public:
  // Makes a bar; `older` gives the older control's members (no disabled or
  // hot list, no Style, no TextAlignment).
  static std::shared_ptr<ToolbarControl> make(bool older);
  std::string_view type_name() const override { return "Toolbar"; }
  bool older() const { return older_; }

  void attach(uint32_t hwnd, windows::ControlSite* site) override;
  void detach() override;
  windows::ControlSize natural_size() const override;
  bool load_from_stream(std::string_view bytes) override;

  // The C++ side of the members, for the control's own code, tests and benches.
  int button_count() const { return static_cast<int>(buttons_.size()); }
  std::shared_ptr<ToolbarButton> button(int index) const;  // 1-based; nullptr outside
  int key_index(const std::string& key) const;             // the button holding a key; 0 for none
  // Buttons.Add: inserts at `index` (1..count+1); throws ComError.
  std::shared_ptr<ToolbarButton> add_button(int index, const Variant& key, const Variant& caption,
                                            const Variant& style, const Variant& image);
  void remove_button(int index);  // throws ComError for a bad index
  // What a click on the button does: its Value for the check and group
  // styles, then ButtonClick (the main part of a drop-down button).
  void click(int index);
  // What a press on a drop-down button's arrow does: ButtonDropDown, then its
  // menu opens below it (when it has visible entries).
  void drop_down(int index);
  // What a click on entry `entry` (1-based) of the open menu does.
  void click_menu(int entry);
  void close_menu();

  // The state LoadFromStream reads (the store holds the same).
  std::string saved_state() const;
  const std::vector<ImageListAssignment>& image_list_history() const { return history_; }
  int customize_count() const { return customize_count_; }

  // Geometry in the bar's client pixels (y from the top).
  raster::Rect button_rect(int index) const;
  raster::Rect arrow_rect(int index) const;  // empty unless a drop-down button
  // The open menu: its popup window (0: none), the button it belongs to, the
  // rectangle of a visible entry in the popup's pixels.
  uint32_t menu_window() const { return menu_hwnd_; }
  int menu_button() const;
  raster::Rect menu_entry_rect(int entry) const;

  // Draws the bar as it is now (what WM_PAINT puts into its window).
  void paint(raster::Surface& s) const;

 private:
  explicit ToolbarControl(bool older);
  friend class ToolbarButton;
  friend class ButtonMenuEntry;
  struct Layout;
  // The rows of buttons, kept until something they depend on changes.
  const Layout& layout(int width) const;
  std::pair<int, int> image_size() const;  // of the normal list's images
  std::pair<int, int> content_size(const ToolbarButton& b, const Layout& l) const;
  void place(Layout& l, const ToolbarButton& b, int width) const;
  bool extend_layout(const ToolbarButton& b);  // false: lay out afresh
  void changed();  // the buttons or the bar changed: lay out and paint again
  void ask_natural_height();
  int bar_width() const;
  ComPtr list(std::string_view property) const;
  void assign_list(const std::string& property, const Variant& value);
  void key_must_be_free(const std::string& key, const ToolbarButton* except) const;
  void set_key(ToolbarButton& b, std::string key);  // throws when another button holds it
  int32_t on_message(const windows::Message& m, const windows::NextProc& next);
  int32_t on_menu_message(const windows::Message& m, const windows::NextProc& next);
  void paint_menu(raster::Surface& s) const;
  void replace_buttons(std::vector<std::shared_ptr<ToolbarButton>> buttons);
  std::optional<std::vector<std::shared_ptr<ToolbarButton>>> parse_state(std::string_view bytes);
  void store(std::span<Variant> args, bool save);
  void fire_object(int dispid, ComPtr object);

  // A plain property of the bar, checked as its kind and kept here.
  enum class Kind { number, logical, text };
  void plain(std::string name, Kind kind, Value initial);
  Value prop(std::string_view name) const;

  bool older_ = false;
  std::weak_ptr<ToolbarControl> self_;
  std::vector<std::pair<std::string, Value>> props_;
  ComPtr lists_[3];  // normal, disabled, hot
  std::vector<std::shared_ptr<ToolbarButton>> buttons_;
  std::unordered_map<std::string, ToolbarButton*> keys_;  // the buttons' non-empty keys
  ComPtr buttons_collection_;
  std::vector<ImageListAssignment> history_;
  int customize_count_ = 0;
  int asked_height_ = -1;  // the natural height last made known to the host
  int proc_id_ = 0;
  int pressed_ = 0;        // the button held down, 0 none
  bool pressed_arrow_ = false;
  int hot_ = 0;            // the button under the pointer
  uint32_t menu_hwnd_ = 0;
  int menu_proc_id_ = 0;
  std::weak_ptr<ToolbarButton> menu_of_;
  bool menu_fresh_ = false;  // the button-up of the press that opened it is still to come
  int menu_hot_ = 0;
  mutable std::shared_ptr<Layout> layout_;
  mutable int layout_width_ = -1, layout_image_w_ = 0, layout_image_h_ = 0;
};

// Registers the two ProgIDs (install_controls).
void install_toolbar();

}  // namespace cvn::controls
