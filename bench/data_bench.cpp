// The database commands TOTAL, UPDATE, LIST TO FILE and JOIN, each beside a plain
// C++ loop over the engine's built-ins doing the same work, measured in the same
// run; prints records per second and the command/reference ratios at the end.
// The tables are generated once per run in a temporary directory; the environment
// variable CVN_BENCH_RECORDS makes the big table smaller for quick runs (default
// 1000000; the update source has a tenth of it, JOIN takes its square root, at most
// 1000, from each side).
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "library/library.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtime.h"
#include "platform/tables/tables.h"

namespace {

using cvn::Value;

struct Sizes {
  long records = 1000000;  // the big table
  long moves = 100000;     // the update source
  long side = 1000;        // each side of the join
};

// The state shared by the jobs. prepare() and generate() fill it once, then the jobs and the
// summary read it. While ready is false no job touches a table, and failure holds the reason they
// report.
struct Setup {
  std::string dir;
  Sizes n;
  bool ready = false;
  std::string failure;
  Value total_key, update_key, update_assign;
};

Setup g;

// One field description as DBCREATE takes it: name, type, length and decimals.
Value row(const char* name, const char* type, int len, int dec) {
  return Value::array({Value::str(name), Value::str(type), Value::integer(len), Value::integer(dec)});
}

Sizes sizes_from_environment() {
  Sizes s;
  if (const char* e = std::getenv("CVN_BENCH_RECORDS")) {
    const long v = std::atol(e);
    // Text that is not a number reads as 0, so it falls under the limit of 100 like any small
    // value and leaves the default of 1000000 in place.
    if (v >= 100) s.records = v;
  }
  s.moves = std::max(1L, s.records / 10);
  // The side stays between 10 and 1000 because the join writes its square: 5000 records give a
  // side of 70 and 4,900 pairs, 1000000 records give 1000 and a million pairs.
  s.side = std::min(1000L, std::max(10L, static_cast<long>(std::sqrt(static_cast<double>(s.records)))));
  return s;
}

// The zero padding makes text order equal number order up to 9999999 and fills the eight
// characters of the CODE field: 42 becomes C0000042.
std::string code(long i) {
  char b[32];
  std::snprintf(b, sizeof b, "C%07ld", i);
  return b;
}

// A missing file is no error here, which is the normal case in the first run of a job. It relies
// on g.dir, so prepare() must have set that first.
void erase(const std::string& file) {
  std::error_code ec;
  std::filesystem::remove(g.dir + "/" + file, ec);
}

// Runs body under {|e| Break(e)}; answers the error's text when one broke out.
std::string attempt(const std::function<void()>& body) {
  const cvn::Outcome out = cvn::guarded(cvn::break_block(), [&] {
    body();
    return Value();
  });
  // An empty answer means success; callers test for that alone.
  return out.broke ? cvn::describe_error(out.value) : std::string();
}

void select(const char* alias) { cvn::call("DBSELECTAREA", alias); }

// BIG: KEY sorted in groups of ten, CODE unique in reverse record order (indexed),
// NAME, AMT, QTY, DAY. MOVES: every tenth CODE, ascending. J1 and J2: the join sides.
void generate() {
  const long n = g.n.records;
  cvn::call("DBCREATE", "big",
            Value::array({row("KEY", "C", 8, 0), row("CODE", "C", 8, 0), row("NAME", "C", 20, 0),
                          row("AMT", "N", 12, 2), row("QTY", "N", 8, 0), row("DAY", "D", 8, 0)}));
  cvn::call("DBUSEAREA", true, Value(), "big", "BIG", false, false);
  // Both act on the work area that is current at the time of the call, so the same two objects
  // fill BIG, MOVES, J1 and J2 in turn, as each is opened.
  const cvn::LateFunction append("DBAPPEND"), put("FIELDPUT");
  char key[32];
  for (long i = 0; i < n; ++i) {
    // Integer division puts records 0 to 9 under K0000000 and 10 to 19 under K0000001, so a
    // million records make 100,000 groups for TOTAL.
    std::snprintf(key, sizeof key, "K%07ld", i / 10);
    append();
    put(1, key);
    // Counts down while the records go up: with a million records the first gets C0999999 and the
    // last C0000000. Walking the table in CODE order therefore runs against the record order.
    put(2, code(n - 1 - i));
    put(3, "Name " + std::to_string(i));
    put(4, Value::number(static_cast<double>(i % 100000) / 100.0, 2));
    put(5, static_cast<long long>(i % 1000));
    put(6, Value::date(cvn::Date{2450000 + static_cast<int>(i % 20000)}));
  }
  cvn::call("DBCOMMIT");
  // The index is built once the table is full, so the appends above carry no index upkeep. Focus
  // then returns to record order.
  cvn::call("ORDCREATE", "big", "CODE", "CODE");
  cvn::call("ORDSETFOCUS", 0);

  cvn::call("DBCREATE", "moves", Value::array({row("CODE", "C", 8, 0), row("AMT", "N", 12, 2)}));
  cvn::call("DBUSEAREA", true, Value(), "moves", "MOVES", false, false);
  const long step = std::max(1L, n / g.n.moves);
  for (long j = 0; j < g.n.moves; ++j) {
    append();
    // Picks the middle of each step, so the codes ascend and exist in BIG: with a step of 10 they
    // are numbers 5, 15, 25 and so on. The min keeps the number within the last record.
    put(1, code(std::min(n - 1, j * step + step / 2)));
    put(2, Value::number(static_cast<double>(j % 1000) / 100.0, 2));
  }
  cvn::call("DBCOMMIT");

  cvn::call("DBCREATE", "j1", Value::array({row("ID", "N", 6, 0), row("NAME", "C", 20, 0), row("AMT", "N", 10, 2)}));
  cvn::call("DBUSEAREA", true, Value(), "j1", "J1", false, false);
  for (long i = 0; i < g.n.side; ++i) {
    append();
    put(1, static_cast<long long>(i));
    put(2, "Customer " + std::to_string(i));
    put(3, Value::number(static_cast<double>(i) / 4.0, 2));
  }
  cvn::call("DBCOMMIT");
  cvn::call("DBCREATE", "j2", Value::array({row("ID", "N", 6, 0), row("CITY", "C", 20, 0), row("ZIP", "C", 5, 0)}));
  cvn::call("DBUSEAREA", true, Value(), "j2", "J2", false, false);
  for (long i = 0; i < g.n.side; ++i) {
    append();
    put(1, static_cast<long long>(i));
    put(2, "City " + std::to_string(i));
    put(3, std::to_string(10000 + i));
  }
  cvn::call("DBCOMMIT");

  // KEY and CODE carry no alias, so these two blocks read the area that is current when they run.
  // The assignment block names BIG and MOVES, so it depends on the aliases given when the tables
  // were opened above.
  g.total_key = cvn::compile_block("{|| KEY }");
  g.update_key = cvn::compile_block("{|| CODE }");
  g.update_assign = cvn::compile_block("{|| BIG->AMT := BIG->AMT + MOVES->AMT }");
}

// Runs one job per iteration; `prepare` runs outside the timing.
void run_job(benchmark::State& state, long items, const std::function<void()>& prepare,
             const std::function<void()>& job) {
  if (!g.ready) {
    state.SkipWithError(g.failure.empty() ? "the tables were not generated" : g.failure.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Selecting areas and removing old output stay out of the measured time. When this step fails
    // the job is not started, and its error is the one reported.
    std::string failed = attempt(prepare);
    state.ResumeTiming();
    if (failed.empty()) failed = attempt(job);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      // SkipWithError does not end a range-based loop by itself, so the function must leave it
      // here.
      return;
    }
  }
  // Gives the console a rate per record; for the join the items are pairs, not records of one
  // side.
  state.SetItemsProcessed(state.iterations() * items);
}

// Asks before run_job, so a command the runtime does not know shows up as a skipped benchmark with
// a clear reason instead of an error from inside the job.
bool registered(benchmark::State& state, const char* name) {
  if (cvn::is_function(name)) return true;
  const std::string why = std::string(name) + " is not registered yet: skipped";
  state.SkipWithError(why.c_str());
  return false;
}

// ---- TOTAL ON KEY over the big table sorted by KEY

void total_command(benchmark::State& state) {
  const Value sums = Value::array({Value::str("AMT"), Value::str("QTY")});
  run_job(
      state, g.n.records,
      [] {
        // Each repetition writes the same file name, so the output of the previous one is removed
        // first.
        erase("tot.dbf");
        select("BIG");
        cvn::call("ORDSETFOCUS", 0);
      },
      [&] { cvn::call("DBTOTAL", "tot", g.total_key, sums, Value(), Value(), Value(), Value(), Value()); });
}

void total_reference(benchmark::State& state) {
  run_job(
      state, g.n.records,
      [] {
        erase("rtot.dbf");
        select("BIG");
        cvn::call("ORDSETFOCUS", 0);
      },
      [] {
        const cvn::LateFunction get("FIELDGET"), put("FIELDPUT"), sel("DBSELECTAREA"), append("DBAPPEND"), skip("DBSKIP"),
            eof("EOF");
        const int source = static_cast<int>(cvn::call("SELECT").as_int());
        // BIG is still current here, so DBSTRUCT gives the new table the same fields in the same
        // positions. That is why one pair of positions, 4 and 5, serves both tables.
        cvn::call("DBCREATE", "rtot", cvn::call("DBSTRUCT"));
        cvn::call("DBUSEAREA", true, Value(), "rtot", Value(), false, false);
        const int target = static_cast<int>(cvn::call("SELECT").as_int());
        sel(source);
        const int fields = static_cast<int>(cvn::call("FCOUNT").as_int());
        const int amt = 4, qty = 5;
        std::vector<Value> values(static_cast<size_t>(fields));
        Value key, sum_amt, sum_qty;
        bool started = false;
        // Relies on the target still standing on the record appended last, the one for the group
        // being closed. It returns to the source so that the loop can go on reading BIG.
        auto write_sums = [&] {
          sel(target);
          put(amt, sum_amt);
          put(qty, sum_qty);
          sel(source);
        };
        cvn::call("DBGOTOP");
        while (!eof().as_log()) {
          Value k = get(1);
          if (started && cvn::values_equal(k, key, true)) {
            sum_amt = cvn::binary_op(cvn::Op::Add, sum_amt, get(amt));
            sum_qty = cvn::binary_op(cvn::Op::Add, sum_qty, get(qty));
          } else {
            // The finished group must be written before the append below, which moves the target
            // to a new record.
            if (started) write_sums();
            started = true;
            key = std::move(k);
            // The fields are copied out first because FIELDGET reads only the current area, and
            // the append and puts need the target to be current.
            for (int i = 0; i < fields; ++i) values[static_cast<size_t>(i)] = get(i + 1);
            sel(target);
            append();
            for (int i = 0; i < fields; ++i) put(i + 1, values[static_cast<size_t>(i)]);
            sel(source);
            // The sums start from the group's first record, and the other nine are added as they
            // come. For the first group QTY runs from 0 to 9, so its sum is 45.
            sum_amt = get(amt);
            sum_qty = get(qty);
          }
          skip();
        }
        // No change of key follows the last group, so its sums are written here. With an empty
        // source nothing was started and nothing is written.
        if (started) write_sums();
        sel(target);
        cvn::call("DBCLOSEAREA");
        sel(source);
      });
}

// ---- UPDATE ON CODE FROM MOVES into the big table indexed on CODE

void update_command(benchmark::State& state) {
  run_job(
      state, g.n.moves,
      [] {
        select("BIG");
        // DBUPDATE finds its records by CODE, so that order must be in focus. The amounts are
        // added to BIG in place and not reset, so AMT rises from one repetition to the next while
        // the number of records touched stays the same.
        cvn::call("ORDSETFOCUS", "CODE");
      },
      [] { cvn::call("DBUPDATE", "MOVES", g.update_assign, g.update_key, false); });
}

void update_reference(benchmark::State& state) {
  run_job(
      state, g.n.moves,
      [] {
        select("BIG");
        cvn::call("ORDSETFOCUS", "CODE");
      },
      [] {
        const cvn::LateFunction get("FIELDGET"), put("FIELDPUT"), sel("DBSELECTAREA"), seek("DBSEEK"), found("FOUND"),
            skip("DBSKIP"), eof("EOF");
        const int target = static_cast<int>(cvn::call("SELECT").as_int());
        select("MOVES");
        const int source = static_cast<int>(cvn::call("SELECT").as_int());
        cvn::call("DBGOTOP");
        while (!eof().as_log()) {
          // Key and amount are read while MOVES is current; after the switch the same positions
          // would mean fields of BIG.
          const Value k = get(1), amount = get(2);
          sel(target);
          seek(k);
          // Only a found record is changed. Field 4 is AMT, which is not part of the index key, so
          // the write leaves the CODE order as it is.
          if (found().as_log()) put(4, cvn::binary_op(cvn::Op::Add, get(4), amount));
          sel(source);
          skip();
        }
        sel(target);
      });
}

// ---- LIST TO FILE of every record of the big table

void list_command(benchmark::State& state) {
  if (!registered(state, "DBLIST")) return;
  run_job(
      state, g.n.records,
      [] {
        erase("list.txt");
        select("BIG");
        // The UPDATE jobs leave BIG ordered by CODE, so the focus is set back here to list it in
        // record order.
        cvn::call("ORDSETFOCUS", 0);
      },
      [] {
        const Value nil;
        cvn::call("DBLIST", nil, false, true, nil, nil, nil, nil, nil, nil, "list.txt");
      });
}

// The lines LIST writes: a new line, the record number and the deleted mark, then
// every field followed by a blank.
void list_reference(benchmark::State& state) {
  run_job(
      state, g.n.records,
      [] {
        erase("rlist.txt");
        select("BIG");
        cvn::call("ORDSETFOCUS", 0);
      },
      [] {
        const cvn::LateFunction get("FIELDGET"), skip("DBSKIP"), eof("EOF"), recno("RECNO"), deleted("DELETED");
        std::FILE* f = std::fopen((g.dir + "/rlist.txt").c_str(), "wb");
        if (!f) return;
        const int fields = static_cast<int>(cvn::call("FCOUNT").as_int());
        std::string line;
        cvn::call("DBGOTOP");
        while (!eof().as_log()) {
          // Assigning keeps the string's buffer, so after the first few records a line is built
          // without new allocations.
          line.assign("\n");
          line += cvn::display_text(recno());
          line += deleted().as_log() ? " *" : "  ";
          for (int i = 1; i <= fields; ++i) {
            line += cvn::display_text(get(i));
            line += ' ';
          }
          std::fwrite(line.data(), 1, line.size(), f);
          skip();
        }
        std::fclose(f);
      });
}

// ---- JOIN WITH J2 TO a new table, every pair

void join_command(benchmark::State& state) {
  if (!registered(state, "DBJOIN")) return;
  run_job(
      state, g.n.side * g.n.side,
      [] {
        erase("joined.dbf");
        select("J1");
      },
      [] { cvn::call("DBJOIN", "J2", "joined", Value(), Value()); });
}

void join_reference(benchmark::State& state) {
  run_job(
      state, g.n.side * g.n.side,
      [] {
        erase("rjoin.dbf");
        select("J1");
      },
      [] {
        const cvn::LateFunction get("FIELDGET"), put("FIELDPUT"), sel("DBSELECTAREA"), append("DBAPPEND"), skip("DBSKIP"),
            eof("EOF"), top("DBGOTOP");
        const int first = static_cast<int>(cvn::call("SELECT").as_int());
        // With an alias SELECT only answers the area's number; J1 stays current, so the DBSTRUCT
        // below still describes J1.
        const int second = static_cast<int>(cvn::call("SELECT", "J2").as_int());
        // J1's fields, then J2's CITY and ZIP (its ID is J1's).
        std::vector<Value> rows = cvn::call("DBSTRUCT").as_array()->items;
        sel(second);
        const std::vector<Value> more = cvn::call("DBSTRUCT").as_array()->items;
        // Index 0 is J2's ID and is left out; 1 and 2 are CITY and ZIP. The new table thus has 3 +
        // 2 = 5 fields, matching the five slots of v.
        rows.push_back(more[1]);
        rows.push_back(more[2]);
        cvn::call("DBCREATE", "rjoin", Value::array(rows));
        cvn::call("DBUSEAREA", true, Value(), "rjoin", Value(), false, false);
        const int target = static_cast<int>(cvn::call("SELECT").as_int());
        Value v[5];
        sel(first);
        top();
        while (!eof().as_log()) {
          sel(second);
          // J2 is rewound for every record of J1. Without this it would stay at its end after the
          // first pass, and only the first J1 record would be paired.
          top();
          while (!eof().as_log()) {
            sel(first);
            v[0] = get(1), v[1] = get(2), v[2] = get(3);
            sel(second);
            v[3] = get(2), v[4] = get(3);
            sel(target);
            append();
            for (int i = 0; i < 5; ++i) put(i + 1, v[i]);
            sel(second);
            skip();
          }
          // J1 must be current again before the skip, since the inner loop ends with J2 selected.
          sel(first);
          skip();
        }
        sel(target);
        cvn::call("DBCLOSEAREA");
        sel(first);
      });
}

// The names matter: print_summary looks each pair up as a job name followed by _command or
// _reference. One iteration means that each repetition is a single full run of the job, and real
// time includes waiting for the disk.
BENCHMARK(total_command)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(total_reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(update_command)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(update_reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(list_command)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(list_reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(join_command)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(join_reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- the summary

using cvn::bench::CollectingReporter;

void print_summary(const CollectingReporter& rep) {
  const auto& res = rep.results();
  auto find = [&](const std::string& n) -> const CollectingReporter::Result* {
    auto it = res.find(n);
    return it == res.end() ? nullptr : &it->second;
  };
  struct Job {
    const char* label;
    const char* name;
    long items;
  };
  const Job jobs[] = {{"TOTAL ON KEY", "total", g.n.records},
                      {"UPDATE ON CODE", "update", g.n.moves},
                      {"LIST TO FILE", "list", g.n.records},
                      {"JOIN", "join", g.n.side * g.n.side}};
  constexpr double kTarget = 3;
  std::printf("\n%ld records; UPDATE from %ld; JOIN %ld by %ld\n", g.n.records, g.n.moves, g.n.side, g.n.side);
  std::printf("%-16s %10s %14s %14s %8s\n", "job", "records", "command rec/s", "plain rec/s", "ratio");
  for (const Job& j : jobs) {
    const auto* cmd = find(std::string(j.name) + "_command");
    const auto* ref = find(std::string(j.name) + "_reference");
    if (!cmd || !ref) {
      std::printf("%-16s not measured\n", j.label);
      continue;
    }
    // One failure on either side takes the place of the whole row, with the command's error shown
    // first when both failed.
    if (!cmd->error.empty() || !ref->error.empty()) {
      std::printf("%-16s %s\n", j.label, (!cmd->error.empty() ? cmd->error : ref->error).c_str());
      continue;
    }
    const double c = cmd->seconds > 0 ? static_cast<double>(j.items) / cmd->seconds : 0;
    const double r = ref->seconds > 0 ? static_cast<double>(j.items) / ref->seconds : 0;
    // Plain rate over command rate, which equals command time over plain time. For a million
    // records in 2 s and 1 s the rates are 500,000 and 1,000,000 and the ratio is 2.00, within the
    // target of 3. A ratio of 0 stands for a missing time and counts as missed.
    const double ratio = c > 0 ? r / c : 0;
    std::printf("%-16s %10ld %14.0f %14.0f %8.2f  (target %.0f: %s)\n", j.label, j.items, c, r, ratio, kTarget,
                ratio > 0 && ratio <= kTarget ? "met" : "missed");
  }
}

// The tables in `dir`, made the default directory, or the failure every job reports.
void prepare(const std::string& dir) {
  // Read before the directory is checked, so the summary prints the sizes in force even when no
  // table could be made.
  g.n = sizes_from_environment();
  if (dir.empty()) {
    g.failure = "no temporary directory";
    return;
  }
  g.dir = dir;
  // Must come before generate(), which creates its tables by bare name. The same directory is in
  // g.dir for the steps that build full paths.
  cvn::set_setting(cvn::set_id::default_dir, Value::str(g.dir));
  const auto t0 = std::chrono::steady_clock::now();
  g.failure = attempt(generate);
  g.ready = g.failure.empty();
  std::printf("tables generated in %.1f s in %s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), g.dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  cvn::lib::attach();
  cvn::tables::load_standard_engines();
  // Declared ahead of the run so that the directory outlives all jobs and is removed when main
  // returns.
  const cvn::bench::ScratchDir scratch("data-bench");
  // Each job is long: one iteration per repetition, three repetitions, medians.
  const int status = cvn::bench::run_wall_benchmarks(
      argc, argv, {"--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"},
      [&] { prepare(scratch.path()); }, print_summary);
  // Closes the tables before scratch deletes their files. An error in closing is dropped, so it
  // does not change the exit status.
  attempt([] { cvn::call("DBCLOSEALL"); });
  return status;
}
