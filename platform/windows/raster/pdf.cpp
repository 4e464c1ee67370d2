// PDF pages through the vector library: every page an image of its surface,
// over the text drawn on it.
#include "platform/windows/raster/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace cvn::windows::raster {

namespace {

// The file the writer's stream goes to; a failed write is remembered.
struct Output {
  std::FILE* file = nullptr;
  bool failed = false;
};

cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Output*>(closure);
  if (std::fwrite(data, 1, length, out->file) != length) out->failed = true;
  return out->failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t u : text) {
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The page's lines in the same monospaced face, where the pixels show them;
// the page's image is painted over them.
void draw_texts(cairo_t* cr, const std::vector<PageText>& texts) {
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const PageText& t : texts) {
    if (t.text.empty() || t.pixels <= 0) continue;
    cairo_set_font_size(cr, t.pixels);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_move_to(cr, t.x, t.top + fe.ascent);
    cairo_show_text(cr, utf8(t.text).c_str());
  }
}

}  // namespace

bool write_pdf(const std::vector<Surface>& pages, double width_pt, double height_pt, const std::string& path,
               const std::vector<std::vector<PageText>>* texts) {
  if (pages.empty() || !(width_pt > 0) || !(height_pt > 0) || width_pt > 14400 || height_pt > 14400) return false;
  // The file is ours to open, so a name that cannot be written fails here,
  // before the writer is made.
  Output out{std::fopen(path.c_str(), "wb")};
  if (!out.file) return false;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(write_out, &out, width_pt, height_pt);
  cairo_t* cr = cairo_create(pdf);
  for (size_t i = 0; i < pages.size(); ++i) {
    const Surface& page = pages[i];
    // The vector library reads the pixels only, but takes them as writable.
    Surface copy = page;
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy.pixels().data()), page.alpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
        page.width(), page.height(), page.width() * 4);
    cairo_save(cr);
    cairo_scale(cr, width_pt / page.width(), height_pt / page.height());
    if (texts && i < texts->size()) draw_texts(cr, (*texts)[i]);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
    cairo_surface_destroy(image);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  bool ok = drawn && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  ok = std::fclose(out.file) == 0 && ok && !out.failed;
  // A half-written file goes; anything else under the name (a device) stays.
  std::error_code ec;
  if (!ok && std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace cvn::windows::raster
