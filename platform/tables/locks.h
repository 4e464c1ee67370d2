// File locks between processes and between work areas: open-file-description
// locks (fcntl) on bytes far beyond any real data, and the process's list of
// the files its work areas hold open.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>

namespace cvn::tables {

// Where the lock bytes lie. Every region is beyond the largest table we write.
namespace lock_region {
inline constexpr off_t base = off_t{1} << 40;
inline constexpr off_t open = base - 2;    // shared opens read-lock it, exclusive ones write-lock it
inline constexpr off_t header = base - 1;  // held while a record is appended or the header rewritten
inline constexpr off_t record(uint32_t recno) { return base + recno; }
inline constexpr off_t all_records = off_t{1} << 32;  // length of the region FLock takes
}  // namespace lock_region

// One lock on fd; `wait` blocks until it is granted. Answers false when another
// holder has it (or the descriptor cannot take that kind of lock).
bool lock_bytes(int fd, off_t start, off_t len, bool write, bool wait);
void unlock_bytes(int fd, off_t start, off_t len);

// The record and file locks a work area holds on its table.
class LockSet {
 public:
  void attach(int fd, bool can_write) { fd_ = fd; write_ = can_write; }
  bool lock_record(uint32_t recno);  // true also when already held
  void unlock_record(uint32_t recno);
  bool lock_file();
  void unlock_all();
  // Takes every lock held here on `fd` (a file that replaced this one and only
  // this holder has yet) and works on it from now on.
  void move_to(int fd);
  bool has_record(uint32_t recno) const { return records_.count(recno) != 0; }
  bool file_locked() const { return file_; }
  const std::set<uint32_t>& records() const { return records_; }
 private:
  int fd_ = -1;
  bool write_ = true;
  bool file_ = false;
  std::set<uint32_t> records_;
};

// Files open in any work area of the process, by device and inode.
void note_open(dev_t dev, ino_t ino);
void note_closed(dev_t dev, ino_t ino);
bool is_open_anywhere(const std::string& path);

}  // namespace cvn::tables
