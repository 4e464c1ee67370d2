// Scripted keyboard input and the key-name notation of --keys.
#include "platform/screen/keyboard.h"

#include <charconv>
#include <deque>
#include <mutex>

#include "platform/runtime/errors.h"
#include "platform/runtime/symbols.h"

namespace cvn::screen {

namespace {

struct NamedKey {
  const char* name;  // upper case
  int code;
};

const NamedKey kNamedKeys[] = {
    {"UP", key::up},       {"DOWN", key::down},   {"LEFT", key::left},   {"RIGHT", key::right},
    {"HOME", key::home},   {"END", key::end},     {"PGUP", key::pg_up},  {"PGDN", key::pg_dn},
    {"ENTER", key::enter}, {"ESC", key::esc},     {"TAB", key::tab},     {"SHTAB", key::sh_tab},
    {"INS", key::ins},     {"DEL", key::del},     {"BS", key::bs},       {"{", '{'},
};

std::optional<int> key_of_name(std::string_view name) {
  std::string n = upper(name);
  for (const NamedKey& k : kNamedKeys)
    if (n == k.name) return k.code;
  if (n.size() == 6 && n.compare(0, 5, "CTRL-") == 0 && n[5] >= 'A' && n[5] <= 'Z') return n[5] - 'A' + 1;
  if (!n.empty()) {
    int code = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), code);
    if (ec == std::errc() && end == n.data() + n.size()) return code;
  }
  return std::nullopt;
}

struct ScriptedKeys {
  std::mutex mutex;
  std::deque<int> keys;
  bool scripted = false;
};

ScriptedKeys& scripted() {
  static ScriptedKeys s;
  return s;
}

}  // namespace

std::optional<std::vector<int>> parse_key_notation(std::string_view text, std::string& error) {
  std::vector<int> keys;
  keys.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch != '{') {
      keys.push_back(ch);
      continue;
    }
    // The name runs to the next '}', but may itself be "{" ({{}).
    size_t close = text.find('}', i + 2);
    if (i + 1 < text.size() && text[i + 1] != '{') close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      error = "unclosed '{' at offset " + std::to_string(i) + " (write {{} for a brace)";
      return std::nullopt;
    }
    std::string_view name = text.substr(i + 1, close - i - 1);
    std::optional<int> code = key_of_name(name);
    if (!code) {
      error = "unknown key name {" + std::string(name) + "}";
      return std::nullopt;
    }
    keys.push_back(*code);
    i = close;
  }
  return keys;
}

void set_scripted_keys(std::vector<int> keys) {
  ScriptedKeys& s = scripted();
  std::lock_guard lock(s.mutex);
  s.keys.assign(keys.begin(), keys.end());
  s.scripted = true;
}

std::optional<int> next_scripted_key() {
  ScriptedKeys& s = scripted();
  std::lock_guard lock(s.mutex);
  if (s.keys.empty()) return std::nullopt;
  int k = s.keys.front();
  s.keys.pop_front();
  return k;
}

size_t scripted_keys_left() {
  ScriptedKeys& s = scripted();
  std::lock_guard lock(s.mutex);
  return s.keys.size();
}

bool keys_scripted() {
  ScriptedKeys& s = scripted();
  std::lock_guard lock(s.mutex);
  return s.scripted;
}

Value raise_no_input(std::string_view routine) {
  ErrorSpec e;
  e.gen_code = gen::no_input;
  e.subsystem = "BASE";
  e.operation = upper(routine);
  e.description = std::string(gen_text(gen::no_input)) + ": " + upper(routine) +
                  " waits for a key, but no scripted key is left and standard input is not a terminal";
  e.severity = 3;
  e.can_default = true;
  return raise(e);
}

}  // namespace cvn::screen
