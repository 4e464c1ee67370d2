// The standard controls' looks: classic faces built from the exact painters
// (edges, fills, focus rectangles) and the fixed font, and the themed stand-in.
#include "platform/windows/raster/controls.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/raster/text.h"

namespace cvn::windows::raster {

namespace {

// System colour indexes beyond those paint.h names.
constexpr int kMenuColor = 4, kMenuTextColor = 7, kGrayTextColor = 17;

// The index is used as it stands, with no range check, so it must be a valid position in
// SysColors; callers here pass the named constants.
uint32_t px(const SysColors& c, int index) { return pixel_of(c[static_cast<size_t>(index)]); }

// Spans are half-open: x1 and y1 are the first pixel not painted, so a right or bottom edge is
// drawn at right - 1 or bottom - 1.
void hline(Surface& s, int x0, int x1, int y, uint32_t p) { fill_rect(s, {x0, y, x1, y + 1}, p); }
void vline(Surface& s, int x, int y0, int y1, uint32_t p) { fill_rect(s, {x, y0, x + 1, y1}, p); }
// Tests the clip rectangle and the surface both, so callers may pass coordinates outside either;
// dots, marks and corners depend on this, as they are placed without checks of their own.
void put(Surface& s, const Rect& clip, int x, int y, uint32_t p) {
  if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x >= 0 && y >= 0 && x < s.width() &&
      y < s.height())
    s.set(x, y, p);
}
// A rectangle narrower or lower than 2 * d comes out inverted (width 4 with d = 3 gives -2), so
// results that may shrink this far need an empty() test before use, as focus makes.
Rect inset(const Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// A one-pixel ring in one colour.
void frame(Surface& s, const Rect& r, uint32_t p) {
  if (r.empty()) return;
  hline(s, r.left, r.right, r.top, p);
  hline(s, r.left, r.right, r.bottom - 1, p);
  vline(s, r.left, r.top, r.bottom, p);
  vline(s, r.right - 1, r.top, r.bottom, p);
}

// Runs a painter on a copy of the part of `s` that r covers, so nothing it
// draws for r (a box, a focus rectangle, an arrow) lands outside r.
template <class Paint>
void clipped(Surface& s, const Rect& r, Paint&& paint) {
  // The part of r that is on the surface; a control wholly outside it costs no copy and paints
  // nothing.
  const Rect c = intersect(r, s.bounds());
  if (c.empty()) return;
  std::optional<Surface> part = Surface::create(c.width(), c.height());
  if (!part) return;
  // The existing pixels are copied in first, at a negative offset that brings c's corner to (0,
  // 0). Painters leave some pixels alone, such as those between dots, and these must come back
  // unchanged when the copy is written over the surface.
  blit(*part, s, -c.left, -c.top, part->bounds());
  // The painter gets r in the copy's coordinates at its full size, not cut to c, so the layout of
  // a half-hidden control stays the same. With r.left = -5 and c.left = 0 the painter sees left =
  // -5, and its first five columns fall outside the copy.
  paint(*part, Rect{r.left - c.left, r.top - c.top, r.right - c.left, r.bottom - c.top});
  blit(s, *part, c.left, c.top, c);
}

// A focus rectangle, unless the rectangle has shrunk to nothing.
void focus(Surface& s, const Rect& r) {
  if (!r.empty()) draw_focus_rect(s, r);
}

// Painters that others use inside their own rectangle.
void paint_scroll_bar_in(Surface& s, const Rect& r, const ScrollLook& look, const SysColors& c);

// The classic edges by name.
constexpr uint32_t kRaised = edge::raised_outer | edge::raised_inner;
constexpr uint32_t kSunken = edge::sunken_outer | edge::sunken_inner;
// A sunken outer ring with a raised inner one reads as a groove; group boxes, etched frames and
// etched lines use it.
constexpr uint32_t kEtched = edge::sunken_outer | edge::raised_inner;
// All four sides. The interior is left as it is unless edge::middle is added, so painters that
// pass this alone fill the inside themselves.
constexpr uint32_t kRect = edge::left | edge::top | edge::right | edge::bottom;

// Made on first use and held by the static shared_ptr until the program ends, which keeps the
// returned raw pointer valid. The pointer can be null, so callers test it and then leave out text
// or use a fallback size.
const Font* font() {
  static const std::shared_ptr<const Font> f = Font::at(kControlFontPixels);
  return f.get();
}

// A label with its "&" prefixes taken out: the shown text and the index of the
// underlined character (-1 for none).
struct Prefixed {
  // The underline index counts characters of the stripped text, not of the label as given, so it
  // can be multiplied by the cell width directly.
  std::u32string text;
  int underline = -1;
};
// "&Save && E&xit" becomes "Save & Exit" with underline 0: the first prefix marks S, "&&" stands
// for one ampersand, and the prefix before x is removed but marks nothing because a mark is
// already set.
Prefixed strip_prefix(std::u32string_view in, bool prefix) {
  Prefixed out;
  if (!prefix) {
    // Without prefixes the text is kept verbatim, ampersands included, as list and tree captions
    // need.
    out.text.assign(in);
    return out;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == U'&') {
      if (i + 1 == in.size()) break;  // a trailing "&" is dropped
      ++i;
      // The character has not been appended yet, so the current length is the index it is about to
      // get.
      if (in[i] != U'&' && out.underline < 0) out.underline = static_cast<int>(out.text.size());
    }
    out.text.push_back(in[i]);
  }
  return out;
}

// Where a label's first cell starts and its line's top.
Point label_origin(const Rect& r, int width, const LabelStyle& style) {
  // The origin may lie outside r: a label 16 wide centred in 10 starts 3 pixels left of it. The
  // drawing call is given r as its clip, so such a label loses both ends evenly.
  const Font* f = font();
  Point o{r.left, r.top};
  if (style.align == Align::Center) o.x = r.left + (r.width() - width) / 2;
  if (style.align == Align::Right) o.x = r.right - width;
  if (style.vcenter && f) o.y = r.top + (r.height() - f->height()) / 2;
  return o;
}

// The vertical centre row of a rectangle, for boxes and arrows.
int mid_y(const Rect& r, int size) { return r.top + (r.height() - size) / 2; }

// An arrow head pointing `dir` (0 up, 1 down, 2 left, 3 right), centred in r.
void arrow(Surface& s, const Rect& r, int dir, uint32_t p) {
  // Setting the low bit makes the base odd, so it can narrow by two a row down to a one-pixel tip.
  // A 16 x 16 button gives a base of 7 in 4 rows (7, 5, 3, 1), a 10 x 10 one gives 5 in 3, and the
  // outer max keeps a single pixel for tiny buttons.
  const int len = std::max(1, std::min(7, std::min(r.width(), r.height()) - 6) | 1);  // odd base
  const int rows = (len + 1) / 2;
  const bool vertical = dir < 2;
  // The head is len along its base and rows deep; which of the two is the width depends on the
  // direction, and centring needs the true box.
  const int base_w = vertical ? len : rows, base_h = vertical ? rows : len;
  const int x0 = r.left + (r.width() - base_w) / 2, y0 = r.top + (r.height() - base_h) / 2;
  for (int i = 0; i < rows; ++i) {
    const int span = len - 2 * i;  // the base row first
    switch (dir) {
      // The base is at the far side from the tip: row i steps away from it towards the tip while
      // the span starts i pixels further in, which keeps the head symmetric.
      case 0: hline(s, x0 + i, x0 + i + span, y0 + rows - 1 - i, p); break;
      case 1: hline(s, x0 + i, x0 + i + span, y0 + i, p); break;
      case 2: vline(s, x0 + rows - 1 - i, y0 + i, y0 + i + span, p); break;
      default: vline(s, x0 + i, y0 + i, y0 + i + span, p); break;
    }
  }
}

// An arrow button of a scroll bar, spin button or combo box.
void arrow_button(Surface& s, const Rect& r, int dir, bool pressed, bool disabled, const SysColors& c) {
  if (r.empty()) return;
  // A pressed button is flat, one shadow ring round a plain face, and its arrow moves one pixel
  // down and right.
  if (pressed) {
    fill_rect(s, r, px(c, sys::btn_face));
    frame(s, r, px(c, sys::btn_shadow));
  } else {
    draw_edge(s, r, kRaised, kRect | edge::middle, c);
  }
  Rect a = pressed ? Rect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1} : r;
  // The light copy must go first, one pixel down and right; the shadow-coloured arrow then covers
  // all but its rim, which gives the engraved look. In the other order the highlight would eat
  // into the arrow.
  if (disabled) {
    arrow(s, {a.left + 1, a.top + 1, a.right + 1, a.bottom + 1}, dir, px(c, sys::btn_highlight));
    arrow(s, a, dir, px(c, sys::btn_shadow));
  } else {
    arrow(s, a, dir, px(c, sys::btn_text));
  }
}

// The classic check mark, 7 x 7, drawn with its top-left at (x, y).
void check_mark(Surface& s, const Rect& clip, int x, int y, uint32_t p) {
  // A "#" is painted and a "." leaves the background, so the mark can go over a highlighted row.
  // Each pixel goes through put, which cuts the mark at the clip.
  static const char* const rows[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      if (rows[j][i] == '#') put(s, clip, x + i, y + j, p);
}

// A dotted line in the tree view's way: every other pixel, phase by position.
void dotted_h(Surface& s, const Rect& clip, int x0, int x1, int y, uint32_t p) {
  // The parity of x + y decides, not the distance from x0, so separate segments and the vertical
  // lines below share one grid and meet without doubled or missing dots.
  for (int x = x0; x < x1; ++x)
    if (((x + y) & 1) == 0) put(s, clip, x, y, p);
}
void dotted_v(Surface& s, const Rect& clip, int x, int y0, int y1, uint32_t p) {
  for (int y = y0; y < y1; ++y)
    if (((x + y) & 1) == 0) put(s, clip, x, y, p);
}

// The track's classic dither of face and highlight.
void dither(Surface& s, const Rect& r, uint32_t a, uint32_t b) {
  // Cut to the surface beforehand because the loop calls set directly, without the bounds test
  // that put makes. Even positions get a, odd ones b.
  const Rect c = intersect(r, s.bounds());
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x) s.set(x, y, ((x + y) & 1) ? b : a);
}

// Channel-wise blend of two pixels, t of 255 toward b.
uint32_t mix(uint32_t a, uint32_t b, int t) {
  // The channels are taken as signed ints because cb - ca may be negative: from 200 towards 100 at
  // t = 128 the step is -50, giving 150. t = 0 gives a and t = 255 gives b exactly; t must stay in
  // 0-255 or a channel could spill into its neighbour.
  auto ch = [&](int shift) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    return static_cast<uint32_t>(ca + (cb - ca) * t / 255) << shift;
  };
  // Just the three colour channels are put together, so the top byte of the result is 0 whatever a
  // and b held there.
  return ch(16) | ch(8) | ch(0);
}

// A vertical gradient from `top` to `bottom` over r.
void vgradient(Surface& s, const Rect& r, uint32_t top, uint32_t bottom) {
  const Rect c = intersect(r, s.bounds());
  // The number of steps between first and last row, at least 1 so that a single row does not
  // divide by zero. For a height of 5 the rows get t = 0, 63, 127, 191, 255, so the last one is
  // exactly the bottom colour.
  const int span = std::max(1, r.height() - 1);
  // Position is measured from r.top, not c.top, so a rectangle cut by the surface shows the
  // matching slice of the gradient instead of a squeezed one.
  for (int y = c.top; y < c.bottom; ++y) hline(s, c.left, c.right, y, mix(top, bottom, (y - r.top) * 255 / span));
}

// A one-pixel ring with its corner pixels left out (a rounded frame).
void round_frame(Surface& s, const Rect& r, uint32_t p, uint32_t corner) {
  // Below 3 pixels either way there is nothing left between the corners, so a plain square ring is
  // drawn and the corner colour is unused.
  if (r.width() < 3 || r.height() < 3) return frame(s, r, p);
  hline(s, r.left + 1, r.right - 1, r.top, p);
  hline(s, r.left + 1, r.right - 1, r.bottom - 1, p);
  vline(s, r.left, r.top + 1, r.bottom - 1, p);
  vline(s, r.right - 1, r.top + 1, r.bottom - 1, p);
  const Rect clip = r;
  // The corners get a colour of their own, so the caller can blend border and face there and
  // soften the outline.
  for (Point q : {Point{r.left, r.top}, Point{r.right - 1, r.top}, Point{r.left, r.bottom - 1},
                  Point{r.right - 1, r.bottom - 1}})
    put(s, clip, q.x, q.y, corner);
}

// The themed palette, plainly unlike the classic grey faces.
namespace theme {
constexpr uint32_t button_border = rgb_pixel(0, 60, 116), button_top = rgb_pixel(255, 255, 255),
                   button_bottom = rgb_pixel(214, 208, 197), pressed_top = rgb_pixel(209, 204, 193),
                   pressed_bottom = rgb_pixel(240, 240, 234), hot_ring = rgb_pixel(248, 179, 48),
                   default_ring = rgb_pixel(105, 130, 238), disabled_border = rgb_pixel(201, 199, 186),
                   disabled_face = rgb_pixel(245, 244, 234), disabled_text = rgb_pixel(161, 161, 146),
                   status_top = rgb_pixel(250, 249, 245), status_bottom = rgb_pixel(226, 222, 205),
                   status_line = rgb_pixel(172, 168, 153), grip_dark = rgb_pixel(184, 180, 163),
                   grip_light = rgb_pixel(255, 255, 255), panel = rgb_pixel(236, 233, 216),
                   text = rgb_pixel(0, 0, 0);
}  // namespace theme

}  // namespace

// Returns the box of the whole text, not cut to r, so callers that frame it intersect it
// themselves. Nothing drawn for lack of text or font gives an empty rectangle, which the callers
// take to mean that there is no label to put a focus rectangle around.
Rect draw_label(Surface& s, const Rect& r, std::u32string_view text, uint32_t pixel, const LabelStyle& style) {
  const Font* f = font();
  if (!f || text.empty()) return {};
  const Prefixed p = strip_prefix(text, style.prefix);
  const int width = f->measure(p.text);
  const Point o = label_origin(r, width, style);
  f->draw(s, o.x, o.y, p.text, pixel, r);
  // The mark is found by multiplication because all cells are equally wide: underline 3 starts
  // three advances from the origin. It lies one row below the ascent and is cut to r by hand,
  // since fill_rect is not given the label's clip.
  if (p.underline >= 0) {
    const int x = o.x + p.underline * f->advance(), y = o.y + f->ascent() + 1;
    fill_rect(s, intersect({x, y, x + f->advance(), y + 1}, r), pixel);
  }
  return {o.x, o.y, o.x + width, o.y + f->height()};
}

void draw_disabled_label(Surface& s, const Rect& r, std::u32string_view text, const LabelStyle& style,
                         const SysColors& colors) {
  // The highlight copy goes first and the shadow text over it, as for disabled arrows. Its clip
  // moves along with it, so it can reach one pixel past r to the right and below; the copy made by
  // clipped keeps that inside the control.
  draw_label(s, {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, text, px(colors, sys::btn_highlight), style);
  draw_label(s, r, text, px(colors, sys::btn_shadow), style);
}

namespace {
void paint_push_button_in(Surface& s, const Rect& r, const ButtonLook& look, const SysColors& c) {
  if (r.empty()) return;
  // The default button's black ring takes one pixel all round, and everything but the focus
  // rectangle is then laid out from the smaller face.
  Rect face = r;
  if (look.is_default) {
    frame(s, r, px(c, sys::window_frame));
    face = inset(r, 1);
  }
  // A pressed default button is flat inside its black ring, while a pressed ordinary one gets the
  // sunken edge below.
  if (look.pressed && look.is_default) {
    fill_rect(s, face, px(c, sys::btn_face));
    frame(s, face, px(c, sys::btn_shadow));
  } else {
    draw_edge(s, face, look.pressed ? kSunken : kRaised, kRect | edge::middle | edge::soft, c);
  }
  const int shift = look.pressed ? 1 : 0;
  // The shift is added to all four sides, so the caption moves by a pixel when pressed without its
  // box changing size. For a pressed default button of 75 x 23 at (0, 0) the face is (1, 1)-(74,
  // 22) and the box (4, 4)-(73, 21).
  const Rect text_box{face.left + 2 + shift, face.top + 2 + shift, face.right - 2 + shift, face.bottom - 2 + shift};
  const LabelStyle style{Align::Center, true, true};
  if (look.disabled)
    draw_disabled_label(s, text_box, look.caption, style, c);
  else
    draw_label(s, text_box, look.caption, px(c, sys::btn_text), style);
  // 4 from r with the default ring and 3 without is the same 3 pixels from the face. The focus
  // rectangle does not move with the press.
  if (look.focused && !look.disabled) focus(s, inset(r, look.is_default ? 4 : 3));
}
}  // namespace

// The public painters wrap their "_in" versions in clipped. Painters that nest one control in
// another call the "_in" version directly, as the outer call is already working on a clipped copy.
void paint_push_button(Surface& s, const Rect& r, const ButtonLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_push_button_in(t, q, look, c); });
}

namespace {
void paint_check_button_in(Surface& s, const Rect& r, const CheckLook& look, const SysColors& c) {
  if (r.empty()) return;
  fill_rect(s, r, px(c, sys::btn_face));
  // The radio circle is one pixel smaller than the check box; the caption starts from the box's
  // right edge and so moves with it.
  const int side = kCheckBoxSide - (look.kind == CheckKind::Radio ? 1 : 0);
  const Rect box{r.left, mid_y(r, side), r.left + side, mid_y(r, side) + side};
  // A pressed box shows the grey interior of a disabled one, but keeps the normal mark colour,
  // which depends on disabled alone.
  const bool dim = look.disabled || look.pressed;
  const uint32_t mark = look.disabled ? px(c, kGrayTextColor) : px(c, sys::window_text);
  if (look.kind == CheckKind::Radio) {
    // Rings by distance from the centre, in doubled coordinates so the centre is exact.
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Distances are doubled: for a side of 12, dx runs -11, -9 ... 9, 11, symmetric with no
        // centre pixel. Compared with side squared, each step of 2 in the limits below is one
        // pixel of radius, so the rings are about one pixel thick.
        const int dx = 2 * x + 1 - side, dy = 2 * y + 1 - side, d2 = dx * dx + dy * dy;
        // The anti-diagonal splits the rings into a dark upper-left and a light lower-right half,
        // which makes the circle look sunken.
        const bool upper_left = x + y < side - 1;
        uint32_t p;
        // Pixels outside the circle are skipped and keep the face colour filled above.
        if (d2 >= side * side) continue;
        // The tests go from the outer ring inwards and each checks just its lower limit, so their
        // order matters. The last limit, 16, is a doubled radius of 4: a dot about 4 pixels
        // across.
        if (d2 >= (side - 2) * (side - 2)) p = px(c, upper_left ? sys::btn_shadow : sys::btn_highlight);
        else if (d2 >= (side - 4) * (side - 4)) p = px(c, upper_left ? sys::dk_shadow : sys::light);
        else if (look.checked && d2 < 16) p = mark;
        else p = px(c, dim ? sys::btn_face : sys::window);
        put(s, r, box.left + x, box.top + y, p);
      }
  } else {
    // The value 2 means mixed for the three-state kind alone; in another check box it draws an
    // ordinary mark.
    const bool mixed = look.kind == CheckKind::ThreeState && look.checked == 2;
    // The box may be wider than a very narrow r, so the interior is cut before it is filled.
    const Rect inner = intersect(draw_edge(s, box, kSunken, kRect, c), r);
    fill_rect(s, inner, px(c, dim || mixed ? sys::btn_face : sys::window));
    if (look.checked) check_mark(s, r, inner.left + 2, inner.top + 2, mixed ? px(c, sys::btn_shadow) : mark);
  }
  const Rect text_box{box.right + 4, r.top, r.right, r.bottom};
  const LabelStyle style{Align::Left, true, true};
  // Stays empty for a disabled control, which therefore gets no focus rectangle either; nor does
  // an enabled one without a caption.
  Rect ink;
  if (look.disabled) {
    draw_disabled_label(s, text_box, look.caption, style, c);
  } else {
    ink = draw_label(s, text_box, look.caption, px(c, sys::btn_text), style);
    if (look.focused && !ink.empty())
      focus(s, intersect({ink.left - 1, ink.top, ink.right + 1, ink.bottom}, r));
  }
}
}  // namespace

void paint_check_button(Surface& s, const Rect& r, const CheckLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_check_button_in(t, q, look, c); });
}

namespace {

// The text area of an entry field and the field's background.
struct EditFrame {
  // The area keeps one pixel free at the left and right of the field, and both the text and the
  // caret are clipped to it.
  Rect text;
  uint32_t bg;
};
EditFrame edit_frame(Surface& s, const Rect& r, bool sunken, bool dim, const SysColors& c) {
  // Without the sunken edge the field fills r to its borders; the combo box uses this, as its own
  // edge already surrounds the field and the button.
  Rect inner = sunken ? draw_edge(s, r, kSunken, kRect, c) : r;
  const uint32_t bg = px(c, dim ? sys::btn_face : sys::window);
  fill_rect(s, inner, bg);
  return {{inner.left + 1, inner.top, inner.right - 1, inner.bottom}, bg};
}

// One line of an entry field: its cells from `first` on, the selection
// [sel0, sel1) highlighted, clipped to `area`; offsets are the line's own.
void edit_line(Surface& s, const Rect& area, int top, std::u32string_view line, int first, int sel0, int sel1,
               uint32_t text_px, const SysColors& c) {
  const Font* f = font();
  if (!f) return;
  const int adv = f->advance();
  // Each character is drawn in a cell of its own so that its colour can follow the selection. A
  // selection start below 0 or an end past the line needs no clamping, since only existing cells
  // are compared with it.
  for (int i = first; i < static_cast<int>(line.size()); ++i) {
    const int x = area.left + (i - first) * adv;
    // Cells are dropped once they start beyond the area; one that is partly inside is still drawn
    // and cut by the clip.
    if (x >= area.right) break;
    const bool selected = i >= sel0 && i < sel1;
    // The highlight must be filled before the character, or it would cover it.
    if (selected) fill_rect(s, intersect({x, top, x + adv, top + f->height()}, area), px(c, sys::highlight));
    f->draw(s, x, top, line.substr(static_cast<size_t>(i), 1), selected ? px(c, sys::highlight_text) : text_px,
            area);
  }
}

void caret_line(Surface& s, const Rect& area, int x, int top, const SysColors& c) {
  const Font* f = font();
  // The caret is cut to the area as well, so one that falls at area.right or beyond does not show.
  if (f) fill_rect(s, intersect({x, top, x + 1, top + f->height()}, area), px(c, sys::window_text));
}

}  // namespace

namespace {
void paint_edit_in(Surface& s, const Rect& r, const EditLook& look, const SysColors& c) {
  if (r.empty()) return;
  const EditFrame ef = edit_frame(s, r, look.sunken, look.disabled || look.read_only, c);
  const Font* f = font();
  if (!f) return;
  const Rect& area = ef.text;
  const int top = area.top + (area.height() - f->height()) / 2;
  const int n = static_cast<int>(look.text.size());
  // The cue shows in an empty field without focus, or with it when cue_when_focused asks for that.
  // Painting goes on afterwards, so a focused empty field still gets its caret.
  if (n == 0 && !look.cue_banner.empty() && (!look.focused || look.cue_when_focused)) {
    f->draw(s, area.left, top, look.cue_banner, px(c, kGrayTextColor), area);
  }
  const int caret = std::clamp(look.caret, 0, n);
  // At least one cell, with a guard against a zero advance, so the division and the scrolling
  // below hold for fields narrower than a character.
  const int visible = std::max(1, area.width() / std::max(1, f->advance()));
  // No scroll position is stored: the first cell shown follows from the caret. With 10 visible
  // cells a caret at 9 shows from 0, and one at 12 shows from 3, which puts it in the last cell.
  const int first = caret >= visible ? caret - visible + 1 : 0;
  // The selection may run backwards, so its ends are put in order here; equal ends mean no
  // selection.
  const int sel0 = std::min(look.sel_begin, look.sel_end), sel1 = std::max(look.sel_begin, look.sel_end);
  const uint32_t text_px = px(c, look.disabled ? kGrayTextColor : sys::window_text);
  // Without focus an empty range is passed, which hides the selection but not the text.
  edit_line(s, area, top, look.text, first, look.focused ? sel0 : 0, look.focused ? sel1 : 0, text_px, c);
  // The caret is drawn just when nothing is selected, at its distance from the first visible cell.
  if (look.focused && sel0 == sel1) caret_line(s, area, area.left + (caret - first) * f->advance(), top, c);
}
}  // namespace

void paint_edit(Surface& s, const Rect& r, const EditLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_edit_in(t, q, look, c); });
}

namespace {
void paint_multi_line_edit_in(Surface& s, const Rect& r, const MultiLineEditLook& look, const SysColors& c) {
  if (r.empty()) return;
  const EditFrame ef = edit_frame(s, r, true, look.disabled || look.read_only, c);
  const Font* f = font();
  if (!f) return;
  const Rect& area = ef.text;
  const uint32_t text_px = px(c, look.disabled ? kGrayTextColor : sys::window_text);
  const int sel0 = std::min(look.sel_begin, look.sel_end), sel1 = std::max(look.sel_begin, look.sel_end);
  const std::u32string_view t = look.text;
  int line_no = 0;
  size_t start = 0;
  // The loop ends after the piece that has no newline behind it, so text ending in a newline
  // yields one more empty line, where the caret can stand.
  while (true) {
    size_t end = t.find(U'\n', start);
    const size_t stop = end == std::u32string_view::npos ? t.size() : end;
    size_t shown = stop;
    // The carriage return of a CR LF pair is not drawn, but it still counts in the offsets because
    // the next line starts from end + 1.
    if (shown > start && t[shown - 1] == U'\r') --shown;
    // Lines above the first visible one are still walked, since the offsets of later lines depend
    // on them; their row is negative and nothing is drawn.
    const int row = line_no - look.first_line;
    const int top = area.top + 1 + row * f->height();
    if (row >= 0 && top < area.bottom) {
      const int base = static_cast<int>(start);
      const std::u32string_view line = t.substr(start, shown - start);
      // Selection offsets count from the start of the whole text, edit_line's from the start of
      // the line. With base 10 a selection of [8, 13) becomes [-2, 3) and highlights the first
      // three cells.
      if (look.focused)
        edit_line(s, area, top, line, 0, sel0 - base, sel1 - base, text_px, c);
      else
        edit_line(s, area, top, line, 0, 0, 0, text_px, c);
      const int caret = look.caret;
      // The end of the line belongs to it, so a caret after its last character shows there. In
      // "ab\r\ncd" offset 2 is drawn after b and offset 4 before c; offset 3, between CR and LF,
      // is on neither line and shows no caret.
      if (look.focused && sel0 == sel1 && caret >= base && caret <= static_cast<int>(shown))
        caret_line(s, area, area.left + (caret - base) * f->advance(), top, c);
    }
    if (end == std::u32string_view::npos) break;
    start = end + 1;
    ++line_no;
  }
}
}  // namespace

void paint_multi_line_edit(Surface& s, const Rect& r, const MultiLineEditLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_multi_line_edit_in(t, q, look, c); });
}

Rect combo_button_rect(const Rect& r) {
  // The inset of 2 is the room for the sunken edge round the whole box. The max keeps the button
  // inside it when the box is narrower than the button.
  const Rect inner = inset(r, 2);
  return {std::max(inner.left, inner.right - kScrollBarSide), inner.top, inner.right, inner.bottom};
}

namespace {
void paint_combo_box_in(Surface& s, const Rect& r, const ComboLook& look, const SysColors& c) {
  if (r.empty()) return;
  const Rect button = combo_button_rect(r);
  // The field's edge around both; the text stops at the button.
  draw_edge(s, r, kSunken, kRect, c);
  // A copy, so the caller's look is left alone. The edge is turned off because the one just drawn
  // surrounds both field and button.
  EditLook edit = look.edit;
  edit.sunken = false;
  paint_edit_in(s, {r.left + 2, r.top + 2, button.left, r.bottom - 2}, edit, c);
  arrow_button(s, button, 1, look.button_pressed, look.edit.disabled, c);
}
}  // namespace

void paint_combo_box(Surface& s, const Rect& r, const ComboLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_combo_box_in(t, q, look, c); });
}

int list_item_height() {
  const Font* f = font();
  // Without a font the nominal pixel size stands in, so layouts and the divisions by this height
  // still work.
  return f ? f->height() : kControlFontPixels;
}

int list_item_at(const Rect& r, const ListLook& look, int y) {
  // This inset must match the interior that draw_edge leaves in paint_list_box_in, or the item
  // found would drift away from the row painted there.
  const Rect inner = inset(r, 2);
  if (y < inner.top || y >= inner.bottom) return -1;
  // With top_index 5 and rows of 13 pixels, a point 30 pixels below the inner top is in row 2,
  // item 7. Only y is looked at; space below the last item gives -1.
  const int i = look.top_index + (y - inner.top) / list_item_height();
  return i < static_cast<int>(look.items.size()) ? i : -1;
}

namespace {
void paint_list_box_in(Surface& s, const Rect& r, const ListLook& look, const SysColors& c) {
  if (r.empty()) return;
  Rect inner = draw_edge(s, r, kSunken, kRect, c);
  const int h = list_item_height();
  const int n = static_cast<int>(look.items.size());
  // Counts whole rows, and at least one, so that a list lower than a row still passes a usable
  // page size to its scroll bar.
  const int fits = std::max(1, inner.height() / h);
  if (n > fits) {
    // The bar appears only when the items do not fit. From 0 to n - 1 its range is n, more than
    // the page of `fits`, so a list with enabled scrolling has something to scroll.
    const Rect bar{inner.right - kScrollBarSide, inner.top, inner.right, inner.bottom};
    paint_scroll_bar_in(s, bar, {true, 0, n - 1, fits, look.top_index, 0, look.disabled}, c);
    // The interior must shrink before it is filled, or the background and the rows would paint
    // over the bar.
    inner.right = bar.left;
  }
  fill_rect(s, inner, px(c, look.disabled ? sys::btn_face : sys::window));
  for (int i = look.top_index; i < n; ++i) {
    const int top = inner.top + (i - look.top_index) * h;
    // A last row that fits only in part is still painted, cut to the interior.
    if (top >= inner.bottom) break;
    const Rect row = intersect({inner.left, top, inner.right, top + h}, inner);
    const bool sel = std::find(look.selected.begin(), look.selected.end(), i) != look.selected.end();
    if (sel) fill_rect(s, row, px(c, sys::highlight));
    const uint32_t ink =
        look.disabled ? px(c, kGrayTextColor) : px(c, sel ? sys::highlight_text : sys::window_text);
    // Prefixes are off: an "&" in an item is shown as it is.
    draw_label(s, {row.left + 2, row.top, row.right, row.bottom}, look.items[static_cast<size_t>(i)], ink,
               {Align::Left, true, false});
    // The focus rectangle follows the caret item, which need not be among the selected ones.
    if (look.focused && i == look.caret) focus(s, row);
  }
}
}  // namespace

void paint_list_box(Surface& s, const Rect& r, const ListLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_list_box_in(t, q, look, c); });
}

ScrollParts scroll_bar_parts(const Rect& r, const ScrollLook& look) {
  ScrollParts p;
  const int len = look.vertical ? r.height() : r.width();
  // Buttons are square, as long as the bar is thick, until the bar is too short for two; then they
  // share its length and the track vanishes.
  const int side = std::min(look.vertical ? r.width() : r.height(), len / 2);
  // Lets the rest of the layout work in one dimension; offsets count from the top of a vertical
  // bar or the left of a horizontal one.
  auto along = [&](int a, int b) {  // a span [a, b) along the bar
    return look.vertical ? Rect{r.left, r.top + a, r.right, r.top + b} : Rect{r.left + a, r.top, r.left + b, r.bottom};
  };
  p.first = along(0, side);
  p.second = along(len - side, len);
  p.track = along(side, len - side);
  const int track = len - 2 * side;
  const int range = look.max - look.min + 1;
  // The thumb stays empty when the bar is disabled, has no track or range, or the page covers the
  // whole range; the painter takes an empty thumb as nothing to draw.
  if (look.disabled || track <= 0 || range <= 0 || (look.page > 0 && look.page >= range)) return p;
  // The thumb's share of the track is the page's share of the range, but at least 8 pixels;
  // without a page it is as long as a button. The products are taken in 64 bits because track
  // times page may not fit an int.
  int thumb = look.page > 0 ? std::max(8, static_cast<int>(int64_t{track} * look.page / range)) : side;
  // The minimum may exceed a short track; cutting it back keeps track - thumb from going negative
  // below.
  thumb = std::min(thumb, track);
  if (thumb <= 0) return p;
  // The last position is where the page reaches the end, max - page + 1. For a 16 x 116 vertical
  // bar with range 0-99, page 10 and pos 45, the track is 84, the thumb 8 and steps 90, so at = 76
  // * 45 / 90 = 38 and the thumb covers 54 to 62.
  const int steps = look.max - look.min - (look.page > 0 ? look.page - 1 : 0);
  const int pos = std::clamp(look.pos, look.min, look.min + std::max(0, steps));
  // steps is 0 when there is no page and min equals max; the thumb then stays at the start instead
  // of dividing by zero.
  const int at = steps > 0 ? static_cast<int>(int64_t{track - thumb} * (pos - look.min) / steps) : 0;
  p.thumb = along(side + at, side + at + thumb);
  return p;
}

namespace {
void paint_scroll_bar_in(Surface& s, const Rect& r, const ScrollLook& look, const SysColors& c) {
  if (r.empty()) return;
  const ScrollParts p = scroll_bar_parts(r, look);
  // In `pressed`, 1 is the button at the top or left and 2 the one at the bottom or right. The
  // directions are those of arrow.
  arrow_button(s, p.first, look.vertical ? 0 : 2, look.pressed == 1, look.disabled, c);
  arrow_button(s, p.second, look.vertical ? 1 : 3, look.pressed == 2, look.disabled, c);
  // The whole track is dithered first and the thumb drawn over it, so the pattern needs no gap.
  dither(s, p.track, px(c, sys::btn_face), px(c, sys::btn_highlight));
  if (!p.thumb.empty()) draw_edge(s, p.thumb, kRaised, kRect | edge::middle, c);
}
}  // namespace

void paint_scroll_bar(Surface& s, const Rect& r, const ScrollLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_scroll_bar_in(t, q, look, c); });
}

namespace {
void paint_spin_arrows_in(Surface& s, const Rect& r, int pressed, bool disabled, const SysColors& c) {
  if (r.empty()) return;
  // An odd height gives the extra row to the lower button: of 21 rows the upper gets 10 and the
  // lower 11. Both use the same boundary, so there is no gap or overlap.
  const int half = r.top + r.height() / 2;
  arrow_button(s, {r.left, r.top, r.right, half}, 0, pressed == 1, disabled, c);
  arrow_button(s, {r.left, half, r.right, r.bottom}, 1, pressed == 2, disabled, c);
}
}  // namespace

void paint_spin_arrows(Surface& s, const Rect& r, int pressed, bool disabled, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_spin_arrows_in(t, q, pressed, disabled, c); });
}

namespace {
void paint_static_in(Surface& s, const Rect& r, const StaticLook& look, const SysColors& c) {
  if (r.empty()) return;
  // The background goes under every kind first, so frames and etched lines, which paint no
  // interior, show it inside.
  fill_rect(s, r, look.background);
  switch (look.kind) {
    case StaticKind::Text: {
      // Text starts at the top of r rather than centred vertically, and its prefixes are honoured.
      const LabelStyle style{look.align, false, true};
      if (look.disabled)
        draw_disabled_label(s, r, look.text, style, c);
      else
        draw_label(s, r, look.text, look.foreground, style);
      break;
    }
    case StaticKind::BlackFrame: frame(s, r, px(c, sys::window_frame)); break;
    case StaticKind::GrayFrame: frame(s, r, px(c, sys::btn_shadow)); break;
    case StaticKind::WhiteFrame: frame(s, r, px(c, sys::btn_highlight)); break;
    case StaticKind::EtchedFrame: draw_edge(s, r, kEtched, kRect, c); break;
    case StaticKind::BlackRect: fill_rect(s, r, px(c, sys::window_frame)); break;
    case StaticKind::GrayRect: fill_rect(s, r, px(c, sys::btn_shadow)); break;
    case StaticKind::WhiteRect: fill_rect(s, r, px(c, sys::btn_highlight)); break;
    case StaticKind::RaisedBox: draw_edge(s, r, kRaised, kRect, c); break;
    case StaticKind::SunkenBox: draw_edge(s, r, kSunken, kRect, c); break;
    case StaticKind::EtchedLine: {
      // A strip two pixels high with just its top and bottom sides drawn, which makes a single
      // groove across the middle.
      const int y = r.top + r.height() / 2;
      draw_edge(s, {r.left, y - 1, r.right, y + 1}, kEtched, edge::top | edge::bottom, c);
      break;
    }
    case StaticKind::GroupBox: {
      const int half = list_item_height() / 2;
      // The frame starts half a text row down, so the caption sits across its top line. It has to
      // be drawn before the caption's background, which cuts the gap into it.
      draw_edge(s, {r.left, r.top + half, r.right, r.bottom}, kEtched, kRect, c);
      const Font* f = font();
      // Stripped here only to measure the width; draw_label gets the original text and strips it
      // again to find the underline. An empty caption leaves the frame unbroken.
      const Prefixed p = strip_prefix(look.text, true);
      if (!f || p.text.empty()) break;
      // The caption starts 8 pixels in and ends at least 8 before the right side, so a long one is
      // cut and does not cover the frame's corner.
      const Rect label{r.left + 8, r.top, std::min(r.right - 8, r.left + 8 + f->measure(p.text)), r.top + 2 * half};
      fill_rect(s, {label.left - 2, label.top, label.right + 2, label.bottom}, look.background);
      const LabelStyle style{Align::Left, false, true};
      if (look.disabled)
        draw_disabled_label(s, label, look.text, style, c);
      else
        draw_label(s, label, look.text, look.foreground, style);
      break;
    }
  }
}
}  // namespace

void paint_static(Surface& s, const Rect& r, const StaticLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_static_in(t, q, look, c); });
}

namespace {
// Both tab_rect and the page below the tabs take their common boundary from this, so the two stay
// joined.
int tab_height() { return list_item_height() + 5; }
}  // namespace

Rect tab_rect(const Rect& r, const TabsLook& look, int i) {
  const Font* f = font();
  if (i < 0 || i >= static_cast<int>(look.captions.size())) return {};
  int x = r.left + 2;
  // Each tab is its caption without prefixes plus 12 pixels, so finding tab i means measuring all
  // those before it. After one caption 40 wide the next tab starts at r.left + 2 + 52.
  for (int k = 0; k < i; ++k)
    x += (f ? f->measure(strip_prefix(look.captions[static_cast<size_t>(k)], true).text) : 0) + 12;
  const int w = (f ? f->measure(strip_prefix(look.captions[static_cast<size_t>(i)], true).text) : 0) + 12;
  Rect t{x, r.top + 2, x + w, r.top + tab_height()};
  // The selected tab grows 2 pixels to both sides and upwards, and one down over the page's top
  // edge. A tab from 54 to 96 becomes 52 to 98, overlapping its neighbours without moving them.
  if (i == look.selected) t = {t.left - 2, r.top, t.right + 2, t.bottom + 1};
  return t;
}

namespace {
void paint_tabs_in(Surface& s, const Rect& r, const TabsLook& look, const SysColors& c) {
  if (r.empty()) return;
  fill_rect(s, r, px(c, sys::btn_face));
  const Rect page{r.left, r.top + tab_height(), r.right, r.bottom};
  draw_edge(s, page, kRaised, kRect | edge::soft, c);
  const uint32_t hi = px(c, sys::btn_highlight), sh = px(c, sys::btn_shadow), dk = px(c, sys::dk_shadow);
  const int n = static_cast<int>(look.captions.size());
  // The selected tab last, so it overlaps its neighbours and opens into the page.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      // The first pass takes all tabs but the selected one, the second that one alone.
      if ((i == look.selected) != (pass == 1)) continue;
      const Rect t = intersect(tab_rect(r, look, i), r);
      if (t.empty()) continue;
      // For the selected tab this also wipes the page's top line under it, as its rectangle
      // reaches one row further down.
      fill_rect(s, t, px(c, sys::btn_face));
      hline(s, t.left + 2, t.right - 2, t.top, hi);
      vline(s, t.left, t.top + 2, t.bottom, hi);
      put(s, r, t.left + 1, t.top + 1, hi);
      vline(s, t.right - 2, t.top + 1, t.bottom, sh);
      vline(s, t.right - 1, t.top + 2, t.bottom, dk);
      put(s, r, t.right - 2, t.top + 1, dk);
      const Rect text_box{t.left + 3, t.top + 2, t.right - 3, t.bottom - 1};
      const Rect ink = draw_label(s, text_box, look.captions[static_cast<size_t>(i)], px(c, sys::btn_text),
                                  {Align::Center, true, true});
      // The focus rectangle surrounds the caption one pixel wider on each side and is kept inside
      // the tab.
      if (i == look.selected && look.focused && !ink.empty())
        focus(s, intersect({ink.left - 1, ink.top, ink.right + 1, ink.bottom}, t));
    }
}
}  // namespace

void paint_tabs(Surface& s, const Rect& r, const TabsLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_tabs_in(t, q, look, c); });
}

Rect menu_bar_item_rect(const Rect& r, const MenuLook& look, int i) {
  const Font* f = font();
  if (i < 0 || i >= static_cast<int>(look.items.size())) return {};
  int x = r.left;
  // An item is as wide as its caption without prefixes plus 14 pixels. The items stand in one row
  // and do not wrap.
  auto width = [&](int k) {
    return (f ? f->measure(strip_prefix(look.items[static_cast<size_t>(k)].caption, true).text) : 0) + 14;
  };
  for (int k = 0; k < i; ++k) x += width(k);
  return {x, r.top, x + width(i), std::min(r.bottom, r.top + kMenuBarHeight)};
}

namespace {
void paint_menu_bar_in(Surface& s, const Rect& r, const MenuLook& look, const SysColors& c) {
  if (r.empty()) return;
  fill_rect(s, r, px(c, kMenuColor));
  for (int i = 0; i < static_cast<int>(look.items.size()); ++i) {
    const MenuItemLook& item = look.items[static_cast<size_t>(i)];
    const Rect t = intersect(menu_bar_item_rect(r, look, i), r);
    // Items run from left to right, so once one lies wholly outside, the later ones do too.
    if (t.empty()) break;
    const bool hot = i == look.highlighted;
    if (hot) fill_rect(s, t, px(c, sys::highlight));
    const LabelStyle style{Align::Center, true, true};
    // The engraved look is meant for the menu's own background; a disabled item under the
    // highlight gets flat grey text instead.
    if (item.disabled && !hot)
      draw_disabled_label(s, t, item.caption, style, c);
    else
      draw_label(s, t, item.caption, px(c, item.disabled ? kGrayTextColor : hot ? sys::highlight_text : kMenuTextColor),
                 style);
  }
}
}  // namespace

void paint_menu_bar(Surface& s, const Rect& r, const MenuLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_menu_bar_in(t, q, look, c); });
}

namespace {
constexpr int kPopupBorder = 3, kPopupSeparator = 9, kPopupCheckArea = 17, kPopupRightMargin = 20;
// Used for the menu's size and for each item's place, so the two cannot disagree on a row's
// height.
int popup_item_height(const MenuItemLook& item) { return item.is_separator ? kPopupSeparator : list_item_height() + 4; }
}  // namespace

Point popup_menu_size(const MenuLook& look) {
  const Font* f = font();
  int w = 0, h = 0;
  for (const MenuItemLook& item : look.items) {
    h += popup_item_height(item);
    if (f) w = std::max(w, f->measure(strip_prefix(item.caption, true).text));
  }
  // With rows of 17 pixels, two items of text width 60 and 40 and a separator between them give 6
  // + 17 + 60 + 20 = 103 across and 6 + 17 + 9 + 17 = 49 down.
  return {2 * kPopupBorder + kPopupCheckArea + w + kPopupRightMargin, 2 * kPopupBorder + h};
}

Rect popup_item_rect(const Rect& r, const MenuLook& look, int i) {
  if (i < 0 || i >= static_cast<int>(look.items.size())) return {};
  int y = r.top + kPopupBorder;
  // Rows differ in height because of separators, so the top of an item is a running sum and not a
  // multiple of its index.
  for (int k = 0; k < i; ++k) y += popup_item_height(look.items[static_cast<size_t>(k)]);
  return {r.left + kPopupBorder, y, r.right - kPopupBorder, y + popup_item_height(look.items[static_cast<size_t>(i)])};
}

namespace {
void paint_popup_menu_in(Surface& s, const Rect& r, const MenuLook& look, const SysColors& c) {
  if (r.empty()) return;
  fill_rect(s, r, px(c, kMenuColor));
  draw_edge(s, r, kRaised, kRect, c);
  for (int i = 0; i < static_cast<int>(look.items.size()); ++i) {
    const MenuItemLook& item = look.items[static_cast<size_t>(i)];
    // Cut to the area inside the border, so a menu given too little height loses its last items
    // rather than painting them over the edge.
    const Rect t = intersect(popup_item_rect(r, look, i), inset(r, kPopupBorder));
    if (t.empty()) break;
    if (item.is_separator) {
      // In a full separator row of 9 pixels this gives rows 3 and 4, a dark line with a light one
      // under it.
      const int y = t.top + t.height() / 2 - 1;
      hline(s, t.left + 1, t.right - 1, y, px(c, sys::btn_shadow));
      hline(s, t.left + 1, t.right - 1, y + 1, px(c, sys::btn_highlight));
      continue;
    }
    const bool hot = i == look.highlighted;
    if (hot) fill_rect(s, t, px(c, sys::highlight));
    const uint32_t ink = px(c, hot ? sys::highlight_text : kMenuTextColor);
    // The mark sits in the check area, which is kept free in all rows so that captions line up
    // whether checked or not.
    if (item.checked) check_mark(s, t, t.left + 4, mid_y(t, 7), item.disabled ? px(c, sys::btn_shadow) : ink);
    const Rect text_box{t.left + kPopupCheckArea, t.top, t.right, t.bottom};
    const LabelStyle style{Align::Left, true, true};
    if (item.disabled && !hot)
      draw_disabled_label(s, text_box, item.caption, style, c);
    else
      draw_label(s, text_box, item.caption, item.disabled ? px(c, sys::btn_shadow) : ink, style);
  }
}
}  // namespace

void paint_popup_menu(Surface& s, const Rect& r, const MenuLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_popup_menu_in(t, q, look, c); });
}

int tree_item_height() { return list_item_height() + 1; }

namespace {
void paint_tree_view_in(Surface& s, const Rect& r, const TreeLook& look, const SysColors& c) {
  if (r.empty()) return;
  const Rect inner = draw_edge(s, r, kSunken, kRect, c);
  fill_rect(s, inner, px(c, sys::window));
  const int h = tree_item_height();
  const uint32_t line_px = px(c, sys::btn_shadow);
  // Whether the latest item seen at each depth was the last of its siblings:
  // a line at that depth runs on through the rows below while it was not.
  std::vector<bool> last_at;
  for (int i = 0; i < static_cast<int>(look.items.size()); ++i) {
    const TreeItemLook& item = look.items[static_cast<size_t>(i)];
    const int depth = std::max(0, item.depth);
    // A depth not seen before counts as finished, so an item that skips a level draws no line for
    // the level in between.
    if (static_cast<int>(last_at.size()) <= depth) last_at.resize(static_cast<size_t>(depth) + 1, true);
    const int top = inner.top + i * h;
    if (top >= inner.bottom) break;
    const int cell = inner.left + depth * kTreeIndent;  // the item's button cell
    const int cx = cell + kTreeIndent / 2, cy = top + h / 2;
    if (look.lines) {
      // One line for each ancestor that has more siblings to come. After a root with later
      // siblings, its child's row draws the root's line at d = 0, joining it to the next root.
      for (int d = 0; d < depth; ++d)
        if (!last_at[static_cast<size_t>(d)]) dotted_v(s, inner, inner.left + d * kTreeIndent + kTreeIndent / 2, top, top + h, line_px);
      const bool first_root = i == 0 && depth == 0;
      // The line starts at the centre for the very first root, which has nothing above it, and
      // ends at the centre for a last sibling; the + 1 includes the centre row itself.
      dotted_v(s, inner, cx, first_root ? cy : top, item.last_sibling ? cy + 1 : top + h, line_px);
      dotted_h(s, inner, cx, cell + kTreeIndent, cy, line_px);
    }
    // Set after the lines are drawn, so this item counts for the rows below it. Dropping the
    // deeper entries then keeps an earlier branch's state from reaching the children of this item.
    last_at[static_cast<size_t>(depth)] = item.last_sibling;
    last_at.resize(static_cast<size_t>(depth) + 1);
    if (look.buttons && item.has_children) {
      // A 9 x 9 box round the crossing of the lines, so it has to be filled after they are drawn
      // to hide them behind the sign.
      const Rect box{cx - 4, cy - 4, cx + 5, cy + 5};
      fill_rect(s, intersect(box, inner), px(c, sys::window));
      if (!intersect(box, inner).empty()) frame(s, intersect(box, inner), line_px);
      hline(s, cx - 2, cx + 3, cy, px(c, sys::window_text));
      // The horizontal bar alone is a minus; the vertical one makes it a plus for an item that is
      // not expanded.
      if (!item.expanded) vline(s, cx, cy - 2, cy + 3, px(c, sys::window_text));
    }
    const Font* f = font();
    const int text_w = f ? f->measure(item.caption) : 0;
    const Rect label{cell + kTreeIndent + 2, top, cell + kTreeIndent + 2 + text_w + 4, top + h};
    const bool sel = i == look.selected;
    // Without focus the selection stays visible in the face colour, with normal text and no focus
    // rectangle.
    if (sel) fill_rect(s, intersect(label, inner), px(c, look.focused ? sys::highlight : sys::btn_face));
    draw_label(s, intersect({label.left + 2, label.top, label.right, label.bottom}, inner), item.caption,
               px(c, sel && look.focused ? sys::highlight_text : sys::window_text), {Align::Left, true, false});
    if (sel && look.focused) focus(s, intersect(label, inner));
  }
}
}  // namespace

void paint_tree_view(Surface& s, const Rect& r, const TreeLook& look, const SysColors& c) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_tree_view_in(t, q, look, c); });
}

namespace {
void paint_themed_background_in(Surface& s, const Rect& r, std::string_view style_class, int part, int state) {
  if (r.empty()) return;
  // Only the class passed in is lowered, so the names compared here must be written in lower case.
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  auto is = [&](std::string_view name) {
    return std::equal(style_class.begin(), style_class.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  if (is("button")) {
    uint32_t top = theme::button_top, bottom = theme::button_bottom, border = theme::button_border;
    // States as paint_themed_push_button_in numbers them: 2 hot, 3 pressed, 4 disabled, 5 default.
    // Others, 1 among them, keep the plain colours.
    if (state == 3) top = theme::pressed_top, bottom = theme::pressed_bottom;
    if (state == 4) top = bottom = theme::disabled_face, border = theme::disabled_border;
    vgradient(s, r, top, bottom);
    round_frame(s, r, border, mix(border, top, 160));
    if (state == 2 || state == 5) {
      const uint32_t ring = state == 2 ? theme::hot_ring : theme::default_ring;
      const Rect in = inset(r, 1);
      // A ring needs more than 2 pixels each way inside the border, since its corners are left
      // out.
      if (in.width() > 2 && in.height() > 2) {
        hline(s, in.left + 1, in.right - 1, in.top, ring);
        hline(s, in.left + 1, in.right - 1, in.bottom - 1, ring);
        vline(s, in.left, in.top + 1, in.bottom - 1, ring);
        vline(s, in.right - 1, in.top + 1, in.bottom - 1, ring);
      }
    }
    return;
  }
  if (is("status")) {
    vgradient(s, r, theme::status_top, theme::status_bottom);
    hline(s, r.left, r.right, r.top, theme::status_line);
    if (part == 3) {  // the gripper: a triangle of 2 x 2 dots toward the bottom-right corner
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col <= row; ++col) {
          // Row 2 is the lowest, 4 pixels above the bottom, and row r holds r + 1 dots counted
          // from the right, six in all. Each light dot goes down first, one pixel further right
          // and down, and the dark one covers most of it.
          const int x = r.right - 4 - col * 4, y = r.bottom - 4 - (2 - row) * 4;
          fill_rect(s, intersect({x + 1, y + 1, x + 3, y + 3}, r), theme::grip_light);
          fill_rect(s, intersect({x, y, x + 2, y + 2}, r), theme::grip_dark);
        }
    }
    return;
  }
  // Any class other than the two above gets a flat panel with a thin border, whatever its part and
  // state.
  fill_rect(s, r, theme::panel);
  frame(s, r, theme::status_line);
}
}  // namespace

void paint_themed_background(Surface& s, const Rect& r, std::string_view style_class, int part, int state) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_themed_background_in(t, q, style_class, part, state); });
}

namespace {
void paint_themed_push_button_in(Surface& s, const Rect& r, const ButtonLook& look, bool hot) {
  if (r.empty()) return;
  // The order sets the priority: disabled wins over pressed, pressed over hot and hot over
  // default, so a default button under the pointer shows the hot ring.
  const int state = look.disabled ? 4 : look.pressed ? 3 : hot ? 2 : look.is_default ? 5 : 1;
  paint_themed_background_in(s, r, "Button", 1, state);
  // Unlike the classic button the caption does not shift while pressed; the reversed gradient
  // alone shows the press.
  const Rect text_box = inset(r, 3);
  draw_label(s, text_box, look.caption, look.disabled ? theme::disabled_text : theme::text,
             {Align::Center, true, true});
  if (look.focused && !look.disabled) focus(s, inset(r, 3));
}
}  // namespace

void paint_themed_push_button(Surface& s, const Rect& r, const ButtonLook& look, bool hot) {
  clipped(s, r, [&](Surface& t, const Rect& q) { paint_themed_push_button_in(t, q, look, hot); });
}

}  // namespace cvn::windows::raster
