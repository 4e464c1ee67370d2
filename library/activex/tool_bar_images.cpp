// CvpToolBar's image lists: made on first use, attached to the control, one
// image per button under one key in all three (AddImage), the standard image
// sets cut from the common controls' strips, the image size and the
// transparent colour.
#include <array>

#include "library/activex/tool_bar.h"
#include "library/activex/tool_bar_common.h"
#include "library/frame/exception.h"
#include "platform/runtime/errors.h"

namespace cvn::lib::activex {

namespace {

struct ListKind {
  const Name* member;
  const char* property;  // of the control
};
constexpr std::array<ListKind, 3> kLists{{{&msg::ImageList, "ImageList"},
                                          {&msg::DisabledImageList, "DisabledImageList"},
                                          {&msg::HotImageList, "HotImageList"}}};

Value one(const Call& c) { return array_of({c.arg(1)}); }

// A new image list of the bar's kind, which the bar owns.
Value new_list(const Value& bar) {
  const Value cls = call("IMAGELIST");
  const Value list = older_bar(bar) ? send(cls, msg::Create, bar, Value::str(kOlderImageListProgId),
                                           Value::str(kOlderImageListIid))
                                    : send(cls, msg::Create, bar);
  if (list.is_object()) tool_bar_state().own_lists.insert(get(list, msg::Interface).as_int());
  return list;
}

bool own(const Value& list) {
  return list.is_object() && tool_bar_state().own_lists.count(get(list, msg::Interface).as_int()) != 0;
}

// A list the bar made goes; the program's stays the program's.
void drop_if_own(const Value& list) {
  if (!own(list)) return;
  tool_bar_state().own_lists.erase(get(list, msg::Interface).as_int());
  destroy(list);
}

Value get_list(Call& c, Symbol member) {
  const Value self = c.self();
  if (!created(self)) return Value();
  Value& stored = slot(self, member);
  if (stored.is_nil()) {
    const Value list = new_list(self);
    slot(self, member) = list;
    if (list.is_object()) {
      put(list, msg::ImageWidth, get(self, msg::ImageWidth));
      put(list, msg::ImageHeight, get(self, msg::ImageHeight));
    }
  }
  return slot(self, member);
}

// The type test, then the state test, each raising with {x}; false when
// either failed, as going on would hand the lists a value they cannot take or
// send to lists that do not exist.
bool checked(const Call& c, bool wrong_type) {
  if (wrong_type) raise_cvp(msg::raiseParameterType, one(c));
  const bool live = created(c.self());
  if (!live) raise_cvp(msg::raiseObjectState, one(c));
  return !wrong_type && live;
}

// Attaches with the marshalling off, as the control takes the list itself.
void attach(const Value& self, const char* property, const Value& list) {
  const Value saved = get(self, msg::UseMarshalling);
  put(self, msg::UseMarshalling, Value::logical(false));
  set_property(self, property, list);
  put(self, msg::UseMarshalling, saved);
}

// The ASSIGN of a list: `attaches` false for the older control's disabled
// list. Anything but a list, or a bar without its control, is refused after
// the raise: the member keeps a list the bar's methods can send to.
bool set_list(Call& c, size_t kind, bool attaches) {
  const Value self = c.self(), list = c.arg(1);
  if (!checked(c, !list.is_nil() && !derived_from(list, "ImageList"))) return false;
  const Value before = slot(self, *kLists[kind].member);
  slot(self, *kLists[kind].member) = list;
  if (attaches) attach(self, kLists[kind].property, list);
  if (before.is_object() && !before.identical(list)) drop_if_own(before);
  return true;
}

}  // namespace

Value bar_get_image_list(Call& c) { return get_list(c, msg::ImageList); }
Value bar_get_disabled_image_list(Call& c) { return get_list(c, msg::DisabledImageList); }
Value bar_get_hot_image_list(Call& c) { return get_list(c, msg::HotImageList); }

Value bar_set_image_list(Call& c) {
  if (c.count() == 0) return Value();
  if (set_list(c, 0, true)) slot(c.self(), msg::ImageListValid) = Value::logical(true);
  return Value();
}

Value bar_set_disabled_image_list(Call& c) {
  if (c.count() == 0) return Value();
  set_list(c, 1, !older_bar(c.self()));
  return Value();
}

Value bar_set_hot_image_list(Call& c) {
  if (c.count() == 0 || older_bar(c.self())) return Value();
  set_list(c, 2, true);
  return Value();
}

void release_image_lists(const Value& bar) {
  for (size_t k = 0; k < kLists.size(); ++k) {
    const Value list = slot(bar, *kLists[k].member);
    if (list.is_nil()) continue;
    drop_if_own(list);
    slot(bar, *kLists[k].member) = Value();
    const bool attached = k == 0 || !older_bar(bar);
    if (attached) attach(bar, kLists[k].property, Value());
  }
}

// AddImage(xKey, xImage, xDisabled, xHot, cDll, nIndex)
Value bar_add_image(Call& c) {
  const Value self = c.self();
  if (!created(self)) return Value();  // there are no lists to add to
  const Value key = c.arg(1), dll = c.arg(5), index = c.arg(6);
  const auto given = [](const Value& x) { return !is_empty(x) && (!x.is_num() || x.as_num() > 0); };
  std::array<Value, 3> images{c.arg(2), c.arg(3), c.arg(4)};
  if (!older_bar(self) && !given(images[2]) && given(images[0])) images[2] = images[0];  // hot defaults to normal
  for (size_t k = 0; k < 3; ++k) {
    const Value x = images[k];
    if (!given(x)) continue;
    const bool normal = k == 0;
    const Value list = get(self, *kLists[k].member);
    if (!list.is_object()) continue;
    const int64_t count = send(list, msg::NumItems).as_int();
    const Value existing = key.is_nil() ? Value() : send(list, msg::GetItem, key);
    // Into a filled list at a position: the control shows a one-image
    // placeholder meanwhile, and the buttons get their images back after.
    Value placeholder, pairs;
    if (index.is_num() && count > 0) {
      if (normal) {
        std::vector<Value> remembered;
        const int64_t n = send(self, msg::NumItems).as_int();
        for (int64_t i = 1; i <= n; ++i) {
          const Value b = send(self, msg::GetItem, Value::integer(i));
          if (b.is_object()) remembered.push_back(array_of({b, property(b, "Image")}));
        }
        pairs = Value::array(std::move(remembered));
      }
      placeholder = new_list(self);
      put(placeholder, msg::ImageWidth, get(list, msg::ImageWidth));
      put(placeholder, msg::ImageHeight, get(list, msg::ImageHeight));
      const Value first = send(list, msg::GetItem, Value::integer(1));
      const Value bmp = first.is_object() ? get(first, msg::Image) : Value();
      send(placeholder, msg::AddItem, bmp, Value(), key);
      destroy(bmp);
      destroy(first);
      set_property(self, kLists[k].property, placeholder);
    }
    Value added;
    if (existing.is_object()) {
      destroy(existing);
      added = send(list, msg::ReplaceItem, x, dll, key);
    } else {
      // Never past the end of this list, whatever the position was reckoned from.
      const Value at = index.is_num() ? Value::integer(std::min<int64_t>(index.as_int(), count + 1)) : index;
      added = send(list, msg::AddItem, x, dll, key, at);
    }
    if (placeholder.is_object()) {
      set_property(self, kLists[k].property, list);
      if (normal) call("AEVAL", pairs, tool_bar_state().restore_block);
      drop_if_own(placeholder);
    }
    if (count == 0) {
      if (normal && added.is_object()) {
        const Value bmp = get(added, msg::Image);
        if (bmp.is_object()) {
          const Value clear = get(bmp, msg::TransparentClr);
          put(self, msg::TransparentColor, is_number(clear, kNoColor) ? send(bmp, msg::GetDefaultBGColor) : clear);
          destroy(bmp);
        }
      }
      put(self, *kLists[k].member, list);
    }
    if (added.is_object()) destroy(added);
  }
  return Value();
}

namespace {

struct ImageSet {
  int64_t number, resource, first_key;
};
constexpr std::array<ImageSet, 6> kSets{{{0, 120, 1}, {1, 121, 1}, {4, 124, 21}, {5, 125, 21}, {8, 130, 41}, {9, 131, 41}}};

Value rect(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return array_of({Value::integer(x1), Value::integer(y1), Value::integer(x2), Value::integer(y2)});
}

}  // namespace

// LoadImageSet(nSet): the strip cut into square cells, each under "SETIMAGE"
// and its number in the normal and the hot list; any error on the way ends it
// with .F. and the error block before it back.
Value bar_load_image_set(Call& c) {
  const Value self = c.self();
  const ImageSet* set = nullptr;
  for (const ImageSet& s : kSets)
    if (is_number(c.arg(1), static_cast<double>(s.number))) set = &s;
  if (!set || !created(self)) return Value::logical(false);
  // Everything made here, destroyed after the guarded steps however they end.
  Value strip, cell, ps, normal, hot;
  bool made_lists = false, loaded = false;
  guarded(break_block(), [&] {
    strip = send(send(call("CVPBITMAP"), msg::New), msg::Create);
    send(strip, msg::Load, Value::str("MSCOMCTL.OCX"), Value::integer(set->resource));
    const int64_t width = get(strip, msg::XSize).as_int(), side = get(strip, msg::YSize).as_int();
    if (width <= 0 || side <= 0) return Value();
    if (is_true(slot(self, msg::ImageListValid))) {
      normal = get(self, msg::ImageList);
      hot = get(self, msg::HotImageList);
    } else {
      made_lists = true;
      normal = new_list(self);
      hot = new_list(self);
    }
    ps = send(send(call("CVPPRESSPACE"), msg::New), msg::Create);
    cell = send(send(call("CVPBITMAP"), msg::New), msg::Create);
    send(cell, msg::Make, Value::integer(side), Value::integer(side));
    send(cell, msg::PresSpace, ps);
    const int64_t cells = width / side;
    // Our bitmap's rectangles end past their last pixel: {0, 0, s, s} is the whole cell.
    for (int64_t i = 1; i <= cells; ++i) {
      send(strip, msg::Draw, ps, rect(0, 0, side, side), rect((i - 1) * side, 0, i * side, side), Value(),
           Value::integer(3));
      const Value key = Value::str("SETIMAGE" + call("VAR2CHAR", Value::integer(set->first_key - 1 + i)).as_str());
      for (const Value& list : {normal, hot}) destroy(send(list, msg::AddItem, cell, Value(), key));
    }
    if (send(normal, msg::NumItems).as_int() > 0) {
      if (is_false(slot(self, msg::ImageListValid))) {
        put(self, msg::ImageList, normal);
        put(self, msg::HotImageList, hot);
      }
      loaded = true;
    }
    return Value();
  });
  destroy(cell);
  destroy(ps);
  destroy(strip);
  // New lists that did not become the bar's go again (the older control takes no hot list).
  if (made_lists)
    for (const Value& list : {normal, hot})
      if (list.is_object() && !slot(self, msg::ImageList).identical(list) &&
          !slot(self, msg::HotImageList).identical(list))
        drop_if_own(list);
  return Value::logical(loaded);
}

// --- size and transparency ---

namespace {

Value get_size(Call& c, Symbol member) {
  const Value v = slot(c.self(), member);
  return v.is_nil() ? Value::integer(0) : v;
}

Value set_size(Call& c, Symbol member) {
  if (c.count() == 0) return Value();
  const Value n = c.arg(1);
  if (!n.is_num()) {
    raise_cvp(msg::raiseParameterType, one(c));
    return Value();  // a size the lists would refuse
  }
  slot(c.self(), member) = n;
  if (!created(c.self())) return Value();
  const Value list = get(c.self(), msg::ImageList);
  if (list.is_object()) put(list, member, n);
  return Value();
}

}  // namespace

Value bar_get_image_width(Call& c) { return get_size(c, msg::ImageWidth); }
Value bar_set_image_width(Call& c) { return set_size(c, msg::ImageWidth); }
Value bar_get_image_height(Call& c) { return get_size(c, msg::ImageHeight); }
Value bar_set_image_height(Call& c) { return set_size(c, msg::ImageHeight); }

Value bar_get_transparent_color(Call& c) {
  if (!created(c.self())) return Value::integer(kNoColor);
  const Value list = get(c.self(), msg::ImageList);
  if (!list.is_object() || !is_true(get(list, msg::UseMaskColor))) return Value::integer(kNoColor);
  return get(list, msg::MaskColor);
}

Value bar_set_transparent_color(Call& c) {
  if (c.count() == 0) return Value();
  const Value n = c.arg(1);
  if (!checked(c, !n.is_num())) return Value();
  for (const ListKind& k : kLists) {
    const Value list = get(c.self(), *k.member);
    if (!list.is_object()) continue;
    if (is_number(n, kNoColor)) {
      put(list, msg::UseMaskColor, Value::logical(false));
    } else {
      put(list, msg::MaskColor, n);
      put(list, msg::UseMaskColor, Value::logical(true));
    }
  }
  return Value();
}

}  // namespace cvn::lib::activex
