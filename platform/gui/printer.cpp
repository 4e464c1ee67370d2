// CvpPrinter over a GDI printer DC; EndDoc writes the document as a PDF file.
#include "platform/gui/printer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gui/names.h"
#include "platform/gui/native.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/paths.h"
#include "platform/windows/gdi.h"
#include "platform/windows/raster/pdf.h"

namespace cvn::gui {

namespace {

// Paper sizes are kept in tenths of a millimetre, so A4 is 210.0 by 297.0 mm.
constexpr int kA4Width = 2100, kA4Height = 2970;  // 1/10 mm
constexpr int kDefaultDpi = 96;

// The state of one printer object. An hdc of 0 means not created or already destroyed. The device
// name, paper and dpi outlive close(), so a second Create with NIL arguments takes them up again.
struct PrinterState final : NativeState {
  uint32_t hdc = 0;
  std::string device = "Default";
  int paper_w = kA4Width, paper_h = kA4Height, dpi = kDefaultDpi;
  std::string output;  // the file the next (or the last) document goes to
  bool output_chosen = false;
  bool started = false;  // the document running was begun by StartDoc
  bool written = false;  // the last document's file was written

  ~PrinterState() override { close(); }
  // Zeroing hdc makes a second call harmless: the destructor runs this again after Destroy or a
  // failed Create.
  void close() {
    if (hdc) windows::close_dc(hdc);
    hdc = 0;
  }
};

PrinterState* find_state(const Value& v) { return native_state<PrinterState>(v); }

PrinterState& state(const Value& self) { return own_state<PrinterState>(self); }

// An inch is 254 tenths of a millimetre. A4 at 96 dpi gives 2100 * 96 / 254 = 793.7, rounded to
// 794, by 1122.5, rounded to 1123. The integer product fits because Create keeps paper sides below
// 100000 and bounds the dpi.
int pixels_of(int tenth_mm, int dpi) { return static_cast<int>(std::lround(tenth_mm * dpi / 254.0)); }

// Looks at the last four characters in any letter case, so "Report.PDF" counts. The cast to
// unsigned char is needed because tolower is undefined for negative values.
bool ends_with_pdf(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return tail == ".pdf";
}

// The file a document goes to: a name ending in ".pdf" is the file, else the
// file OutputFile chose or the name plus ".pdf" in the temporary directory.
void choose_output(PrinterState& st, const std::string& doc) {
  // A document name that is itself a PDF file wins even over a file chosen with OutputFile.
  if (ends_with_pdf(doc)) {
    st.output = resolve_path(doc, "", true);
  } else if (!st.output_chosen) {
    std::string file = doc;
    // Separators become underscores so the name stays a single file in the temporary directory:
    // "Q1/Q2" gives "Q1_Q2.pdf".
    for (char& ch : file)
      if (ch == '/' || ch == '\\' || ch == ':' || ch == '\0') ch = '_';
    st.output = temp_dir() + "/" + file + ".pdf";
  }
  // A choice made with OutputFile serves one document; the next one needs a new choice or gets a
  // name of its own.
  st.output_chosen = false;
}

constexpr const char* kUnnamed = "document";

// Every document that ends on the DC is written, whoever began it: StartDoc,
// or a control printing on GetHDC() through GDI32 (named as StartDoc()).
void document_ended(PrinterState& st) {
  // StartDoc has already chosen the file for its own documents. Choosing again here would replace
  // it with the default name, since the choice flag is spent by then.
  if (!st.started) choose_output(st, kUnnamed);
  st.started = false;
  // A document without pages writes no file and counts as not written. The paper size is passed in
  // points, 72 to the inch: A4 is about 595.3 by 841.9.
  st.written = windows::printer_page_count(st.hdc) > 0 &&
               windows::printer_write_pdf(st.hdc, st.paper_w * 72.0 / 254, st.paper_h * 72.0 / 254, st.output);
}

Value m_init(Call& c) {
  state(c.self());
  return c.self();
}

Value m_init_class(Call& c) { return c.self(); }

// Create([cDevice [, aPaper [, nDpi]]])
Value m_create(Call& c) {
  PrinterState& st = state(c.self());
  const Value device = c.arg(1), paper = c.arg(2), dpi = c.arg(3);
  const ArrayData* p = paper.deref().as_array();
  // NIL keeps the paper the state already has. A given array needs two positive numbers below
  // 100000; further elements are ignored.
  const bool paper_ok = paper.is_nil() || (p && p->items.size() >= 2 && p->items[0].is_num() && p->items[1].is_num() &&
                                           p->items[0].as_num() > 0 && p->items[1].as_num() > 0 &&
                                           p->items[0].as_num() < 1e5 && p->items[1].as_num() < 1e5);
  const bool dpi_ok = dpi.is_nil() || (dpi.is_num() && dpi.as_int() >= windows::kMinPrinterDpi &&
                                       dpi.as_int() <= windows::kMaxPrinterDpi);
  // Everything is checked before the state is touched, so a bad argument leaves an existing DC and
  // its settings in place.
  if ((!device.is_nil() && !device.is_str()) || !paper_ok || !dpi_ok) {
    raise_arg("CVPPRINTER:CREATE", c.args());
    return c.self();
  }
  // The old DC goes first. If making the new one fails, hdc stays 0 and Status() answers 0, while
  // the new paper and dpi are kept.
  st.close();
  if (device.is_str()) st.device = device.as_str();
  if (p) {
    st.paper_w = static_cast<int>(p->items[0].as_int());
    st.paper_h = static_cast<int>(p->items[1].as_int());
  }
  if (dpi.is_num()) st.dpi = static_cast<int>(dpi.as_int());
  st.hdc = windows::create_printer_dc(pixels_of(st.paper_w, st.dpi), pixels_of(st.paper_h, st.dpi), st.dpi);
  if (!st.hdc) {
    raise_arg("CVPPRINTER:CREATE", c.args(), err::arg_value);  // a page past the largest surface
    return c.self();
  }
  // The state closes the DC before it goes, so the DC never calls it gone.
  windows::set_printer_ended(st.hdc, [state = &st] { document_ended(*state); });
  return c.self();
}

Value m_destroy(Call& c) {
  if (PrinterState* st = find_state(c.self())) st->close();
  clear_slots(c.self());
  return c.self();
}

Value m_status(Call& c) { return Value::integer(state(c.self()).hdc ? 1 : 0); }

// StartDoc([cDocument])
Value m_start_doc(Call& c) {
  PrinterState& st = state(c.self());
  const Value name = c.arg(1);
  if (!name.is_nil() && !name.is_str()) return raise_arg("CVPPRINTER:STARTDOC", c.args());
  // An empty name is treated like NIL and becomes the default name.
  const std::string doc = name.is_str() && !name.as_str().empty() ? name.as_str() : kUnnamed;
  // The file is chosen after the document has started, so a refused StartDoc does not use up the
  // OutputFile choice.
  if (!windows::printer_start_doc(st.hdc)) return Value::logical(false);
  choose_output(st, doc);
  st.started = true;
  return Value::logical(windows::printer_start_page(st.hdc));
}

Value m_end_doc(Call& c) {
  PrinterState& st = state(c.self());
  // Cleared first because document_ended sets it while the DC ends the document. The && below must
  // keep its order: the flag is read after printer_end_doc has run.
  st.written = false;
  return Value::logical(windows::printer_end_doc(st.hdc) && st.written);
}

Value m_start_page(Call& c) { return Value::logical(windows::printer_start_page(state(c.self()).hdc)); }
Value m_end_page(Call& c) { return Value::logical(windows::printer_end_page(state(c.self()).hdc)); }
Value m_abort_doc(Call& c) {
  PrinterState& st = state(c.self());
  // Without this, a later document begun through GDI32 would be taken for one of StartDoc and go
  // to the aborted document's file.
  st.started = false;
  return Value::logical(windows::printer_abort_doc(st.hdc));
}

Value m_output_file(Call& c) {
  PrinterState& st = state(c.self());
  // The old name is taken before it is overwritten; NIL stands for no file so far. A NIL argument
  // only asks, and an empty string is an error.
  Value before = st.output.empty() ? Value() : Value::str(st.output);
  if (c.arg(1).is_nil()) return before;
  if (!c.arg(1).is_str() || c.arg(1).as_str().empty()) return raise_arg("CVPPRINTER:OUTPUTFILE", c.args());
  st.output = resolve_path(c.arg(1).as_str(), "", true);
  st.output_chosen = true;
  return before;
}

Value m_page_count(Call& c) {
  return Value::integer(static_cast<int64_t>(windows::printer_page_count(state(c.self()).hdc)));
}

Value m_paper_size(Call& c) {
  const PrinterState& st = state(c.self());
  auto n = [](int v) { return Value::integer(v); };
  // The printable area is the whole sheet, so A4 answers {2100, 2970, 0, 0, 2100, 2970}.
  return Value::array({n(st.paper_w), n(st.paper_h), n(0), n(0), n(st.paper_w), n(st.paper_h)});
}

Value m_resolution(Call& c) {
  const PrinterState& st = state(c.self());
  return Value::array({Value::integer(st.dpi), Value::integer(st.dpi)});
}

Value m_get_hdc(Call& c) { return Value::integer(state(c.self()).hdc); }
Value m_dev_name(Call& c) { return Value::str(state(c.self()).device); }

void define_printer(ClassBuilder& b) {
  b.method("init", m_init)
      .class_method("initClass", m_init_class)
      .method("Create", m_create)
      .method("Destroy", m_destroy)
      .method("Status", m_status)
      .method("StartDoc", m_start_doc)
      .method("EndDoc", m_end_doc)
      .method("StartPage", m_start_page)
      .method("EndPage", m_end_page)
      .method("AbortDoc", m_abort_doc)
      .method("OutputFile", m_output_file)
      .method("PageCount", m_page_count)
      .method("PaperSize", m_paper_size)
      .method("Resolution", m_resolution)
      .method("GetHDC", m_get_hdc)
      .method("DevName", m_dev_name);
}

Value fn_cvpprinter(Call&) { return printer_class(); }

}  // namespace

Value printer_class() { return class_function("CvpPrinter", define_printer); }

bool is_printer(const Value& v) { return find_state(v) != nullptr; }

uint32_t printer_hdc(const Value& printer) {
  const PrinterState* st = find_state(printer);
  return st ? st->hdc : 0;
}

std::optional<PrinterPage> printer_page_info(const Value& printer) {
  const PrinterState* st = find_state(printer);
  // Nothing is answered before Create or after Destroy. Otherwise the size comes from the same
  // conversion Create used for the DC, so both agree to the pixel.
  if (!st || !st->hdc) return std::nullopt;
  return PrinterPage{pixels_of(st->paper_w, st->dpi), pixels_of(st->paper_h, st->dpi), st->dpi};
}

void register_printer_functions() { define_builtin("CVPPRINTER", fn_cvpprinter, 0); }

}  // namespace cvn::gui
