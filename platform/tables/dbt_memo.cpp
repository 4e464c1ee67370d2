// Memo files: reading the three common flavours, writing version-3 blocks.
#include "platform/tables/dbt_memo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/tables/file_io.h"
#include "platform/tables/locks.h"

namespace cvn::tables {

namespace {

// The first byte is widened to unsigned before its shift because a byte of 0x80 or more moved up
// by 24 would not fit a signed int; the other three shifts stay within int.
uint32_t be32(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
// Stores the highest byte first: 0x00000102 becomes 00 00 01 02, which be32 turns back into 258.
void put_be32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

// Also keeps the stored lengths in range: the text size plus 8 still fits the 32-bit field that
// write fills.
constexpr uint32_t kMaxMemo = 64u << 20;  // longer memo texts are refused on write

}  // namespace

MemoFile::~MemoFile() { close(); }

// Resetting fd_ makes a second call harmless, which matters because DbfTable::close calls this and
// then destroys the object, whose destructor calls it again.
void MemoFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status MemoFile::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(err::memo_cannot_create, errno, path);
  // The header fills block 0 of 512 bytes, so the first text goes to block 1 and block number 0
  // stays free to mean "no memo".
  unsigned char head[512] = {};
  put_le32(head, 1);  // the next free block
  head[16] = 0x03;
  bool ok = write_all(fd, head, sizeof head, 0);
  // Saved before the close below, which may change errno.
  int err = errno;
  ::close(fd);
  if (!ok) return os_error(err::memo_cannot_write, err, path);
  return {};
}

Status MemoFile::open(const std::string& path, MemoFlavour hint, bool read_only, std::unique_ptr<MemoFile>* out) {
  int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  // A file that may not be written is still opened for reading; the object then counts as
  // read-only and write refuses, even when the caller asked for write access.
  if (fd < 0 && !read_only && (errno == EACCES || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    read_only = true;
  }
  if (fd < 0) return os_error(err::memo_cannot_open, errno, path);
  std::unique_ptr<MemoFile> m(new MemoFile);
  // From here the object owns the descriptor, so each early return below closes it through the
  // destructor.
  m->fd_ = fd;
  m->path_ = path;
  m->read_only_ = read_only;
  unsigned char head[32] = {};
  struct stat st {};
  if (fstat(fd, &st) != 0) return os_error(err::memo_cannot_read, errno, path);
  if (st.st_size < 32 || !read_all(fd, head, sizeof head, 0)) return table_error(err::memo_header_truncated, path);
  if (hint == MemoFlavour::fpt) {
    m->flavour_ = MemoFlavour::fpt;
    // High byte first, unlike the version-4 size below: bytes 02 00 give 512.
    uint32_t bs = static_cast<uint32_t>(head[6]) << 8 | head[7];
    if (bs == 0 || bs > 65536) return table_error(err::memo_block_size_impossible, path);
    m->block_size_ = bs;
  } else {
    // version-4 keeps a block size at 20; a version-3 header has version 3 at 16.
    uint32_t bs = head[20] | head[21] << 8;
    if (head[16] != 0x03 && bs >= 32 && bs <= 32768 && bs % 32 == 0) {
      m->flavour_ = MemoFlavour::dbt4;
      m->block_size_ = bs;
    } else {
      // Without a clear version-4 header the caller's hint decides, and only if the size is in
      // range; otherwise blocks are 512 bytes, as create lays them out.
      m->flavour_ = hint == MemoFlavour::dbt4 && bs >= 32 && bs <= 32768 ? MemoFlavour::dbt4 : MemoFlavour::dbt3;
      m->block_size_ = m->flavour_ == MemoFlavour::dbt4 ? bs : 512;
    }
  }
  *out = std::move(m);
  return {};
}

Status MemoFile::file_size(uint64_t* size) {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return os_error(err::memo_cannot_read, errno, path_);
  *size = static_cast<uint64_t>(st.st_size);
  return {};
}

Status MemoFile::read(uint32_t block, std::string* text) {
  text->clear();
  if (block == 0) return {};
  uint64_t size = 0;
  if (Status s = file_size(&size)) return s;
  // Computed in 64 bits, since a large block number times the block size can exceed 32 bits.
  uint64_t at = static_cast<uint64_t>(block) * block_size_;
  if (at >= size) return table_error({err::memo_block_beyond_file, block}, path_);
  uint64_t avail = size - at;
  if (flavour_ == MemoFlavour::fpt || flavour_ == MemoFlavour::dbt4) {
    unsigned char h[8];
    if (avail < 8 || !read_all(fd_, h, 8, static_cast<off_t>(at)))
      return table_error({err::memo_block_truncated, block}, path_);
    uint64_t len = 0;
    uint64_t skip = 8;
    if (flavour_ == MemoFlavour::fpt) {
      // This length counts the text alone, while the version-4 one below includes its 8-byte
      // prefix: 100 bytes of text are stored as 100 here and as 108 there.
      len = be32(h + 4);
    } else if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
      uint32_t l = le32(h + 4);
      if (l < 8) return table_error({err::memo_block_length_impossible, block}, path_);
      len = l - 8;
    } else {
      skip = 0;  // a version-3 style block inside a version-4 file
      goto terminated;
    }
    // Checked before the resize, so a damaged length cannot cause a huge allocation. The
    // subtraction cannot wrap, because at least 8 bytes are known to be available.
    if (len > avail - skip)
      return table_error({err::memo_block_past_end, block}, path_);
    text->resize(static_cast<size_t>(len));
    if (len && !read_all(fd_, text->data(), static_cast<size_t>(len), static_cast<off_t>(at + skip)))
      return os_error(err::memo_cannot_read, errno, path_);
    return {};
  }
terminated:
  // version-3: the text runs to the first 0x1A (or the end of the file).
  {
    std::vector<char> chunk(4096);
    while (avail > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), avail));
      if (!read_all(fd_, chunk.data(), n, static_cast<off_t>(at)))
        return os_error(err::memo_cannot_read, errno, path_);
      const void* end = std::memchr(chunk.data(), 0x1A, n);
      if (end) {
        text->append(chunk.data(), static_cast<size_t>(static_cast<const char*>(end) - chunk.data()));
        return {};
      }
      text->append(chunk.data(), n);
      at += n;
      avail -= n;
    }
  }
  return {};
}

// Tells write how many blocks it may overwrite in place; 0 means that there is no old memo.
Status MemoFile::allocated_blocks(uint32_t block, uint64_t* blocks) {
  *blocks = 0;
  if (block == 0) return {};
  if (flavour_ == MemoFlavour::dbt3) {
    *blocks = 1;  // the length is unknown without reading the text; one block is certain
    return {};
  }
  std::string old;
  if (Status s = read(block, &old)) return s;
  *blocks = (old.size() + 8 + block_size_ - 1) / block_size_;
  return {};
}

Status MemoFile::write(uint32_t old_block, const std::string& text, bool shared, uint32_t* block) {
  *block = 0;
  if (read_only_) {
    return table_error(err::memo_read_only, path_);
  }
  // Block 0 goes back to the caller, and DbfTable::write_memo stores it in the record, so a later
  // read gives an empty text.
  if (text.empty()) return {};
  if (text.size() > kMaxMemo) {
    return table_error(err::memo_text_too_long, path_);
  }
  std::vector<unsigned char> data;
  if (flavour_ == MemoFlavour::dbt3) {
    data.assign(text.begin(), text.end());
    data.push_back(0x1A);
    data.push_back(0x1A);
  } else {
    data.resize(8);
    if (flavour_ == MemoFlavour::fpt) {
      put_be32(data.data(), 1);
      put_be32(data.data() + 4, static_cast<uint32_t>(text.size()));
    } else {
      data[0] = 0xFF, data[1] = 0xFF, data[2] = 0x08, data[3] = 0x00;
      put_le32(data.data() + 4, static_cast<uint32_t>(text.size() + 8));
    }
    data.insert(data.end(), text.begin(), text.end());
  }
  // Rounded up to whole blocks and padded with zeros: in version 3 with 512-byte blocks, 600
  // characters and two end marks make 602 bytes, hence 2 blocks or 1024 bytes.
  uint64_t need = (data.size() + block_size_ - 1) / block_size_;
  data.resize(need * block_size_, 0);

  uint64_t have = 0;
  if (Status s = allocated_blocks(old_block, &have)) {
    if (s->what.gen_code() != gen::corruption) return s;
    have = 0;  // an unreadable old memo is simply not reused
  }
  // Overwriting in place keeps the block number and leaves the next-free counter alone, so this
  // path takes no header lock.
  if (old_block && need <= have) {
    if (!write_all(fd_, data.data(), data.size(), static_cast<off_t>(uint64_t{old_block} * block_size_)))
      return os_error(err::memo_cannot_write, errno, path_);
    *block = old_block;
    return {};
  }
  // A new place at the end: the next-free counter in the header is shared.
  if (shared) lock_bytes(fd_, lock_region::header, 1, true, true);
  // Releases the lock on every way out, including the error returns.
  struct Unlock {
    int fd;
    bool on;
    ~Unlock() { if (on) unlock_bytes(fd, lock_region::header, 1); }
  } unlock{fd_, shared};
  unsigned char head[8];
  uint64_t size = 0;
  if (Status s = file_size(&size)) return s;
  if (!read_all(fd_, head, 8, 0)) return table_error(err::memo_header_truncated, path_);
  uint64_t next = flavour_ == MemoFlavour::fpt ? be32(head) : le32(head);
  // The first block wholly past the end of the file: a size of 1300 with 512-byte blocks gives 3.
  uint64_t first_free = (size + block_size_ - 1) / block_size_;
  // A counter pointing into used blocks would overwrite other memos.
  if (next < first_free) next = first_free;
  // Block 0 holds the header and stands for "no memo", so it is never handed out.
  if (next == 0) next = 1;
  // Block numbers and the counter are 32 bits wide, so the block after this text must fit as well.
  if (next + need > 0xFFFFFFFFu) {
    return table_error(err::memo_file_full, path_);
  }
  // The text goes out before the counter. If the counter's write then fails, the caller gets no
  // block number, and the next allocation still skips these blocks because it also looks at the
  // file size.
  if (!write_all(fd_, data.data(), data.size(), static_cast<off_t>(next * block_size_)))
    return os_error(err::memo_cannot_write, errno, path_);
  uint32_t after = static_cast<uint32_t>(next + need);
  if (flavour_ == MemoFlavour::fpt) put_be32(head, after);
  else put_le32(head, after);
  // Only the counter's four bytes are replaced; the rest of the header stays as it was.
  if (!write_all(fd_, head, 4, 0)) return os_error(err::memo_cannot_write, errno, path_);
  *block = static_cast<uint32_t>(next);
  return {};
}

// DbfTable::commit calls this after syncing the table itself; a closed or read-only memo file has
// nothing to flush and reports success.
Status MemoFile::sync() {
  if (fd_ >= 0 && !read_only_ && fdatasync(fd_) != 0) return os_error(err::memo_cannot_commit, errno, path_);
  return {};
}

}  // namespace cvn::tables
