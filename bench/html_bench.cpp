// Navigating the web-browser control to a 1 MB local HTML file (made here:
// a title, headings, paragraphs with entities, links and lists) until the
// document is complete and its title and text are known, beside
// `xmllint --html --noout` parsing the same file in the same run. Prints the
// ratio; the target is at most 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_setup.h"
#include "platform/controls/browser/browser.h"
#include "platform/windows/com.h"

namespace {

using cvn::Value;
using cvn::controls::browser::WebBrowser;
using cvn::windows::Variant;

struct Setup {
  std::string page;
  std::shared_ptr<WebBrowser> control;
  std::string failure;
};
Setup g;

// About `bytes` of HTML.
std::string page_html(size_t bytes) {
  std::string out = "<!DOCTYPE html>\n<html><head><title>Bench &amp; page</title>"
                    "<style>p { margin: 0 }</style></head><body>\n";
  static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "caf&eacute;", "na&iuml;ve",
                                       "<b>bold</b>", "<i>leaning</i>", "consectetur", "adipiscing", "elit"};
  unsigned n = 0;
  while (out.size() < bytes) {
    if (n % 400 == 0) out += "<h2>Section " + std::to_string(n / 400) + "</h2>\n";
    if (n % 160 == 0) out += "<ul><li>one item</li><li>another <a href=\"other.htm\">link</a></li></ul>\n";
    out += "<p>";
    for (int w = 0; w < 40; ++w, ++n) {
      const unsigned k = n * 2654435761u;
      if (w == 20) out += "<a href=\"page" + std::to_string(k % 97) + ".htm\">";
      out += kWords[k % 12];
      if (w == 23) out += "</a>";
      out += ' ';
    }
    out += "</p>\n";
  }
  out += "</body></html>\n";
  return out;
}

void navigate_file(benchmark::State& state) {
  if (!g.failure.empty()) return state.SkipWithError(g.failure.c_str());
  const std::string url = "FILE:" + g.page;
  for (auto _ : state) {
    std::vector<Variant> args{Value::str(url)};
    cvn::windows::com_call(*g.control, "Navigate", args);
    if (g.control->ready_state() != cvn::controls::browser::kReadyComplete) state.SkipWithError("not complete");
    benchmark::DoNotOptimize(g.control->title());
    benchmark::DoNotOptimize(g.control->text());
    g.control->clear_log();
  }
}

// The reference: libxml2's own tool parsing the same file.
void xmllint_html(benchmark::State& state) {
  if (!g.failure.empty()) return state.SkipWithError(g.failure.c_str());
  cvn::bench::time_command(state, "xmllint --html --noout '" + g.page + "' > /dev/null 2>&1",
                           "xmllint failed (is libxml2-utils installed?)");
}

BENCHMARK(navigate_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xmllint_html)->Unit(benchmark::kMillisecond)->UseRealTime();

using cvn::bench::CollectingReporter;

void print_summary(const CollectingReporter& rep) {
  const double reference = rep.seconds("xmllint_html"), ours = rep.seconds("navigate_file");
  std::printf("\n");
  if (reference <= 0 || ours <= 0) {
    std::printf("html_bench: not measured\n");
    return;
  }
  std::printf("navigate/xmllint --html: %.2f (target at most 2: %s)\n", ours / reference,
              ours <= 2 * reference ? "met" : "missed");
}

// The page in `dir` and the control, or the failure every benchmark reports.
void prepare(const std::string& dir) {
  if (dir.empty()) {
    g.failure = "no temporary directory";
    return;
  }
  g.page = dir + "/page.htm";
  std::ofstream(g.page, std::ios::binary) << page_html(size_t{1} << 20);
  g.control = std::make_shared<WebBrowser>();
}

}  // namespace

int main(int argc, char** argv) {
  cvn::lib::attach();
  const cvn::bench::ScratchDir scratch("html-bench");
  const int status =
      cvn::bench::run_beside_outside_program(argc, argv, [&] { prepare(scratch.path()); }, print_summary);
  g.control.reset();
  return status;
}
