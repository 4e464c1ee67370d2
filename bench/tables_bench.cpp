// COPY TO and APPEND FROM on a generated table, in records per second, beside a
// plain file copy of the same table, pgdbf converting it to text and python3-dbf
// reading it, all measured in this run. COPY TO DELIMITED and pgdbf run as child
// processes, so their peak memory is measured too. Usage: tables_bench [records]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

using cvn::Value;
using Clock = std::chrono::steady_clock;

// Times a single call in wall time; repeating and choosing the best is left to the rounds in main.
double seconds(const std::function<void()>& fn) {
  auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

Value row(const char* name, const char* type, int len, int dec) {
  return Value::array({Value::str(name), Value::str(type), Value::integer(len), Value::integer(dec)});
}

// Answers the status of std::system, where 0 means that the command ran and succeeded.
int shell(const std::string& command) { return std::system(command.c_str()); }

// A child process run to its end with its output in `out`: its seconds and peak
// resident memory in MB; secs stays 0 when it could not run or failed.
struct Child {
  double secs = 0;
  double peak_mb = 0;
};

// The time runs from before the spawn until the child is reaped, so it includes process start. The
// output file is truncated at each run, and only standard output is redirected.
Child run_child(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn
  // returns. The null pointer added after them ends the list.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child c;
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
  // Released before the result is checked, so the failing path frees it too.
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return c;
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, where getrusage would give the largest of all
  // children reaped so far. A signal or a nonzero exit status leaves secs at 0, which main takes
  // as a failure.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return c;
  c.secs = std::chrono::duration<double>(Clock::now() - t0).count();
  c.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return c;
}

// The child's side: COPY TO ... DELIMITED of source.dbf in `dir`.
int copy_delimited(const std::string& dir) {
  cvn::bench::start_engines();
  // Points this process at the parent's directory instead of a new one, so that it finds the
  // source table the parent has already written and closed.
  cvn::set_setting(cvn::set_id::default_dir, Value::str(dir));
  Value nil;
  cvn::call("DBUSEAREA", true, Value(), "source", Value(), false, true);
  cvn::call("_DBEXPORT", "copy_del", nil, nil, nil, nil, nil, nil, Value::str("DELDBE"), nil);
  cvn::call("DBCLOSEAREA");
  return 0;
}

struct Result {
  std::string job;
  double secs = 0;  // 0: not measured
  double records = 0;
  // Answers 0 for a job that was not measured, which callers test before they divide by it.
  double rate() const { return secs > 0 ? records / secs : 0; }
};

constexpr int kRounds = 5;

}  // namespace

int main(int argc, char** argv) {
  // The benchmark starts itself again with this option for the DELIMITED job. The test comes first
  // so that the child neither generates a table nor makes a directory of its own.
  if (argc == 3 && std::string(argv[1]) == "--copy-delimited") return copy_delimited(argv[2]);
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  cvn::bench::start_engines();
  const std::string dir = cvn::bench::fresh_default_dir("tables-bench");
  if (dir.empty()) return 1;
  Value structure = Value::array({row("NAME", "C", 20, 0), row("STREET", "C", 30, 0), row("AMOUNT", "N", 10, 2),
                                  row("BORN", "D", 8, 0), row("ACTIVE", "L", 1, 0), row("QTY", "N", 8, 0),
                                  row("CODE", "C", 10, 0)});
  std::vector<Result> results;
  // Timed once and outside the rounds, as the other jobs need its table.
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
  // Overwriting has to be allowed, because the copy is made once for warming and again in each
  // round.
  auto copy = [&] { std::filesystem::copy_file(table, dir + "/plain.dbf", std::filesystem::copy_options::overwrite_existing); };
  copy();  // warm the page cache
  const double n = static_cast<double>(records);
  Result plain{"plain file copy", 0, n}, to_table{"COPY TO a table", 0, n}, to_delimited{"COPY TO ... DELIMITED", 0, n},
      to_sdf{"COPY TO ... SDF", 0, n}, append{"APPEND FROM a table", 0, n}, pgdbf{"pgdbf to text", 0, n};
  auto use_source = [&] { cvn::call("DBUSEAREA", true, Value(), "source", Value(), false, true); };
  Value nil;
  // The returned function outlives this call, so file and engine are captured by value, while nil
  // and use_source are main's own. The 0.0 only satisfies the function type; in_process drops it
  // and answers the elapsed time.
  auto exporter = [&](const char* file, Value engine) {
    return [&, file, engine] {
      use_source();
      cvn::call("_DBEXPORT", file, nil, nil, nil, nil, nil, nil, engine, nil);
      cvn::call("DBCLOSEAREA");
      return 0.0;
    };
  };
  Child delimited, pgdbf_child;  // the highest peak of their runs
  // Keeps its own copies of the arguments, since it runs later from the job list. A failed run has
  // a peak of 0 and so leaves the kept maximum alone.
  auto child = [](std::vector<std::string> args, std::string out, Child* keep) {
    return [args, out, keep] {
      const Child c = run_child(args, out);
      keep->peak_mb = std::max(keep->peak_mb, c.peak_mb);
      return c.secs;
    };
  };
  auto in_process = [](std::function<double()> fn) { return [fn] { return seconds([&fn] { fn(); }); }; };
  // Points at a Result in main, which must therefore outlive the list and stay where it is until
  // the rounds are over.
  struct Job {
    Result* result;
    std::function<double()> run;  // answers its seconds, 0 when it failed
  };
  std::vector<Job> jobs = {
      {&plain, in_process([&] { copy(); return 0.0; })},
      {&to_table, in_process(exporter("copy", nil))},
      {&to_delimited, child({"/proc/self/exe", "--copy-delimited", dir}, "/dev/null", &delimited)},
      {&to_sdf, in_process(exporter("copy_sdf", Value::str("SDFDBE")))},
      {&append, in_process([&] {
         // Created anew in each round, so the import does not pile up on the records of the last
         // one. This and the closing are part of the measured time.
         cvn::call("DBCREATE", "target", structure);
         cvn::call("DBUSEAREA", true, Value(), "target");
         // Reads the table that the COPY TO job wrote earlier in the same round, so that job has
         // to stay ahead of this one in the list.
         cvn::call("_DBIMPORT", "copy", nil, nil, nil, nil, nil, nil, nil, nil);
         cvn::call("DBCLOSEAREA");
         return 0.0;
       })},
  };
  // Without pgdbf on the path no job is added, and its Result keeps 0 seconds, which the table
  // shows as a rate and ratios of 0.
  if (shell("command -v pgdbf >/dev/null 2>&1") == 0) jobs.push_back({&pgdbf, child({"pgdbf", table}, dir + "/pgdbf.txt", &pgdbf_child)});
  // The compared jobs run in interleaved rounds, so a change in the machine's load
  // falls on all of them; each keeps its best time, a failed one none.
  std::vector<bool> failed(jobs.size(), false);
  for (int round = 0; round < kRounds; ++round) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (failed[i]) continue;
      const double secs = jobs[i].run();
      Result& r = *jobs[i].result;
      // One failure drops the times of earlier rounds as well: 2.0 s, 1.8 s and then a failure
      // leave 0, and the job is not tried again.
      if (secs <= 0) {
        failed[i] = true;
        r.secs = 0;
      } else if (r.secs <= 0 || secs < r.secs) {
        // Reached in the first round or when this one was faster: 2.0, 1.8 and 1.9 s leave 1.8.
        r.secs = secs;
      }
    }
  }
  // Copied only now because the rounds wrote to the originals. The order here is the order of the
  // printed rows.
  for (Result* r : {&plain, &to_table, &to_delimited, &to_sdf, &append, &pgdbf}) results.push_back(*r);
  // python3-dbf is slow: it reads a slice, and its rate stands for the whole.
  long py_records = std::min(records, 200000L);
  // The rate is taken over the slice alone: 200,000 records in 4 s count as 50,000 per second,
  // whatever the size of the table.
  Result python{"python3-dbf reading", 0, static_cast<double>(py_records)};
  if (shell("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") == 0)
    python.secs = seconds([&] {
      // The line breaks reach Python as real ones inside the quoted argument, and the two spaces
      // before tuple form the loop's body. Starting the interpreter and importing the module are
      // part of the time.
      shell("/usr/bin/python3 -c \"import dbf, itertools\nt = dbf.Table('" + table +
            "')\nt.open()\nfor r in itertools.islice(t, " + std::to_string(py_records) +
            "):\n  tuple(r)\nt.close()\" >/dev/null 2>&1");
    });
  results.push_back(python);

  std::printf("%ld records, table %.1f MB; compared jobs best of %d interleaved rounds\n", records, static_cast<double>(std::filesystem::file_size(table)) / 1e6, kRounds);
  std::printf("%-24s %10s %14s %10s %10s %12s\n", "job", "seconds", "records/s", "x plain", "x pgdbf", "x python3-dbf");
  for (const Result& r : results) {
    // Reference rate over the job's rate, so a larger figure is slower: 10,000,000 records/s
    // against 500,000 gives 20.00. It is 0 when either side was not measured.
    auto ratio = [&](const Result& ref) { return ref.rate() > 0 && r.rate() > 0 ? ref.rate() / r.rate() : 0.0; };
    std::printf("%-24s %10.3f %14.0f %10.2f %10.2f %12.2f\n", r.job.c_str(), r.secs, r.rate(), ratio(plain),
                ratio(pgdbf), ratio(python));
  }
  // Turned the other way round from the table's columns: here the job's rate is divided by that of
  // pgdbf, and 1.00x or more meets the target.
  std::printf("target: COPY TO DELIMITED at least as fast as pgdbf: %s (%.2fx its rate)\n",
              pgdbf.rate() > 0 && to_delimited.rate() >= pgdbf.rate() ? "met" : "not met",
              pgdbf.rate() > 0 ? to_delimited.rate() / pgdbf.rate() : 0.0);
  // The test of secs is needed because a child that failed each time has a peak of 0 MB, which
  // would otherwise pass as under 32.
  std::printf("target: COPY TO DELIMITED peak memory under 32 MB: %s (%.1f MB; pgdbf %.1f MB)\n",
              to_delimited.secs > 0 && delimited.peak_mb < 32 ? "met" : "not met", delimited.peak_mb, pgdbf_child.peak_mb);
  // Both jobs handle the same number of records, so their seconds compare directly; 3.0 s against
  // 2.0 s is 1.50x and still meets the target.
  std::printf("target: APPEND FROM within 1.5x COPY TO a table: %s (%.2fx)\n",
              append.secs > 0 && append.secs <= 1.5 * to_table.secs ? "met" : "not met", append.secs / to_table.secs);
  // With equal record counts the quotient of the rates is that of the times: 0.1 s for the plain
  // copy and 1.2 s for COPY TO give 12.0x.
  std::printf("target: COPY TO a table within 15x the plain copy: %s (%.1fx)\n",
              plain.rate() / to_table.rate() <= 15 ? "met" : "not met", plain.rate() / to_table.rate());
  // Done last, since the report above still asks for the size of the source table.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
