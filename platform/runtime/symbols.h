// Message and member names, interned once into small integers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvn {

// Symbols compare without regard to case; the first spelling seen is kept for texts.
using Symbol = uint32_t;  // 0 is no symbol

Symbol intern(std::string_view name);
// The symbol of a name interned before, 0 when it never was: a reader that only
// looks a name up (a variable read) does not make the table grow.
Symbol find_symbol(std::string_view name);
std::string_view symbol_name(Symbol s);  // as first written
size_t symbol_count();

// A message or member name fixed in the source: one constant per name in its
// layer's names.h (`inline constinit Name Caption{"Caption"};`), interned on its
// first use and then only read back. Constant-initialised, so usable from any
// static initialiser and any thread; converts to its Symbol wherever one is taken.
class Name {
 public:
  explicit consteval Name(const char* text) : text_(text) {}
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  operator Symbol() const {
    const Symbol s = sym_.load(std::memory_order_relaxed);
    return s ? s : intern_now();
  }
  const char* text() const { return text_; }
 private:
  Symbol intern_now() const;
  const char* text_;
  mutable std::atomic<Symbol> sym_{0};
};
std::string upper(std::string_view s);   // ASCII upper case
std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace cvn
