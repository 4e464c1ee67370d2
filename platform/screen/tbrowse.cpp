// TBrowse and TBColumn. The browse keeps its public state in members (so programs
// may read and assign them) and its drawing bookkeeping in native state: the
// layout and the parsed colours, cached until a member they depend on changes,
// and per data row the cell texts last read, so a row that only changes colour
// (the cursor leaving it, a colour rectangle) is painted again without reading
// the data source. Between calls the data source stands on the cursor row.
//
// Moves only mark rows: a row move inside the window marks the two rows, a move
// past its edge scrolls the screen and marks the one new row, a page move or a
// refresh re-anchors the window around the current record, keeping it full
// while records exist above or below. stabilize() draws the marked rows in
// order, one skip between neighbours; while input waits it draws one row per
// call, so typing interrupts a slow redraw.
#include "platform/screen/tbrowse.h"

#include <algorithm>
#include <typeinfo>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/object.h"
#include "platform/runtime/symbols.h"
#include "platform/screen/colors.h"
#include "platform/screen/events.h"
#include "platform/screen/names.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

struct ColorRectEntry {
  int top, left, bottom, right;  // data rows and column numbers of the browse
  int standard, enhanced;        // colour indexes into colorSpec
};

struct Place {
  int index;  // 1-based column number
  int x;      // screen column where the cell starts
  int w;      // drawn width (cut at the right edge)
  int sep_x;  // where the separator before it starts, -1 when none
  std::string sep;
  friend bool operator==(const Place&, const Place&) = default;
};

struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0;
  int head_lines = 0, foot_lines = 0;
  bool head_sep = false, foot_sep = false;
  int data_top = 0, rows = 0;
  int frozen_width = 0;  // from left, without the separator after the frozen part
  int first_scroll = 0;  // offset from left of the first scrolling column
  int left_visible = 0, right_visible = 0;
  std::vector<Place> places;
};

bool same_geometry(const Layout& a, const Layout& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right &&
         a.head_lines == b.head_lines && a.foot_lines == b.foot_lines && a.head_sep == b.head_sep &&
         a.foot_sep == b.foot_sep && a.places == b.places;
}

// What a data row needs before the browse is stable: only its highlight moved
// (recolor), painted from what was read (paint), or read again (fetch).
enum class Need : uint8_t { none, recolor, paint, fetch };

// A data row as last read: whether it holds a record, and per place its text
// and colour pair.
struct RowCache {
  bool valid = false;
  bool exists = false;
  std::vector<std::string> texts;
  std::vector<std::pair<int, int>> colors;
  int lit = 0;  // the column shown highlighted in the row, 0: none
};

struct BrowseState final : NativeState {
  void trace(Tracer& t) const override {
    for (const Value& c : columns) t(c);
    for (const Value& k : layout_key) t(k);
  }
  void clear_refs() override {
    std::vector<Value>().swap(columns);
    std::vector<Value>().swap(layout_key);
  }
  std::vector<Value> columns;
  std::vector<int> widths;  // cached by configure
  bool configured = false;

  // The layout and what it was computed from.
  Layout layout;
  bool layout_valid = false;
  std::vector<Value> layout_key;

  // The colour attributes of colorSpec, by index (1-based in colorSpec).
  std::string colors_text;
  bool colors_valid = false;
  std::vector<std::optional<uint8_t>> pairs;
  uint8_t standard = 0x07;

  bool frame_dirty = true;
  std::optional<int> anchor;  // re-anchor the window: the cursor's wanted row
  std::vector<Need> need;     // per data row, 0-based
  std::vector<RowCache> rows;
  std::vector<ColorRectEntry> rects;
  int lit_row = 0, lit_col = 0;  // where the highlight is drawn, 0: nowhere
  int scroll = 0;  // rows the screen still has to move up (down: negative) before painting
  int last_row = 1, last_col = 1;
  // The browse's own members by symbol, found once: the slots of an instance
  // stay where they are for its life, and so does this state.
  std::vector<Value*> own;
  std::vector<std::vector<Value*>> column_own;  // the same per column, by position
};

BrowseState& state(const Value& self) {
  if (auto* s = native_state<BrowseState>(self)) return *s;
  ObjectData* o = self.deref().as_object();
  static BrowseState scratch;  // only reached for a receiver that is not an object
  if (!o) return scratch;
  o->native = std::make_unique<BrowseState>();
  return *static_cast<BrowseState*>(o->native.get());
}

Value*& cached(std::vector<Value*>& own, Symbol name) {
  if (name >= own.size()) own.resize(name + 1, nullptr);
  return own[name];
}

Value& m(const Value& self, Symbol name) {
  ObjectData* o = self.deref().as_object();
  NativeState* n = o ? o->native.get() : nullptr;
  if (!n || typeid(*n) != typeid(BrowseState)) return slot(self, name);
  Value*& at = cached(static_cast<BrowseState*>(n)->own, name);
  if (!at) at = &slot(self, name);
  return *at;
}

// Member `name` of column i (0-based); the browse holds its columns, so their
// slots stay where they are while it does.
Value& cm(BrowseState& st, size_t i, Symbol name) {
  if (st.column_own.size() != st.columns.size()) st.column_own.assign(st.columns.size(), {});
  Value*& at = cached(st.column_own[i], name);
  if (!at) at = &slot(st.columns[i], name);
  return *at;
}
int num(const Value& self, Symbol name, int def = 0) {
  const Value& v = m(self, name);
  return v.is_num() ? static_cast<int>(std::clamp<int64_t>(v.as_int(), -1000000, 1000000)) : def;
}
void set_num(const Value& self, Symbol name, int n) {
  Value& v = m(self, name);
  if (!v.is_num() || v.as_num() != n) v = Value::integer(n);
}
void set_log(const Value& self, Symbol name, bool b) { m(self, name) = Value::logical(b); }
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
  return transform_text(v, text_of(slot(column, msg::picture)));
}

// ---- colours ------------------------------------------------------------------------

void parse_colors(const Value& self, BrowseState& st) {
  const Value& color_spec = m(self, msg::colorSpec);
  const bool own = color_spec.is_str() && color_spec.len() > 0;
  if (st.colors_valid && own && color_spec.as_str() == st.colors_text) return;
  std::string colors = own ? color_spec.as_str() : current_colors().text();
  if (st.colors_valid && colors == st.colors_text) return;
  st.colors_text = colors;
  st.colors_valid = true;
  st.pairs.clear();
  size_t start = 0;
  for (;;) {
    size_t p = colors.find(',', start);
    std::string t = colors.substr(start, p == std::string::npos ? std::string::npos : p - start);
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    st.pairs.push_back(t.empty() ? std::nullopt : parse_color_pair(t));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  st.standard = !st.pairs.empty() && st.pairs[0] ? *st.pairs[0] : color_attr(ColorPart::standard);
}

// Colour attribute of index i (1-based) of the browse's colour string; the first
// pair stands in for a missing one.
uint8_t color_at(const BrowseState& st, int index) {
  if (index >= 1 && static_cast<size_t>(index) <= st.pairs.size() && st.pairs[index - 1]) return *st.pairs[index - 1];
  return st.standard;
}

// ---- the data source ----------------------------------------------------------------

int skip_n(const Value& self, int n) {
  const Value block = m(self, msg::skipBlock);
  if (!block.is_block()) return 0;
  const Value r = eval_with(block, n, self);
  return r.is_num() ? static_cast<int>(std::clamp<int64_t>(r.as_int(), -1000000, 1000000)) : 0;
}

// ---- layout -------------------------------------------------------------------------

Layout compute_layout(const Value& self, const BrowseState& st) {
  Layout L;
  TextScreen& scr = text_screen();
  // Corners far off the screen are cut to it plus one, so sizes stay small.
  L.top = std::clamp(num(self, msg::nTop, 0), -1, kMaxRows);
  L.left = std::clamp(num(self, msg::nLeft, 0), -1, kMaxCols);
  L.bottom = std::clamp(num(self, msg::nBottom, scr.max_row()), -1, kMaxRows);
  L.right = std::clamp(num(self, msg::nRight, scr.max_col()), -1, kMaxCols);
  const int count = static_cast<int>(st.columns.size());
  bool any_head = false, any_foot = false;
  L.head_sep = !text_of(m(self, msg::headSep)).empty();
  L.foot_sep = !text_of(m(self, msg::footSep)).empty();
  for (const Value& c : st.columns) {
    const auto h = split_lines(text_of(slot(c, msg::heading)));
    const auto f = split_lines(text_of(slot(c, msg::footing)));
    if (!h.empty()) any_head = true;
    if (!f.empty()) any_foot = true;
    L.head_lines = std::max<int>(L.head_lines, static_cast<int>(h.size()));
    L.foot_lines = std::max<int>(L.foot_lines, static_cast<int>(f.size()));
    if (!text_of(slot(c, msg::headSep)).empty()) L.head_sep = true;
    if (!text_of(slot(c, msg::footSep)).empty()) L.foot_sep = true;
  }
  if (!any_head) L.head_lines = 0;
  if (!any_foot) L.foot_lines = 0;
  L.data_top = L.top + L.head_lines + (L.head_sep ? 1 : 0);
  const int data_bottom = L.bottom - L.foot_lines - (L.foot_sep ? 1 : 0);
  L.rows = std::clamp(data_bottom - L.data_top + 1, 0, kMaxRows);

  auto width = [&](int c) { return c >= 1 && c <= static_cast<int>(st.widths.size()) ? st.widths[c - 1] : 0; };
  auto sep_before = [&](int c) {
    const Value s = slot(st.columns[c - 1], msg::colSep);
    return s.is_str() ? s.as_str() : text_of(m(self, msg::colSep));
  };
  const int freeze = std::clamp(num(self, msg::freeze, 0), 0, count);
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
  const int col_pos = num(self, msg::colPos, 1);
  int lv = std::clamp(num(self, msg::leftVisible, freeze + 1), freeze + 1, std::max(freeze + 1, count));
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

// The members the layout is computed from, in one list compared value by value.
template <class Visit>
void for_layout_members(const Value& self, BrowseState& st, Visit visit) {
  for (Symbol s : std::initializer_list<Symbol>{msg::nTop, msg::nLeft, msg::nBottom, msg::nRight, msg::headSep,
                                                msg::colSep, msg::footSep, msg::freeze, msg::colPos, msg::leftVisible})
    visit(m(self, s));
  for (size_t i = 0; i < st.columns.size(); ++i)
    for (Symbol s : std::initializer_list<Symbol>{msg::heading, msg::footing, msg::headSep, msg::colSep, msg::footSep,
                                                  msg::width})
      visit(cm(st, i, s));
  visit(Value::integer(text_screen().rows() * kMaxCols + text_screen().cols()));
}

std::vector<Value> layout_key(const Value& self, BrowseState& st) {
  std::vector<Value> k;
  k.reserve(11 + 6 * st.columns.size());
  for_layout_members(self, st, [&](const Value& v) { k.push_back(v); });
  return k;
}

bool layout_key_unchanged(const Value& self, BrowseState& st) {
  size_t i = 0;
  bool same = true;
  for_layout_members(self, st, [&](const Value& v) {
    same = same && i < st.layout_key.size() && v.identical(st.layout_key[i]);
    ++i;
  });
  return same && i == st.layout_key.size();
}

void configure(const Value&, BrowseState& st) {
  st.widths.clear();
  for (const Value& c : st.columns) {
    const Value w = slot(c, msg::width);
    int width = 0;
    if (w.is_num() && w.as_int() > 0) {
      width = static_cast<int>(std::min<int64_t>(w.as_int(), kMaxCols));
    } else {
      for (const auto& s : split_lines(text_of(slot(c, msg::heading)))) width = std::max<int>(width, s.size());
      for (const auto& s : split_lines(text_of(slot(c, msg::footing)))) width = std::max<int>(width, s.size());
      const Value b = slot(c, msg::block);
      if (b.is_block()) width = std::max<int>(width, cell_text(c, eval_with(b)).size());
    }
    st.widths.push_back(std::min(width, kMaxCols));
  }
  st.configured = true;
  st.layout_valid = false;
}

void fetch_all(BrowseState& st) {
  std::fill(st.need.begin(), st.need.end(), Need::fetch);
  for (RowCache& r : st.rows) r.valid = false;
}

// The current layout: computed again only when a member it depends on changed;
// a change of the visible columns or the geometry marks every row and the frame.
const Layout& current_layout(const Value& self, BrowseState& st) {
  if (!st.configured) configure(self, st);
  if (!st.layout_valid || !layout_key_unchanged(self, st)) {
    Layout L = compute_layout(self, st);
    const bool same = st.layout_valid && same_geometry(L, st.layout);
    st.layout = std::move(L);
    st.layout_valid = true;
    set_num(self, msg::rowCount, st.layout.rows);
    set_num(self, msg::colCount, static_cast<int>(st.columns.size()));
    set_num(self, msg::leftVisible, st.layout.left_visible);
    set_num(self, msg::rightVisible, st.layout.right_visible);
    st.layout_key = layout_key(self, st);  // after publishing leftVisible
    st.scroll = 0;  // every row is painted afresh
    if (st.need.size() != static_cast<size_t>(st.layout.rows)) {
      st.need.assign(static_cast<size_t>(st.layout.rows), Need::fetch);
      st.rows.assign(static_cast<size_t>(st.layout.rows), RowCache{});
      st.frame_dirty = true;
    } else if (!same) {
      fetch_all(st);
      st.frame_dirty = true;
    }
  }
  return st.layout;
}

// ---- drawing ------------------------------------------------------------------------

void draw_frame(const Value& self, const BrowseState& st, const Layout& L) {
  TextScreen& scr = text_screen();
  const uint8_t std_attr = color_at(st, 1);
  auto blank_row = [&](int row) { scr.fill(Rect{row, L.left, row, L.right}, Cell{' ', std_attr}); };
  auto lines_row = [&](int row, int line, bool head) {
    blank_row(row);
    for (const Place& p : L.places) {
      const Value c = st.columns[p.index - 1];
      auto lines = split_lines(text_of(slot(c, head ? msg::heading : msg::footing)));
      const int n = head ? L.head_lines : L.foot_lines;
      // Headings sit at the bottom of their lines, footings at the top.
      const int k = head ? line - (n - static_cast<int>(lines.size())) : line;
      if (k >= 0 && k < static_cast<int>(lines.size())) scr.write(row, p.x, fit(lines[k], p.w), std_attr);
    }
  };
  auto sep_row = [&](int row, Symbol member) {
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
  if (L.head_sep) sep_row(L.top + L.head_lines, msg::headSep);
  const int foot_top = L.data_top + L.rows;
  if (L.foot_sep) sep_row(foot_top, msg::footSep);
  for (int i = 0; i < L.foot_lines; ++i) lines_row(foot_top + (L.foot_sep ? 1 : 0) + i, i, false);
}

// Reads data row `row` (1-based) from the record the data source stands on.
void fetch_row(BrowseState& st, const Layout& L, int row) {
  RowCache& rc = st.rows[row - 1];
  rc.valid = true;
  rc.exists = true;
  rc.texts.clear();
  rc.colors.clear();
  for (const Place& p : L.places) {
    const size_t ci = static_cast<size_t>(p.index - 1);
    const Value b = cm(st, ci, msg::block);
    const Value v = b.is_block() ? eval_with(b) : Value();
    std::pair<int, int> colors{1, 2};
    auto take = [&](const Value& a) {
      ArrayData* arr = a.as_array();
      if (!arr) return;
      if (arr->items.size() >= 1 && arr->items[0].is_num()) colors.first = static_cast<int>(arr->items[0].as_int());
      if (arr->items.size() >= 2 && arr->items[1].is_num()) colors.second = static_cast<int>(arr->items[1].as_int());
    };
    take(cm(st, ci, msg::defColor));
    const Value cb = cm(st, ci, msg::colorBlock);
    if (cb.is_block()) take(eval_with(cb, v));
    rc.texts.push_back(fit(transform_text(v, text_of(cm(st, ci, msg::picture))), p.w));
    rc.colors.push_back(colors);
  }
}

void mark_empty(BrowseState& st, int row) {
  RowCache& rc = st.rows[row - 1];
  rc.valid = true;
  rc.exists = false;
  rc.texts.clear();
  rc.colors.clear();
}

// Moves the rows on the screen as the cache already moved (one scroll however
// many moves came before).
void apply_scroll(BrowseState& st, const Layout& L) {
  if (st.scroll == 0 || L.rows <= 0) return;
  text_screen().scroll(Rect{L.data_top, L.left, L.data_top + L.rows - 1, L.right}, std::clamp(st.scroll, -L.rows, L.rows),
                       0, color_at(st, 1));
  st.scroll = 0;
}

// The colour pair of place i of a painted row, colour rectangles applied.
std::pair<int, int> place_colors(const BrowseState& st, const Place& p, const RowCache& rc, size_t i, int row) {
  std::pair<int, int> colors = rc.colors[i];
  for (const ColorRectEntry& r : st.rects)
    if (row >= r.top && row <= r.bottom && p.index >= r.left && p.index <= r.right) colors = {r.standard, r.enhanced};
  return colors;
}

// Where the browse's highlight is drawn after row `row` was drawn with column
// `lit_col` highlighted (0: none).
void note_lit(BrowseState& st, int row, int lit_col) {
  if (lit_col != 0) {
    st.lit_row = row;
    st.lit_col = lit_col;
  } else if (st.lit_row == row) {
    st.lit_row = 0;
  }
}

// Paints data row `row` from its cache; the cell of column `lit_col` (0: none)
// in its enhanced colour.
void paint_row(BrowseState& st, const Layout& L, int row, int lit_col) {
  TextScreen& scr = text_screen();
  const int screen_row = L.data_top + row - 1;
  const uint8_t std_attr = color_at(st, 1);
  RowCache& rc = st.rows[row - 1];
  scr.fill(Rect{screen_row, L.left, screen_row, L.right}, Cell{' ', std_attr});
  if (rc.valid && rc.exists) {
    for (size_t i = 0; i < L.places.size() && i < rc.texts.size(); ++i) {
      const Place& p = L.places[i];
      if (p.sep_x >= 0) scr.write(screen_row, p.sep_x, p.sep, std_attr);
      const std::pair<int, int> colors = place_colors(st, p, rc, i, row);
      scr.write(screen_row, p.x, rc.texts[i], color_at(st, p.index == lit_col ? colors.second : colors.first));
    }
  }
  rc.lit = rc.valid && rc.exists ? lit_col : 0;
  note_lit(st, row, lit_col);
}

// Moves the highlight of a painted row: only the cell that loses it and the
// cell that gets it (column `lit_col`, 0: none) are written.
void recolor_row(BrowseState& st, const Layout& L, int row, int lit_col) {
  RowCache& rc = st.rows[row - 1];
  if (!rc.valid || !rc.exists) {
    paint_row(st, L, row, lit_col);
    return;
  }
  // The row's own record: the cursor row may have taken the browse's highlight
  // before the row it left is recoloured.
  const int old = rc.lit;
  note_lit(st, row, lit_col);
  if (old == lit_col) return;
  rc.lit = lit_col;
  TextScreen& scr = text_screen();
  const int screen_row = L.data_top + row - 1;
  for (size_t i = 0; i < L.places.size() && i < rc.texts.size(); ++i) {
    const Place& p = L.places[i];
    if (p.index != old && p.index != lit_col) continue;
    const std::pair<int, int> colors = place_colors(st, p, rc, i, row);
    scr.write(screen_row, p.x, rc.texts[i], color_at(st, p.index == lit_col ? colors.second : colors.first));
  }
}

void place_cursor(const Value& self, const Layout& L) {
  const int row_pos = num(self, msg::rowPos, 1);
  const int col_pos = num(self, msg::colPos, 1);
  for (const Place& p : L.places)
    if (p.index == col_pos) text_screen().set_pos(L.data_top + row_pos - 1, p.x);
}

void unstable(const Value& self) { set_log(self, msg::stable, false); }

// A row the cursor leaves or reaches: its highlight moves, and it is read again
// only when what was read is gone.
void repaint(BrowseState& st, int row) {
  if (row < 1 || row > static_cast<int>(st.need.size())) return;
  Need& n = st.need[row - 1];
  if (n == Need::none) n = st.rows[row - 1].valid ? Need::recolor : Need::fetch;
}

// A row whose colours changed: painted again from what was read.
void paint_again(BrowseState& st, int row) {
  if (row < 1 || row > static_cast<int>(st.need.size())) return;
  Need& n = st.need[row - 1];
  if (n == Need::none || n == Need::recolor) n = st.rows[row - 1].valid ? Need::paint : Need::fetch;
}

void refetch(BrowseState& st, int row) {
  if (row < 1 || row > static_cast<int>(st.need.size())) return;
  st.need[row - 1] = Need::fetch;
  st.rows[row - 1].valid = false;
}

// Notices members that programs assign directly (rowPos, colPos): the rows the
// cursor left and reached are painted again.
void notice_cursor(const Value& self, BrowseState& st) {
  const int row = num(self, msg::rowPos, 1), col = num(self, msg::colPos, 1);
  if (row != st.last_row || col != st.last_col) {
    repaint(st, st.last_row);
    repaint(st, row);
    st.last_row = row;
    st.last_col = col;
  }
}

// Re-anchors the window around the record the data source stands on, with that
// record on row `want` where the records above allow it, and pulls earlier
// records in when the table ends before the window does: no blank row is left
// while records exist above. Answers the row the data source then stands on.
int reanchor(const Value& self, BrowseState& st, int rows, int want) {
  const int back = want > 1 ? -skip_n(self, -(want - 1)) : 0;  // now on the top row
  const int fwd = rows > 1 ? skip_n(self, rows - 1) : 0;         // now on the last row with a record
  int cursor = back + 1, at = fwd + 1;
  if (fwd < rows - 1) {
    // The data ends before the window: back from the last record to the new top.
    const int got = -skip_n(self, -(rows - 1));
    cursor = back - fwd + got + 1;
    at = 1;
  }
  set_num(self, msg::rowPos, std::clamp(cursor, 1, rows));
  st.last_row = std::clamp(cursor, 1, rows);
  fetch_all(st);
  return at;
}

bool stabilize(const Value& self, bool give_way) {
  BrowseState& st = state(self);
  DispBatch batch;
  parse_colors(self, st);
  const Layout& L = current_layout(self, st);
  notice_cursor(self, st);
  apply_scroll(st, L);
  if (st.frame_dirty) {
    draw_frame(self, st, L);
    st.frame_dirty = false;
  }
  const int rows = L.rows;
  if (rows <= 0) {
    st.anchor.reset();
    set_log(self, msg::stable, true);
    return true;
  }
  const int row_pos = std::clamp(num(self, msg::rowPos, 1), 1, rows);
  set_num(self, msg::rowPos, row_pos);
  st.last_row = row_pos;
  st.last_col = num(self, msg::colPos, 1);
  const bool lite = m(self, msg::autoLite).as_log();
  if (lite && (st.lit_row != row_pos || st.lit_col != st.last_col)) {
    repaint(st, st.lit_row);
    repaint(st, row_pos);
  }

  int at = row_pos;  // the row the data source stands on
  if (st.anchor) {
    at = reanchor(self, st, rows, std::clamp(*st.anchor, 1, rows));
    st.anchor.reset();
  }
  const int cursor = num(self, msg::rowPos, 1);
  // Moves the data source to `row`; a row past the end of the data, and every
  // row beyond it, holds no record.
  auto reach = [&](int row) {
    const int d = row - at;
    const int moved = d == 0 ? 0 : skip_n(self, d);
    at += moved;
    if (moved == d) return true;
    const int step = d > 0 ? 1 : -1;
    for (int r = at + step; r >= 1 && r <= rows; r += step) {
      const bool shown_empty = st.rows[r - 1].valid && !st.rows[r - 1].exists && st.need[r - 1] == Need::none;
      if (shown_empty) continue;
      mark_empty(st, r);
      st.need[r - 1] = Need::paint;
    }
    return false;
  };
  auto draw = [&](int row) {
    Need& n = st.need[row - 1];
    if (n == Need::fetch && reach(row)) {
      fetch_row(st, L, row);
    } else if (n == Need::fetch) {
      return;  // reach() marked it empty; painted in its turn
    }
    const int lit = lite && row == cursor ? st.last_col : 0;
    if (n == Need::recolor) recolor_row(st, L, row, lit);
    else paint_row(st, L, row, lit);
    n = Need::none;
  };
  auto pending = [&] { return std::find_if(st.need.begin(), st.need.end(), [](Need n) { return n != Need::none; }); };

  // The cursor row first, so a slow source shows the interesting row at once.
  bool drawn = false;
  if (st.need[cursor - 1] != Need::none) {
    draw(cursor);
    drawn = true;
  }
  if (!give_way || !input_waiting()) {
    // The rest in order, starting from the end nearer the data source.
    if (at * 2 <= rows) {
      for (int r = 1; r <= rows; ++r)
        if (st.need[r - 1] != Need::none) draw(r);
    } else {
      for (int r = rows; r >= 1; --r)
        if (st.need[r - 1] != Need::none) draw(r);
    }
  } else if (!drawn && pending() != st.need.end()) {
    draw(static_cast<int>(pending() - st.need.begin()) + 1);
  }
  // Back to the cursor row, in one skip.
  if (at != cursor) skip_n(self, cursor - at);

  if (pending() != st.need.end()) {
    unstable(self);
    return false;
  }
  set_log(self, msg::stable, true);
  place_cursor(self, L);
  return true;
}

void force_stable(const Value& self) {
  // Every call draws every row it can reach; the bound guards against blocks
  // that keep marking rows.
  for (int i = 0; i < 4 && !stabilize(self, false); ++i) {
  }
}

void hilite(const Value& self, bool on) {
  BrowseState& st = state(self);
  DispBatch batch;
  parse_colors(self, st);
  const Layout& L = current_layout(self, st);
  const int row_pos = num(self, msg::rowPos, 1);
  if (row_pos < 1 || row_pos > L.rows) return;
  apply_scroll(st, L);
  // The data source stands on the cursor row: its cells can be read at once.
  const int col = on ? num(self, msg::colPos, 1) : 0;
  Need& n = st.need[row_pos - 1];
  if (st.rows[row_pos - 1].valid && (n == Need::none || n == Need::recolor)) {
    recolor_row(st, L, row_pos, col);
  } else {
    if (!st.rows[row_pos - 1].valid) fetch_row(st, L, row_pos);
    paint_row(st, L, row_pos, col);
  }
  n = Need::none;
  place_cursor(self, L);
}

// ---- movement -----------------------------------------------------------------------

// A move works on the layout the last call saw (stabilize() notices members
// changed since, and then reads every row again around the cursor).
void begin_move(const Value& self, BrowseState& st) {
  set_log(self, msg::hitTop, false);
  set_log(self, msg::hitBottom, false);
  if (!st.layout_valid) current_layout(self, st);
  notice_cursor(self, st);
}

int rows_of(const BrowseState& st) { return std::max(1, st.layout.rows); }

// Shifts the window's rows by `n` (positive: the contents move up) in the cache,
// and on the screen when the browse paints next; the rows that come in are read
// afresh.
void scroll_rows(BrowseState& st, int n) {
  const int rows = st.layout.rows;
  if (rows <= 0) return;
  st.scroll += n;  // the screen follows when the browse paints next
  auto shift = [&](auto& v) {
    if (n > 0) std::rotate(v.begin(), v.begin() + std::min(n, rows), v.end());
    else std::rotate(v.rbegin(), v.rbegin() + std::min(-n, rows), v.rend());
  };
  shift(st.need);
  shift(st.rows);
  for (int i = 0; i < std::min(std::abs(n), rows); ++i) refetch(st, n > 0 ? rows - i : 1 + i);
  if (st.lit_row != 0) {
    st.lit_row -= n;
    if (st.lit_row < 1 || st.lit_row > rows) st.lit_row = 0;
  }
}

void move_rows(const Value& self, int n) {
  BrowseState& st = state(self);
  begin_move(self, st);
  unstable(self);
  const int rows = rows_of(st);
  const int row_pos = num(self, msg::rowPos, 1);
  const int moved = skip_n(self, n);
  if (moved == 0) {
    set_log(self, n > 0 ? msg::hitBottom : msg::hitTop, true);
    return;
  }
  repaint(st, row_pos);
  const int target = row_pos + moved;
  if (target >= 1 && target <= rows) {
    set_num(self, msg::rowPos, target);
    st.last_row = target;
    // A row that held no record (the append row, say) is read now.
    if (!st.rows[target - 1].exists) refetch(st, target);
    repaint(st, target);
    return;
  }
  const int clamped = std::clamp(target, 1, rows);
  scroll_rows(st, target - clamped);
  set_num(self, msg::rowPos, clamped);
  st.last_row = clamped;
  refetch(st, clamped);
}

void page(const Value& self, int dir) {
  BrowseState& st = state(self);
  begin_move(self, st);
  unstable(self);
  const int rows = rows_of(st);
  const int row_pos = num(self, msg::rowPos, 1);
  const int moved = skip_n(self, dir * rows);
  if (moved == 0) {
    set_log(self, dir > 0 ? msg::hitBottom : msg::hitTop, true);
    return;
  }
  const int target = row_pos + moved;
  if (std::abs(moved) < rows && target >= 1 && target <= rows && st.rows[target - 1].valid &&
      st.rows[target - 1].exists) {
    // Short of a page, to a record the window shows: only the cursor moves.
    repaint(st, row_pos);
    set_num(self, msg::rowPos, target);
    st.last_row = target;
    repaint(st, target);
    return;
  }
  st.anchor = std::abs(moved) < rows ? std::clamp(target, 1, rows) : row_pos;
  fetch_all(st);
}

void go_end(const Value& self, bool top) {
  BrowseState& st = state(self);
  begin_move(self, st);
  unstable(self);
  const Value b = m(self, top ? msg::goTopBlock : msg::goBottomBlock);
  if (b.is_block()) eval_with(b);
  st.anchor = top ? 1 : rows_of(st);
  fetch_all(st);
}

void set_col(const Value& self, int col) {
  BrowseState& st = state(self);
  current_layout(self, st);
  notice_cursor(self, st);
  set_log(self, msg::hitTop, false);
  set_log(self, msg::hitBottom, false);
  const int count = static_cast<int>(st.columns.size());
  if (count == 0) return;
  repaint(st, num(self, msg::rowPos, 1));
  set_num(self, msg::colPos, std::clamp(col, 1, count));
  st.last_col = num(self, msg::colPos, 1);
  current_layout(self, st);
  unstable(self);
}

void pan_to(const Value& self, int left_visible) {
  BrowseState& st = state(self);
  current_layout(self, st);
  const int count = static_cast<int>(st.columns.size());
  const int freeze = std::clamp(num(self, msg::freeze, 0), 0, count);
  if (count <= freeze) return;
  left_visible = std::clamp(left_visible, freeze + 1, count);
  set_num(self, msg::leftVisible, left_visible);
  // Keep the cursor inside the visible scrolling columns.
  int col = num(self, msg::colPos, 1);
  if (col > freeze) {
    if (col < left_visible) col = left_visible;
    set_num(self, msg::colPos, col);
    Layout after = compute_layout(self, st);
    if (col > after.right_visible && after.right_visible > 0) set_num(self, msg::colPos, after.right_visible);
  }
  set_col(self, num(self, msg::colPos, 1));
}

// ---- methods ------------------------------------------------------------------------

Value m_init(Call& c) {
  const Value self = c.self();
  state(self);
  TextScreen& scr = text_screen();
  auto coord = [&](int i, int def) { return c.arg(i).is_num() ? c.arg(i) : Value::integer(def); };
  m(self, msg::nTop) = coord(1, 0);
  m(self, msg::nLeft) = coord(2, 0);
  m(self, msg::nBottom) = coord(3, scr.max_row());
  m(self, msg::nRight) = coord(4, scr.max_col());
  m(self, msg::headSep) = Value::str("");
  m(self, msg::colSep) = Value::str(" ");
  m(self, msg::footSep) = Value::str("");
  m(self, msg::colorSpec) = Value::str(current_colors().text());
  m(self, msg::rowPos) = Value::integer(1);
  m(self, msg::colPos) = Value::integer(1);
  m(self, msg::freeze) = Value::integer(0);
  m(self, msg::autoLite) = Value::logical(true);
  m(self, msg::hitTop) = Value::logical(false);
  m(self, msg::hitBottom) = Value::logical(false);
  m(self, msg::stable) = Value::logical(false);
  m(self, msg::rowCount) = Value::integer(0);
  m(self, msg::colCount) = Value::integer(0);
  m(self, msg::leftVisible) = Value::integer(0);
  m(self, msg::rightVisible) = Value::integer(0);
  return self;
}

bool is_column(const Value& v) { return v.is_object() && is_derived_from(v, Value::str("TBColumn")); }

// The columns changed: widths, layout and every row are made again.
void columns_changed(const Value& self, BrowseState& st) {
  st.column_own.clear();
  st.configured = false;
  st.layout_valid = false;
  st.frame_dirty = true;
  fetch_all(st);
  set_num(self, msg::colCount, static_cast<int>(st.columns.size()));
  unstable(self);
}

Value m_add_column(Call& c) {
  const Value col = c.arg(1);
  if (!is_column(col)) {
    raise_args_of("TBROWSE:ADDCOLUMN", c);
    return c.self();
  }
  BrowseState& st = state(c.self());
  st.columns.push_back(col);
  columns_changed(c.self(), st);
  return c.self();
}

bool column_index(Call& c, std::string_view op, int& index, bool allow_end) {
  BrowseState& st = state(c.self());
  const int count = static_cast<int>(st.columns.size());
  const Value n = c.arg(1);
  if (!n.is_num() || n.as_int() < 1 || n.as_int() > count + (allow_end ? 1 : 0)) {
    raise_args_of(op, c, err::arg_value);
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
  columns_changed(c.self(), st);
  return c.arg(2);
}

Value m_del_column(Call& c) {
  int i = 0;
  if (!column_index(c, "TBROWSE:DELCOLUMN", i, false)) return Value();
  BrowseState& st = state(c.self());
  Value old = st.columns[i - 1];
  st.columns.erase(st.columns.begin() + (i - 1));
  const int count = static_cast<int>(st.columns.size());
  if (num(c.self(), msg::colPos, 1) > count) set_num(c.self(), msg::colPos, std::max(1, count));
  columns_changed(c.self(), st);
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
  columns_changed(c.self(), st);
  return old;
}

Value m_col_width(Call& c) {
  BrowseState& st = state(c.self());
  const Value n = c.arg(1);
  if (!st.configured) configure(c.self(), st);
  if (!n.is_num() || n.as_int() < 1 || n.as_int() > static_cast<int64_t>(st.widths.size())) return Value::integer(0);
  return Value::integer(st.widths[n.as_int() - 1]);
}

int col_pos(const Value& self) { return num(self, msg::colPos, 1); }

Value m_down(Call& c) { move_rows(c.self(), 1); return c.self(); }
Value m_up(Call& c) { move_rows(c.self(), -1); return c.self(); }
Value m_page_down(Call& c) { page(c.self(), 1); return c.self(); }
Value m_page_up(Call& c) { page(c.self(), -1); return c.self(); }
Value m_go_top(Call& c) { go_end(c.self(), true); return c.self(); }
Value m_go_bottom(Call& c) { go_end(c.self(), false); return c.self(); }
Value m_left(Call& c) {
  if (col_pos(c.self()) > 1) set_col(c.self(), col_pos(c.self()) - 1);
  return c.self();
}
Value m_right(Call& c) {
  if (col_pos(c.self()) < static_cast<int>(state(c.self()).columns.size())) set_col(c.self(), col_pos(c.self()) + 1);
  return c.self();
}
Value m_home(Call& c) {
  BrowseState& st = state(c.self());
  current_layout(c.self(), st);
  const int freeze = num(c.self(), msg::freeze, 0);
  set_col(c.self(), freeze > 0 ? 1 : std::max(1, num(c.self(), msg::leftVisible, 1)));
  return c.self();
}
Value m_end(Call& c) {
  BrowseState& st = state(c.self());
  current_layout(c.self(), st);
  set_col(c.self(), std::max(1, num(c.self(), msg::rightVisible, 1)));
  return c.self();
}
Value m_pan_left(Call& c) { pan_to(c.self(), num(c.self(), msg::leftVisible, 1) - 1); return c.self(); }
Value m_pan_right(Call& c) {
  BrowseState& st = state(c.self());
  current_layout(c.self(), st);
  if (num(c.self(), msg::rightVisible, 0) < static_cast<int>(st.columns.size()))
    pan_to(c.self(), num(c.self(), msg::leftVisible, 1) + 1);
  return c.self();
}
Value m_pan_home(Call& c) {
  set_num(c.self(), msg::colPos, 1);
  set_num(c.self(), msg::leftVisible, std::max(0, num(c.self(), msg::freeze, 0)) + 1);
  set_col(c.self(), 1);
  return c.self();
}
Value m_pan_end(Call& c) { set_col(c.self(), static_cast<int>(state(c.self()).columns.size())); return c.self(); }

Value m_refresh_all(Call& c) {
  BrowseState& st = state(c.self());
  // The rows are read afresh, so an earlier failed move says nothing any more.
  set_log(c.self(), msg::hitTop, false);
  set_log(c.self(), msg::hitBottom, false);
  current_layout(c.self(), st);
  notice_cursor(c.self(), st);
  st.anchor = num(c.self(), msg::rowPos, 1);
  st.frame_dirty = true;
  fetch_all(st);
  unstable(c.self());
  return c.self();
}
Value m_refresh_current(Call& c) {
  BrowseState& st = state(c.self());
  current_layout(c.self(), st);
  notice_cursor(c.self(), st);
  refetch(st, num(c.self(), msg::rowPos, 1));
  unstable(c.self());
  return c.self();
}
Value m_invalidate(Call& c) {
  BrowseState& st = state(c.self());
  st.frame_dirty = true;
  fetch_all(st);
  unstable(c.self());
  return c.self();
}
Value m_configure(Call& c) {
  BrowseState& st = state(c.self());
  st.configured = false;
  st.layout_valid = false;
  st.colors_valid = false;
  st.frame_dirty = true;
  fetch_all(st);
  unstable(c.self());
  return c.self();
}
Value m_stabilize(Call& c) { return Value::logical(stabilize(c.self(), true)); }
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
  auto at = [](ArrayData* a, size_t i) { return static_cast<int>(std::clamp<int64_t>(a->items[i].as_int(), -kMaxRows, kMaxCols)); };
  ColorRectEntry e{at(r, 0), at(r, 1), at(r, 2), at(r, 3), at(p, 0), at(p, 1)};
  // A rectangle that covers all earlier ones replaces them.
  std::erase_if(st.rects, [&](const ColorRectEntry& o) {
    return e.top <= o.top && e.left <= o.left && e.bottom >= o.bottom && e.right >= o.right;
  });
  st.rects.push_back(e);
  current_layout(c.self(), st);
  for (int row = std::max(1, e.top); row <= std::min(e.bottom, static_cast<int>(st.need.size())); ++row)
    paint_again(st, row);
  unstable(c.self());
  return c.self();
}

Value m_view_area(Call& c) {
  BrowseState& st = state(c.self());
  const Layout& L = current_layout(c.self(), st);
  return Value::array({Value::integer(L.data_top), Value::integer(L.left), Value::integer(L.data_top + L.rows - 1),
                       Value::integer(L.right), Value::integer(L.frozen_width)});
}

Value m_first_scr_col(Call& c) {
  BrowseState& st = state(c.self());
  return Value::integer(current_layout(c.self(), st).first_scroll);
}

// TBColumn.
Value m_col_init(Call& c) {
  const Value self = c.self();
  slot(self, msg::heading) = c.arg(1).is_str() ? c.arg(1) : Value::str("");
  slot(self, msg::block) = c.arg(2);
  slot(self, msg::footing) = Value::str("");
  slot(self, msg::defColor) = Value::array({Value::integer(1), Value::integer(2)});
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
