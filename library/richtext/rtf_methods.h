// Inside the rich-text module: the numbers CvpRtf exchanges with its control
// and the runtime, the helpers its four files share, and the methods each
// file defines (the class itself is put together in rtf.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "library/activex/windows_calls.h"
#include "library/names.h"
#include "platform/runtime/call.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::richtext {

// Application events the part posts to itself.
inline constexpr int64_t kChangeEvent = 1049176;     // the control's text changed
inline constexpr int64_t kSelChangeEvent = 1049177;  // its selection changed
inline constexpr int64_t kKeyboardEvent = 1048580;

// Window messages.
inline constexpr int64_t kWmCut = 768, kWmCopy = 769, kWmPaste = 770, kWmClear = 771, kWmUndo = 772;
inline constexpr int64_t kWmKeyDown = 256, kVkTab = 9;
inline constexpr int64_t kEmLineIndex = 187;
inline constexpr int64_t kEmPosFromChar = 1062;
inline constexpr int64_t kEmFormatRange = 1081;
inline constexpr int64_t kEmSetTargetDevice = 1096;

// Runtime key codes the part tests.
inline constexpr int64_t kKeyEsc = 27, kKeyTab = 9, kKeyShiftF10 = 196729;
inline constexpr int64_t kKeyLeft = 65573, kKeyUp = 65574, kKeyRight = 65575, kKeyDown = 65576;

// The popup menu's PopUp arguments.
inline constexpr int64_t kPopUpAlign = 2, kPopUpFlags = 710;

inline bool exactly(const Value& v, bool b) { return v.is_log() && v.as_log() == b; }
inline bool is_created(const Value& self) {
  const Value s = send(self, msg::Status);
  return s.is_num() && s.as_num() == 1;
}
// SendMessageA to the control's window, through the module's wrapper.
template <class W, class L>
Value send_to_control(const Value& self, int64_t message, W&& wparam, L&& lparam) {
  return activex::win(activex::Win::SendMessageA, send(self, msg::GetHWND), message, std::forward<W>(wparam),
                      std::forward<L>(lparam));
}
// A method of the control, through the part's CallMethod.
template <class... A>
Value call_method(const Value& self, std::string_view name, A&&... a) {
  return send(self, msg::CallMethod, Value::str(name), std::forward<A>(a)...);
}
// The control's plain text length, Len(Text).
int64_t text_length(const Value& self);
// Whether the popup menu may be shown: an object, and UsePopupMenu not .F.
bool popup_offered(const Value& self);

// Search, events and keyboard (rtf_events.cpp).
Value rtf_find(Call& c);
Value rtf_span(Call& c);
Value rtf_get_find_string(Call& c);
Value rtf_sel_tabs(Call& c);
Value rtf_get_line_from_char(Call& c);
Value rtf_get_line_start(Call& c);
Value rtf_get_cursor_pos(Call& c);
Value rtf_hook(Call& c);
Value rtf_rb_up(Call& c);
Value rtf_keyboard(Call& c);
Value rtf_control_site_keyboard(Call& c);
Value rtf_com_default_handler(Call& c);
Value rtf_handle_event(Call& c);

// Properties (rtf_properties.cpp): the ACCESS and ASSIGN methods from
// SetAppearance to SetPopupMenu, in declaration order.
void define_rtf_properties(ClassBuilder& b);

// Printing (rtf_print.cpp).
Value rtf_print_range(Call& c);
Value rtf_set_printer(Call& c);
Value rtf_print(Call& c);
Value rtf_print_rect(Call& c);
Value rtf_print_wysiwyg(Call& c);

}  // namespace cvn::lib::richtext
