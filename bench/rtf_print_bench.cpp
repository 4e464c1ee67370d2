// Printing a 100-page document from the rich-text editor into a PDF file
// (PrintWYSIWYG: the control lays out and draws every page into the printer's
// pages, which become the file) against cairo drawing the same lines of text
// straight into a PDF file of as many pages, in the same run. Target: at most 3.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/collecting_reporter.h"
#include "library/library.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/object.h"
#include "platform/runtime/runtime.h"

namespace {

using cvn::Value;

constexpr int kPages = 100;

struct Document {
  Value editor, printer;
  std::vector<std::string> lines;  // as laid out, page by page
  int per_page = 0;
  std::string dir;
};

Value n(int64_t v) { return Value::integer(v); }

Document& document() {
  static Document d = [] {
    Document made;
    char tmpl[] = "/tmp/rtf-print-bench-XXXXXX";
    made.dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    made.editor = cvn::send(cvn::call("CVPRTF"), "New", Value(), Value(), Value::array({n(0), n(0)}),
                            Value::array({n(400), n(300)}));
    cvn::send(made.editor, "Create");
    made.printer = cvn::send(cvn::send(cvn::call("CVPPRINTER"), "New"), "Create");
    cvn::put(made.editor, "Printer", made.printer);
    // How many lines a page holds: the most that still print on one page.
    auto pages_of = [&made](int lines) {
      std::string probe;
      for (int i = 0; i < lines; ++i) probe += "x\r\n";
      cvn::put(made.editor, "TextRTF", Value::str(probe));
      cvn::send(made.editor, "PrintWYSIWYG", Value(), Value::str(made.dir + "/probe.pdf"));
      return cvn::send(made.printer, "PageCount").as_int();
    };
    int fits = 1, overflows = 1000;
    while (overflows - fits > 1) {
      const int mid = (fits + overflows) / 2;
      (pages_of(mid) == 1 ? fits : overflows) = mid;
    }
    made.per_page = fits;
    std::string text;
    for (int i = 1; i <= kPages * made.per_page; ++i) {
      std::string line = "Line " + std::to_string(i) + " of the printed document, with some words to fill it.";
      made.lines.push_back(line);
      text += line + "\r\n";
    }
    cvn::put(made.editor, "TextRTF", Value::str(text));
    return made;
  }();
  return d;
}

void print_document(benchmark::State& state) {
  Document& d = document();
  const Value file = Value::str(d.dir + "/printed.pdf");
  for (auto _ : state) cvn::send(d.editor, "PrintWYSIWYG", Value(), file);
  state.counters["pages"] = static_cast<double>(cvn::send(d.printer, "PageCount").as_int());
}

// The same lines in a monospaced face on A4 pages, 13 pixels a line at 96 dpi.
void cairo_document(benchmark::State& state) {
  Document& d = document();
  const std::string file = d.dir + "/cairo.pdf";
  const double pt = 72.0 / 96;
  for (auto _ : state) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), 595.3, 841.9);
    cairo_t* cr = cairo_create(pdf);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13 * pt);
    for (int page = 0; page < kPages; ++page) {
      for (int i = 0; i < d.per_page; ++i) {
        cairo_move_to(cr, 19 * pt, (19 + 16 * (i + 1)) * pt);
        cairo_show_text(cr, d.lines[static_cast<size_t>(page * d.per_page + i)].c_str());
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
  }
}

BENCHMARK(print_document)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cairo_document)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  cvn::environment().app_type = 3;
  cvn::lib::attach();
  cvn::set_error_block(cvn::make_block([](cvn::Call& c) {
    std::fprintf(stderr, "error: %s\n", cvn::describe_error(c.arg(1)).c_str());
    std::exit(2);
    return Value();
  }));
  const int status = cvn::bench::run_benchmarks(argc, argv, 3, [](const cvn::bench::CollectingReporter& rep) {
    const auto& res = rep.results();
    const auto p = res.find("print_document"), c = res.find("cairo_document");
    if (p == res.end() || c == res.end() || c->second.seconds <= 0) {
      std::printf("print/cairo = not measured\n");
      return;
    }
    std::printf("\nprint/cairo (%d pages of %d lines to PDF) = %.2f (target at most 3)\n", kPages,
                document().per_page, p->second.seconds / c->second.seconds);
  });
  std::filesystem::remove_all(document().dir);
  return status;
}
