// Shared access between processes: two processes appending to one shared
// table lose and duplicate nothing; exclusive opens and locks exclude others.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "tests/platform/tables/tables_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

// Real child processes made with fork compete with the test process for one shared table. spawn
// runs a body in the child and turns its result into an exit status, and wait_for brings that
// status back to the parent, where it is checked. Gtest failures recorded in a child would not
// reach the parent, so the bodies answer true or false and print details to stderr. The last test
// needs no child: it opens the file twice in one process.
class SharedAccessTest : public TablesTest {
 protected:
  // Runs body in a child process; answers its exit status.
  template <class Body>
  pid_t spawn(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // Failure is the starting value, so a body that throws ends with status 1. The child leaves
      // through _exit and never returns into the test runner it was copied from.
      int status = 1;
      try {
        status = body() ? 0 : 1;
      } catch (...) {
        std::fprintf(stderr, "child threw\n");
      }
      ::_exit(status);
    }
    return pid;
  }
  static int wait_for(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal gives 100 plus the signal number, for example 111 for signal 11,
    // which keeps it apart from the statuses 0 and 1 of spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }
};

TEST_F(SharedAccessTest, TwoProcessesAppendingLoseAndDuplicateNothing) {
  ASSERT_TRUE(log(call("DBCREATE", "log", structure({field("WHO", "N", 1), field("SEQ", "N", 5), field("TXT", "C", 9)}))));
  constexpr int kEach = 5000;
  auto appender = [this](int who) {
    // who is captured by value because the outer call has returned by the time spawn runs this
    // body.
    return [this, who] {
      call("DBUSEAREA", true, Value(), "log", Value(), true);
      if (!log(call("USED"))) {
        for (const Value& e : errors().errors()) std::fprintf(stderr, "child %d open: %s\n", who, describe_error(e).c_str());
        return false;
      }
      for (int i = 1; i <= kEach; ++i) {
        call("DBAPPEND");
        call("FIELDPUT", 1, who);
        call("FIELDPUT", 2, i);
        call("FIELDPUT", 3, "rec" + std::to_string(i));
      }
      call("DBCLOSEAREA");
      for (const Value& e : errors().errors()) std::fprintf(stderr, "child %d: %s\n", who, describe_error(e).c_str());
      return errors().count() == 0;
    };
  };
  // This process holds the table open too and sees the appends after a refresh.
  call("DBUSEAREA", true, Value(), "log", "watcher", true, true);
  ASSERT_EQ(num(call("LASTREC")), 0);
  // Both children start before either is waited for, so their appends can overlap.
  pid_t a = spawn(appender(1));
  pid_t b = spawn(appender(2));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(wait_for(a), 0);
  EXPECT_EQ(wait_for(b), 0);
  call("DBGOBOTTOM");
  EXPECT_EQ(num(call("RECNO")), 2 * kEach);
  EXPECT_EQ(num(call("LASTREC")), 2 * kEach);
  call("DBCLOSEAREA");
  std::string f = dir.read("log.dbf");
  ASSERT_GE(f.size(), 8u);
  // The count is stored low byte first: 10000 is 0x2710, so the bytes are 0x10, 0x27, 0. The casts
  // keep a byte of 0x80 or more from turning negative.
  uint32_t count = static_cast<unsigned char>(f[4]) | static_cast<unsigned char>(f[5]) << 8 |
                   static_cast<unsigned char>(f[6]) << 16;
  EXPECT_EQ(count, 2u * kEach);
  // A record takes 1 + 1 + 5 + 9 = 16 bytes, so the size is 129 for the header, 160000 for the
  // records and 1 for the end mark, 160130 in all.
  EXPECT_EQ(f.size(), 32u + 3 * 32 + 1 + 2u * kEach * 16 + 1);
  call("DBUSEAREA", true, Value(), "log", Value(), true, true);
  EXPECT_EQ(num(call("LASTREC")), 2 * kEach);
  std::set<std::pair<int64_t, int64_t>> seen;
  size_t rows = 0;
  while (!log(call("EOF"))) {
    int64_t seq = num(call("FIELDGET", 2));
    EXPECT_EQ(str(call("FIELDGET", 3)), "rec" + std::to_string(seq) + std::string(6 - std::to_string(seq).size(), ' '));
    seen.insert({num(call("FIELDGET", 1)), seq});
    ++rows;
    call("DBSKIP");
  }
  // The two counts work together: 10000 rows show that nothing is lost or added, and 10000
  // distinct pairs show that no row stands in for another.
  EXPECT_EQ(rows, 2u * kEach);
  EXPECT_EQ(seen.size(), 2u * kEach);
  EXPECT_EQ(seen.begin()->first, 1);
  EXPECT_EQ(seen.rbegin()->first, 2);
}

TEST_F(SharedAccessTest, ExclusiveOpenAndLocksExcludeTheOtherProcess) {
  ASSERT_TRUE(log(call("DBCREATE", "t", structure({field("N", "N", 3)}))));
  call("DBUSEAREA", true, Value(), "t", Value(), true);
  call("DBAPPEND");
  call("DBAPPEND");
  // The commit puts both records in the file before the child opens it and counts them.
  call("DBCOMMIT");
  ASSERT_TRUE(log(call("RLOCK")));  // record 2, the current one
  pid_t child = spawn([&] {
    // Sees the parent's records after opening; cannot lock record 2 nor the file,
    // can lock record 1; an exclusive open fails with NetErr.
    call("DBUSEAREA", true, Value(), "t", "other", true);
    bool ok = num(call("LASTREC")) == 2;
    call("DBGOTO", 2);
    ok = ok && !log(call("RLOCK"));
    // The parent's lock on a single record is enough to refuse a lock on the whole file.
    ok = ok && !log(call("FLOCK"));
    call("DBGOTO", 1);
    ok = ok && log(call("RLOCK"));
    call("DBUSEAREA", true, Value(), "t", "third", false);
    ok = ok && log(call("NETERR")) && !log(call("USED"));
    return ok;
  });
  EXPECT_EQ(wait_for(child), 0);
  call("DBUNLOCK");
  // This succeeds although the child had locked record 1: the child has ended by now and its lock
  // went with it.
  EXPECT_TRUE(log(call("FLOCK")));
}

TEST_F(SharedAccessTest, ARecordChangedElsewhereIsReadAfreshAfterALockARefreshOrAJump) {
  ASSERT_TRUE(log(call("DBCREATE", "t", structure({field("N", "N", 6)}))));
  call("DBUSEAREA", true, Value(), "t", "w", false);
  for (int i = 1; i <= 2000; ++i) {
    call("DBAPPEND");
    call("FIELDPUT", 1, i);
  }
  call("DBCLOSEAREA");
  // Two areas of this process hold the file shared, as two processes would.
  call("DBUSEAREA", true, Value(), "t", "reader", true);
  const int64_t reader = num(call("SELECT"));
  call("DBUSEAREA", true, Value(), "t", "writer", true);
  const int64_t writer = num(call("SELECT"));
  struct Case {
    const char* what;
    int64_t recno;
    std::function<void()> action;  // in the reader, standing on the record before
  };
  // The cases use records 100 apart, so none reads a record that an earlier case changed.
  const Case cases[] = {
      {"a record lock, then a step", 101, [] { ASSERT_TRUE(log(call("RLOCK"))); call("DBSKIP"); }},
      {"a file lock, then a step", 201, [] { ASSERT_TRUE(log(call("FLOCK"))); call("DBSKIP"); }},
      {"a refresh, then a step", 301, [] { call("DBSKIP", 0); call("DBSKIP"); }},
      {"a jump to the record", 401, [] { call("DBGOTO", 401); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call("DBSELECTAREA", reader);
    call("DBGOTO", c.recno - 2);
    call("DBSKIP");  // a sequential read: the next records are read with it
    ASSERT_EQ(num(call("RECNO")), c.recno - 1);
    call("DBSELECTAREA", writer);
    call("DBGOTO", c.recno);
    // The sign tells old from new: a reader still holding its earlier copy of record 101 would
    // answer 101 instead of -101.
    call("FIELDPUT", 1, -c.recno);
    call("DBCOMMIT");
    call("DBSELECTAREA", reader);
    c.action();
    EXPECT_EQ(num(call("RECNO")), c.recno);
    EXPECT_EQ(num(call("FIELDGET", 1)), -c.recno);
    // Releases what the case locked, so that no lock of the reader stands while the writer changes
    // the next record.
    call("DBUNLOCK");
  }
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn
