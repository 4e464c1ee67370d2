// Orders in memory: the records of a table sorted by a key expression, kept up
// to date as records change, searched by DbSeek.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::tables {

// A key value as bytes that sort like the values: C as is, N, D and L in an
// order-preserving binary form. False for a value that cannot be a key.
bool encode_key(const Value& v, char* type, std::string* out);

struct Order {
  std::string name;      // the index name given at creation
  std::string tag;       // upper case; the name when no tag was given
  std::string key_text;  // IndexKey()
  Value block;           // evaluates the key on the current record
  bool unique = false;
  char key_type = 0;     // C N D L

  std::vector<std::string> keys;  // by record number - 1
  std::vector<uint32_t> seq;      // record numbers in key order (ties by record number)

  // Index in seq of a record, -1 when it is not in the order.
  long position(uint32_t recno) const;
  // First index whose (key, recno) is not below (key, recno).
  size_t lower_bound(const std::string& key, uint32_t recno) const;
  // First index whose key, cut to key.size() bytes, is above key.
  size_t upper_bound_prefix(const std::string& key) const;
  void insert(uint32_t recno, std::string key);
  void remove(uint32_t recno);
  void build(std::vector<std::string> all_keys);  // keys of records 1..n
};

}  // namespace cvn::tables
