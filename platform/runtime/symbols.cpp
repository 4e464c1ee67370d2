// Interned names: one table for the process, guarded for threads.
#include "platform/runtime/symbols.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace cvn {
namespace {

// Gives each distinct name, compared in ASCII upper case, a small integer that holds for the life
// of the process. intern() looks the upper-case key up under the shared lock and takes the
// exclusive lock only to add it; by_key leads to the number, and names keeps the first spelling at
// that index. The empty entry at index 0 keeps 0 free to mean no symbol, which is why
// symbol_count() subtracts one.
struct SymbolTable {
  std::shared_mutex mutex;
  std::unordered_map<std::string, Symbol> by_key;
  std::deque<std::string> names{""};  // index = symbol; deque keeps references stable
};

SymbolTable& table() {
  static auto* t = new SymbolTable;  // never destroyed: symbols are used during teardown
  return *t;
}

}  // namespace

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

Symbol intern(std::string_view name) {
  SymbolTable& t = table();
  std::string key = upper(name);
  {
    std::shared_lock lock(t.mutex);
    auto it = t.by_key.find(key);
    if (it != t.by_key.end()) return it->second;
  }
  std::unique_lock lock(t.mutex);
  // Another thread may have added the key between the two locks; emplace then keeps that entry and
  // both threads get one number. The size before the append is the new index: the first name gets
  // 1.
  auto [it, fresh] = t.by_key.emplace(std::move(key), static_cast<Symbol>(t.names.size()));
  if (fresh) t.names.emplace_back(name);
  return it->second;
}

Symbol find_symbol(std::string_view name) {
  SymbolTable& t = table();
  const std::string key = upper(name);
  std::shared_lock lock(t.mutex);
  auto it = t.by_key.find(key);
  return it == t.by_key.end() ? 0 : it->second;
}

size_t symbol_count() {
  SymbolTable& t = table();
  std::shared_lock lock(t.mutex);
  return t.names.size() - 1;
}

Symbol Name::intern_now() const {
  const Symbol s = intern(text_);
  // Threads racing here store the same value, so relaxed order is enough.
  sym_.store(s, std::memory_order_relaxed);
  return s;
}

std::string_view symbol_name(Symbol s) {
  SymbolTable& t = table();
  std::shared_lock lock(t.mutex);
  // The view may outlive the lock because stored names are not changed or removed.
  return s < t.names.size() ? std::string_view(t.names[s]) : std::string_view();
}

}  // namespace cvn
