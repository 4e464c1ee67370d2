// A {Down} in a TBrowse over a table (the cursor on the bottom row, so every key
// scrolls), beside what it must cost at least, measured in the same run: one
// DbSkip(1) and one row drawn plainly (each column's block evaluated, formatted
// and written to the screen). In file order and in an index order, over tables
// of 100,000, 1,000,000 and 4,000,000 records; prints the ratio per size, which
// should stay flat and at most 3. Times are this thread's CPU time, the best of
// three rounds.
//
//   tbrowse_bench [KEYS]   KEYS {Down} keys per measurement (default 2000)
//   CVN_BENCH_SIZES=100000,1000000   other table sizes
//   CVN_BENCH_ORDERS=file            one order only (file or index)
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_screen.h"
#include "platform/tables/tables.h"

namespace {

using cvn::Value;

constexpr int kNameWidth = 20, kQtyWidth = 8;

// Writes a DBF table of `n` records {NAME C(20), QTY N(8)} directly: NAME runs
// in an order unlike the file's (a multiplicative scramble of the record number).
void write_table(const std::string& path, long n) {
  std::ofstream f(path, std::ios::binary);
  const int fields = 2, header = 32 + 32 * fields + 1, record = 1 + kNameWidth + kQtyWidth;
  unsigned char h[32] = {0x03, 124, 1, 1};
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<unsigned char>((n >> (8 * i)) & 0xFF);
  h[8] = header & 0xFF;
  h[9] = header >> 8;
  h[10] = record & 0xFF;
  h[11] = record >> 8;
  f.write(reinterpret_cast<char*>(h), 32);
  auto field = [&](const char* name, char type, int len) {
    unsigned char d[32] = {};
    std::memcpy(d, name, std::strlen(name));
    d[11] = static_cast<unsigned char>(type);
    d[16] = static_cast<unsigned char>(len);
    f.write(reinterpret_cast<char*>(d), 32);
  };
  field("NAME", 'C', kNameWidth);
  field("QTY", 'N', kQtyWidth);
  f.put('\x0D');
  std::string buf;
  buf.reserve(static_cast<size_t>(record) * 65536);
  char rec[64];
  for (long i = 0; i < n; ++i) {
    const unsigned long key = (static_cast<unsigned long>(i) * 2654435761UL) % 1000000007UL;
    std::snprintf(rec, sizeof rec, " Name %-15lu%8ld", key, i % 99999999);
    buf.append(rec, static_cast<size_t>(record));
    if (buf.size() >= static_cast<size_t>(record) * 65536) {
      f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  buf.push_back('\x1A');
  f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

// CPU time of this thread: other work on a busy machine does not count.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Columns {
  std::vector<Value> blocks;
};

// A browse as Browse builds one: TBrowseDB, a column per field from FieldBlock.
Value make_browse(Columns& cols) {
  Value tb = cvn::call("TBROWSEDB", 1, 0, 22, 79);
  for (const char* name : {"NAME", "QTY"}) {
    Value block = cvn::call("FIELDBLOCK", name);
    cols.blocks.push_back(block);
    cvn::send(tb, "addColumn", cvn::call("TBCOLUMNNEW", name, block));
  }
  cvn::send(tb, "forceStable");
  const int rows = static_cast<int>(cvn::get(tb, "rowCount").as_int());
  for (int i = 1; i < rows; ++i) cvn::send(tb, "down");
  cvn::send(tb, "forceStable");
  return tb;
}

// Per key, in seconds: the browse, then the reference over the same records.
struct Measure {
  double down = 0, reference = 0;
};

Measure measure(long keys) {
  Measure best{1e9, 1e9};
  cvn::screen::TextScreen& scr = cvn::screen::text_screen();
  for (int round = 0; round < 3; ++round) {
    cvn::call("DBGOTOP");
    Columns cols;
    Value tb = make_browse(cols);
    const Value top = cvn::call("RECNO");
    const cvn::Symbol down = cvn::intern("down"), stabilize = cvn::intern("stabilize");
    double t0 = cpu_seconds();
    for (long k = 0; k < keys; ++k) {
      cvn::send(tb, down, {});
      while (!cvn::send(tb, stabilize, {}).as_log()) {
      }
    }
    best.down = std::min(best.down, (cpu_seconds() - t0) / static_cast<double>(keys));

    cvn::call("DBGOTO", top);
    t0 = cpu_seconds();
    for (long k = 0; k < keys; ++k) {
      cvn::call("DBSKIP", 1);
      int x = 0;
      for (const Value& b : cols.blocks) {
        const std::string text = cvn::transform_text(cvn::eval_with(b), "");
        x = scr.write(22, x, text, 0x07) + 1;
      }
    }
    best.reference = std::min(best.reference, (cpu_seconds() - t0) / static_cast<double>(keys));
  }
  return best;
}

std::vector<long> sizes() {
  std::vector<long> out;
  if (const char* e = std::getenv("CVN_BENCH_SIZES")) {
    for (const char* p = e; *p;) {
      const long v = std::strtol(p, const_cast<char**>(&p), 10);
      if (v > 0) out.push_back(v);
      while (*p == ',' || *p == ' ') ++p;
      if (v <= 0 && *p) ++p;
    }
  }
  if (out.empty()) out = {100000, 1000000, 4000000};
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::max(1L, std::atol(argv[1])) : 2000;
  cvn::bench::start_engines();
  const std::string dir = cvn::bench::fresh_default_dir("tbrowse-bench");
  if (dir.empty()) return 1;

  std::printf("%10s  %-11s %12s %12s %7s\n", "records", "order", "{Down} us", "skip+row us", "ratio");
  bool met = true;
  const char* orders = std::getenv("CVN_BENCH_ORDERS");
  const bool file_order = !orders || std::strstr(orders, "file");
  const bool index_order = !orders || std::strstr(orders, "index");
  for (long n : sizes()) {
    write_table(dir + "/t.dbf", n);
    cvn::call("DBUSEAREA", true, Value(), "t");
    for (int indexed = 0; indexed < 2; ++indexed) {
      if (!(indexed ? index_order : file_order)) continue;
      if (indexed) cvn::call("DBCREATEINDEX", "t", "NAME", cvn::call("FIELDBLOCK", "NAME"));
      const Measure m = measure(keys);
      const double ratio = m.down / m.reference;
      met = met && ratio <= 3;
      std::printf("%10ld  %-11s %12.2f %12.2f %7.2f\n", n, indexed ? "index" : "file", m.down * 1e6,
                  m.reference * 1e6, ratio);
      std::fflush(stdout);
    }
    cvn::call("DBCLOSEALL");
    std::filesystem::remove(dir + "/t.dbf");
  }
  std::printf("\n{Down} / (one skip + one row drawn): target at most 3 at every size: %s\n", met ? "met" : "missed");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
