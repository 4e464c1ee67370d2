// What the layers record for tests to read (calls into simulated DLLs, boxes and alerts
// shown, sounds made): a bounded log, so a long-running program never grows it
// without limit, read whole or filtered.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace cvn {

template <class T>
class ObservationLog {
 public:
  static constexpr size_t kDefaultCapacity = 4096;
  explicit ObservationLog(size_t capacity = kDefaultCapacity) : capacity_(capacity ? capacity : 1) {}

  // Keeps the newest entries: when the log is full the oldest goes.
  void add(T entry) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity_) {
      entries_.pop_front();
      ++dropped_;
    }
    entries_.push_back(std::move(entry));
  }
  std::vector<T> entries() const {
    std::lock_guard lock(mutex_);
    return std::vector<T>(entries_.begin(), entries_.end());
  }
  template <class Pred>
  std::vector<T> entries_if(Pred keep) const {
    std::lock_guard lock(mutex_);
    std::vector<T> out;
    for (const T& e : entries_)
      if (keep(e)) out.push_back(e);
    return out;
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  // Entries that went since the last clear() because the log was full.
  size_t dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
  }
  void clear() {
    std::deque<T> gone;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    gone.swap(entries_);
    dropped_ = 0;
  }
  void set_capacity(size_t n) {
    std::lock_guard lock(mutex_);
    capacity_ = n ? n : 1;
    while (entries_.size() > capacity_) {
      entries_.pop_front();
      ++dropped_;
    }
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> entries_;
  size_t capacity_;
  size_t dropped_ = 0;
};

}  // namespace cvn
