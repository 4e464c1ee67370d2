// The drag-data object a drop hands to DragEnter and DragDrop: the formats it
// offers and their data. Made in C++ by the drop road (make_drag_data); a
// program reads it with GetFormats and GetData.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/windows/window_system.h"

namespace cvn::gui {

// The clipboard formats a drop offers.
inline constexpr int kFormatText = 1;    // CF_TEXT: a string
inline constexpr int kFormatFiles = 15;  // CF_HDROP: file names

// What is dropped: text, file names, or both (offered in that order).
struct DragPayload {
  std::optional<std::string> text{};
  std::optional<std::vector<std::string>> files{};
};

// A new CvpDragData holding `payload`.
//   GetFormats() -> {{nFormat, cName}, ...}: {1, "CF_TEXT"} and {15, "CF_HDROP"}
//     for what is offered;
//   GetData(nFormat) -> the text for 1, a new array of the file names for 15,
//     NIL for a format not offered.
Value make_drag_data(DragPayload payload);

// A drop travels to the window under the point as the drop message of the
// simulated drop protocol (a number in the registered-message range): wParam
// the format, lParam's bytes the payload: the text and a NUL, or each file name
// with its NUL and one more NUL after the last (a list as CF_HDROP holds it).
// A list goes when there is one, else the text. A window's procedure that is a
// drop target answers kDropTarget, with kDropTaken when the part took the drop;
// a window that answers 0 is none, and the drop goes on to its parent.
inline constexpr uint32_t kDropMessage = 0xC0D0;
inline constexpr int32_t kDropTarget = 1, kDropTaken = 2;
windows::Message drop_message(uint32_t hwnd, const DragPayload& payload);
// The payload a drop message carries; nothing for another message.
std::optional<DragPayload> payload_of_drop(const windows::Message& m);

// The class object, and the registration of its class function (install_gui).
Value drag_data_class();
void register_drag_data();

}  // namespace cvn::gui
