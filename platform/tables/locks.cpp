// File locks and the process's list of open table files.
#include "platform/tables/locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/runtime/runtime_lock.h"

namespace cvn::tables {

// Takes and releases byte-range locks through fcntl and counts which files the process has open.
// LockSet turns record and file locks into calls of lock_bytes and unlock_bytes and remembers what
// it holds, so a later unlock touches just those bytes. A separate counter keyed by device and
// inode, guarded by its own mutex, serves is_open_anywhere; note_open and note_closed must be
// called in pairs for it to stay right.
bool lock_bytes(int fd, off_t start, off_t len, bool write, bool wait) {
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = static_cast<short>(write ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // open-file-description locks require 0
  for (;;) {
    int r;
    if (wait) {
      Unlocked waiting;  // another process (or thread) may hold the lock for long
      r = fcntl(fd, F_OFD_SETLKW, &fl);
    } else {
      r = fcntl(fd, F_OFD_SETLK, &fl);
    }
    if (r == 0) return true;
    if (errno != EINTR) return false;
  }
}

void unlock_bytes(int fd, off_t start, off_t len) {
  if (fd < 0) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

bool LockSet::lock_record(uint32_t recno) {
  // A held file lock already spans the record's byte, so nothing is added to records_ then.
  if (file_ || records_.count(recno)) return true;
  if (!write_ || !lock_bytes(fd_, lock_region::record(recno), 1, true, false)) return false;
  records_.insert(recno);
  return true;
}

void LockSet::unlock_record(uint32_t recno) {
  // A record covered just by the file lock is not in records_; unlocking its byte would cut a hole
  // into that lock.
  if (records_.erase(recno)) unlock_bytes(fd_, lock_region::record(recno), 1);
}

bool LockSet::lock_file() {
  if (file_) return true;
  if (!write_ || !lock_bytes(fd_, lock_region::base, lock_region::all_records, true, false)) return false;
  // The file lock covers the record bytes; the single record locks merge into it.
  records_.clear();
  file_ = true;
  return true;
}

void LockSet::unlock_all() {
  if (file_) {
    unlock_bytes(fd_, lock_region::base, lock_region::all_records);
    file_ = false;
  }
  for (uint32_t r : records_) unlock_bytes(fd_, lock_region::record(r), 1);
  records_.clear();
}

void LockSet::move_to(int fd) {
  if (file_) lock_bytes(fd, lock_region::base, lock_region::all_records, true, false);
  for (uint32_t r : records_) lock_bytes(fd, lock_region::record(r), 1, true, false);
  // Last, so that later unlocks go to the new descriptor; the old one keeps its locks until it is
  // closed.
  fd_ = fd;
}

namespace {
struct OpenFiles {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, int> count;
};
OpenFiles& open_files() {
  static auto* o = new OpenFiles;  // never destroyed: areas of other threads may close late
  return *o;
}
}  // namespace

void note_open(dev_t dev, ino_t ino) {
  OpenFiles& o = open_files();
  std::lock_guard lock(o.mutex);
  ++o.count[{dev, ino}];
}

void note_closed(dev_t dev, ino_t ino) {
  OpenFiles& o = open_files();
  std::lock_guard lock(o.mutex);
  auto it = o.count.find({dev, ino});
  // The entry goes at zero, since is_open_anywhere tests for its presence and not for its count.
  if (it != o.count.end() && --it->second <= 0) o.count.erase(it);
}

bool is_open_anywhere(const std::string& path) {
  struct stat st {};
  // stat follows links, so another path to an open file is recognised too; a path that does not
  // exist counts as not open.
  if (stat(path.c_str(), &st) != 0) return false;
  OpenFiles& o = open_files();
  std::lock_guard lock(o.mutex);
  return o.count.count({st.st_dev, st.st_ino}) != 0;
}

}  // namespace cvn::tables
