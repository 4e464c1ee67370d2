// The OEM code pages of screen cells (437 and 850) and their Unicode glyphs, for
// backends that draw on a Unicode terminal, and the reverse for keyboard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn::screen {

enum class CodePage : uint8_t { cp437, cp850 };

// The glyph a cell byte shows. Bytes below 32 and 127 show their OEM pictures
// (smileys, arrows, the house), as a text screen does, never control characters.
char32_t to_unicode(uint8_t byte, CodePage cp);

// The byte showing a Unicode character; nullopt when the code page has none.
// Plain ASCII 32..126 maps to itself.
std::optional<uint8_t> from_unicode(char32_t u, CodePage cp);

// Cell bytes as UTF-8 text, byte by byte through the table.
std::string to_utf8(std::string_view bytes, CodePage cp);

}  // namespace cvn::screen
