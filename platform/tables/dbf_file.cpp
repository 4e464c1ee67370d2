// DBF tables: header parsing and validation, creation, and the table that
// reads and writes records with a read cache and buffered appends.
#include "platform/tables/dbf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/runtime/environment.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/paths.h"
#include "platform/tables/faults.h"
#include "platform/tables/file_io.h"
#include "platform/tables/locks.h"

namespace cvn::tables {

namespace {

void put_today(unsigned char* p3) {
  int y, m, d;
  Date today = now().date;
  today.to_ymd(y, m, d);
  if (today.empty()) y = 1900, m = 1, d = 1;
  p3[0] = static_cast<unsigned char>(std::clamp(y - 1900, 0, 255));
  p3[1] = static_cast<unsigned char>(m);
  p3[2] = static_cast<unsigned char>(d);
}

std::string hex(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[v >> 4 & 15] + digits[v & 15];
}

}  // namespace

Status parse_dbf_header(const unsigned char* data, size_t avail, uint64_t file_size, const std::string& name,
                        DbfLayout* out) {
  if (file_size < 32 || avail < 32) return table_error(err::dbf_header_truncated, name);
  DbfLayout l;
  l.version = data[0];
  bool big_endian_memo = l.version == 0x30 || l.version == 0x31 || l.version == 0x32 || l.version == 0xF5 || l.version == 0xFB;
  if (!big_endian_memo && (l.version & 0x07) != 0x03) return table_error({err::dbf_not_a_table, hex(l.version)}, name);
  l.memo = big_endian_memo ? MemoFlavour::fpt : (l.version & 0x08) ? MemoFlavour::dbt4 : MemoFlavour::dbt3;
  l.count = le32(data + 4);
  l.header_len = le16(data + 8);
  l.record_len = le16(data + 10);
  if (l.header_len < 33) return table_error({err::dbf_header_length_impossible, l.header_len}, name);
  if (l.header_len > file_size) return table_error(err::dbf_header_beyond_end, name);
  if (l.record_len < 2) return table_error({err::dbf_record_length_impossible, l.record_len}, name);
  size_t pos = 32;
  bool terminated = false;
  // Whether a character field's decimal byte is the high byte of its length:
  // decided below by which reading makes the fields fill the record.
  std::vector<int> high_bytes;
  while (pos < l.header_len) {
    if (pos >= avail) return table_error(err::dbf_descriptors_truncated, name);
    // Some writers end the list with a line feed.
    if (data[pos] == 0x0D || data[pos] == 0x0A) { terminated = true; break; }
    if (pos + 32 > l.header_len || pos + 32 > avail) return table_error(err::dbf_descriptor_truncated, name);
    const unsigned char* d = data + pos;
    FieldDef f;
    size_t n = 0;
    while (n < 11 && d[n]) ++n;
    if (n == 0 || n > 10) return table_error({err::dbf_field_no_name, l.fields.size() + 1}, name);
    // Bytes from 0x80 on are letters of the table's code page, kept as they are
    // (like the text of its fields); only ASCII letters are folded.
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = d[i];
      if (c <= 0x20 || c == 0x7F) return table_error({err::dbf_field_bad_name, l.fields.size() + 1}, name);
      f.name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    char t = static_cast<char>(d[11]);
    if (t >= 'a' && t <= 'z') t = static_cast<char>(t - 32);
    f.len = d[16];
    f.dec = d[17];
    std::string which = "field " + f.name;
    switch (t) {
      case 'C':
        high_bytes.push_back(f.dec);
        if (f.len < 1 && f.dec == 0) return table_error({err::dbf_field_length_zero, which}, name);
        f.dec = 0;
        break;
      case 'N':
      case 'F':
        t = 'N';
        if (f.len < 1 || f.dec > f.len) return table_error({err::dbf_numeric_size, which}, name);
        break;
      case 'D':
        if (f.len != 8) return table_error({err::dbf_date_length, which, f.len}, name);
        f.dec = 0;
        break;
      case 'L':
        if (f.len != 1) return table_error({err::dbf_logical_length, which, f.len}, name);
        f.dec = 0;
        break;
      case 'M':
        if (f.len != 10 && f.len != 4) return table_error({err::dbf_memo_length, which, f.len}, name);
        f.binary_memo = f.len == 4;
        f.len = 10;
        f.dec = 0;
        l.has_memo = true;
        break;
      default: {
        return table_error({err::dbf_field_type_unsupported, std::string(1, t >= 0x20 && t < 0x7F ? t : '?'), which},
                           name);
      }
    }
    f.type = t;
    l.fields.push_back(std::move(f));
    pos += 32;
  }
  if (!terminated) return table_error(err::dbf_no_end_mark, name);
  if (l.fields.empty()) return table_error(err::dbf_no_fields, name);
  int size = layout_fields(l.fields, false);
  if (static_cast<uint32_t>(size) != l.record_len && std::any_of(high_bytes.begin(), high_bytes.end(), [](int b) { return b > 0; })) {
    // Character fields longer than 255 keep the high byte of their length in
    // the decimal byte; take that reading only when it fills the record exactly.
    std::vector<FieldDef> wide = l.fields;
    size_t k = 0;
    for (FieldDef& f : wide)
      if (f.type == 'C') f.len += 256 * high_bytes[k++];
    int wide_size = layout_fields(wide, false);
    if (static_cast<uint32_t>(wide_size) == l.record_len) {
      l.fields = std::move(wide);
      size = wide_size;
    }
  }
  for (const FieldDef& f : l.fields)
    if (f.type == 'C' && f.len < 1) return table_error({err::dbf_field_length_zero, "field " + f.name}, name);
  if (static_cast<uint32_t>(size) > l.record_len) return table_error(err::dbf_fields_exceed_record, name);
  if (uint64_t{l.header_len} + uint64_t{l.count} * l.record_len > file_size)
    return table_error({err::dbf_count_beyond_end, l.count}, name);
  *out = std::move(l);
  return {};
}

std::string memo_path_for(const std::string& table_path, MemoFlavour flavour, bool for_create) {
  size_t slash = table_path.rfind('/');
  size_t dot = table_path.rfind('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? table_path.substr(0, dot)
                                                                                                : table_path;
  std::string tail = table_path.substr(stem.size());
  bool upper_ext = tail.size() > 1 && std::all_of(tail.begin() + 1, tail.end(), [](char c) { return !(c >= 'a' && c <= 'z'); }) &&
                   std::any_of(tail.begin() + 1, tail.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string ext = flavour == MemoFlavour::fpt ? "fpt" : "dbt";
  if (upper_ext) ext = flavour == MemoFlavour::fpt ? "FPT" : "DBT";
  std::string name = stem + "." + ext;
  if (for_create) return name;
  std::string found = resolve_path(name, "", false);
  return found.empty() ? name : found;
}

Status create_dbf(const std::string& path, std::vector<FieldDef> fields) {
  for (FieldDef& f : fields) f.binary_memo = false;  // memos go to a version-3 .dbt
  int rec = layout_fields(fields, false);
  bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
  size_t header_len = 32 + 32 * fields.size() + 1;
  std::vector<unsigned char> h(header_len + 1, 0);
  h[0] = memo ? 0x83 : 0x03;
  put_today(h.data() + 1);
  put_le32(h.data() + 4, 0);
  put_le16(h.data() + 8, static_cast<uint32_t>(header_len));
  put_le16(h.data() + 10, static_cast<uint32_t>(rec));
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = h.data() + 32 + 32 * i;
    const FieldDef& f = fields[i];
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = static_cast<unsigned char>(f.type);
    d[16] = static_cast<unsigned char>(f.len & 0xFF);
    // A character field longer than 255 keeps its length's high byte in the decimal byte.
    d[17] = static_cast<unsigned char>(f.type == 'C' ? f.len >> 8 & 0xFF : f.dec);
  }
  h[header_len - 1] = 0x0D;
  h[header_len] = 0x1A;
  if (memo) {
    if (Status s = MemoFile::create(memo_path_for(path, MemoFlavour::dbt3, true))) return s;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(err::table_cannot_create, errno, path);
  bool ok = write_all(fd, h.data(), h.size(), 0);
  int err = errno;
  ::close(fd);
  if (!ok) return os_error(err::table_cannot_write, err, path);
  return {};
}

namespace {

class DbfTable final : public Table {
 public:
  ~DbfTable() override { close(); }

  Status open(const std::string& path, OpenMode mode);

  uint32_t count() const override { return count_; }
  Status refresh() override;
  Status read(uint32_t recno, char* rec) override;
  Status write(uint32_t recno, const char* rec) override;
  Status append(const char* rec, uint32_t* recno) override;
  Status read_memo(const FieldDef& f, const char* rec, std::string* text) override;
  Status write_memo(const FieldDef& f, char* rec, const std::string& text) override;
  Status commit(bool sync) override;
  Status close() override;
  void drop_reads() override;
  std::vector<std::string> files() const override {
    if (!layout_.has_memo) return {path_};
    return {path_, memo_path_for(path_, layout_.memo, false)};
  }

 private:
  struct Run {
    uint32_t first = 0, n = 0;
    std::vector<char> bytes;
    bool holds(uint32_t recno) const { return recno >= first && recno - first < n; }
  };

  off_t offset_of(uint32_t recno) const {
    return static_cast<off_t>(layout_.header_len) + static_cast<off_t>(recno - 1) * layout_.record_len;
  }
  Status fill(Run& run, uint32_t first, uint32_t n);
  Status put_records(uint32_t n, std::vector<char>& records);
  Status flush_appends();
  Status write_header();
  Status read_only_error() const {
    return table_error(err::table_open_read_only, path_);
  }

  int fd_ = -1;
  DbfLayout layout_;
  uint32_t disk_count_ = 0;  // records in the file
  uint32_t count_ = 0;       // and those still in the append buffer
  std::vector<char> appends_;
  // Records read earlier: a window read ahead while access is sequential and,
  // in an exclusive table, the pages of recent random reads. A shared table
  // reads ahead less: what it holds may be older than the file.
  static constexpr size_t kPage = 4096, kPages = 8, kAheadMin = kPage, kAheadMax = 256u << 10,
                          kSharedAheadMax = 64u << 10;
  Run ahead_;
  std::array<Run, kPages> pages_;
  size_t next_page_ = 0;
  size_t ahead_bytes_ = kAheadMin;
  uint32_t last_read_ = 0;
  bool header_dirty_ = false;
  std::unique_ptr<MemoFile> memo_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool noted_ = false;
};

Status DbfTable::open(const std::string& path, OpenMode mode) {
  path_ = path;
  shared_ = mode.shared;
  read_only_ = mode.read_only;
  bool writable_fd = !(mode.read_only && mode.shared);
  fd_ = ::open(path.c_str(), (writable_fd ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0 && writable_fd && mode.read_only && (errno == EACCES || errno == EROFS)) {
    writable_fd = false;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return os_error(err::table_cannot_open, errno, path);
  locks_.attach(fd_, writable_fd);
  bool exclusive = !mode.shared;
  if (!lock_bytes(fd_, lock_region::open, 1, exclusive && writable_fd, false)) {
    return table_error(exclusive ? err::table_in_use : err::table_exclusive_elsewhere, path, 32);
  }
  // Another process appends under the header lock: read the header and the
  // size it must fit as one consistent picture.
  if (mode.shared) lock_bytes(fd_, lock_region::header, 1, false, true);
  struct HeaderUnlock {
    int fd;
    bool on;
    ~HeaderUnlock() { if (on) unlock_bytes(fd, lock_region::header, 1); }
  } header_unlock{fd_, mode.shared};
  struct stat st {};
  if (fstat(fd_, &st) != 0) return os_error(err::table_cannot_read, errno, path);
  if (!S_ISREG(st.st_mode)) return table_error(err::not_a_regular_file, path);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  unsigned char head[32] = {};
  size_t first = static_cast<size_t>(std::min<uint64_t>(size, 32));
  if (first < 32 || !read_all(fd_, head, 32, 0)) return table_error(err::dbf_header_truncated, path);
  uint32_t header_len = le16(head + 8);
  size_t want = static_cast<size_t>(std::min<uint64_t>(size, std::max<uint32_t>(header_len, 32)));
  std::vector<unsigned char> header(want);
  if (!read_all(fd_, header.data(), want, 0)) return os_error(err::table_cannot_read, errno, path);
  if (Status s = parse_dbf_header(header.data(), header.size(), size, path, &layout_)) return s;
  fields_ = layout_.fields;
  record_size_ = static_cast<int>(layout_.record_len);
  disk_count_ = count_ = layout_.count;
  if (layout_.has_memo) {
    std::string mp = memo_path_for(path, layout_.memo, false);
    if (Status s = MemoFile::open(mp, layout_.memo, mode.read_only, &memo_)) return s;
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  note_open(dev_, ino_);
  noted_ = true;
  return {};
}

Status DbfTable::refresh() {
  if (!shared_ || fd_ < 0) return {};
  flush_appends();
  drop_reads();
  unsigned char c[4];
  struct stat st {};
  if (!read_all(fd_, c, 4, 4) || fstat(fd_, &st) != 0) return os_error(err::table_cannot_read, errno, path_);
  uint32_t n = le32(c);
  uint64_t fits = static_cast<uint64_t>(st.st_size) > layout_.header_len
                      ? (static_cast<uint64_t>(st.st_size) - layout_.header_len) / layout_.record_len
                      : 0;
  if (n > fits) n = static_cast<uint32_t>(fits);  // a count beyond the file: take what is there
  if (n > disk_count_) disk_count_ = count_ = n;
  return {};
}

void DbfTable::drop_reads() {
  ahead_.n = 0;
  for (Run& p : pages_) p.n = 0;
  ahead_bytes_ = kAheadMin;
}

Status DbfTable::fill(Run& run, uint32_t first, uint32_t n) {
  run.n = 0;
  run.bytes.resize(static_cast<size_t>(n) * layout_.record_len);
  if (!read_all(fd_, run.bytes.data(), run.bytes.size(), offset_of(first)))
    return os_error(err::table_cannot_read, errno, path_);
  run.first = first;
  run.n = n;
  return {};
}

Status DbfTable::read(uint32_t recno, char* rec) {
  if (recno < 1 || recno > count_) return table_error({err::no_such_record, recno}, path_);
  const size_t rl = layout_.record_len;
  if (recno > disk_count_) {
    std::memcpy(rec, appends_.data() + (recno - disk_count_ - 1) * rl, rl);
    return {};
  }
  const bool forward = recno == last_read_ + 1, backward = recno + 1 == last_read_;
  last_read_ = recno;
  // A shared table serves only a sequential walk from what it read before:
  // any other read sees the file as it is now.
  const Run* hit = nullptr;
  if (ahead_.holds(recno) && (!shared_ || forward)) hit = &ahead_;
  for (size_t i = 0; !hit && !shared_ && i < kPages; ++i)
    if (pages_[i].holds(recno)) hit = &pages_[i];
  if (!hit && (forward || backward)) {
    // Sequential: read ahead in the walk's direction, more each time it goes on.
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, ahead_bytes_ / rl));
    ahead_bytes_ = std::min(ahead_bytes_ * 2, shared_ ? kSharedAheadMax : kAheadMax);
    const uint32_t first = forward ? recno : (recno > per ? recno - per + 1 : 1);
    const uint32_t n = forward ? std::min(per, disk_count_ - recno + 1) : recno - first + 1;
    if (Status s = fill(ahead_, first, n)) return s;
    hit = &ahead_;
  } else if (!hit) {
    ahead_bytes_ = kAheadMin;
    if (shared_) {
      drop_reads();
      if (!read_all(fd_, rec, rl, offset_of(recno))) return os_error(err::table_cannot_read, errno, path_);
      return {};
    }
    // At random: the records of the page that holds this one.
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kPage / rl));
    const uint32_t first = (recno - 1) / per * per + 1;
    Run& page = pages_[next_page_];
    next_page_ = (next_page_ + 1) % kPages;
    if (Status s = fill(page, first, std::min(per, disk_count_ - first + 1))) return s;
    hit = &page;
  }
  std::memcpy(rec, hit->bytes.data() + static_cast<size_t>(recno - hit->first) * rl, rl);
  return {};
}

Status DbfTable::write(uint32_t recno, const char* rec) {
  if (read_only_) return read_only_error();
  if (recno < 1 || recno > count_) return table_error({err::no_such_record, recno}, path_);
  size_t rl = layout_.record_len;
  header_dirty_ = true;
  if (recno > disk_count_) {
    std::memcpy(appends_.data() + (recno - disk_count_ - 1) * rl, rec, rl);
    return {};
  }
  if (!write_all(fd_, rec, rl, offset_of(recno))) return os_error(err::table_cannot_write, errno, path_);
  auto keep = [&](Run& run) {
    if (run.holds(recno)) std::memcpy(run.bytes.data() + static_cast<size_t>(recno - run.first) * rl, rec, rl);
  };
  keep(ahead_);
  for (Run& p : pages_) keep(p);
  return {};
}

Status DbfTable::append(const char* rec, uint32_t* recno) {
  if (read_only_) return read_only_error();
  size_t rl = layout_.record_len;
  if (!shared_) {
    if (count_ == 0xFFFFFFFFu) return table_error(err::dbf_table_full, path_);
    if (appends_.size() >= (1u << 20)) {
      if (Status s = flush_appends()) return s;
    }
    appends_.insert(appends_.end(), rec, rec + rl);
    *recno = ++count_;
    header_dirty_ = true;
    return {};
  }
  // Shared: the count in the header is the truth; hold the header lock while
  // the record, the end mark and the new count go to the file.
  lock_bytes(fd_, lock_region::header, 1, true, true);
  struct Unlock {
    int fd;
    ~Unlock() { unlock_bytes(fd, lock_region::header, 1); }
  } unlock{fd_};
  unsigned char c[4];
  struct stat st {};
  if (!read_all(fd_, c, 4, 4) || fstat(fd_, &st) != 0) return os_error(err::table_cannot_read, errno, path_);
  uint32_t n = le32(c);
  uint64_t fits = static_cast<uint64_t>(st.st_size) > layout_.header_len
                      ? (static_cast<uint64_t>(st.st_size) - layout_.header_len) / rl
                      : 0;
  if (n > fits) return table_error(err::dbf_appended_beyond_end, path_);
  std::vector<char> one(rec, rec + rl);
  if (Status s = put_records(n, one)) return s;
  disk_count_ = count_ = n + 1;
  *recno = n + 1;
  locks_.lock_record(n + 1);
  return {};
}

// Writes k records after record n, and their count. Every reader, those that
// count by the header and those that read up to the end mark, sees n records
// until the count is written: the record bytes go first, all but the first
// byte of record n + 1, which keeps the old end mark; the new end mark follows
// them; then the count; then that first byte. A failed write puts the end mark
// back right after record n and cuts the file there.
Status DbfTable::put_records(uint32_t n, std::vector<char>& records) {
  const uint32_t k = static_cast<uint32_t>(records.size() / layout_.record_len);
  const off_t at = offset_of(n + 1);
  auto undo = [&](ErrorText what) {
    Status s = os_error(what, errno, path_);
    const char mark = 0x1A;
    if (write_all(fd_, &mark, 1, at)) ftruncate(fd_, at + 1);
    return s;
  };
  char mark = 0;
  if (!read_all(fd_, &mark, 1, at) || mark != 0x1A) {
    mark = 0x1A;
    if (!write_all(fd_, &mark, 1, at)) return undo(err::table_cannot_append);
  }
  records.push_back(0x1A);
  const bool written = write_all(fd_, records.data() + 1, records.size() - 1, at + 1);
  records.pop_back();
  if (!written) return undo(err::table_cannot_append);
  // The file as a kill at this moment leaves it.
  if (take_fault(Fault::count, fault_name(path_))) return table_error(err::count_injected, path_);
  unsigned char h[7];
  put_today(h);
  put_le32(h + 3, n + k);
  if (!write_all(fd_, h, 7, 1)) return undo(err::table_header_cannot_write);
  if (!write_all(fd_, records.data(), 1, at)) {
    Status s = os_error(err::table_cannot_append, errno, path_);
    put_le32(h + 3, n);
    write_all(fd_, h, 7, 1);
    return s;
  }
  return {};
}

Status DbfTable::flush_appends() {
  if (appends_.empty()) return {};
  // On failure the records stay buffered and the file as it was: a later commit may still write them.
  if (Status s = put_records(disk_count_, appends_)) return s;
  appends_.clear();
  disk_count_ = count_;
  return {};
}

Status DbfTable::write_header() {
  unsigned char h[7];
  put_today(h);
  put_le32(h + 3, disk_count_);
  if (shared_) {
    // Another process may have appended: never lower the count it wrote.
    lock_bytes(fd_, lock_region::header, 1, true, true);
    unsigned char c[4];
    if (read_all(fd_, c, 4, 4) && le32(c) > disk_count_) put_le32(h + 3, le32(c));
  }
  bool ok = write_all(fd_, h, 7, 1);
  if (shared_) unlock_bytes(fd_, lock_region::header, 1);
  if (!ok) return os_error(err::table_header_cannot_write, errno, path_);
  header_dirty_ = false;
  return {};
}

Status DbfTable::read_memo(const FieldDef& f, const char* rec, std::string* text) {
  text->clear();
  uint32_t b = memo_block(f, rec);
  if (b == 0 || !memo_) return {};
  return memo_->read(b, text);
}

Status DbfTable::write_memo(const FieldDef& f, char* rec, const std::string& text) {
  if (read_only_) return read_only_error();
  if (!memo_) {
    return table_error(err::table_no_memo_file, path_);
  }
  uint32_t block = 0;
  if (Status s = memo_->write(memo_block(f, rec), text, shared_, &block)) return s;
  set_memo_block(f, rec, block);
  return {};
}

Status DbfTable::commit(bool sync) {
  if (fd_ < 0 || read_only_) return {};
  Status first = flush_appends();
  if (header_dirty_ && !first) first = write_header();
  if (sync && !first) {
    if (fdatasync(fd_) != 0) first = os_error(err::table_cannot_commit, errno, path_);
    if (memo_ && !first) first = memo_->sync();
  }
  return first;
}

Status DbfTable::close() {
  if (fd_ < 0) return {};
  Status s = commit(false);
  locks_.unlock_all();
  ::close(fd_);
  fd_ = -1;
  if (memo_) memo_->close();
  memo_.reset();
  if (noted_) note_closed(dev_, ino_);
  noted_ = false;
  return s;
}

}  // namespace

Status open_dbf(const std::string& path, OpenMode mode, std::unique_ptr<Table>* out) {
  auto t = std::make_unique<DbfTable>();
  if (Status s = t->open(path, mode)) return s;
  *out = std::move(t);
  return {};
}

}  // namespace cvn::tables
