// Orders in memory: the records of a table sorted by a key expression, kept up
// to date as records change, searched by DbSeek.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::tables {

// A key value as bytes that sort like the values: C as is, N, D and L in an
// order-preserving binary form. False for a value that cannot be a key.
bool encode_key(const Value& v, char* type, std::string* out);

// Keys compare byte by byte, a key that is a prefix of another first.
int compare_keys(std::string_view a, std::string_view b);

struct Order {
  std::string name;      // the index name given at creation
  std::string tag;       // upper case; the name when no tag was given
  std::string key_text;  // IndexKey()
  Value block;           // evaluates the key on the current record
  bool unique = false;
  char key_type = 0;     // C N D L

  // Record numbers in key order (ties by record number).
  const std::vector<uint32_t>& seq() const { return seq_; }
  // Changes whenever seq() does; never the same for two different states of any orders.
  uint64_t stamp() const { return stamp_; }
  // The key stored for a record.
  std::string_view key(uint32_t recno) const;

  // Index in seq of a record, -1 when it is not in the order.
  long position(uint32_t recno) const;
  // First index whose (key, recno) is not below (key, recno).
  size_t lower_bound(std::string_view key, uint32_t recno) const;
  // First index whose key, cut to key.size() bytes, is above key.
  size_t upper_bound_prefix(std::string_view key) const;
  // Gives a record its key and its place in the sequence.
  void insert(uint32_t recno, std::string_view key);
  // Building: the keys of records 1..n one by one, then build() sorts them all.
  void reserve(uint32_t n);
  void put_key(uint32_t recno, std::string_view key);
  void build();

  // Bytes the keys and the sequence take.
  size_t memory() const;

 private:
  // Keys flat, `width_` bytes per record; their lengths only once keys differ in length.
  uint32_t width_ = 0;
  uint32_t slots_ = 0;     // records that have a place for a key
  uint32_t expected_ = 0;  // records announced by reserve()
  std::vector<char> bytes_;
  std::vector<uint32_t> lengths_;
  std::vector<uint32_t> seq_;
  uint64_t stamp_ = 0;

  void store(uint32_t recno, std::string_view key);
  void widen(uint32_t width);
  void changed();
};

}  // namespace cvn::tables
