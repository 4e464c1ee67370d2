// TBrowse and TBColumn. The browse keeps its public state in members (so programs
// may read and assign them) and its drawing bookkeeping in native state; every
// change only marks rows, and stabilize() draws one row per step.
#include "platform/screen/tbrowse.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/object.h"
#include "platform/screen/colors.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

struct ColorRectEntry {
  int top, left, bottom, right;  // data rows and column numbers of the browse
  int standard, enhanced;        // colour indexes into colorSpec
};

struct BrowseState final : NativeState {
  std::vector<Value> columns;
  std::vector<int> widths;  // cached by configure
  bool configured = false;
  bool frame_dirty = true;
  bool reposition = false;  // re-sync the cursor row with the rows above it
  std::vector<uint8_t> dirty;  // per data row, 0-based
  std::vector<ColorRectEntry> rects;
  bool hilited = false;
  int last_row = 1, last_col = 1, last_freeze = 0;
  Rect last_rect{-1, -1, -1, -1};
};

struct Place {
  int index;  // 1-based column number
  int x;      // screen column where the cell starts
  int w;      // drawn width (cut at the right edge)
  int sep_x;  // where the separator before it starts, -1 when none
  std::string sep;
};

struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0;
  int head_lines = 0, foot_lines = 0;
  bool head_sep = false, foot_sep = false;
  int data_top = 0, rows = 0;
  int frozen_width = 0;   // from left, without the separator after the frozen part
  int first_scroll = 0;   // offset from left of the first scrolling column
  int left_visible = 0, right_visible = 0;
  std::vector<Place> places;
};

BrowseState& state(const Value& self) {
  if (auto* s = native_state<BrowseState>(self)) return *s;
  ObjectData* o = self.deref().as_object();
  static BrowseState scratch;  // only reached for a receiver that is not an object
  if (!o) return scratch;
  o->native = std::make_unique<BrowseState>();
  return *static_cast<BrowseState*>(o->native.get());
}

Value& m(const Value& self, std::string_view name) { return slot(self, name); }
int num(const Value& self, std::string_view name, int def = 0) {
  const Value v = slot(self, name);
  return v.is_num() ? static_cast<int>(std::clamp<int64_t>(v.as_int(), -1000000, 1000000)) : def;
}
void set_num(const Value& self, std::string_view name, int n) { slot(self, name) = Value::integer(n); }
std::string text_of(const Value& v) { return v.is_str() ? v.as_str() : std::string(); }

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(';', start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

std::string fit(const std::string& s, int w) {
  if (w <= 0) return std::string();
  std::string r = s.substr(0, static_cast<size_t>(w));
  r.resize(static_cast<size_t>(w), ' ');
  return r;
}

std::string cell_text(const Value& column, const Value& v) {
  return transform_text(v, text_of(slot(column, "picture")));
}

// Colour attribute of index i (1-based) of the browse's colour string.
uint8_t color_at(const Value& self, int index) {
  std::string colors = text_of(m(self, "colorSpec"));
  if (colors.empty()) colors = current_colors().text();
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = colors.find(',', start);
    parts.push_back(colors.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  auto pair = [&](size_t i) -> std::optional<uint8_t> {
    if (i >= parts.size()) return std::nullopt;
    std::string t = parts[i];
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    if (t.empty()) return std::nullopt;
    return parse_color_pair(t);
  };
  if (index >= 1) {
    if (auto a = pair(static_cast<size_t>(index - 1))) return *a;
  }
  if (auto a = pair(0)) return *a;
  return color_attr(ColorPart::standard);
}

Value skip(const Value& self, int n) {
  const Value block = m(self, "skipBlock");
  if (!block.is_block()) return Value::integer(0);
  return eval_with(block, n, self);
}
int skip_n(const Value& self, int n) {
  const Value r = skip(self, n);
  return r.is_num() ? static_cast<int>(std::clamp<int64_t>(r.as_int(), -1000000, 1000000)) : 0;
}

Layout layout(const Value& self, BrowseState& st) {
  Layout L;
  TextScreen& scr = text_screen();
  // Corners far off the screen are cut to it plus one, so sizes stay small.
  L.top = std::clamp(num(self, "nTop", 0), -1, kMaxRows);
  L.left = std::clamp(num(self, "nLeft", 0), -1, kMaxCols);
  L.bottom = std::clamp(num(self, "nBottom", scr.max_row()), -1, kMaxRows);
  L.right = std::clamp(num(self, "nRight", scr.max_col()), -1, kMaxCols);
  const int count = static_cast<int>(st.columns.size());
  bool any_head = false, any_foot = false;
  L.head_sep = !text_of(m(self, "headSep")).empty();
  L.foot_sep = !text_of(m(self, "footSep")).empty();
  for (const Value& c : st.columns) {
    const auto h = split_lines(text_of(slot(c, "heading")));
    const auto f = split_lines(text_of(slot(c, "footing")));
    if (!h.empty()) any_head = true;
    if (!f.empty()) any_foot = true;
    L.head_lines = std::max<int>(L.head_lines, static_cast<int>(h.size()));
    L.foot_lines = std::max<int>(L.foot_lines, static_cast<int>(f.size()));
    if (!text_of(slot(c, "headSep")).empty()) L.head_sep = true;
    if (!text_of(slot(c, "footSep")).empty()) L.foot_sep = true;
  }
  if (!any_head) L.head_lines = 0;
  if (!any_foot) L.foot_lines = 0;
  L.data_top = L.top + L.head_lines + (L.head_sep ? 1 : 0);
  const int data_bottom = L.bottom - L.foot_lines - (L.foot_sep ? 1 : 0);
  L.rows = std::max(0, data_bottom - L.data_top + 1);

  auto width = [&](int c) { return c >= 1 && c <= static_cast<int>(st.widths.size()) ? st.widths[c - 1] : 0; };
  auto sep_before = [&](int c) {
    const Value s = slot(st.columns[c - 1], "colSep");
    return s.is_str() ? s.as_str() : text_of(m(self, "colSep"));
  };
  const int freeze = std::clamp(num(self, "freeze", 0), 0, count);
  int x = L.left;
  bool first = true;
  for (int c = 1; c <= freeze; ++c) {
    std::string sep = first ? std::string() : sep_before(c);
    int sx = first ? -1 : x;
    int cx = x + static_cast<int>(sep.size());
    if (!first && cx + width(c) - 1 > L.right) break;
    L.places.push_back({c, cx, std::min(width(c), L.right - cx + 1), sx, sep});
    x = cx + width(c);
    first = false;
  }
  L.frozen_width = x - L.left;
  const int col_pos = num(self, "colPos", 1);
  int lv = std::clamp(num(self, "leftVisible", freeze + 1), freeze + 1, std::max(freeze + 1, count));
  if (col_pos > freeze && col_pos < lv) lv = col_pos;
  const size_t frozen_places = L.places.size();
  for (;;) {
    L.places.resize(frozen_places);
    int xx = x;
    bool f = first;
    int rv = lv - 1;
    L.first_scroll = L.frozen_width;
    for (int c = lv; c <= count; ++c) {
      std::string sep = f ? std::string() : sep_before(c);
      int sx = f ? -1 : xx;
      int cx = xx + static_cast<int>(sep.size());
      if (!f && cx + width(c) - 1 > L.right) break;
      if (f && cx > L.right) break;
      if (c == lv) L.first_scroll = cx - L.left;
      L.places.push_back({c, cx, std::min(width(c), L.right - cx + 1), sx, sep});
      xx = cx + width(c);
      rv = c;
      f = false;
    }
    if (col_pos > rv && col_pos <= count && lv < col_pos) {
      ++lv;
      continue;
    }
    L.left_visible = lv <= count ? lv : 0;
    L.right_visible = rv >= lv ? rv : 0;
    break;
  }
  return L;
}

// Publishes the layout's counts into the members, marking what must be drawn
// again when the geometry or the visible columns changed.
Layout sync(const Value& self, BrowseState& st) {
  const int old_lv = num(self, "leftVisible", 0);
  Layout L = layout(self, st);
  set_num(self, "rowCount", L.rows);
  set_num(self, "colCount", static_cast<int>(st.columns.size()));
  set_num(self, "leftVisible", L.left_visible);
  set_num(self, "rightVisible", L.right_visible);
  if (st.dirty.size() != static_cast<size_t>(L.rows)) {
    st.dirty.assign(static_cast<size_t>(L.rows), 1);
    st.frame_dirty = true;
  }
  if (old_lv != L.left_visible) {
    std::fill(st.dirty.begin(), st.dirty.end(), 1);
    st.frame_dirty = true;
  }
  return L;
}

void configure(const Value&, BrowseState& st) {
  st.widths.clear();
  for (const Value& c : st.columns) {
    const Value w = slot(c, "width");
    int width = 0;
    if (w.is_num() && w.as_int() > 0) {
      width = static_cast<int>(w.as_int());
    } else {
      for (const auto& s : split_lines(text_of(slot(c, "heading")))) width = std::max<int>(width, s.size());
      for (const auto& s : split_lines(text_of(slot(c, "footing")))) width = std::max<int>(width, s.size());
      const Value b = slot(c, "block");
      if (b.is_block()) width = std::max<int>(width, cell_text(c, eval_with(b)).size());
    }
    st.widths.push_back(std::min(width, kMaxCols));
  }
  st.configured = true;
  st.frame_dirty = true;
  std::fill(st.dirty.begin(), st.dirty.end(), 1);
}

// The colour pair {standard, enhanced} of a cell.
std::pair<int, int> cell_colors(BrowseState& st, const Value& column, int index, int row,
                                const Value& v) {
  std::pair<int, int> p{1, 2};
  auto take = [&](const Value& a) {
    ArrayData* arr = a.as_array();
    if (!arr) return;
    if (arr->items.size() >= 1 && arr->items[0].is_num()) p.first = static_cast<int>(arr->items[0].as_int());
    if (arr->items.size() >= 2 && arr->items[1].is_num()) p.second = static_cast<int>(arr->items[1].as_int());
  };
  take(slot(column, "defColor"));
  const Value cb = slot(column, "colorBlock");
  if (cb.is_block()) take(eval_with(cb, v));
  for (const ColorRectEntry& r : st.rects) {
    if (row >= r.top && row <= r.bottom && index >= r.left && index <= r.right) p = {r.standard, r.enhanced};
  }
  return p;
}

void draw_frame(const Value& self, BrowseState& st, const Layout& L) {
  TextScreen& scr = text_screen();
  const uint8_t std_attr = color_at(self, 1);
  auto blank_row = [&](int row) { scr.fill(Rect{row, L.left, row, L.right}, Cell{' ', std_attr}); };
  auto lines_row = [&](int row, int line, bool head) {
    blank_row(row);
    for (const Place& p : L.places) {
      const Value c = st.columns[p.index - 1];
      auto lines = split_lines(text_of(slot(c, head ? "heading" : "footing")));
      const int n = head ? L.head_lines : L.foot_lines;
      // Headings sit at the bottom of their lines, footings at the top.
      const int k = head ? line - (n - static_cast<int>(lines.size())) : line;
      if (k >= 0 && k < static_cast<int>(lines.size())) scr.write(row, p.x, fit(lines[k], p.w), std_attr);
    }
  };
  auto sep_row = [&](int row, std::string_view member) {
    blank_row(row);
    const std::string browse_sep = text_of(m(self, member));
    for (const Place& p : L.places) {
      const Value cs = slot(st.columns[p.index - 1], member);
      const std::string sep = cs.is_str() ? cs.as_str() : browse_sep;
      if (sep.empty()) continue;
      const char fillc = sep.back();
      scr.write(row, p.x, std::string(static_cast<size_t>(std::max(0, p.w)), fillc), std_attr);
      if (p.sep_x >= 0 && !p.sep.empty()) {
        std::string j = sep.size() >= p.sep.size() ? sep.substr(sep.size() - p.sep.size())
                                                    : std::string(p.sep.size() - sep.size(), fillc) + sep;
        scr.write(row, p.sep_x, j, std_attr);
      }
    }
  };
  for (int i = 0; i < L.head_lines; ++i) lines_row(L.top + i, i, true);
  if (L.head_sep) sep_row(L.top + L.head_lines, "headSep");
  const int foot_top = L.data_top + L.rows;
  if (L.foot_sep) sep_row(foot_top, "footSep");
  for (int i = 0; i < L.foot_lines; ++i) lines_row(foot_top + (L.foot_sep ? 1 : 0) + i, i, false);
}

// Draws data row `row` (1-based); the current cell in its enhanced colour when `lit`.
void draw_row(const Value& self, BrowseState& st, const Layout& L, int row, bool lit_cell) {
  TextScreen& scr = text_screen();
  const int screen_row = L.data_top + row - 1;
  const int row_pos = num(self, "rowPos", 1);
  const uint8_t std_attr = color_at(self, 1);
  const int d = row - row_pos;
  const int moved = d == 0 ? 0 : skip_n(self, d);
  const bool exists = moved == d;
  DispBatch batch;
  scr.fill(Rect{screen_row, L.left, screen_row, L.right}, Cell{' ', std_attr});
  if (exists) {
    const int col_pos = num(self, "colPos", 1);
    for (const Place& p : L.places) {
      if (p.sep_x >= 0) scr.write(screen_row, p.sep_x, p.sep, std_attr);
      const Value c = st.columns[p.index - 1];
      const Value b = slot(c, "block");
      const Value v = b.is_block() ? eval_with(b) : Value();
      const auto colors = cell_colors(st, c, p.index, row, v);
      const bool lit = lit_cell && row == row_pos && p.index == col_pos;
      scr.write(screen_row, p.x, fit(cell_text(c, v), p.w), color_at(self, lit ? colors.second : colors.first));
    }
  }
  if (moved != 0) skip_n(self, -moved);
}

void mark_row(BrowseState& st, int row) {
  if (row >= 1 && row <= static_cast<int>(st.dirty.size())) st.dirty[row - 1] = 1;
}

void unstable(const Value& self) { m(self, "stable") = Value::logical(false); }

// Notices members that programs assign directly (rowPos, colPos, freeze, the corners).
void notice_changes(const Value& self, BrowseState& st) {
  const Rect r{num(self, "nTop", 0), num(self, "nLeft", 0), num(self, "nBottom", text_screen().max_row()),
               num(self, "nRight", text_screen().max_col())};
  if (r.top != st.last_rect.top || r.left != st.last_rect.left || r.bottom != st.last_rect.bottom ||
      r.right != st.last_rect.right) {
    st.last_rect = r;
    st.configured = false;
  }
  const int row = num(self, "rowPos", 1), col = num(self, "colPos", 1), fr = num(self, "freeze", 0);
  if (fr != st.last_freeze) {
    st.last_freeze = fr;
    st.frame_dirty = true;
    std::fill(st.dirty.begin(), st.dirty.end(), 1);
  }
  if (row != st.last_row || col != st.last_col) {
    mark_row(st, st.last_row);
    mark_row(st, row);
    st.last_row = row;
    st.last_col = col;
  }
}

bool stabilize(const Value& self) {
  BrowseState& st = state(self);
  notice_changes(self, st);
  if (!st.configured) configure(self, st);
  Layout L = sync(self, st);
  if (L.rows <= 0) {
    if (st.frame_dirty) draw_frame(self, st, L);
    st.frame_dirty = false;
    m(self, "stable") = Value::logical(true);
    return true;
  }
  int row_pos = std::clamp(num(self, "rowPos", 1), 1, L.rows);
  set_num(self, "rowPos", row_pos);
  if (st.reposition) {
    st.reposition = false;
    // Back to the top row and forward again: the row the pointer comes back to is
    // the cursor row (a source may not return all the way, e.g. from a phantom row).
    const int back = -skip_n(self, -(row_pos - 1));
    const int forward = back != 0 ? skip_n(self, back) : 0;
    row_pos = forward + 1;
    set_num(self, "rowPos", row_pos);
    std::fill(st.dirty.begin(), st.dirty.end(), 1);
  }
  st.last_row = row_pos;
  st.last_col = num(self, "colPos", 1);
  if (st.frame_dirty) {
    draw_frame(self, st, L);
    st.frame_dirty = false;
  }
  // The cursor row first, so a slow source shows the interesting row at once.
  int row = 0;
  if (st.dirty[row_pos - 1]) row = row_pos;
  for (int r = 1; r <= L.rows && row == 0; ++r)
    if (st.dirty[r - 1]) row = r;
  if (row != 0) {
    st.dirty[row - 1] = 0;
    if (row == row_pos) st.hilited = false;
    draw_row(self, st, L, row, false);
  }
  if (std::find(st.dirty.begin(), st.dirty.end(), 1) != st.dirty.end()) {
    unstable(self);
    return false;
  }
  m(self, "stable") = Value::logical(true);
  if (slot(self, "autoLite").as_log()) {
    draw_row(self, st, L, row_pos, true);
    st.hilited = true;
  }
  // The screen cursor at the start of the current cell.
  for (const Place& p : L.places)
    if (p.index == num(self, "colPos", 1)) text_screen().set_pos(L.data_top + row_pos - 1, p.x);
  return true;
}

void force_stable(const Value& self) {
  // Every step clears one row, so this ends; the bound guards against blocks
  // that keep marking rows.
  for (int i = 0; i < 4 * kMaxRows && !stabilize(self); ++i) {
  }
}

void hilite(const Value& self, bool on) {
  BrowseState& st = state(self);
  if (!st.configured) configure(self, st);
  Layout L = sync(self, st);
  const int row_pos = num(self, "rowPos", 1);
  if (row_pos < 1 || row_pos > L.rows) return;
  draw_row(self, st, L, row_pos, on);
  st.hilited = on;
  for (const Place& p : L.places)
    if (p.index == num(self, "colPos", 1)) text_screen().set_pos(L.data_top + row_pos - 1, p.x);
}

// Row movement.
void begin_move(const Value& self, BrowseState& st) {
  m(self, "hitTop") = Value::logical(false);
  m(self, "hitBottom") = Value::logical(false);
  if (!st.configured) configure(self, st);
  sync(self, st);
  mark_row(st, num(self, "rowPos", 1));
  unstable(self);
}

void all_rows(BrowseState& st) { std::fill(st.dirty.begin(), st.dirty.end(), 1); }

void move_rows(const Value& self, int n) {
  BrowseState& st = state(self);
  begin_move(self, st);
  const int rows = std::max(1, num(self, "rowCount", 1));
  int row_pos = num(self, "rowPos", 1);
  const int moved = skip_n(self, n);
  if (moved == 0) {
    m(self, n > 0 ? "hitBottom" : "hitTop") = Value::logical(true);
    return;
  }
  const int target = row_pos + moved;
  if (target >= 1 && target <= rows) {
    set_num(self, "rowPos", target);
    st.last_row = target;
    mark_row(st, target);
    return;
  }
  set_num(self, "rowPos", std::clamp(target, 1, rows));
  st.last_row = num(self, "rowPos", 1);
  all_rows(st);
}

void page(const Value& self, int dir) {
  BrowseState& st = state(self);
  begin_move(self, st);
  const int rows = std::max(1, num(self, "rowCount", 1));
  const int moved = skip_n(self, dir * rows);
  if (moved == 0) {
    m(self, dir > 0 ? "hitBottom" : "hitTop") = Value::logical(true);
    return;
  }
  if (std::abs(moved) < rows) {
    // Short of a page: the cursor goes to the last (first) row there is.
    set_num(self, "rowPos", dir > 0 ? rows : 1);
    st.reposition = dir > 0;
  }
  st.last_row = num(self, "rowPos", 1);
  all_rows(st);
}

void go_end(const Value& self, bool top) {
  BrowseState& st = state(self);
  begin_move(self, st);
  const Value b = m(self, top ? "goTopBlock" : "goBottomBlock");
  if (b.is_block()) eval_with(b);
  set_num(self, "rowPos", top ? 1 : std::max(1, num(self, "rowCount", 1)));
  st.last_row = num(self, "rowPos", 1);
  st.reposition = !top;
  all_rows(st);
}

void set_col(const Value& self, int col) {
  BrowseState& st = state(self);
  if (!st.configured) configure(self, st);
  sync(self, st);
  m(self, "hitTop") = Value::logical(false);
  m(self, "hitBottom") = Value::logical(false);
  const int count = static_cast<int>(st.columns.size());
  if (count == 0) return;
  mark_row(st, num(self, "rowPos", 1));
  set_num(self, "colPos", std::clamp(col, 1, count));
  st.last_col = num(self, "colPos", 1);
  sync(self, st);
  unstable(self);
}

void pan_to(const Value& self, int left_visible) {
  BrowseState& st = state(self);
  if (!st.configured) configure(self, st);
  Layout L = sync(self, st);
  const int count = static_cast<int>(st.columns.size());
  const int freeze = std::clamp(num(self, "freeze", 0), 0, count);
  if (count <= freeze) return;
  left_visible = std::clamp(left_visible, freeze + 1, count);
  set_num(self, "leftVisible", left_visible);
  // Keep the cursor inside the visible scrolling columns.
  int col = num(self, "colPos", 1);
  if (col > freeze) {
    if (col < left_visible) col = left_visible;
    set_num(self, "colPos", col);
    Layout N = layout(self, st);
    if (col > N.right_visible && N.right_visible > 0) set_num(self, "colPos", N.right_visible);
  }
  (void)L;
  set_col(self, num(self, "colPos", 1));
  all_rows(st);
  st.frame_dirty = true;
}


Value m_init(Call& c) {
  const Value self = c.self();
  BrowseState& st = state(self);
  (void)st;
  TextScreen& scr = text_screen();
  auto coord = [&](int i, int def) { return c.arg(i).is_num() ? c.arg(i) : Value::integer(def); };
  m(self, "nTop") = coord(1, 0);
  m(self, "nLeft") = coord(2, 0);
  m(self, "nBottom") = coord(3, scr.max_row());
  m(self, "nRight") = coord(4, scr.max_col());
  m(self, "headSep") = Value::str("");
  m(self, "colSep") = Value::str(" ");
  m(self, "footSep") = Value::str("");
  m(self, "colorSpec") = Value::str(current_colors().text());
  m(self, "rowPos") = Value::integer(1);
  m(self, "colPos") = Value::integer(1);
  m(self, "freeze") = Value::integer(0);
  m(self, "autoLite") = Value::logical(true);
  m(self, "hitTop") = Value::logical(false);
  m(self, "hitBottom") = Value::logical(false);
  m(self, "stable") = Value::logical(false);
  m(self, "rowCount") = Value::integer(0);
  m(self, "colCount") = Value::integer(0);
  m(self, "leftVisible") = Value::integer(0);
  m(self, "rightVisible") = Value::integer(0);
  return self;
}

bool is_column(const Value& v) { return v.is_object() && is_derived_from(v, Value::str("TBColumn")); }

Value m_add_column(Call& c) {
  const Value col = c.arg(1);
  if (!is_column(col)) {
    raise_args_of("TBROWSE:ADDCOLUMN", c);
    return c.self();
  }
  BrowseState& st = state(c.self());
  st.columns.push_back(col);
  st.configured = false;
  set_num(c.self(), "colCount", static_cast<int>(st.columns.size()));
  unstable(c.self());
  return c.self();
}

bool column_index(Call& c, std::string_view op, int& index, bool allow_end) {
  BrowseState& st = state(c.self());
  const int count = static_cast<int>(st.columns.size());
  const Value n = c.arg(1);
  if (!n.is_num() || n.as_int() < 1 || n.as_int() > count + (allow_end ? 1 : 0)) {
    raise_args_of(op, c, gen::arg_value);
    return false;
  }
  index = static_cast<int>(n.as_int());
  return true;
}

Value m_ins_column(Call& c) {
  int i = 0;
  if (!column_index(c, "TBROWSE:INSCOLUMN", i, true) || !is_column(c.arg(2))) {
    if (i) raise_args_of("TBROWSE:INSCOLUMN", c);
    return Value();
  }
  BrowseState& st = state(c.self());
  st.columns.insert(st.columns.begin() + (i - 1), c.arg(2));
  st.configured = false;
  set_num(c.self(), "colCount", static_cast<int>(st.columns.size()));
  unstable(c.self());
  return c.arg(2);
}

Value m_del_column(Call& c) {
  int i = 0;
  if (!column_index(c, "TBROWSE:DELCOLUMN", i, false)) return Value();
  BrowseState& st = state(c.self());
  Value old = st.columns[i - 1];
  st.columns.erase(st.columns.begin() + (i - 1));
  st.configured = false;
  const int count = static_cast<int>(st.columns.size());
  set_num(c.self(), "colCount", count);
  if (num(c.self(), "colPos", 1) > count) set_num(c.self(), "colPos", std::max(1, count));
  unstable(c.self());
  return old;
}

Value m_get_column(Call& c) {
  int i = 0;
  if (!column_index(c, "TBROWSE:GETCOLUMN", i, false)) return Value();
  return state(c.self()).columns[i - 1];
}

Value m_set_column(Call& c) {
  int i = 0;
  if (!column_index(c, "TBROWSE:SETCOLUMN", i, false)) return Value();
  if (!is_column(c.arg(2))) {
    raise_args_of("TBROWSE:SETCOLUMN", c);
    return Value();
  }
  BrowseState& st = state(c.self());
  Value old = st.columns[i - 1];
  st.columns[i - 1] = c.arg(2);
  st.configured = false;
  unstable(c.self());
  return old;
}

Value m_col_width(Call& c) {
  BrowseState& st = state(c.self());
  const Value n = c.arg(1);
  if (!st.configured) configure(c.self(), st);
  if (!n.is_num() || n.as_int() < 1 || n.as_int() > static_cast<int64_t>(st.widths.size())) return Value::integer(0);
  return Value::integer(st.widths[n.as_int() - 1]);
}

Value m_down(Call& c) { move_rows(c.self(), 1); return c.self(); }
Value m_up(Call& c) { move_rows(c.self(), -1); return c.self(); }
Value m_page_down(Call& c) { page(c.self(), 1); return c.self(); }
Value m_page_up(Call& c) { page(c.self(), -1); return c.self(); }
Value m_go_top(Call& c) { go_end(c.self(), true); return c.self(); }
Value m_go_bottom(Call& c) { go_end(c.self(), false); return c.self(); }
Value m_left(Call& c) {
  const int col = num(c.self(), "colPos", 1);
  if (col > 1) set_col(c.self(), col - 1);
  return c.self();
}
Value m_right(Call& c) {
  const int col = num(c.self(), "colPos", 1);
  if (col < static_cast<int>(state(c.self()).columns.size())) set_col(c.self(), col + 1);
  return c.self();
}
Value m_home(Call& c) {
  BrowseState& st = state(c.self());
  if (!st.configured) configure(c.self(), st);
  sync(c.self(), st);
  const int freeze = num(c.self(), "freeze", 0);
  set_col(c.self(), freeze > 0 ? 1 : std::max(1, num(c.self(), "leftVisible", 1)));
  return c.self();
}
Value m_end(Call& c) {
  BrowseState& st = state(c.self());
  if (!st.configured) configure(c.self(), st);
  sync(c.self(), st);
  set_col(c.self(), std::max(1, num(c.self(), "rightVisible", 1)));
  return c.self();
}
Value m_pan_left(Call& c) { pan_to(c.self(), num(c.self(), "leftVisible", 1) - 1); return c.self(); }
Value m_pan_right(Call& c) {
  BrowseState& st = state(c.self());
  if (!st.configured) configure(c.self(), st);
  sync(c.self(), st);
  if (num(c.self(), "rightVisible", 0) < static_cast<int>(st.columns.size()))
    pan_to(c.self(), num(c.self(), "leftVisible", 1) + 1);
  return c.self();
}
Value m_pan_home(Call& c) {
  set_num(c.self(), "colPos", 1);
  set_num(c.self(), "leftVisible", std::max(0, num(c.self(), "freeze", 0)) + 1);
  set_col(c.self(), 1);
  BrowseState& st = state(c.self());
  all_rows(st);
  st.frame_dirty = true;
  return c.self();
}
Value m_pan_end(Call& c) { set_col(c.self(), static_cast<int>(state(c.self()).columns.size())); return c.self(); }

Value m_refresh_all(Call& c) {
  BrowseState& st = state(c.self());
  // The rows are read afresh, so an earlier failed move says nothing any more.
  m(c.self(), "hitTop") = Value::logical(false);
  m(c.self(), "hitBottom") = Value::logical(false);
  st.reposition = true;
  st.frame_dirty = true;
  all_rows(st);
  unstable(c.self());
  return c.self();
}
Value m_refresh_current(Call& c) {
  BrowseState& st = state(c.self());
  if (!st.configured) configure(c.self(), st);
  sync(c.self(), st);
  mark_row(st, num(c.self(), "rowPos", 1));
  unstable(c.self());
  return c.self();
}
Value m_invalidate(Call& c) {
  BrowseState& st = state(c.self());
  st.frame_dirty = true;
  all_rows(st);
  unstable(c.self());
  return c.self();
}
Value m_configure(Call& c) {
  state(c.self()).configured = false;
  unstable(c.self());
  return c.self();
}
Value m_stabilize(Call& c) { return Value::logical(stabilize(c.self())); }
Value m_force_stable(Call& c) { force_stable(c.self()); return c.self(); }
Value m_hilite(Call& c) { hilite(c.self(), true); return c.self(); }
Value m_dehilite(Call& c) { hilite(c.self(), false); return c.self(); }

Value m_color_rect(Call& c) {
  ArrayData* r = c.arg(1).as_array();
  ArrayData* p = c.arg(2).as_array();
  auto n = [](ArrayData* a, size_t i) { return i < a->items.size() && a->items[i].is_num(); };
  if (!r || !p || !n(r, 0) || !n(r, 1) || !n(r, 2) || !n(r, 3) || !n(p, 0) || !n(p, 1)) {
    raise_args_of("TBROWSE:COLORRECT", c);
    return c.self();
  }
  BrowseState& st = state(c.self());
  ColorRectEntry e{static_cast<int>(r->items[0].as_int()), static_cast<int>(r->items[1].as_int()),
                   static_cast<int>(r->items[2].as_int()), static_cast<int>(r->items[3].as_int()),
                   static_cast<int>(p->items[0].as_int()), static_cast<int>(p->items[1].as_int())};
  // A rectangle that covers all earlier ones replaces them.
  std::erase_if(st.rects, [&](const ColorRectEntry& o) {
    return e.top <= o.top && e.left <= o.left && e.bottom >= o.bottom && e.right >= o.right;
  });
  st.rects.push_back(e);
  for (int row = e.top; row <= e.bottom; ++row) mark_row(st, row);
  unstable(c.self());
  return c.self();
}

Value m_view_area(Call& c) {
  BrowseState& st = state(c.self());
  if (!st.configured) configure(c.self(), st);
  Layout L = sync(c.self(), st);
  return Value::array({Value::integer(L.data_top), Value::integer(L.left), Value::integer(L.data_top + L.rows - 1),
                       Value::integer(L.right), Value::integer(L.frozen_width)});
}

Value m_first_scr_col(Call& c) {
  BrowseState& st = state(c.self());
  if (!st.configured) configure(c.self(), st);
  return Value::integer(sync(c.self(), st).first_scroll);
}

// TBColumn.
Value m_col_init(Call& c) {
  const Value self = c.self();
  slot(self, "heading") = c.arg(1).is_str() ? c.arg(1) : Value::str("");
  slot(self, "block") = c.arg(2);
  slot(self, "footing") = Value::str("");
  slot(self, "defColor") = Value::array({Value::integer(1), Value::integer(2)});
  return self;
}

void define_tbrowse(ClassBuilder& b) {
  for (const char* v : {"nTop", "nLeft", "nBottom", "nRight", "goTopBlock", "goBottomBlock", "skipBlock", "headSep",
                        "colSep", "footSep", "colorSpec", "cargo", "rowPos", "colPos", "freeze", "autoLite", "hitTop",
                        "hitBottom", "stable", "rowCount", "colCount", "leftVisible", "rightVisible"})
    b.var(v);
  b.method("Init", m_init);
  b.method("addColumn", m_add_column);
  b.method("insColumn", m_ins_column);
  b.method("delColumn", m_del_column);
  b.method("getColumn", m_get_column);
  b.method("setColumn", m_set_column);
  b.method("colWidth", m_col_width);
  b.method("down", m_down);
  b.method("up", m_up);
  b.method("pageDown", m_page_down);
  b.method("pageUp", m_page_up);
  b.method("goTop", m_go_top);
  b.method("goBottom", m_go_bottom);
  b.method("left", m_left);
  b.method("right", m_right);
  b.method("home", m_home);
  b.method("end", m_end);
  b.method("_end", m_end);
  b.method("panLeft", m_pan_left);
  b.method("panRight", m_pan_right);
  b.method("panHome", m_pan_home);
  b.method("panEnd", m_pan_end);
  b.method("refreshAll", m_refresh_all);
  b.method("refreshCurrent", m_refresh_current);
  b.method("forceStable", m_force_stable);
  b.method("stabilize", m_stabilize);
  b.method("invalidate", m_invalidate);
  b.method("configure", m_configure);
  b.method("hilite", m_hilite);
  b.method("deHilite", m_dehilite);
  b.method("colorRect", m_color_rect);
  b.method("viewArea", m_view_area);
  b.method("firstScrCol", m_first_scr_col);
}

void define_tbcolumn(ClassBuilder& b) {
  for (const char* v : {"block", "cargo", "colorBlock", "colSep", "defColor", "footing", "footSep", "heading",
                        "headSep", "picture", "width"})
    b.var(v);
  b.method("Init", m_col_init);
}

Value fn_tbrowse(Call&) { return tbrowse_class(); }
Value fn_tbcolumn(Call&) { return tbcolumn_class(); }

}  // namespace

Value tbrowse_class() { return class_function("TBrowse", define_tbrowse); }
Value tbcolumn_class() { return class_function("TBColumn", define_tbcolumn); }

void register_tbrowse_functions() {
  define_builtin("TBROWSE", fn_tbrowse, 0);
  define_builtin("TBCOLUMN", fn_tbcolumn, 0);
}

}  // namespace cvn::screen
