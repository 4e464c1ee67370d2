// Fuzz target: rich-text files straight from memory. Whatever the reader makes
// of the bytes, the writer writes, and reading that back gives the same
// characters, character formats and paragraph formats; writing the second
// document gives the same bytes. The document is then laid out at a width and
// a resolution taken from the bytes and painted. Nothing may crash, hang or
// grow without bound.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/controls/richtext/layout.h"
#include "platform/controls/richtext/rtf.h"

using namespace cvn::controls::richtext;

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void same_document(const Document& a, const Document& b) {
  require(a.text() == b.text());
  for (size_t i = 0; i < a.size(); ++i) {
    // A paragraph end takes the format around \par, which the writer does not state.
    if (a.text()[i] != kParagraphEnd) require(a.format_at(i) == b.format_at(i));
  }
  require(a.paragraph_count() == b.paragraph_count());
  for (size_t p = 0; p < a.paragraph_count(); ++p) require(a.paragraph(p) == b.paragraph(p));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const RtfRead first = read_rtf(bytes);
  if (!first.ok()) return 0;
  require(first.document.size() <= size);
  const std::string written = write_rtf(first.document);
  const RtfRead second = read_rtf(written);
  require(second.ok() && !second.truncated);
  same_document(first.document, second.document);
  require(write_rtf(second.document) == written);
  // A piece of it, as a copy to the clipboard writes it.
  const size_t half = first.document.size() / 2;
  const RtfRead piece = read_rtf(write_rtf(first.document, half / 2, half + half / 2));
  require(piece.ok() && piece.document.size() == half + half / 2 - half / 2);
  LayoutParams params;
  params.dpi = 24 + data[size - 1] % 200;
  params.width = data[size / 2] * 3 - 100;
  params.single_line = data[0] & 1;
  const Layout layout = lay_out(first.document, 0, first.document.size(), params);
  require(layout.end == first.document.size());
  for (size_t i = 1; i < layout.lines.size(); ++i) require(layout.lines[i].from == layout.lines[i - 1].to);
  auto surface = cvn::windows::raster::Surface::create(160, 120, 0xFFFFFF);
  PaintStyle style;
  style.sel_from = half / 2;
  style.sel_to = half;
  style.dpi = params.dpi;
  paint_layout(*surface, first.document, layout, 2, 2 - layout.height / 3, surface->bounds(), style);
  return 0;
}
