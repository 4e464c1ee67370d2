// CvpBaseCrt and the text screen's rendering into its window.
#include "platform/gui/crt.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gui/look.h"
#include "platform/gui/names.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/screen/codepage.h"
#include "platform/screen/text_screen.h"
#include "platform/windows/raster/paint.h"
#include "platform/windows/raster/text.h"

namespace cvn::gui {

namespace {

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

Crts& crts() {
  static auto* c = new Crts;
  return *c;
}

CrtState* crt_state(PartState& s) { return static_cast<CrtState*>(s.extra.get()); }

// Marks the cells rows top..bottom of every text window dirty.
void invalidate_rows(int top, int bottom) {
  std::lock_guard lock(crts().mutex);
  for (const auto& [hwnd, cs] : crts().windows)
    windows::invalidate(hwnd, raster::Rect{0, top * cs.cell_h, cs.cols * cs.cell_w, (bottom + 1) * cs.cell_h});
}

void invalidate_all() { invalidate_rows(0, screen::kMaxRows); }

// The largest size of the fixed font whose cell fits cell_w x cell_h.
std::shared_ptr<const raster::Font> cell_font(int cell_w, int cell_h) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::shared_ptr<const raster::Font>> chosen;
  std::lock_guard lock(mutex);
  auto key = std::make_pair(cell_w, cell_h);
  if (auto it = chosen.find(key); it != chosen.end()) return it->second;
  std::shared_ptr<const raster::Font> best;
  for (int px = std::min(cell_h, raster::kMaxFontPixels); px >= raster::kMinFontPixels && !best; --px) {
    auto f = raster::Font::at(px);
    if (!f) break;
    if (f->advance() <= cell_w && f->height() <= cell_h) best = f;
  }
  if (!best) best = raster::Font::at(raster::kMinFontPixels);
  chosen.emplace(key, best);
  return best;
}

void paint_crt(PartState& s, raster::Surface& surface) {
  raster::fill_rect(surface, surface.bounds(), palette_pixel(0));
  std::shared_ptr<CrtBackend> backend;
  {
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
    c.windows.emplace_back(s.client, *crt_state(s));
  }
  bool install = false;
  {
    std::lock_guard lock(c.mutex);
    install = !c.backend;
  }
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
  invalidate_all();
}

void crt_destroying(PartState& s) {
  Crts& c = crts();
  std::shared_ptr<CrtBackend> uninstall;
  {
    std::lock_guard lock(c.mutex);
    auto& w = c.windows;
    w.erase(std::remove_if(w.begin(), w.end(), [&](const auto& e) { return e.first == s.client; }), w.end());
    if (w.empty()) uninstall = std::exchange(c.backend, nullptr);
  }
  if (uninstall) {
    screen::TextScreen& screen = screen::text_screen();
    if (screen.backend() == uninstall) screen.set_backend(uninstall->next());
  }
}

const PartKind& crt_kind() {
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

int number_member(const Value& self, Symbol member, int fallback, int lo, int hi) {
  const Value v = slot(self, member);
  if (!v.is_num()) return fallback;
  return static_cast<int>(std::clamp<int64_t>(v.as_int(), lo, hi));
}

// Takes the seven text-window arguments and hands the six part arguments on.
PartState& take_arguments(Call& c) {
  const Value self = c.self();
  const Value rows = c.arg(4), cols = c.arg(5), title = c.arg(6);
  const bool bad_rows = !rows.is_nil() && (!rows.is_num() || rows.as_int() < 1 || rows.as_int() > screen::kMaxRows);
  const bool bad_cols = !cols.is_nil() && (!cols.is_num() || cols.as_int() < 1 || cols.as_int() > screen::kMaxCols);
  if (bad_rows || bad_cols || !(title.is_nil() || title.is_str())) raise_arg("CvpBaseCrt:Init", c.args());
  const Value part_args[] = {c.arg(1), c.arg(2), c.arg(3), Value(), Value(), c.arg(7)};
  Call inner(part_args, &self);
  PartState& s = init_part(inner, crt_kind());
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
  cs.cell_w = number_member(self, msg::FontWidth, kDefaultCellWidth, 1, kMaxCell);
  cs.cell_h = number_member(self, msg::FontHeight, kDefaultCellHeight, 1, kMaxCell);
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
  take_arguments(c);
  return self;
}

Value m_create(Call& c) {
  PartState& s = take_arguments(c);
  size_from_cells(c.self(), s);
  const CrtState& cs = *crt_state(s);
  screen::TextScreen& screen = screen::text_screen();
  if (screen.rows() != cs.rows || screen.cols() != cs.cols) screen.resize(cs.rows, cs.cols);
  create_part(c.self(), s);
  return c.self();
}

Value m_configure(Call& c) {
  PartState& s = take_arguments(c);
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
}

}  // namespace

// --- the backend --------------------------------------------------------------------

void CrtBackend::resize(int rows, int cols) {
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
  const bool theirs = next_ ? next_->scroll(top, left, bottom, right, rows, attr) : true;
  invalidate_rows(top, bottom);
  return mine && theirs;
}

void CrtBackend::cursor(int row, int col, int shape, bool visible) {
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
      const int bg = (cell.attr >> 4) & (blink ? 0x7 : 0xF);
      const raster::Rect box{left, top, left + cell_w, top + cell_h};
      raster::fill_rect(to, box, palette_pixel(bg));
      if (cell.ch != ' ' && font) {
        glyph[0] = screen::to_unicode(cell.ch, screen::CodePage::cp850);
        const int x = left + (cell_w - font->advance()) / 2, y = top + (cell_h - font->height()) / 2;
        font->draw(to, x, y, glyph, palette_pixel(cell.attr & 0xF), box);
      }
    }
  }
  // The cursor: an underline of two pixel rows, or the whole cell inverted.
  const int shape = from.cursor_shape();
  if (from.cursor_visible() && shape != screen::cursor_shape::none && from.cursor_row() < rows &&
      from.cursor_col() < cols) {
    const int left = from.cursor_col() * cell_w, top = from.cursor_row() * cell_h;
    raster::Rect box{left, top, left + cell_w, top + cell_h};
    if (shape == screen::cursor_shape::underline) box.top = box.bottom - std::max(1, cell_h / 8);
    box = raster::intersect(box, to.bounds());
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) to.set(x, y, to.at(x, y) ^ 0xFFFFFFu);
  }
}

Value crt_class() {
  crt_kind();
  return class_function("CvpBaseCrt", define_crt);
}

}  // namespace cvn::gui
