// The control painters on small surfaces: exact pixels of faces, boxes and
// frames under a palette whose every system colour is distinct, structure
// (ink inside its part, the state that shows) and that no painter strays out
// of its rectangle. A sheet of every control and state is written as a PNG on
// a failure, and always into CVN_PICTURE_DIR when that is set.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/raster/controls.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"
#include "platform/windows/raster/vector.h"

namespace cvn::windows::raster {
namespace {

// Every system colour its own grey, so a pixel names the colour it came from.
SysColors distinct() {
  SysColors c{};
  // The grey level is 7 * i + 3, so index 0 gives 0x030303 and index 17 gives 0x7A7A7A. The steps
  // stay pure greys up to index 36 (level 255); a higher index would carry from one byte into the
  // next and could break the promise that every colour is distinct and grey.
  for (int i = 0; i < kSysColorCount; ++i) c[static_cast<size_t>(i)] = 0x010101u * static_cast<uint32_t>(7 * i + 3);
  return c;
}
// Built before kEdgeLegend below, which calls sc() in its own initialiser. Dynamic initialisation
// inside one source file runs in order of definition, so the palette has to stay above everything
// that reads it.
const SysColors kColors = distinct();
// Expected values go through pixel_of as well, so they compare directly with what Surface::at
// returns. The index is not checked here.
uint32_t sc(int index) { return pixel_of(kColors[static_cast<size_t>(index)]); }
// Palette indexes like the sys:: names, meant to be passed to sc() and not used as colours
// themselves.
constexpr int kGrayText = 17, kMenu = 4;
// Its channels differ from one another, so it can't equal a grey of kColors. A pixel that still
// holds it after painting was never written, which is what the '-' of the legend and the stray and
// hole counts rely on.
constexpr uint32_t kSentinel = 0x00FF00FF;

// The result of create is dereferenced without a test, so callers must pass sizes for which a
// surface can be made.
Surface make(int w, int h, uint32_t fill = kSentinel) { return *Surface::create(w, h, fill); }

// A slash is added only to the environment's directory; GoogleTest's TempDir already ends with a
// separator. Callers can append a bare file name to either.
std::string picture_dir() {
  const char* d = std::getenv("CVN_PICTURE_DIR");
  return d ? std::string(d) + "/" : ::testing::TempDir();
}

// Turns the pixels of r into one string per row, so a failed comparison prints as a readable
// drawing. r is half-open: right and bottom are not read. It must lie within the surface, as
// nothing is clipped here.
std::vector<std::string> picture(const Surface& s, const Rect& r, const std::vector<std::pair<uint32_t, char>>& legend) {
  std::vector<std::string> rows;
  for (int y = r.top; y < r.bottom; ++y) {
    std::string row;
    for (int x = r.left; x < r.right; ++x) {
      // A '?' stays for a colour that the legend lacks, so an unexpected colour fails the
      // comparison instead of passing unseen. The search doesn't stop at a match: were two entries
      // equal, the later one would win, which is why the legend needs distinct colours.
      char ch = '?';
      for (const auto& [p, c] : legend)
        if (s.at(x, y) == p) ch = c;
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

// Uses EXPECT and not ASSERT, so the test goes on after a mismatch and the picture still gets
// written. `name` is both the failure message and the file name, so it should be unique among the
// callers.
void expect_picture(const Surface& s, const Rect& r, const std::vector<std::pair<uint32_t, char>>& legend,
                    const std::vector<std::string>& want, const std::string& name) {
  const auto got = picture(s, r, legend);
  EXPECT_EQ(got, want) << name;
  if (got != want) write_png(s, picture_dir() + name + ".png");
}

// The smallest box holding every pixel of `p` inside r (empty when none).
Rect ink_of(const Surface& s, const Rect& r, uint32_t p) {
  // Starts inside out, with left at r.right and top at r.bottom, so the first matching pixel sets
  // all four sides through min and max. Right and bottom are exclusive, hence the x + 1 and y + 1:
  // a single pixel at (5, 2) gives {5, 2, 6, 3}.
  Rect box{r.right, r.bottom, r.left, r.top};
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (s.at(x, y) == p) {
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
  // Without a match the box is still inside out. It is replaced by a zero Rect so that callers get
  // zeros rather than reversed coordinates. A test that compares the sides should assert that the
  // box isn't empty first, or zeros could be taken for a position.
  return box.empty() ? Rect{} : box;
}
// Counts exact matches in the half-open rectangle; each comparison adds 0 or 1.
int count_of(const Surface& s, const Rect& r, uint32_t p) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.at(x, y) == p;
  return n;
}

// One letter for each colour used in edges and boxes. The strings in the tests are readable only
// because kColors gives each of these entries its own value, and '-' marks a pixel the painter
// left untouched.
const std::vector<std::pair<uint32_t, char>> kEdgeLegend = {
    {sc(sys::btn_face), '.'}, {sc(sys::btn_highlight), 'H'}, {sc(sys::light), 'L'}, {sc(sys::btn_shadow), 'S'},
    {sc(sys::dk_shadow), 'D'}, {sc(sys::window_frame), 'F'}, {sc(sys::window), 'w'},
    {sc(sys::window_text), '#'}, {kSentinel, '-'}};

TEST(ControlPainters, PushButtonFacesByState) {
  // In the plain case the light comes from the top left: highlight and light above, shadow and
  // dark shadow below. Pressing turns the edge round. The default button gives one pixel on every
  // side to the frame, and the third picture is the plain 6 by 4 button inside that frame. A
  // pressed default button has a flat shadow ring there instead of a sunken edge.
  const struct {
    ButtonLook look;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {"HHHHHHHD", "HLLLLLSD", "HL....SD", "HL....SD", "HSSSSSSD", "DDDDDDDD"}},
      {{.pressed = true}, {"SSSSSSSH", "SDDDDDLH", "SD....LH", "SD....LH", "SLLLLLLH", "HHHHHHHH"}},
      {{.is_default = true}, {"FFFFFFFF", "FHHHHHDF", "FHLLLSDF", "FHSSSSDF", "FDDDDDDF", "FFFFFFFF"}},
      {{.pressed = true, .is_default = true}, {"FFFFFFFF", "FSSSSSSF", "FS....SF", "FS....SF", "FSSSSSSF", "FFFFFFFF"}},
  };
  // Numbers the cases only to give each failure picture its own name, button-0 to button-3.
  int n = 0;
  for (const auto& c : cases) {
    Surface s = make(8, 6);
    paint_push_button(s, s.bounds(), c.look, kColors);
    expect_picture(s, s.bounds(), kEdgeLegend, c.want, "button-" + std::to_string(n++));
  }
}

TEST(ControlPainters, PushButtonCaptionFocusAndDisabledEmboss) {
  const Rect r{0, 0, 60, 24};
  Surface plain = make(60, 24);
  paint_push_button(plain, r, {.caption = U"OK"}, kColors);
  // The caption is the only thing drawn in btn_text, so this box measures the glyphs and not the
  // edge around them.
  const Rect ink = ink_of(plain, r, sc(sys::btn_text));
  ASSERT_FALSE(ink.empty());
  // Right is exclusive, so the middle of a 60 pixel face is exactly 30. The tolerance allows for
  // ink of odd width, and it is wider vertically because the ink of capitals needn't sit in the
  // middle of the text line.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 30, 1.5);  // centred
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 12, 3);

  Surface pressed = make(60, 24);
  paint_push_button(pressed, r, {.caption = U"OK", .pressed = true}, kColors);
  const Rect moved = ink_of(pressed, r, sc(sys::btn_text));
  // The pressed caption moves one pixel right and one down. The comparison is with the measured
  // position of the unpressed one, so it holds whatever the font's glyphs look like.
  EXPECT_EQ(moved.left, ink.left + 1);
  EXPECT_EQ(moved.top, ink.top + 1);

  // The focus rectangle lies 3 pixels in (4 for the default) and drawing the
  // focused button's focus again would restore the unfocused face.
  for (bool dflt : {false, true}) {
    Surface face = make(60, 24), focused = make(60, 24);
    paint_push_button(face, r, {.caption = U"OK", .is_default = dflt}, kColors);
    paint_push_button(focused, r, {.caption = U"OK", .focused = true, .is_default = dflt}, kColors);
    const int d = dflt ? 4 : 3;
    // The focus dots invert the pixels whose x + y is odd. On the top side, (d + 1, d) adds up to
    // 2d + 1 and so must change, while the corner (d, d) adds up to 2d and must not.
    EXPECT_NE(focused.at(d + 1, d), face.at(d + 1, d)) << dflt;
    EXPECT_EQ(focused.at(d, d), face.at(d, d)) << dflt;  // x + y even stays
    // Inverting the same dots twice cancels out. Since the whole surface is then compared, this
    // proves both that the rectangle lies exactly d pixels in on all four sides, for instance {3,
    // 3, 57, 21}, and that focus changes nothing else on the button.
    draw_focus_rect(focused, {d, d, 60 - d, 24 - d});
    EXPECT_EQ(focused, face) << dflt;
  }

  Surface disabled = make(60, 24);
  // Focus is asked for on purpose: the disabled state has to suppress it. The caption is embossed
  // from a highlight copy and a shadow copy, so no pixel of the normal text colour may remain.
  paint_push_button(disabled, r, {.caption = U"OK", .focused = true, .disabled = true}, kColors);
  EXPECT_EQ(count_of(disabled, r, sc(sys::btn_text)), 0);
  // The button's edge uses the same highlight and shadow colours as the embossed caption. Leaving
  // out four pixels on each side keeps the edge from widening the two ink boxes.
  const Rect inner{4, 4, 56, 20};
  const Rect hi = ink_of(disabled, inner, sc(sys::btn_highlight)), sh = ink_of(disabled, inner, sc(sys::btn_shadow));
  ASSERT_FALSE(sh.empty());
  EXPECT_EQ(hi.right, sh.right + 1);  // the highlight copy sits one pixel down-right
  EXPECT_EQ(hi.bottom, sh.bottom + 1);
  // At (4, 3) x + y is odd, so this is a pixel that a focus rectangle three pixels in would
  // invert. The caption doesn't reach it, which makes the enabled, unfocused button a valid
  // reference.
  EXPECT_EQ(disabled.at(4, 3), plain.at(4, 3));  // no focus rectangle on a disabled button
}

TEST(ControlPainters, CheckBoxBoxAndMark) {
  // The box is 13 pixels high and is centred in the 15 pixel row, so it starts at y = 1. That is
  // why the picture below is taken from {0, 1, 13, 14}.
  Surface s = make(40, 15);
  paint_check_button(s, s.bounds(), {.checked = 1}, kColors);
  expect_picture(s, {0, 1, 13, 14}, kEdgeLegend,
                 {"SSSSSSSSSSSSH", "SDDDDDDDDDDLH", "SDwwwwwwwwwLH", "SDwwwwwwwwwLH", "SDwwwwwwww#LH",
                  "SDwwwwwww##LH", "SDww#www###LH", "SDww##w###wLH", "SDww#####wwLH", "SDwww###wwwLH",
                  "SDwwww#wwwwLH", "SLLLLLLLLLLLH", "HHHHHHHHHHHHH"},
                 "check-box");
  // Off, 3-state mixed, pressed and disabled by what the box's middle shows.
  const struct {
    CheckLook look;
    // Both colours are read at fixed places of the picture above: (3, 4) is column 3 of its row 3,
    // and (10, 5) is column 10 of its row 4, where the mark begins at the right. In a case with no
    // mark, both places must show the same background.
    uint32_t middle, mark;
  } cases[] = {
      {{.checked = 0}, sc(sys::window), sc(sys::window)},
      {{.kind = CheckKind::ThreeState, .checked = 2}, sc(sys::btn_face), sc(sys::btn_shadow)},
      {{.kind = CheckKind::ThreeState, .checked = 1}, sc(sys::window), sc(sys::window_text)},
      {{.checked = 0, .pressed = true}, sc(sys::btn_face), sc(sys::btn_face)},
      {{.checked = 1, .disabled = true}, sc(sys::btn_face), sc(kGrayText)},
  };
  for (const auto& c : cases) {
    Surface t = make(40, 15);
    paint_check_button(t, t.bounds(), c.look, kColors);
    EXPECT_EQ(t.at(3, 4), c.middle);  // an interior pixel the mark leaves alone
    EXPECT_EQ(t.at(10, 5), c.mark);   // the mark's top-right pixel
  }
}

TEST(ControlPainters, RadioButtonRingsAndDot) {
  for (int checked : {0, 1}) {
    // Exactly as high as the radio circle, so the circle starts at y = 0 and the coordinates below
    // need no vertical offset.
    Surface s = make(30, 12);
    paint_check_button(s, s.bounds(), {.kind = CheckKind::Radio, .checked = checked}, kColors);
    const Rect box{0, 0, 12, 12};
    // There is no caption, so text colour can come only from the dot. The exact count catches a
    // dot of the wrong size as well as one drawn while unchecked.
    EXPECT_EQ(count_of(s, box, sc(sys::window_text)), checked ? 12 : 0);
    EXPECT_EQ(s.at(0, 0), sc(sys::btn_face));    // corners stay the face
    EXPECT_EQ(s.at(11, 11), sc(sys::btn_face));
    // The samples sit at the top and bottom of each ring. The top is dark and the bottom is light,
    // so the circle looks sunken like the square check box.
    EXPECT_EQ(s.at(5, 0), sc(sys::btn_shadow));  // outer ring: shadow above, highlight below
    EXPECT_EQ(s.at(6, 11), sc(sys::btn_highlight));
    EXPECT_EQ(s.at(5, 1), sc(sys::dk_shadow));   // inner ring
    EXPECT_EQ(s.at(6, 10), sc(sys::light));
    EXPECT_EQ(s.at(3, 3), sc(sys::window));
  }
}

TEST(ControlPainters, CheckCaptionAndFocus) {
  Surface s = make(60, 16);
  paint_check_button(s, s.bounds(), {.caption = U"&Go", .focused = true}, kColors);
  const Rect ink = ink_of(s, s.bounds(), sc(sys::btn_text));
  ASSERT_FALSE(ink.empty());
  // The caption begins at least four pixels after the box's column, so box and text can't touch.
  // The box has no btn_text pixels, so the ink measured here is the caption's alone.
  EXPECT_GE(ink.left, kCheckBoxSide + 4);
  // The focus rectangle's dots run around the caption: the face inverted.
  EXPECT_GT(count_of(s, s.bounds(), sc(sys::btn_face) ^ 0xFFFFFFu), 10);
}

TEST(ControlPainters, EditFieldCaretSelectionAndCueBanner) {
  // The assertion stops the test before `font` is dereferenced, so a missing font file gives a
  // message and not a crash.
  const auto font = Font::at(kControlFontPixels);
  ASSERT_TRUE(font) << "the fixed font is missing: " << kFontFile;
  // The font is fixed-pitch, so cell n begins at left + n * adv. The selection checks below work
  // out their expected columns from this.
  const int adv = font->advance(), left = 3;  // the sunken edge's two pixels and the margin
  const Rect r{0, 0, 80, 22};
  {  // the caret: a column of text colour one line high, after the first cell
    Surface s = make(80, 22);
    // With empty text, the caret is the only thing painted in window_text, so the ink box is the
    // caret itself. The unfocused field then must have no such pixel at all.
    paint_edit(s, r, {.text = U"", .caret = 0, .focused = true}, kColors);
    const Rect caret = ink_of(s, r, sc(sys::window_text));
    EXPECT_EQ(caret.left, left);
    EXPECT_EQ(caret.width(), 1);
    EXPECT_EQ(caret.height(), font->height());
    Surface t = make(80, 22);
    paint_edit(t, r, {.text = U"", .caret = 0, .focused = false}, kColors);
    EXPECT_EQ(count_of(t, r, sc(sys::window_text)), 0);
  }
  {  // a selection over cells 1 and 2 shows only while focused
    Surface s = make(80, 22);
    // The selection is given backwards, with begin 3 after end 1, and must be painted like 1 to 3.
    // It covers the cells from left + adv up to, but not including, left + 3 * adv.
    paint_edit(s, r, {.text = U"abcd", .caret = 3, .sel_begin = 3, .sel_end = 1, .focused = true}, kColors);
    const Rect sel = ink_of(s, r, sc(sys::highlight));
    EXPECT_EQ(sel.left, left + adv);
    EXPECT_EQ(sel.right, left + 3 * adv);
    // Looks only inside the highlighted box: the letters in it must change to the highlight text
    // colour, or they would be hard to read there.
    EXPECT_GT(count_of(s, sel, sc(sys::highlight_text)), 0);
    Surface t = make(80, 22);
    paint_edit(t, r, {.text = U"abcd", .caret = 3, .sel_begin = 3, .sel_end = 1}, kColors);
    EXPECT_EQ(count_of(t, r, sc(sys::highlight)), 0);
  }
  {  // the cue banner: grey, only while the text is empty and the field unfocused
    // The third case is the exception to the rule above: cue_when_focused keeps the cue in a
    // focused field as long as the text is empty. The last case shows that a single character
    // removes it.
    const struct {
      EditLook look;
      bool cue;
    } cases[] = {
        {{.text = U"", .cue_banner = U"Name"}, true},
        {{.text = U"", .cue_banner = U"Name", .focused = true}, false},
        {{.text = U"", .cue_banner = U"Name", .focused = true, .cue_when_focused = true}, true},
        {{.text = U"x", .cue_banner = U"Name"}, false},
    };
    for (const auto& c : cases) {
      Surface s = make(80, 22);
      paint_edit(s, r, c.look, kColors);
      EXPECT_EQ(count_of(s, r, sc(kGrayText)) > 0, c.cue);
    }
  }
  {  // a caret past the field's width scrolls the text
    Surface s = make(40, 22);
    // Ten characters with the caret after the last don't fit in the narrow field. Without
    // scrolling, the caret would be clipped away or drawn over the edge.
    paint_edit(s, {0, 0, 40, 22}, {.text = U"0123456789", .caret = 10, .focused = true}, kColors);
    const Rect caret = ink_of(s, {0, 0, 40, 22}, sc(sys::window_text));
    // The box here holds digits as well as the caret. Its right end must stay left of column 38,
    // where the two pixel edge begins, and past column 3, so that the text hasn't been scrolled
    // out of sight altogether.
    EXPECT_LT(caret.right, 38);
    EXPECT_GT(caret.right, 3);
  }
  {  // disabled and read-only fields sit on the face
    Surface s = make(80, 22);
    paint_edit(s, r, {.text = U"a", .read_only = true}, kColors);
    // Column 70 lies well to the right of the single letter, so it shows the field's background.
    // The same surface is used twice: the second paint must replace the grey completely with the
    // window colour.
    EXPECT_EQ(s.at(70, 11), sc(sys::btn_face));
    paint_edit(s, r, {.text = U"a"}, kColors);
    EXPECT_EQ(s.at(70, 11), sc(sys::window));
  }
}

TEST(ControlPainters, MultiLineEditBreaksLinesAndPlacesTheCaret) {
  const auto font = Font::at(kControlFontPixels);
  ASSERT_TRUE(font);
  Surface s = make(100, 60);
  const Rect r = s.bounds();
  // Offsets count the carriage return and the line feed separately: a 0, b 1, \r 2, \n 3, c 4, d
  // 5. Equal selection ends mean that nothing is selected.
  paint_multi_line_edit(s, r, {.text = U"ab\r\ncd", .caret = 5, .sel_begin = 5, .sel_end = 5, .focused = true},
                        kColors);
  // "cd" is on the second line; the caret (offset 5, after "c") there too.
  const Rect ink = ink_of(s, r, sc(sys::window_text));
  // The first line ends at 3 + height, so ink reaching below that proves that something was drawn
  // on the second line.
  EXPECT_GE(ink.bottom, 3 + font->height() + 1);
  Surface caret_only = make(100, 60);
  // The text is only a line break and leaves no glyphs, so the ink box is the caret alone. Offset
  // 2 is just after the break and must be the start of the second line, at the left margin.
  paint_multi_line_edit(caret_only, r, {.text = U"\r\n", .caret = 2, .sel_begin = 2, .sel_end = 2, .focused = true},
                        kColors);
  const Rect caret = ink_of(caret_only, r, sc(sys::window_text));
  EXPECT_EQ(caret.left, 3);
  EXPECT_EQ(caret.top, 3 + font->height());
  // first_line scrolls: the second line's ink moves to the first row.
  Surface scrolled = make(100, 60);
  // A line feed alone breaks the line too. The first line is empty, so any text ink has to come
  // from "cd", and its top lies in the first row only if the scrolling worked.
  paint_multi_line_edit(scrolled, r, {.text = U"\ncd", .first_line = 1}, kColors);
  EXPECT_LT(ink_of(scrolled, r, sc(sys::window_text)).top, 3 + font->height());
}

TEST(ControlPainters, ComboBoxHasItsDropButtonAtTheRight) {
  Surface s = make(100, 22);
  paint_combo_box(s, s.bounds(), {.edit = {.text = U"abc"}}, kColors);
  const Rect b = combo_button_rect(s.bounds());
  // The button stands inside the two pixel edge: it ends at 100 - 2 = 98, is 16 wide and so starts
  // at 82, and runs from 2 to 22 - 2 = 20.
  EXPECT_EQ(b, (Rect{82, 2, 98, 20}));
  // The raised drop button has `light` on its outside, unlike the push button, whose outermost
  // colour is the highlight.
  EXPECT_EQ(s.at(b.left, b.top), sc(sys::light));  // the raised button's outer ring
  EXPECT_EQ(s.at(b.right - 1, b.bottom - 1), sc(sys::dk_shadow));
  EXPECT_FALSE(ink_of(s, b, sc(sys::btn_text)).empty());  // the arrow
  // The field's text is painted in window_text, so btn_text left of the button would mean that the
  // arrow had strayed.
  EXPECT_TRUE(ink_of(s, {0, 0, b.left, 22}, sc(sys::btn_text)).empty());
  Surface pressed = make(100, 22);
  paint_combo_box(pressed, pressed.bounds(), {.edit = {.text = U"abc"}, .button_pressed = true}, kColors);
  // When pressed, the button gets a flat shadow border instead of a sunken edge, and its arrow
  // moves one pixel, as a push button's caption does.
  EXPECT_EQ(pressed.at(b.right - 1, b.bottom - 1), sc(sys::btn_shadow));
  EXPECT_EQ(ink_of(pressed, b, sc(sys::btn_text)).left, ink_of(s, b, sc(sys::btn_text)).left + 1);
}

TEST(ControlPainters, ListBoxItemsSelectionAndScrollBar) {
  const std::vector<std::u32string> items = {U"one", U"two", U"three", U"four", U"five"};
  const int h = list_item_height();
  const std::vector<int> sel = {1};
  const ListLook look{.items = items, .selected = sel, .caret = 1, .focused = true};
  // Exactly two rows plus the two pixel edge at the top and bottom. Five items then can't fit,
  // which brings up the scroll bar.
  Surface s = make(80, 2 * h + 4);
  paint_list_box(s, s.bounds(), look, kColors);
  // The second row ends at column 62, as the edge takes two and the scroll bar 16 of the 80
  // pixels.
  const Rect second{2, 2 + h, 62, 2 + 2 * h};
  // Focus inverts every other pixel along the row's border, so on a selected row the dots have the
  // inverse of the highlight colour. No other part uses that value.
  EXPECT_GT(count_of(s, second, sc(sys::highlight) ^ 0xFFFFFFu), 20);  // the caret item's focus dots
  EXPECT_EQ(s.at(10, 2 + h + 1), sc(sys::highlight));
  EXPECT_EQ(s.at(10, 3), sc(sys::window));
  EXPECT_EQ(s.at(64, 6), sc(sys::btn_face));  // the scroll bar: five items do not fit two rows
  EXPECT_EQ(list_item_at(s.bounds(), look, 2), 0);
  EXPECT_EQ(list_item_at(s.bounds(), look, 2 + h), 1);
  // y = 1 is still on the edge above the first row, so it hits no item. The rows begin at y = 2.
  EXPECT_EQ(list_item_at(s.bounds(), look, 1), -1);
  const ListLook scrolled{.items = items, .top_index = 3};
  // The hit test adds the first visible item to the row: row 1 with top_index 3 is item 4.
  EXPECT_EQ(list_item_at(s.bounds(), scrolled, 2 + h), 4);
  // Six rows for five items leave one empty. This removes the scroll bar and also gives the hit
  // test a place below the last item.
  Surface big = make(80, 6 * h + 4);
  paint_list_box(big, big.bounds(), look, kColors);
  EXPECT_EQ(big.at(70, 3 + h), sc(sys::highlight));  // all fit: no bar, the row runs on
  // y = 2 + 5 * h is the first pixel after item 4. It is inside the box but on no item, so the
  // answer is -1 and not the nearest item.
  EXPECT_EQ(list_item_at(big.bounds(), look, 2 + 5 * h), -1);  // below the last item
}

TEST(ControlPainters, ScrollBarPartsFollowRangePageAndPosition) {
  const Rect r{0, 0, 16, 100};
  // The arrows take 16 pixels each and leave a track of 68. Without a page the thumb is 16 long
  // and travels 52, so pos 50 of 0 to 100 starts at 16 + 26 = 42. With a page of 50 it is 68 * 50
  // / 101 = 33 long, since the range holds 101 positions. A page of 10 would give only 6, but the
  // thumb stays 8 long; its last position is 100 - 10 + 1 = 91, and higher ones are clamped to it.
  const struct {
    ScrollLook look;
    Rect thumb;
  } cases[] = {
      {{.pos = 0}, {0, 16, 16, 32}},
      {{.pos = 100}, {0, 68, 16, 84}},
      {{.pos = 50}, {0, 42, 16, 58}},
      {{.pos = -5}, {0, 16, 16, 32}},  // clamped
      {{.page = 10, .pos = 91}, {0, 76, 16, 84}},
      {{.page = 10, .pos = 500}, {0, 76, 16, 84}},
      {{.page = 50, .pos = 0}, {0, 16, 16, 49}},
      {{.page = 101}, {}},               // the page holds the whole range
      {{.disabled = true}, {}},
      {{.min = 5, .max = 4}, {}},        // an empty range
  };
  for (const auto& c : cases) {
    const ScrollParts p = scroll_bar_parts(r, c.look);
    // The arrows and the track must be the same in every case, also when there is no thumb.
    EXPECT_EQ(p.first, (Rect{0, 0, 16, 16}));
    EXPECT_EQ(p.second, (Rect{0, 84, 16, 100}));
    EXPECT_EQ(p.track, (Rect{0, 16, 16, 84}));
    EXPECT_EQ(p.thumb, c.thumb) << c.look.pos << " " << c.look.page;
  }
  // Two arrows of 16 would need 32 pixels and only 20 exist, so each gets 10. Nothing is left over
  // for a track, and so there can't be a thumb either.
  const ScrollParts h = scroll_bar_parts({0, 0, 20, 16}, {.vertical = false});
  EXPECT_EQ(h.first, (Rect{0, 0, 10, 16}));  // too short: the arrows share the length
  EXPECT_EQ(h.second, (Rect{10, 0, 20, 16}));
  EXPECT_TRUE(h.track.empty());
  EXPECT_TRUE(h.thumb.empty());

  Surface s = make(16, 100);
  // The value 2 presses the second arrow: below, only that one is flat, while the first arrow and
  // the thumb keep their raised corners.
  paint_scroll_bar(s, r, {.pos = 0, .pressed = 2}, kColors);
  // Row 40 lies below the thumb, which ends at 32, so the bare track shows. Its two colours
  // alternate from pixel to pixel, so neighbours must differ.
  EXPECT_EQ(s.at(1, 40), sc(sys::btn_highlight));  // the track's dither
  EXPECT_EQ(s.at(2, 40), sc(sys::btn_face));
  EXPECT_EQ(s.at(15, 31), sc(sys::dk_shadow));     // the raised thumb
  EXPECT_EQ(s.at(15, 99), sc(sys::btn_shadow));    // the pressed second arrow is flat
  EXPECT_EQ(s.at(15, 15), sc(sys::dk_shadow));
}

TEST(ControlPainters, StaticKinds) {
  // Neither value is a grey, so they can't be mistaken for a palette colour. They are compared
  // with the surface unchanged, as the look carries finished pixel values and not palette indexes.
  const uint32_t bg = 0x123456, fg = 0x654321;
  const struct {
    StaticKind kind;
    // Corner and middle together tell the kinds apart: a frame changes only the corner, a filled
    // rectangle both. The etched line crosses the middle and leaves the corner alone, and the
    // group box begins its frame further down, so the corner above it stays background.
    uint32_t corner, middle;
  } cases[] = {
      {StaticKind::BlackFrame, sc(sys::window_frame), bg}, {StaticKind::GrayFrame, sc(sys::btn_shadow), bg},
      {StaticKind::WhiteFrame, sc(sys::btn_highlight), bg}, {StaticKind::EtchedFrame, sc(sys::btn_shadow), bg},
      {StaticKind::BlackRect, sc(sys::window_frame), sc(sys::window_frame)},
      {StaticKind::GrayRect, sc(sys::btn_shadow), sc(sys::btn_shadow)},
      {StaticKind::WhiteRect, sc(sys::btn_highlight), sc(sys::btn_highlight)},
      {StaticKind::RaisedBox, sc(sys::light), bg}, {StaticKind::SunkenBox, sc(sys::btn_shadow), bg},
      {StaticKind::EtchedLine, bg, sc(sys::btn_highlight)}, {StaticKind::GroupBox, bg, bg},
  };
  for (const auto& c : cases) {
    Surface s = make(10, 8);
    paint_static(s, s.bounds(), {.kind = c.kind, .background = bg}, kColors);
    EXPECT_EQ(s.at(0, 0), c.corner);
    EXPECT_EQ(s.at(5, 4), c.middle);
  }
  Surface etched = make(10, 8);
  paint_static(etched, etched.bounds(), {.kind = StaticKind::EtchedFrame, .background = bg}, kColors);
  // An etched frame is a sunken ring around a raised one. The pixel at (1, 1) is the raised ring's
  // top left, and (9, 7) is the light bottom right corner of the sunken ring.
  EXPECT_EQ(etched.at(1, 1), sc(sys::btn_highlight));  // the inner raised ring
  EXPECT_EQ(etched.at(9, 7), sc(sys::btn_highlight));

  Surface line = make(10, 8);
  paint_static(line, line.bounds(), {.kind = StaticKind::EtchedLine, .background = bg}, kColors);
  // The line is two pixels thick and centred in 8 rows: shadow in row 3 and highlight in row 4.
  EXPECT_EQ(line.at(3, 3), sc(sys::btn_shadow));
  EXPECT_EQ(line.at(3, 4), sc(sys::btn_highlight));
  // A group box: the etched frame from half a line down, the caption over its top line.
  Surface group = make(80, 40);
  paint_static(group, group.bounds(), {.kind = StaticKind::GroupBox, .text = U"Gr", .background = bg, .foreground = fg},
               kColors);
  // The frame's top line runs through the middle of the caption's line, so half a text line is its
  // y.
  const int half = list_item_height() / 2;
  EXPECT_EQ(group.at(0, half), sc(sys::btn_shadow));
  EXPECT_EQ(group.at(70, half), sc(sys::btn_shadow));
  // Column 7 is just left of where the caption may begin, so the gap in the line includes some
  // room beside the letters. Column 70, far past the short caption, still has the line.
  EXPECT_EQ(group.at(7, half), bg);  // beside the caption the line gives way
  const Rect caption = ink_of(group, group.bounds(), fg);
  ASSERT_FALSE(caption.empty());
  EXPECT_GE(caption.left, 8);
  // The ink has to start at or above the frame's line; otherwise the caption would hang below it
  // instead of interrupting it.
  EXPECT_LE(caption.top, half);

  Surface text = make(80, 20);
  // No kind is given, so this is the default, plain text. The two characters are much narrower
  // than the 80 pixels, which makes a left or centred position easy to tell from a right one.
  paint_static(text, text.bounds(), {.text = U"Hi", .align = Align::Right, .background = bg, .foreground = fg},
               kColors);
  const Rect ink = ink_of(text, text.bounds(), fg);
  ASSERT_FALSE(ink.empty());
  EXPECT_GT(ink.left, 55);  // right aligned
  EXPECT_LT(ink.top, 6);    // from the top, not centred
}

TEST(ControlPainters, TabsRaiseTheSelectedOneIntoThePage) {
  const std::vector<std::u32string> caps = {U"One", U"Two", U"Three"};
  const TabsLook look{.captions = caps, .selected = 1};
  Surface s = make(200, 80);
  paint_tabs(s, s.bounds(), look, kColors);
  const Rect t0 = tab_rect(s.bounds(), look, 0), t1 = tab_rect(s.bounds(), look, 1);
  EXPECT_EQ(t1.top, 0);
  EXPECT_EQ(t0.top, 2);
  // The selected tab stands two pixels higher than the others and also overlaps its left neighbour
  // by two, so it has to be drawn over that neighbour's edge.
  EXPECT_EQ(t1.left, t0.right - 2);  // the selected tab reaches over its neighbours
  // Index 3 is one past the last of three captions, and the answer is an empty rectangle instead
  // of a position.
  EXPECT_TRUE(tab_rect(s.bounds(), look, 3).empty());
  // Every tab ends where the page begins, so the bottom of an unselected tab gives the row of the
  // page's top line. That line must be there under tab 0 and missing under tab 1, which joins the
  // selected tab to its page.
  const int page_top = t0.bottom;
  EXPECT_EQ(s.at((t0.left + t0.right) / 2, page_top), sc(sys::btn_highlight));  // the page's top line
  EXPECT_EQ(s.at((t1.left + t1.right) / 2, page_top), sc(sys::btn_face));       // open under the selected tab
  EXPECT_EQ(s.at(t1.left, 5), sc(sys::btn_highlight));
  EXPECT_FALSE(ink_of(s, t1, sc(sys::btn_text)).empty());
}

TEST(ControlPainters, MenusBarAndPopup) {
  // After the caption come three flags: disabled, checked and separator. So the second entry is a
  // separator, "E&xit" is disabled and "&Tick" is checked.
  const std::vector<MenuItemLook> items = {
      {U"&File"}, {U"", false, false, true}, {U"E&xit", true}, {U"&Tick", false, true}};
  const MenuLook look{.items = items, .highlighted = 0};
  const Point size = popup_menu_size(look);
  // The surface has exactly the size that popup_menu_size reports, so the painter and the item
  // rectangles are tested with the same measurements a caller would use.
  Surface s = make(size.x, size.y);
  paint_popup_menu(s, s.bounds(), look, kColors);
  const Rect first = popup_item_rect(s.bounds(), look, 0), sep = popup_item_rect(s.bounds(), look, 1);
  EXPECT_EQ(first.top, 3);
  EXPECT_EQ(sep.height(), 9);
  EXPECT_EQ(s.at(first.left + 1, first.top + 1), sc(sys::highlight));
  EXPECT_FALSE(ink_of(s, first, sc(sys::highlight_text)).empty());
  // For a height of 9 this is sep.top + 3: the groove's shadow is in that row and its highlight in
  // the next one.
  const int line = sep.top + sep.height() / 2 - 1;
  EXPECT_EQ(s.at(sep.left + 5, line), sc(sys::btn_shadow));
  EXPECT_EQ(s.at(sep.left + 5, line + 1), sc(sys::btn_highlight));
  const Rect exit = popup_item_rect(s.bounds(), look, 2), tick = popup_item_rect(s.bounds(), look, 3);
  // The disabled item must not be the highlighted one here, since the highlight would bring in
  // other text colours. Only the embossing's shadow may mark it.
  EXPECT_TRUE(ink_of(s, exit, sc(7)).empty());  // disabled: embossed, no menu text
  EXPECT_FALSE(ink_of(s, exit, sc(sys::btn_shadow)).empty());
  // The leftmost ink in the row has to lie in the first 17 pixels, the column kept for check
  // marks. A caption without a mark starts further right, so this fails if the mark is missing.
  EXPECT_LT(ink_of(s, tick, sc(7)).left, tick.left + 17);  // the check mark before the text
  EXPECT_EQ(s.at(0, 0), sc(sys::light));

  Surface bar = make(200, kMenuBarHeight);
  // Item 2 is the disabled "E&xit". Being disabled doesn't stop it from getting the highlight
  // background in the bar.
  const MenuLook bar_look{.items = items, .highlighted = 2};
  paint_menu_bar(bar, bar.bounds(), bar_look, kColors);
  const Rect b0 = menu_bar_item_rect(bar.bounds(), bar_look, 0), b2 = menu_bar_item_rect(bar.bounds(), bar_look, 2);
  EXPECT_EQ(b0.left, 0);
  EXPECT_EQ(bar.at(b0.left + 1, 1), sc(kMenu));
  EXPECT_EQ(bar.at(b2.left + 1, 1), sc(sys::highlight));
  EXPECT_FALSE(ink_of(bar, b0, sc(7)).empty());
}

TEST(ControlPainters, TreeViewIndentsLinesAndButtons) {
  // The fields after the caption are the depth, whether the item has children, whether it is
  // expanded and whether it is the last of its siblings. The list is flat and in display order;
  // the lines between the rows follow from the depths and the last-sibling flags.
  const std::vector<TreeItemLook> items = {
      {U"Root", 0, true, true, false}, {U"Child", 1, false, false, false}, {U"Last", 1, true, false, true},
      {U"Next", 0, false, false, true}};
  const TreeLook look{.items = items, .selected = 1, .focused = true};
  Surface s = make(160, 4 * tree_item_height() + 4);
  paint_tree_view(s, s.bounds(), look, kColors);
  const int h = tree_item_height();
  auto row = [&](int i) { return Rect{2, 2 + i * h, 158, 2 + (i + 1) * h}; };
  const int root_x = ink_of(s, row(0), sc(sys::window_text)).left;
  // The search starts two indents in, to the right of the column with this row's "+", so it finds
  // the caption. The root row is searched whole, and there the sign in the box counts too, so the
  // difference below is only a lower limit.
  const int last_x = ink_of(s, {2 + 2 * kTreeIndent, 2 + 2 * h, 158, 2 + 3 * h}, sc(sys::window_text)).left;
  EXPECT_GE(last_x - root_x, kTreeIndent - 1);
  // Root is expanded: its box shows "-" (no vertical stroke); Last is collapsed: "+".
  const int cx0 = 2 + kTreeIndent / 2, cx1 = 2 + kTreeIndent + kTreeIndent / 2;
  const int cy0 = 2 + h / 2, cy2 = 2 + 2 * h + h / 2;
  // The centre pixel belongs to the horizontal stroke that both signs have. Only the pixel two
  // above it tells "+" from "-".
  EXPECT_EQ(s.at(cx0, cy0), sc(sys::window_text));
  EXPECT_NE(s.at(cx0, cy0 - 2), sc(sys::window_text));
  EXPECT_EQ(s.at(cx1, cy2 - 2), sc(sys::window_text));
  EXPECT_EQ(s.at(cx0 - 4, cy0 - 4), sc(sys::btn_shadow));  // the box frame
  // The selected item is highlighted; the dotted line of the root's level runs
  // through the child rows (Root's sibling Next comes after).
  EXPECT_FALSE(ink_of(s, row(1), sc(sys::highlight)).empty());
  // A strip one pixel wide over the two child rows, 2 * h high. The line is dotted, so about every
  // second pixel counts, which is about h; the - 2 leaves room for where the dots start. A line
  // that stopped after the first child row would give only half as many.
  EXPECT_GT(count_of(s, {cx0, 2 + h, cx0 + 1, 2 + 3 * h}, sc(sys::btn_shadow)), h - 2);
  // Nothing runs below the last root item's centre.
  EXPECT_EQ(count_of(s, {cx0, 2 + 3 * h + h / 2 + 1, cx0 + 1, 2 + 4 * h}, sc(sys::btn_shadow)), 0);
}

TEST(ControlPainters, ThemedBackgroundsDifferFromClassicAndByState) {
  // The themed painters take no palette, so they are compared with the default colours and not
  // with the grey ones of the other tests.
  const SysColors& classic = default_sys_colors();
  const uint32_t face = pixel_of(classic[sys::btn_face]);
  std::vector<std::vector<uint32_t>> looks;
  for (int state = 1; state <= 5; ++state) {
    Surface s = make(40, 20);
    paint_themed_background(s, s.bounds(), "Button", 1, state);
    EXPECT_NE(s.at(20, 10), face) << state;
    EXPECT_NE(s.at(20, 0), pixel_of(classic[sys::btn_highlight])) << state;
    // A corner that is rounded shows something other than the edge beside it, so the first two
    // pixels of the top row have to differ.
    EXPECT_EQ(s.at(0, 0) == s.at(1, 0), false) << state;  // rounded corner
    looks.push_back(s.pixels());
    Surface again = make(40, 20);
    // Both the spelling of the class and the part are changed: part 0 must give the same pixels as
    // part 1. Painting a new surface also shows that nothing is carried over from the first call.
    paint_themed_background(again, again.bounds(), "BUTTON", 0, state);
    EXPECT_EQ(again.pixels(), s.pixels()) << "deterministic, class matched without case";
  }
  // Each pair of states is compared once, so two states that look alike are reported with both
  // indexes (state minus one).
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;

  Surface status = make(40, 20), grip = make(40, 20), other = make(40, 20);
  paint_themed_background(status, status.bounds(), "Status", 1, 1);
  paint_themed_background(grip, grip.bounds(), "Status", 3, 1);
  paint_themed_background(other, other.bounds(), "Nothing", 1, 1);
  EXPECT_NE(status.at(20, 10), face);
  // looks[0] is the button in state 1, the same part and state as the status bar here, so only the
  // class can make the difference.
  EXPECT_NE(status.pixels(), looks[0]);
  EXPECT_NE(status.pixels(), grip.pixels());
  EXPECT_EQ(status.at(2, 10), grip.at(2, 10));  // the gripper only marks its corner
  // A class name that isn't known must not end up with the look of the status bar.
  EXPECT_NE(other.pixels(), status.pixels());

  Surface themed = make(60, 24), plain = make(60, 24);
  paint_themed_push_button(themed, themed.bounds(), {.caption = U"OK"}, false);
  paint_push_button(plain, plain.bounds(), {.caption = U"OK"}, classic);
  EXPECT_NE(themed.at(10, 12), plain.at(10, 12));
  // Black is searched for three pixels inside, so a dark border can't pass for the caption.
  EXPECT_FALSE(ink_of(themed, {3, 3, 57, 21}, 0).empty());  // black caption
  Surface hot = make(60, 24);
  // The last argument is the hot state. The look is otherwise the same, so any change in the
  // pixels comes from it.
  paint_themed_push_button(hot, hot.bounds(), {.caption = U"OK"}, true);
  EXPECT_NE(hot.pixels(), themed.pixels());
}

// Every painter covers its rectangle and leaves everything outside it alone.
using Painter = std::function<void(Surface&, const Rect&)>;

std::vector<std::pair<std::string, Painter>> every_painter() {
  // Static because the returned functions use these lists after every_painter has returned. For
  // the same reason the palette is captured by value.
  static const std::vector<std::u32string> items = {U"Alpha", U"Beta", U"Gamma", U"Delta", U"Epsilon", U"Zeta"};
  static const std::vector<int> sel = {2};
  static const std::vector<MenuItemLook> menu = {{U"&File"}, {U"&Edit"}, {U"", false, false, true}, {U"E&xit", true}};
  static const std::vector<TreeItemLook> tree = {
      {U"Root", 0, true, true, false}, {U"Child", 1, false, false, false}, {U"Last", 1, true, false, true},
      {U"Next", 0, false, false, true}};
  const SysColors& c = default_sys_colors();
  return {
      {"button", [c](Surface& s, const Rect& r) { paint_push_button(s, r, {.caption = U"&Save"}, c); }},
      {"button default focused", [c](Surface& s, const Rect& r) {
         paint_push_button(s, r, {.caption = U"OK", .focused = true, .is_default = true}, c); }},
      {"button pressed", [c](Surface& s, const Rect& r) { paint_push_button(s, r, {.caption = U"OK", .pressed = true}, c); }},
      {"button disabled", [c](Surface& s, const Rect& r) { paint_push_button(s, r, {.caption = U"OK", .disabled = true}, c); }},
      {"check", [c](Surface& s, const Rect& r) { paint_check_button(s, r, {.caption = U"&Check", .checked = 1, .focused = true}, c); }},
      {"radio", [c](Surface& s, const Rect& r) { paint_check_button(s, r, {.kind = CheckKind::Radio, .caption = U"Radio", .checked = 1}, c); }},
      {"3-state", [c](Surface& s, const Rect& r) { paint_check_button(s, r, {.kind = CheckKind::ThreeState, .caption = U"Mixed", .checked = 2}, c); }},
      {"check disabled", [c](Surface& s, const Rect& r) { paint_check_button(s, r, {.caption = U"Off", .disabled = true}, c); }},
      {"edit", [c](Surface& s, const Rect& r) {
         paint_edit(s, r, {.text = U"Hello world", .caret = 5, .sel_begin = 0, .sel_end = 5, .focused = true}, c); }},
      {"edit caret", [c](Surface& s, const Rect& r) { paint_edit(s, r, {.text = U"Text", .caret = 2, .sel_begin = 2, .sel_end = 2, .focused = true}, c); }},
      {"edit cue", [c](Surface& s, const Rect& r) { paint_edit(s, r, {.text = U"", .cue_banner = U"Search..."}, c); }},
      {"mle", [c](Surface& s, const Rect& r) {
         paint_multi_line_edit(s, r, {.text = U"First line\r\nSecond line\r\nThird", .caret = 14, .sel_begin = 14, .sel_end = 14, .focused = true}, c); }},
      {"combo", [c](Surface& s, const Rect& r) { paint_combo_box(s, r, {.edit = {.text = U"Choice"}}, c); }},
      {"list", [c](Surface& s, const Rect& r) { paint_list_box(s, r, {.items = items, .selected = sel, .caret = 2, .focused = true}, c); }},
      {"scroll v", [c](Surface& s, const Rect& r) {
         // A scroll bar fills only its own strip, so the rest is filled first; otherwise the test
         // for unpainted pixels would report it. Each strip is also cut to r, because a very small
         // r is narrower than the bar and painting would go past it.
         fill_rect(s, r, 0x808080);
         paint_scroll_bar(s, intersect({r.left, r.top, r.left + kScrollBarSide, r.bottom}, r), {.page = 20, .pos = 30}, c);
         paint_scroll_bar(s, intersect({r.left + kScrollBarSide + 4, r.bottom - kScrollBarSide, r.right, r.bottom}, r),
                          {.vertical = false, .pos = 70}, c); }},
      {"spin", [c](Surface& s, const Rect& r) {
         fill_rect(s, r, 0x808080);
         paint_edit(s, intersect({r.left, r.top, r.right - kScrollBarSide, r.top + 22}, r), {.text = U"007"}, c);
         paint_spin_arrows(s, intersect({r.right - kScrollBarSide, r.top, r.right, r.top + 22}, r), 1, false, c); }},
      {"static text", [c](Surface& s, const Rect& r) {
         paint_static(s, r, {.text = U"A &static text", .background = pixel_of(c[sys::btn_face])}, c); }},
      {"static etched", [c](Surface& s, const Rect& r) {
         paint_static(s, r, {.kind = StaticKind::EtchedFrame, .background = pixel_of(c[sys::btn_face])}, c); }},
      {"static gray rect", [c](Surface& s, const Rect& r) { paint_static(s, r, {.kind = StaticKind::GrayRect}, c); }},
      {"group box", [c](Surface& s, const Rect& r) {
         paint_static(s, r, {.kind = StaticKind::GroupBox, .text = U"&Group", .background = pixel_of(c[sys::btn_face])}, c); }},
      {"raised box", [c](Surface& s, const Rect& r) {
         paint_static(s, r, {.kind = StaticKind::RaisedBox, .background = pixel_of(c[sys::btn_face])}, c); }},
      {"tabs", [c](Surface& s, const Rect& r) {
         static const std::vector<std::u32string> caps = {U"&General", U"Details", U"More"};
         paint_tabs(s, r, {.captions = caps, .selected = 1, .focused = true}, c); }},
      {"menu bar", [c](Surface& s, const Rect& r) {
         fill_rect(s, r, 0x808080);
         paint_menu_bar(s, intersect({r.left, r.top, r.right, r.top + kMenuBarHeight}, r), {.items = menu, .highlighted = 1}, c); }},
      {"popup", [c](Surface& s, const Rect& r) {
         fill_rect(s, r, 0x808080);
         // The popup takes the size of its items and not that of r, so it is painted at its
         // natural size in the top left corner and cut where r is smaller.
         const MenuLook look{.items = menu, .highlighted = 0};
         const Point sz = popup_menu_size(look);
         paint_popup_menu(s, intersect({r.left, r.top, r.left + sz.x, r.top + sz.y}, r), look, c); }},
      {"tree", [c](Surface& s, const Rect& r) { paint_tree_view(s, r, {.items = tree, .selected = 1, .focused = true}, c); }},
      {"themed button", [](Surface& s, const Rect& r) { paint_themed_push_button(s, r, {.caption = U"&Themed"}, false); }},
      {"themed hot", [](Surface& s, const Rect& r) { paint_themed_push_button(s, r, {.caption = U"Hot"}, true); }},
      {"themed pressed", [](Surface& s, const Rect& r) { paint_themed_push_button(s, r, {.caption = U"Down", .pressed = true}, false); }},
      {"themed default", [](Surface& s, const Rect& r) { paint_themed_push_button(s, r, {.caption = U"Default", .focused = true, .is_default = true}, false); }},
      {"themed disabled", [](Surface& s, const Rect& r) { paint_themed_push_button(s, r, {.caption = U"Off", .disabled = true}, false); }},
      {"themed status", [](Surface& s, const Rect& r) {
         paint_themed_background(s, r, "Status", 1, 1);
         // The gripper goes over the finished bar and only in the bottom right corner, so the
         // order of the two calls matters.
         paint_themed_background(s, intersect({r.right - 17, r.bottom - 17, r.right, r.bottom}, r), "Status", 3, 1); }},
      {"classic grip", [c](Surface& s, const Rect& r) {
         fill_rect(s, r, pixel_of(c[sys::btn_face]));
         draw_size_grip(s, intersect({r.right - 17, r.bottom - 17, r.right, r.bottom}, r), c); }},
  };
}

TEST(ControlPainters, EveryPainterCoversItsRectangleAndNothingElse) {
  for (const auto& [name, paint] : every_painter()) {
    // In turn: a rectangle well inside the surface, one cut at the top left, one cut at the right
    // and one of 3 by 2 pixels, smaller than the edges and captions. The last catches painters
    // that assume some minimum size.
    for (const Rect r : {Rect{10, 10, 130, 70}, Rect{-20, -5, 40, 12}, Rect{100, 50, 150, 80}, Rect{30, 30, 33, 32}}) {
      Surface s = make(140, 80);
      paint(s, r);
      // Only the visible part can be checked for holes; what lies outside the surface has no
      // pixels.
      const Rect inside = intersect(r, s.bounds());
      int strays = 0, holes = 0;
      for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
          const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
          if (!in && s.at(x, y) != kSentinel) ++strays;
          if (in && s.at(x, y) == kSentinel) ++holes;
        }
      EXPECT_EQ(strays, 0) << name;
      EXPECT_EQ(holes, 0) << name;
      // All failures share one file name, so after several of them the file shows the last.
      if (strays || holes) write_png(s, picture_dir() + "stray.png");
    }
  }
}

// The sheet: every painter in a cell, for a person to look at.
TEST(ControlPainters, SheetOfEveryControl) {
  const auto painters = every_painter();
  const int cols = 4, cw = 150, ch = 80, pad = 8;
  // Rounds up, so a last row that isn't full still gets its space: 32 painters in 4 columns make
  // (32 + 3) / 4 = 8 rows.
  const int rows = static_cast<int>((painters.size() + cols - 1) / cols);
  Surface sheet = make(cols * (cw + pad) + pad, rows * (ch + pad) + pad, 0x3A6EA5);
  bool ok = true;
  for (size_t i = 0; i < painters.size(); ++i) {
    // Cells are filled from left to right and then down, with padding before each. Painter 5 is in
    // column 1 of row 1, at x = 8 + 158 = 166 and y = 8 + 88 = 96.
    const int x = pad + static_cast<int>(i % cols) * (cw + pad), y = pad + static_cast<int>(i / cols) * (ch + pad);
    const Rect r{x, y, x + cw, y + ch};
    painters[i].second(sheet, r);
    // The sheet's backdrop takes the part of the sentinel here: any of it left in the cell means
    // that the painter didn't cover its rectangle. No painter may use this colour itself. A
    // failure doesn't end the loop, so the sheet is complete when it is written.
    ok = ok && count_of(sheet, r, 0x3A6EA5) == 0;
  }
  EXPECT_TRUE(ok);
  if (!ok || std::getenv("CVN_PICTURE_DIR")) {
    EXPECT_TRUE(write_png(sheet, picture_dir() + "control_sheet.png"));
  }
}

}  // namespace
}  // namespace cvn::windows::raster
