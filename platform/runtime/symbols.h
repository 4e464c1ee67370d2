// Message and member names, interned once into small integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvn {

// Symbols compare without regard to case; the first spelling seen is kept for texts.
using Symbol = uint32_t;  // 0 is no symbol

Symbol intern(std::string_view name);
std::string_view symbol_name(Symbol s);  // as first written
std::string upper(std::string_view s);   // ASCII upper case
std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace cvn
