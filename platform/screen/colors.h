// Colour strings ("W/N,N/W,N,N,N/W", "GR+/B", "W+*/R") and the attribute byte of
// a cell, and the current colours of the program (setting 15).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace cvn::screen {

// The attribute byte: foreground in the low nibble, background in the high one.
// Within a nibble: 1 blue, 2 green, 4 red, 8 high intensity. The background's
// bit 8 (attribute bit 7) is blink, or a bright background when blinking is off.
namespace attr_bit {
inline constexpr uint8_t bright = 0x08;
inline constexpr uint8_t blink = 0x80;
}  // namespace attr_bit
inline constexpr uint8_t kDefaultAttr = 0x07;  // W/N

// The five parts of a colour string, in the order it writes them.
enum class ColorPart : uint8_t { standard = 0, enhanced = 1, border = 2, background = 3, unselected = 4 };
inline constexpr int kColorParts = 5;
inline constexpr std::string_view kDefaultColors = "W/N,N/W,N,N,N/W";

struct ColorSet {
  std::array<std::string, kColorParts> parts;  // each as written, without surrounding blanks
  std::array<uint8_t, kColorParts> attrs{};
  uint8_t attr(ColorPart p) const { return attrs[static_cast<int>(p)]; }
  std::string text() const;  // the parts joined by ","
};

ColorSet default_colors();

// One colour pair: "fg[/bg]", each half a colour of the letters N B G R W (BG, RB,
// GR and W combine them; order and case do not matter) or a number 0..15, with "+"
// for high intensity and "*" for blink. "I" is inverse (N/W), "U" underline (B/N),
// "X" hides the text (foreground = background). A missing half is N. nullopt when
// the text is not a colour.
std::optional<uint8_t> parse_color_pair(std::string_view text);

// A colour string over `base`: parts left empty or not given keep base's; parts
// past the fifth are ignored. nullopt when any given part is not a colour.
std::optional<ColorSet> parse_colors(std::string_view text, const ColorSet& base);

// The colour pair of an attribute in standard letters: 0x1E "GR+/B", 0xCF "W+*/R".
std::string attr_text(uint8_t attr);

// The program's colours: setting 15, kept complete and valid (see install_color_setting).
ColorSet current_colors();
uint8_t color_attr(ColorPart part = ColorPart::standard);
// SetColor: parts not given keep their value, "" restores the default. A string that
// is not a colour changes nothing and answers false.
bool set_colors(std::string_view text);

// The attribute a colour argument (DispOut's cColor, DispBox's) asks for: a colour
// string's first pair or an attribute number 0..255; `fallback` for NIL, "", a bad
// string or a number out of range. Callers check the type first.
uint8_t color_argument(const Value& v, uint8_t fallback);

// Watches setting 15 so that Set(15, x) behaves as SetColor(x): the stored text
// becomes the complete five-part string, and a bad string puts the old one back.
// Idempotent.
void install_color_setting();

}  // namespace cvn::screen
