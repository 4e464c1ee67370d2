// Loading and saving a 1 MB formatted rich-text file (made here: fonts,
// colours, bold, italic, underline, sizes, indents, tabs, \'hh characters)
// with the rich-text control's LoadFile and SaveFile, beside the independent
// reader `unrtf --text` converting the same file in the same run. Prints the
// ratios; the target is a load at least as fast as that conversion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_setup.h"
#include "platform/controls/richtext/rich_text_control.h"
#include "platform/windows/com.h"

namespace {

using cvn::Value;
using cvn::windows::Variant;

struct Setup {
  std::string source, saved;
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
  cvn::bench::time_command(state, "unrtf --nopict --text '" + g.source + "' > /dev/null 2>&1",
                           "unrtf failed (is it installed?)");
}

BENCHMARK(load_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(save_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unrtf_text)->Unit(benchmark::kMillisecond)->UseRealTime();

using cvn::bench::CollectingReporter;

void print_summary(const CollectingReporter& rep) {
  const double reference = rep.seconds("unrtf_text"), load = rep.seconds("load_file"),
               save = rep.seconds("save_file");
  std::printf("\n");
  if (reference <= 0 || load <= 0 || save <= 0) {
    std::printf("rtf_bench: not measured\n");
    return;
  }
  std::printf("load/unrtf --text: %.2f (target at most 1: %s)\n", load / reference, load <= reference ? "met" : "missed");
  std::printf("save/unrtf --text: %.2f\n", save / reference);
}

// The files in `dir` and the control, or the failure every benchmark reports.
void prepare(const std::string& dir) {
  if (dir.empty()) {
    g.failure = "no temporary directory";
    return;
  }
  g.source = dir + "/formatted.rtf";
  g.saved = dir + "/saved.rtf";
  std::ofstream(g.source, std::ios::binary) << formatted_rtf(size_t{1} << 20);
  g.control = std::make_shared<cvn::controls::RichTextControl>();
}

}  // namespace

int main(int argc, char** argv) {
  cvn::lib::attach();
  const cvn::bench::ScratchDir scratch("rtf-bench");
  const int status =
      cvn::bench::run_beside_outside_program(argc, argv, [&] { prepare(scratch.path()); }, print_summary);
  g.control.reset();
  return status;
}
