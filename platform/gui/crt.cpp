// CvpBaseCrt and the text screen's rendering into its window.
#include "platform/gui/crt.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gui/form.h"
#include "platform/gui/look.h"
#include "platform/gui/names.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/text_palette.h"
#include "platform/screen/codepage.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"

namespace cvn::gui {

namespace {

// Shows the runtime's text screen in windows and keeps them current. The first window created puts
// a CrtBackend in front of the screen's backend; from then on each change the model sends updates
// the backend's own copy and marks pixel rectangles dirty, and painting renders from that copy.
// Destroying the last window takes the backend out again. The window list and the backend are
// shared under one mutex, which must be free whenever the screen is called, because the screen's
// callbacks lock it too.
constexpr int kDefaultCellWidth = 8, kDefaultCellHeight = 16;
constexpr int kMaxCell = 64;

// What a text window keeps beside the part state.
struct CrtState {
  int rows = screen::kDefaultRows, cols = screen::kDefaultCols;
  int cell_w = kDefaultCellWidth, cell_h = kDefaultCellHeight;
};

// The text windows on screen and the backend they paint from. The backend is
// installed while any text window exists and takes the place of the one it
// forwards to.
struct Crts {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, CrtState>> windows;  // client hwnd and its cells
  std::shared_ptr<CrtBackend> backend;
};

// Allocated once and not freed, so windows that go away during static teardown still find the
// mutex and the list.
Crts& crts() {
  static auto* c = new Crts;
  return *c;
}

// Relies on take_arguments having put a CrtState into extra. Before that the result is null, which
// paint_crt tests for.
CrtState* crt_state(PartState& s) { return static_cast<CrtState*>(s.extra.get()); }

// Marks the cells rows top..bottom of every text window dirty.
void invalidate_rows(int top, int bottom) {
  // The mutex is not recursive, so no caller may hold it here.
  std::lock_guard lock(crts().mutex);
  // The bottom row is inclusive and the rectangle's edge exclusive, hence the + 1: row 3 alone,
  // with cells 16 high, runs from 48 to 64.
  for (const auto& [hwnd, cs] : crts().windows)
    windows::invalidate(hwnd, raster::Rect{0, top * cs.cell_h, cs.cols * cs.cell_w, (bottom + 1) * cs.cell_h});
}

// kMaxRows bounds the rows of a text window, so this covers the whole client area without asking
// for the current size.
void invalidate_all() { invalidate_rows(0, screen::kMaxRows); }

// The largest size of the fixed font whose cell fits cell_w x cell_h.
std::shared_ptr<const raster::Font> cell_font(int cell_w, int cell_h) {
  // Sizes are tried once per cell size and the outcome is remembered, since every repaint asks for
  // a font.
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::shared_ptr<const raster::Font>> chosen;
  std::lock_guard lock(mutex);
  auto key = std::make_pair(cell_w, cell_h);
  if (auto it = chosen.find(key); it != chosen.end()) return it->second;
  std::shared_ptr<const raster::Font> best;
  // Counts down from the cell height, so the first size that fits is the largest. Both the advance
  // and the height must fit: a tall, narrow cell goes on shrinking until the width is right.
  for (int px = std::min(cell_h, raster::kMaxFontPixels); px >= raster::kMinFontPixels && !best; --px) {
    auto f = raster::Font::at(px);
    if (!f) break;
    if (f->advance() <= cell_w && f->height() <= cell_h) best = f;
  }
  // Nothing fitted, so the smallest size serves even if it overhangs the cell. It may be null as
  // well, which is why render_text_screen tests the font.
  if (!best) best = raster::Font::at(raster::kMinFontPixels);
  chosen.emplace(key, best);
  return best;
}

void paint_crt(PartState& s, raster::Surface& surface) {
  // The screen's cells may cover less than the client area, so what lies beyond them needs a
  // colour of its own first.
  raster::fill_rect(surface, surface.bounds(), kTextPalette[0]);
  std::shared_ptr<CrtBackend> backend;
  {
    // Only the pointer is taken under the lock. The copy keeps the backend alive through the
    // rendering even if crt_destroying drops the shared one meanwhile.
    std::lock_guard lock(crts().mutex);
    backend = crts().backend;
  }
  const CrtState* cs = crt_state(s);
  if (backend && cs) render_text_screen(*backend, surface, cs->cell_w, cs->cell_h);
}

void crt_created(PartState& s) {
  Crts& c = crts();
  {
    std::lock_guard lock(c.mutex);
    // Listed before the backend is installed, so that the rows the screen sends on installation
    // already mark this window dirty.
    c.windows.emplace_back(s.client, *crt_state(s));
  }
  bool install = false;
  {
    std::lock_guard lock(c.mutex);
    install = !c.backend;
  }
  // Runs without the lock: set_backend sends the screen through CrtBackend, whose callbacks end in
  // invalidate_rows and lock the same mutex. Holding it here would deadlock.
  if (install) {
    screen::TextScreen& screen = screen::text_screen();
    auto previous = screen.backend();
    auto backend = std::make_shared<CrtBackend>(previous);
    {
      std::lock_guard lock(c.mutex);
      c.backend = backend;
    }
    screen.set_backend(backend);  // sends the whole screen
  }
  // A second window installs nothing and so gets no fresh send; this makes it paint what the
  // backend already holds.
  invalidate_all();
}

void crt_destroying(PartState& s) {
  Crts& c = crts();
  std::shared_ptr<CrtBackend> uninstall;
  {
    std::lock_guard lock(c.mutex);
    auto& w = c.windows;
    w.erase(std::remove_if(w.begin(), w.end(), [&](const auto& e) { return e.first == s.client; }), w.end());
    // Emptying the shared pointer lets the next window to be created install a new backend. The
    // old one is taken out below, after the lock is released.
    if (w.empty()) uninstall = std::exchange(c.backend, nullptr);
  }
  if (uninstall) {
    screen::TextScreen& screen = screen::text_screen();
    // If something else has replaced the backend since, restoring next() would throw that one out,
    // so the screen is left as it is.
    if (screen.backend() == uninstall) screen.set_backend(uninstall->next());
  }
}

const PartKind& crt_kind() {
  // Registered once, on first use. The zero size is only a placeholder: m_create computes the real
  // one from the cells before the window is made.
  static const PartKind& kind = register_part_kind({
      .part_class = "CvpBaseCrt",
      .window_class = "CvnCrt",
      .width = 0,
      .height = 0,
      .form = true,
      .paint = paint_crt,
      .created = crt_created,
      .destroying = crt_destroying,
  });
  return kind;
}

// The members are open to the program, so any value may be found here. Clamping happens in 64 bits
// before narrowing: with limits 1 and 64, a width of 100000 becomes 64 and 0 becomes 1, while a
// non-number gives the fallback.
int number_member(const Value& self, Symbol member, int fallback, int lo, int hi) {
  const Value v = slot(self, member);
  if (!v.is_num()) return fallback;
  return static_cast<int>(std::clamp<int64_t>(v.as_int(), lo, hi));
}

// Takes the seven text-window arguments and hands the six part arguments on.
PartState& take_arguments(Call& c) {
  const Value self = c.self();
  const Value rows = c.arg(4), cols = c.arg(5), title = c.arg(6);
  // NIL is no error and leaves the stored count alone. The bad flags are needed again below, so
  // that a refused number is not stored should raise_arg return.
  const bool bad_rows = !rows.is_nil() && (!rows.is_num() || rows.as_int() < 1 || rows.as_int() > screen::kMaxRows);
  const bool bad_cols = !cols.is_nil() && (!cols.is_num() || cols.as_int() < 1 || cols.as_int() > screen::kMaxCols);
  if (bad_rows || bad_cols || !(title.is_nil() || title.is_str())) raise_arg("CvpBaseCrt:Init", c.args());
  // Arguments 4 to 6 are dealt with here, so the part gets NIL in places 4 and 5, and argument 7
  // moves up to place 6.
  const Value part_args[] = {c.arg(1), c.arg(2), c.arg(3), Value(), Value(), c.arg(7)};
  Call inner(part_args, &self);
  PartState& s = init_part(inner, crt_kind());
  // Init, Create and Configure all come through here. An existing state is kept, so a count left
  // NIL in a later call keeps its earlier value.
  if (!s.extra) s.extra = std::make_shared<CrtState>();
  CrtState& cs = *crt_state(s);
  if (rows.is_num() && !bad_rows) cs.rows = static_cast<int>(rows.as_int());
  if (cols.is_num() && !bad_cols) cs.cols = static_cast<int>(cols.as_int());
  if (title.is_str()) slot(self, msg::title) = title;
  slot(self, msg::MaxRow) = Value::integer(cs.rows - 1);
  return s;
}

// The cell size from the members and the window size from it.
void size_from_cells(const Value& self, PartState& s) {
  CrtState& cs = *crt_state(s);
  // Read when the window is sized, so FontWidth and FontHeight may still be changed between Init
  // and Create.
  cs.cell_w = number_member(self, msg::FontWidth, kDefaultCellWidth, 1, kMaxCell);
  cs.cell_h = number_member(self, msg::FontHeight, kDefaultCellHeight, 1, kMaxCell);
  // 25 rows and 80 columns of 8 x 16 cells need a client area of 640 x 400; the window size is
  // derived from that.
  s.size = form_size_for_client({cs.cols * cs.cell_w, cs.rows * cs.cell_h});
}

Value m_init(Call& c) {
  const Value self = c.self();
  slot(self, msg::MouseMode) = Value::integer(1);
  slot(self, msg::FontWidth) = Value::integer(kDefaultCellWidth);
  slot(self, msg::FontHeight) = Value::integer(kDefaultCellHeight);
  slot(self, msg::title) = Value::str("");
  slot(self, msg::FontName) = Value::str("");
  slot(self, msg::TaskList) = Value::logical(true);
  // Comes after the defaults, since a title argument would otherwise be overwritten by the empty
  // one.
  take_arguments(c);
  return self;
}

Value m_create(Call& c) {
  PartState& s = take_arguments(c);
  size_from_cells(c.self(), s);
  const CrtState& cs = *crt_state(s);
  screen::TextScreen& screen = screen::text_screen();
  // Done before create_part, so the window opens on a screen that already has its rows and
  // columns. A screen of the right size is left alone.
  if (screen.rows() != cs.rows || screen.cols() != cs.cols) screen.resize(cs.rows, cs.cols);
  create_part(c.self(), s);
  return c.self();
}

Value m_configure(Call& c) {
  PartState& s = take_arguments(c);
  // Without a window the arguments are only recorded, for Create to use. With one, the new size
  // goes out as a message, together with the present position.
  if (s.hwnd) {
    size_from_cells(c.self(), s);
    send(c.self(), msg::SetPosAndSize, Value::array({Value::integer(s.pos.x), Value::integer(s.pos.y)}),
         Value::array({Value::integer(s.size.x), Value::integer(s.size.y)}));
  }
  return c.self();
}

Value m_system_property_changed(Call& c) { return c.self(); }

void define_crt(ClassBuilder& b) {
  b.inherit(window_class());
  b.var("MouseMode");
  b.var("FontWidth");
  b.var("FontHeight");
  b.var("MaxRow");
  b.var("title");
  b.var("FontName");
  b.var("TaskList");
  b.method("Init", m_init);
  b.method("Create", m_create);
  b.method("Configure", m_configure);
  b.method("SystemPropertyChanged", m_system_property_changed);
  define_frame_methods(b);
}

}  // namespace

// --- the backend --------------------------------------------------------------------

void CrtBackend::resize(int rows, int cols) {
  // The own copy changes before the windows are marked dirty, so the paint that follows finds the
  // new state. The other callbacks keep this order. next_ is null if the screen had no backend
  // before.
  HeadlessBackend::resize(rows, cols);
  if (next_) next_->resize(rows, cols);
  invalidate_all();
}

void CrtBackend::draw(int row, int col, std::span<const screen::Cell> cells) {
  HeadlessBackend::draw(row, col, cells);
  if (next_) next_->draw(row, col, cells);
  invalidate_rows(row, row);
}

bool CrtBackend::scroll(int top, int left, int bottom, int right, int rows, uint8_t attr) {
  // When the next backend cannot move what it shows, the model sends the moved
  // rows through draw() instead, which keeps this copy right as well.
  const bool mine = HeadlessBackend::scroll(top, left, bottom, right, rows, attr);
  // Both backends get the call before the results are joined; a short-circuit would leave the next
  // one out after a refusal here. A missing next backend counts as success, so it forces no
  // redraw.
  const bool theirs = next_ ? next_->scroll(top, left, bottom, right, rows, attr) : true;
  invalidate_rows(top, bottom);
  return mine && theirs;
}

void CrtBackend::cursor(int row, int col, int shape, bool visible) {
  // Read before the base class overwrites it: the old row must be repainted to remove the cursor.
  // A move from row 2 to row 5 marks rows 2 to 5.
  const int old = cursor_row();
  HeadlessBackend::cursor(row, col, shape, visible);
  if (next_) next_->cursor(row, col, shape, visible);
  invalidate_rows(std::min(old, row), std::max(old, row));
}

void CrtBackend::blink_mode(bool blink) {
  HeadlessBackend::blink_mode(blink);
  if (next_) next_->blink_mode(blink);
  invalidate_all();
}

void CrtBackend::present() {
  HeadlessBackend::present();
  if (next_) next_->present();
}

void CrtBackend::bell() {
  HeadlessBackend::bell();
  if (next_) next_->bell();
}

void CrtBackend::screen_in_use() {
  if (next_) next_->screen_in_use();
}

namespace {

// Box-drawing and block characters fill their cell edge to edge, as a text
// screen's font draws them, so frames join: each line character is its arms
// (left, right, up, down: 0 none, 1 single, 2 double).
struct Arms {
  char32_t glyph;
  uint8_t left, right, up, down;
};
// For example U+255E is 0, 2, 1, 1: a double arm to the right of a single vertical line.
constexpr Arms kArms[] = {
    {U'\u2500', 1, 1, 0, 0}, {U'\u2502', 0, 0, 1, 1}, {U'\u250C', 0, 1, 0, 1}, {U'\u2510', 1, 0, 0, 1},
    {U'\u2514', 0, 1, 1, 0}, {U'\u2518', 1, 0, 1, 0}, {U'\u251C', 0, 1, 1, 1}, {U'\u2524', 1, 0, 1, 1},
    {U'\u252C', 1, 1, 0, 1}, {U'\u2534', 1, 1, 1, 0}, {U'\u253C', 1, 1, 1, 1}, {U'\u2550', 2, 2, 0, 0},
    {U'\u2551', 0, 0, 2, 2}, {U'\u2552', 0, 2, 0, 1}, {U'\u2553', 0, 1, 0, 2}, {U'\u2554', 0, 2, 0, 2},
    {U'\u2555', 2, 0, 0, 1}, {U'\u2556', 1, 0, 0, 2}, {U'\u2557', 2, 0, 0, 2}, {U'\u2558', 0, 2, 1, 0},
    {U'\u2559', 0, 1, 2, 0}, {U'\u255A', 0, 2, 2, 0}, {U'\u255B', 2, 0, 1, 0}, {U'\u255C', 1, 0, 2, 0},
    {U'\u255D', 2, 0, 2, 0}, {U'\u255E', 0, 2, 1, 1}, {U'\u255F', 0, 1, 2, 2}, {U'\u2560', 0, 2, 2, 2},
    {U'\u2561', 2, 0, 1, 1}, {U'\u2562', 1, 0, 2, 2}, {U'\u2563', 2, 0, 2, 2}, {U'\u2564', 2, 2, 0, 1},
    {U'\u2565', 1, 1, 0, 2}, {U'\u2566', 2, 2, 0, 2}, {U'\u2567', 2, 2, 1, 0}, {U'\u2568', 1, 1, 2, 0},
    {U'\u2569', 2, 2, 2, 0}, {U'\u256A', 2, 2, 1, 1}, {U'\u256B', 1, 1, 2, 2}, {U'\u256C', 2, 2, 2, 2},
};

// Draws a line or block character into `box`; false for any other character.
// A double arm is a band three pixels wide from the edge through the centre
// with its middle line taken out again, which joins double corners and
// crossings without stubs.
bool draw_cell_art(raster::Surface& s, const raster::Rect& box, char32_t glyph, uint32_t ink, uint32_t paper) {
  // An 8 x 16 cell has its centre at 4, 8. A double horizontal band then fills rows 7 to 9 and
  // loses row 8, which leaves two lines.
  const int w = box.width(), h = box.height(), cx = w / 2, cy = h / 2;
  auto fill = [&](int x1, int y1, int x2, int y2, uint32_t p) {  // inclusive, cell pixels
    // Clipping to the cell matters in tiny ones: at width 1 the centre is 0, and a band starting
    // at cx - 1 would reach into the neighbour.
    raster::fill_rect(s, raster::intersect(box, {box.left + x1, box.top + y1, box.left + x2 + 1, box.top + y2 + 1}), p);
  };
  auto set = [&](int x1, int y1, int x2, int y2) { fill(x1, y1, x2, y2, ink); };
  switch (glyph) {
    case U'\u2588': set(0, 0, w - 1, h - 1); return true;      // full block
    // The halves share h / 2 as their border, so they meet without gap or overlap at odd heights:
    // 15 gives rows 0 to 6 and 7 to 14.
    case U'\u2580': set(0, 0, w - 1, h / 2 - 1); return true;  // upper half
    case U'\u2584': set(0, h / 2, w - 1, h - 1); return true;  // lower half
    case U'\u258C': set(0, 0, w / 2 - 1, h - 1); return true;  // left half
    case U'\u2590': set(w / 2, 0, w - 1, h - 1); return true;  // right half
    case U'\u2591':
    case U'\u2592':
    case U'\u2593': {  // light, medium and dark shade
      // Clipped first because the pixels are set singly. The pattern still counts from the cell's
      // corner, so a cut-off cell keeps its dots in place.
      const raster::Rect r = raster::intersect(box, s.bounds());
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          const int dx = x - box.left, dy = y - box.top;
          const bool on = glyph == U'\u2591' ? (dx % 2 == 0 && dy % 2 == 0)
                          : glyph == U'\u2592' ? ((dx + dy) % 2 == 0)
                                               : !(dx % 2 == 1 && dy % 2 == 1);
          if (on) s.set(x, y, ink);
        }
      return true;
    }
    default: break;
  }
  const Arms* a = nullptr;
  for (const Arms& k : kArms)
    if (k.glyph == glyph) a = &k;
  if (!a) return false;
  // Double bands first, then their middles out, then the single lines.
  if (a->left == 2) set(0, cy - 1, cx + 1, cy + 1);
  // Bands run one pixel past the centre so that corners close. For U+2554 in an 8 x 16 cell, the
  // right band (x 3 to 7, y 7 to 9) and the down band (x 3 to 5, y 7 to 15) overlap, and cutting
  // their middles leaves two nested corners.
  if (a->right == 2) set(cx - 1, cy - 1, w - 1, cy + 1);
  if (a->up == 2) set(cx - 1, 0, cx + 1, cy + 1);
  if (a->down == 2) set(cx - 1, cy - 1, cx + 1, h - 1);
  if (a->left == 2) fill(0, cy, cx, cy, paper);
  if (a->right == 2) fill(cx, cy, w - 1, cy, paper);
  if (a->up == 2) fill(cx, 0, cx, cy, paper);
  if (a->down == 2) fill(cx, cy, cx, h - 1, paper);
  // Single lines come last, since the cuts would break them: in U+256A the cleared middle row
  // crosses the vertical line at the centre.
  if (a->left == 1) set(0, cy, cx, cy);
  if (a->right == 1) set(cx, cy, w - 1, cy);
  if (a->up == 1) set(cx, 0, cx, cy);
  if (a->down == 1) set(cx, cy, cx, h - 1);
  return true;
}

}  // namespace

void render_text_screen(const screen::HeadlessBackend& from, raster::Surface& to, int cell_w, int cell_h) {
  auto font = cell_font(cell_w, cell_h);
  const bool blink = from.blinking();
  const int rows = from.rows(), cols = from.cols();
  std::u32string glyph(1, U' ');
  for (int r = 0; r < rows; ++r) {
    const int top = r * cell_h;
    if (top >= to.height()) break;
    for (int c = 0; c < cols; ++c) {
      const int left = c * cell_w;
      if (left >= to.width()) break;
      const screen::Cell cell = from.cell(r, c);
      // With blinking on, the top attribute bit is not part of the colour: 0x9F has background 1
      // then, and 9 with blinking off.
      const int bg = (cell.attr >> 4) & (blink ? 0x7 : 0xF);
      const raster::Rect box{left, top, left + cell_w, top + cell_h};
      raster::fill_rect(to, box, kTextPalette[static_cast<size_t>(bg)]);
      if (cell.ch != ' ' && font) {
        glyph[0] = screen::to_unicode(cell.ch, screen::CodePage::cp850);
        const uint32_t ink = kTextPalette[cell.attr & 0xFu];
        if (draw_cell_art(to, box, glyph[0], ink, kTextPalette[static_cast<size_t>(bg)])) continue;
        // Centres the glyph: an advance of 6 in a cell 8 wide leaves one pixel on each side.
        const int x = left + (cell_w - font->advance()) / 2, y = top + (cell_h - font->height()) / 2;
        font->draw(to, x, y, glyph, ink, box);
      }
    }
  }
  // The cursor: an underline of two pixel rows, or the whole cell inverted.
  const int shape = from.cursor_shape();
  // The cursor inverts pixels already drawn, so it must follow the cells. A position outside the
  // grid draws nothing.
  if (from.cursor_visible() && shape != screen::cursor_shape::none && from.cursor_row() < rows &&
      from.cursor_col() < cols) {
    const int left = from.cursor_col() * cell_w, top = from.cursor_row() * cell_h;
    raster::Rect box{left, top, left + cell_w, top + cell_h};
    // Height 16 gives two pixel rows and 24 gives three; cells lower than 8 still get one.
    if (shape == screen::cursor_shape::underline) box.top = box.bottom - std::max(1, cell_h / 8);
    box = raster::intersect(box, to.bounds());
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) to.set(x, y, to.at(x, y) ^ 0xFFFFFFu);
  }
}

Value crt_class() {
  // Registers the part kind before the class can be used to make a window.
  crt_kind();
  return class_function("CvpBaseCrt", define_crt);
}

}  // namespace cvn::gui
