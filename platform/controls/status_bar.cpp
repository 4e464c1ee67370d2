// The status-bar control: panels and their layout, the Panels collection, the
// simple text, painting with the raster painters and the one text measurer,
// clicks turned into PanelClick and PanelDblClick, and the persisted payload.
//
// Calls reach the control from evaluating threads, which all hold the runtime
// lock (a timer thread reading panels as well as the GUI thread painting), so
// the panels need no lock of their own.
#include "platform/controls/status_bar.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/runtime/format.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

namespace {

namespace raster = windows::raster;
namespace hresult = windows::hresult;
using windows::ComError;
using windows::ComPtr;
using windows::Variant;

// Inside a panel's frame: the frame's line, then a gap before the contents.
constexpr int kFrameTop = 2;    // the rows above every frame
// The gap comes out of the panel's own width, so neighbouring boxes touch and a click in the gap
// still belongs to the panel on its left.
constexpr int kFrameGap = 2;    // pixels between a frame's right and the next panel
constexpr int kContentPad = 3;  // from the frame's edge to the text or picture
constexpr int kPictureGap = 2;  // between a picture and the text after it

// Declared noreturn, so a coercion can end in a call to it without a return value after it.
[[noreturn]] void fail(int32_t code, std::string what) { throw ComError{code, std::move(what)}; }

// VARIANT coercions as the real controls make them: a number written to a text
// property becomes its text, a number to a logical one is true unless 0, and a
// text that is a whole number serves a numeric property.
std::string as_text(const Variant& v, std::string_view what) {
  // Objects are refused before `v.value` is looked at; NIL counts as the empty text, which is how
  // an omitted Key or Text argument of Add becomes empty.
  if (v.is_object()) fail(hresult::kTypeMismatch, std::string(what) + " takes a text");
  if (v.value.is_nil()) return {};
  if (v.value.is_str()) return v.value.as_str();
  if (v.value.is_num()) {
    const std::string t = number_text(v.value);  // Str()'s text without its padding
    // If the text held nothing but spaces, find_first_not_of would give npos; the min turns that
    // into the size, so substr yields an empty text instead of throwing.
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
  }
  fail(hresult::kTypeMismatch, std::string(what) + " takes a text");
}

// A text must be a number from its first character to its last: "12" gives 12, while "", " 12",
// "1.5" and "12px" are type mismatches, as is a number too large for 64 bits.
int64_t as_number(const Variant& v, std::string_view what) {
  if (!v.is_object() && v.value.is_num()) return v.value.as_int();
  if (!v.is_object() && v.value.is_str()) {
    const std::string& t = v.value.as_str();
    int64_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return n;
  }
  fail(hresult::kTypeMismatch, std::string(what) + " takes a number");
}

// Both bounds are inclusive. The check is made on 64 bits before the cast, so a huge value is
// refused rather than wrapped into the range. Setters call this before they assign, so a refused
// value leaves the old one in place.
int in_range(const Variant& v, std::string_view what, int64_t low, int64_t high) {
  const int64_t n = as_number(v, what);
  if (n < low || n > high) fail(hresult::kInvalidArg, std::string(what) + " out of range");
  return static_cast<int>(n);
}

// Unlike a numeric property, a logical one takes no text: "1" is a type mismatch here.
bool as_logical(const Variant& v, std::string_view what) {
  if (!v.is_object() && v.value.is_log()) return v.value.as_log();
  if (!v.is_object() && v.value.is_num()) return v.value.as_num() != 0;
  fail(hresult::kTypeMismatch, std::string(what) + " takes a logical");
}

// NIL clears the picture. An object counts as a picture only if picture_info can describe it,
// which contents_width() and paint() rely on for its size.
ComPtr as_picture(const Variant& v) {
  if (v.is_nil()) return nullptr;
  if (!v.is_object() || !windows::picture_info(*v.object)) fail(hresult::kTypeMismatch, "Picture takes a picture");
  return v.object;
}

Variant number_v(int64_t n) { return Value::integer(n); }
Variant text_v(const std::string& s) { return Value::str(s); }
Variant logical_v(bool b) { return Value::logical(b); }

// Lets the collection's methods read optional arguments without checking the count: one left off
// the end looks the same as an explicit NIL. The shared nil is static because a reference to it is
// returned.
const Variant& arg(std::span<Variant> args, size_t i) {
  static const Variant nil;
  return i < args.size() ? args[i] : nil;
}

// Texts are held as Windows-1252 bytes, so each byte becomes exactly one code point and no
// multi-byte sequence can be cut or malformed.
std::u32string code_points(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.push_back(windows::to_utf16(windows::CodePage::Ansi1252, b));
  return out;
}

// The fixed text of a key-state panel, and the key whose toggle it shows.
struct KeyPanel {
  const char* text;
  int vk;
};
// An empty result means an ordinary text panel; shown_text() and paint() both use that to tell the
// two kinds apart.
std::optional<KeyPanel> key_panel(int style) {
  switch (style) {
    case sbar::kCaps: return KeyPanel{"CAPS", windows::kVkCapital};
    case sbar::kNum: return KeyPanel{"NUM", windows::kVkNumLock};
    case sbar::kIns: return KeyPanel{"INS", windows::kVkInsert};
    case sbar::kScroll: return KeyPanel{"SCRL", windows::kVkScroll};
    default: return std::nullopt;
  }
}

// A key panel shows its fixed label and leaves `text` untouched, so the program's own text appears
// again once Style goes back to kText.
std::string shown_text(const StatusBarPanel& p) {
  if (auto k = key_panel(p.style)) return k->text;
  return p.text;
}

// Loaded on the first call and kept for the life of the process. The result can be null, so
// contents_width() tests it before measuring.
const raster::Font* control_font() {
  static std::shared_ptr<const raster::Font> f = raster::Font::at(raster::kControlFontPixels);
  return f.get();
}

// The Panels collection: the control's panels in order.
class StatusBarPanelsObject final : public windows::DispatchObject {
 public:
  // The control owns this collection, so the collection holds it weakly: a strong pointer back
  // would form a cycle and neither would be freed. The lambdas go through control(), which checks
  // on each call that the bar still exists.
  explicit StatusBarPanelsObject(std::weak_ptr<windows::ComObject> bar) : bar_(std::move(bar)) {
    computed("Count", [this](auto) { return number_v(static_cast<int64_t>(control().panels().size())); });
    method("Add", [this](std::span<Variant> a) { return control().add(a); });
    method("Item", [this](std::span<Variant> a) {
      // find() gives a null pointer only in quiet mode; that becomes NIL for the program.
      auto p = control().find(arg(a, 0), "Item");
      return p ? Variant(ComPtr(p)) : Variant();
    });
    method("Remove", [this](std::span<Variant> a) {
      control().remove(arg(a, 0));
      return Variant();
    });
    method("Clear", [this](std::span<Variant>) {
      control().clear();
      return Variant();
    });
  }
  std::string_view type_name() const override { return "Panels"; }
  // A property called as a method answers its value, as IDispatch allows.
  std::optional<Variant> call(windows::MemberName name, std::span<Variant> args) override {
    // Without this, a call such as Count() would go to the base class as a method call, although
    // the name is registered as a property.
    if (member_kind(name) == windows::MemberKind::property) return get(name, args);
    return DispatchObject::call(name, args);
  }

 private:
  StatusBarControl& control() const {
    auto bar = bar_.lock();
    if (!bar) fail(hresult::kFail, "the status bar is gone");
    // The cast holds because the collection is created in one place, by StatusBarControl, with a
    // pointer to itself.
    return static_cast<StatusBarControl&>(*bar);
  }
  std::weak_ptr<windows::ComObject> bar_;
};

}  // namespace

// --- panel ---

StatusBarPanel::StatusBarPanel() {
  // One registration serves every ranged integer field, through a pointer to member. `name` is
  // captured as a bare pointer, so it must be a string literal or otherwise outlive the panel.
  // With no bar, the setter still stores the value and just skips the repaint.
  auto number_member = [this](const char* name, int StatusBarPanel::*field, int low, int high) {
    computed(
        name, [this, field](auto) { return number_v(this->*field); },
        [this, field, name, low, high](auto, const Variant& v) {
          this->*field = in_range(v, name, low, high);
          if (bar_) bar_->changed();
        });
  };
  auto logical_member = [this](const char* name, bool StatusBarPanel::*field) {
    computed(
        name, [this, field](auto) { return logical_v(this->*field); },
        [this, field, name](auto, const Variant& v) {
          this->*field = as_logical(v, name);
          if (bar_) bar_->changed();
        });
  };
  number_member("Alignment", &StatusBarPanel::alignment, sbar::kAlignLeft, sbar::kAlignRight);
  number_member("AutoSize", &StatusBarPanel::auto_size, sbar::kNoAutoSize, sbar::kContents);
  number_member("Bevel", &StatusBarPanel::bevel, sbar::kNoBevel, sbar::kRaised);
  logical_member("Enabled", &StatusBarPanel::enabled);
  logical_member("Visible", &StatusBarPanel::visible);
  // Index is computed from the panel's place in the list and stored nowhere, so it can't go stale
  // when other panels are added, moved or removed.
  computed(
      "Index", [this](auto) { return number_v(bar_ ? bar_->index_of(*this) : 0); },
      [this](auto, const Variant& v) {
        if (!bar_) fail(hresult::kFail, "the panel was removed");
        auto& list = bar_->panels_;
        const int to = in_range(v, "Index", 1, static_cast<int64_t>(list.size()));
        const int from = bar_->index_of(*this);
        // This copy of the shared pointer keeps the panel alive, and with it the running setter,
        // while the list briefly doesn't hold it.
        auto me = list[static_cast<size_t>(from - 1)];
        list.erase(list.begin() + (from - 1));
        // `to` is the place the panel ends up in, counted after its removal. With A B C D, setting
        // A's Index to 3 erases A, leaving B C D, then inserts at offset 2 for B C A D. For the
        // last place the offset equals the shortened list's size, which insert accepts as the end.
        list.insert(list.begin() + (to - 1), me);
        bar_->changed();
      });
  computed(
      "Key", [this](auto) { return text_v(key); },
      [this](auto, const Variant& v) {
        std::string k = as_text(v, "Key");
        // The panel itself is excepted, so writing its present key again succeeds. Nothing is
        // repainted, since keys are not drawn.
        if (bar_ && bar_->key_taken(k, this)) fail(hresult::kInvalidArg, "key is not unique: " + k);
        key = std::move(k);
      });
  number_member("Style", &StatusBarPanel::style, sbar::kText, sbar::kScroll);
  computed(
      "Text", [this](auto) { return text_v(this->text); },
      [this](auto, const Variant& v) {
        this->text = as_text(v, "Text");
        if (bar_) bar_->changed();
      });
  computed(
      "Picture", [this](auto) { return picture ? Variant(picture) : Variant(); },
      [this](auto, const Variant& v) {
        picture = as_picture(v);
        if (bar_) bar_->changed();
      });
  computed(
      "ToolTipText", [this](auto) { return text_v(tool_tip); },
      [this](auto, const Variant& v) { tool_tip = as_text(v, "ToolTipText"); });
  // Registered with a getter alone, as the position follows from the panels before this one.
  computed("Left", [this](auto) { return number_v(bar_ ? bar_->box_of(*this).left : 0); });
  // Reading and writing differ on purpose: a read gives the laid-out width, a write sets the
  // panel's own. A spring panel given 50 can read back 200, because its share of the room decides;
  // a removed panel reads back what was written.
  computed(
      "Width", [this](auto) { return number_v(bar_ ? bar_->box_of(*this).width : width); },
      [this](auto, const Variant& v) {
        width = in_range(v, "Width", 0, raster::kMaxSurfaceSide);
        if (bar_) bar_->changed();
      });
  number_member("MinWidth", &StatusBarPanel::min_width, 0, raster::kMaxSurfaceSide);
}

// --- bar ---

StatusBarControl::StatusBarControl(bool older) : older_(older) {
  computed("Panels", [this](auto) {
    // Created on first use rather than in the constructor, where weak_from_this() would still be
    // empty because no shared pointer owns the control yet.
    if (!panels_object_) panels_object_ = std::make_shared<StatusBarPanelsObject>(weak_from_this());
    return Variant(panels_object_);
  });
  computed(
      "SimpleText", [this](auto) { return text_v(simple_text_); },
      [this](auto, const Variant& v) {
        simple_text_ = as_text(v, "SimpleText");
        changed();
      });
  computed(
      "Style", [this](auto) { return number_v(style_); },
      [this](auto, const Variant& v) {
        style_ = in_range(v, "Style", sbar::kPanels, sbar::kSimple);
        changed();
      });
}

StatusBarControl::~StatusBarControl() {
  // A program may hold panels longer than the bar. Their back pointer is a raw one, so it has to
  // be cleared here, or the next property access would go through a dead control.
  for (auto& p : panels_) p->bar_ = nullptr;
}

void StatusBarControl::attach(uint32_t hwnd, windows::ControlSite* site) {
  HostedControl::attach(hwnd, site);
  // The procedure captures `this`; its id is kept so that detach() can take it off the window
  // again.
  proc_id_ = windows::push_message_proc(
      hwnd, [this](const windows::Message& m, const windows::NextProc& next) { return message(m, next); });
  repaint();
}

void StatusBarControl::detach() {
  // This has to come before the base class detaches, while hwnd() still names the window the
  // procedure was pushed on. Left in place, it would call into a control that may be gone.
  if (hwnd() && proc_id_) windows::remove_message_proc(hwnd(), proc_id_);
  proc_id_ = 0;
  pressed_ = 0;
  HostedControl::detach();
}

// Uses the panels' own widths, not the laid-out ones: layout() asks bar_width(), which falls back
// to this function, so calling layout() here could recurse without end. Two new panels give 192; a
// single one gives 96, raised to the floor of 100.
windows::ControlSize StatusBarControl::natural_size() const {
  int w = 0;
  for (const auto& p : panels_)
    if (p->visible) w += std::max(p->width, p->min_width);
  return {std::max(w, 100), sbar::kHeight};
}

// The natural width stands in when there is no window, so Left and Width have an answer before the
// control is attached.
int StatusBarControl::bar_width() const {
  if (hwnd())
    if (auto params = windows::window_params(hwnd())) return params->rect.width();
  return natural_size().width;
}

// A text measuring 30 pixels beside a picture 16 wide needs 2 * 3 + 2 + 2 = 10 for the
// surroundings, 30 for the text and 16 + 2 for the picture, 58 in all. paint() takes the same
// padding and gaps away again, so a change there needs one here.
int StatusBarControl::contents_width(const StatusBarPanel& p) const {
  const raster::Font* f = control_font();
  int w = 2 * kContentPad + kFrameGap + 2;
  if (f) w += f->measure(code_points(shown_text(p)));
  if (p.picture)
    if (auto info = windows::picture_info(*p.picture)) w += info->width + kPictureGap;
  return w;
}

// Works in two passes: the first adds up what the visible non-spring panels need and counts the
// springs, the second hands out widths from left to right. The result has one box per panel,
// hidden ones included, so an index into panels_ is also an index into it. Nothing is cached; each
// call measures afresh.
std::vector<StatusBarControl::Box> StatusBarControl::layout() const {
  std::vector<Box> boxes(panels_.size());
  int fixed = 0, springs = 0;
  for (const auto& p : panels_) {
    if (!p->visible) continue;
    if (p->auto_size == sbar::kSpring)
      ++springs;
    else
      fixed += std::max(p->auto_size == sbar::kContents ? contents_width(*p) : p->width, p->min_width);
  }
  // When the other panels already overfill the bar the room is 0, not negative, and springs shrink
  // to their minimum width.
  const int room = std::max(0, bar_width() - fixed);
  int x = 0, spring = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    const StatusBarPanel& p = *panels_[i];
    int w = p.auto_size == sbar::kContents ? contents_width(p) : p.width;
    // The remainder goes out a pixel at a time from the left. In a bar 301 wide with one fixed
    // panel of 100 and two visible springs, the room is 201, so the springs get 101 and 100. The
    // test on `springs` avoids dividing by zero when the spring panels are all hidden; such a
    // panel then reports its own width.
    if (p.auto_size == sbar::kSpring && springs > 0) w = room / springs + (spring++ < room % springs ? 1 : 0);
    w = std::max(w, p.min_width);
    boxes[i] = {x, w};
    // A hidden panel still gets a box, at the place where it would start, but the next panel
    // starts there too.
    if (p.visible) x += w;
  }
  return boxes;
}

// Compares addresses, not contents, so panels with equal properties are told apart.
int StatusBarControl::index_of(const StatusBarPanel& p) const {
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i].get() == &p) return static_cast<int>(i) + 1;
  return 0;
}

StatusBarControl::Box StatusBarControl::box_of(const StatusBarPanel& p) const {
  const int i = index_of(p);
  // layout() has no box for a panel outside the bar, and the index would be -1.
  if (i == 0) return {0, p.width};
  return layout()[static_cast<size_t>(i - 1)];
}

// A box includes its left edge and excludes its right: with two panels of 96, x = 95 is in the
// first and x = 96 in the second. A negative x, or one past the last panel, gives 0.
int StatusBarControl::panel_at(int x) const {
  if (style_ == sbar::kSimple) return 0;
  const std::vector<Box> boxes = layout();
  for (size_t i = 0; i < panels_.size(); ++i)
    if (panels_[i]->visible && x >= boxes[i].left && x < boxes[i].left + boxes[i].width)
      return static_cast<int>(i) + 1;
  return 0;
}

bool StatusBarControl::key_taken(std::string_view key, const StatusBarPanel* except) const {
  // The empty key means "no key", so any number of panels may have it.
  if (key.empty()) return false;
  return std::any_of(panels_.begin(), panels_.end(),
                     [&](const auto& p) { return p.get() != except && p->key == key; });
}

// Repainting is all a change needs, because paint() lays the panels out again. It covers the whole
// bar, since one panel's new width can move those after it.
void StatusBarControl::changed() { repaint(); }

// Every argument is converted and checked before the insertion, so a failing call leaves the bar
// as it was. Quiet mode covers just an index out of range; a wrong type, a key in use or a full
// bar still fails.
Variant StatusBarControl::add(std::span<Variant> args) {
  const Variant& index = arg(args, 0);
  size_t at = panels_.size();
  if (!index.is_nil()) {
    const int64_t n = as_number(index, "Index");
    // One past the last panel is allowed and appends: with 3 panels, 4 is valid and 5 is not.
    if (n < 1 || n > static_cast<int64_t>(panels_.size()) + 1) {
      if (quiet_) return Variant();
      fail(hresult::kBadIndex, "index out of bounds");
    }
    at = static_cast<size_t>(n - 1);
  }
  if (panels_.size() >= static_cast<size_t>(sbar::kMaxPanels)) fail(hresult::kFail, "too many panels");
  auto p = std::make_shared<StatusBarPanel>();
  p->key = as_text(arg(args, 1), "Key");
  if (key_taken(p->key, nullptr)) fail(hresult::kInvalidArg, "key is not unique: " + p->key);
  p->text = as_text(arg(args, 2), "Text");
  p->style = arg(args, 3).is_nil() ? sbar::kText : in_range(arg(args, 3), "Style", sbar::kText, sbar::kScroll);
  p->picture = as_picture(arg(args, 4));
  // Set only now, after the fields are filled; from here on the panel's setters repaint this bar.
  p->bar_ = this;
  panels_.insert(panels_.begin() + static_cast<std::ptrdiff_t>(at), p);
  changed();
  return Variant(ComPtr(p));
}

// A text is always taken as a key, even when it looks like a number: "2" finds the panel whose key
// is "2", not the second one. An empty text finds nothing, though panels without a key hold an
// empty one. A value that is neither text nor number is a type mismatch, in quiet mode too.
std::shared_ptr<StatusBarPanel> StatusBarControl::find(const Variant& which, std::string_view op) const {
  if (!which.is_object() && which.value.is_str()) {
    for (const auto& p : panels_)
      if (!p->key.empty() && p->key == which.value.as_str()) return p;
  } else {
    const int64_t n = as_number(which, op);
    if (n >= 1 && n <= static_cast<int64_t>(panels_.size())) return panels_[static_cast<size_t>(n - 1)];
  }
  if (quiet_) return nullptr;
  fail(hresult::kBadIndex, std::string(op) + ": no such panel");
}

void StatusBarControl::remove(const Variant& which) {
  auto p = find(which, "Remove");
  if (!p) return;
  // The panel may live on in the program's hands, so it's cut off from the bar before it leaves
  // the list. `p` keeps it alive until the function returns.
  p->bar_ = nullptr;
  panels_.erase(std::find(panels_.begin(), panels_.end(), p));
  changed();
}

void StatusBarControl::clear() {
  for (auto& p : panels_) p->bar_ = nullptr;
  panels_.clear();
  changed();
}

// --- painting ---

void StatusBarControl::paint(raster::Surface& s) const {
  const raster::SysColors& colors = windows::sys_colors();
  const uint32_t face = raster::pixel_of(colors[raster::sys::btn_face]);
  const uint32_t ink = raster::pixel_of(colors[raster::sys::btn_text]);
  raster::fill_rect(s, s.bounds(), face);
  const int height = s.height();
  // One label style serves the whole paint; the loop below changes just its alignment from panel
  // to panel.
  raster::LabelStyle label;
  label.prefix = false;
  if (style_ == sbar::kSimple) {
    const raster::Rect frame{0, kFrameTop, s.width(), height};
    raster::draw_edge(s, frame, raster::edge::sunken_outer, raster::edge::known_edges, colors);
    raster::draw_label(s, {frame.left + kContentPad, frame.top + 1, frame.right - kContentPad, frame.bottom - 1},
                       code_points(simple_text_), ink, label);
    return;
  }
  const std::vector<Box> boxes = layout();
  for (size_t i = 0; i < panels_.size(); ++i) {
    const StatusBarPanel& p = *panels_[i];
    if (!p.visible || boxes[i].width <= 0) continue;
    // For a panel at 0 with width 96 in a bar 22 high, the frame spans 0 to 94 across and 2 to 22
    // down, and the contents 3 to 91 and 3 to 21. The max keeps a panel narrower than the gap from
    // getting a frame that ends before it starts.
    const raster::Rect frame{boxes[i].left, kFrameTop, boxes[i].left + std::max(boxes[i].width - kFrameGap, 0),
                             height};
    if (p.bevel == sbar::kInset)
      raster::draw_edge(s, frame, raster::edge::sunken_outer, raster::edge::known_edges, colors);
    else if (p.bevel == sbar::kRaised)
      raster::draw_edge(s, frame, raster::edge::raised_inner, raster::edge::known_edges, colors);
    raster::Rect inside{frame.left + kContentPad, frame.top + 1, frame.right - kContentPad, frame.bottom - 1};
    // A panel too narrow for contents keeps its edge but draws neither picture nor text.
    if (inside.empty()) continue;
    if (p.picture)
      if (auto info = windows::picture_info(*p.picture)) {
        // Centres the picture vertically: 18 rows inside and a picture 16 high put it one row
        // below the top, at y = 4.
        const int y = inside.top + (inside.height() - info->height) / 2;
        windows::draw_picture(*p.picture, s, inside.left, y, inside);
        // Moved on only after the picture is drawn, so that the text is aligned within what
        // remains to its right.
        inside.left += info->width + kPictureGap;
      }
    const std::u32string shown = code_points(shown_text(p));
    const auto key = key_panel(p.style);
    label.align = p.alignment == sbar::kAlignCenter  ? raster::Align::Center
                  : p.alignment == sbar::kAlignRight ? raster::Align::Right
                                                     : raster::Align::Left;
    // A key panel follows the keyboard's toggle and ignores Enabled; a text panel follows Enabled.
    // Either way, "off" is drawn in the disabled look.
    const bool lit = key ? windows::key_toggled(key->vk) : p.enabled;
    if (lit)
      raster::draw_label(s, inside, shown, ink, label);
    else
      raster::draw_disabled_label(s, inside, shown, label, colors);
  }
}

// --- messages ---

int32_t StatusBarControl::message(const windows::Message& m, const windows::NextProc& next) {
  // The low word is signed: 0xFFFF means -1, a point left of the window, and must not be read as
  // 65535.
  const int x = static_cast<int16_t>(m.lparam & 0xFFFF);
  switch (m.msg) {
    case windows::wm::paint: {
      if (auto surface = windows::window_surface(m.hwnd)) paint(*surface);
      if (older_) {
        // The older control lets its host draw over what it drew.
        std::string item(48, '\0');
        windows::write_u32(item, 8, 0xFFFFFFFFu);  // itemID: the whole bar
        windows::write_u32(item, 12, 1);           // ODA_DRAWENTIRE
        windows::write_u32(item, 20, m.hwnd);
        if (auto params = windows::window_params(m.hwnd)) {
          windows::write_u32(item, 36, static_cast<uint32_t>(params->rect.width()));  // rcItem's right
          windows::write_u32(item, 40, static_cast<uint32_t>(params->rect.height()));  // and bottom
        }
        // Sent after the bar's own painting, so whatever a handler draws lands on top of it.
        windows::send_message({.hwnd = m.hwnd, .msg = sbar::kWmDrawItem, .lparam_bytes = std::move(item)});
      }
      return 0;
    }
    case sbar::kWmDrawItem: return 1;  // what the host did not draw stays as painted
    case windows::wm::lbuttondown: pressed_ = panel_at(x); return 0;
    case windows::wm::lbuttonup: {
      // The panel is looked up again from the pointer's place at release, so the index is valid
      // for the list as it is now. A click counts only if it is the same number the button went
      // down on; dragging from panel 1 to panel 2 fires nothing.
      const int at = panel_at(x);
      // Reset before the event fires, so a handler that causes further mouse messages finds no
      // press pending.
      const int was = std::exchange(pressed_, 0);
      if (at && at == was) {
        std::vector<Variant> args{Variant(ComPtr(panels_[static_cast<size_t>(at - 1)]))};
        fire(sbar::kPanelClick, args);
      }
      return 0;
    }
    case windows::wm::lbuttondblclk: {
      // The button's release after a double click also arrives as lbuttonup; with no press
      // recorded, it doesn't add another PanelClick.
      pressed_ = 0;
      if (const int at = panel_at(x)) {
        std::vector<Variant> args{Variant(ComPtr(panels_[static_cast<size_t>(at - 1)]))};
        fire(sbar::kPanelDblClick, args);
      }
      return 0;
    }
    default: return next(m);
  }
}

// --- the payload ---

namespace {

// Holds a payload while it is parsed, apart from the control, so that a bad line halfway through
// can be dropped with nothing to undo.
struct Loaded {
  int style = sbar::kPanels;
  std::string simple_text;
  std::vector<std::shared_ptr<StatusBarPanel>> panels;
};

// Takes the text only if all of it is a number within the inclusive bounds. An empty text,
// trailing characters or a value too large for int give an empty result.
std::optional<int> whole(std::string_view t, int low, int high) {
  int n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty() || n < low || n > high) return std::nullopt;
  return n;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    // Runs of spaces produce no empty words, so "0  96" is two words, not three.
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Reads line by line in one pass, with `out.panels.back()` as the panel that KEY, TEXT and TOOLTIP
// lines belong to. The last line needs no line break.
std::optional<Loaded> parse_payload(std::string_view bytes) {
  Loaded out;
  bool header = false;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    // Just the first space separates; further ones belong to the value, so "TEXT  a" sets the text
    // " a".
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    if (!header) {
      // The header must be the very first line and match exactly; even a blank line ahead of it
      // refuses the payload.
      if (line != "SBARCTRL 1") return std::nullopt;
      header = true;
    } else if (word == "STYLE") {
      auto n = whole(rest, sbar::kPanels, sbar::kSimple);
      if (!n) return std::nullopt;
      out.style = *n;
    } else if (word == "SIMPLETEXT") {
      out.simple_text = rest;
    } else if (word == "PANEL") {
      const auto w = words(rest);
      if (w.size() != 8 || out.panels.size() >= static_cast<size_t>(sbar::kMaxPanels)) return std::nullopt;
      // "PANEL 0 96 0 0 1 1 1 1" reads as a text panel 96 wide with no minimum, left-aligned,
      // spring, inset, enabled and visible.
      const auto style = whole(w[0], sbar::kText, sbar::kScroll), width = whole(w[1], 0, raster::kMaxSurfaceSide),
                 min_width = whole(w[2], 0, raster::kMaxSurfaceSide), align = whole(w[3], 0, 2),
                 autosize = whole(w[4], 0, 2), bevel = whole(w[5], 0, 2), enabled = whole(w[6], 0, 1),
                 visible = whole(w[7], 0, 1);
      if (!style || !width || !min_width || !align || !autosize || !bevel || !enabled || !visible) return std::nullopt;
      // The fields are written directly rather than through the property setters, so the ranges
      // have to be checked above.
      auto p = std::make_shared<StatusBarPanel>();
      p->style = *style;
      p->width = *width;
      p->min_width = *min_width;
      p->alignment = *align;
      p->auto_size = *autosize;
      p->bevel = *bevel;
      p->enabled = *enabled;
      p->visible = *visible;
      out.panels.push_back(std::move(p));
    } else if ((word == "KEY" || word == "TEXT" || word == "TOOLTIP") && !out.panels.empty()) {
      StatusBarPanel& p = *out.panels.back();
      if (word == "KEY") {
        const std::string key(rest);
        // The same rule as key_taken(): empty keys may repeat, others may not. Each key is
        // compared with those of all other panels read so far, so a clash shows up at the later of
        // the two.
        for (const auto& q : out.panels)
          if (q.get() != &p && !key.empty() && q->key == key) return std::nullopt;
        p.key = key;
      } else {
        (word == "TEXT" ? p.text : p.tool_tip) = rest;
      }
    } else if (!line.empty()) {
      // Blank lines after the header are passed over. A KEY, TEXT or TOOLTIP line before the first
      // PANEL also ends up here, as there is no panel for it to describe.
      return std::nullopt;
    }
  }
  // Reached without a header only when the input is empty.
  if (!header) return std::nullopt;
  return out;
}

}  // namespace

bool StatusBarControl::load_from_stream(std::string_view bytes) {
  std::optional<Loaded> loaded = parse_payload(bytes);
  if (!loaded) return false;
  // Runs only once the payload is known to be good. It unlinks the old panels, which a program may
  // still hold, before the list is replaced.
  clear();
  style_ = loaded->style;
  simple_text_ = std::move(loaded->simple_text);
  panels_ = std::move(loaded->panels);
  // parse_payload() leaves the new panels without a bar; until this link is set they would answer
  // Index 0 and not repaint.
  for (auto& p : panels_) p->bar_ = this;
  changed();
  return true;
}

void install_status_bar() {
  // Both names create the same class; the flag makes the older one send WM_DRAWITEM after each
  // paint.
  windows::register_progid("MSComctlLib.SBarCtrl", [] { return std::make_shared<StatusBarControl>(false); });
  windows::register_progid("COMCTL.SBarCtrl", [] { return std::make_shared<StatusBarControl>(true); });
}

}  // namespace cvn::controls
