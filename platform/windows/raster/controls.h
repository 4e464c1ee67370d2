// The looks of the standard controls, classic and themed, as pure functions of
// (surface, rectangle, system colours, what the control shows and its state).
// Each painter covers its rectangle and touches no pixel outside it; text is
// the one fixed font at kControlFontPixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/surface.h"

namespace cvn::windows::raster {

inline constexpr int kControlFontPixels = 13;
// The side of a check box's or radio button's box, of a scroll bar's arrow
// button (and the width of a combo box's drop button), of a menu bar line.
inline constexpr int kCheckBoxSide = 13;
inline constexpr int kScrollBarSide = 16;
inline constexpr int kMenuBarHeight = 19;
inline constexpr int kTreeIndent = 19;

// Where a label sits in its rectangle; "&x" underlines x, "&&" is "&".
enum class Align { Left, Center, Right };
struct LabelStyle {
  Align align = Align::Left;
  bool vcenter = true;
  bool prefix = true;
};
// Draws `text` (code points) inside `r` in `pixel`, clipped to `r`; answers the
// ink box the text's cells take (empty for an empty text).
Rect draw_label(Surface& s, const Rect& r, std::u32string_view text, uint32_t pixel, const LabelStyle& style);
// The disabled look of a label: highlight one pixel down-right, shadow on top.
void draw_disabled_label(Surface& s, const Rect& r, std::u32string_view text, const LabelStyle& style,
                         const SysColors& colors);

// Push button. A default button has a one-pixel frame outside its edge; a
// pressed one is sunken (flat for the default) with its caption one pixel
// down-right; the focus rectangle lies 3 pixels inside (4 for the default).
struct ButtonLook {
  std::u32string_view caption = {};
  bool pressed = false, focused = false, disabled = false, is_default = false;
};
void paint_push_button(Surface& s, const Rect& r, const ButtonLook& look, const SysColors& colors);

// Check box, radio button and 3-state box: the box at the left, vertically
// centred, the caption after it; `checked` 0 off, 1 on, 2 indeterminate
// (3-state only).
enum class CheckKind { CheckBox, Radio, ThreeState };
struct CheckLook {
  CheckKind kind = CheckKind::CheckBox;
  std::u32string_view caption = {};
  int checked = 0;
  bool pressed = false, focused = false, disabled = false;
};
void paint_check_button(Surface& s, const Rect& r, const CheckLook& look, const SysColors& colors);

// Entry field (one line). Positions are 0-based code-point offsets into the
// text; the selection runs from sel_begin to sel_end (either order). The cue
// banner shows, greyed, while the text is empty and the field has no focus
// (or always with cue_when_focused). The text scrolls so the caret is seen.
struct EditLook {
  std::u32string_view text = {};
  std::u32string_view cue_banner = {};
  int caret = 0, sel_begin = 0, sel_end = 0;
  bool focused = false, disabled = false, read_only = false, cue_when_focused = false;
  bool sunken = true;  // the client edge; false for a borderless field
};
void paint_edit(Surface& s, const Rect& r, const EditLook& look, const SysColors& colors);

// Multi-line entry field: lines end at "\n" (a "\r" before it is dropped);
// offsets count the text as given, first_line is the top line shown.
struct MultiLineEditLook {
  std::u32string_view text = {};
  int caret = 0, sel_begin = 0, sel_end = 0, first_line = 0;
  bool focused = false, disabled = false, read_only = false;
};
void paint_multi_line_edit(Surface& s, const Rect& r, const MultiLineEditLook& look, const SysColors& colors);

// Combo box: an entry field with the drop button at the right.
struct ComboLook {
  EditLook edit;
  bool button_pressed = false;
};
void paint_combo_box(Surface& s, const Rect& r, const ComboLook& look, const SysColors& colors);
// The drop button's rectangle inside a combo box's.
Rect combo_button_rect(const Rect& r);

// List box: items one per line from top_index, the selected ones highlighted,
// the focus rectangle on the caret item while focused; a vertical scroll bar
// when the items do not fit.
struct ListLook {
  std::span<const std::u32string> items = {};
  std::span<const int> selected = {};  // 0-based indexes
  int top_index = 0, caret = -1;
  bool focused = false, disabled = false;
};
void paint_list_box(Surface& s, const Rect& r, const ListLook& look, const SysColors& colors);
int list_item_height();
// The 0-based item at pixel row y of the list's rectangle r, or -1.
int list_item_at(const Rect& r, const ListLook& look, int y);

// Scroll bar: arrow buttons at both ends, the track between them and the
// thumb sized by page (0: a square thumb) and placed by pos in [min, max].
struct ScrollLook {
  bool vertical = true;
  int min = 0, max = 100, page = 0, pos = 0;
  int pressed = 0;  // 1 the first arrow, 2 the second arrow held down
  bool disabled = false;
};
void paint_scroll_bar(Surface& s, const Rect& r, const ScrollLook& look, const SysColors& colors);
// The parts of a scroll bar's rectangle: the two arrows, the track, the thumb.
struct ScrollParts {
  Rect first, second, track, thumb;
};
ScrollParts scroll_bar_parts(const Rect& r, const ScrollLook& look);
// The up/down control of a spin button: two arrow buttons stacked.
void paint_spin_arrows(Surface& s, const Rect& r, int pressed, bool disabled, const SysColors& colors);

// Static: a text, a frame, a filled rectangle, a raised or sunken box, an
// etched line across the middle, or a group box (an etched frame from half a
// line down, the text over it at the top left).
enum class StaticKind {
  Text,
  BlackFrame, GrayFrame, WhiteFrame, EtchedFrame,
  BlackRect, GrayRect, WhiteRect,
  RaisedBox, SunkenBox, EtchedLine, GroupBox,
};
struct StaticLook {
  StaticKind kind = StaticKind::Text;
  std::u32string_view text = {};
  Align align = Align::Left;
  bool disabled = false;
  uint32_t background = 0, foreground = 0;  // pixels, for a text
};
void paint_static(Surface& s, const Rect& r, const StaticLook& look, const SysColors& colors);

// Tab control: the row of tabs along the top, the selected one raised and
// joined to the page frame below.
struct TabsLook {
  std::span<const std::u32string> captions = {};
  int selected = 0;
  bool focused = false;
};
void paint_tabs(Surface& s, const Rect& r, const TabsLook& look, const SysColors& colors);
// The rectangle of tab i (0-based) in a tab control's r; empty past the last.
Rect tab_rect(const Rect& r, const TabsLook& look, int i);

// Menu bar and popup menu. A separator item has no caption and is_separator.
struct MenuItemLook {
  std::u32string caption = {};
  bool disabled = false, checked = false, is_separator = false;
};
struct MenuLook {
  std::span<const MenuItemLook> items = {};
  int highlighted = -1;  // 0-based
};
void paint_menu_bar(Surface& s, const Rect& r, const MenuLook& look, const SysColors& colors);
Rect menu_bar_item_rect(const Rect& r, const MenuLook& look, int i);
void paint_popup_menu(Surface& s, const Rect& r, const MenuLook& look, const SysColors& colors);
Rect popup_item_rect(const Rect& r, const MenuLook& look, int i);
// The size a popup menu needs for its items.
Point popup_menu_size(const MenuLook& look);

// Tree view: the visible items in order, each with its depth, whether it has
// children and is expanded; dotted lines join siblings and parents, a box
// with "+" or "-" marks an item with children.
struct TreeItemLook {
  std::u32string caption = {};
  int depth = 0;
  bool has_children = false, expanded = false, last_sibling = false;
};
struct TreeLook {
  std::span<const TreeItemLook> items = {};
  int selected = -1;
  bool focused = false, lines = true, buttons = true;
};
void paint_tree_view(Surface& s, const Rect& r, const TreeLook& look, const SysColors& colors);
int tree_item_height();

// The themed look: a background per style class ("Button", "Status", ...),
// part (0 or 1 the class's plain face; 3 of "Status" the size gripper) and
// state (1 normal, 2 hot, 3 pressed, 4 disabled, 5 default), deterministic and
// plainly unlike the classic faces. The class name is matched without regard
// to case; an unknown class gets a neutral panel.
void paint_themed_background(Surface& s, const Rect& r, std::string_view style_class, int part, int state);
// A themed push button: the "Button" background, caption and focus rectangle.
void paint_themed_push_button(Surface& s, const Rect& r, const ButtonLook& look, bool hot);

}  // namespace cvn::windows::raster
