// Orders in memory.
#include "platform/tables/orders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace cvn::tables {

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

namespace {
// Byte order: std::string compares as char, which may be signed.
int cmp(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
}  // namespace

size_t Order::lower_bound(const std::string& key, uint32_t recno) const {
  size_t lo = 0, hi = seq.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    uint32_t r = seq[mid];
    int c = cmp(keys[r - 1], key);
    if (c < 0 || (c == 0 && r < recno)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

size_t Order::upper_bound_prefix(const std::string& key) const {
  size_t lo = 0, hi = seq.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const std::string& k = keys[seq[mid] - 1];
    std::string cut = k.substr(0, std::min(k.size(), key.size()));
    if (cmp(cut, key) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

long Order::position(uint32_t recno) const {
  if (recno < 1 || recno > keys.size()) return -1;
  size_t i = lower_bound(keys[recno - 1], recno);
  return i < seq.size() && seq[i] == recno ? static_cast<long>(i) : -1;
}

void Order::insert(uint32_t recno, std::string key) {
  if (recno > keys.size()) keys.resize(recno);
  if (position(recno) >= 0) remove(recno);
  keys[recno - 1] = std::move(key);
  size_t i = lower_bound(keys[recno - 1], recno);
  seq.insert(seq.begin() + static_cast<long>(i), recno);
}

void Order::remove(uint32_t recno) {
  long i = position(recno);
  if (i >= 0) seq.erase(seq.begin() + i);
}

void Order::build(std::vector<std::string> all_keys) {
  keys = std::move(all_keys);
  seq.resize(keys.size());
  std::iota(seq.begin(), seq.end(), 1u);
  std::stable_sort(seq.begin(), seq.end(), [&](uint32_t a, uint32_t b) { return cmp(keys[a - 1], keys[b - 1]) < 0; });
}

}  // namespace cvn::tables
