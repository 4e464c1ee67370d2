// The automation layer's functions: CvpPickString (a modal one-line text
// dialog), AutomationBinaryString (bytes as a byte-array argument) and
// AutomationTranslateColor (control colours and the runtime's colour numbers).
#include "platform/automation/functions.h"

#include <string>

#include "platform/automation/automation.h"
#include "platform/automation/names.h"
#include "platform/gui/desktop.h"
#include "platform/gui/dialog.h"
#include "platform/gui/gui_events.h"
#include "platform/gui/window.h"
#include "platform/runtime/call.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/screen/events.h"
#include "platform/windows/colors.h"
#include "platform/windows/window_system.h"

namespace cvn::automation {

namespace {

namespace raster = windows::raster;

// --- AutomationBinaryString ----------------------------------------------------

// Bytes as one argument of a call: read-only Bytes (the string) and Length.
class ByteArray final : public windows::DispatchObject {
 public:
  explicit ByteArray(std::string bytes) : bytes_(std::move(bytes)) {
    computed("Bytes", [this](std::span<const windows::Variant>) { return windows::Variant(Value::str(bytes_)); });
    computed("Length", [this](std::span<const windows::Variant>) {
      return windows::Variant(Value::integer(static_cast<int64_t>(bytes_.size())));
    });
  }
  std::string_view type_name() const override { return "ByteArray"; }

 private:
  std::string bytes_;
};

// AutomationBinaryString(cBytes): an AutomationObject of a byte array holding
// the string's bytes unchanged; it goes to a call as that array.
Value fn_binary_string(Call& c) {
  const Value s = c.arg(1);
  if (c.count() != 1 || !s.is_str()) {
    raise_args_of("AUTOMATIONBINARYSTRING", c, c.count() != 1 ? err::arg_count : err::arg_type);
    return Value();
  }
  return wrap_object(std::make_shared<ByteArray>(s.as_str()), Value());
}

// --- AutomationTranslateColor ----------------------------------------------------

constexpr int64_t kNoColor = -6;
constexpr uint32_t kOleNone = 0xFFFFFFFFu;  // CLR_NONE
constexpr uint32_t kOleSystem = 0x80000000u;
constexpr int kSysColors = 31;
constexpr int kColorBtnFace = 15;

// A control colour (an OLE_COLOR, read as a signed or an unsigned 32-bit
// number) as a colour number: 0x00BBGGRR is the RGB number, 0x800000nn the
// system colour nn (-(nn+1)), CLR_NONE -6.
std::optional<int64_t> color_number(int64_t ole) {
  if (ole < INT32_MIN || ole > UINT32_MAX) return std::nullopt;
  const uint32_t u = static_cast<uint32_t>(ole);
  if (u == kOleNone) return kNoColor;
  if ((u & 0xFF000000u) == 0) return windows::kRgbColorBase + u;
  if ((u & 0xFFFFFF00u) == kOleSystem && (u & 0xFF) < kSysColors) return -static_cast<int64_t>(u & 0xFF) - 1;
  return std::nullopt;
}

// A colour number as a control colour (a signed 32-bit number): a palette
// colour 0-15 as the RGB of the one colour table's palette, an RGB number as
// its 0x00BBGGRR, a system colour -1..-31 as 0x800000nn, the face -53 as the
// button-face system colour, -6 (none) and -255 (transparent) as CLR_NONE.
std::optional<int64_t> ole_color(int64_t n) {
  uint32_t u = 0;
  if (n == kNoColor || n == windows::kColorTransparent) {
    u = kOleNone;
  } else if (n == windows::kColorFace) {
    u = kOleSystem | kColorBtnFace;
  } else if (n >= -kSysColors && n <= -1) {
    u = kOleSystem | static_cast<uint32_t>(-n - 1);
  } else if (n >= windows::kRgbColorBase && n < 2 * windows::kRgbColorBase) {
    u = static_cast<uint32_t>(n - windows::kRgbColorBase);
  } else if (n >= 0 && n <= 15) {
    auto ref = windows::colorref_of_color_number(n);
    if (!ref) return std::nullopt;
    u = *ref;
  } else {
    return std::nullopt;
  }
  return static_cast<int64_t>(static_cast<int32_t>(u));
}

// AutomationTranslateColor(nColour, lToRuntime): .T. turns a control colour into
// the runtime's colour number, .F. the runtime's into a control colour. A
// colour neither knows raises the parameter-value error and answers -6.
Value fn_translate_color(Call& c) {
  const Value n = c.arg(1), to_runtime = c.arg(2);
  if (c.count() != 2 || !n.is_num() || !to_runtime.is_log()) {
    raise_args_of("AUTOMATIONTRANSLATECOLOR", c, c.count() != 2 ? err::arg_count : err::arg_type);
    return Value::integer(kNoColor);
  }
  const double x = n.as_num();
  std::optional<int64_t> answer;
  if (x == static_cast<double>(static_cast<int64_t>(x)) && x > -1e12 && x < 1e12)
    answer = to_runtime.as_log() ? color_number(static_cast<int64_t>(x)) : ole_color(static_cast<int64_t>(x));
  if (!answer) {
    raise_args_of("AUTOMATIONTRANSLATECOLOR", c, err::arg_value);
    return Value::integer(kNoColor);
  }
  return Value::integer(*answer);
}

// --- CvpPickString ----------------------------------------------------------------

Value point(int x, int y) { return Value::array({Value::integer(x), Value::integer(y)}); }

Value child(const char* class_function, const Value& dialog, raster::Point pos, raster::Point size,
            const char* caption = nullptr) {
  Value part = send(call(class_function), msg::New, dialog, dialog, point(pos.x, pos.y), point(size.x, size.y));
  if (caption) slot(part, msg::Caption) = Value::str(caption);
  send(part, msg::Create);
  return part;
}

constexpr int kPickWidth = 320, kPickHeight = 130;
constexpr int64_t kEnter = 13, kEsc = 27;

// CvpPickString(oParent, oOwner, cTitle, cPrompt): a modal dialog with the
// prompt, a one-line entry field and OK and Cancel; answers the text typed,
// "" when it is cancelled (Cancel, Esc, closing it) or no input can come.
Value fn_pick_string(Call& c) {
  const Value parent = c.arg(1), owner = c.arg(2), title = c.arg(3), prompt = c.arg(4);
  const auto part_or_nil = [](const Value& v) { return v.is_nil() || gui::part_state(v) != nullptr; };
  const auto text_or_nil = [](const Value& v) { return v.is_nil() || v.is_str(); };
  if (c.count() > 4 || !part_or_nil(parent) || !part_or_nil(owner) || !text_or_nil(title) || !text_or_nil(prompt)) {
    raise_args_of("CVPPICKSTRING", c, c.count() > 4 ? err::arg_count : err::arg_type);
    return Value::str("");
  }
  const raster::Rect desk = windows::desktop_rect();
  const raster::Point at{std::max(0, (desk.width() - kPickWidth) / 2), std::max(0, (desk.height() - kPickHeight) / 2)};
  const Value dialog = send(gui::dialog_class(), msg::New, parent.is_nil() ? gui::desktop_part() : parent,
                            owner.is_nil() ? Value() : owner, point(at.x, at.y), point(kPickWidth, kPickHeight));
  send(dialog, msg::SetTitle, title.is_str() ? title : Value::str(""));
  send(dialog, msg::Create);
  const gui::PartState* ds = gui::part_state(dialog);
  if (!ds || !ds->hwnd) {
    send(dialog, msg::Destroy);
    return Value::str("");
  }
  child("CVPBASESTATIC", dialog, {10, 66}, {290, 18}, prompt.is_str() ? prompt.as_str().c_str() : "");
  const Value entry = child("CVPBASESLE", dialog, {10, 40}, {290, 22});
  const Value ok = child("CVPBASEPUSHBUTTON", dialog, {130, 6}, {80, 24}, "OK");
  const Value cancel = child("CVPBASEPUSHBUTTON", dialog, {220, 6}, {80, 24}, "Cancel");
  send(dialog, msg::SetModalState, Value::integer(2));
  const Value focus_before = gui::set_app_focus(entry);
  std::string answer;
  for (;;) {
    const screen::AppEventRecord e = screen::take_app_event(screen::kWaitForever, "CVPPICKSTRING");
    if (e.code == 0) break;  // no input can come: the error was raised
    // A key is the keyboard event of the focused part (outside a GUI program it
    // comes as its own code).
    const bool key = e.code == event::keyboard || (e.code > 0 && e.code < event::base);
    const int64_t code = key ? event::keyboard : e.code;
    const bool enter = key && e.mp1.as_int() == kEnter;
    const bool esc = key && e.mp1.as_int() == kEsc;
    if ((e.code == event::activate && e.source.identical(ok)) || (enter && !e.source.identical(cancel))) {
      answer = send(entry, msg::EditBuffer).as_str();
      break;
    }
    if ((e.code == event::activate && e.source.identical(cancel)) || esc || enter ||
        (e.code == event::close && e.source.identical(dialog)))
      break;
    if (e.source.is_object()) send(e.source, msg::HandleEvent, Value::integer(code), e.mp1, e.mp2);
  }
  send(dialog, msg::SetModalState, Value::integer(1));
  send(dialog, msg::Destroy);
  if (gui::part_state(focus_before)) gui::set_app_focus(focus_before);
  return Value::str(answer);
}

}  // namespace

void register_automation_functions() {
  define_builtin("AUTOMATIONBINARYSTRING", fn_binary_string, 1);
  define_builtin("AUTOMATIONTRANSLATECOLOR", fn_translate_color, 2);
  define_builtin("CVPPICKSTRING", fn_pick_string, 4);
}

}  // namespace cvn::automation
