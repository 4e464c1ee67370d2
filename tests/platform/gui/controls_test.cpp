// The base control classes on a dialog: creation and kinds, each kind's
// members and methods, clicks and keys reaching its behaviour and events, the
// callbacks the runtime sends (owner-draw, KillInputFocus, OnMenuKey,
// TabActivate, DragEnter/DragDrop), and pixels after painting. A failed pixel
// check writes the window as a PNG; CVN_PICTURE_DIR collects a sheet of all.
#include "platform/gui/controls.h"

#include "platform/gui/drag_data.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/gui_events.h"
#include "platform/gui/look.h"
#include "platform/gui/window.h"
#include "platform/runtime/event_codes.h"
#include "platform/screen/events.h"
#include "platform/windows/profile.h"
#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"
#include "platform/windows/window_system.h"
#include "tests/platform/gui/controls_fixture.h"

namespace cvn::gui {
namespace {

using namespace cvn::gui::testing;

// Compares the first two elements as numbers. A value that is no array, or is shorter than two,
// gives false rather than failing on access; further elements are ignored.
bool same(const Value& v, int a, int b) {
  const ArrayData* x = v.as_array();
  return x && x->items.size() >= 2 && x->items[0].as_num() == a && x->items[1].as_num() == b;
}

TEST_F(ControlsTest, EveryClassMakesItsKindOfWindow) {
  const struct {
    const char* fn;
    const char* window_class;
    const char* base;
  } cases[] = {
      {"CvpBaseSLE", "Edit", "CvpWindow"},          {"CvpBaseMLE", "Edit", "CvpWindow"},
      {"CvpBaseSpinbutton", "Edit", "CvpBaseSLE"},  {"CvpBaseCombobox", "ComboBox", "CvpWindow"},
      {"CvpBaseListBox", "ListBox", "CvpWindow"},   {"CvpBasePushButton", "Button", "CvpWindow"},
      {"CvpBaseCheckBox", "Button", "CvpWindow"},   {"CvpBaseRadioButton", "Button", "CvpWindow"},
      {"CvpBase3State", "Button", "CvpWindow"},     {"CvpBaseScrollBar", "ScrollBar", "CvpWindow"},
      {"CvpBaseTreeView", "SysTreeView32", "CvpWindow"}, {"CvpBaseTabPage", "SysTabControl32", "CvpWindow"},
      {"CvpBaseStatic", "Static", "CvpWindow"},     {"CvpBaseMenubar", "MenuBar", "CvpWindow"},
  };
  // One round per class through its whole life: Status is 0 after New, 1 after Create and 0 again
  // after Destroy. The window's parent must be the dialog's client window, not its frame. The
  // class name is streamed into most checks so that a failure tells which row of the table it came
  // from.
  for (const auto& c : cases) {
    Value o = send(call(c.fn), "New", dialog_);
    EXPECT_EQ(send(o, "Status").as_int(), 0) << c.fn;
    send(o, "Create");
    EXPECT_EQ(send(o, "Status").as_int(), 1) << c.fn;
    EXPECT_TRUE(is_derived_from(o, Value::str(c.base))) << c.fn;
    EXPECT_TRUE(is_derived_from(o, Value::str(c.fn))) << c.fn;
    auto params = windows::window_params(part_hwnd(o));
    ASSERT_TRUE(params) << c.fn;
    EXPECT_EQ(params->class_name, c.window_class) << c.fn;
    EXPECT_EQ(params->parent, part_state(dialog_)->client) << c.fn;
    // Calling the class function twice must give the same class object, not a second definition.
    EXPECT_TRUE(call(c.fn).identical(call(c.fn)));
    send(o, "Destroy");
    EXPECT_EQ(send(o, "Status").as_int(), 0) << c.fn;
  }
  // The menu is a top-level window of its own, hidden until it pops up.
  Value menu = send(send(call("CvpBaseMenu"), "New", dialog_), "Create");
  auto params = windows::window_params(part_hwnd(menu));
  ASSERT_TRUE(params);
  EXPECT_EQ(params->class_name, "#32768");
  // Parent 0 marks the top-level window; the dialog is kept as the owner instead, which SetOwner
  // answers when called without an argument.
  EXPECT_EQ(params->parent, 0u);
  EXPECT_FALSE(send(menu, "IsVisible").as_log());
  EXPECT_TRUE(send(menu, "SetOwner").identical(dialog_));
  send(menu, "Destroy");
}

TEST_F(ControlsTest, SingleLineFieldEditsItsBuffer) {
  Value sle = part_of("CvpBaseSLE", 10, 10, 120, 22);
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "");
  EXPECT_FALSE(slot(sle, "Changed").as_log());
  // The default limit of 32 characters; the steps up to the change of BufferLength below stay well
  // under it.
  EXPECT_EQ(slot(sle, "BufferLength").as_int(), 32);
  EXPECT_TRUE(send(sle, "SetData", "abcde").as_log());
  EXPECT_EQ(send(sle, "GetData").as_str(), "abcde");
  EXPECT_TRUE(same(send(sle, "QueryMarked"), 0, 0));
  // Marks are caret positions, answered in order.
  const struct {
    int from, to, lo, hi;
  } marks[] = {{2, 4, 2, 4}, {4, 2, 2, 4}, {3, 3, 3, 3}, {-5, 99, 0, 5}};
  // A reversed pair comes back sorted, and marks outside the text are clamped: for "abcde", -5 and
  // 99 become 0 and 5.
  for (const auto& m : marks) {
    EXPECT_TRUE(send(sle, "SetMarked", pair(m.from, m.to)).as_log());
    EXPECT_TRUE(same(send(sle, "QueryMarked"), m.lo, m.hi)) << m.from << " " << m.to;
  }
  // Typing replaces the selection and sets Changed; keys it does not take go on.
  send(sle, "SetMarked", pair(1, 3));
  // Marks 1 and 3 enclose "bc", so X turns "abcde" into "aXde" and the caret lands behind it at 2.
  key(sle, 'X');
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "aXde");
  EXPECT_TRUE(slot(sle, "Changed").as_log());
  EXPECT_TRUE(same(send(sle, "QueryMarked"), 2, 2));
  const struct {
    int64_t code;
    const char* text;
    int caret;
  } keys[] = {{8, "ade", 1},           {65536 + 39, "ade", 2}, {65536 + 46, "ad", 2}, {65536 + 36, "ad", 0},
              {65536 + 35, "ad", 2}, {65536 + 37, "ad", 1},  {'z', "azd", 2}};
  // The rows build on one another and on "aXde" with the caret at 2, so their order matters. Code
  // 8 takes the X and leaves the caret at 1, the next moves it to 2, the third removes the e
  // behind it. Then the caret goes to the start, to the end and one to the left, and z goes in at
  // 1, giving "azd".
  for (const auto& k : keys) {
    key(sle, k.code);
    EXPECT_EQ(send(sle, "EditBuffer").as_str(), k.text) << k.code;
    EXPECT_TRUE(same(send(sle, "QueryMarked"), k.caret, k.caret)) << k.code;
  }
  // SetData clears Changed, where typing sets it.
  send(sle, "SetData", "reset");
  EXPECT_FALSE(slot(sle, "Changed").as_log());
  // BufferLength bounds both SetData and typing.
  slot(sle, "BufferLength") = Value::integer(6);
  // The text is cut to its first six characters. The caret then stands at the end of a full
  // buffer, so the typed x is dropped.
  send(sle, "SetData", "0123456789");
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "012345");
  send(sle, "SetMarked", pair(6, 6));
  key(sle, 'x');
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "012345");
  // Bad arguments are runtime errors and change nothing.
  EXPECT_FALSE(send(sle, "SetData", 12).as_log());
  EXPECT_EQ(errors().last_gen(), 2);
  EXPECT_FALSE(send(sle, "SetMarked", "x").as_log());
  EXPECT_EQ(send(sle, "EditBuffer").as_str(), "012345");
  // A click takes the focus and puts the caret by the column clicked.
  const auto font = raster::Font::at(raster::kControlFontPixels);
  // The text starts three pixels in and the font has a fixed advance, so this point lies one pixel
  // into the third column. The caret goes to the nearer boundary, position 2.
  click(sle, 3 + 2 * font->advance() + 1, 10);
  EXPECT_TRUE(send(sle, "HasInputFocus").as_log());
  EXPECT_TRUE(same(send(sle, "QueryMarked"), 2, 2));
}

TEST_F(ControlsTest, EntryFieldsPaintCaretSelectionAndCueBanner) {
  Value sle = part_of("CvpBaseSLE", 10, 10, 120, 22);
  // The cue banner arrives as EM_SETCUEBANNER with a UTF-16 text; lParam 0 clears it.
  const std::string name("N\0a\0m\0e\0\0\0", 10);
  // Ten bytes: four UTF-16 letters and a two-byte terminator. The length above is passed
  // explicitly because the string would otherwise end at the first zero byte. The first argument
  // names the window the message goes to.
  send(sle, "SendOSMsg", Value::integer(send(sle, "GetHWND").as_int()), 5377, 0, Value::str(name));
  // Grey text inside the edge (the edge's shadow is the same grey).
  const uint32_t grey = sys_px(17);
  auto cue_ink = [&](const raster::Surface& s) {
    int n = 0;
    for (int y = 3; y < s.height() - 3; ++y)
      for (int x = 3; x < s.width() - 3; ++x) n += s.at(x, y) == grey;
    return n;
  };
  raster::Surface s = pixels(sle);
  EXPECT_GT(cue_ink(s), 5);
  keep_on_failure(s, "sle-cue");
  set_app_focus(sle);
  EXPECT_EQ(cue_ink(pixels(sle)), 0);  // not while focused
  Value other = part_of("CvpBaseSLE", 10, 40, 120, 22);
  // The focus has to move to another field before the cue can show again.
  set_app_focus(other);
  EXPECT_GT(cue_ink(pixels(sle)), 5);
  // A nil handle addresses the part's own window. The focus is on the other field here, so the
  // missing grey ink comes from the cleared banner and not from the focus.
  send(sle, "SendOSMsg", Value(), 5377, 0, 0);
  EXPECT_EQ(cue_ink(pixels(sle)), 0);
  // Focused: the caret column after "ab"; the selection highlighted.
  send(sle, "SetData", "abcd");
  set_app_focus(sle);
  send(sle, "SetMarked", pair(2, 2));
  s = pixels(sle);
  const auto font = raster::Font::at(raster::kControlFontPixels);
  // Position 2 lies two advances behind the three-pixel margin. Exactly the font's height in
  // text-coloured pixels is expected in that column: a missing caret gives fewer, a caret running
  // over the line gives more.
  const int caret_x = 3 + 2 * font->advance();
  int caret_rows = 0;
  for (int y = 0; y < s.height(); ++y) caret_rows += s.at(caret_x, y) == sys_px(raster::sys::window_text);
  EXPECT_EQ(caret_rows, font->height());
  send(sle, "SetMarked", pair(1, 3));
  s = pixels(sle);
  // The start values are an inverted range, so a paint without highlight fails both checks. The
  // right bound is one past the last highlighted column, which lets it be compared with the
  // boundary at position 3.
  int sel_left = s.width(), sel_right = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) == sys_px(raster::sys::highlight)) sel_left = std::min(sel_left, x), sel_right = std::max(sel_right, x + 1);
  EXPECT_EQ(sel_left, 3 + font->advance());
  EXPECT_EQ(sel_right, 3 + 3 * font->advance());
  keep_on_failure(s, "sle-selection");
}

// A field that accepts every drop and notes the calls in Cargo.
Value noted_drag_enter(Call& c) {
  // A Cargo that is not yet a text counts as empty, so the first call starts the note. The answer
  // 1 accepts the drag; the base fields' 0 refuses it.
  Value cargo = slot(c.self(), "Cargo");
  slot(c.self(), "Cargo") = Value::str((cargo.is_str() ? cargo.as_str() : "") + "E");
  return Value::integer(1);
}
// Argument 2 is the drag object, and GetData with 1 takes its text. With both a text and a file
// name in the data, the note shows that the text is what came out.
Value noted_drag_drop(Call& c) {
  Value cargo = slot(c.self(), "Cargo");
  const Value text = send(c.arg(2), "GetData", 1);
  slot(c.self(), "Cargo") = Value::str((cargo.is_str() ? cargo.as_str() : "") + "D" + text.as_str());
  return Value::integer(1);
}
void define_drop_field(ClassBuilder& b) {
  b.inherit(call("CvpBaseSLE"));
  b.method("DragEnter", noted_drag_enter);
  b.method("DragDrop", noted_drag_drop);
}

TEST_F(ControlsTest, DropsRunDragEnterThenDragDrop) {
  forget_after({"DropField"});
  Value data = make_drag_data({.text = std::string("hi"), .files = std::vector<std::string>{"C:\\A.TXT"}});
  // The base fields refuse; a field that accepts gets both calls in order.
  EXPECT_EQ(drop_on_part(part_of("CvpBaseSLE", 0, 0, 50, 20), data), 0);
  EXPECT_EQ(drop_on_part(part_of("CvpBaseMLE", 0, 30, 50, 40), data), 0);
  Value field = send(send(class_function("DropField", define_drop_field), "New", dialog_), "Create");
  EXPECT_EQ(drop_on_part(field, data), 1);
  // One E from DragEnter, then D and the dropped text from DragDrop; a repeated or reordered call
  // would change the string.
  EXPECT_EQ(slot(field, "Cargo").as_str(), "EDhi");
  EXPECT_EQ(drop_on_part(part_of("CvpBasePushButton", 0, 80, 50, 20), data), 0);  // no entry field
}

TEST_F(ControlsTest, MultiLineFieldInsertsAtTheCaret) {
  Value mle = part_of("CvpBaseMLE", 10, 10, 200, 100);
  send(mle, "SetData", "line one");
  send(mle, "SetMarked", pair(4, 4));
  // A nil position means the caret: 4 is behind "line", and the three inserted characters move it
  // to 7. An explicit position counts from 0, and one beyond the end, as 999 below, is taken as
  // the end.
  EXPECT_TRUE(send(mle, "Insert", Value(), "-X-").as_log());
  EXPECT_EQ(send(mle, "EditBuffer").as_str(), "line-X- one");
  EXPECT_TRUE(same(send(mle, "QueryMarked"), 7, 7));
  EXPECT_TRUE(slot(mle, "Changed").as_log());
  send(mle, "Insert", 0, ">");
  EXPECT_EQ(send(mle, "EditBuffer").as_str(), ">line-X- one");
  send(mle, "Insert", 999, "<");
  EXPECT_EQ(send(mle, "EditBuffer").as_str(), ">line-X- one<");
  // The caret stands behind the "<" just inserted, so the line break and the b extend the end of
  // the text.
  key(mle, 13);  // Enter breaks the line
  key(mle, 'b');
  EXPECT_EQ(send(mle, "EditBuffer").as_str(), ">line-X- one<\r\nb");
  // The first Backspace takes the b. The second must remove both characters of the line break, or
  // a lone CR would stay behind.
  key(mle, 8);
  key(mle, 8);  // Backspace takes CR LF as one
  EXPECT_EQ(send(mle, "EditBuffer").as_str(), ">line-X- one<");
  // The text to insert has to be a string; a number is refused with general code 2.
  EXPECT_FALSE(send(mle, "Insert", Value(), 5).as_log());
  EXPECT_EQ(errors().last_gen(), 2);
  // Painted: the second line's ink lies below the first's.
  send(mle, "SetData", "a\r\nb");
  raster::Surface s = pixels(mle);
  const auto font = raster::Font::at(raster::kControlFontPixels);
  // The rows are scanned downwards, so the last assignment leaves the lowest row with ink, and -1
  // stays when nothing was painted. The second line starts at 3 plus the font's height, so ink at
  // or below that row must belong to the b.
  int lowest = -1;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.at(x, y) == sys_px(raster::sys::window_text)) lowest = y;
  EXPECT_GE(lowest, 3 + font->height());
  keep_on_failure(s, "mle");
}

// A spin button that notes KillInputFocus in Cargo.
Value noted_kill(Call& c) {
  // The text is noted before the base's KillInputFocus runs, so Cargo shows the field as the focus
  // left it. It is read through CvpBaseSLE because the spin button's own EditBuffer answers the
  // number, which would hide any zeros in front.
  slot(c.self(), "Cargo") = Value::str("K" + send_super(c.self(), "CvpBaseSLE", "EditBuffer").as_str());
  return send_super(c.self(), "CvpBaseSpinbutton", "KillInputFocus");
}
void define_noted_spin(ClassBuilder& b) {
  b.inherit(call("CvpBaseSpinbutton"));
  b.method("KillInputFocus", noted_kill);
}

TEST_F(ControlsTest, SpinButtonHoldsANumberWithinItsLimits) {
  forget_after({"NotedSpin"});
  Value spin = send(send(class_function("NotedSpin", define_noted_spin), "New", dialog_, Value(), pair(10, 10),
                         pair(80, 22)),
                    "Create");
  EXPECT_TRUE(is_derived_from(spin, Value::str("CvpBaseSLE")));
  EXPECT_FALSE(slot(spin, "PadWithZeros").as_log());
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 0);
  EXPECT_TRUE(send(spin, "SetNumLimits", 0, 100).as_log());
  // The same 7 is set twice, without and with PadWithZeros. Padded, it has as many digits as the
  // upper limit 100: "007". The number behind it stays 7, and neither call sets Changed.
  send(spin, "SetData", 7);
  EXPECT_EQ(send_super(spin, "CvpBaseSLE", "EditBuffer").as_str(), "7");
  slot(spin, "PadWithZeros") = Value::logical(true);
  send(spin, "SetData", 7);
  EXPECT_EQ(send_super(spin, "CvpBaseSLE", "EditBuffer").as_str(), "007");
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 7);  // its own EditBuffer: the number
  EXPECT_FALSE(slot(spin, "Changed").as_log());
  // A number beyond the limits is brought to the nearest one rather than refused, so 500 becomes
  // 100.
  send(spin, "SetData", 500);
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 100);
  send(spin, "SetData", "42");  // a text is the SLE's
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 42);
  // A spin is a change by the user: it steps by one and sets Changed, which SetData does not do.
  send(spin, "SpinUp");
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 43);
  EXPECT_TRUE(slot(spin, "Changed").as_log());
  key(spin, 65536 + 40);  // the down arrow
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 42);
  // Past the top without a master it stops; with one it wraps and spins the master.
  send(spin, "SetData", 100);
  send(spin, "SpinUp");
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 100);
  Value master = part_of("CvpBaseSpinbutton", 100, 10, 80, 22);
  slot(spin, "Master") = master;
  send(spin, "SpinUp");
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 0);
  EXPECT_EQ(send(master, "EditBuffer").as_int(), 1);
  // A click on the upper arrow spins up.
  const raster::Rect r = windows::window_params(hwnd(spin))->rect;
  // Four pixels from the right edge and three from the top lies on the upper arrow. The value was
  // 0 after the wrap, so one step gives 1.
  click(spin, r.width() - 4, 3);
  EXPECT_EQ(send(spin, "EditBuffer").as_int(), 1);
  // The runtime sends KillInputFocus when the focus goes elsewhere.
  set_app_focus(spin);
  send_super(spin, "CvpBaseSLE", "SetData", "5");
  set_app_focus(master);
  EXPECT_EQ(slot(spin, "Cargo").as_str(), "K5");
  // A lower limit above the upper one is refused with general code 1, unlike the code 2 for
  // arguments of the wrong type.
  EXPECT_FALSE(send(spin, "SetNumLimits", 5, 1).as_log());
  EXPECT_EQ(errors().last_gen(), 1);
}

TEST_F(ControlsTest, ComboBoxHasAnEditChildAndADropDownList) {
  Value combo = part_of("CvpBaseCombobox", 10, 100, 150, 120);
  EXPECT_EQ(slot(combo, "CueBanner").as_str(), "");
  // GetHWND takes a selector: 1 gives the edit child, -1 the part's outer window, and without an
  // argument it answers neither the edit child nor 0.
  const uint32_t edit = static_cast<uint32_t>(send(combo, "GetHWND", 1).as_int());
  EXPECT_NE(edit, 0u);
  EXPECT_NE(edit, static_cast<uint32_t>(send(combo, "GetHWND").as_int()));
  EXPECT_EQ(static_cast<uint32_t>(send(combo, "GetHWND", -1).as_int()), part_hwnd(combo));
  auto params = windows::window_params(edit);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->class_name, "Edit");
  EXPECT_EQ(params->parent, part_hwnd(combo));
  // The cue banner goes to the edit child and shows there while the text is empty.
  send(combo, "SendOSMsg", Value::integer(edit), 5377, 0, Value::str(std::string("P\0i\0c\0k\0\0\0", 10)));
  paint();
  EXPECT_GT(count(*windows::window_surface(edit), sys_px(17)), 5);
  for (const char* item : {"red", "green", "blue"}) send(combo, "AddItem", item);
  EXPECT_EQ(send(combo, "NumItems").as_int(), 3);
  // Items count from 1, so 2 is "green". A position beyond the last answers nil.
  EXPECT_EQ(send(combo, "GetItem", 2).as_str(), "green");
  EXPECT_TRUE(send(combo, "GetItem", 4).is_nil());
  // The drop button opens the list; a click on an item takes it and posts the selection.
  click(combo, 150 - 6, 10);
  raster::Surface s = pixels(combo);
  EXPECT_EQ(s.at(10, 22 + 2 + raster::list_item_height() / 2), sys_px(raster::sys::window));  // the list shows
  keep_on_failure(s, "combo-open");
  // Empties the queue, so that the count below covers the click on the item alone.
  events();
  // The open list lies below the 22-pixel field and has an edge of two pixels. One item height and
  // three pixels further down is the second row, "green", posted as 2 in mp1.
  click(combo, 20, 22 + 2 + raster::list_item_height() + 3);
  EXPECT_EQ(send(combo, "EditBuffer").as_str(), "green");
  const auto selected = events_of(event::item_selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].mp1.as_int(), 2);
  EXPECT_TRUE(selected[0].source.identical(combo));
  paint();
  EXPECT_EQ(count(*windows::window_surface(edit), sys_px(17)), 0);  // text now: no cue
  // The down arrow goes on from the chosen item, 2 to 3, though the list has closed.
  key(combo, 65536 + 40);
  EXPECT_EQ(send(combo, "EditBuffer").as_str(), "blue");
  // A number given to SetData picks the item at that position, while GetData answers its text.
  // Position 9 of three items is refused.
  send(combo, "SetData", 1);
  EXPECT_EQ(send(combo, "GetData").as_str(), "red");
  EXPECT_FALSE(send(combo, "SetData", 9).as_log());
}

TEST_F(ControlsTest, ListBoxSelectsByClickAndKeys) {
  Value list = part_of("CvpBaseListBox", 10, 10, 120, 100);
  for (const char* item : {"one", "two", "three", "four"}) send(list, "AddItem", item);
  EXPECT_EQ(send(list, "NumItems").as_int(), 4);
  // No selection is an empty array, not nil.
  EXPECT_EQ(send(list, "GetData").as_array()->items.size(), 0u);
  const int h = raster::list_item_height();
  // The rows start below an edge of two pixels, so this is the middle of the second row. The same
  // formula without the extra h reaches the first row in the pixel checks below.
  click(list, 20, 2 + h + h / 2);
  const Value sel = send(list, "GetData");
  ASSERT_EQ(sel.as_array()->items.size(), 1u);
  EXPECT_EQ(sel.as_array()->items[0].as_int(), 2);
  auto selected = events_of(event::item_selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].mp1.as_int(), 2);
  raster::Surface s = pixels(list);
  EXPECT_EQ(s.at(60, 2 + h + h / 2), sys_px(raster::sys::highlight));
  EXPECT_EQ(s.at(60, 2 + h / 2), sys_px(raster::sys::window));
  keep_on_failure(s, "list");
  key(list, 65536 + 40);
  EXPECT_EQ(send(list, "GetData").as_array()->items[0].as_int(), 3);
  // The list box takes an array of positions and answers one too, unlike the combo box, whose
  // GetData answers the text.
  EXPECT_TRUE(send(list, "SetData", Value::array({Value::integer(4)})).as_log());
  EXPECT_EQ(send(list, "GetData").as_array()->items[0].as_int(), 4);
  // DelItem answers the number of items left. The selection stays with its item, not with its
  // position: "four" was selected at 4 and is at 3 once "one" is gone.
  EXPECT_EQ(send(list, "DelItem", 1).as_int(), 3);
  EXPECT_EQ(send(list, "GetItem", 1).as_str(), "two");
  EXPECT_EQ(send(list, "GetData").as_array()->items[0].as_int(), 3);  // "four" moved up
  EXPECT_FALSE(send(list, "SetData", 9).as_log());
  events();
  // Three rows are left, so this point is two pixels below the last of them. The queue was emptied
  // just before, to make the count of 0 mean this click.
  click(list, 20, 2 + 3 * h + 2);  // below the last item: nothing
  EXPECT_EQ(events_of(event::item_selected).size(), 0u);
}

TEST_F(ControlsTest, PushButtonPressesAndActivates) {
  Value button = part_of("CvpBasePushButton", 10, 10, 80, 24);
  EXPECT_EQ(slot(button, "DrawMode").as_int(), 0);
  EXPECT_TRUE(slot(button, "Draw").is_nil());
  EXPECT_FALSE(slot(button, "Default").as_log());
  EXPECT_TRUE(slot(button, "UseVisualStyle").as_log());
  EXPECT_EQ(slot(button, "ControlState").as_int(), 1);
  // Draw is both a variable, nil until a block is assigned, and a method; the base's method
  // answers nil as well.
  EXPECT_TRUE(send(button, "Draw", Value(), Value()).is_nil());
  send(button, "SetCaption", "OK");
  // The classic look paints in plain system colours, which can be compared pixel by pixel. This
  // surface also serves as the unthemed reference further down.
  slot(button, "UseVisualStyle") = Value::logical(false);
  raster::Surface up = pixels(button);
  EXPECT_EQ(up.at(0, 0), sys_px(raster::sys::btn_highlight));
  EXPECT_GT(count(up, sys_px(raster::sys::btn_text)), 10);
  const uint32_t h = hwnd(button);
  // The press and the release are sent as two messages, where click() would do both at once,
  // because the pressed state has to be seen in between. ControlState is 3 while held and 1 at
  // rest, and the raised corner turns from highlight to shadow. No activation is posted until the
  // release.
  windows::send_message({.hwnd = h, .msg = 0x0201, .lparam = at(40, 12)});
  EXPECT_EQ(slot(button, "ControlState").as_int(), 3);
  raster::Surface down = pixels(button);
  EXPECT_EQ(down.at(0, 0), sys_px(raster::sys::btn_shadow));
  keep_on_failure(down, "button-down");
  EXPECT_EQ(events_of(event::activate).size(), 0u);
  windows::send_message({.hwnd = h, .msg = 0x0202, .lparam = at(40, 12)});
  EXPECT_EQ(slot(button, "ControlState").as_int(), 1);
  const auto activated = events_of(event::activate);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_TRUE(activated[0].source.identical(button));
  // Pressed, then released over another part: the button has the capture, so
  // the release comes to it, outside; no activation.
  Value other = part_of("CvpBaseStatic", 200, 10, 80, 24);
  const auto inside = *windows::client_to_screen(h, {40, 12});
  const auto elsewhere = *windows::client_to_screen(hwnd(other), {10, 10});
  windows::pointer_input(windows::PointerKind::LeftDown, inside.x, inside.y);
  EXPECT_EQ(windows::capture_window(), h);
  // pointer_input answers the window that took the input: the button, though the pointer is over
  // the static. The release also ends the capture and puts ControlState back to 1.
  EXPECT_EQ(windows::pointer_input(windows::PointerKind::LeftUp, elsewhere.x, elsewhere.y), h);
  EXPECT_EQ(windows::capture_window(), 0u);
  EXPECT_EQ(slot(button, "ControlState").as_int(), 1);
  EXPECT_EQ(events_of(event::activate).size(), 0u);
  click(button, 5, 5);
  EXPECT_EQ(events_of(event::activate).size(), 1u);
  // Space and Enter click it; the default button has its frame.
  key(button, ' ');
  key(button, 13);
  EXPECT_EQ(events_of(event::activate).size(), 2u);
  slot(button, "Default") = Value::logical(true);
  // The variable is assigned directly, so the repaint has to be asked for before the pixels are
  // read. The same goes for UseVisualStyle and the profile below.
  send(button, "InvalidateRect");
  EXPECT_EQ(pixels(button).at(0, 0), sys_px(raster::sys::window_frame));
  // Themed while the theme is on and UseVisualStyle is .T.
  slot(button, "UseVisualStyle") = Value::logical(true);
  send(button, "InvalidateRect");
  raster::Surface themed = pixels(button);
  EXPECT_NE(themed.at(40, 4), up.at(40, 4));
  // A copy of the profile is changed and set again. With the theme off, UseVisualStyle alone has
  // no effect, and the default button shows its classic frame at the corner again. TearDown resets
  // the profile for the next case.
  windows::Profile p = windows::profile();
  p.theme_active = false;
  windows::set_profile(p);
  send(button, "InvalidateRect");
  EXPECT_EQ(pixels(button).at(0, 0), sys_px(raster::sys::window_frame));
  keep_on_failure(themed, "button-themed");
}

// A push button whose HandleEvent notes the owner-draw events it gets in Cargo.
Value noted_handle_event(Call& c) {
  // An owner-draw event is noted and answered here without reaching the base. Other events must be
  // passed on, or the button would lose its base behaviour for keys and the like.
  if (c.arg(1).as_int() == event::owner_draw) {
    Value cargo = slot(c.self(), "Cargo");
    // The local value and the slot share the new array, so the push below is seen through Cargo.
    if (!cargo.is_array()) slot(c.self(), "Cargo") = cargo = Value::array();
    cargo.as_array()->items.push_back(Value::array({c.arg(2), c.arg(3)}));
    return c.self();
  }
  return send_super(c.self(), "CvpBasePushButton", "HandleEvent", c.arg(1), c.arg(2), c.arg(3));
}
void define_owner_button(ClassBuilder& b) {
  b.inherit(call("CvpBasePushButton"));
  b.var("DrawMode");  // shadows the base's, as the library's subclass does
  b.method("HandleEvent", noted_handle_event);
}

TEST_F(ControlsTest, OwnerDrawSendsTheEventWithAMicroSpace) {
  forget_after({"OwnerButton"});
  Value button = send(send(class_function("OwnerButton", define_owner_button), "New", dialog_, Value(),
                           pair(10, 10), pair(80, 24)),
                      "Create");
  // The subclass's DrawMode does not switch owner drawing on; the base's own does.
  slot(button, "DrawMode") = Value::integer(2);
  paint();
  EXPECT_TRUE(slot(button, "Cargo").is_nil());
  // The block names the base class to reach its own DrawMode past the subclass's variable. The
  // check after it shows that the two are separate: the subclass still holds 2 while the base has
  // 1.
  eval_with(ev("{|o| o:CvpBasePushButton:DrawMode := 1}"), button);
  EXPECT_EQ(slot(button, "DrawMode").as_int(), 2);
  // The focus is set before the paint so that the state passed with the event carries its bit,
  // 0x10.
  set_app_focus(button);
  send(button, "InvalidateRect");
  paint();
  const Value cargo = slot(button, "Cargo");
  ASSERT_TRUE(cargo.is_array());
  // One paint sends one event; a second entry would mean that the phases were sent separately.
  ASSERT_EQ(cargo.as_array()->items.size(), 1u);
  const ArrayData* call_args = cargo.as_array()->items[0].as_array();
  EXPECT_TRUE(is_derived_from(call_args->items[0], Value::str("CvpMicroPS")));
  const ArrayData* info = call_args->items[1].as_array();
  ASSERT_EQ(info->items.size(), 4u);
  EXPECT_EQ(info->items[1].as_int(), 40);         // both phases in one pass
  EXPECT_EQ(info->items[2].as_int() & 0x10, 0x10);  // focused
  const ArrayData* rect = info->items[3].as_array();
  ASSERT_EQ(rect->items.size(), 4u);
  // The rectangle is inclusive: a button of 80 by 24 ends at pixel 79 and 23.
  EXPECT_EQ(rect->items[2].as_int(), 79);
  EXPECT_EQ(rect->items[3].as_int(), 23);
  // The noted events hold the micro space, so Cargo is cleared before the button goes.
  slot(button, "Cargo") = Value();
}

TEST_F(ControlsTest, CheckKindsToggleAndPostTheirState) {
  Value check = part_of("CvpBaseCheckBox", 10, 10, 100, 20);
  Value tri = part_of("CvpBase3State", 10, 40, 100, 20);
  Value r1 = part_of("CvpBaseRadioButton", 10, 70, 100, 20);
  Value r2 = part_of("CvpBaseRadioButton", 10, 100, 100, 20);
  EXPECT_FALSE(slot(check, "Selection").as_log());
  EXPECT_EQ(slot(tri, "Selection").as_int(), 0);
  click(check, 5, 10);
  EXPECT_TRUE(send(check, "GetData").as_log());
  auto sel = events_of(event::selected);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_TRUE(sel[0].mp1.as_log());
  raster::Surface s = pixels(check);
  EXPECT_EQ(s.at(10, 8), sys_px(raster::sys::window_text));  // the mark's top-right pixel
  keep_on_failure(s, "check");
  click(check, 5, 10);
  EXPECT_FALSE(send(check, "GetData").as_log());
  // Starting at 0, the clicks go through 1 and 2 and back to 0.
  for (int want : {1, 2, 0}) {
    click(tri, 5, 10);
    EXPECT_EQ(send(tri, "GetData").as_int(), want);
  }
  // Four events: one from the second click on the check box, whose first was taken out of the
  // queue above, and three from the three-state button.
  EXPECT_EQ(events_of(event::selected).size(), 4u);
  // Both radio buttons share the dialog, so selecting the second clears the first.
  click(r1, 5, 10);
  click(r2, 5, 10);
  EXPECT_FALSE(send(r1, "GetData").as_log());
  EXPECT_TRUE(send(r2, "GetData").as_log());
  click(r2, 5, 10);  // already selected: no change, no event
  // One event for each button selected by a click. The first button's clearing and the repeated
  // click on the second post none.
  EXPECT_EQ(events_of(event::selected).size(), 2u);
  // SetData on a radio button clears the others just as a click does.
  EXPECT_TRUE(send(r1, "SetData", true).as_log());
  EXPECT_FALSE(send(r2, "GetData").as_log());
  // The three-state button takes 0 to 2, so 3 is refused. The check box takes a logical value, so
  // even the number 1 is refused.
  EXPECT_FALSE(send(tri, "SetData", 3).as_log());
  EXPECT_FALSE(send(check, "SetData", 1).as_log());
  key(check, ' ');
  EXPECT_TRUE(send(check, "GetData").as_log());
}

// A menu bar whose OnMenuKey takes "e" as the second item's mnemonic.
Value second_on_e(Call& c) {
  // Answering 0 leaves the character untaken. For e, the item's position goes back through the
  // by-reference argument, and the returned 2 tells how to read it; that the two numbers are equal
  // here is a coincidence.
  if (c.arg(1).as_int() != 'e') return Value::integer(0);
  c.set(1, Value::integer(2));
  return Value::integer(2);
}
void define_mnemonic_bar(ClassBuilder& b) {
  b.inherit(call("CvpBaseMenubar"));
  b.method("OnMenuKey", second_on_e);
}

TEST_F(ControlsTest, MenuBarItemsClicksAndTheMenuCharacterRoad) {
  forget_after({"MnemonicBar"});
  Value bar = send(send(class_function("MnemonicBar", define_mnemonic_bar), "New", dialog_), "Create");
  const PartState* ds = part_state(dialog_);
  // The bar is created without a position or size and has to span the client area's full width by
  // itself.
  const raster::Rect client = windows::window_params(ds->client)->rect;
  EXPECT_EQ(windows::window_params(part_hwnd(bar))->rect,
            (raster::Rect{0, 0, client.width(), raster::kMenuBarHeight}));  // the top line
  Rc<Cell> log = cvn::make<Cell>(Value::str(""));
  // The block writes its item number into a cell the body also holds, so the choices can be read
  // back in order.
  Value note = make_block([](Call& c) {
    const auto cell = static_cast<Cell*>(c.captured()[0].as_ref());
    cell->value = Value::str(cell->value.as_str() + std::to_string(c.arg(1).as_int()));
    return Value();
  }, "{|n| note}", {ref_to(log)});
  // AddItem answers the position of the new item. The third element is nil here and 0 in the next
  // item, and both items can be chosen.
  EXPECT_EQ(send(bar, "AddItem", Value::array({Value::str("~File"), note, Value(), Value::integer(131072)})).as_int(), 1);
  send(bar, "AddItem", Value::array({Value::str("&Edit"), note, Value::integer(0), Value::integer(131072)}));
  EXPECT_EQ(send(bar, "NumItems").as_int(), 2);
  const Value item = send(bar, "GetItem", 2);
  ASSERT_EQ(item.as_array()->items.size(), 4u);
  EXPECT_EQ(item.as_array()->items[0].as_str(), "&Edit");
  EXPECT_TRUE(item.as_array()->items[1].is_block());
  EXPECT_EQ(item.as_array()->items[3].as_int(), 131072);
  EXPECT_TRUE(send(bar, "GetItem", 3).is_nil());
  // WM_MENUCHAR: OnMenuKey(@nKey) answering 2 names the item by position.
  EXPECT_EQ(windows::send_message({.hwnd = part_hwnd(bar), .msg = 0x0120, .wparam = 'e'}), (2 << 16) | 1);
  EXPECT_EQ(log->value.as_str(), "2");
  EXPECT_EQ(windows::send_message({.hwnd = part_hwnd(bar), .msg = 0x0120, .wparam = 'q'}), 0);
  const auto activated = events_of(event::activate);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].mp1.as_int(), 2);
  // A click on the first item chooses it; a disabled one is not chosen.
  click(bar, 4, 5);
  EXPECT_EQ(log->value.as_str(), "21");
  // The same click as before now leaves the log at "21", which shows that the disabled state stops
  // it and not the place clicked.
  send(bar, "DisableItem", 1);
  click(bar, 4, 5);
  EXPECT_EQ(log->value.as_str(), "21");
  EXPECT_FALSE(send(bar, "IsItemEnabled", 1).as_log());
  raster::Surface s = pixels(bar);
  EXPECT_EQ(s.at(1, 1), sys_px(4));  // the menu colour
  keep_on_failure(s, "menubar");
  // The base OnMenuKey takes nothing.
  Value plain = part_of("CvpBaseMenubar", 0, 0, 100, 19);
  send(plain, "AddItem", Value::array({Value::str("&Edit"), note}));
  // "&Edit" has a marked E, but the base bar does not match markers by itself; without an
  // OnMenuKey that takes the character the reply is 0.
  EXPECT_EQ(windows::send_message({.hwnd = part_hwnd(plain), .msg = 0x0120, .wparam = 'e'}), 0);
  events();
}

TEST_F(ControlsTest, PopupMenuRecordsPopUpAndChoosesByClick) {
  Rc<Cell> log = cvn::make<Cell>(Value::str(""));
  Value note = make_block([](Call& c) {
    const auto cell = static_cast<Cell*>(c.captured()[0].as_ref());
    // The third block argument should be the menu itself. The note adds m when it is and ? when
    // not, so "3m" proves both the item and the menu.
    const bool menu_given = is_derived_from(c.arg(3), Value::str("CvpBaseMenu"));
    cell->value = Value::str(cell->value.as_str() + std::to_string(c.arg(1).as_int()) + (menu_given ? "m" : "?"));
    return Value();
  }, "{|n, x, o| note}", {ref_to(log)});
  Value menu = send(send(call("CvpBaseMenu"), "New", dialog_), "Create");
  EXPECT_EQ(slot(menu, "title").as_str(), "");
  send(menu, "AddItem", Value::array({Value::str("&Copy"), note}));
  // A separator has no caption and no block, and 4 as its third element. It counts as an item, so
  // Paste is number 3.
  send(menu, "AddItem", Value::array({Value(), Value(), Value::integer(4), Value::integer(0)}));
  send(menu, "AddItem", Value::array({Value::str("&Paste"), note}));
  EXPECT_EQ(send(menu, "NumItems").as_int(), 3);
  EXPECT_TRUE(send(menu, "DisableItem", 3).as_log());
  // Three refusals that must not run a block: a disabled item, the separator and a position beyond
  // the last. The log stays empty until the click on Paste.
  EXPECT_FALSE(choose_menu_item(menu, 3));
  EXPECT_TRUE(send(menu, "EnableItem", 3).as_log());
  EXPECT_FALSE(choose_menu_item(menu, 2));  // the separator
  EXPECT_FALSE(choose_menu_item(menu, 4));
  EXPECT_EQ(log->value.as_str(), "");
  EXPECT_EQ(send(menu, "PopUp", dialog_, pair(20, 150), 2, 710).as_int(), 0);
  // popup_calls keeps the arguments of the PopUp call, so owner, position, default item and flags
  // can be compared as given.
  const Value calls = popup_calls(menu);
  ASSERT_EQ(calls.as_array()->items.size(), 1u);
  const ArrayData* first = calls.as_array()->items[0].as_array();
  EXPECT_TRUE(first->items[0].identical(dialog_));
  EXPECT_TRUE(same(first->items[1], 20, 150));
  EXPECT_EQ(first->items[2].as_int(), 2);
  EXPECT_EQ(first->items[3].as_int(), 710);
  ASSERT_TRUE(send(menu, "IsVisible").as_log());
  // Its top-left is the point {20, 150} of the dialog's client area (y from the bottom).
  const PartState* ds = part_state(dialog_);
  const raster::Rect client = windows::window_params(ds->client)->rect;
  const raster::Rect frame = windows::window_params(ds->hwnd)->rect;
  const raster::Rect popup = windows::window_params(part_hwnd(menu))->rect;
  EXPECT_EQ(popup.left, frame.left + client.left + 20);
  // The y from the bottom becomes a row from the top as height - 1 - y: in a client area 250 high,
  // 150 would be row 99. The client rectangle lies within the frame, so both origins are added to
  // reach the screen.
  EXPECT_EQ(popup.top, frame.top + client.top + client.height() - 1 - 150);
  raster::Surface s = pixels(menu);
  keep_on_failure(s, "popup");
  // A click on "Paste" chooses it and closes the menu.
  const raster::MenuItemLook looks[] = {{U"&Copy"}, {U"", false, false, true}, {U"&Paste"}};
  const raster::Rect paste = raster::popup_item_rect(s.bounds(), {looks, -1}, 2);
  click(menu, paste.left + 5, paste.top + 3);
  EXPECT_EQ(log->value.as_str(), "3m");
  EXPECT_FALSE(send(menu, "IsVisible").as_log());
  const auto activated = events_of(event::activate);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].mp1.as_int(), 3);
  // An item can be chosen while the menu is hidden, and its block still gets the menu.
  EXPECT_TRUE(choose_menu_item(menu, 1));
  EXPECT_EQ(log->value.as_str(), "3m1m");
  // A number is no owner for the menu, and the error has general code 2.
  send(menu, "PopUp", Value::integer(5), pair(0, 0));
  EXPECT_EQ(errors().last_gen(), 2);
  send(menu, "Destroy");
  EXPECT_EQ(send(menu, "Status").as_int(), 0);
  events();
}

// A tab page whose TabActivate counts its calls in Cargo and maximizes itself.
Value counted_tab_activate(Call& c) {
  // An unset Cargo reads as 0, so the first activation gives 1. Maximize does not send
  // TabActivate, so calling it here does not lead back into this method.
  slot(c.self(), "Cargo") = Value::integer(slot(c.self(), "Cargo").as_int() + 1);
  send(c.self(), "Maximize");
  return send_super(c.self(), "CvpBaseTabPage", "TabActivate");
}
void define_counted_tab(ClassBuilder& b) {
  b.inherit(call("CvpBaseTabPage"));
  b.method("TabActivate", counted_tab_activate);
}

TEST_F(ControlsTest, TabPagesActivateByTheirTabs) {
  forget_after({"CountedTab"});
  Value cls = class_function("CountedTab", define_counted_tab);
  std::vector<Value> pages;
  // Alpha, Beta and Gamma differ by at most two pixels in x and still form one group. Delta at 210
  // is a group of its own.
  for (const auto& [caption, x] : {std::pair{"Alpha", 10}, {"Beta", 12}, {"Gamma", 10}, {"Delta", 210}}) {
    Value p = send(cls, "New", dialog_, Value(), pair(x, 10), pair(180, 150));
    slot(p, "Caption") = Value::str(caption);
    pages.push_back(send(p, "Create"));
  }
  // Minimized pages show only their tabs, side by side; the page keeps its rectangle.
  const std::vector<std::u32string> caps = {U"Alpha", U"Beta", U"Gamma"};
  const raster::TabsLook look{caps, -1, false};
  const raster::Rect beta = raster::tab_rect({0, 0, 180, 150}, look, 1);
  auto window_of = [](const Value& p) { return windows::window_params(part_hwnd(p))->rect; };
  for (const Value& p : pages) EXPECT_TRUE(slot(p, "Minimized").as_log());
  EXPECT_EQ(window_of(pages[1]).width(), beta.width());
  EXPECT_EQ(window_of(pages[1]).height(), beta.height());
  // The distance between the two tabs is that of the computed row plus 2, since Beta's page itself
  // starts at 12 and Alpha's at 10.
  EXPECT_EQ(window_of(pages[1]).left - window_of(pages[0]).left, beta.left - raster::tab_rect({0, 0, 180, 150}, look, 0).left + 2);
  // CurrentSize answers the full page of 180 by 150 even while the window is as small as the tab.
  EXPECT_TRUE(same(send(pages[1], "CurrentSize"), 180, 150));
  send(pages[0], "TabActivate");
  EXPECT_FALSE(slot(pages[0], "Minimized").as_log());
  EXPECT_EQ(window_of(pages[0]).height(), 150);
  EXPECT_EQ(slot(pages[0], "Cargo").as_int(), 1);
  // A click on Beta's tab, drawn on Alpha (the page shown), activates Beta once.
  events();
  // Alpha's window is the one open, and it is the one clicked. The activation has to reach Beta,
  // whose count goes from unset to 1, and Alpha shrinks back to its tab.
  click(pages[0], beta.left + 5, beta.top + 5);
  EXPECT_EQ(slot(pages[1], "Cargo").as_int(), 1);
  EXPECT_FALSE(slot(pages[1], "Minimized").as_log());
  EXPECT_TRUE(slot(pages[0], "Minimized").as_log());
  EXPECT_EQ(window_of(pages[1]).height(), 150);
  EXPECT_LT(window_of(pages[0]).height(), 30);
  // Delta is not touched by activations in the other group.
  EXPECT_TRUE(slot(pages[3], "Minimized").as_log());  // another group
  const auto activated = events_of(event::tab_activated);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_TRUE(activated[0].source.identical(pages[1]));
  // A click on a minimized page's own window (its tab) activates it.
  click(pages[2], 5, 5);
  EXPECT_EQ(slot(pages[2], "Cargo").as_int(), 1);
  EXPECT_TRUE(slot(pages[1], "Minimized").as_log());
  // A call from code counts like a click: Beta's second activation. The click on its own tab after
  // it must leave the count at 2.
  send(pages[1], "TabActivate");
  EXPECT_EQ(slot(pages[1], "Cargo").as_int(), 2);
  // Its own tab again: nothing.
  click(pages[1], beta.left + 5, beta.top + 5);
  EXPECT_EQ(slot(pages[1], "Cargo").as_int(), 2);
  raster::Surface s = pixels(pages[1]);
  // The first row below the middle of the tab has the face colour, so no line separates the active
  // tab from its page.
  EXPECT_EQ(s.at((beta.left + beta.right) / 2, beta.bottom), sys_px(raster::sys::btn_face));  // open into the page
  keep_on_failure(s, "tabs");
  send(pages[1], "Minimize");
  send(pages[1], "Maximize");  // neither sends TabActivate
  EXPECT_EQ(slot(pages[1], "Cargo").as_int(), 2);
  for (const Value& p : pages) slot(p, "Cargo") = Value();
}

// A part on a page made while the page is minimized (only its tab) sits,
// once the page is shown, as far from the page's bottom as its position says.
TEST_F(ControlsTest, APartOfAMinimizedPageKeepsItsPlaceWhenThePageOpens) {
  Value page = part_of("CvpBaseTabPage", 10, 10, 200, 150, dialog_);
  ASSERT_TRUE(slot(page, "Minimized").as_log());
  Value field = part_of("CvpBaseSLE", 20, 30, 100, 24, page);
  send(page, "Maximize");
  // The page was only as high as its tab when the field was made, so the place has to be worked
  // out again from the full height. With y 30 and height 24 in a page of 150, the field runs from
  // row 96 to 120.
  const raster::Rect r = windows::window_params(part_hwnd(field))->rect;
  EXPECT_EQ(r, (raster::Rect{20, 150 - 30 - 24, 120, 150 - 30}));
}

TEST_F(ControlsTest, TreeViewShowsItemsAndSelectsByClick) {
  Value tree = part_of("CvpBaseTreeView", 10, 10, 200, 150);
  const Value root = send(tree, "RootItem");
  EXPECT_TRUE(is_derived_from(root, Value::str("CvpBaseTreeViewItem")));
  // AddItem takes a caption, for which it makes and answers a new item, or a finished item, which
  // it answers unchanged.
  Value a = send(root, "AddItem", "Animals");
  Value cat = send(a, "AddItem", "Cat");
  send(a, "AddItem", "Dog");
  Value plants = send(send(call("CvpBaseTreeViewItem"), "New"), "Create");
  send(plants, "SetCaption", "Plants");
  EXPECT_TRUE(send(root, "AddItem", plants).identical(plants));
  EXPECT_EQ(send(root, "ItemList").as_array()->items.size(), 2u);
  EXPECT_TRUE(send(cat, "GetParentItem").identical(a));
  EXPECT_TRUE(send(cat, "AddItem", a).is_nil());  // an item never goes below itself
  EXPECT_EQ(errors().last_gen(), 1);
  const int h = raster::tree_item_height();
  // Collapsed: Animals and Plants; the click on Plants selects it.
  click(tree, 60, 2 + h + h / 2);
  auto selected = events_of(event::item_selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_TRUE(selected[0].mp1.identical(plants));
  EXPECT_TRUE(send(tree, "GetData").identical(plants));
  // A click on Animals' box expands it: Cat comes second.
  click(tree, 2 + raster::kTreeIndent / 2, 2 + h / 2);
  EXPECT_TRUE(send(a, "IsExpanded").as_log());
  click(tree, 80, 2 + h + h / 2);
  EXPECT_TRUE(send(tree, "GetData").identical(cat));
  raster::Surface s = pixels(tree);
  // Cat is selected and drawn in the highlight's text colour, so both colours count as ink. The
  // scan starts at x 30, to the right of the first indent.
  int ink_rows = 0;
  for (int row = 0; row < 4; ++row) {
    bool ink = false;
    for (int x = 30; x < 150; ++x)
      for (int y = 2 + row * h; y < 2 + (row + 1) * h; ++y)
        ink |= s.at(x, y) == sys_px(raster::sys::window_text) || s.at(x, y) == sys_px(raster::sys::highlight_text);
    ink_rows += ink;
  }
  EXPECT_EQ(ink_rows, 4);  // Animals, Cat, Dog, Plants
  keep_on_failure(s, "tree");
  // Cat is the selected item, so deleting it must also clear the selection, or GetData would
  // answer an item no longer in the tree.
  EXPECT_TRUE(send(a, "DelItem", cat).as_log());
  EXPECT_TRUE(send(tree, "GetData").is_nil());
  // A deep chain of expanded items paints and goes without exhausting the stack.
  Value deepest = plants;
  for (int i = 0; i < 3000; ++i) {
    // The item is expanded before it has a child, and the state must hold once one is added. Thus
    // the whole chain is open when it is painted.
    send(deepest, "Expand", true);
    deepest = send(deepest, "AddItem", "x");
  }
  send(tree, "InvalidateRect");
  paint();
  send(tree, "Destroy");
  events();
}

TEST_F(ControlsTest, ScrollBarMovesByArrowsAndPages) {
  Value bar = part_of("CvpBaseScrollBar", 10, 10, 16, 120);
  // SetRange answers the range before the change, here the default 0 to 100. SetScrollBoxSize
  // likewise answers the old size, 0.
  EXPECT_TRUE(same(send(bar, "SetRange", pair(0, 50)), 0, 100));
  EXPECT_EQ(send(bar, "SetScrollBoxSize", 10).as_int(), 0);
  EXPECT_TRUE(send(bar, "SetData", 5).as_log());
  // The value goes from 5 to 6, then two clicks on the upper arrow bring it to 4. The click on the
  // track adds the scroll box size: 4 + 10 = 14.
  click(bar, 8, 120 - 4);  // the lower arrow
  EXPECT_EQ(send(bar, "GetData").as_int(), 6);
  click(bar, 8, 4);
  click(bar, 8, 4);
  EXPECT_EQ(send(bar, "GetData").as_int(), 4);
  click(bar, 8, 100);  // the track below the thumb: a page on
  EXPECT_EQ(send(bar, "GetData").as_int(), 14);
  const auto scrolls = events_of(event::scroll);
  ASSERT_EQ(scrolls.size(), 4u);
  // mp1 pairs the new position with the kind of move: 2 for the lower arrow, 1 for the upper one,
  // 4 for a page down.
  EXPECT_TRUE(same(scrolls[0].mp1, 6, 2));
  EXPECT_TRUE(same(scrolls[1].mp1, 5, 1));
  EXPECT_TRUE(same(scrolls[3].mp1, 14, 4));
  // A position beyond the range is brought to its end, 50. A reversed range is refused with
  // general code 1, and the answer is the range still in force.
  send(bar, "SetData", 999);
  EXPECT_EQ(send(bar, "GetData").as_int(), 50);
  EXPECT_TRUE(same(send(bar, "SetRange", pair(5, 1)), 0, 50));
  EXPECT_EQ(errors().last_gen(), 1);
  raster::Surface s = pixels(bar);
  EXPECT_EQ(s.at(15, 15), sys_px(raster::sys::dk_shadow));  // the upper arrow's raised edge
  keep_on_failure(s, "scrollbar");
}

TEST_F(ControlsTest, StaticPaintsItsKindAndRunsItsBlocks) {
  Value text = part_of("CvpBaseStatic", 10, 10, 100, 20);
  send(text, "SetCaption", "Label");
  raster::Surface s = pixels(text);
  EXPECT_GT(count(s, sys_px(raster::sys::window_text)), 10);
  keep_on_failure(s, "static-text");
  Value frame = part_of("CvpBaseStatic", 10, 40, 50, 30);
  // Type is a plain variable and the colour a method call; the repaint after both shows the frame
  // at the corner and the colour inside.
  slot(frame, "Type") = Value::integer(8);
  send(frame, "SetColorBG", 14);  // yellow
  send(frame, "InvalidateRect");
  s = pixels(frame);
  EXPECT_EQ(s.at(0, 0), sys_px(raster::sys::window_frame));
  EXPECT_EQ(s.at(20, 15), colour_pixel(14, 0));
  // Paint and LbDown blocks: the rectangle and the point (y from the bottom).
  Rc<Cell> got = cvn::make<Cell>(Value());
  // The block stores its argument in the shared cell. The rectangle's last two elements are the
  // full 50 and 30, not the last pixels 49 and 29 as an owner-draw rectangle would have them.
  slot(frame, "Paint") = make_block([](Call& c) {
    static_cast<Cell*>(c.captured()[0].as_ref())->value = c.arg(1);
    return Value();
  }, "{|a| note}", {ref_to(got)});
  send(frame, "InvalidateRect");
  paint();
  ASSERT_TRUE(got->value.is_array());
  EXPECT_EQ(got->value.as_array()->items[2].as_int(), 50);
  EXPECT_EQ(got->value.as_array()->items[3].as_int(), 30);
  slot(frame, "LbDown") = make_block([](Call& c) {
    static_cast<Cell*>(c.captured()[0].as_ref())->value = c.arg(1);
    return Value();
  }, "{|a| note}", {ref_to(got)});
  // Row 29 from the top is the last of 30 rows, so the block gets y 0.
  windows::send_message({.hwnd = hwnd(frame), .msg = 0x0201, .lparam = at(5, 29)});
  EXPECT_TRUE(same(got->value, 5, 0));
  // Negative colour numbers are system colours (-53 the face, -255 transparent:
  // the face too, translated); an unknown number is an argument error.
  EXPECT_EQ(send(frame, "SetColorBG", -53).as_int(), 14);
  EXPECT_EQ(pixels(frame).at(20, 15), sys_px(raster::sys::btn_face));
  EXPECT_EQ(send(frame, "SetColorBG", -255).as_int(), -53);
  send(frame, "SetColorBG", -7);  // -(COLOR_WINDOWFRAME + 1)
  EXPECT_EQ(pixels(frame).at(20, 15), sys_px(raster::sys::window_frame));
  const int before = static_cast<int>(errors().errors().size());
  // The unknown number answers the colour still in force, -7, and adds exactly one error. The list
  // is counted beforehand because earlier errors may be in it.
  EXPECT_EQ(send(frame, "SetColorBG", -999).as_int(), -7);
  EXPECT_EQ(static_cast<int>(errors().errors().size()), before + 1);
  EXPECT_EQ(errors().last_gen(), 2);
  // A style class while the theme is on: the themed background in the state ControlState.
  Value grip = part_of("CvpBaseStatic", 200, 10, 17, 17);
  slot(grip, "StyleClass") = Value::str("Status");
  send(grip, "InvalidateRect");
  raster::Surface themed = pixels(grip);
  EXPECT_NE(themed.at(8, 8), sys_px(raster::sys::btn_face));
  windows::Profile p = windows::profile();
  // The style class stays set; with app_themed off the same part falls back to the plain face.
  p.app_themed = false;
  windows::set_profile(p);
  send(grip, "InvalidateRect");
  EXPECT_EQ(pixels(grip).at(8, 8), sys_px(raster::sys::btn_face));
  // LockPS hands out a micro space until UnlockPS.
  const Value ps = send(grip, "LockPS");
  EXPECT_TRUE(is_derived_from(ps, Value::str("CvpMicroPS")));
  // A second LockPS gives the same object and is not counted: one UnlockPS releases it, and the
  // next has nothing left and answers false.
  EXPECT_TRUE(send(grip, "LockPS").identical(ps));
  EXPECT_TRUE(send(grip, "UnlockPS").as_log());
  EXPECT_FALSE(send(grip, "UnlockPS").as_log());
  // Both blocks hold the cell, so the slots are cleared to let go of them.
  slot(frame, "Paint") = Value();
  slot(frame, "LbDown") = Value();
}

TEST_F(ControlsTest, ImageKeepsAHandleAndItsSizes) {
  Value image = send(call("CvpBaseImage"), "New");
  EXPECT_FALSE(is_derived_from(image, Value::str("CvpWindow")));
  EXPECT_EQ(send(image, "Status").as_int(), 0);
  EXPECT_EQ(get(image, "Handle").as_int(), 0);
  send(image, "Create");
  EXPECT_EQ(send(image, "Status").as_int(), 1);
  // Handle is a second way to hImage: what is put through one is read through the other.
  put(image, "Handle", Value::integer(0x30005));
  EXPECT_EQ(slot(image, "hImage").as_int(), 0x30005);
  EXPECT_EQ(get(image, "Handle").as_int(), 0x30005);
  // The sizes are given values other than 0 first, so that the zeros afterwards are the work of
  // Destroy.
  for (const char* m : {"XSize", "YSize", "Planes", "Bits"}) slot(image, m) = Value::integer(32);
  send(image, "Destroy");
  EXPECT_EQ(send(image, "Status").as_int(), 0);
  for (const char* m : {"hImage", "XSize", "YSize", "Planes", "Bits"}) EXPECT_EQ(slot(image, m).as_int(), 0) << m;
  EXPECT_EQ(slot(image, "ImageType").as_int(), 0);
}

// Every kind on one dialog, painted and composed: a sheet for a person to look at.
TEST_F(ControlsTest, SheetOfEveryControlOnADialog) {
  // A second, larger dialog beside the fixture's own; it is passed as the parent below because
  // part_of would otherwise use dialog_.
  Value d = ev("CvpBaseDialog():New(NIL, NIL, {0, 0}, {520, 360}):Create()");
  Value bar = send(send(call("CvpBaseMenubar"), "New", d), "Create");
  send(bar, "AddItem", Value::array({Value::str("&File")}));
  send(bar, "AddItem", Value::array({Value::str("&Edit")}));
  Value sle = part_of("CvpBaseSLE", 10, 280, 150, 22, d);
  send(sle, "SetData", "Entry field");
  Value cue = part_of("CvpBaseSLE", 10, 250, 150, 22, d);
  send(cue, "SendOSMsg", Value(), 5377, 0, Value::str(std::string("S\0e\0a\0r\0c\0h\0\0\0", 14)));
  Value mle = part_of("CvpBaseMLE", 10, 160, 150, 80, d);
  send(mle, "SetData", "Several\r\nlines of\r\ntext");
  Value spin = part_of("CvpBaseSpinbutton", 10, 130, 80, 22, d);
  slot(spin, "PadWithZeros") = Value::logical(true);
  send(spin, "SetData", 42);
  Value combo = part_of("CvpBaseCombobox", 10, 10, 150, 110, d);
  send(combo, "AddItem", "First");
  send(combo, "AddItem", "Second");
  send(combo, "SetData", 2);
  Value list = part_of("CvpBaseListBox", 180, 200, 120, 100, d);
  for (const char* t : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"}) send(list, "AddItem", t);
  send(list, "SetData", 2);
  Value push = part_of("CvpBasePushButton", 180, 160, 70, 26, d);
  send(push, "SetCaption", "&Push");
  // One button without the visual style and one with the default, so the sheet shows both looks
  // side by side.
  slot(push, "UseVisualStyle") = Value::logical(false);
  Value themed = part_of("CvpBasePushButton", 255, 160, 80, 26, d);
  send(themed, "SetCaption", "Themed");
  Value check = part_of("CvpBaseCheckBox", 180, 130, 100, 20, d);
  send(check, "SetCaption", "Check");
  // The selected states are set so that the marks of the three check kinds are painted.
  send(check, "SetData", true);
  Value radio = part_of("CvpBaseRadioButton", 180, 105, 100, 20, d);
  send(radio, "SetCaption", "Radio");
  send(radio, "SetData", true);
  Value tri = part_of("CvpBase3State", 180, 80, 100, 20, d);
  send(tri, "SetCaption", "Three");
  send(tri, "SetData", 2);
  Value scroll = part_of("CvpBaseScrollBar", 310, 200, 16, 100, d);
  Value tree = part_of("CvpBaseTreeView", 340, 170, 160, 130, d);
  Value root = send(tree, "RootItem");
  Value n = send(root, "AddItem", "Node");
  send(n, "AddItem", "Leaf");
  send(n, "Expand", true);
  send(root, "AddItem", "Other");
  Value text = part_of("CvpBaseStatic", 180, 50, 150, 20, d);
  send(text, "SetCaption", "A static text");
  Value group = part_of("CvpBaseStatic", 340, 70, 160, 90, d);
  slot(group, "Type") = Value::integer(2);
  send(group, "SetCaption", "Group");
  Value tab = part_of("CvpBaseTabPage", 350, 80, 140, 60, d);
  send(tab, "SetCaption", "Tab");
  // A tab page is created minimized and would show nothing but its tab.
  send(tab, "Maximize");
  paint();
  // Puts the dialog and its parts into one picture. The checks below read the parts' own surfaces
  // instead.
  const auto sheet = windows::compose(part_hwnd(d));
  ASSERT_TRUE(sheet);
  // Each kind's window differs from the plain dialog face somewhere.
  for (const Value& part : {sle, mle, spin, combo, list, push, themed, check, radio, tri, scroll, tree, text, tab}) {
    const raster::Surface s = *windows::window_surface(part_hwnd(part));
    // A surface in which all pixels have the face colour would mean that the part painted nothing
    // of its own. The class name tells which one failed.
    EXPECT_LT(count(s, sys_px(raster::sys::btn_face)), static_cast<int>(s.pixels().size())) << class_name_of(part);
  }
  if (pictures_wanted()) write_picture(*sheet, "controls_dialog");
  events();
}

}  // namespace
}  // namespace cvn::gui
