// CvpPrinter: a printer whose pages are surfaces of a GDI printer DC and whose
// documents become PDF files.
//  - New():Create([cDevice [, aPaper [, nDpi]]]): the printer named cDevice
//    ("Default" for NIL) with paper {width, height} in 1/10 mm (A4, {2100,
//    2970}, by default) at nDpi dots per inch (96; 24 to 600, the page within
//    the largest surface). Answers self, NIL-safe on bad arguments (raised).
//  - StartDoc([cDocument]): starts a document and its first page. A name
//    ending in ".pdf" is the file to write; any other name is the document's,
//    written to OutputFile() or, when none was set, to that name plus ".pdf"
//    in the temporary directory. EndDoc(): ends the page and the document and
//    writes the file; .T. when written. StartPage(), EndPage(), AbortDoc():
//    .T. when in turn. Pages drawn through GDI32's StartPage/EndPage on
//    GetHDC() belong to the same document, and a document begun and ended on
//    GetHDC() through GDI32 (as a control printing there does) is written as
//    one of StartDoc() is.
//  - OutputFile([cFile]): the file the next document goes to; answers the one
//    before (after EndDoc: the file written). PageCount(): pages ended so far.
//  - PaperSize(): {width, height, x0, y0, x1, y1} in 1/10 mm, the printable
//    area from the lower-left corner (the whole sheet). Resolution(): {dpi,
//    dpi}. GetHDC(): the printer DC. DevName(): cDevice. Destroy().
// A presentation space created on a printer draws on its current page and
// answers the printer from Device().
#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/value.h"

namespace cvn::gui {

Value printer_class();  // CvpPrinter

bool is_printer(const Value& v);
uint32_t printer_hdc(const Value& printer);  // 0 unless created
struct PrinterPage {
  int width = 0, height = 0, dpi = 0;
};
std::optional<PrinterPage> printer_page_info(const Value& printer);

void register_printer_functions();  // CVPPRINTER

}  // namespace cvn::gui
