// Loading and saving a 1 MB formatted rich-text file (made here: fonts,
// colours, bold, italic, underline, sizes, indents, tabs, \'hh characters)
// with the rich-text control's LoadFile and SaveFile, beside the independent
// reader `unrtf --text` converting the same file in the same run. Prints the
// ratios; the target is a load at least as fast as that conversion.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/collecting_reporter.h"
#include "library/library.h"
#include "platform/controls/richtext/rich_text_control.h"
#include "platform/windows/com.h"

namespace {

using cvn::Value;
using cvn::windows::Variant;

struct Setup {
  std::string dir, source, saved;
  std::shared_ptr<cvn::controls::RichTextControl> control;
  std::string failure;
};
Setup g;

// About `bytes` of RTF: paragraphs of words in changing formats.
std::string formatted_rtf(size_t bytes) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
      "{\\f2\\fmodern Courier New;}}\r\n{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green120\\blue0;"
      "\\red0\\green0\\blue180;}\r\n";
  static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "caf\\'e9", "na\\'efve",
                                       "stra\\'dfe", "consectetur", "adipiscing", "elit", "sed", "do"};
  unsigned n = 0;
  while (out.size() < bytes) {
    out += (n % 7 == 0) ? "\\pard\\li720\\fi-360\\tx1440\\tx2880 " : (n % 5 == 0) ? "\\pard\\qc " : "\\pard ";
    for (int w = 0; w < 40; ++w, ++n) {
      const unsigned k = n * 2654435761u;
      out += "{\\f" + std::to_string(k % 3) + "\\fs" + std::to_string(18 + 2 * (k % 5));
      if (k & 8) out += "\\b";
      if (k & 16) out += "\\i";
      if ((k & 96) == 96) out += "\\ul";
      if (k & 128) out += "\\cf" + std::to_string(1 + (k >> 8) % 3);
      out += ' ';
      out += kWords[k % 13];
      out += (w % 9 == 8) ? "}\\tab " : "} ";
    }
    out += "\\par\r\n";
  }
  out += "}\r\n";
  return out;
}

void load_file(benchmark::State& state) {
  if (!g.failure.empty()) return state.SkipWithError(g.failure.c_str());
  for (auto _ : state) {
    std::vector<Variant> args{Value::str(g.source)};
    cvn::windows::com_call(*g.control, "LoadFile", args);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(g.source)));
}

void save_file(benchmark::State& state) {
  if (!g.failure.empty()) return state.SkipWithError(g.failure.c_str());
  std::vector<Variant> load{Value::str(g.source)};
  cvn::windows::com_call(*g.control, "LoadFile", load);
  for (auto _ : state) {
    std::vector<Variant> args{Value::str(g.saved)};
    cvn::windows::com_call(*g.control, "SaveFile", args);
  }
}

// The reference: the independent reader converting the same file to text.
void unrtf_text(benchmark::State& state) {
  if (!g.failure.empty()) return state.SkipWithError(g.failure.c_str());
  const std::string command = "unrtf --nopict --text '" + g.source + "' > /dev/null 2>&1";
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (status != 0) state.SkipWithError("unrtf failed (is it installed?)");
  }
}

BENCHMARK(load_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(save_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unrtf_text)->Unit(benchmark::kMillisecond)->UseRealTime();

using cvn::bench::CollectingReporter;

void print_summary(const CollectingReporter& rep) {
  const auto& res = rep.results();
  auto seconds = [&](const char* n) {
    auto it = res.find(n);
    return it == res.end() || !it->second.error.empty() ? 0.0 : it->second.seconds;
  };
  const double reference = seconds("unrtf_text"), load = seconds("load_file"), save = seconds("save_file");
  std::printf("\n");
  if (reference <= 0 || load <= 0 || save <= 0) {
    std::printf("rtf_bench: not measured\n");
    return;
  }
  std::printf("load/unrtf --text: %.2f (target at most 1: %s)\n", load / reference, load <= reference ? "met" : "missed");
  std::printf("save/unrtf --text: %.2f\n", save / reference);
}

}  // namespace

int main(int argc, char** argv) {
  if (!cvn::bench::initialize_benchmarks(argc, argv,
                                        {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                                         "--benchmark_enable_random_interleaving=true"}))
    return 1;
  cvn::lib::attach();
  char tmpl[] = "/tmp/rtf-bench-XXXXXX";
  const char* root = mkdtemp(tmpl);
  if (root) {
    g.dir = root;
    g.source = g.dir + "/formatted.rtf";
    g.saved = g.dir + "/saved.rtf";
    std::ofstream(g.source, std::ios::binary) << formatted_rtf(size_t{1} << 20);
    g.control = std::make_shared<cvn::controls::RichTextControl>();
  } else {
    g.failure = "no temporary directory";
  }
  CollectingReporter reporter(CollectingReporter::Clock::wall);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter);
  benchmark::Shutdown();
  g.control.reset();
  std::error_code ec;
  if (root) std::filesystem::remove_all(root, ec);
  return 0;
}
