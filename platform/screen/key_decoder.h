// Terminal input bytes as the runtime's key codes (keyboard.h) and mouse reports:
// escape sequences from one table (xterm's forms, the Linux console's and what
// terminfo says the terminal sends), UTF-8 characters as their code-page bytes.
// The decoder keeps its state across reads and is handed the time, so a lone Esc
// is told from the start of a sequence without sleeping in tests.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/screen/codepage.h"
#include "platform/screen/keyboard.h"

namespace cvn::screen {

struct MouseReport {
  enum class Action : uint8_t { press, release, wheel_up, wheel_down };
  Action action = Action::press;
  int button = 1;  // 1 left, 2 middle, 3 right (0 for a release the terminal did not name)
  int row = 0, col = 0;  // 0-based screen cell
  bool double_click = false;  // a press of the same button on the same cell soon after the last
};

struct TermInput {
  bool is_mouse = false;
  Key key;  // when !is_mouse: a Ctrl letter keeps its own event form (Ctrl+W is not Ctrl+End)
  MouseReport mouse;
};

// One row of the key table: a key and the codes of its forms. `cap` is the terminfo
// capability of the plain key; `csi` its xterm form: "A" for ESC [ A (and ESC O A,
// ESC [ 1 ; m A with a modifier), "5~" for ESC [ 5 ~ (and ESC [ 5 ; m ~).
struct KeyRow {
  const char* name;  // as --keys writes it
  const char* cap;
  const char* csi;
  int plain, shift, ctrl, alt;
};
std::span<const KeyRow> key_table();

class KeyDecoder {
 public:
  using Millis = int64_t;
  // How long an Esc waits for the rest of a sequence, and how close two presses
  // must be to make a double click.
  static constexpr Millis kEscTimeout = 100;
  static constexpr Millis kDoubleClick = 400;

  // `utf8`: characters become their code page 850 bytes; without it a byte is its
  // own code. `cooked`: the bytes come through the line discipline of a terminal
  // in its normal mode, or a pipe, so LF (and CR LF) is Enter; otherwise LF is
  // Ctrl+Enter and CR is Enter, as a terminal in raw mode sends them.
  explicit KeyDecoder(bool utf8 = true, bool cooked = false);

  // A sequence the terminal sends for `key` (from terminfo); overrides the table.
  void add_sequence(std::string_view bytes, int key);

  void feed(std::string_view bytes, Millis now);
  // The next input, in order; a pending Esc or part of a sequence comes out once
  // kEscTimeout has passed since its last byte.
  std::optional<TermInput> next(Millis now);
  // When next() may answer for what is pending; nullopt when nothing waits for time.
  std::optional<Millis> deadline() const;
  bool pending() const { return !buf_.empty() || !out_.empty(); }

 private:
  enum class Match : uint8_t { none, partial, full };
  Match match_escape(size_t& length, TermInput& in) const;
  void decode(Millis now, bool timed_out);
  void emit_key(Key key);
  void emit_mouse(MouseReport m, Millis now);
  bool take_utf8(size_t& length, int& key) const;

  bool utf8_, cooked_;
  bool after_cr_ = false;  // the last byte was CR: a LF right after it is part of the same Enter
  std::unordered_map<std::string, int> sequences_;  // by their bytes, each a whole control sequence
  std::vector<std::pair<std::string, int>> irregular_;  // terminfo's that are no control sequence
  std::string buf_;
  Millis last_byte_ = 0;
  std::deque<TermInput> out_;
  struct Press {
    bool valid = false;
    int button = 0, row = 0, col = 0;
    Millis at = 0;
  } last_press_;
};

}  // namespace cvn::screen
