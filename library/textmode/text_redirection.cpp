// Output switched to the printer (and a printer file) around a stretch of text,
// and a file typed to the output in 1024-byte pieces.
#include "library/textmode/text_redirection.h"

#include "library/frame/module_state.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/settings.h"

namespace cvn::lib {

namespace {

TextRedirectionState g_state;

constexpr int kChunk = 1024;

}  // namespace

TextRedirectionState& text_redirection_state() { return g_state; }

int text_redirection_module_init(int) {
  g_state = TextRedirectionState{};
  return kModuleInitialised;
}

Value fn_text_save(Call& c) {
  const Value file = c.arg(1);
  g_state.saved_printer_file = Value();
  if (!file.is_nil()) g_state.saved_printer_file = call("SET", set_id::printer_file, file, true);
  g_state.saved_printer = call("SET", set_id::printer, true);
  return Value();
}

Value fn_text_restore(Call&) {
  call("SET", set_id::printer, g_state.saved_printer);
  call("SET", set_id::printer_file, g_state.saved_printer_file, true);
  return Value();
}

Value fn_type_file(Call& c) {
  const Value file = c.arg(1);
  const bool print = c.arg(2).as_log();
  auto buffer = make<Cell>(call("SPACE", kChunk));
  const Value old_printer = call("SET", set_id::printer);
  if (print) call("SET", set_id::printer, true);
  const Value handle = call("FOPEN", file, 0);
  // The file is closed and the printer setting comes back also when an error
  // breaks out of the output.
  const Outcome out = guarded(Value(), [&] {
    call("QOUT");
    int64_t n = 0;
    while ((n = call("FREAD", handle, ref_to(buffer), kChunk).as_int()) == kChunk) call("QQOUT", buffer->value);
    call("QQOUT", call("LEFT", buffer->value, n));
    return Value();
  });
  call("FCLOSE", handle);
  if (print) call("SET", set_id::printer, old_printer);
  if (out.broke) brk(out.value);
  return Value();
}

}  // namespace cvn::lib
