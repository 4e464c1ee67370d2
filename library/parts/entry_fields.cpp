// Cue banners reach the edit control as message 5377 (EM_SETCUEBANNER) on
// Windows 5.01 or later: at Create, at Configure and whenever a created part is
// given a new text. The spin button shows its padded form again on focus loss.
#include "library/parts/entry_fields.h"

#include <vector>

#include "library/frame/application.h"
#include "library/frame/exception.h"
#include "library/names.h"
#include "library/parts/part_args.h"
#include "library/parts/drops.h"

namespace cvn::lib::parts {

namespace {

constexpr int kSetCueBanner = 5377;  // EM_SETCUEBANNER
constexpr int kEditWindow = 1;       // GetHWND's sub-window: the edit field
constexpr int kPartParams = 6;


// SetCueBanner(cText): stores the text (the member itself: a direct send must not
// run the ASSIGN again) and hands it to a created part's edit field.
Value set_cue_banner(Call& c) {
  const Value self = c.self();
  const Value text = c.arg(1);
  if (!text.is_str()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  slot(self, msg::CueBanner) = text;
  if (!is_number(send(self, msg::Status), 1)) return Value();
  if (!windows_501_or_later()) return Value();
  // An empty text (or none after a returned raise) clears the banner.
  const Value banner = text.is_str() && !text.as_str().empty() ? call("STR2UNICODE", text) : Value::integer(0);
  send(self, msg::SendOSMsg, send(self, msg::GetHWND, kEditWindow), kSetCueBanner, 0, banner);
  return Value();
}

template <const char* Base>
Value init(Call& c) {
  const Value self = c.self();
  put(self, msg::CueBanner, Value::str(""));
  return send_as(self, Base, msg::init, declared_params(c, kPartParams));
}

template <const char* Base, const Name& Method>
Value create_or_configure(Call& c) {
  const Value self = c.self();
  send_as(self, Base, Method, declared_params(c, kPartParams));
  send(self, msg::SetCueBanner, get(self, msg::CueBanner));
  return self;
}

constexpr char kSle[] = "CvpBaseSLE";
constexpr char kCombobox[] = "CvpBaseCombobox";

Value kill_input_focus(Call& c) {
  const Value self = c.self();
  const Value pad = get(self, msg::PadWithZeros);
  if (!(pad.is_log() && !pad.as_log())) {
    const Value raw = send_as(self, "CvpBaseSLE", msg::EditBuffer, std::span<const Value>());
    if (!raw.is_str() || raw.as_str().empty() || raw.as_str()[0] != '0') {
      const Value changed = get(self, msg::Changed);
      send(self, msg::setData, send(self, msg::EditBuffer));
      put(self, msg::Changed, changed);
    }
  }
  return send_as(self, "CvpBaseSpinbutton", msg::KillInputFocus, std::span<const Value>());
}

}  // namespace

void add_sle_members(ClassBuilder& b) {
  b.var("CueBanner");
  b.method("Init", init<kSle>);
  b.method("Create", create_or_configure<kSle, msg::Create>);
  b.method("Configure", create_or_configure<kSle, msg::Configure>);
  b.assign("CueBanner", "SetCueBanner", set_cue_banner);
  add_drop_methods_sle(b);
}

void add_combobox_methods(ClassBuilder& b) {
  b.method("Init", init<kCombobox>);
  b.method("Create", create_or_configure<kCombobox, msg::Create>);
  b.method("Configure", create_or_configure<kCombobox, msg::Configure>);
  b.method("SetCueBanner", set_cue_banner);
}

void add_spin_button_methods(ClassBuilder& b) { b.method("KillInputFocus", kill_input_focus); }

}  // namespace cvn::lib::parts
