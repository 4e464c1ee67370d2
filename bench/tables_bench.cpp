// COPY TO and APPEND FROM on a generated table, in records per second, beside a
// plain file copy of the same table, pgdbf converting it to text and python3-dbf
// reading it, all measured in this run. Usage: tables_bench [records]
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

using cvn::Value;
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& fn) {
  auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

Value row(const char* name, const char* type, int len, int dec) {
  return Value::array({Value::str(name), Value::str(type), Value::integer(len), Value::integer(dec)});
}

int shell(const std::string& command) { return std::system(command.c_str()); }

struct Result {
  std::string job;
  double secs = 0;
  double records = 0;
  double rate() const { return secs > 0 ? records / secs : 0; }
};

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  cvn::lib::attach();
  cvn::tables::load_standard_engines();
  cvn::set_error_block(cvn::make_block([](cvn::Call& c) {
    std::fprintf(stderr, "error: %s\n", cvn::describe_error(c.arg(1)).c_str());
    std::exit(2);
    return Value();
  }));
  char tmpl[] = "/tmp/tables-bench-XXXXXX";
  const char* d = mkdtemp(tmpl);
  if (!d) return 1;
  const std::string dir = d;
  cvn::set_setting(cvn::set_id::default_dir, Value::str(dir));
  Value structure = Value::array({row("NAME", "C", 20, 0), row("STREET", "C", 30, 0), row("AMOUNT", "N", 10, 2),
                                  row("BORN", "D", 8, 0), row("ACTIVE", "L", 1, 0), row("QTY", "N", 8, 0),
                                  row("CODE", "C", 10, 0)});
  std::vector<Result> results;
  results.push_back({"generate the table", seconds([&] {
                       cvn::call("DBCREATE", "source", structure);
                       cvn::call("DBUSEAREA", true, Value(), "source");
                       const Value put = Value::str("FIELDPUT");
                       for (long i = 0; i < records; ++i) {
                         cvn::call("DBAPPEND");
                         cvn::call("FIELDPUT", 1, "Name " + std::to_string(i));
                         cvn::call("FIELDPUT", 2, std::to_string(i % 977) + " Long Street Name");
                         cvn::call("FIELDPUT", 3, Value::number((i % 100000) / 100.0, 2));
                         cvn::call("FIELDPUT", 4, Value::date(cvn::Date{2450000 + static_cast<int>(i % 20000)}));
                         cvn::call("FIELDPUT", 5, i % 3 == 0);
                         cvn::call("FIELDPUT", 6, static_cast<long long>(i % 99999999));
                         cvn::call("FIELDPUT", 7, "C" + std::to_string(i % 1000));
                       }
                       cvn::call("DBCLOSEAREA");
                     }),
                     static_cast<double>(records)});
  const std::string table = dir + "/source.dbf";
  auto copy = [&] { std::filesystem::copy_file(table, dir + "/plain.dbf", std::filesystem::copy_options::overwrite_existing); };
  copy();  // warm the page cache
  Result plain{"plain file copy", seconds(copy), static_cast<double>(records)};
  results.push_back(plain);
  auto use_source = [&] { cvn::call("DBUSEAREA", true, Value(), "source", Value(), false, true); };
  Value nil;
  auto exporter = [&](const char* file, Value engine) {
    return [&, file, engine] {
      use_source();
      cvn::call("_DBEXPORT", file, nil, nil, nil, nil, nil, nil, engine, nil);
      cvn::call("DBCLOSEAREA");
    };
  };
  Result to_table{"COPY TO a table", seconds(exporter("copy", nil)), static_cast<double>(records)};
  Result to_delimited{"COPY TO ... DELIMITED", seconds(exporter("copy_del", Value::str("DELDBE"))),
                      static_cast<double>(records)};
  Result to_sdf{"COPY TO ... SDF", seconds(exporter("copy_sdf", Value::str("SDFDBE"))), static_cast<double>(records)};
  Result append{"APPEND FROM a table", seconds([&] {
                  cvn::call("DBCREATE", "target", structure);
                  cvn::call("DBUSEAREA", true, Value(), "target");
                  cvn::call("_DBIMPORT", "copy", nil, nil, nil, nil, nil, nil, nil, nil);
                  cvn::call("DBCLOSEAREA");
                }),
                static_cast<double>(records)};
  results.push_back(to_table);
  results.push_back(to_delimited);
  results.push_back(to_sdf);
  results.push_back(append);

  Result pgdbf{"pgdbf to text", 0, static_cast<double>(records)};
  if (shell("command -v pgdbf >/dev/null 2>&1") == 0)
    pgdbf.secs = seconds([&] { shell("pgdbf -s UTF-8 " + table + " > " + dir + "/pgdbf.txt 2>/dev/null"); });
  results.push_back(pgdbf);
  // python3-dbf is slow: it reads a slice, and its rate stands for the whole.
  long py_records = std::min(records, 200000L);
  Result python{"python3-dbf reading", 0, static_cast<double>(py_records)};
  if (shell("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") == 0)
    python.secs = seconds([&] {
      shell("/usr/bin/python3 -c \"import dbf, itertools\nt = dbf.Table('" + table +
            "')\nt.open()\nfor r in itertools.islice(t, " + std::to_string(py_records) +
            "):\n  tuple(r)\nt.close()\" >/dev/null 2>&1");
    });
  results.push_back(python);

  std::printf("%ld records, table %.1f MB\n", records, static_cast<double>(std::filesystem::file_size(table)) / 1e6);
  std::printf("%-24s %10s %14s %10s %10s %12s\n", "job", "seconds", "records/s", "x plain", "x pgdbf", "x python3-dbf");
  for (const Result& r : results) {
    auto ratio = [&](const Result& ref) { return ref.rate() > 0 && r.rate() > 0 ? ref.rate() / r.rate() : 0.0; };
    std::printf("%-24s %10.3f %14.0f %10.2f %10.2f %12.2f\n", r.job.c_str(), r.secs, r.rate(), ratio(plain),
                ratio(pgdbf), ratio(python));
  }
  std::printf("target: COPY TO DELIMITED at least as fast as pgdbf: %s (%.2fx its rate)\n",
              pgdbf.rate() > 0 && to_delimited.rate() >= pgdbf.rate() ? "met" : "not met",
              pgdbf.rate() > 0 ? to_delimited.rate() / pgdbf.rate() : 0.0);
  std::printf("target: COPY TO a table within 15x the plain copy: %s (%.1fx)\n",
              plain.rate() / to_table.rate() <= 15 ? "met" : "not met", plain.rate() / to_table.rate());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
