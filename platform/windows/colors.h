// The runtime's colour numbers as COLORREFs (0x00BBGGRR, R + G*256 + B*65536):
// what CVNUI1's __graTranslateColor answers, and what the GUI layer paints
// with. A colour number is one of
//   0 .. 15        the text palette (platform/runtime/text_palette.h);
//   -1 .. -31      system colour index n - 1 (-1 COLOR_SCROLLBAR, -16 COLOR_BTNFACE,
//                  -19 COLOR_BTNTEXT, ...), read from the current table;
//   -53            the face of dialogs and 3D elements (COLOR_BTNFACE);
//   -255           transparent: the parent shows through; translated, the face colour;
//   >= 2^24        an RGB number, COLORREF + 2^24.
// Every other number is unknown.
#pragma once

#include <cstdint>
#include <optional>

namespace cvn::windows {

inline constexpr int64_t kColorFace = -53;
inline constexpr int64_t kColorTransparent = -255;
inline constexpr int64_t kRgbColorBase = int64_t{1} << 24;

// The COLORREF of a colour number; nothing for an unknown one.
std::optional<uint32_t> colorref_of_color_number(int64_t n);

}  // namespace cvn::windows
