// The simulated status-bar control ("MSComctlLib.SBarCtrl", and the older
// "COMCTL.SBarCtrl"): panels laid out left to right in pixels, a simple text
// shown instead of them, key-state panels that show the keyboard's toggles,
// drawn into its window's pixels; clicks on panels are its events.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/com.h"
#include "platform/windows/raster/surface.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

// The control's codes, as programs read and write them.
namespace sbar {
// Panel styles: a text, or the state of a key (shown on while it is toggled).
inline constexpr int kText = 0, kCaps = 1, kNum = 2, kIns = 3, kScroll = 4;
inline constexpr int kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2;
// AutoSize: the panel's own width, a share of the room left over, or its contents.
inline constexpr int kNoAutoSize = 0, kSpring = 1, kContents = 2;
inline constexpr int kNoBevel = 0, kInset = 1, kRaised = 2;
// The control's Style: its panels, or the simple text across the bar.
inline constexpr int kPanels = 0, kSimple = 1;
// Events: PanelClick(panel), PanelDblClick(panel).
inline constexpr int kPanelClick = 1, kPanelDblClick = 2;
// What the older control sends its window after each paint (WM_DRAWITEM).
inline constexpr uint32_t kWmDrawItem = 43;
inline constexpr int kHeight = 22;        // the natural height
inline constexpr int kPanelWidth = 96;    // a new panel's width
inline constexpr int kMaxPanels = 256;    // Add and LoadFromStream refuse more
}  // namespace sbar

class StatusBarControl;

// One panel. Index, Left and Width are where the bar lays it out; a panel
// removed from its bar keeps its properties, answers Index 0 and Left 0.
class StatusBarPanel final : public windows::DispatchObject {
 public:
  StatusBarPanel();
  std::string_view type_name() const override { return "Panel"; }

  int alignment = sbar::kAlignLeft, auto_size = sbar::kNoAutoSize, bevel = sbar::kInset, style = sbar::kText;
  bool enabled = true, visible = true;
  std::string key, text, tool_tip;
  windows::ComPtr picture;
  int width = sbar::kPanelWidth, min_width = 0;

 private:
  friend class StatusBarControl;
  StatusBarControl* bar_ = nullptr;  // the bar holding it, nullptr once removed
};

class StatusBarControl final : public windows::HostedControl {
 public:
  explicit StatusBarControl(bool older);
  ~StatusBarControl() override;
  std::string_view type_name() const override { return "SBarCtrl"; }

  void attach(uint32_t hwnd, windows::ControlSite* site) override;
  void detach() override;
  windows::ControlSize natural_size() const override;
  // The payload: lines of "SBARCTRL 1", then "STYLE n", "SIMPLETEXT text" and
  // per panel "PANEL style width minwidth alignment autosize bevel enabled
  // visible" (numbers; enabled and visible 0 or 1) followed by its own "KEY",
  // "TEXT" and "TOOLTIP" lines (the rest of the line is the text). A "\r"
  // before the "\n" is dropped. Anything else, a number out of range or more
  // than kMaxPanels panels refuses the whole payload and changes nothing.
  bool load_from_stream(std::string_view bytes) override;

  bool older() const { return older_; }
  // An index or key that names no panel: a failing call (kBadIndex, the
  // default), or with `quiet` a call that returns (Item answers NIL, Remove
  // and Add do nothing).
  void set_quiet_out_of_range(bool quiet) { quiet_ = quiet; }

  const std::vector<std::shared_ptr<StatusBarPanel>>& panels() const { return panels_; }
  int style() const { return style_; }
  const std::string& simple_text() const { return simple_text_; }

  // Where a panel lies: Left is the sum of the widths of the visible panels
  // before it; a hidden panel takes no room.
  struct Box {
    int left = 0, width = 0;
  };
  Box box_of(const StatusBarPanel& p) const;
  // The 1-based panel shown at x of the bar, 0 for none (or in simple style).
  int panel_at(int x) const;
  int index_of(const StatusBarPanel& p) const;  // 1-based; 0 when not in the bar
  // Draws the bar over the whole surface.
  void paint(windows::raster::Surface& s) const;

  // The Panels collection's methods: Add([index], [key], [text], [style],
  // [picture]) inserts before index (the end for NIL); a panel by 1-based
  // index or by key (compared exactly; nullptr when quiet); Remove; Clear.
  windows::Variant add(std::span<windows::Variant> args);
  std::shared_ptr<StatusBarPanel> find(const windows::Variant& which, std::string_view op) const;
  void remove(const windows::Variant& which);
  void clear();

 private:
  friend class StatusBarPanel;
  int bar_width() const;
  std::vector<Box> layout() const;
  int contents_width(const StatusBarPanel& p) const;
  void changed();
  bool key_taken(std::string_view key, const StatusBarPanel* except) const;
  int32_t message(const windows::Message& m, const windows::NextProc& next);

  bool older_ = false;
  bool quiet_ = false;
  int style_ = sbar::kPanels;
  std::string simple_text_;
  std::vector<std::shared_ptr<StatusBarPanel>> panels_;
  windows::ComPtr panels_object_;
  int proc_id_ = 0;
  int pressed_ = 0;  // the panel the left button went down on
};

// Registers the ProgIDs of both controls.
void install_status_bar();

}  // namespace cvn::controls
