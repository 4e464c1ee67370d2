// PDF pages through the vector library: every page an image of its surface.
#include "platform/windows/raster/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>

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

}  // namespace

bool write_pdf(const std::vector<Surface>& pages, double width_pt, double height_pt, const std::string& path) {
  if (pages.empty() || !(width_pt > 0) || !(height_pt > 0) || width_pt > 14400 || height_pt > 14400) return false;
  // The file is ours to open, so a name that cannot be written fails here,
  // before the writer is made.
  Output out{std::fopen(path.c_str(), "wb")};
  if (!out.file) return false;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(write_out, &out, width_pt, height_pt);
  cairo_t* cr = cairo_create(pdf);
  for (const Surface& page : pages) {
    // The vector library reads the pixels only, but takes them as writable.
    Surface copy = page;
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy.pixels().data()), page.alpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
        page.width(), page.height(), page.width() * 4);
    cairo_save(cr);
    cairo_scale(cr, width_pt / page.width(), height_pt / page.height());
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
