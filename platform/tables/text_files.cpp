// SDF and delimited text: parsing into fixed-width records and formatting them
// back; the in-memory table over such a file.
#include "platform/tables/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/runtime/errors.h"
#include "platform/runtime/format.h"
#include "platform/tables/file_io.h"
#include "platform/tables/locks.h"

namespace cvn::tables {

// Turns lines of text into fixed-width records and back, and presents a text file as a table over
// such records. The layout step comes first, since parsing, formatting and the table all rely on
// the offsets and sizes it sets, and skip fields of size 0. Opening parses the whole file into
// memory; a commit either appends lines to a file that was empty at open or replaces the file with
// a freshly written one. Structures remembered by path are shared by the whole process behind a
// mutex.
std::vector<FieldDef> text_layout(std::vector<FieldDef> fields, const std::string& letters, int* record_size) {
  int offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldDef& f = fields[i];
    char letter = i < letters.size() ? letters[i] : f.type;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    // The letter only decides whether the field has a column; its type stays as it was. With
    // letters "cx", the first field gets a column and the second gets size 0, while fields past
    // the letters go by their own type. The test for '\0' is needed because strchr also finds the
    // terminator of "CDLN".
    bool column = f.type != 'M' && std::strchr("CDLN", letter) != nullptr && letter != '\0';
    f.binary_memo = false;
    // Offsets start at 1, so byte 0 belongs to no field. Columns of 10 and 5 bytes land at 1 and
    // 11 and give a record size of 16.
    f.offset = offset;
    f.size = column ? f.len : 0;
    offset += f.size;
  }
  *record_size = offset;
  return fields;
}

namespace {

constexpr size_t kMaxTextRecords = size_t{1} << 30;  // bytes of records a text file may expand to

bool is_true(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// Stores one field's text into the record as a DBF holds it.
void store(const FieldDef& f, std::string_view text, char* rec) {
  char* p = rec + f.offset;
  size_t w = static_cast<size_t>(f.size);
  switch (f.type) {
    case 'C': {
      // Text longer than the field is cut, and shorter text is padded with blanks to the full
      // width.
      size_t n = std::min(text.size(), w);
      if (n) std::memcpy(p, text.data(), n);  // an empty field's text may have no data at all
      std::memset(p + n, ' ', w - n);
      break;
    }
    case 'N': {
      size_t b = 0, e = text.size();
      while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
      while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
      // Text of blanks or tabs alone stores nothing, so the field keeps what blank_record put
      // there.
      if (b == e) break;
      store_number_text(f, text.substr(b, e - b), rec);
      break;
    }
    case 'D': {
      size_t b = 0;
      while (b < text.size() && text[b] == ' ') ++b;
      Date d = parse_date_digits(text.substr(b));
      date_digits(d, p);
      break;
    }
    case 'L': {
      // The first character that is not a blank decides alone; empty text gives 'F'.
      size_t b = 0;
      while (b < text.size() && text[b] == ' ') ++b;
      *p = b < text.size() && is_true(text[b]) ? 'T' : 'F';
      break;
    }
    default:
      break;
  }
}

// The next field of a delimited line from `pos`.
std::string_view next_token(std::string_view line, size_t& pos, const TextOptions& opt, std::string& scratch) {
  // A blank separator is special: a run of blanks and tabs counts as one break, so "a   b" gives
  // two fields. With a comma each separator counts, so "a,,b" gives three, the middle one empty.
  bool blank_sep = opt.separator == " ";
  char sep = opt.separator.empty() ? ',' : opt.separator[0];
  if (blank_sep)
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size()) return {};
  std::string_view out;
  // A negative delimiter means none is in use. The cast to unsigned lets bytes above 127 match,
  // since a plain char may be negative there.
  if (opt.delimiter >= 0 && static_cast<unsigned char>(line[pos]) == opt.delimiter) {
    char d = static_cast<char>(opt.delimiter);
    scratch.clear();
    ++pos;
    while (pos < line.size()) {
      if (line[pos] == d) {
        // A doubled delimiter stands for one in the data: "a""b",5 yields a"b, and pos ends on the
        // 5. Without a closing delimiter the token takes the rest of the line, separators
        // included.
        if (pos + 1 < line.size() && line[pos + 1] == d) {
          scratch += d;
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      scratch += line[pos++];
    }
    // This view points into scratch and holds only until the next call that uses the same scratch,
    // so the caller must store the field before asking for another.
    out = scratch;
    // Anything between the closing delimiter and the separator is dropped.
    while (pos < line.size() && line[pos] != sep && !(blank_sep && line[pos] == '\t')) ++pos;
  } else {
    size_t b = pos;
    while (pos < line.size() && line[pos] != sep && !(blank_sep && line[pos] == '\t')) ++pos;
    out = line.substr(b, pos - b);
  }
  if (pos < line.size()) ++pos;  // the separator
  return out;
}

}  // namespace

bool parse_text(const std::string& text, const std::vector<FieldDef>& fields, int record_size, const TextOptions& opt,
                std::vector<char>* records, uint32_t* count, size_t max_bytes) {
  records->clear();
  *count = 0;
  std::string scratch;
  size_t pos = 0;
  const size_t rs = static_cast<size_t>(record_size);
  // CR, LF and CR LF each end a line, and an empty line still makes a record. A last line needs no
  // line end: "A\r\nB" and "A\r\nB\r\n" both give two records.
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line(text.data() + pos, end - pos);
    size_t next = end;
    if (next < text.size() && text[next] == '\r') {
      ++next;
      if (next < text.size() && text[next] == '\n') ++next;
    } else if (next < text.size()) {
      ++next;
    }
    // The end mark counts only as the first character of a line; anywhere else it is data.
    // Everything after it is ignored.
    if (!line.empty() && line[0] == 0x1A) break;
    if (*count == 0xFFFFFFFFu) break;
    size_t at = records->size();
    // Short lines of a wide structure grow far beyond the text: keep a bound.
    if (at + rs > max_bytes) return false;
    records->resize(at + rs);
    char* rec = records->data() + at;
    blank_record(rec, record_size);
    for (const FieldDef& f : fields)
      if (f.type == 'L' && f.size) rec[f.offset] = 'F';
    if (!opt.delimited) {
      size_t col = 0;
      for (const FieldDef& f : fields) {
        if (f.size == 0) continue;
        // The guard matters because substr throws when its start lies past the end. With widths 2,
        // 4 and 3, the line "AB12" gives "AB", "12" and an empty piece.
        std::string_view piece = col < line.size() ? line.substr(col, static_cast<size_t>(f.size)) : std::string_view();
        col += static_cast<size_t>(f.size);
        store(f, piece, rec);  // a short line leaves the rest blank
      }
    } else {
      size_t p = 0;
      for (const FieldDef& f : fields) {
        if (f.size == 0) continue;
        // Once the line is used up, the remaining fields get empty tokens; tokens beyond the last
        // field are ignored.
        std::string_view tok = next_token(line, p, opt, scratch);
        store(f, tok, rec);
      }
    }
    ++*count;
    pos = next;
  }
  return true;
}

namespace {

constexpr uint64_t kEightBlanks = 0x2020202020202020ull;

// The length of p[0, n) without its trailing blanks, eight bytes at a time.
size_t without_trailing_blanks(const char* p, size_t n) {
  // For "AB" followed by 18 blanks, n goes 20, 12, 4 by whole words and then 2 by single bytes.
  // memcpy makes the read valid at any alignment, and byte order does not matter because all eight
  // bytes are equal.
  for (uint64_t w; n >= 8; n -= 8) {
    std::memcpy(&w, p + n - 8, 8);
    if (w != kEightBlanks) break;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// The number of leading blanks of p[0, n), eight bytes at a time.
size_t leading_blanks(const char* p, size_t n) {
  size_t b = 0;
  for (uint64_t w; b + 8 <= n; b += 8) {
    std::memcpy(&w, p + b, 8);
    if (w != kEightBlanks) break;
  }
  while (b < n && p[b] == ' ') ++b;
  return b;
}

// Appends the lines of records first .. first + n - 1 (0-based) to `out`.
void append_lines(const char* records, uint32_t first, uint32_t n, const std::vector<FieldDef>& fields,
                  int record_size, const TextOptions& opt, std::string& out) {
  const std::string eol = opt.record_end == 1 ? "\r" : opt.record_end == 2 ? "\n" : "\r\n";
  // The longest line: every delimiter doubled, every separator, the line end.
  size_t longest = eol.size();
  for (const FieldDef& f : fields)
    if (f.size) longest += 2 * static_cast<size_t>(f.size) + 2 + opt.separator.size();
  // Everything below writes through q without a bounds check, so this size must cover the worst
  // case of every field type. A change that writes more for a field has to raise the sum above as
  // well.
  std::vector<char> line(longest + 64);
  const bool delimited = opt.delimited;
  const bool quoted = opt.delimiter >= 0;
  const char d = static_cast<char>(opt.delimiter);
  for (uint32_t r = first; r < first + n; ++r) {
    const char* rec = records + static_cast<size_t>(r) * static_cast<size_t>(record_size);
    char* q = line.data();
    // Inside the body this name hides the parameter, while the loop's condition still reads the
    // parameter. It puts a separator before each column but the first, so fields without a column
    // leave no stray separators.
    bool first = true;
    for (const FieldDef& f : fields) {
      if (f.size == 0) continue;
      const char* p = rec + f.offset;
      size_t w = static_cast<size_t>(f.size);
      if (delimited) {
        if (!first) {
          std::memcpy(q, opt.separator.data(), opt.separator.size());
          q += opt.separator.size();
        }
        first = false;
      }
      switch (f.type) {
        case 'C':
          if (!delimited) {
            std::memcpy(q, p, w);
            q += w;
          } else {
            const size_t n = without_trailing_blanks(p, w);
            if (quoted) {
              *q++ = d;
              // Text without a delimiter inside is copied in one go; the slower loop turns a"b
              // into "a""b". Empty text also takes the loop, which then adds nothing between the
              // two delimiters.
              if (n && std::memchr(p, d, n) == nullptr) {
                std::memcpy(q, p, n);
                q += n;
              } else {
                for (size_t i = 0; i < n; ++i) {
                  if (p[i] == d) *q++ = d;  // a delimiter inside is doubled
                  *q++ = p[i];
                }
              }
              *q++ = d;
            } else {
              std::memcpy(q, p, n);
              q += n;
            }
          }
          break;
        case 'N': {
          const size_t b = leading_blanks(p, w);
          if (b == w) {
            // A blank number reads as zero, and is written as Str() shows zero.
            std::string z = f.dec > 0 ? decimal_text(0.0, f.dec) : std::string("0");
            // A zero that does not fit becomes asterisks: four characters of zero in a field of
            // width 3 are written as "***". In fixed-width text a shorter zero is set flush right.
            if (z.size() > w) z = std::string(w, '*');
            if (!delimited) {
              std::memset(q, ' ', w - z.size());
              q += w - z.size();
            }
            std::memcpy(q, z.data(), z.size());
            q += z.size();
          } else if (delimited) {
            std::memcpy(q, p + b, w - b);
            q += w - b;
          } else {
            std::memcpy(q, p, w);
            q += w;
          }
          break;
        }
        case 'D':
          // Fixed-width text needs the eight bytes even for a blank date, or later columns would
          // shift. Delimited text leaves the place between the separators empty.
          if (!delimited || p[0] != ' ') {
            std::memcpy(q, p, 8);
            q += 8;
          }
          break;
        case 'L':
          *q++ = is_true(*p) ? 'T' : 'F';
          break;
        default:
          break;
      }
    }
    std::memcpy(q, eol.data(), eol.size());
    q += eol.size();
    out.append(line.data(), static_cast<size_t>(q - line.data()));
  }
}

}  // namespace

std::string format_text(const std::vector<char>& records, uint32_t count, const std::vector<FieldDef>& fields,
                        int record_size, const TextOptions& opt) {
  std::string out;
  // Only an estimate to save reallocations; doubled delimiters or long separators can exceed it,
  // and the string then grows.
  out.reserve(static_cast<size_t>(count) * (static_cast<size_t>(record_size) + fields.size() + 2) + 2);
  append_lines(records.data(), 0, count, fields, record_size, opt, out);
  if (!opt.delimited && opt.end_mark) out += '\x1A';
  return out;
}

namespace {

struct Structures {
  std::mutex mutex;
  std::map<std::string, std::vector<FieldDef>> by_path;
};
Structures& structures() {
  // Allocated once and never destroyed, so it stays usable even while other static objects are
  // torn down at exit.
  static auto* s = new Structures;
  return *s;
}

// The records of a text table. Grown by realloc, which moves the pages of a big
// buffer instead of copying them.
class Records {
 public:
  Records() = default;
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  ~Records() { std::free(p_); }
  char* data() { return p_; }
  const char* data() const { return p_; }
  void append(const char* bytes, size_t n) {
    if (n == 0) return;
    if (n > cap_ - size_) {
      // Grows by at least half, and to no less than 64 KiB: a full 65536-byte buffer that needs
      // 100 more becomes 98304. The source must not lie inside this buffer, because realloc may
      // move it.
      size_t want = std::max({size_ + n, cap_ + cap_ / 2, size_t{1} << 16});
      void* q = std::realloc(p_, want);
      if (!q) throw std::bad_alloc();  // as a growing vector would
      p_ = static_cast<char*>(q);
      cap_ = want;
    }
    std::memcpy(p_ + size_, bytes, n);
    size_ += n;
  }
  size_t size() const { return size_; }
  void swap(Records& o) {
    std::swap(p_, o.p_);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
  }
  // Keeps the last n bytes, moved to the front.
  void keep_last(size_t n) {
    // Source and target can overlap, hence memmove. The capacity is kept for the records that
    // follow.
    if (n < size_) std::memmove(p_, p_ + size_ - n, n);
    size_ = std::min(n, size_);
  }

 private:
  char* p_ = nullptr;
  size_t size_ = 0, cap_ = 0;
};

// Records 1 to written_ exist only as text in the file, and data_ starts with record written_ + 1.
// Outside stream mode written_ is 0 and data_ holds them all.
class TextTable final : public Table {
 public:
  ~TextTable() override { close(); }
  Status open(const std::string& path, std::vector<FieldDef> fields, const TextOptions& opt, OpenMode mode);

  uint32_t count() const override { return count_; }
  Status refresh() override { return {}; }
  Status read(uint32_t recno, char* rec) override {
    if (recno < 1 || recno > count_) return table_error({err::no_such_record, recno}, path_);
    // This must come before record(), whose unsigned subtraction would wrap for a record no longer
    // in memory. Reading one such record ends stream mode for good.
    if (recno <= written_) {
      if (Status s = take_back()) return s;
    }
    std::memcpy(rec, record(recno), rs());
    return {};
  }
  Status write(uint32_t recno, const char* rec) override {
    if (read_only_) return read_only_error();
    if (recno < 1 || recno > count_) return table_error({err::no_such_record, recno}, path_);
    if (recno <= written_) {
      if (Status s = take_back()) return s;
    }
    std::memcpy(record(recno), rec, rs());
    dirty_ = true;
    return {};
  }
  Status append(const char* rec, uint32_t* recno) override {
    if (read_only_) return read_only_error();
    if (count_ == 0xFFFFFFFFu) return table_error(err::text_file_full, path_);
    data_.append(rec, rs());
    *recno = ++count_;
    dirty_ = true;
    // The newest record stays: it is usually still being filled in.
    if (stream_ && data_.size() >= kStreamBytes) return write_out(count_ - written_ - 1);
    return {};
  }
  Status read_memo(const FieldDef&, const char*, std::string* text) override {
    text->clear();
    return {};
  }
  Status write_memo(const FieldDef&, char*, const std::string&) override { return {}; }
  Status commit(bool sync) override;
  Status close() override;

 private:
  size_t rs() const { return static_cast<size_t>(record_size_); }
  // With written_ at 100, record 101 is at the start of data_.
  char* record(uint32_t recno) { return data_.data() + static_cast<size_t>(recno - written_ - 1) * rs(); }
  Status write_out(uint32_t n);
  Status take_back();
  Status read_only_error() const {
    return table_error(err::file_open_read_only, path_);
  }
  // A file empty at open is written as a stream: records go out as lines at its
  // end once a slice of them has gathered, and only the rest stays in memory.
  static constexpr size_t kStreamBytes = 1u << 20;
  int fd_ = -1;
  TextOptions opt_;
  Records data_;     // records written_ + 1 .. count_
  bool stream_ = false;
  uint32_t written_ = 0;  // records only in the file
  off_t end_ = 0;         // where the next line goes
  std::string lines_;     // the text going out, its buffer kept from slice to slice
  uint32_t count_ = 0;
  bool dirty_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool noted_ = false;
};

Status TextTable::open(const std::string& path, std::vector<FieldDef> fields, const TextOptions& opt, OpenMode mode) {
  path_ = path;
  shared_ = mode.shared;
  read_only_ = mode.read_only;
  opt_ = opt;
  fields_ = std::move(fields);
  // The fields must already have been through text_layout, as the record size is taken from the
  // furthest column end.
  for (const FieldDef& f : fields_) record_size_ = std::max(record_size_, f.offset + f.size);
  bool writable_fd = !mode.read_only;
  fd_ = ::open(path.c_str(), (writable_fd ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return os_error(err::file_cannot_open, errno, path);
  locks_.attach(fd_, writable_fd);
  // From here on a failed open leaves fd_ set; open_text then drops the table, and its destructor
  // closes the descriptor.
  if (!lock_bytes(fd_, lock_region::open, 1, !mode.shared && writable_fd, false)) {
    return table_error(err::file_in_use, path, 32);
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) return os_error(err::file_cannot_read, errno, path);
  if (!S_ISREG(st.st_mode)) return table_error(err::not_a_regular_file, path);
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  // A read may return less than asked or be interrupted, so it repeats until the size is reached.
  // If the file ends sooner, the text is cut to what arrived.
  while (got < text.size()) {
    ssize_t r = pread(fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return os_error(err::file_cannot_read, errno, path);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  text.resize(got);
  std::vector<char> parsed;
  if (!parse_text(text, fields_, record_size_, opt_, &parsed, &count_, kMaxTextRecords)) {
    return table_error(err::text_too_many_records, path);
  }
  data_.append(parsed.data(), parsed.size());
  // A file holding just the end mark also counts as empty. end_ is still 0, so the first line
  // written replaces the mark.
  stream_ = !read_only_ && (got == 0 || (got == 1 && text[0] == '\x1A'));
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  note_open(dev_, ino_);
  noted_ = true;
  return {};
}

Status TextTable::write_out(uint32_t n) {
  lines_.clear();
  append_lines(data_.data(), 0, n, fields_, record_size_, opt_, lines_);
  if (!write_all(fd_, lines_.data(), lines_.size(), end_)) return os_error(err::file_cannot_write, errno, path_);
  // The counters move only after the write succeeded, so after a failure the records are still in
  // memory and a retry starts at the same offset. With count_ 300, written_ 100 and n 199,
  // written_ becomes 299 and one record stays.
  end_ += static_cast<off_t>(lines_.size());
  written_ += n;
  data_.keep_last(static_cast<size_t>(count_ - written_) * rs());
  return {};
}

// Reads the records already written back from the file, as opening it would;
// from then on the whole file is rewritten at a commit.
Status TextTable::take_back() {
  std::string text(static_cast<size_t>(end_), '\0');
  if (!read_all(fd_, text.data(), text.size(), 0)) return os_error(err::file_cannot_read, errno, path_);
  std::vector<char> parsed;
  uint32_t n = 0;
  if (!parse_text(text, fields_, record_size_, opt_, &parsed, &n, kMaxTextRecords)) {
    return table_error(err::text_too_many_records, path_);
  }
  // Data can change the number of lines: a line feed inside a character field reads back as two
  // records. Nothing has been altered at this point, so the table stays as it was.
  if (n != written_) {
    return table_error(err::text_cannot_read_back, path_);
  }
  // The joined buffer is complete before it is swapped in, with the records from the file first so
  // that record numbers still match positions.
  Records all;
  all.append(parsed.data(), parsed.size());
  all.append(data_.data(), data_.size());
  data_.swap(all);
  written_ = 0;
  stream_ = false;
  return {};
}

Status TextTable::commit(bool sync) {
  if (fd_ < 0 || read_only_ || !dirty_) return {};
  if (stream_) {
    if (Status s = write_out(count_ - written_)) return s;
    // end_ is not moved past the mark, so the next lines overwrite it and the mark stays last.
    if (!opt_.delimited && opt_.end_mark && !write_all(fd_, "\x1A", 1, end_))
      return os_error(err::file_cannot_write, errno, path_);
    if (sync && fdatasync(fd_) != 0) return os_error(err::file_cannot_commit, errno, path_);
    dirty_ = false;
    return {};
  }
  // The new text goes to a file beside the old one, reaches the disk and then
  // takes the old one's place in one rename: a kill at any moment leaves either
  // file whole, never a part of one.
  std::string dir = ".", base = path_;
  if (size_t slash = path_.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : path_.substr(0, slash);
    base = path_.substr(slash + 1);
  }
  // The temporary file shares the directory because rename cannot cross file systems. mkostemp
  // fills in the six X characters in place.
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return os_error(err::file_cannot_write, errno, path_);
  // Closes and removes the temporary file on every early return until keep is set.
  struct Discard {
    int fd;
    const std::string& tmp;
    bool keep = false;
    ~Discard() {
      if (keep) return;
      ::close(fd);
      ::unlink(tmp.c_str());
    }
  } discard{fd, tmp};
  struct stat st {};
  // mkostemp creates the file for its owner alone, so the old permissions are copied over.
  if (fstat(fd_, &st) == 0) fchmod(fd, st.st_mode & 07777);
  // Written a slice of records at a time: a big file is never held twice in memory.
  const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, (1u << 20) / rs()));
  std::string text;
  off_t at = 0;
  for (uint32_t first = 0; first < count_; first += std::min(per, count_ - first)) {
    text.clear();
    append_lines(data_.data(), first, std::min(per, count_ - first), fields_, record_size_, opt_, text);
    if (!write_all(fd, text.data(), text.size(), at)) return os_error(err::file_cannot_write, errno, path_);
    at += static_cast<off_t>(text.size());
  }
  if (!opt_.delimited && opt_.end_mark && !write_all(fd, "\x1A", 1, at))
    return os_error(err::file_cannot_write, errno, path_);
  if (fdatasync(fd) != 0) return os_error(err::file_cannot_commit, errno, path_);
  // The new file carries this holder's locks before anyone can open it by name.
  lock_bytes(fd, lock_region::open, 1, !shared_, false);
  locks_.move_to(fd);
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    // Saved first, since moving the locks back to the old descriptor may change errno.
    int err = errno;
    locks_.move_to(fd_);
    return os_error(err::file_cannot_write, err, path_);
  }
  discard.keep = true;
  // The data was flushed before the rename in either case; sync adds the directory, so that the
  // rename itself lasts. Failure here is not reported.
  if (sync) {
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      fsync(d);
      ::close(d);
    }
  }
  ::close(fd_);
  fd_ = fd;
  struct stat now {};
  if (fstat(fd_, &now) == 0) {
    // The rename put a different inode under this path, so the open-file note moves from the old
    // identity to the new one.
    if (noted_) note_closed(dev_, ino_);
    dev_ = now.st_dev;
    ino_ = now.st_ino;
    note_open(dev_, ino_);
    noted_ = true;
  }
  dirty_ = false;
  return {};
}

Status TextTable::close() {
  if (fd_ < 0) return {};
  // Commits while the locks are still held, and closes even if that fails, handing the error back.
  // A second call finds fd_ at -1 and does nothing, so the destructor may follow an explicit
  // close.
  Status s = commit(false);
  locks_.unlock_all();
  ::close(fd_);
  fd_ = -1;
  if (noted_) note_closed(dev_, ino_);
  noted_ = false;
  return s;
}

}  // namespace

Status create_text_file(const std::string& path, const TextOptions& opt) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(err::file_cannot_create, errno, path);
  bool ok = true;
  if (!opt.delimited && opt.end_mark) ok = write_all(fd, "\x1A", 1, 0);
  // Kept before close, which may overwrite it.
  int err = errno;
  ::close(fd);
  if (!ok) return os_error(err::file_cannot_write, err, path);
  return {};
}

Status open_text(const std::string& path, std::vector<FieldDef> fields, const TextOptions& opt, OpenMode mode,
                 std::unique_ptr<Table>* out) {
  auto t = std::make_unique<TextTable>();
  if (Status s = t->open(path, std::move(fields), opt, mode)) return s;
  *out = std::move(t);
  return {};
}

void remember_text_structure(const std::string& path, const std::vector<FieldDef>& fields) {
  Structures& s = structures();
  std::lock_guard lock(s.mutex);
  // Replaces any earlier structure for the path. The key is the exact string, so two spellings of
  // one file are separate entries.
  s.by_path[path] = fields;
}

bool known_text_structure(const std::string& path, std::vector<FieldDef>* fields) {
  Structures& s = structures();
  std::lock_guard lock(s.mutex);
  auto it = s.by_path.find(path);
  if (it == s.by_path.end()) return false;
  *fields = it->second;
  return true;
}

void forget_text_structures() {
  Structures& s = structures();
  std::lock_guard lock(s.mutex);
  s.by_path.clear();
}

}  // namespace cvn::tables
