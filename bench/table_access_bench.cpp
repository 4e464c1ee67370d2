// Random and shared access to a generated table, each beside a reference measured
// in the same run: DbSeek against python3 doing bisect over the sorted keys plus
// one pread per record, a walk through an index order against python3 preading
// the records in that order, DbEval over the table opened shared against the same
// opened exclusively, and the memory an order keeps per record against its key
// width + 8. Usage: table_access_bench [records] (default 1000000).
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

using cvn::Value;
using Late = cvn::LateFunction;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;  // each side takes its best of three
// The label passed to print_ratio for the seeks spells this number out as text, so the two have to
// change together.
constexpr long kSeeks = 100000;
// The Python script slices bytes 1 to 21 of each record, which is this width after the one-byte
// deletion flag; another width needs that slice changed too.
constexpr int kKeyWidth = 20;

// Runs fn kRuns times and keeps the smallest wall time; the huge starting value makes the first
// run always replace it. Since fn is repeated, it has to bring back its own starting state, as the
// index walk does by going to the top.
double best_of(const std::function<void()>& fn) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// One field description for DBCREATE: name, type, length and decimals, in that order.
Value row(const char* name, const char* type, int len, int dec) {
  return Value::array({Value::str(name), Value::str(type), Value::integer(len), Value::integer(dec)});
}

// Each step (adding a constant, xor with a right shift, multiplying by an odd number) can be
// undone modulo 2^64, so different inputs give different outputs. key_of relies on this for
// distinct keys.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Twenty characters, distinct for every record and in no relation to its number.
std::string key_of(long i) {
  char b[32];
  // Sixteen hex digits and four decimal ones make the 20 characters; record 12345 ends in 2345.
  // The hex part alone makes the key unique, as the decimal part repeats after 10000 records.
  std::snprintf(b, sizeof b, "%016llx%04ld", static_cast<unsigned long long>(mix(static_cast<uint64_t>(i))), i % 10000);
  return std::string(b, kKeyWidth);
}

// Adds the blocks malloc maps separately to those in its arenas; without the second term, large
// allocations served by mmap would be missing from the order's memory.
size_t heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The reference: bisect over the sorted keys and one os.pread per record, the
// keys read from the file beforehand. Prints the best seek and walk seconds.
const char* kPython = R"(
import bisect, os, sys, time
path, seeks_path = sys.argv[1], sys.argv[2]
fd = os.open(path, os.O_RDONLY)
head = os.pread(fd, 32, 0)
count = int.from_bytes(head[4:8], 'little')
hl = int.from_bytes(head[8:10], 'little')
rl = int.from_bytes(head[10:12], 'little')
data = os.pread(fd, count * rl, hl)
pairs = sorted((data[i * rl + 1:i * rl + 21], i + 1) for i in range(count))
keys = [k for k, _ in pairs]
recnos = [r for _, r in pairs]
with open(seeks_path, 'rb') as f:
    wanted = f.read().split(b'\n')[:-1]
best_seek = best_walk = 1e300
for _ in range(3):
    t = time.perf_counter()
    for k in wanted:
        i = bisect.bisect_left(keys, k)
        os.pread(fd, rl, hl + (recnos[i] - 1) * rl)
    best_seek = min(best_seek, time.perf_counter() - t)
    t = time.perf_counter()
    for r in recnos:
        os.pread(fd, rl, hl + (r - 1) * rl)
    best_walk = min(best_walk, time.perf_counter() - t)
print(best_seek, best_walk)
)";

// Needs the closed table and seeks.txt in place. Answers false when python3 is absent, the script
// exits with an error or its two numbers do not parse.
bool python_reference(const std::string& dir, const std::string& table, double* seek, double* walk) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return false;
  // The temporary stream is destroyed at the end of this statement, so the script is flushed and
  // closed before python3 starts.
  std::ofstream(dir + "/reference.py") << kPython;
  const std::string out = dir + "/reference.out";
  const std::string command = "python3 " + dir + "/reference.py " + table + " " + dir + "/seeks.txt > " + out;
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(out);
  return static_cast<bool>(in >> *seek >> *walk);
}

// A reference of 0 means not measured and returns before the division. Otherwise lower is better:
// 1.2 s against 1.0 s is a ratio of 1.20, which meets a target of 1.5.
void print_ratio(const char* what, double ours, double reference, double target) {
  if (reference <= 0) {
    std::printf("%-40s %9.3f s   reference not measured\n", what, ours);
    return;
  }
  const double ratio = ours / reference;
  std::printf("%-40s %9.3f s  reference %9.3f s  ratio %6.2f  target <= %.1f: %s\n", what, ours, reference, ratio,
              target, ratio <= target ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  cvn::bench::start_engines();
  const std::string dir = cvn::bench::fresh_default_dir("table-access-bench");
  if (dir.empty()) return 1;

  // 88-byte records, the key first.
  Value structure = Value::array({row("KEY", "C", kKeyWidth, 0), row("NAME", "C", 30, 0), row("AMOUNT", "N", 10, 2),
                                  row("BORN", "D", 8, 0), row("ACTIVE", "L", 1, 0), row("QTY", "N", 8, 0),
                                  row("CODE", "C", 10, 0)});
  {
    const Late append("DBAPPEND"), put("FIELDPUT");
    cvn::call("DBCREATE", "t", structure);
    cvn::call("DBUSEAREA", true, Value(), "t");
    for (long i = 0; i < records; ++i) {
      append();
      put(1, key_of(i));
      put(2, "Name " + std::to_string(i));
      put(3, Value::number((i % 100000) / 100.0, 2));
      put(4, Value::date(cvn::Date{2450000 + static_cast<int>(i % 20000)}));
      put(5, i % 3 == 0);
      // The remainder is at most 99999998, so it fits the field's eight digits.
      put(6, static_cast<long long>(i % 99999999));
      put(7, "C" + std::to_string(i % 1000));
    }
    // Closed here because Python reads the file itself, from outside the engine.
    cvn::call("DBCLOSEAREA");
  }
  const std::string table = dir + "/t.dbf";
  std::vector<Value> seeks;
  {
    // The enclosing block ends this stream, so the keys are on file before python_reference runs.
    std::ofstream out(dir + "/seeks.txt");
    for (long i = 0; i < kSeeks; ++i) {
      // The remainder picks the number of an existing record, so the key sought is one that was
      // stored. The same record can come up more than once.
      const std::string k = key_of(static_cast<long>(mix(static_cast<uint64_t>(i) + 7777) % static_cast<uint64_t>(records)));
      seeks.push_back(Value::str(k));
      // Python splits at newlines and drops the last piece, so the last key needs its newline as
      // well or it would be lost.
      out << k << '\n';
    }
  }
  double py_seek = 0, py_walk = 0;
  const bool have_python = python_reference(dir, table, &py_seek, &py_walk);

  // The order, and what it keeps.
  cvn::call("DBUSEAREA", true, Value(), "t");
  // Taken after the table is open, so what opening it allocates is not charged to the order.
  const size_t before = heap_in_use();
  // The block supplies the key by reading field 1, which is why KEY has to stay first in the
  // structure.
  cvn::call("ORDCREATE", "t", "BYKEY", "KEY", cvn::make_block([](cvn::Call&) { return cvn::call("FIELDGET", 1); }));
  // Only memory still held after ORDCREATE returns counts. A growth of 28,000,000 bytes over
  // 1,000,000 records gives 28.0, just within the limit printed at the end.
  const double order_bytes = static_cast<double>(heap_in_use() - before) / static_cast<double>(records);

  const Late seek("DBSEEK"), skip("DBSKIP"), eof("EOF"), top("DBGOTOP"), found("FOUND");
  long missed = 0;
  const double our_seek = best_of([&] {
    for (const Value& k : seeks) {
      seek(k);
      if (!found().as_log()) ++missed;
    }
  });
  long walked = 0;
  const double our_walk = best_of([&] {
    // Restarted in each run, so the printed figure is that of one walk and not the sum of three.
    walked = 0;
    // The previous run stopped at the end of the file; without going back to the top, the next
    // would walk nothing and win as the best time.
    top();
    while (!eof().as_log()) {
      ++walked;
      skip();
    }
  });
  cvn::call("DBCLOSEAREA");

  const Late eval("DBEVAL");
  // An empty block leaves little but DbEval's own movement through the records in the time.
  const Value nothing = cvn::make_block([](cvn::Call&) { return Value(); });
  // Opening and closing stay outside best_of, so only the evaluation is compared between the two
  // modes.
  auto eval_over = [&](bool shared) {
    cvn::call("DBUSEAREA", true, Value(), "t", Value(), shared, false);
    const double s = best_of([&] { eval(nothing); });
    cvn::call("DBCLOSEAREA");
    return s;
  };
  const double exclusive_eval = eval_over(false);
  const double shared_eval = eval_over(true);

  // The 88 is written by hand: 20 + 30 + 10 + 8 + 1 + 8 + 10 = 87 bytes of fields plus the
  // deletion flag.
  std::printf("%ld records of 88 bytes, %ld seeks (%ld not found), %ld records walked; best of %d runs\n", records,
              kSeeks, missed, walked, kRuns);
  if (!have_python) std::printf("python3 is missing: the seek and walk references are not measured\n");
  print_ratio("DbSeek x 100000 / python3 bisect+pread", our_seek, have_python ? py_seek : 0, 1.5);
  print_ratio("walk in an index order / python3 pread", our_walk, have_python ? py_walk : 0, 2.0);
  print_ratio("DbEval shared / exclusive", shared_eval, exclusive_eval, 1.5);
  std::printf("%-40s %9.1f bytes per record  key width + 8 = %d: %s\n", "order memory", order_bytes, kKeyWidth + 8,
              order_bytes <= kKeyWidth + 8 ? "met" : "not met");
  // With an error code, a directory that cannot be removed does not throw after the results are
  // printed.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
