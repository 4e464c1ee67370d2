// The single-byte code pages of the simulated system: OEM 850 and ANSI 1252,
// each byte to a UTF-16 code unit and back.
#pragma once

#include <cstdint>
#include <optional>

namespace cvn::windows {

enum class CodePage { Oem850, Ansi1252 };

// The Windows code-page number: 0 (CP_ACP) and 1252 are ANSI 1252, 1 (CP_OEMCP)
// and 850 are OEM 850; any other number is not installed here.
std::optional<CodePage> code_page_of(uint32_t windows_code_page);

// Every byte of both pages has a UTF-16 unit.
uint16_t to_utf16(CodePage cp, uint8_t byte);
// The byte of a unit, or nothing when the page has no such character.
std::optional<uint8_t> from_utf16(CodePage cp, uint16_t unit);

// U+0300..U+036F, the combining diacritical marks.
bool is_combining_mark(uint16_t unit);
// The precomposed letter of base + mark, when one of the two pages holds it.
std::optional<uint16_t> compose(uint16_t base, uint16_t mark);

}  // namespace cvn::windows
