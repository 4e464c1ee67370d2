// What the layers record for tests to read (calls into simulated DLLs, boxes and alerts
// shown, sounds made): a bounded log, so a long-running program never grows it
// without limit, read whole or filtered.
#pragma once

#include <cstddef>
#include <algorithm>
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
    add_in_place([&](T& slot) { slot = std::move(entry); });
  }
  // The same, filling the entry where it is kept: once the log is full, `fill`
  // gets the oldest entry to overwrite, so an entry whose parts keep their
  // storage (vectors assigned to, strings) costs no allocation in the long run.
  template <class Fill>
  void add_in_place(Fill fill) {
    std::lock_guard lock(mutex_);
    if (ring_.size() < capacity_) {
      fill(ring_.emplace_back());
      return;
    }
    fill(ring_[start_]);
    start_ = (start_ + 1) % ring_.size();
    ++dropped_;
  }
  std::vector<T> entries() const {
    return entries_if([](const T&) { return true; });
  }
  template <class Pred>
  std::vector<T> entries_if(Pred keep) const {
    std::lock_guard lock(mutex_);
    std::vector<T> out;
    for (size_t i = 0; i < ring_.size(); ++i)
      if (const T& e = ring_[(start_ + i) % ring_.size()]; keep(e)) out.push_back(e);
    return out;
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return ring_.size();
  }
  // Entries that went since the last clear() because the log was full.
  size_t dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
  }
  void clear() {
    std::vector<T> gone;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    gone.swap(ring_);
    start_ = 0;
    dropped_ = 0;
  }
  void set_capacity(size_t n) {
    std::lock_guard lock(mutex_);
    n = n ? n : 1;
    // The newest n stay, oldest first.
    std::vector<T> kept;
    const size_t keep = std::min(n, ring_.size());
    dropped_ += ring_.size() - keep;
    for (size_t i = ring_.size() - keep; i < ring_.size(); ++i) kept.push_back(std::move(ring_[(start_ + i) % ring_.size()]));
    ring_.swap(kept);
    start_ = 0;
    capacity_ = n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> ring_;  // the oldest at start_ once full
  size_t start_ = 0;
  size_t capacity_;
  size_t dropped_ = 0;
};

}  // namespace cvn
