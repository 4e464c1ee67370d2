// The key table and the decoder of terminal input.
#include "platform/screen/key_decoder.h"

#include <algorithm>

#include "platform/screen/keyboard.h"

namespace cvn::screen {

namespace {

using key::Mod;

constexpr KeyRow kKeyTable[] = {
    {"Up", "kcuu1", "A", key::up, key::up, key::ctrl_up, key::alt_up},
    {"Down", "kcud1", "B", key::down, key::down, key::ctrl_down, key::alt_down},
    {"Right", "kcuf1", "C", key::right, key::right, key::ctrl_right, key::alt_right},
    {"Left", "kcub1", "D", key::left, key::left, key::ctrl_left, key::alt_left},
    {"Home", "khome", "H", key::home, key::home, key::ctrl_home, key::alt_home},
    {"End", "kend", "F", key::end, key::end, key::ctrl_end, key::alt_end},
    {"Ins", "kich1", "2~", key::ins, key::ins, key::ctrl_ins, key::alt_ins},
    {"Del", "kdch1", "3~", key::del, key::del, key::ctrl_del, key::alt_del},
    {"PgUp", "kpp", "5~", key::pg_up, key::pg_up, key::ctrl_pg_up, key::alt_pg_up},
    {"PgDn", "knp", "6~", key::pg_dn, key::pg_dn, key::ctrl_pg_dn, key::alt_pg_dn},
    {"ShTab", "kcbt", "Z", key::sh_tab, key::sh_tab, key::sh_tab, key::sh_tab},
    {"F1", "kf1", "P", key::fn(1), key::fn(1, Mod::shift), key::fn(1, Mod::ctrl), key::fn(1, Mod::alt)},
    {"F2", "kf2", "Q", key::fn(2), key::fn(2, Mod::shift), key::fn(2, Mod::ctrl), key::fn(2, Mod::alt)},
    {"F3", "kf3", "R", key::fn(3), key::fn(3, Mod::shift), key::fn(3, Mod::ctrl), key::fn(3, Mod::alt)},
    {"F4", "kf4", "S", key::fn(4), key::fn(4, Mod::shift), key::fn(4, Mod::ctrl), key::fn(4, Mod::alt)},
    {"F5", "kf5", "15~", key::fn(5), key::fn(5, Mod::shift), key::fn(5, Mod::ctrl), key::fn(5, Mod::alt)},
    {"F6", "kf6", "17~", key::fn(6), key::fn(6, Mod::shift), key::fn(6, Mod::ctrl), key::fn(6, Mod::alt)},
    {"F7", "kf7", "18~", key::fn(7), key::fn(7, Mod::shift), key::fn(7, Mod::ctrl), key::fn(7, Mod::alt)},
    {"F8", "kf8", "19~", key::fn(8), key::fn(8, Mod::shift), key::fn(8, Mod::ctrl), key::fn(8, Mod::alt)},
    {"F9", "kf9", "20~", key::fn(9), key::fn(9, Mod::shift), key::fn(9, Mod::ctrl), key::fn(9, Mod::alt)},
    {"F10", "kf10", "21~", key::fn(10), key::fn(10, Mod::shift), key::fn(10, Mod::ctrl), key::fn(10, Mod::alt)},
    {"F11", "kf11", "23~", key::fn(11), key::fn(11, Mod::shift), key::fn(11, Mod::ctrl), key::fn(11, Mod::alt)},
    {"F12", "kf12", "24~", key::fn(12), key::fn(12, Mod::shift), key::fn(12, Mod::ctrl), key::fn(12, Mod::alt)},
};

// Sequences outside xterm's pattern: other terminals' Home and End, the Linux
// console's F1..F5.
struct Extra {
  const char* bytes;
  int key;
};
constexpr Extra kExtras[] = {
    {"\x1b[1~", key::home}, {"\x1b[7~", key::home},       {"\x1b[4~", key::end},        {"\x1b[8~", key::end},
    {"\x1b[[A", key::fn(1)}, {"\x1b[[B", key::fn(2)},     {"\x1b[[C", key::fn(3)},      {"\x1b[[D", key::fn(4)},
    {"\x1b[[E", key::fn(5)},
};

// xterm's modifier parameter m: 1 + (1 Shift, 2 Alt, 4 Ctrl). Ctrl wins over Alt
// over Shift where a key has no code for the combination.
int modified(const KeyRow& r, int m) {
  const int bits = m - 1;
  if (bits & 4) return r.ctrl;
  if (bits & 2) return r.alt;
  if (bits & 1) return r.shift;
  return r.plain;
}

// The key a plain byte stands for. A Ctrl letter is a character in both forms,
// though its text-mode code is a cursor key's too.
Key byte_key(unsigned char ch) {
  switch (ch) {
    case 0x0D: return Key(key::enter);
    case 0x0A: return Key(key::ctrl_enter, key::ctrl_enter);
    case 0x09: return Key(key::tab);
    case 0x1B: return Key(key::esc);
    case 0x7F:
    case 0x08: return Key(key::bs);
    case 0x00: return Key();  // Ctrl+Space: no key of the runtime
    default: return ch < 0x20 ? Key(ch, ch) : Key(ch);
  }
}

// The length of the control sequence at the start of `s` (ESC [ or ESC O, its
// parameters and its final byte; the Linux console's ESC [ [ and one letter); 0
// while it is incomplete, and std::string_view::npos when `s` starts no such sequence.
size_t sequence_length(std::string_view s) {
  if (s.size() < 2) return 0;
  if (s[1] == '[') {
    if (s.size() >= 3 && s[2] == '[') return s.size() >= 4 ? 4 : 0;
    size_t j = 2;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F) ++j;
    if (j == s.size()) return 0;
    const unsigned char final = static_cast<unsigned char>(s[j]);
    return final >= 0x40 && final <= 0x7E ? j + 1 : j;  // a control byte ends a broken one
  }
  if (s[1] == 'O') {
    size_t j = 2;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    return j == s.size() ? 0 : j + 1;
  }
  return std::string_view::npos;
}

std::vector<int> numbers(std::string_view s) {
  std::vector<int> out(1, 0);
  for (char c : s) {
    if (c == ';') out.push_back(0);
    else out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
  }
  return out;
}

}  // namespace

std::span<const KeyRow> key_table() { return kKeyTable; }

KeyDecoder::KeyDecoder(bool utf8, bool cooked) : utf8_(utf8), cooked_(cooked) {
  for (const KeyRow& r : kKeyTable) {
    const std::string csi = r.csi;
    const bool letter = csi.size() == 1;
    const std::string stem = letter ? "" : csi.substr(0, csi.size() - 1);  // the number before '~'
    const char final = csi.back();
    if (letter) {
      sequences_[std::string("\x1b[") + final] = r.plain;
      sequences_[std::string("\x1bO") + final] = r.plain;
    } else {
      sequences_["\x1b[" + csi] = r.plain;
    }
    for (int m = 2; m <= 8; ++m) {
      const std::string ms = std::to_string(m);
      if (letter) {
        sequences_["\x1b[1;" + ms + final] = modified(r, m);
        sequences_["\x1bO" + ms + final] = modified(r, m);
      } else {
        sequences_["\x1b[" + stem + ";" + ms + final] = modified(r, m);
      }
    }
  }
  for (const Extra& e : kExtras) sequences_[e.bytes] = e.key;
}

void KeyDecoder::add_sequence(std::string_view bytes, int key) {
  if (bytes.size() < 2 || bytes[0] != '\x1b') return;  // single bytes decode by themselves
  if (sequence_length(bytes) == bytes.size()) {
    sequences_[std::string(bytes)] = key;
    return;
  }
  for (auto& s : irregular_)
    if (s.first == bytes) {
      s.second = key;
      return;
    }
  irregular_.push_back({std::string(bytes), key});
}

void KeyDecoder::feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  buf_ += bytes;
  last_byte_ = now;
  decode(now, false);
}

std::optional<TermInput> KeyDecoder::next(Millis now) {
  if (!buf_.empty() && now - last_byte_ >= kEscTimeout) decode(now, true);
  if (out_.empty()) return std::nullopt;
  TermInput in = out_.front();
  out_.pop_front();
  return in;
}

std::optional<KeyDecoder::Millis> KeyDecoder::deadline() const {
  if (buf_.empty()) return std::nullopt;
  return last_byte_ + kEscTimeout;
}

void KeyDecoder::emit_key(Key key) {
  if (key.code == 0) return;
  TermInput in;
  in.key = key;
  out_.push_back(in);
}

void KeyDecoder::emit_mouse(MouseReport m, Millis now) {
  if (m.action == MouseReport::Action::press) {
    const Press& p = last_press_;
    m.double_click = p.valid && p.button == m.button && p.row == m.row && p.col == m.col && now - p.at <= kDoubleClick;
    // A third press starts a new pair.
    last_press_ = m.double_click ? Press{} : Press{true, m.button, m.row, m.col, now};
  }
  TermInput in;
  in.is_mouse = true;
  in.mouse = m;
  out_.push_back(in);
}

// The escape sequence at offset `length` of the buffer (an ESC byte): full (its
// length in `length`, the input in `in`, key 0 for a sequence that means nothing
// here), partial (more bytes may complete it) or none (ESC is a key by itself).
KeyDecoder::Match KeyDecoder::match_escape(size_t& length, TermInput& in) const {
  const std::string_view rest(buf_.data() + length, buf_.size() - length);
  length = 0;
  in = TermInput{};
  if (rest.size() < 2) return Match::partial;
  if (rest[1] == '[' && rest.size() >= 3 && rest[2] == '<') {
    // SGR mouse: ESC [ < b ; x ; y M (press) or m (release).
    size_t j = 3;
    while (j < rest.size() && ((rest[j] >= '0' && rest[j] <= '9') || rest[j] == ';')) ++j;
    if (j == rest.size()) return Match::partial;
    length = j + 1;
    const std::vector<int> n = numbers(rest.substr(3, j - 3));
    if ((rest[j] != 'M' && rest[j] != 'm') || n.size() != 3 || (n[0] & 32)) return Match::full;  // motion: dropped
    MouseReport m;
    m.col = std::max(n[1] - 1, 0);
    m.row = std::max(n[2] - 1, 0);
    if (n[0] & 64) {
      m.action = (n[0] & 1) ? MouseReport::Action::wheel_down : MouseReport::Action::wheel_up;
      m.button = 0;
    } else {
      m.button = (n[0] & 3) + 1;
      m.action = rest[j] == 'M' ? MouseReport::Action::press : MouseReport::Action::release;
    }
    in.is_mouse = true;
    in.mouse = m;
    return Match::full;
  }
  if (rest[1] == '[' && rest.size() >= 3 && rest[2] == 'M') {
    // The older mouse report: ESC [ M and three bytes, each 32 more than its value.
    if (rest.size() < 6) return Match::partial;
    length = 6;
    const int b = static_cast<unsigned char>(rest[3]) - 32;
    MouseReport m;
    m.col = std::max(static_cast<unsigned char>(rest[4]) - 33, 0);
    m.row = std::max(static_cast<unsigned char>(rest[5]) - 33, 0);
    if (b & 32) return Match::full;  // motion
    if (b & 64) {
      m.action = (b & 1) ? MouseReport::Action::wheel_down : MouseReport::Action::wheel_up;
      m.button = 0;
    } else if ((b & 3) == 3) {
      m.action = MouseReport::Action::release;
      m.button = 0;
    } else {
      m.button = (b & 3) + 1;
    }
    in.is_mouse = true;
    in.mouse = m;
    return Match::full;
  }
  for (const auto& [seq, code] : irregular_) {
    if (rest.starts_with(seq)) {
      length = seq.size();
      in.key = Key(code);
      return Match::full;
    }
    if (std::string_view(seq).starts_with(rest)) return Match::partial;
  }
  const size_t n = sequence_length(rest);
  if (n == std::string_view::npos) return Match::none;
  if (n == 0) return Match::partial;
  length = n;
  auto it = sequences_.find(std::string(rest.substr(0, n)));
  if (it != sequences_.end()) in.key = Key(it->second);  // else a sequence that is no key: dropped
  return Match::full;
}

// A UTF-8 character at `length`: false while it is incomplete; else true, with its
// byte length in `length` and its code-page byte in `key` (0 when it has none).
bool KeyDecoder::take_utf8(size_t& length, int& key) const {
  const std::string_view rest(buf_.data() + length, buf_.size() - length);
  const unsigned char lead = static_cast<unsigned char>(rest[0]);
  const size_t n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  key = 0;
  if (n == 0 || lead >= 0xF8) {  // a stray continuation byte
    length = 1;
    return true;
  }
  char32_t u = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if (i >= rest.size()) return false;
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if ((c & 0xC0) != 0x80) {
      length = i;
      return true;
    }
    u = (u << 6) | (c & 0x3F);
  }
  length = n;
  if (std::optional<uint8_t> b = from_unicode(u, CodePage::cp850)) key = *b;
  return true;
}

void KeyDecoder::decode(Millis now, bool timed_out) {
  size_t i = 0;
  while (i < buf_.size()) {
    const unsigned char ch = static_cast<unsigned char>(buf_[i]);
    if (ch == 0x1B) {
      size_t len = i;
      TermInput in;
      const Match m = match_escape(len, in);
      if (m == Match::full) {
        if (in.is_mouse) emit_mouse(in.mouse, now);
        else emit_key(in.key);  // a sequence's key in its usual form
        i += len;
        continue;
      }
      if (m == Match::partial && !timed_out) break;
      // A lone Esc, or Alt held with a letter or digit.
      if (i + 1 < buf_.size()) {
        if (int a = key::alt(buf_[i + 1])) {
          emit_key(Key(a));
          i += 2;
          continue;
        }
      }
      emit_key(Key(key::esc));
      ++i;
      continue;
    }
    if (ch >= 0x80 && utf8_) {
      size_t len = i;
      int k = 0;
      if (!take_utf8(len, k)) {
        if (!timed_out) break;
        i = buf_.size();  // a character cut off for good
        break;
      }
      emit_key(Key(k));
      i += len;
      continue;
    }
    const bool lf_after_cr = ch == 0x0A && after_cr_;
    after_cr_ = cooked_ && ch == 0x0D;
    ++i;
    if (cooked_ && ch == 0x0A) {
      if (!lf_after_cr) emit_key(Key(key::enter));
      continue;
    }
    emit_key(byte_key(ch));
  }
  buf_.erase(0, i);
}

}  // namespace cvn::screen
