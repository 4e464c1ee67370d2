// The modal loop over the application events, and the helpers that find, centre
// and test forms, themes and the pointer.
#include "library/parts/modal.h"

#include "library/frame/application.h"
#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/names.h"
#include "library/parts/part_args.h"
#include "library/parts/win_wrappers.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/event_codes.h"
#include "platform/runtime/object.h"
#include "platform/runtime/ops.h"

namespace cvn::lib::parts {

namespace {

ModalState g_state;

constexpr int kCreated = 1;
constexpr int kModalOn = 2;   // SetModalState: the owner is disabled
constexpr int kModalOff = 1;  // and enabled again
constexpr int kClosedResult = 2;
constexpr int kGuiAppType = 3;
constexpr int kStdcall = 32;
constexpr int kVersionRecordSize = 20;  // DLLVERSIONINFO
constexpr int kMinThemedMajor = 5;      // the common controls must be newer
constexpr int kDefaultMask = 3;
constexpr int kTopDownParameter = 300;  // the desktop's: 1 means y counts from the top

bool nonzero(const Value& v) { return v.is_num() && v.as_num() != 0; }

bool is_form(const Value& o) {
  return o.is_object() && (send(o, msg::IsDerivedFrom, g_state.dialog_class).as_log() ||
                           send(o, msg::IsDerivedFrom, g_state.crt_class).as_log());
}

bool is_created(const Value& part) { return is_number(send(part, msg::Status), kCreated); }

// A little-endian 32-bit field of a record; 0 past its end.
int32_t int32_at(const std::string& bytes, size_t offset) {
  if (bytes.size() < offset + 4) return 0;
  uint32_t u = 0;
  for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

// The two elements of a {w, h} answer; a runtime error when it has none.
bool pair_of(const Value& v, std::string_view operation, Value& a, Value& b) {
  const ArrayData* items = v.as_array();
  if (items && items->items.size() >= 2) {
    a = items->items[0];
    b = items->items[1];
    return true;
  }
  const Value bad[] = {v};
  raise_arg(operation, bad, err::bound);
  return false;
}

// One run of the loop; the parts of the run stay local, so a handler may run
// another window modally inside it.
Value run_modal(const Value& dlg, const Value& focus) {
  const Value saved_focus = call("SETAPPFOCUS");
  if (!is_form(dlg)) return Value::integer(-1);
  if (!is_created(dlg)) {
    const Value args = Value::array({dlg, focus});
    raise_cvp(msg::raiseObjectState, args);
    return Value::integer(-1);  // nothing to show, nothing to wait for
  }
  if (!send(dlg, msg::IsVisible).as_log()) send(dlg, msg::Show);
  call("SETAPPFOCUS", dlg);
  if (focus.is_object()) call("SETAPPFOCUS", focus);
  const Value owner = send(dlg, msg::SetOwner);
  const bool own_owner = !owner.identical(send(dlg, msg::SetParent));
  if (own_owner) send(dlg, msg::SetModalState, kModalOn);
  put(dlg, msg::ModalResult, Value::integer(0));
  put(dlg, msg::IsModal, Value::logical(true));

  Value result = Value::integer(0);
  bool destroyed = false;
  for (bool running = true; running;) {
    auto mp1 = make<Cell>(), mp2 = make<Cell>(), part = make<Cell>();
    const Value code = call("APPEVENT", ref_to(mp1), ref_to(mp2), ref_to(part));
    if (!nonzero(code)) {
      // No event can come (the wait failed and the error block returned).
      result = get(dlg, msg::ModalResult);
      break;
    }
    const Value handler = call("SETAPPEVENT", code);
    if (!handler.is_nil()) eval_with(handler, mp1->value, mp2->value, part->value);
    if (part->value.is_object()) send(part->value, msg::handleEvent, code, mp1->value, mp2->value);
    if (!is_created(dlg)) {
      // Destroyed meanwhile: nothing more is sent to it.
      result = get(dlg, msg::ModalResult);
      destroyed = true;
      break;
    }
    // All three tests run; the last that holds gives the result.
    if (is_number(code, event::close)) {
      result = Value::integer(kClosedResult);
      running = false;
    }
    if (!send(dlg, msg::IsVisible).as_log()) {
      result = Value::integer(kClosedResult);
      running = false;
    }
    const Value modal_result = get(dlg, msg::ModalResult);
    if (!is_number(modal_result, 0)) {
      result = modal_result;
      running = false;
    }
  }

  if (!destroyed) {
    if (!get(dlg, msg::ModalResult).identical(result)) put(dlg, msg::ModalResult, result);
    if (own_owner) {
      send(dlg, msg::SetModalState, kModalOff);
      call("SETAPPFOCUS", send(dlg, msg::SetOwner));
    }
    put(dlg, msg::IsModal, Value::logical(false));
  } else if (own_owner && owner.is_object() && is_created(owner)) {
    // The window cannot give its owner back: the owner is enabled and focused here.
    const Value hwnd = send(owner, msg::GetHWND);
    if (nonzero(hwnd)) call("DLLCALL", g_state.user32, kStdcall, g_state.enable_window, hwnd, 1);
    call("SETAPPFOCUS", owner);
  }
  if (saved_focus.is_object() && !saved_focus.identical(dlg)) call("SETAPPFOCUS", saved_focus);
  if (!destroyed) send(dlg, msg::Hide);
  return result;
}

}  // namespace

ModalState& modal_state() { return g_state; }

int modal_module_init(int) {
  g_state = ModalState{};
  g_state.dialog_class = Value::str("CvpDialog");
  g_state.crt_class = Value::str("CvpCrt");
  g_state.uxtheme = Value::str("uxtheme.dll");
  g_state.is_theme_active = Value::str("IsThemeActive");
  g_state.is_app_themed = Value::str("IsAppThemed");
  g_state.comctl32 = Value::str("comctl32.dll");
  g_state.dll_get_version = Value::str("DllGetVersion");
  g_state.user32 = Value::str("USER32.DLL");
  g_state.enable_window = Value::str("EnableWindow");
  return kModuleInitialised;
}

Value fn_display_modal_dlg(Call& c) { return run_modal(c.arg(1), c.arg(2)); }

Value fn_get_parent_form(Call& c) {
  const Value part = c.arg(1);
  if (!part.is_object()) return Value();
  Value up = send(part, msg::SetParent);
  while (up.is_object() && !is_form(up)) up = send(up, msg::SetParent);
  return up.is_object() ? up : Value();
}

Value fn_center_control(Call& c) {
  const Value part = c.arg(1);
  Value ref = c.arg(2);
  const Value args = Value::array({part});
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, args);
  if (!part.is_object()) {
    raise_cvp(msg::raiseParameterType, args);
    return Value();  // nothing to centre
  }
  const Value parent = send(part, msg::SetParent);
  if (ref.is_nil()) ref = parent;
  if (!ref.is_object()) {
    raise_cvp(msg::raiseParameterType, args);  // the part, as the caller named it
    return Value();
  }
  Value ref_w, ref_h, w, h;
  if (!pair_of(send(ref, msg::currentSize), "CENTERCONTROL", ref_w, ref_h) ||
      !pair_of(send(part, msg::currentSize), "CENTERCONTROL", w, h))
    return Value();
  const Value two = Value::integer(2);
  // Halves stay halves: an odd difference gives .5.
  Value pos = Value::array({binary_op(Op::Div, binary_op(Op::Sub, ref_w, w), two),
                            binary_op(Op::Div, binary_op(Op::Sub, ref_h, h), two)});
  if (!ref.identical(parent)) pos = send(ref, msg::MapPoint, parent, pos);
  send(part, msg::SetPos, pos);
  return Value();
}

Value fn_is_theme_active(Call& c) {
  const Value full_arg = c.arg(1);
  const Value mask_arg = c.arg(2);
  const bool full = full_arg.is_nil() || (full_arg.is_log() && full_arg.as_log());
  const Value mask = mask_arg.is_nil() ? Value::integer(kDefaultMask) : mask_arg;

  if (!nonzero(win(Win::GetModuleHandleA, g_state.uxtheme))) return Value::logical(false);
  const Value theme = win(Win::LoadLibraryA, g_state.uxtheme);
  if (!nonzero(theme)) return Value::logical(false);
  bool result = nonzero(call("DLLCALL", theme, kStdcall, g_state.is_theme_active));
  if (result && full) result = nonzero(call("DLLCALL", theme, kStdcall, g_state.is_app_themed));
  win(Win::FreeLibrary, theme);
  if (!result || !full) return Value::logical(result);

  if (!nonzero(win(Win::GetModuleHandleA, g_state.comctl32))) return Value::logical(false);
  result = false;
  const Value controls = win(Win::LoadLibraryA, g_state.comctl32);
  if (nonzero(controls)) {
    std::string record(kVersionRecordSize, '\0');
    record[0] = static_cast<char>(kVersionRecordSize);
    auto buffer = make<Cell>(Value::str(record));
    const Value hr = call("DLLCALL", controls, kStdcall, g_state.dll_get_version, ref_to(buffer));
    const int32_t major = buffer->value.is_str() ? int32_at(buffer->value.as_str(), 4) : 0;
    if (is_number(hr, 0) && major > kMinThemedMajor) result = true;
    win(Win::FreeLibrary, controls);
  }
  if (call("APPTYPE").as_int() == kGuiAppType) {
    // An application object without the flags has none set.
    Value flags = application_member(msg::EnableVisualStyles);
    if (!flags.is_num()) flags = Value::integer(0);
    const bool styled = values_equal(call("BAND", flags, mask), mask, true);
    result = styled && result;
  }
  return Value::logical(result);
}

Value fn_get_pointer_pos(Call&) {
  auto point = make<Cell>(Value::str(std::string(8, '\0')));
  if (!nonzero(win(Win::GetCursorPos, ref_to(point)))) return Value::array({Value::integer(0), Value::integer(0)});
  const std::string bytes = point->value.is_str() ? point->value.as_str() : std::string();
  const int64_t x = int32_at(bytes, 0);
  int64_t y = int32_at(bytes, 4);
  const Value desktop = call("APPDESKTOP");
  bool top_down = false;
  const Value params = send(desktop, msg::SetPresParam);
  if (const ArrayData* pairs = params.as_array()) {
    for (const Value& p : pairs->items) {
      const ArrayData* pair = p.as_array();
      if (!pair || pair->items.empty() || !is_number(pair->items[0], kTopDownParameter)) continue;
      top_down = pair->items.size() >= 2 && is_number(pair->items[1], 1);
      break;
    }
  }
  if (!top_down) {
    Value w, h;
    if (!pair_of(send(desktop, msg::currentSize), "GETPOINTERPOS", w, h))
      return Value::array({Value::integer(x), Value::integer(y)});
    // The one convention: the top pixel row is H - 1.
    y = static_cast<int64_t>(h.as_num()) - 1 - y;
  }
  return Value::array({Value::integer(x), Value::integer(y)});
}

}  // namespace cvn::lib::parts
