// The simulated rich-text control ("RICHTEXT.RichtextCtrl"): a document with a
// selection, the Sel* properties (NIL for a mixed selection), Find and Span, a
// deterministic layout behind its line and position queries, the edit
// messages with a shared clipboard and one level of undo, design-time
// properties, RTF through TextRTF, LoadFile and SaveFile, change (1) and
// selection-change (2) events, and printing through EM_FORMATRANGE and
// SelPrint. It paints its window and takes keys (WM_KEYDOWN, WM_CHAR) and the
// pointer there.
//
// Positions are 0-based. A paragraph end counts two positions, as its CR LF
// in Text does, so positions and Len(Text) agree; `set_break_positions(1)`
// makes it count one (the other convention, for tests of callers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/richtext/document.h"
#include "platform/controls/richtext/layout.h"
#include "platform/windows/com.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

// Control messages the control answers (besides painting, keys and the pointer).
namespace em {
inline constexpr uint32_t cut = 768, copy = 769, paste = 770, clear = 771, undo = 772;
inline constexpr uint32_t line_scroll = 0xB6, line_index = 0xBB, line_from_char = 0xC9,
                          first_visible_line = 0xCE;
inline constexpr uint32_t pos_from_char = 0x426, format_range = 0x439, set_target_device = 0x448;
}  // namespace em

// Find's option bits.
namespace find_option {
inline constexpr int whole_word = 2, match_case = 4, no_highlight = 8;
}

// What the control did with a printing message or SelPrint, decoded.
struct RichTextPrint {
  enum class Kind { target_device, format_range, cache_freed, refused, sel_print };
  Kind kind = Kind::refused;
  uint32_t hdc = 0, target = 0;
  int32_t line_width = 0;                    // target_device: twips
  windows::raster::Rect rc, page;            // twips, as the record gave them
  int32_t cp_min = 0, cp_max = 0;            // as given
  bool render = false;
  int32_t answer = 0;                        // the message's answer
  int pages = 0;                             // sel_print: pages printed
};

// One line drawn on a device while printing.
struct RichTextDrawn {
  uint32_t hdc = 0;
  size_t page = 0;   // pages the DC's document had ended before it
  int x = 0, y = 0;  // device pixels of the line's top-left
  std::string text;  // the line's characters (code page 1252), its break left out
  std::vector<richtext::CharFormat> formats;  // of its runs, in order
};

// The clipboard the controls share (text as in Text, and the same as RTF).
struct RichTextClipboard {
  std::string text, rtf;
};
RichTextClipboard& rich_text_clipboard();

class RichTextControl final : public windows::HostedControl {
 public:
  RichTextControl();
  ~RichTextControl() override;

  std::string_view type_name() const override { return "RichtextCtrl"; }
  void attach(uint32_t hwnd, windows::ControlSite* site) override;
  void detach() override;
  windows::ControlSize natural_size() const override { return {240, 120}; }

  // SelTabs is read as a method (with its index) and written as an indexed property.
  std::optional<windows::Variant> get(windows::MemberName name, std::span<const windows::Variant> args) override;
  bool put(windows::MemberName name, std::span<const windows::Variant> args, const windows::Variant& value) override;

  // For tests and the host.
  const richtext::Document& document() const { return doc_; }
  void set_break_positions(int count);  // 2 (the default) or 1
  const std::vector<RichTextPrint>& print_log() const { return prints_; }
  const std::vector<RichTextDrawn>& drawn() const { return drawn_; }
  int context_menus_shown() const { return context_menus_; }
  const richtext::Layout& screen_layout();
  int first_visible_line() const { return first_line_; }

 private:
  enum class By { user, program, whole };
  struct Undo {
    bool valid = false;
    size_t pos = 0, inserted = 0;
    richtext::Document removed;
  };

  // positions
  size_t to_public(size_t internal) const;
  // A public position inside a paragraph end's CR LF goes before the break,
  // or after it with `after`.
  size_t to_internal(int64_t pub, bool after = false) const;
  size_t public_size() const { return to_public(doc_.size()); }
  size_t sel_low() const { return std::min(anchor_, caret_); }
  size_t sel_high() const { return std::max(anchor_, caret_); }
  void select(size_t anchor, size_t caret, bool scroll = true);
  std::string ansi_text(size_t from, size_t to) const;

  // editing
  bool editable(size_t from, size_t to) const;
  bool replace(size_t from, size_t to, const richtext::Document& with, By by);
  bool replace_text(size_t from, size_t to, std::string_view ansi, By by);
  void replace_all(richtext::Document doc);
  void changed();
  void copy_selection();
  void do_undo();
  // The format the Sel* reads see at an empty selection, and the one typed
  // text gets (never protected unless asked for).
  richtext::CharFormat caret_format() const;
  richtext::CharFormat typing_format() const;
  template <class Change>
  void change_chars(Change change);
  template <class Change>
  void change_paragraphs(Change change);

  // the declared members
  void declare_members();
  windows::Variant find(std::span<windows::Variant> args);
  void span(std::span<windows::Variant> args);
  void load_file(std::span<windows::Variant> args);
  void save_file(std::span<windows::Variant> args);
  void sel_print(std::span<windows::Variant> args);
  windows::Variant sel_tab(std::span<const windows::Variant> args) const;
  void set_sel_tab(std::span<const windows::Variant> args, const windows::Variant& value);
  void design_time_put(std::string_view name, const windows::Variant& value);

  // the window
  int32_t on_message(const windows::Message& m, const windows::NextProc& next);
  int32_t on_key(uint32_t vk);
  int32_t on_char(uint32_t ch);
  void on_pointer(const windows::Message& m);
  windows::raster::Rect text_area() const;
  void paint();
  int scroll_y();  // pixels above the first visible line
  void scroll_to_caret();
  int32_t format_range(const windows::Message& m);
  void print_lines(uint32_t hdc, const richtext::Layout& layout, int x0, int y0, const windows::raster::Rect& clip);

  richtext::Document doc_;
  size_t anchor_ = 0, caret_ = 0;  // internal positions
  // Control-wide settings (twips where a length).
  int64_t max_length_ = 0, right_margin_ = 0, bullet_indent_ = 0;
  bool locked_ = false, hide_selection_ = true, auto_verb_menu_ = false;
  int64_t appearance_ = 1, scrollbars_ = 0;  // design time
  bool multi_line_ = true;                  // design time
  std::optional<richtext::CharFormat> pending_format_;  // set on an empty selection: for what is typed next
  Undo undo_;
  int break_positions_ = 2;
  bool focused_ = false, dragging_ = false;
  int first_line_ = 0;
  int proc_id_ = 0;
  std::optional<richtext::Layout> layout_;
  int layout_width_ = -1;
  int32_t target_width_ = 0;
  std::vector<RichTextPrint> prints_;
  std::vector<RichTextDrawn> drawn_;
  int context_menus_ = 0;
};

}  // namespace cvn::controls
