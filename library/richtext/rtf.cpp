// CvpRtf's class and its own part of the methods: creation with the standard
// popup menu, destruction, showing, the edit commands, files and the data link.
#include "library/richtext/rtf.h"

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/richtext/rtf_methods.h"
#include "platform/runtime/errors.h"

namespace cvn::lib::richtext {

namespace {

RtfState g_state;

constexpr std::string_view kBase = "CvpActiveXControl";
constexpr std::string_view kProgId = "RICHTEXT.RichtextCtrl";

// The part protocol's arguments go on as they were passed.
Value pass_to_base(Call& c, Symbol message) { return send_as(c.self(), kBase, message, c.args()); }

Value init(Call& c) {
  pass_to_base(c, msg::init);
  const Value& self = c.self();
  slot(self, msg::Changed) = Value::logical(false);
  slot(self, msg::UsesTab) = Value::logical(true);
  slot(self, msg::UsePopupMenu) = Value::logical(true);
  return self;
}

// A menu entry's block: sends `message` to the part it captured.
Value command_block(const Value& self, Symbol message, std::string text) {
  return make_block([message](Call& b) { return send(b.captured()[0], message); }, std::move(text), {self});
}

// "~Find" asks for the text and searches only for a text that was entered: a
// cancelled dialog answers "" and searches nothing.
Value find_block(const Value& self) {
  return make_block(
      [](Call& b) {
        const Value part = b.captured()[0];
        const Value text = send(part, msg::GetFindString);
        return text.is_str() && !text.as_str().empty() ? send(part, msg::Find, text) : Value();
      },
      "{|| ::Find(::GetFindString())}", {self});
}

Value separator() { return Value::array({Value(), Value(), Value::integer(4), Value::integer(0)}); }

Value entry(std::string_view caption, Value block) { return Value::array({Value::str(caption), std::move(block)}); }

Value standard_menu(const Value& self) {
  const Value menu = send(send(call("CVPMENU"), msg::New, self), msg::Create);
  const Value entries[] = {
      entry("~Cut", command_block(self, msg::Cut, "{|| ::Cut()}")),
      entry("C~opy", command_block(self, msg::Copy, "{|| ::Copy()}")),
      entry("~Paste", command_block(self, msg::Paste, "{|| ::Paste()}")),
      entry("~Undo", command_block(self, msg::undo, "{|| ::Undo()}")),
      entry("C~lear", command_block(self, msg::clear, "{|| ::Clear()}")),
      separator(),
      entry("~Print", command_block(self, msg::Print, "{|| ::Print()}")),
      separator(),
      entry("~Find", find_block(self)),
  };
  for (const Value& e : entries) send(menu, msg::AddItem, e);
  return menu;
}

Value create(Call& c) {
  const Value& self = c.self();
  put(self, msg::CLSID, Value::str(kProgId));
  pass_to_base(c, msg::Create);
  slot(self, msg::Appearance) = Value::integer(1);
  slot(self, msg::Scrollbars) = Value::integer(3);
  put(self, msg::HideSelection, Value::logical(false));
  const Value menu = standard_menu(self);
  slot(self, msg::PopupMenu) = menu;
  slot(self, msg::standard_menu_slot) = menu;
  return self;
}

// Only the menu the part made is destroyed (a program's menu may serve other
// parts too), and the member lets it go.
Value destroy(Call& c) {
  const Value& self = c.self();
  const Value own = slot(self, msg::standard_menu_slot);
  if (own.is_object()) {
    send(own, msg::Destroy);
    slot(self, msg::standard_menu_slot) = Value();
    if (slot(self, msg::PopupMenu).identical(own)) slot(self, msg::PopupMenu) = Value();
  }
  return send_as(self, kBase, msg::Destroy, {});
}

// Each stored setting is applied only when it has its type: an unset
// MultiLine (NIL) stays unapplied instead of raising on every showing.
Value show(Call& c) {
  const Value& self = c.self();
  const Value shown = send_as(self, kBase, msg::Show, {});
  if (!exactly(shown, true)) return shown;
  if (const Value v = slot(self, msg::Appearance); v.is_num()) send(self, msg::SetAppearance, v);
  if (const Value v = slot(self, msg::Scrollbars); v.is_num()) send(self, msg::SetScrollbars, v);
  if (const Value v = slot(self, msg::MultiLine); v.is_log()) send(self, msg::SetMultiLine, v);
  return shown;
}

template <int64_t Message>
Value edit_command(Call& c) {
  send_to_control(c.self(), Message, 0, 0);
  return c.self();
}

// LoadFile and SaveFile: Changed is cleared only when the control's call
// succeeded. A failure goes on to the caller's error block, whose answer is
// the method's; the buffer keeps its Changed flag.
Value file_method(Call& c, std::string_view method) {
  const Value& self = c.self();
  const Value file = c.arg(1);
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, declared_args(c, 1));
  if (!file.is_str()) raise_cvp(msg::raiseParameterType, declared_args(c, 1));
  const Outcome out = guarded(break_block(), [&] { return call_method(self, method, file); });
  if (out.broke) {
    if (is_derived_from(out.value, error_class())) return raise_error(out.value);
    brk(out.value);
  }
  slot(self, msg::Changed) = Value::logical(false);
  return self;
}

Value load_file(Call& c) { return file_method(c, "LoadFile"); }
Value save_file(Call& c) { return file_method(c, "SaveFile"); }

// SetData(): the data link's value goes to the control ("" when there is no
// value); SetData(x): the control's own reading of x is kept as the buffer.
Value set_data(Call& c) {
  const Value& self = c.self();
  Value data = c.arg(1);
  if (data.is_nil()) {
    data = send_as(self, "DataRef", msg::SetData, {});
    put(self, msg::TextRTF, data.is_nil() ? Value::str("") : data);
    return data;
  }
  put(self, msg::TextRTF, data);
  data = get(self, msg::TextRTF);
  slot(self, msg::ChangedBuffer) = data;
  slot(self, msg::UndoBuffer) = data;
  return data;
}

Value edit_buffer(Call& c) {
  if (!is_created(c.self())) return Value::str("");
  return get(c.self(), msg::TextRTF);
}

Value init_class(Call& c) {
  send_as(c.self(), kBase, msg::initClass, {});
  send_as(c.self(), "DataRef", msg::initClass, {});
  ++g_state.init_class_runs;
  return c.self();
}

void define_rtf(ClassBuilder& b) {
  b.inherit(kBase).inherit("DataRef");
  for (const char* member : {"UsesTab", "LeftPrintMargin", "TopPrintMargin", "RightPrintMargin", "BottomPrintMargin",
                             "Appearance", "Scrollbars", "MultiLine", "UsePopupMenu", "PopupMenu", "Printer", "Change",
                             "SelChange"})
    b.var(member);
  b.var("__standardMenu", attr::hidden_var);
  b.method("PrintRange", rtf_print_range, attr::protected_method)
      .method("Init", init)
      .method("Create", create)
      .method("Destroy", destroy);
  define_rtf_properties(b);
  b.assign("Printer", "SetPrinter", rtf_set_printer)
      .method("SetData", set_data)
      .method("EditBuffer", edit_buffer)
      .method("LoadFile", load_file)
      .method("SaveFile", save_file)
      .method("Print", rtf_print)
      .method("PrintRect", rtf_print_rect)
      .method("PrintWYSIWYG", rtf_print_wysiwyg)
      .method("Find", rtf_find)
      .method("Span", rtf_span)
      .method("GetFindString", rtf_get_find_string)
      .method("Cut", edit_command<kWmCut>)
      .method("Copy", edit_command<kWmCopy>)
      .method("Paste", edit_command<kWmPaste>)
      .method("Clear", edit_command<kWmClear>)
      .method("Undo", edit_command<kWmUndo>)
      .method("SelTabs", rtf_sel_tabs)
      .method("GetLineFromChar", rtf_get_line_from_char)
      .method("GetLineStart", rtf_get_line_start)
      .method("GetCursorPos", rtf_get_cursor_pos)
      .method("Change", rtf_hook)
      .method("SelChange", rtf_hook)
      .method("RbUp", rtf_rb_up)
      .method("Keyboard", rtf_keyboard)
      .method("ControlSiteKeyboard", rtf_control_site_keyboard)
      .method("COMDefaultHandler", rtf_com_default_handler)
      .method("HandleEvent", rtf_handle_event)
      .method("Show", show)
      .class_method("INITCLASS", init_class);
}

}  // namespace

int64_t text_length(const Value& self) { return static_cast<int64_t>(get(self, msg::Text).len()); }

bool popup_offered(const Value& self) {
  return slot(self, msg::PopupMenu).is_object() && !exactly(slot(self, msg::UsePopupMenu), false);
}

RtfState& rtf_state() { return g_state; }

int rtf_module_init(int) {
  g_state = RtfState{};
  return kModuleInitialised;
}

Value fn_cvp_rtf(Call&) { return class_function("CvpRtf", define_rtf); }

}  // namespace cvn::lib::richtext
