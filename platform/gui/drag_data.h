// The drag-data object a drop hands to DragEnter and DragDrop: the formats it
// offers and their data. Made in C++ by the drop road (make_drag_data); a
// program reads it with GetFormats and GetData.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::gui {

// The clipboard formats a drop offers.
inline constexpr int kFormatText = 1;    // CF_TEXT: a string
inline constexpr int kFormatFiles = 15;  // CF_HDROP: file names

// What is dropped: text, file names, or both (offered in that order).
struct DragPayload {
  std::optional<std::string> text;
  std::optional<std::vector<std::string>> files;
};

// A new CvpDragData holding `payload`.
//   GetFormats() -> {{nFormat, cName}, ...}: {1, "CF_TEXT"} and {15, "CF_HDROP"}
//     for what is offered;
//   GetData(nFormat) -> the text for 1, a new array of the file names for 15,
//     NIL for a format not offered.
Value make_drag_data(DragPayload payload);

// The class object, and the registration of its class function (install_gui).
Value drag_data_class();
void register_drag_data();

}  // namespace cvn::gui
