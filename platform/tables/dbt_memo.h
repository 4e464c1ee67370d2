// Memo files: the version-3 .dbt we write, and for reading foreign tables the
// version-4 .dbt (block header with length) and the .fpt flavour.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/tables/fields.h"

namespace cvn::tables {

enum class MemoFlavour { dbt3, dbt4, fpt };

class MemoFile {
 public:
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Opens an existing memo file; a .dbt's own header decides between III and IV.
  static Status open(const std::string& path, MemoFlavour hint, bool read_only, std::unique_ptr<MemoFile>* out);
  // Creates an empty version-3 memo file (truncating one that exists).
  static Status create(const std::string& path);

  // The text of the memo at `block`; 0 is the empty memo. A block beyond the
  // file or a length that runs past it is a corruption error.
  Status read(uint32_t block, std::string* text);
  // Stores text and answers its block (0 for the empty text). Overwrites the
  // old memo in place when the new text fits its blocks, else appends.
  Status write(uint32_t old_block, const std::string& text, bool shared, uint32_t* block);
  Status sync();
  void close();
  const std::string& path() const { return path_; }

 private:
  MemoFile() = default;
  Status file_size(uint64_t* size);
  Status allocated_blocks(uint32_t block, uint64_t* blocks);  // blocks an existing memo occupies
  int fd_ = -1;
  std::string path_;
  MemoFlavour flavour_ = MemoFlavour::dbt3;
  uint32_t block_size_ = 512;
  bool read_only_ = false;
};

}  // namespace cvn::tables
