// The simulated tool bar: its buttons and their menus as automation objects,
// the layout and painting of the bar and of an open drop-down menu, pointer
// input, events, and the saved state of LoadFromStream and the store.
#include "platform/controls/toolbar.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime/format.h"
#include "platform/runtime/paths.h"
#include "platform/windows/code_pages.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/window_system.h"

namespace cvn::controls {

namespace {

using windows::ComError;
using windows::ComObject;
namespace hresult = windows::hresult;
namespace wm = windows::wm;
using raster::Rect;
using raster::Surface;

// Geometry of the classic bar.
constexpr int kMargin = 2;             // around the rows of buttons
// Closes the height of the bar: with the default 15-pixel images and no captions the one row is 15
// + 7 = 22 high, so the bar is 2 + 22 + 4 = 28.
constexpr int kBottomMargin = 4;       // below the last row
// Both are totals for the two sides together, not per side: a 16 x 15 image gives a 23 x 22
// button.
constexpr int kButtonPadX = 7, kButtonPadY = 7;  // around a button's content
constexpr int kDefaultImageW = 16, kDefaultImageH = 15;
// Added to the common button width, so next to 23-pixel buttons a drop-down one is 37 wide.
constexpr int kArrowWidth = 14;        // the drop-down part of a style-5 button
constexpr int kSeparatorWidth = 8;
constexpr int kTextGap = 2;            // between an image and its caption
// A menu is its visible lines times this height plus 6 for the frame; three lines make 3 * 18 + 6
// = 60.
constexpr int kMenuEntryHeight = 18, kMenuPadX = 12;

// The route the bar's own reads of its image lists carry in their call logs.
constexpr std::string_view kRoute = "control";

// Marked noreturn so that the converters below can end in a call to it without a return statement
// after it.
[[noreturn]] void fail(int32_t code, std::string what) { throw ComError{code, std::move(what)}; }

uint32_t px(int sys_index) { return raster::pixel_of(windows::sys_colors()[sys_index]); }

// Property texts are kept as Windows-1252 bytes and widened here for measuring and drawing, one
// code point per byte.
std::u32string text_of(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // The unsigned type matters: a byte such as 0xE9 would otherwise arrive as a negative number
  // where char is signed.
  for (unsigned char b : bytes) out.push_back(windows::to_utf16(windows::CodePage::Ansi1252, b));
  return out;
}

// Loaded at the first call and then held by the static pointer, so the raw pointer handed out
// stays valid. It can be null, and the callers test for that before they measure or draw.
const raster::Font* font() {
  static std::shared_ptr<const raster::Font> f = raster::Font::at(raster::kControlFontPixels);
  return f.get();
}

// Arguments left off the end of a call read as an empty Variant, so the methods need no check of
// their own on how many were given.
Variant arg(std::span<Variant> args, size_t i) { return i < args.size() ? args[i] : Variant(); }

// The text a program may give for a text property: a string, a number as its
// text, NIL as "".
Value text_value(const Variant& v) {
  if (v.is_object()) fail(hresult::kTypeMismatch, "a text is expected");
  if (v.value.is_nil()) return Value::str("");
  if (v.value.is_str()) return v.value;
  if (v.value.is_num()) {
    const std::string t = number_text(v.value);
    // Drops leading blanks from the number's text. The min turns "nothing but blanks" (npos) into
    // the end of the string, because substr would throw for a start beyond it.
    return Value::str(t.substr(std::min(t.find_first_not_of(' '), t.size())));
  }
  fail(hresult::kTypeMismatch, "a text is expected");
}

// A number counts as true unless it is 0; texts and NIL are refused with a type mismatch.
Value logical_value(const Variant& v) {
  if (v.value.is_log()) return v.value;
  if (v.value.is_num()) return Value::logical(v.value.as_num() != 0);
  fail(hresult::kTypeMismatch, "a logical is expected");
}

// A number as a VARIANT changes to one: a logical is -1 or 0, a text that is
// a whole number its value.
int64_t number_value(const Variant& v) {
  if (v.value.is_num()) return v.value.as_int();
  // True becomes -1, not 1, which matters where the result is compared with 1, as a button's Value
  // is.
  if (v.value.is_log()) return v.value.as_log() ? -1 : 0;
  if (v.value.is_str()) {
    const std::string& t = v.value.as_str();
    const size_t first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
    if (first != std::string::npos) {
      // Blanks around the digits are allowed, blanks within are not: "  -12 " gives -12, while "1
      // 2" and "1.5" end in the type mismatch below.
      const std::string digits = t.substr(first, last - first + 1);
      const size_t sign = digits[0] == '-' || digits[0] == '+' ? 1 : 0;
      // A sign needs at least one digit after it, and 18 characters at most keep the number within
      // 64 bits, so stoll cannot overflow.
      if (digits.size() > sign && digits.size() <= 18 &&
          digits.find_first_not_of("0123456789", sign) == std::string::npos)
        return std::stoll(digits);
    }
  }
  fail(hresult::kTypeMismatch, "a number is expected");
}

// A key as the collections keep it: "" for none.
std::string key_text(const Variant& v) { return text_value(v).as_str(); }

// Index into a collection of `count` elements from a number (1..count) or a
// key (`holding` answers the element with a key, 0 for none); throws for
// anything else.
template <typename Holding>
int element_index(const Variant& which, int count, Holding holding) {
  // The type alone decides how the argument is read: the number 2 is the second element, the text
  // "2" is the element whose key is "2".
  if (which.value.is_num()) {
    const int64_t i = which.value.as_int();
    if (i < 1 || i > count) fail(hresult::kBadIndex, "index out of bounds");
    return static_cast<int>(i);
  }
  if (which.value.is_str()) {
    const std::string& key = which.value.as_str();
    // An empty key is refused before the lookup, because elements without a key hold "" and would
    // otherwise match it.
    if (const int i = key.empty() ? 0 : holding(key)) return i;
    fail(hresult::kBadIndex, "no element with the key " + key);
  }
  fail(hresult::kTypeMismatch, "an index or a key is expected");
}

// --- the Buttons and ButtonMenus collections ----------------------------------

class ButtonsCollection final : public windows::DispatchObject {
 public:
  // Holds no buttons of its own; its members forward to the bar. The reference back is weak
  // because the bar keeps this collection, and a strong one would make the two keep each other
  // alive.
  explicit ButtonsCollection(std::weak_ptr<ToolbarControl> bar) : bar_(std::move(bar)) {
    computed("Count", [this](auto) { return Variant(Value::integer(live().button_count())); });
    // An unknown index or key throws inside find, so button() gets a position within the list
    // here.
    method("Item", [this](std::span<Variant> a) { return Variant(ComPtr(live().button(find(arg(a, 0))))); });
    method("Add", [this](std::span<Variant> a) {
      const Variant index = arg(a, 0);
      ToolbarControl& bar = live();
      // Without an index the button goes to the end: with three buttons it becomes number 4.
      // add_button checks the range.
      const int at = index.is_nil() ? bar.button_count() + 1 : static_cast<int>(number_value(index));
      return Variant(ComPtr(bar.add_button(at, arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4))));
    });
    method("Remove", [this](std::span<Variant> a) {
      live().remove_button(find(arg(a, 0)));
      return Variant();
    });
    method("Clear", [this](std::span<Variant>) {
      // Removes from the last button back, so the positions of the ones still to go do not move,
      // and the count is read again each time round.
      ToolbarControl& bar = live();
      while (bar.button_count() > 0) bar.remove_button(bar.button_count());
      return Variant();
    });
  }
  std::string_view type_name() const override { return "Buttons"; }

 private:
  // Entry point of the members: a collection that a program kept longer than its bar answers with
  // an error here. The strong reference ends with the return, so the result is for use within the
  // one call.
  ToolbarControl& live() const {
    auto bar = bar_.lock();
    if (!bar) fail(hresult::kFail, "the tool bar is gone");
    return *bar;
  }
  int find(const Variant& which) const {
    ToolbarControl& bar = live();
    // Buttons are found through the bar's map of keys, unlike menu entries, which are searched one
    // by one.
    return element_index(which, bar.button_count(), [&](const std::string& key) { return bar.key_index(key); });
  }
  std::weak_ptr<ToolbarControl> bar_;
};

// The same arrangement for the menu entries of one button. The button keeps this object, so the
// reference back to it is weak here too.
class MenusCollection final : public windows::DispatchObject {
 public:
  explicit MenusCollection(std::weak_ptr<ToolbarButton> button) : button_(std::move(button)) {
    computed("Count", [this](auto) { return Variant(Value::integer(static_cast<int64_t>(live().menus().size()))); });
    method("Item", [this](std::span<Variant> a) {
      // find answers 1-based positions and throws for bad ones, so subtracting 1 gives a valid
      // element.
      return Variant(ComPtr(live().menus()[static_cast<size_t>(find(arg(a, 0)) - 1)]));
    });
    method("Add", [this](std::span<Variant> a) {
      ToolbarButton& b = live();
      const Variant index = arg(a, 0);
      // Without an index the entry goes to the end of the menu; add_menu checks the range.
      const int at = index.is_nil() ? static_cast<int>(b.menus().size()) + 1 : static_cast<int>(number_value(index));
      return Variant(ComPtr(b.add_menu(at, arg(a, 1), arg(a, 2))));
    });
    method("Remove", [this](std::span<Variant> a) {
      live().remove_menu(find(arg(a, 0)));
      return Variant();
    });
    method("Clear", [this](std::span<Variant>) {
      // Emptied from the end, like the buttons, so that the remaining positions stay as they are.
      ToolbarButton& b = live();
      while (!b.menus().empty()) b.remove_menu(static_cast<int>(b.menus().size()));
      return Variant();
    });
  }
  std::string_view type_name() const override { return "ButtonMenus"; }

 private:
  ToolbarButton& live() const {
    auto b = button_.lock();
    if (!b) fail(hresult::kFail, "the button is gone");
    return *b;
  }
  int find(const Variant& which) const {
    ToolbarButton& b = live();
    // Runs for non-empty keys only, since element_index turns "" away first; entries without a key
    // are therefore not matched.
    return element_index(which, static_cast<int>(b.menus().size()), [&](const std::string& key) {
      for (size_t i = 0; i < b.menus().size(); ++i)
        if (b.menus()[i]->key() == key) return static_cast<int>(i) + 1;
      return 0;
    });
  }
  std::weak_ptr<ToolbarButton> button_;
};

// --- pictures of the attached lists -------------------------------------------

// A picture's pixels with the ones it leaves out (mask colour, icon mask).
struct Picture {
  Surface pixels;
  // One flag per pixel, row after row: in a picture 16 wide, (2, 1) is flag 1 * 16 + 2 = 18. True
  // means the pixel is not drawn.
  std::vector<bool> clear;
};

// Reads a member that the object may lack: a COM error becomes "no value", so the caller can go on
// with a default.
std::optional<Variant> read_member(ComObject& o, std::string_view name) {
  try {
    return windows::com_get(o, name, {}, {kRoute});
  } catch (const ComError&) {
    return std::nullopt;
  }
}

// The picture of entry `which` (a key or an index) of an image-list object,
// through its ListImages collection, as any client reads it; the list's mask
// colour leaves its pixels out too.
std::optional<Picture> list_picture(const ComPtr& list, const Variant& which) {
  // paint hands over its list slots without testing them, so an empty slot has to end here as "no
  // picture".
  if (!list) return std::nullopt;
  // Each step goes through the list's automation members, and a failure at one of them, such as
  // Item with an unknown key, ends as "no picture". assign_list uses that as its test of whether a
  // list holds an image.
  try {
    auto images = windows::com_get(*list, "ListImages", {}, {kRoute});
    if (!images || !images->is_object()) return std::nullopt;
    std::vector<Variant> a{which};
    auto entry = windows::com_call(*images->object, "Item", a, {kRoute});
    if (!entry || !entry->is_object()) return std::nullopt;
    auto pic = windows::com_get(*entry->object, "Picture", {}, {kRoute});
    if (!pic || !pic->is_object()) return std::nullopt;
    auto shown = windows::picture_pixels(*pic->object);
    if (!shown) return std::nullopt;
    Picture out{std::move(shown->pixels), std::vector<bool>(shown->clear.begin(), shown->clear.end())};
    // Read apart from the chain above, so a list without these two members still yields its
    // picture, just without a mask colour.
    auto use_mask = read_member(*list, "UseMaskColor");
    auto mask = read_member(*list, "MaskColor");
    if (use_mask && use_mask->value.as_log() && mask && mask->value.is_num()) {
      const auto ole = static_cast<uint32_t>(mask->value.as_int());
      // An OLE colour with its top bit set names a system colour by its low byte; otherwise the
      // low 24 bits are the colour itself. The remainder keeps the index within the table.
      const uint32_t colorref = (ole & 0x80000000u) ? windows::sys_colors()[(ole & 0xFFu) % raster::kSysColorCount]
                                                    : (ole & 0xFFFFFFu);
      // The surface holds pixel values, not COLORREFs, so the mask is converted once before the
      // comparison.
      const uint32_t masked = raster::pixel_of(colorref);
      for (int y = 0; y < out.pixels.height(); ++y)
        for (int x = 0; x < out.pixels.width(); ++x)
          if (out.pixels.at(x, y) == masked) out.clear[static_cast<size_t>(y) * out.pixels.width() + x] = true;
    }
    return out;
  } catch (const ComError&) {
    return std::nullopt;
  }
}

// Tells whether an image value asks for no picture at all: NIL, "", an object, or a number of 0 or
// less. Whether a list really holds the image is for list_picture to find out.
bool no_image(const Variant& v) {
  if (v.is_object()) return true;
  if (v.value.is_nil()) return true;
  if (v.value.is_num()) return v.value.as_int() <= 0;
  if (v.value.is_str()) return v.value.as_str().empty();
  return true;
}

// x and y are where the whole picture would start, even if `clip` cuts that corner off. With
// `grey` set, the pixels drawn all take that one colour, so the picture shows as a silhouette.
void draw_picture(Surface& s, const Picture& p, int x, int y, const Rect& clip, std::optional<uint32_t> grey) {
  // Within the surface too: a wrapped row may lie below the window.
  const Rect r = raster::intersect(raster::intersect(clip, s.bounds()), {x, y, x + p.pixels.width(), y + p.pixels.height()});
  for (int py = r.top; py < r.bottom; ++py)
    for (int px_ = r.left; px_ < r.right; ++px_) {
      // Measured from the uncut corner, so a picture clipped at the left loses its left columns
      // instead of sliding to the right.
      const int sx = px_ - x, sy = py - y;
      if (p.clear[static_cast<size_t>(sy) * p.pixels.width() + sx]) continue;
      s.set(px_, py, grey ? *grey : p.pixels.at(sx, sy));
    }
}

// --- the saved state ----------------------------------------------------------

constexpr std::string_view kStateMagic = "CVNTOOLBAR 1";

// Keeps tabs and line ends out of the fields, so that parse_state can split on them first and
// unescape afterwards. The backslash is doubled, which keeps a typed backslash followed by t apart
// from a real tab.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// The reverse of escape. A lone backslash at the end or an unknown letter after one gives nullopt,
// which makes parse_state refuse the whole state.
std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Steps to the character after the backslash, if there is one.
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// The pieces are views into `s`, so the text has to outlive them. Empty pieces are kept: two tabs
// in a row give an empty field, and an empty text gives one empty piece, so the result has at
// least one element.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// An image value as text: "N:3", "C:key"; anything else is no image.
std::string image_field(const Variant& v) {
  // The prefix keeps an index and a key apart: the number 3 is written "N:3" and the key "3" is
  // written "C:3", because the two are looked up differently.
  if (v.value.is_num()) return "N:" + std::to_string(v.value.as_int());
  if (v.value.is_str()) return "C:" + escape(v.value.as_str());
  return "N:0";
}

std::optional<Value> parse_image(std::string_view f) {
  if (f.substr(0, 2) == "N:") {
    // stoll throws for text without a number and for one out of range; both count as an unreadable
    // field.
    try {
      return Value::integer(std::stoll(std::string(f.substr(2))));
    } catch (...) {
      return std::nullopt;
    }
  }
  if (f.substr(0, 2) == "C:") {
    auto t = unescape(f.substr(2));
    if (!t) return std::nullopt;
    return Value::str(*t);
  }
  return std::nullopt;
}

std::optional<int64_t> parse_number(std::string_view f) {
  // The limit of 18 characters rules out overflow. The character test still lets a bare "-"
  // through, which is why the conversion sits in a try block.
  if (f.empty() || f.size() > 18 || f.find_first_not_of("-0123456789") != std::string_view::npos) return std::nullopt;
  try {
    return std::stoll(std::string(f));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// --- ButtonMenuEntry ------------------------------------------------------------

ButtonMenuEntry::ButtonMenuEntry(std::weak_ptr<ToolbarButton> button) : button_(std::move(button)) {
  // Used by the setters and by Parent. An entry counts as removed when its button is gone or no
  // longer lists it, and using it then gives an error.
  const auto live = [this] {
    auto b = button_.lock();
    if (!b || index() == 0) fail(hresult::kFail, "the menu entry was removed");
    return b;
  };
  computed("Text", [this](auto) { return Variant(Value::str(text_)); },
           [this, live](auto, const Variant& v) {
             text_ = text_value(v).as_str();
             live()->repaint_bar();
           });
  computed("Key", [this](auto) { return Variant(Value::str(key_)); },
           [this, live](auto, const Variant& v) {
             auto b = live();
             // The text is converted before the search, so a value of the wrong type fails with
             // the old key in place.
             const std::string k = key_text(v);
             for (const auto& e : b->menus_)
               if (e.get() != this && !k.empty() && e->key_ == k) fail(hresult::kInvalidArg, "the key is not unique");
             // Reached when no other entry of this menu has the key. The entry itself is skipped
             // in the search, so writing its own key again is fine, and several entries may have
             // none.
             key_ = k;
           });
  computed("Enabled", [this](auto) { return Variant(Value::logical(enabled_)); },
           [this, live](auto, const Variant& v) {
             enabled_ = logical_value(v).as_log();
             live()->repaint_bar();
           });
  computed("Visible", [this](auto) { return Variant(Value::logical(visible_)); },
           [this, live](auto, const Variant& v) {
             visible_ = logical_value(v).as_log();
             live()->repaint_bar();
           });
  computed("Index", [this](auto) { return Variant(Value::integer(index())); },
           [this, live](auto, const Variant& v) {
             auto b = live();
             const int64_t to = number_value(v);
             auto& m = b->menus_;
             if (to < 1 || to > static_cast<int64_t>(m.size())) fail(hresult::kBadIndex, "index out of bounds");
             // This copy keeps the entry alive between erase and insert, while its own setter is
             // still running.
             auto self = m[static_cast<size_t>(index() - 1)];
             m.erase(m.begin() + (index() - 1));
             // `to` is the position after the move. Moving A from 1 to 3 in A B C leaves B C after
             // the erase, and inserting at offset 2 gives B C A.
             m.insert(m.begin() + (to - 1), self);
           });
  // The button the entry belongs to; another button of the same bar takes the
  // entry at the end of its menu.
  computed("Parent", [live](auto) { return Variant(ComPtr(live())); },
           [this, live](auto, const Variant& v) {
             auto b = live();
             // The cast gives null for an object that is not a button, and for no object; both are
             // refused on the next line.
             auto to = std::dynamic_pointer_cast<ToolbarButton>(v.object);
             if (!to || !to->bar() || to->bar() != b->bar()) fail(hresult::kInvalidArg, "a button of the same bar is expected");
             // Giving the entry its present button leaves it where it is instead of sending it to
             // the end.
             if (to == b) return;
             auto& m = b->menus_;
             auto self = m[static_cast<size_t>(index() - 1)];
             m.erase(m.begin() + (index() - 1));
             to->menus_.push_back(self);
             // index() searches the menu of the button named here, so without this the moved entry
             // would count as removed.
             button_ = to;
           });
  stored("Tag", Value::str(""));
}

// The position is searched for when asked, so moving or removing entries needs no renumbering. 0
// stands for an entry that no menu holds.
int ButtonMenuEntry::index() const {
  auto b = button_.lock();
  if (!b) return 0;
  for (size_t i = 0; i < b->menus_.size(); ++i)
    if (b->menus_[i].get() == this) return static_cast<int>(i) + 1;
  return 0;
}

// --- ToolbarButton ----------------------------------------------------------------

ToolbarButton::ToolbarButton(std::weak_ptr<ToolbarControl> owner) : bar_(std::move(owner)) {
  // `lays_out`: the member changes the bar's layout, not only a button's look.
  const auto text_member = [this](std::string name, std::string ToolbarButton::*field, bool lays_out) {
    // The pointer to member lets one pair of lambdas serve several text fields; logical_member
    // below does the same for flags.
    computed(std::move(name), [this, field](auto) { return Variant(Value::str(this->*field)); },
             [this, field, lays_out](auto, const Variant& v) {
               this->*field = text_value(v).as_str();
               // Members that change a size or a position drop the kept layout through
               // repaint_bar; the others just paint again.
               lays_out ? repaint_bar() : redraw_bar();
             });
  };
  const auto logical_member = [this](std::string name, bool ToolbarButton::*field, bool lays_out) {
    computed(std::move(name), [this, field](auto) { return Variant(Value::logical(this->*field)); },
             [this, field, lays_out](auto, const Variant& v) {
               this->*field = logical_value(v).as_log();
               lays_out ? repaint_bar() : redraw_bar();
             });
  };
  text_member("Caption", &ToolbarButton::caption_, true);
  text_member("Description", &ToolbarButton::description_, false);
  text_member("ToolTipText", &ToolbarButton::tooltip_, false);
  logical_member("Enabled", &ToolbarButton::enabled_, false);
  logical_member("Visible", &ToolbarButton::visible_, true);
  logical_member("MixedState", &ToolbarButton::mixed_, false);
  computed("Key", [this](auto) { return Variant(Value::str(key_)); },
           [this](auto, const Variant& v) {
             // Goes through the bar because the bar maps keys to buttons and refuses duplicates. A
             // button without a bar has nothing to be compared with and simply keeps the text.
             if (auto b = bar()) b->set_key(*this, key_text(v));
             else key_ = key_text(v);
           });
  computed("Style", [this](auto) { return Variant(Value::integer(style_)); },
           [this](auto, const Variant& v) {
             const int64_t st = number_value(v);
             // Checked while still 64 bits wide, before the value is narrowed to int.
             if (st < button_style::standard || st > button_style::dropdown) fail(hresult::kInvalidArg, "no such style");
             style_ = static_cast<int>(st);
             // The style decides the button's width, so the kept layout has to go.
             repaint_bar();
           });
  computed("Value", [this](auto) { return Variant(Value::integer(value_)); },
           [this](auto, const Variant& v) {
             // Kept without a range check; painting shows the button as down for 1 alone. Writing
             // Value fires no click event and leaves the neighbours of a group button as they are,
             // unlike click().
             value_ = number_value(v);
             redraw_bar();
           });
  // A key, an index into the normal list, 0 for none; kept as written.
  computed("Image", [this](auto) { return Variant(image_); },
           [this](auto, const Variant& v) {
             if (v.is_object() || !(v.value.is_nil() || v.value.is_num() || v.value.is_str()))
               fail(hresult::kTypeMismatch, "an image key or index is expected");
             // The image is not looked up here, so it may be set before a list is attached; paint
             // looks it up when it draws.
             image_ = v.value.is_nil() ? Value::integer(0) : v.value;
             redraw_bar();
           });
  computed("Index", [this](auto) { return Variant(Value::integer(index())); },
           [this](auto, const Variant& v) {
             auto b = bar();
             const int from = index();
             if (!b || from == 0) fail(hresult::kFail, "the button was removed");
             const int64_t to = number_value(v);
             if (to < 1 || to > b->button_count()) fail(hresult::kBadIndex, "index out of bounds");
             auto self = b->buttons_[static_cast<size_t>(from - 1)];
             // The order of buttons_ is the order of the layout, so moving a button needs a new
             // layout. The key map and the remembered places need no update, because index()
             // checks its place against the list.
             b->buttons_.erase(b->buttons_.begin() + (from - 1));
             b->buttons_.insert(b->buttons_.begin() + (to - 1), self);
             repaint_bar();
           });
  // Binds one of Left, Top, Width and Height. Reading gives the rectangle as laid out; writing
  // stores a wish in the optional field, which place() applies at the next layout.
  const auto geometry = [this](std::string name, std::optional<int> ToolbarButton::*field,
                               int (*of)(const Rect&)) {
    computed(std::move(name),
             [this, of](auto) {
               auto b = bar();
               const int i = index();
               if (!b || i == 0) fail(hresult::kFail, "the button was removed");
               return Variant(Value::integer(of(b->button_rect(i))));
             },
             [this, field](auto, const Variant& v) {
               // Clamped while still 64 bits wide, so the cast to int cannot change the value.
               this->*field = static_cast<int>(std::clamp<int64_t>(number_value(v), -raster::kMaxCoordinate,
                                                                   raster::kMaxCoordinate));
               repaint_bar();
             });
  };
  geometry("Left", &ToolbarButton::left_, [](const Rect& r) { return r.left; });
  geometry("Top", &ToolbarButton::top_, [](const Rect& r) { return r.top; });
  geometry("Width", &ToolbarButton::width_, [](const Rect& r) { return r.width(); });
  geometry("Height", &ToolbarButton::height_, [](const Rect& r) { return r.height(); });
  computed("ButtonMenus", [this](auto) {
    // Made at first use because shared_from_this does not work in a constructor, where no
    // shared_ptr owns the button yet. Later reads return the same object.
    if (!menus_collection_)
      menus_collection_ =
          std::make_shared<MenusCollection>(std::static_pointer_cast<ToolbarButton>(shared_from_this()));
    return Variant(menus_collection_);
  });
  stored("Tag", Value::str(""));
}

// place_ remembers where the button was last found. It is trusted only if that slot still holds
// this button; otherwise the list is searched and place_ is set anew, so inserting and removing
// need not touch the other buttons.
int ToolbarButton::index() const {
  auto b = bar();
  if (!b) return 0;
  const auto& all = b->buttons_;
  if (place_ < all.size() && all[place_].get() == this) return static_cast<int>(place_) + 1;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].get() == this) {
      place_ = i;
      return static_cast<int>(i) + 1;
    }
  return 0;
}

// For changes that can move or resize buttons; it makes the bar lay itself out again. Without a
// bar it does nothing.
void ToolbarButton::repaint_bar() const {
  if (auto b = bar()) b->changed();
}

// For changes of looks alone: the kept layout stays and the bar is painted again.
void ToolbarButton::redraw_bar() const {
  if (auto b = bar()) b->repaint();
}

// The checks and conversions run before the insert, so a bad index, a key in use or a wrong type
// leaves the menu as it was.
std::shared_ptr<ButtonMenuEntry> ToolbarButton::add_menu(int index, const Variant& key, const Variant& text) {
  // One past the end is allowed and appends: a menu of two entries accepts 1 to 3.
  if (index < 1 || index > static_cast<int>(menus_.size()) + 1) fail(hresult::kBadIndex, "index out of bounds");
  const std::string k = key_text(key);
  for (const auto& e : menus_)
    if (!k.empty() && e->key_ == k) fail(hresult::kInvalidArg, "the key is not unique in the collection");
  auto entry = std::make_shared<ButtonMenuEntry>(std::static_pointer_cast<ToolbarButton>(shared_from_this()));
  entry->key_ = k;
  entry->text_ = text_value(text).as_str();
  menus_.insert(menus_.begin() + (index - 1), entry);
  repaint_bar();
  return entry;
}

void ToolbarButton::remove_menu(int index) {
  if (index < 1 || index > static_cast<int>(menus_.size())) fail(hresult::kBadIndex, "index out of bounds");
  // Cut off before the erase, while the index still names this entry. A program that still holds
  // the entry then gets "the menu entry was removed" from its setters.
  menus_[static_cast<size_t>(index - 1)]->button_.reset();
  menus_.erase(menus_.begin() + (index - 1));
  repaint_bar();
}

// The outcome of laying out at one width, together with the point where the next button goes, so
// that extend_layout can carry on from there without starting over.
struct ToolbarControl::Layout {
  // Runs parallel to buttons_: element i belongs to button i + 1, which is why an invisible button
  // has its place here too.
  std::vector<Rect> rects;  // per button; empty for an invisible one
  int button_w = 0, button_h = 0;
  int image_w = kDefaultImageW, image_h = kDefaultImageH;
  // extend_layout compares a new button with these to tell whether the common button size still
  // holds.
  int content_w = 0, content_h = 0;  // of the widest and tallest image and caption
  int right = 0, bottom = 0;         // of the buttons, with the bar's margins
  int x = 0, y = 0;                  // where the next button goes
  bool wrap = false;
};

// --- ToolbarControl: members ----------------------------------------------------

namespace {
// The order matches lists_: 0 is the normal list, 1 the one for disabled buttons, 2 the one for
// the button under the pointer. The older bar has the first alone.
constexpr const char* kListProperty[3] = {"ImageList", "DisabledImageList", "HotImageList"};
}

std::shared_ptr<ToolbarControl> ToolbarControl::make(bool older) {
  std::shared_ptr<ToolbarControl> bar(new ToolbarControl(older));
  // A constructor cannot know its owning pointer, so self_ is set here. Buttons and collections
  // get their link to the bar from it; with self_ unset they would act as if the bar were gone.
  bar->self_ = bar;
  return bar;
}

// Defines a property that is a stored value converted to one kind. Writing it lays the bar out
// again, whichever property it is.
void ToolbarControl::plain(std::string name, Kind kind, Value initial) {
  props_.emplace_back(name, std::move(initial));
  computed(name, [this, name](auto) { return Variant(prop(name)); },
           [this, name, kind](auto, const Variant& v) {
             // Converted before the stored value is touched, so a text where a number is due
             // throws and the old value stays.
             Value x = kind == Kind::number   ? Value::integer(number_value(v))
                       : kind == Kind::logical ? logical_value(v)
                                               : text_value(v);
             for (auto& [n, value] : props_)
               if (n == name) value = std::move(x);
             changed();
           });
}

// A name not in the list gives an empty Value; on the older bar that holds for TextAlignment and
// Style, which are not defined there.
Value ToolbarControl::prop(std::string_view name) const {
  for (const auto& [n, value] : props_)
    if (n == name) return value;
  return Value();
}

ToolbarControl::ToolbarControl(bool older) : older_(older) {
  computed("Buttons", [this](auto) {
    if (!buttons_collection_) buttons_collection_ = std::make_shared<ButtonsCollection>(self_);
    return Variant(buttons_collection_);
  });
  // The older bar offers ImageList alone; its other two slots stay empty, so paint uses the normal
  // list throughout.
  for (int i = 0; i < (older_ ? 1 : 3); ++i) {
    const std::string name = kListProperty[i];
    // The getter returns an empty Variant for an empty slot rather than a null object.
    computed(name, [this, i](auto) { return lists_[i] ? Variant(lists_[i]) : Variant(); },
             [this, name](auto, const Variant& v) { assign_list(name, v); });
  }
  plain("Appearance", Kind::number, Value::integer(1));  // 0 flat, 1 3-D
  plain("BorderStyle", Kind::number, Value::integer(0));  // 0 none, 1 a single line
  if (!older_) {
    plain("TextAlignment", Kind::number, Value::integer(0));  // 0 captions below images, 1 beside them
    plain("Style", Kind::number, Value::integer(0));          // 0 raised buttons, 1 flat ones
  }
  plain("AllowCustomize", Kind::logical, Value::logical(true));
  plain("Enabled", Kind::logical, Value::logical(true));
  plain("Wrappable", Kind::logical, Value::logical(true));
  plain("HelpContextId", Kind::number, Value::integer(0));
  plain("HelpFile", Kind::text, Value::str(""));
  // These two hold the size asked for, while the properties below report the size in use, so
  // plain() does not fit them.
  props_.emplace_back("ButtonWidth", Value::integer(0));
  props_.emplace_back("ButtonHeight", Value::integer(0));
  props_.emplace_back("ShowTips", Value::logical(true));
  // The buttons' size: what they need, at least what was asked for.
  for (const char* dimension : {"ButtonWidth", "ButtonHeight"}) {
    const std::string name = dimension;
    computed(name,
             [this, name](auto) {
               // With 16-pixel images and no captions, a ButtonWidth set to 10 reads back as 16 +
               // 7 = 23; one set to 40 reads back as 40.
               const Layout& l = layout(bar_width());
               return Variant(Value::integer(name == "ButtonWidth" ? l.button_w : l.button_h));
             },
             [this, name](auto, const Variant& v) {
               const int64_t n = number_value(v);
               if (n < 0 || n > 4096) fail(hresult::kInvalidArg, "a button size is 0 to 4096");
               for (auto& [p, value] : props_)
                 if (p == name) value = Value::integer(n);
               changed();
             });
  }
  // Tips are a design-time setting of the control.
  computed("ShowTips", [this](auto) { return Variant(prop("ShowTips")); },
           [this](auto, const Variant& v) {
             // Tested before the value is stored, so an attempt outside design mode changes
             // nothing.
             if (!design_mode()) fail(hresult::kFail, "ShowTips can be set only in design mode");
             for (auto& [p, value] : props_)
               if (p == "ShowTips") value = logical_value(v);
           });
  method("Customize", [this](std::span<Variant>) {
    // The customising dialog of the simulation has no user: it closes at once.
    if (prop("AllowCustomize").as_log()) ++customize_count_;
    return Variant();
  });
  // Saving and restoring share store(), because both take the same name arguments and read the
  // same file.
  method("SaveToolbar", [this](std::span<Variant> a) {
    store(a, true);
    return Variant();
  });
  method("RestoreToolbar", [this](std::span<Variant> a) {
    store(a, false);
    return Variant();
  });
}

// Positions out of range give null, which click, drop_down and arrow_rect rely on instead of
// checking the range themselves.
std::shared_ptr<ToolbarButton> ToolbarControl::button(int index) const {
  if (index < 1 || index > button_count()) return nullptr;
  return buttons_[static_cast<size_t>(index - 1)];
}

// `except` is the button that is about to take the key, so it may be given the one it already has.
// Empty keys are not in the map, and so may repeat.
void ToolbarControl::key_must_be_free(const std::string& key, const ToolbarButton* except) const {
  if (key.empty()) return;
  const auto held = keys_.find(key);
  if (held != keys_.end() && held->second != except) fail(hresult::kInvalidArg, "the key is not unique in the collection");
}

// The check comes first: if the key is taken, it throws with the map and the button unchanged.
void ToolbarControl::set_key(ToolbarButton& b, std::string key) {
  key_must_be_free(key, &b);
  if (!b.key_.empty()) keys_.erase(b.key_);
  b.key_ = std::move(key);
  // The map holds plain pointers, so a button's entry has to leave it before the button can go, as
  // remove_button sees to.
  if (!b.key_.empty()) keys_[b.key_] = &b;
}

// The map leads to the button and the button finds its own position, so the map stays right when
// buttons change order.
int ToolbarControl::key_index(const std::string& key) const {
  const auto held = keys_.find(key);
  return held == keys_.end() ? 0 : held->second->index();
}

std::shared_ptr<ToolbarButton> ToolbarControl::add_button(int index, const Variant& key, const Variant& caption,
                                                          const Variant& style, const Variant& image) {
  // One past the last position is allowed and means "at the end".
  if (index < 1 || index > button_count() + 1) fail(hresult::kBadIndex, "index out of bounds");
  const std::string k = key_text(key);
  key_must_be_free(k, nullptr);
  // Filled in completely before it joins the bar, so a bad style or image throws with the buttons
  // and the key map untouched.
  auto b = std::make_shared<ToolbarButton>(self_);
  b->key_ = k;
  b->caption_ = text_value(caption).as_str();
  if (!style.is_nil()) {
    const int64_t st = number_value(style);
    if (st < button_style::standard || st > button_style::dropdown) fail(hresult::kInvalidArg, "no such style");
    b->style_ = static_cast<int>(st);
  }
  if (image.is_object()) fail(hresult::kTypeMismatch, "an image key or index is expected");
  if (!image.is_nil()) b->image_ = image.value;
  buttons_.insert(buttons_.begin() + (index - 1), b);
  // Records the place at once, so the first index() of a button just added finds it without a
  // search.
  b->place_ = static_cast<size_t>(index - 1);
  if (!k.empty()) keys_[k] = b.get();
  // Buttons are mostly added at the end: the kept layout takes one more
  // unless it changes every button's size.
  if (index == button_count() && extend_layout(*b)) {
    // The layout was extended, not dropped. The height is still looked at, because the new button
    // may have opened another row.
    repaint();
    ask_natural_height();
  } else {
    changed();
  }
  return b;
}

void ToolbarControl::remove_button(int index) {
  if (index < 1 || index > button_count()) fail(hresult::kBadIndex, "index out of bounds");
  // Done while the button is still in the list. With no menu open the left side is null, which
  // equals no button.
  if (menu_of_.lock() == buttons_[static_cast<size_t>(index - 1)]) close_menu();
  ToolbarButton& gone = *buttons_[static_cast<size_t>(index - 1)];
  // A button that a program still holds then knows it has no bar: its Index setter and its
  // geometry report that it was removed.
  gone.bar_.reset();
  // The map's plain pointer goes before the erase below, which may destroy the button.
  if (!gone.key_.empty()) keys_.erase(gone.key_);
  buttons_.erase(buttons_.begin() + (index - 1));
  // Both are positions, and the buttons after the removed one have moved up by one.
  pressed_ = hot_ = 0;
  changed();
}

ComPtr ToolbarControl::list(std::string_view property) const {
  for (int i = 0; i < 3; ++i)
    if (property == kListProperty[i]) return lists_[i];
  return nullptr;
}

// Attaching a list: recorded, and a button whose image the new normal list
// does not hold loses it (as images are positions in the list the control
// holds, a key stays only while a list knows it).
void ToolbarControl::assign_list(const std::string& property, const Variant& value) {
  // NIL is accepted and takes the list off.
  if (!value.is_object() && !value.is_nil()) fail(hresult::kTypeMismatch, "an image list is expected");
  // The search has no end test, so `property` has to be one of the names in kListProperty; the
  // setters made in the constructor pass exactly those.
  int i = 0;
  while (property != kListProperty[i]) ++i;
  lists_[i] = value.object;
  // Taking a list off is recorded too, with a null object.
  history_.push_back({property, value.object});
  // Applies to a new normal list alone. Taking the list off, or changing one of the other two,
  // leaves the buttons' images as written.
  if (i == 0 && value.object)
    for (const auto& b : buttons_)
      if (!no_image(b->image_) && !list_picture(value.object, b->image_)) b->image_ = Value::integer(0);
  changed();
}

// --- layout --------------------------------------------------------------------


int ToolbarControl::bar_width() const {
  // Without a window the width is 0, which layout() takes as "no wrapping, one row".
  if (!hwnd()) return 0;
  auto p = windows::window_params(hwnd());
  return p ? p->rect.width() : 0;
}

void ToolbarControl::changed() {
  // Dropped first, because the natural height asked for below has to come from a fresh layout.
  layout_.reset();
  repaint();
  ask_natural_height();
}

// Taller buttons (captions, bigger images) or fewer rows: the bar asks its
// host for its natural height, keeping its top-left corner and its width.
void ToolbarControl::ask_natural_height() {
  if (!hwnd()) return;
  const int height = natural_size().height;
  // The same height is not asked for twice in a row, so a host that declined is not asked again
  // until the height changes.
  if (height == asked_height_) return;
  asked_height_ = height;
  ask_pos_rect({0, 0, bar_width(), height});
}

// The rows of buttons of a bar `width` pixels wide (0: one row).
std::pair<int, int> ToolbarControl::image_size() const {
  // The image size of the normal list, or 16 x 15 unless both numbers read as positive; 1024 is
  // the upper limit. layout() asks for it at each call, so a list whose size changes after it was
  // attached is noticed.
  int image_w = kDefaultImageW, image_h = kDefaultImageH;
  if (const ComPtr& normal = lists_[0]) {
    auto w = read_member(*normal, "ImageWidth"), h = read_member(*normal, "ImageHeight");
    if (w && h && w->value.as_int() > 0 && h->value.as_int() > 0) {
      image_w = static_cast<int>(std::min<int64_t>(w->value.as_int(), 1024));
      image_h = static_cast<int>(std::min<int64_t>(h->value.as_int(), 1024));
    }
  }
  return {image_w, image_h};
}

// The content size a button's caption asks for, with the images beside or above it.
std::pair<int, int> ToolbarControl::content_size(const ToolbarButton& b, const Layout& l) const {
  // Room for an image counts even if the button has none. For a 16 x 15 image and a caption 30
  // wide in a font 13 high, captions below give 30 x (15 + 2 + 13 = 30), captions beside give (16
  // + 2 + 30 = 48) x 15.
  int content_w = l.image_w, content_h = l.image_h;
  const raster::Font* f = font();
  if (b.caption_.empty() || !f) return {content_w, content_h};
  const int text_w = f->measure(text_of(b.caption_));
  if (prop("TextAlignment").as_int() == 1) return {l.image_w + kTextGap + text_w, std::max(content_h, f->height())};
  return {std::max(content_w, text_w), l.image_h + kTextGap + f->height()};
}

// Places the next button, wrapping to a new row when the bar is too narrow.
void ToolbarControl::place(Layout& l, const ToolbarButton& b, int width) const {
  if (!b.visible_) {
    // An empty rectangle keeps l.rects in step with buttons_; the row does not advance.
    l.rects.push_back({});
    return;
  }
  int w = l.button_w;
  if (b.style_ == button_style::separator) w = kSeparatorWidth;
  if (b.style_ == button_style::dropdown) w += kArrowWidth;
  // A placeholder is as wide as its Width was set, and takes no room until then.
  if (b.style_ == button_style::placeholder) w = b.width_.value_or(0);
  // The first button of a row stays put even if it is too wide, as wrapping it would just leave an
  // empty row. In a bar 100 wide with 23-pixel buttons, four fit (2 to 94); the fifth would end at
  // 117, past 98, and wraps.
  if (l.wrap && l.x > kMargin && l.x + w > width - kMargin) {
    l.x = kMargin;
    l.y += l.button_h;
  }
  Rect r{l.x, l.y, l.x + w, l.y + l.button_h};
  // The wishes apply in this order: Left and Top move the rectangle and keep its size, then Width
  // and Height stretch it from the moved corner. Left 50 and Width 40 give 50 to 90.
  if (b.left_) r = {*b.left_, r.top, *b.left_ + r.width(), r.bottom};
  if (b.top_) r = {r.left, *b.top_, r.right, *b.top_ + r.height()};
  if (b.width_) r.right = r.left + *b.width_;
  if (b.height_) r.bottom = r.top + *b.height_;
  l.rects.push_back(r);
  // Advances by the width in the row, not by the adjusted rectangle, so a button moved or widened
  // by its program does not push its neighbours. A placeholder's Width does, since it is that
  // width.
  l.x += w;
  l.right = std::max(l.right, l.x + kMargin);
  l.bottom = l.y + l.button_h + kBottomMargin;
}

// Adds the button just appended to the kept layout. On false the layout is as it was, and the
// caller has to build a new one.
bool ToolbarControl::extend_layout(const ToolbarButton& b) {
  // The button is already in buttons_ when this runs, so a layout that fits is short by exactly
  // one rectangle.
  if (!layout_ || layout_width_ != bar_width() || layout_->rects.size() + 1 != buttons_.size()) return false;
  const auto [image_w, image_h] = image_size();
  if (image_w != layout_image_w_ || image_h != layout_image_h_) return false;
  Layout& l = *layout_;
  const auto [w, h] = content_size(b, l);
  // A wider or taller content would change the common size, and with it the place of the buttons
  // before this one.
  if (w > l.content_w || h > l.content_h) return false;
  place(l, b, layout_width_);
  return true;
}

// Keeps one layout and reuses it while the width and image size are the same. Changes to buttons
// and properties are not seen here; they have to drop layout_ through changed(). The reference
// lasts until the layout is next dropped or rebuilt.
const ToolbarControl::Layout& ToolbarControl::layout(int width) const {
  const auto [image_w, image_h] = image_size();
  if (layout_ && layout_width_ == width && layout_image_w_ == image_w && layout_image_h_ == image_h) return *layout_;
  layout_ = std::make_shared<Layout>();
  layout_width_ = width;
  layout_image_w_ = image_w;
  layout_image_h_ = image_h;
  Layout& l = *layout_;
  l.image_w = image_w;
  l.image_h = image_h;
  l.content_w = image_w;
  l.content_h = image_h;
  // A first pass finds the largest content, counting invisible buttons too; the placing has to
  // wait for it, because the ordinary buttons share one size.
  for (const auto& b : buttons_) {
    const auto [w, h] = content_size(*b, l);
    l.content_w = std::max(l.content_w, w);
    l.content_h = std::max(l.content_h, h);
  }
  // The size asked for is a minimum: contents that need more get it.
  l.button_w = std::max<int>(l.content_w + kButtonPadX, static_cast<int>(prop("ButtonWidth").as_int()));
  l.button_h = std::max<int>(l.content_h + kButtonPadY, static_cast<int>(prop("ButtonHeight").as_int()));
  l.wrap = width > 0 && prop("Wrappable").as_log();
  l.x = l.y = kMargin;
  // Set before placing, so a bar without buttons still has the height of one row.
  l.bottom = l.y + l.button_h + kBottomMargin;
  l.rects.reserve(buttons_.size());
  for (const auto& b : buttons_) place(l, *b, width);
  return *layout_;
}

windows::ControlSize ToolbarControl::natural_size() const {
  const Layout& l = layout(bar_width());
  // A bar with few or no buttons still asks for 100 pixels of width.
  return {std::max(l.right, 100), l.bottom};
}

raster::Rect ToolbarControl::button_rect(int index) const {
  if (index < 1 || index > button_count()) return {};
  return layout(bar_width()).rects[static_cast<size_t>(index - 1)];
}

// The right 14 pixels of a drop-down button: one from 2 to 39 has its arrow from 25 to 39. Other
// styles give an empty rectangle, which contains no point.
raster::Rect ToolbarControl::arrow_rect(int index) const {
  auto b = button(index);
  if (!b || b->style_ != button_style::dropdown) return {};
  const Rect r = button_rect(index);
  return r.empty() ? r : Rect{r.right - kArrowWidth, r.top, r.right, r.bottom};
}

// --- painting ------------------------------------------------------------------

void ToolbarControl::paint(Surface& s) const {
  const auto& c = windows::sys_colors();
  const Rect all = s.bounds();
  raster::fill_rect(s, all, px(raster::sys::btn_face));
  if (prop("Appearance").as_int() == 1) {  // the 3-D look: an etched line at the top and the bottom
    raster::fill_rect(s, {0, 0, all.right, 1}, px(raster::sys::btn_highlight));
    raster::fill_rect(s, {0, all.bottom - 1, all.right, all.bottom}, px(raster::sys::btn_shadow));
  }
  // Drawn after the etched lines, so the border covers them when both are on.
  if (prop("BorderStyle").as_int() == 1) {
    const uint32_t line = px(raster::sys::window_frame);
    raster::fill_rect(s, {0, 0, all.right, 1}, line);
    raster::fill_rect(s, {0, all.bottom - 1, all.right, all.bottom}, line);
    raster::fill_rect(s, {0, 0, 1, all.bottom}, line);
    raster::fill_rect(s, {all.right - 1, 0, all.right, all.bottom}, line);
  }
  // Laid out for the width of the surface, while pointer hits use bar_width(); buttons answer
  // where they are drawn as long as the two widths agree.
  const Layout& l = layout(all.width());
  const bool flat = prop("Style").as_int() == 1;
  const bool bar_enabled = prop("Enabled").as_log();
  const bool beside = prop("TextAlignment").as_int() == 1;
  const raster::Font* f = font();
  const auto open = menu_of_.lock();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const ToolbarButton& b = *buttons_[i];
    const Rect r = l.rects[i];
    if (r.empty()) continue;
    const int index = static_cast<int>(i) + 1;
    if (b.style_ == button_style::separator) {
      // Centres a line two pixels wide: for a separator 8 wide that starts at 25, it covers 28 to
      // 30.
      const int mid = r.left + r.width() / 2 - 1;
      raster::draw_edge(s, {mid, r.top + 2, mid + 2, r.bottom - 2}, raster::edge::sunken_outer, raster::edge::left | raster::edge::right, c);
      continue;
    }
    if (b.style_ == button_style::placeholder) continue;
    const bool enabled = bar_enabled && b.enabled_;
    // Down either because the pointer holds its face or because its Value is 1; a press on the
    // arrow leaves the face up.
    const bool down = (pressed_ == index && !pressed_arrow_) || b.value_ == 1;
    const bool hot = hot_ == index && enabled;
    const Rect face = b.style_ == button_style::dropdown ? Rect{r.left, r.top, r.right - kArrowWidth, r.bottom} : r;
    // A flat bar shows an edge just on buttons that are down or under the pointer.
    if (down)
      raster::draw_edge(s, face, raster::edge::sunken_outer, raster::edge::known_edges, c);
    else if (!flat || hot)
      raster::draw_edge(s, face, flat ? raster::edge::raised_inner : raster::edge::raised_inner | raster::edge::raised_outer,
                        raster::edge::known_edges, c);
    if (b.style_ == button_style::dropdown) {
      const Rect arrow{r.right - kArrowWidth, r.top, r.right, r.bottom};
      // The arrow stays down for as long as its menu is open, after the press itself has ended.
      const bool arrow_down = (pressed_ == index && pressed_arrow_) || open.get() == &b;
      if (arrow_down)
        raster::draw_edge(s, arrow, raster::edge::sunken_outer, raster::edge::known_edges, c);
      else if (!flat || hot)
        raster::draw_edge(s, arrow, flat ? raster::edge::raised_inner : raster::edge::raised_inner | raster::edge::raised_outer,
                          raster::edge::known_edges, c);
      const uint32_t ink = enabled ? px(raster::sys::btn_text) : px(raster::sys::btn_shadow);
      const int ax = arrow.left + (arrow.width() - 5) / 2 + (arrow_down ? 1 : 0);
      const int ay = arrow.top + (arrow.height() - 3) / 2 + (arrow_down ? 1 : 0);
      // Three lines of 5, 3 and 1 pixels make the downward triangle.
      for (int row = 0; row < 3; ++row) raster::fill_rect(s, {ax + row, ay + row, ax + 5 - row, ay + row + 1}, ink);
    }
    // Image and caption move one pixel right and down with a button that is down.
    const int shift = down ? 1 : 0;
    int text_w = 0;
    if (f && !b.caption_.empty()) text_w = f->measure(text_of(b.caption_));
    const int content_w = beside && text_w ? l.image_w + kTextGap + text_w : l.image_w;
    const int ix = face.left + (face.width() - content_w) / 2 + shift;
    const int iy = beside ? face.top + (face.height() - l.image_h) / 2 + shift : face.top + 3 + shift;
    // Limits the picture to the list's image size and to the face, so an oversized one does not
    // run into the arrow or the next button.
    const Rect image_box = raster::intersect({ix, iy, ix + l.image_w, iy + l.image_h}, face);
    if (!no_image(b.image_)) {
      // The disabled list for a disabled button, the hot list under the pointer; the normal one otherwise.
      std::optional<Picture> pic;
      if (!enabled && lists_[1]) pic = list_picture(lists_[1], b.image_);
      else if (hot && flat && lists_[2]) pic = list_picture(lists_[2], b.image_);
      // Remembers that the picture came from the disabled or hot list, since the next line may
      // fill in the normal one.
      const bool own_look = pic.has_value();
      if (!pic) pic = list_picture(lists_[0], b.image_);
      if (pic) {
        std::optional<uint32_t> grey;
        // Only a normal picture standing in on a disabled button is greyed; one from the disabled
        // list has its own look.
        if (!enabled && !own_look) grey = px(raster::sys::btn_shadow);
        draw_picture(s, *pic, ix, iy, image_box, grey);
      }
    }
    if (text_w) {
      const Rect text_box = beside ? Rect{ix + l.image_w + kTextGap, face.top + shift, face.right - 2 + shift, face.bottom + shift}
                                   : Rect{face.left + 2 + shift, iy + l.image_h + kTextGap - 1, face.right - 2 + shift,
                                          face.bottom - 2 + shift};
      // Captions are centred under the image, but start right after it when they stand beside it.
      const raster::LabelStyle style{beside ? raster::Align::Left : raster::Align::Center, true, false};
      if (enabled)
        raster::draw_label(s, text_box, text_of(b.caption_), px(raster::sys::btn_text), style);
      else
        raster::draw_disabled_label(s, text_box, text_of(b.caption_), style, c);
    }
  }
}

// The open menu: one line per visible entry in a raised frame.
raster::Rect ToolbarControl::menu_entry_rect(int entry) const {
  auto b = menu_of_.lock();
  if (!b || entry < 1 || entry > static_cast<int>(b->menus_.size())) return {};
  // The first line starts below the 3-pixel frame. Hidden entries take no line: with the second of
  // three hidden, entry 3 lies at 21 to 39 and entry 2 gets an empty rectangle.
  int y = 3;
  for (int i = 1; i <= static_cast<int>(b->menus_.size()); ++i) {
    if (!b->menus_[static_cast<size_t>(i - 1)]->visible_) {
      if (i == entry) return {};
      continue;
    }
    if (i == entry) {
      auto p = windows::window_params(menu_hwnd_);
      const int w = p ? p->rect.width() : 0;
      return {3, y, w - 3, y + kMenuEntryHeight};
    }
    y += kMenuEntryHeight;
  }
  return {};
}

void ToolbarControl::paint_menu(Surface& s) const {
  auto b = menu_of_.lock();
  const auto& c = windows::sys_colors();
  raster::fill_rect(s, s.bounds(), px(raster::sys::btn_face));
  raster::draw_edge(s, s.bounds(), raster::edge::raised_inner | raster::edge::raised_outer, raster::edge::known_edges, c);
  // The button can be gone while its menu window still gets a paint message; the empty frame is
  // drawn then.
  if (!b) return;
  for (int i = 1; i <= static_cast<int>(b->menus_.size()); ++i) {
    const Rect r = menu_entry_rect(i);
    if (r.empty()) continue;
    const ButtonMenuEntry& e = *b->menus_[static_cast<size_t>(i - 1)];
    const Rect text_box{r.left + kMenuPadX, r.top, r.right - 4, r.bottom};
    const raster::LabelStyle style{raster::Align::Left, true, true};
    // Tested before the highlight, so a disabled entry is not lit up under the pointer.
    if (!e.enabled_) {
      raster::draw_disabled_label(s, text_box, text_of(e.text_), style, c);
    } else if (menu_hot_ == i) {
      raster::fill_rect(s, r, px(raster::sys::highlight));
      raster::draw_label(s, text_box, text_of(e.text_), px(raster::sys::highlight_text), style);
    } else {
      raster::draw_label(s, text_box, text_of(e.text_), px(raster::sys::btn_text), style);
    }
  }
}

// --- window, pointer and events -------------------------------------------------

void ToolbarControl::attach(uint32_t hwnd, windows::ControlSite* site) {
  HostedControl::attach(hwnd, site);
  // Noted before changed() runs below, so attaching does not in itself ask the host for another
  // height.
  asked_height_ = natural_size().height;  // what the host made the window for
  // The window's procedure must not keep the bar alive; if the bar is gone, its messages go on to
  // the next procedure.
  std::weak_ptr<ToolbarControl> weak = self_;
  proc_id_ = windows::push_message_proc(hwnd, [weak](const windows::Message& m, const windows::NextProc& next) {
    auto bar = weak.lock();
    return bar ? bar->on_message(m, next) : next(m);
  });
  changed();
}

void ToolbarControl::detach() {
  // The menu goes first, and the base class's detach last, as the steps between them still need
  // hwnd().
  close_menu();
  if (hwnd() && proc_id_) windows::remove_message_proc(hwnd(), proc_id_);
  // The capture is given back only if this bar has it, so another window's is left alone.
  if (hwnd() && windows::capture_window() == hwnd()) windows::set_capture(0);
  proc_id_ = 0;
  pressed_ = hot_ = 0;
  // No height has this value, so it stands for "nothing asked yet".
  asked_height_ = -1;
  HostedControl::detach();
}

void ToolbarControl::fire_object(int dispid, ComPtr object) {
  std::vector<Variant> args{Variant(std::move(object))};
  fire(dispid, args);
}

void ToolbarControl::click(int index) {
  // The shared pointer keeps the button alive through the event, even if the program removes it
  // there.
  auto b = button(index);
  if (!b || !prop("Enabled").as_log() || !b->enabled_ || !b->visible_) return;
  if (b->style_ == button_style::separator || b->style_ == button_style::placeholder) return;
  // 1 becomes 0, and whatever else Value holds becomes 1.
  if (b->style_ == button_style::check) b->value_ = b->value_ == 1 ? 0 : 1;
  if (b->style_ == button_style::group) {
    // The run of group buttons around this one: one of them is down.
    int first = index, last = index;
    while (first > 1 && button(first - 1)->style_ == button_style::group) --first;
    while (last < button_count() && button(last + 1)->style_ == button_style::group) ++last;
    // A button of another style ends the run. With group buttons at 1, 2 and 4 and a separator at
    // 3, a click on 2 puts 1 up and leaves 4 alone. Clicking the one that is down keeps it down.
    for (int i = first; i <= last; ++i) button(i)->value_ = i == index ? 1 : 0;
  }
  repaint();
  // Fired last, so the handler reads the new Value and nothing here depends on what it does to the
  // bar.
  fire_object(toolbar_event::button_click, b);
}

int ToolbarControl::menu_button() const {
  auto b = menu_of_.lock();
  return b ? b->index() : 0;
}

void ToolbarControl::drop_down(int index) {
  auto b = button(index);
  if (!b || b->style_ != button_style::dropdown || !prop("Enabled").as_log() || !b->enabled_) return;
  close_menu();
  // Fired before the menu is measured, so a program can fill or change the entries in its handler
  // and see them in this very menu.
  fire_object(toolbar_event::button_drop_down, b);
  // The program may have changed the bar while it handled the event.
  if (!hwnd() || b->index() == 0) return;
  // The index is asked for again, because the handler may have moved the button.
  const raster::Rect r = button_rect(b->index());
  const raster::Font* f = font();
  int width = 60, lines = 0;
  for (const auto& e : b->menus_) {
    if (!e->visible_) continue;
    ++lines;
    // A text 40 wide needs 40 + 2 * 12 + 6 = 70; the 6 are the two sides of the frame. Menus are
    // at least 60 wide.
    if (f) width = std::max(width, f->measure(text_of(e->text_)) + 2 * kMenuPadX + 6);
  }
  // With no visible entry, or a button without a rectangle, the event has been fired but no window
  // opens.
  if (lines == 0 || r.empty()) return;
  auto at = windows::client_to_screen(hwnd(), {r.left, r.bottom});
  if (!at) return;
  windows::WindowParams p;
  p.class_name = "ToolbarDropDown";
  p.style = windows::kWsVisible;
  p.rect = {at->x, at->y, at->x + width, at->y + lines * kMenuEntryHeight + 6};
  menu_hwnd_ = windows::create_window(p);
  if (!menu_hwnd_) return;
  menu_of_ = b;
  menu_hot_ = 0;
  // True if a press on the arrow opened the menu, since on_message sets pressed_ before it calls
  // here. The release of that press then reaches the menu and must not choose an entry.
  menu_fresh_ = pressed_ != 0;
  std::weak_ptr<ToolbarControl> weak = self_;
  menu_proc_id_ = windows::push_message_proc(menu_hwnd_, [weak](const windows::Message& m, const windows::NextProc& next) {
    auto bar = weak.lock();
    return bar ? bar->on_menu_message(m, next) : next(m);
  });
  windows::bring_to_top(menu_hwnd_);
  // With the capture, presses outside the menu come to on_menu_message too, which closes the menu
  // on them.
  windows::set_capture(menu_hwnd_);
  windows::invalidate(menu_hwnd_);
  // Has the bar painted again, now with the arrow down.
  changed();
}

void ToolbarControl::close_menu() {
  if (!menu_hwnd_) return;
  const uint32_t h = menu_hwnd_;
  // The fields are cleared before the window is destroyed, so a call that comes back here
  // meanwhile finds no menu and returns.
  menu_hwnd_ = 0;
  menu_of_.reset();
  menu_hot_ = 0;
  if (windows::capture_window() == h) windows::set_capture(0);
  windows::destroy_window(h);
  changed();
}

void ToolbarControl::click_menu(int entry) {
  auto b = menu_of_.lock();
  if (!b || entry < 1 || entry > static_cast<int>(b->menus_.size())) return;
  // Taken before close_menu, which clears menu_of_; the event below still needs the entry.
  auto e = b->menus_[static_cast<size_t>(entry - 1)];
  close_menu();
  // Choosing a disabled entry closes the menu but fires nothing.
  if (!e->enabled_ || !e->visible_) return;
  fire_object(toolbar_event::button_menu_click, e);
}

namespace {
raster::Point point_of(const windows::Message& m) {
  // The halves are signed: under capture the pointer can be left of or above the window, and
  // 0xFFFF has to read as -1.
  return {static_cast<int16_t>(m.lparam & 0xFFFF), static_cast<int16_t>(m.lparam >> 16)};
}
// The right and bottom edges do not belong to the rectangle, so with buttons at 2 to 25 and 25 to
// 48, x = 25 hits the second alone.
bool inside(const Rect& r, raster::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

int32_t ToolbarControl::on_message(const windows::Message& m, const windows::NextProc& next) {
  switch (m.msg) {
    case wm::paint:
      if (auto s = windows::window_surface(m.hwnd)) paint(*s);
      return 0;
    case wm::lbuttondown:
    // The second press of a double click counts as a press of its own, so quick clicking on a
    // button loses none.
    case wm::lbuttondblclk: {
      const raster::Point p = point_of(m);
      const Layout& l = layout(bar_width());
      for (size_t i = 0; i < l.rects.size(); ++i) {
        if (!inside(l.rects[i], p)) continue;
        const int index = static_cast<int>(i) + 1;
        // Set before drop_down, which reads it to learn that a press opened the menu.
        pressed_ = index;
        pressed_arrow_ = inside(arrow_rect(index), p);
        if (pressed_arrow_) {
          // This can drop the layout that `l` refers to, so `l` must not be used after it; the
          // loop is left right away.
          drop_down(index);
          // The release goes to the menu if one opened, so the bar ends the press itself.
          pressed_ = 0;
        } else {
          // Brings the release here even if the pointer has left the bar by then, so the button
          // does not stay down.
          windows::set_capture(hwnd());
        }
        repaint();
        return 0;
      }
      return 0;
    }
    case wm::lbuttonup: {
      // Press and capture are cleared before click(), so the program's handler finds the bar at
      // rest.
      const int was = pressed_;
      pressed_ = 0;
      if (windows::capture_window() == hwnd()) windows::set_capture(0);
      repaint();
      // A click needs the release over the button that was pressed and off its arrow; moving away
      // first cancels it. Whether the button is enabled is left to click().
      if (was && inside(button_rect(was), point_of(m)) && !inside(arrow_rect(was), point_of(m))) click(was);
      return 0;
    }
    case wm::mousemove: {
      const raster::Point p = point_of(m);
      int over = 0;
      for (int i = 1; i <= button_count() && !over; ++i)
        if (inside(button_rect(i), p)) over = i;
      // Paints again when the pointer crosses to another button, not at each move.
      if (over != hot_) {
        hot_ = over;
        repaint();
      }
      return 0;
    }
    case wm::mouseleave:
      if (hot_) {
        hot_ = 0;
        repaint();
      }
      return 0;
    default:
      return next(m);
  }
}

int32_t ToolbarControl::on_menu_message(const windows::Message& m, const windows::NextProc& next) {
  auto p = windows::window_params(m.hwnd);
  const Rect bounds = p ? Rect{0, 0, p->rect.width(), p->rect.height()} : Rect{};
  // The entry under a point, or 0 on the frame, outside the menu, or once the button is gone.
  const auto entry_at = [&](raster::Point pt) {
    auto b = menu_of_.lock();
    for (int i = 1; b && i <= static_cast<int>(b->menus_.size()); ++i)
      if (inside(menu_entry_rect(i), pt)) return i;
    return 0;
  };
  switch (m.msg) {
    case wm::paint:
      if (auto s = windows::window_surface(m.hwnd)) paint_menu(*s);
      return 0;
    case wm::mousemove: {
      const int over = entry_at(point_of(m));
      if (over != menu_hot_) {
        menu_hot_ = over;
        windows::invalidate(m.hwnd);
      }
      return 0;
    }
    case wm::lbuttondown:
    case wm::rbuttondown:
      // A new press belongs to the menu itself, so its release may choose an entry.
      menu_fresh_ = false;
      if (!inside(bounds, point_of(m))) close_menu();  // a press elsewhere closes the menu
      return 0;
    case wm::lbuttonup: {
      if (menu_fresh_) {  // the end of the press that opened the menu
        menu_fresh_ = false;
        return 0;
      }
      // A release off the entries leaves the menu open.
      if (const int entry = entry_at(point_of(m))) click_menu(entry);
      return 0;
    }
    default:
      return next(m);
  }
}

// --- saved state and the store ---------------------------------------------------

// One line per button: key, caption, style, image, description, tool tip,
// enabled, visible, value, mixed state, then key and text of each menu entry.
std::string ToolbarControl::saved_state() const {
  std::ostringstream out;
  out << kStateMagic << '\n';
  for (const auto& b : buttons_) {
    // parse_state reads these ten fields by position, so the two have to change together. A button
    // with key "save", caption "Save" and image key "disk" starts with save, Save, 0, C:disk.
    // Sizes set by the program, Tags, and the Enabled and Visible of menu entries are not written.
    out << escape(b->key_) << '\t' << escape(b->caption_) << '\t' << b->style_ << '\t' << image_field(Variant(b->image_))
        << '\t' << escape(b->description_) << '\t' << escape(b->tooltip_) << '\t' << b->enabled_ << '\t'
        << b->visible_ << '\t' << b->value_ << '\t' << b->mixed_;
    for (const auto& e : b->menus_) out << '\t' << escape(e->key_) << '\t' << escape(e->text_);
    out << '\n';
  }
  return out.str();
}

std::optional<std::vector<std::shared_ptr<ToolbarButton>>> ToolbarControl::parse_state(std::string_view bytes) {
  // The buttons are built apart from the bar, and the first unreadable field gives nullopt, so a
  // damaged state changes nothing.
  auto lines = split(bytes, '\n');
  if (lines.empty() || lines[0] != kStateMagic) return std::nullopt;
  std::vector<std::shared_ptr<ToolbarButton>> out;
  std::vector<std::string> keys;
  for (size_t i = 1; i < lines.size(); ++i) {
    // The line end after the last button leaves an empty piece, which is not a button.
    if (lines[i].empty()) continue;
    auto f = split(lines[i], '\t');
    // Ten fixed fields, then pairs of key and text: 12 fields mean one menu entry, while 11 are
    // refused.
    if (f.size() < 10 || (f.size() - 10) % 2 != 0) return std::nullopt;
    auto b = std::make_shared<ToolbarButton>(self_);
    auto key = unescape(f[0]), caption = unescape(f[1]), description = unescape(f[4]), tip = unescape(f[5]);
    auto style = parse_number(f[2]), enabled = parse_number(f[6]), visible = parse_number(f[7]),
         value = parse_number(f[8]), mixed = parse_number(f[9]);
    auto image = parse_image(f[3]);
    if (!key || !caption || !description || !tip || !style || !enabled || !visible || !value || !mixed || !image)
      return std::nullopt;
    if (*style < button_style::standard || *style > button_style::dropdown) return std::nullopt;
    // A key found twice is refused, because the bar's map can hold one button per key.
    if (!key->empty() && std::find(keys.begin(), keys.end(), *key) != keys.end()) return std::nullopt;
    keys.push_back(*key);
    b->key_ = *key;
    b->caption_ = *caption;
    b->style_ = static_cast<int>(*style);
    b->image_ = *image;
    b->description_ = *description;
    b->tooltip_ = *tip;
    b->enabled_ = *enabled != 0;
    b->visible_ = *visible != 0;
    b->value_ = *value;
    b->mixed_ = *mixed != 0;
    for (size_t k = 10; k < f.size(); k += 2) {
      auto ekey = unescape(f[k]), etext = unescape(f[k + 1]);
      if (!ekey || !etext) return std::nullopt;
      auto e = std::make_shared<ButtonMenuEntry>(b);
      e->key_ = *ekey;
      e->text_ = *etext;
      b->menus_.push_back(e);
    }
    out.push_back(b);
  }
  return out;
}

void ToolbarControl::replace_buttons(std::vector<std::shared_ptr<ToolbarButton>> buttons) {
  // The open menu belongs to a button of the old list, so it closes before that list is replaced.
  close_menu();
  for (const auto& b : buttons_) b->bar_.reset();
  buttons_ = std::move(buttons);
  keys_.clear();
  for (const auto& b : buttons_)
    if (!b->key_.empty()) keys_[b->key_] = b.get();
  // Positions in the old list mean nothing in the new one.
  pressed_ = hot_ = 0;
  changed();
}

// False leaves the bar as it was. Unlike RestoreToolbar, this fires no change event.
bool ToolbarControl::load_from_stream(std::string_view bytes) {
  auto buttons = parse_state(bytes);
  if (!buttons) return false;
  replace_buttons(std::move(*buttons));
  return true;
}

namespace {

// The store: sections "[key\subkey]" each followed by a saved state.
std::string store_path() { return resolve_path(std::string(kToolbarStoreFile), "", true); }

std::string read_store() {
  std::ifstream in(store_path(), std::ios::binary);
  std::ostringstream all;
  // A store that cannot be opened reads as empty, so the first save starts from nothing and a
  // restore reports that no such bar is saved.
  if (in) all << in.rdbuf();
  return all.str();
}

// The sections of the store in order, as (name, body).
std::vector<std::pair<std::string, std::string>> sections(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::string_view line : split(text, '\n')) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Opens a section with an empty body; lines ahead of the first header are passed over.
      out.emplace_back(std::string(line.substr(1, line.size() - 2)), "");
    } else if (!out.empty() && !line.empty()) {
      // split removed the line end, and parse_state needs it back between the lines.
      out.back().second.append(line).append("\n");
    }
  }
  return out;
}

}  // namespace

void ToolbarControl::store(std::span<Variant> args, bool save) {
  if (args.size() < 2) fail(hresult::kInvalidArg, "a key and a subkey are expected");
  std::string name;
  // Two or three texts form the section name, joined by backslashes: "App", "Bars" and "Main" give
  // App\Bars\Main. Further arguments are ignored.
  for (size_t i = 0; i < args.size() && i < 3; ++i) {
    if (args[i].is_object() || !args[i].value.is_str()) fail(hresult::kTypeMismatch, "the keys are texts");
    const std::string& part = args[i].value.as_str();
    // These characters would break the header line that sections() looks for.
    if (part.find_first_of("[]\n\r") != std::string::npos) fail(hresult::kInvalidArg, "a key holds no brackets or line ends");
    if (i) name += '\\';
    name += part;
  }
  auto all = sections(read_store());
  // The names are compared exactly, upper and lower case included.
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.first == name; });
  if (!save) {
    if (it == all.end()) fail(hresult::kFail, "no tool bar is saved under " + name);
    // Read completely before the bar is touched, so a damaged section leaves the present buttons
    // in place.
    auto buttons = parse_state(it->second);
    if (!buttons) fail(hresult::kFail, "the tool bar saved under " + name + " is damaged");
    // Buttons the bar still has under the same key keep their objects.
    for (auto& restored : *buttons) {
      if (restored->key_.empty()) continue;
      for (const auto& old : buttons_) {
        if (old->key_ != restored->key_) continue;
        old->caption_ = restored->caption_;
        old->style_ = restored->style_;
        old->image_ = restored->image_;
        old->description_ = restored->description_;
        old->tooltip_ = restored->tooltip_;
        old->enabled_ = restored->enabled_;
        old->visible_ = restored->visible_;
        old->value_ = restored->value_;
        old->mixed_ = restored->mixed_;
        old->left_ = old->top_ = old->width_ = old->height_ = std::nullopt;
        restored = old;
        break;
      }
    }
    replace_buttons(std::move(*buttons));
    // Fired once the new buttons are in place, so the handler sees the restored bar.
    fire(toolbar_event::change);
    return;
  }
  if (it == all.end()) all.emplace_back(name, saved_state());
  else it->second = saved_state();
  std::string text;
  // The whole file is written anew, with the other sections in their old order and a new one at
  // the end.
  for (const auto& [n, body] : all) text += "[" + n + "]\n" + body;
  const std::string path = store_path();
  // Written beside the store and renamed over it at the end, so a write that fails halfway leaves
  // the earlier store as it was.
  const std::string temp = path + ".new";
  {
    // The block closes the file before the rename below.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The flush brings out errors that buffering would hide until the stream closes, such as a
    // full disk.
    if (!out || !(out << text) || !out.flush()) fail(hresult::kFail, "the tool-bar store cannot be written");
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) fail(hresult::kFail, "the tool-bar store cannot be written");
}

// --- ProgIDs ---------------------------------------------------------------------

void install_toolbar() {
  // Both names create the same class, with a new bar for each object; the flag leaves the older
  // one with a single image list and without TextAlignment and Style.
  windows::register_progid(std::string(kToolbarProgId), [] { return ComPtr(ToolbarControl::make(false)); });
  windows::register_progid(std::string(kOlderToolbarProgId), [] { return ComPtr(ToolbarControl::make(true)); });
}

}  // namespace cvn::controls
