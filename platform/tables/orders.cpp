// Orders in memory.
#include "platform/tables/orders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>

namespace cvn::tables {

// Turns key values into byte strings whose byte order is the value order and keeps record numbers
// sorted by them. Numbers become eight big-endian bytes with the sign bit flipped, or with every
// bit inverted when negative, so -1 (40 0F FF ...) comes before 1 (BF F0 00 ...). An Order stores
// the keys in fixed-width slots by record number, while seq_ holds the sorted numbers that the
// binary searches run over. Keys arrive one at a time through insert, or in bulk through put_key,
// after which build must run before a search.
bool encode_key(const Value& v0, char* type, std::string* out) {
  Value v = v0.deref();
  out->clear();
  if (v.is_str()) {
    *type = 'C';
    *out = v.as_str();
    return true;
  }
  if (v.is_num()) {
    *type = 'N';
    double d = v.as_num();
    if (d == 0 || std::isnan(d)) d = 0;  // one zero; NaN sorts as zero
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits = (bits >> 63) ? ~bits : bits ^ (uint64_t{1} << 63);
    for (int i = 7; i >= 0; --i) out->push_back(static_cast<char>(bits >> (8 * i) & 0xFF));
    return true;
  }
  if (v.is_date()) {
    *type = 'D';
    uint32_t day = static_cast<uint32_t>(v.as_date().day);
    for (int i = 3; i >= 0; --i) out->push_back(static_cast<char>(day >> (8 * i) & 0xFF));
    return true;
  }
  if (v.is_log()) {
    *type = 'L';
    out->push_back(v.as_log() ? '\x01' : '\x00');
    return true;
  }
  return false;
}

int compare_keys(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // unsigned bytes
  if (c) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string_view Order::key(uint32_t recno) const {
  if (recno < 1 || recno > slots_) return {};
  const size_t at = static_cast<size_t>(recno - 1) * width_;
  return std::string_view(bytes_.data() + at, lengths_.empty() ? width_ : lengths_[recno - 1]);
}

size_t Order::lower_bound(std::string_view k, uint32_t recno) const {
  size_t lo = 0, hi = seq_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const uint32_t r = seq_[mid];
    const int c = compare_keys(key(r), k);
    // Ties go by record number: with keys A(3), B(1), B(4), looking for B and record 2 gives index
    // 2, and B with record 0 gives 1, the first B.
    if (c < 0 || (c == 0 && r < recno)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

size_t Order::upper_bound_prefix(std::string_view k) const {
  size_t lo = 0, hi = seq_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const std::string_view stored = key(seq_[mid]);
    // Cutting the stored key makes longer keys count as equal: for AB among AB, ABC, AC the answer
    // is 2.
    if (compare_keys(stored.substr(0, std::min(stored.size(), k.size())), k) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

long Order::position(uint32_t recno) const {
  if (recno < 1 || recno > slots_) return -1;
  const size_t i = lower_bound(key(recno), recno);
  return i < seq_.size() && seq_[i] == recno ? static_cast<long>(i) : -1;
}

void Order::insert(uint32_t recno, std::string_view k) {
  // The old place is searched with the old key, so this must come before store overwrites it.
  const long at = position(recno);
  if (at >= 0) seq_.erase(seq_.begin() + at);
  store(recno, k);
  const size_t i = lower_bound(key(recno), recno);
  seq_.insert(seq_.begin() + static_cast<long>(i), recno);
  changed();
}

void Order::reserve(uint32_t n) {
  expected_ = n;
  // Before the first key the width is 0; widen then makes the room from expected_.
  if (width_) bytes_.reserve(static_cast<size_t>(n) * width_);
}

void Order::put_key(uint32_t recno, std::string_view k) { store(recno, k); }

void Order::build() {
  seq_.assign(slots_, 0);
  std::iota(seq_.begin(), seq_.end(), 1u);
  std::sort(seq_.begin(), seq_.end(), [this](uint32_t a, uint32_t b) {
    const int c = compare_keys(key(a), key(b));
    return c < 0 || (c == 0 && a < b);
  });
  changed();
}

size_t Order::memory() const { return bytes_.capacity() + 4 * (lengths_.capacity() + seq_.capacity()); }

void Order::store(uint32_t recno, std::string_view k) {
  if (k.size() > width_) widen(static_cast<uint32_t>(k.size()));
  if (recno > slots_) {
    bytes_.resize(static_cast<size_t>(recno) * width_);
    if (!lengths_.empty()) lengths_.resize(recno, 0);
    slots_ = recno;
  }
  char* p = bytes_.data() + static_cast<size_t>(recno - 1) * width_;
  if (!k.empty()) std::memcpy(p, k.data(), k.size());
  std::memset(p + k.size(), 0, width_ - k.size());
  if (k.size() != width_ && lengths_.empty()) {
    lengths_.reserve(std::max(expected_, slots_));
    // The first key of another length ends the shared-length form; the slots so far get the full
    // width as their length.
    lengths_.assign(slots_, width_);
  }
  if (!lengths_.empty()) lengths_[recno - 1] = static_cast<uint32_t>(k.size());
}

void Order::widen(uint32_t width) {
  if (lengths_.empty() && slots_ > 0) {
    lengths_.reserve(std::max(expected_, slots_));
    // Recorded before the width grows: after ABCD, storing ABCDEF makes the slots 6 wide, yet the
    // first key must still read as 4 bytes.
    lengths_.assign(slots_, width_);
  }
  std::vector<char> wider;
  wider.reserve(static_cast<size_t>(std::max(expected_, slots_)) * width);
  wider.resize(static_cast<size_t>(slots_) * width);
  for (uint32_t i = 0; i < slots_; ++i)
    if (width_) std::memcpy(wider.data() + static_cast<size_t>(i) * width, bytes_.data() + static_cast<size_t>(i) * width_, width_);
  bytes_ = std::move(wider);
  width_ = width;
}

void Order::changed() {
  // One counter for the whole process, so two orders cannot show the same stamp after a change.
  static std::atomic<uint64_t> stamps{0};
  stamp_ = ++stamps;
}

}  // namespace cvn::tables
