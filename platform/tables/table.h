// The storage behind a work area: a table of fixed-width records with memos and
// locks. DBF files and the text formats implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/tables/fields.h"
#include "platform/tables/locks.h"

namespace cvn::tables {

class Table {
 public:
  virtual ~Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::vector<FieldDef>& fields() const { return fields_; }
  int record_size() const { return record_size_; }
  const std::string& path() const { return path_; }
  bool shared() const { return shared_; }
  bool read_only() const { return read_only_; }

  virtual uint32_t count() const = 0;
  // Shared tables: learn records other processes appended.
  virtual Status refresh() = 0;
  virtual Status read(uint32_t recno, char* rec) = 0;  // 1 <= recno <= count()
  virtual Status write(uint32_t recno, const char* rec) = 0;
  // Appends rec as the new last record; answers its number. A shared table
  // locks the new record for this holder.
  virtual Status append(const char* rec, uint32_t* recno) = 0;
  virtual Status read_memo(const FieldDef& f, const char* rec, std::string* text) = 0;
  // Stores the text and sets the field's block number in rec.
  virtual Status write_memo(const FieldDef& f, char* rec, const std::string& text) = 0;
  virtual Status commit(bool sync) = 0;  // everything buffered to the file
  virtual Status close() = 0;            // commit, release the locks, close; idempotent
  // The files this table consists of (the table, its memo file).
  virtual std::vector<std::string> files() const { return {path_}; }
  // Forgets records kept from earlier reads, so the next read goes to the file.
  virtual void drop_reads() {}

  // Record and file locks; an exclusive table needs none. A lock forgets the
  // records read before it, so what is read under the lock is current.
  bool lock_record(uint32_t recno) {
    if (!shared_) return true;
    drop_reads();
    return locks_.lock_record(recno);
  }
  void unlock_record(uint32_t recno) { locks_.unlock_record(recno); }
  bool lock_file() {
    if (!shared_) return true;
    drop_reads();
    return locks_.lock_file();
  }
  void unlock_all() { locks_.unlock_all(); }
  bool record_locked(uint32_t recno) const { return !shared_ || locks_.file_locked() || locks_.has_record(recno); }

 protected:
  Table() = default;
  std::vector<FieldDef> fields_;
  int record_size_ = 1;
  std::string path_;
  bool shared_ = false;
  bool read_only_ = false;
  LockSet locks_;
};

// How a file is opened.
struct OpenMode {
  bool shared = false;
  bool read_only = false;
};

}  // namespace cvn::tables
