// Menu-bar mnemonics and tab-page switching.
#include "library/parts/keyboard_aids.h"

#include <cstdlib>
#include <vector>

#include "library/names.h"
#include "platform/runtime/ops.h"

namespace cvn::lib::parts {

namespace {

// Matches menu keys to caption mnemonics, and keeps one tab page of a group maximized while keys
// move the focus between pages. The menu side scans the bar's items in order and reports a hit
// through both the by-reference key argument and the return value. The tab side keeps no state
// here: each call asks the parent for its children again, and a group is simply the pages whose
// positions nearly coincide. Both class hooks are installed by the two functions at the end.
constexpr int64_t kMnemonicItem = 131072;  // attribute bit of items that take part
constexpr int kMnemonicAnswer = 2;         // the menu character's "execute this item"
constexpr int64_t kCtrlTab = 589833, kCtrlShiftTab = 720905, kLeft = 65573, kRight = 65575;
constexpr int64_t kShiftKey = 65552;  // for AppKeyState
constexpr double kGroupDistance = 10;

// The position of the first marker that is not doubled, npos when none.
size_t marker(const std::string& caption, char m) {
  // For "A~~B~C" the pair at 1 and 2 is skipped and 4 is returned, so the mnemonic is C.
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != m) continue;
    if (i + 1 < caption.size() && caption[i + 1] == m) {
      ++i;  // a doubled marker stands for the character itself
      continue;
    }
    return i;
  }
  return std::string::npos;
}

// The mnemonic of a caption: the character after "~", else after "&"; 0 when none.
char mnemonic(const std::string& caption) {
  size_t at = marker(caption, '~');
  if (at == std::string::npos) at = marker(caption, '&');
  // A marker that ends the caption has no character after it; a trailing "~" yields 0 without
  // trying "&".
  if (at == std::string::npos || at + 1 >= caption.size()) return 0;
  return caption[at + 1];
}

std::string upper_char(char ch) { return call("UPPER", Value::str(std::string(1, ch))).as_str(); }

// The parent's children that are tab pages, in ChildList order.
std::vector<Value> tab_pages(const Value& page) {
  std::vector<Value> pages;
  const Value tab_page_class = call("CVPTABPAGE");
  const Value children = send(send(page, msg::SetParent), msg::ChildList);
  if (const ArrayData* list = children.as_array()) {
    const std::vector<Value> items = list->items;  // a page's sends may change the list
    for (const Value& child : items)
      if (child.is_object() && send(child, msg::IsDerivedFrom, tab_page_class).as_log()) pages.push_back(child);
  }
  return pages;
}

bool near(const Value& a, const Value& b) {
  const ArrayData* p = a.as_array();
  const ArrayData* q = b.as_array();
  if (!p || !q || p->items.size() < 2 || q->items.size() < 2) return false;
  for (size_t i = 0; i < 2; ++i) {
    if (!p->items[i].is_num() || !q->items[i].is_num()) return false;
    // The limit is inclusive and applies to each axis separately: pages 10 apart still match, 11
    // apart do not.
    if (std::abs(p->items[i].as_num() - q->items[i].as_num()) > kGroupDistance) return false;
  }
  return true;
}

}  // namespace

Value menu_bar_on_menu_key(Call& c) {
  const Value self = c.self();
  const Value key = c.arg(1);
  // The bounds come before the cast to char, which would otherwise fold larger key codes onto
  // unrelated characters.
  if (!key.is_num() || key.as_num() < 0 || key.as_num() >= 256) return Value::integer(0);
  const std::string wanted = upper_char(static_cast<char>(key.as_int()));
  const Value count = send(self, msg::NumItems);
  const int64_t n = count.is_num() ? count.as_int() : 0;
  for (int64_t i = 1; i <= n; ++i) {
    const Value held = send(self, msg::GetItem, i);
    const ArrayData* item = held.as_array();
    // The fourth element holds the attributes, so a shorter item cannot take part.
    if (!item || item->items.size() < 4) continue;
    const Value attrs = item->items[3];
    if (!attrs.is_num() || (attrs.as_int() & kMnemonicItem) == 0) continue;
    Value caption = item->items[0];
    if (caption.is_object()) caption = get(caption, msg::title);
    if (!caption.is_str()) continue;
    const char m = mnemonic(caption.as_str());
    // Both sides are uppercased, so case does not matter. The zero test keeps key 0 from matching
    // a caption without a mnemonic.
    if (m != 0 && upper_char(m) == wanted) {
      // With "~File" as item 3, key 70 or 102 leaves 3 in the caller's variable and answers 2.
      c.set(1, Value::integer(i));
      return Value::integer(kMnemonicAnswer);
    }
  }
  return Value::integer(0);
}

Value tab_page_tab_activate(Call& c) {
  const Value self = c.self();
  send(self, msg::Maximize);
  // Read after Maximize, so the others are compared with the position this page has once
  // maximized.
  const Value here = send(self, msg::CurrentPos);
  for (const Value& page : tab_pages(self)) {
    // The page is always near itself and would otherwise be minimized again.
    if (page.identical(self)) continue;
    const Value minimized = get(page, msg::Minimized);
    if (near(send(page, msg::CurrentPos), here) && minimized.is_log() && !minimized.as_log())
      send(page, msg::Minimize);
  }
  return self;
}

Value tab_page_keyboard(Call& c) {
  const Value self = c.self();
  const Value key = c.arg(1);
  const int64_t code = key.is_num() ? key.as_int() : 0;
  // The arrows share the search with the Ctrl+Tab keys, but code is kept because plain Right does
  // not wrap from the last page.
  const int64_t direction = code == kCtrlTab ? kRight : code == kCtrlShiftTab ? kLeft : code;
  if (direction != kLeft && direction != kRight) return send_as(self, "CvpWindow", msg::Keyboard, c.args());

  const std::vector<Value> pages = tab_pages(self);
  const size_t count = pages.size();
  size_t n = 0;  // 1-based; 0 when absent
  for (size_t i = 0; i < count && n == 0; ++i)
    if (pages[i].identical(self)) n = i + 1;
  const Value here = send(self, msg::CurrentPos);
  Value target;
  if (direction == kLeft) {
    if (n == 1 && call("APPKEYSTATE", kShiftKey).as_int() == 1) {
      target = pages[count - 1];
    } else {
      // The test sees i before the decrement: from n = 3 the body visits pages[1], then pages[0].
      // With n at 0 or 1 it never runs.
      for (size_t i = n; i-- > 1 && target.is_nil();)
        if (near(send(pages[i - 1], msg::CurrentPos), here)) target = pages[i - 1];
    }
  } else {
    if (n == count && count > 1 && code == kCtrlTab) {
      target = pages[0];
    } else {
      for (size_t i = n + 1; i <= count && target.is_nil(); ++i)
        if (near(send(pages[i - 1], msg::CurrentPos), here)) target = pages[i - 1];
    }
  }
  // Without a target the focus stays put, yet the key is not passed on to CvpWindow.
  if (!target.is_nil()) call("SETAPPFOCUS", target);
  return self;
}

void add_menu_bar_methods(ClassBuilder& b) { b.method("OnMenuKey", menu_bar_on_menu_key); }

void add_tab_page_methods(ClassBuilder& b) {
  b.method("TabActivate", tab_page_tab_activate);
  b.method("Keyboard", tab_page_keyboard);
}

}  // namespace cvn::lib::parts
