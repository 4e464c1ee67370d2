// Alert: layout, drawing, the key loop over the keyboard queue, and its record.
#include "platform/screen/alert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/observation_log.h"
#include "platform/runtime/runtime_lock.h"
#include "platform/screen/colors.h"
#include "platform/screen/text_screen.h"

namespace cvn::screen {

namespace {

// Allocated once and never freed, so an alert that ends during static teardown can still add its
// record.
ObservationLog<AlertRecord>& alert_log() {
  static auto* log = new ObservationLog<AlertRecord>;
  return *log;
}

// The desktop of a GUI program, when the GUI layer installed it.
std::mutex& alert_display_mutex() {
  // Guards only the stored function, which is copied or swapped under it and never called under
  // it.
  static auto* m = new std::mutex;
  return *m;
}
AlertDisplay& alert_display() {
  static auto* d = new AlertDisplay;  // never destroyed: alerts may run at exit
  return *d;
}

// One alert on the screen at a time: a second thread's alert waits for the first
// to end. Recursive: an error block may show an alert while one waits for a key.
std::recursive_mutex& alert_turn() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// One message line cut into pieces of at most `width`, at the last blank that fits.
void wrap_line(std::string_view line, size_t width, std::vector<std::string>& out) {
  while (line.size() > width) {
    // The search includes the index just past a full piece: with width 5, "hello world" is cut at
    // 5, and the blank there is dropped below.
    size_t cut = line.rfind(' ', width);
    // Without a usable blank the piece is cut hard at the width. A blank at 0 counts as none,
    // since cutting there would give an empty piece.
    if (cut == std::string_view::npos || cut == 0) cut = width;
    out.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  // Runs for an empty line too, so ";;" in a message leaves a blank row.
  out.emplace_back(line);
}

// Folds ASCII letters only; bytes above 127 must match exactly.
unsigned char fold(unsigned char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - 32) : ch; }

struct Layout {
  std::vector<std::string> lines;
  Rect box;
  int inner = 0;  // columns between the two blank margins
  int buttons_width = 0;
};

// Sizes and centres the box; choices must not be empty, or the button gaps would count negative.
// On 25 rows by 80 columns, "Quit?" with Yes and No has a button width of 5 + 4 + 2 = 11, so inner
// is 11, the box is 15 by 5, top is 10 and left is 32.
Layout lay_out(std::string_view message, const std::vector<std::string>& choices, int rows, int cols) {
  Layout l;
  // The floor of 1 keeps wrap_line advancing on a very narrow screen.
  const size_t max_text = static_cast<size_t>(std::max(1, cols - 6));
  size_t from = 0;
  for (;;) {
    size_t semi = message.find(';', from);
    wrap_line(message.substr(from, semi == std::string_view::npos ? semi : semi - from), max_text, l.lines);
    if (semi == std::string_view::npos) break;
    from = semi + 1;
  }
  const size_t max_lines = static_cast<size_t>(std::max(1, rows - 6));
  if (l.lines.size() > max_lines) l.lines.resize(max_lines);
  for (const std::string& c : choices) l.buttons_width += static_cast<int>(c.size()) + 2;
  l.buttons_width += 2 * (static_cast<int>(choices.size()) - 1);
  int longest = 0;
  for (const std::string& s : l.lines) longest = std::max(longest, static_cast<int>(s.size()));
  l.inner = std::min(std::max(longest, l.buttons_width), std::max(1, cols - 4));
  // Besides the text, the height counts two frame rows, a blank row and the button row.
  const int width = l.inner + 4, height = static_cast<int>(l.lines.size()) + 4;
  l.box.top = std::max(0, (rows - height) / 2);
  l.box.left = std::max(0, (cols - width) / 2);
  l.box.bottom = l.box.top + height - 1;
  l.box.right = l.box.left + width - 1;
  return l;
}

// Lives as long as the alert is on the screen: the constructor saves the area and draws, run()
// waits for the answer, and the destructor restores the screen and logs the record.
class AlertBox {
 public:
  AlertBox(std::string_view message, std::vector<std::string> choices, std::string_view colors)
      : screen_(text_screen()) {
    record_.message = std::string(message);
    record_.choices = std::move(choices);
    ColorSet base = *parse_colors(kAlertColors, default_colors());
    // The caller's colours are laid over the alert defaults; a string that does not parse leaves
    // those defaults in force.
    std::optional<ColorSet> parsed = parse_colors(colors, base);
    const ColorSet& c = parsed ? *parsed : base;
    box_attr_ = c.attr(ColorPart::standard);
    selected_attr_ = c.attr(ColorPart::enhanced);
    auto lock = screen_.lock();  // the layout and what lies under it belong together
    layout_ = lay_out(message, record_.choices, screen_.rows(), screen_.cols());
    // Must come before draw(), which paints over this area and hides the cursor.
    saved_ = screen_.save(layout_.box);
    row_ = screen_.row();
    col_ = screen_.col();
    visible_ = screen_.cursor_visible();
    draw();
    for (int r = layout_.box.top; r <= layout_.box.bottom && r < screen_.rows(); ++r) {
      std::string text = screen_.row_text(r);
      // Capped because substr throws when its start lies past the end of the string.
      const size_t left = static_cast<size_t>(std::min(layout_.box.left, screen_.cols()));
      record_.box.push_back(text.substr(left, static_cast<size_t>(layout_.box.right - layout_.box.left + 1)));
    }
  }

  ~AlertBox() {
    {
      DispBatch batch;
      screen_.restore(layout_.box, saved_);
      screen_.set_pos(row_, col_);
      screen_.set_cursor_visible(visible_);
    }
    // Logging here covers an error that leaves run() as well; the answer in the record is then
    // still 0.
    alert_log().add(std::move(record_));
  }
  AlertBox(const AlertBox&) = delete;
  AlertBox& operator=(const AlertBox&) = delete;

  int run(double seconds) {
    const int n = static_cast<int>(record_.choices.size());
    const bool forever = seconds < 0;
    using Clock = std::chrono::steady_clock;
    // The cap of 1e7 seconds keeps the conversion to clock ticks from overflowing.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(forever ? 0 : std::min(seconds, 1e7)));
    for (;;) {
      double wait = kWaitForever;
      if (!forever) {
        // Measured from the fixed deadline on each turn, so arrow keys and ignored keys do not
        // lengthen the wait.
        wait = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (wait <= 0) return 0;
      }
      const int k = read_key(wait, "ALERT");
      if (k == 0) {
        if (!forever || !input_possible()) return 0;  // timed out, or no input can come
        continue;
      }
      if (k == key::esc) return 0;
      if (k == key::enter) return answer(selected_ + 1);
      if (k == key::left || k == key::right) {
        // Left adds n - 1 rather than subtracting 1, so the value never goes negative: with three
        // choices, Left from 0 gives 2.
        selected_ = (selected_ + (k == key::right ? 1 : n - 1)) % n;
        DispBatch batch;
        draw_buttons();
        continue;
      }
      if (k >= 32 && k <= 255) {
        for (int i = 0; i < n; ++i) {
          const std::string& c = record_.choices[i];
          // Leading blanks are skipped, so " Yes" answers to Y; a choice made only of blanks has
          // no key.
          size_t first = c.find_first_not_of(' ');
          if (first != std::string::npos && fold(static_cast<unsigned char>(c[first])) == fold(static_cast<unsigned char>(k)))
            return answer(i + 1);
        }
      }
    }
  }

 private:
  // Stores the answer in the record before the destructor logs it; the paths that return 0 leave
  // the initial 0.
  int answer(int a) {
    record_.answer = a;
    return a;
  }

  void draw() {
    DispBatch batch;
    screen_.set_cursor_visible(false);
    screen_.fill(layout_.box, Cell{' ', box_attr_});
    screen_.box(layout_.box, kFrameSingle, box_attr_);
    const int text_left = layout_.box.left + 2;
    for (size_t i = 0; i < layout_.lines.size(); ++i) {
      const std::string& line = layout_.lines[i];
      const int pad = std::max(0, (layout_.inner - static_cast<int>(line.size())) / 2);
      screen_.write(layout_.box.top + 1 + static_cast<int>(i), text_left + pad,
                    std::string_view(line).substr(0, static_cast<size_t>(layout_.inner)), box_attr_);
    }
    draw_buttons();
  }

  // Buttons wider than the box are cut at its right margin.
  void draw_buttons() {
    const int row = layout_.box.bottom - 1;
    // The first column past the inner area; no button text may reach it.
    const int limit = layout_.box.left + 2 + layout_.inner;
    int col = layout_.box.left + 2 + std::max(0, (layout_.inner - layout_.buttons_width) / 2);
    for (size_t i = 0; i < record_.choices.size() && col < limit; ++i) {
      std::string label = " " + record_.choices[i] + " ";
      // The last button that starts inside the area is shortened to the columns left, and the loop
      // then ends.
      if (col + static_cast<int>(label.size()) > limit) label.resize(static_cast<size_t>(limit - col));
      screen_.write(row, col, label, static_cast<int>(i) == selected_ ? selected_attr_ : box_attr_);
      col += static_cast<int>(label.size()) + 2;
    }
  }

  TextScreen& screen_;
  AlertRecord record_;
  Layout layout_;
  std::string saved_;
  int row_ = 0, col_ = 0;
  bool visible_ = true;
  uint8_t box_attr_ = 0, selected_attr_ = 0;
  // 0-based, while answers are 1-based.
  int selected_ = 0;
};

Value fn_alert(Call& c) {
  Value msg = c.arg(1), list = c.arg(2), color = c.arg(3), delay = c.arg(4);
  if (!msg.is_str() || !(list.is_nil() || list.is_array()) || !(color.is_nil() || color.is_str()) ||
      !(delay.is_nil() || delay.is_num())) {
    raise_args_of("ALERT", c);
    return Value::integer(0);
  }
  double seconds = delay.is_nil() ? 0 : delay.as_num();
  // A negative number is refused here because run() takes it as a wait without end; 0 or NIL asks
  // for that instead.
  if (!std::isfinite(seconds) || seconds < 0) {
    raise_args_of("ALERT", c, err::arg_value);
    return Value::integer(0);
  }
  std::vector<std::string> choices;
  // Skipped elements do not count in the answer: with {"Yes", 5, "No"}, No answers 2. If nothing
  // is left, alert() supplies "Ok".
  if (list.is_array())
    for (const Value& v : list.as_array()->items)
      if (v.deref().is_str()) choices.push_back(v.deref().as_str());  // other elements are no choices
  return Value::integer(alert(msg.as_str(), std::move(choices), color.as_str(), seconds > 0 ? seconds : kWaitForever));
}

}  // namespace

int alert(std::string_view message, std::vector<std::string> choices, std::string_view colors, double seconds) {
  if (choices.empty()) choices.emplace_back("Ok");
  // Held until the return. The box below is declared later and so destroyed first, which puts the
  // screen back before another thread's alert can start.
  auto turn = lock_aside(alert_turn());
  AlertDisplay display;
  {
    std::lock_guard lock(alert_display_mutex());
    // Copied so that the display runs without the mutex and may be replaced meanwhile.
    display = alert_display();
  }
  if (display) {
    // Recorded however the display ends, also when an error breaks out of its wait.
    struct Shown {
      AlertRecord record;
      bool taken = true;
      ~Shown() {
        if (taken) alert_log().add(std::move(record));
      }
    } shown{AlertRecord{std::string(message), choices, 0, {}}};
    if (std::optional<int> a = display(message, shown.record.choices, seconds)) {
      shown.record.answer = *a;
      return *a;
    }
    // The display declined, so the text box makes the only record.
    shown.taken = false;
  }
  AlertBox box(message, std::move(choices), colors);
  return box.run(seconds);
}

void set_alert_display(AlertDisplay display) {
  std::lock_guard lock(alert_display_mutex());
  std::swap(alert_display(), display);  // the old one goes outside the lock
}

std::vector<AlertRecord> alerts() { return alert_log().entries(); }

void clear_alerts() { alert_log().clear(); }

void register_alert_functions() { define_builtin("ALERT", fn_alert, 4); }

}  // namespace cvn::screen
