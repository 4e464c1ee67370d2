// The screen built-ins: cursor and size queries, DevOut/DispOut, boxes, saving and
// restoring, scrolling, batching, and the cursor and colour settings.
#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/runtime/settings.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

constexpr int kFar = 1 << 20;

// A coordinate or count: a number truncated toward zero; false for another type.
bool num_arg(const Call& c, int i, int& out) {
  Value v = c.arg(i);
  if (!v.is_num()) return false;
  out = static_cast<int>(std::clamp<int64_t>(v.as_int(), -kFar, kFar));
  return true;
}

bool opt_num(const Call& c, int i, int def, int& out) {
  if (c.arg(i).is_nil()) {
    out = def;
    return true;
  }
  return num_arg(c, i, out);
}

// A colour argument may be NIL, a colour string or an attribute number.
bool color_arg_ok(const Value& v) { return v.is_nil() || v.is_str() || v.is_num(); }

// The rectangle of arguments first..first+3, defaulting to the whole screen.
bool rect_args(const Call& c, int first, Rect& r) {
  const TextScreen& s = text_screen();
  return opt_num(c, first, 0, r.top) && opt_num(c, first + 1, 0, r.left) &&
         opt_num(c, first + 2, s.max_row(), r.bottom) && opt_num(c, first + 3, s.max_col(), r.right);
}

struct Device {
  std::mutex mutex;
  PrinterDevice printer;
};

Device& device() {
  static auto* d = new Device;
  return *d;
}

// The printer device while setting 20 says PRINTER and one is installed.
bool printer_device(PrinterDevice& out) {
  std::string dev = setting_str(set_id::device);
  size_t b = dev.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  std::string word = dev.substr(b, 4);
  for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (word != "PRIN") return false;
  Device& d = device();
  std::lock_guard lock(d.mutex);
  out = d.printer;
  return static_cast<bool>(out.out);
}

// Writes x's display text at the cursor; false for a bad colour argument.
bool out_at_cursor(const Call& c, bool to_device) {
  if (!color_arg_ok(c.arg(2))) return false;
  if (c.count() == 0) return true;
  std::string text = display_text(c.arg(1));
  PrinterDevice p;
  if (to_device && printer_device(p)) {
    p.out(text);
    return true;
  }
  text_screen().out(text, color_argument(c.arg(2), color_attr()));
  return true;
}

Value fn_maxrow(Call&) { return Value::integer(text_screen().max_row()); }
Value fn_maxcol(Call&) { return Value::integer(text_screen().max_col()); }
Value fn_row(Call&) { return Value::integer(text_screen().row()); }
Value fn_col(Call&) { return Value::integer(text_screen().col()); }

Value fn_setpos(Call& c) {
  int r = 0, col = 0;
  if (!num_arg(c, 1, r) || !num_arg(c, 2, col)) return raise_args_of("SETPOS", c);
  text_screen().set_pos(r, col);
  return Value();
}

Value fn_devpos(Call& c) {
  int r = 0, col = 0;
  if (!num_arg(c, 1, r) || !num_arg(c, 2, col)) return raise_args_of("DEVPOS", c);
  PrinterDevice p;
  if (printer_device(p) && p.pos) p.pos(r, col);
  else text_screen().set_pos(r, col);
  return Value();
}

Value fn_devout(Call& c) {
  if (!out_at_cursor(c, true)) return raise_args_of("DEVOUT", c);
  return Value();
}

Value fn_dispout(Call& c) {
  if (!out_at_cursor(c, false)) return raise_args_of("DISPOUT", c);
  return Value();
}

Value fn_dispoutat(Call& c) {
  int r = 0, col = 0;
  if (!num_arg(c, 1, r) || !num_arg(c, 2, col) || !color_arg_ok(c.arg(4))) return raise_args_of("DISPOUTAT", c);
  TextScreen& s = text_screen();
  std::string text = c.count() >= 3 ? display_text(c.arg(3)) : std::string();
  auto lock = s.lock();
  DispBatch batch;  // one change for the backend, not two
  const int end = s.write(r, col, text, color_argument(c.arg(4), color_attr()));
  s.set_pos(r, end);
  return Value();
}

// DispBox(t, l, b, r[, cFrame | nType][, cColor]): nType 2 is the double frame,
// any other number (and NIL or "") the single one.
Value fn_dispbox(Call& c) {
  Rect r;
  Value frame = c.arg(5), color = c.arg(6);
  if (!num_arg(c, 1, r.top) || !num_arg(c, 2, r.left) || !num_arg(c, 3, r.bottom) || !num_arg(c, 4, r.right) ||
      !(frame.is_nil() || frame.is_str() || frame.is_num()) || !color_arg_ok(color))
    return raise_args_of("DISPBOX", c);
  std::string_view f = kFrameSingle;
  if (frame.is_str() && !frame.as_str().empty()) f = frame.as_str();
  else if (frame.is_num() && frame.as_int() == 2) f = kFrameDouble;
  text_screen().box(r, f, color_argument(color, color_attr()));
  return Value();
}

Value fn_dispbegin(Call&) {
  text_screen().begin_update();
  return Value();
}

Value fn_dispend(Call&) {
  text_screen().end_update();
  return Value();
}

Value fn_dispcount(Call&) { return Value::integer(text_screen().update_depth()); }

Value fn_savescreen(Call& c) {
  Rect r;
  if (!rect_args(c, 1, r)) return raise_args_of("SAVESCREEN", c);
  return Value::str(text_screen().save(r));
}

Value fn_restscreen(Call& c) {
  Rect r;
  if (!rect_args(c, 1, r) || !c.arg(5).is_str()) return raise_args_of("RESTSCREEN", c);
  text_screen().restore(r, c.arg(5).as_str());
  return Value();
}

Value fn_scroll(Call& c) {
  Rect r;
  int v = 0, h = 0;
  if (!rect_args(c, 1, r) || !opt_num(c, 5, 0, v) || !opt_num(c, 6, 0, h)) return raise_args_of("SCROLL", c);
  text_screen().scroll(r, v, h, color_attr());
  return Value();
}

// Shapes 3 and 4 (the two special shapes) show as the block.
Value fn_setcursor(Call& c) {
  Value old = Value::integer(text_screen().cursor_shape());
  Value n = c.arg(1);
  if (n.is_nil()) return old;
  if (!n.is_num()) return raise_args_of("SETCURSOR", c);
  int64_t shape = n.as_int();
  if (shape < 0 || shape > 4) return raise_args_of("SETCURSOR", c, err::arg_value);
  set_setting(set_id::cursor, Value::integer(std::min<int64_t>(shape, cursor_shape::block)));
  return old;
}

// A string that is not a colour keeps the colours in force (no error).
Value fn_setcolor(Call& c) {
  Value old = Value::str(current_colors().text());
  Value x = c.arg(1);
  if (x.is_nil()) return old;
  if (!x.is_str()) return raise_args_of("SETCOLOR", c);
  set_colors(x.as_str());
  return old;
}

Value fn_setblink(Call& c) {
  TextScreen& s = text_screen();
  Value x = c.arg(1);
  if (x.is_nil()) return Value::logical(s.blink());
  if (!x.is_log()) return raise_args_of("SETBLINK", c);
  return Value::logical(s.set_blink(x.as_log()));
}

// SetMode(nRows, nCols): .F. for a size the screen cannot take.
Value fn_setmode(Call& c) {
  TextScreen& s = text_screen();
  int rows = 0, cols = 0;
  if (!opt_num(c, 1, s.rows(), rows) || !opt_num(c, 2, s.cols(), cols)) return raise_args_of("SETMODE", c);
  return Value::logical(s.resize(rows, cols));
}

}  // namespace

PrinterDevice set_printer_device(PrinterDevice printer) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  std::swap(d.printer, printer);
  return printer;
}

void register_screen_functions() {
  static std::once_flag once;
  std::call_once(once, [] {
    text_screen();  // installs the watchers of settings 15 and 16
    define_builtin("MAXROW", fn_maxrow, 0);
    define_builtin("MAXCOL", fn_maxcol, 0);
    define_builtin("ROW", fn_row, 0);
    define_builtin("COL", fn_col, 0);
    define_builtin("SETPOS", fn_setpos, 2);
    define_builtin("DEVPOS", fn_devpos, 2);
    define_builtin("DEVOUT", fn_devout, 2);
    define_builtin("DISPOUT", fn_dispout, 2);
    define_builtin("DISPOUTAT", fn_dispoutat, 4);
    define_builtin("DISPBOX", fn_dispbox, 6);
    define_builtin("DISPBEGIN", fn_dispbegin, 0);
    define_builtin("DISPEND", fn_dispend, 0);
    define_builtin("DISPCOUNT", fn_dispcount, 0);
    define_builtin("SAVESCREEN", fn_savescreen, 4);
    define_builtin("RESTSCREEN", fn_restscreen, 5);
    define_builtin("SCROLL", fn_scroll, 6);
    define_builtin("SETCURSOR", fn_setcursor, 1);
    define_builtin("SETCOLOR", fn_setcolor, 1);
    define_builtin("SETBLINK", fn_setblink, 1);
    define_builtin("SETMODE", fn_setmode, 2);
  });
}

}  // namespace cvn::screen
