// Built-in file functions: low-level handles (FOpen, FCreate, FRead, FReadStr,
// FWrite, FSeek, FSize, FClose), FErase, FRename, FError, File, Directory, CurDir,
// and the exclusive creation of a new file that other layers call directly.
// A bad argument type raises; a failing operating-system call does not: it sets
// FError() and DosError() and the function answers its failure value.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/runtime/files.h"
#include "platform/runtime/format.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/runtime.h"

namespace cvn {

namespace {

// One read moves at most the longest string a built-in makes: a hostile count
// never allocates gigabytes (a device like /dev/zero would otherwise fill memory).
constexpr auto kMaxTransfer = static_cast<int64_t>(kMaxStringSize);

// DOS-style codes for failures seen without an errno.
constexpr int kInvalidHandle = 6;
constexpr int kAccessDenied = 5;
constexpr int kInvalidAccess = 12;
constexpr int kInvalidName = 123;

// FError() belongs to the thread that did the file work.
thread_local int t_ferror = 0;

void succeed() { t_ferror = 0; }

void fail_code(int code) {
  t_ferror = code;
  set_dos_error(code);
}

void fail_errno(int err) { fail_code(dos_code_from_errno(err)); }

// A name that cannot be found: "path not found" (3) when its directory is
// missing too, as the conventional codes tell the two apart.
void fail_name(int err, const std::string& path) {
  if (err == ENOENT) {
    size_t slash = path.rfind('/');
    std::string parent = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      fail_code(3);
      return;
    }
  }
  fail_errno(err);
}

// An open file of the handle table. The descriptor closes with the last user,
// so a read in one thread survives an FClose in another.
struct OpenFile {
  explicit OpenFile(int f) : fd(f) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

// Handle numbers are our own, from 1 up (the lowest free one is reused): the
// standard streams are never reachable through them.
class HandleTable {
 public:
  int64_t add(std::shared_ptr<OpenFile> f) {
    std::lock_guard lock(mutex_);
    auto it = std::find(slots_.begin(), slots_.end(), nullptr);
    if (it == slots_.end()) it = slots_.insert(it, nullptr);
    *it = std::move(f);
    return static_cast<int64_t>(it - slots_.begin()) + 1;
  }
  std::shared_ptr<OpenFile> find(int64_t h) {
    std::lock_guard lock(mutex_);
    if (h < 1 || static_cast<uint64_t>(h) > slots_.size()) return nullptr;
    return slots_[static_cast<size_t>(h - 1)];
  }
  std::shared_ptr<OpenFile> remove(int64_t h) {
    std::lock_guard lock(mutex_);
    if (h < 1 || static_cast<uint64_t>(h) > slots_.size()) return nullptr;
    return std::exchange(slots_[static_cast<size_t>(h - 1)], nullptr);
  }
 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<OpenFile>> slots_;
};

HandleTable& handles() {
  static HandleTable t;
  return t;
}

// The handle argument: a number (else a type error). A number that names no open
// file gives nullptr with FError 6.
bool handle_arg(const Call& c, std::shared_ptr<OpenFile>& f) {
  Value h = c.arg(1);
  if (!h.is_num()) return false;
  f = handles().find(h.as_int());
  if (!f) fail_code(kInvalidHandle);
  return true;
}

// A name no file can have: raises, sets FError 123 and answers true, so the
// function answers its failure value without touching any file.
bool refused(std::string_view operation, const Value& name) {
  if (valid_file_name(name.as_str())) return false;
  raise_invalid_file_name(operation, name.as_str());
  fail_code(kInvalidName);
  return true;
}

// An optional number argument: NIL gives def.
bool opt_int(const Call& c, int i, int64_t def, int64_t& out) {
  Value v = c.arg(i);
  if (v.is_nil()) { out = def; return true; }
  if (!v.is_num() || std::isnan(v.as_num())) return false;
  out = v.as_int();
  return true;
}

int open_descriptor(const std::string& path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Registers a new descriptor, refusing directories (which open read-only on Linux).
Value adopt(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail_code(kAccessDenied);
    return Value::integer(-1);
  }
  succeed();
  return Value::integer(handles().add(std::make_shared<OpenFile>(fd)));
}

// FOpen(cName[, nMode]): nMode's low bits are the access (0 read, 1 write,
// 2 read/write); the sharing bits 16/32/48/64 are accepted and not enforced,
// since the tables layer does the locking that shared use needs.
Value fn_fopen(Call& c) {
  Value name = c.arg(1);
  int64_t mode = 0;
  if (!name.is_str() || !opt_int(c, 2, 0, mode)) return raise_args_of("FOPEN", c);
  if (refused("FOPEN", name)) return Value::integer(-1);
  int flags;
  switch (mode & 3) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: fail_code(kInvalidAccess); return Value::integer(-1);
  }
  std::string path = resolve_path(name.as_str());
  int fd = open_descriptor(path, flags, 0);
  if (fd < 0) {
    fail_name(errno, path);
    return Value::integer(-1);
  }
  return adopt(fd);
}

// FCreate(cName[, nAttr]): creates or empties the file, open for reading and
// writing. Attribute 1 (read-only) makes the new file read-only for later opens.
Value fn_fcreate(Call& c) {
  Value name = c.arg(1);
  int64_t attr = 0;
  if (!name.is_str() || !opt_int(c, 2, 0, attr)) return raise_args_of("FCREATE", c);
  if (refused("FCREATE", name)) return Value::integer(-1);
  mode_t mode = (attr & 1) ? 0444 : 0666;
  std::string path = resolve_path(name.as_str(), "", true);
  int fd = open_descriptor(path, O_RDWR | O_CREAT | O_TRUNC, mode);
  if (fd < 0) {
    fail_name(errno, path);
    return Value::integer(-1);
  }
  return adopt(fd);
}

// Reads up to n bytes, in pieces, so the memory used follows the bytes that
// really come. A failing read keeps what came before it.
std::string read_bytes(int fd, int64_t n) {
  std::string data;
  size_t want = static_cast<size_t>(n);
  while (data.size() < want) {
    size_t piece = std::min<size_t>(want - data.size(), size_t{1} << 20);
    size_t at = data.size();
    data.resize(at + piece);
    ssize_t r;
    {
      Unlocked wait;  // a pipe or a terminal may block
      r = ::read(fd, data.data() + at, piece);
    }
    if (r < 0 && errno == EINTR) {
      data.resize(at);
      continue;
    }
    if (r <= 0) {
      data.resize(at);
      if (r < 0) fail_errno(errno);
      break;
    }
    data.resize(at + static_cast<size_t>(r));
  }
  return data;
}

// The byte count argument of FRead/FReadStr: a number from 0 to kMaxTransfer.
// Answers nullptr when good, else the error to raise.
const ErrorKind* count_arg(const Value& v, int64_t& n) {
  if (!v.is_num() || std::isnan(v.as_num())) return &err::arg_type;
  n = v.as_int();
  if (n < 0) return &err::arg_value;
  if (n > kMaxTransfer) return &err::limit;
  return nullptr;
}

// FRead(nHandle, @cBuffer, nBytes): the bytes read replace the start of the
// buffer (which grows when more come than it holds); answers how many were read.
// A buffer not passed by reference gets nothing, though the bytes are consumed.
Value fn_fread(Call& c) {
  std::shared_ptr<OpenFile> f;
  int64_t n = 0;
  Value buffer = c.arg(2);
  if (!buffer.is_str() || !handle_arg(c, f)) return raise_args_of("FREAD", c);
  if (const ErrorKind* bad = count_arg(c.arg(3), n)) return raise_args_of("FREAD", c, *bad);
  if (!f) return Value::integer(0);
  succeed();
  std::string data = read_bytes(f->fd, n);
  auto got = static_cast<int64_t>(data.size());
  if (c.is_ref(2)) {
    const std::string& old = buffer.as_str();
    if (old.size() > data.size()) data.append(old, data.size(), std::string::npos);
    c.set(2, Value::str(std::move(data)));
  }
  return Value::integer(got);
}

// FReadStr(nHandle, nBytes): reads nBytes and answers them up to the first zero
// byte; the file position moves past everything read.
Value fn_freadstr(Call& c) {
  std::shared_ptr<OpenFile> f;
  int64_t n = 0;
  if (!handle_arg(c, f)) return raise_args_of("FREADSTR", c);
  if (const ErrorKind* bad = count_arg(c.arg(2), n)) return raise_args_of("FREADSTR", c, *bad);
  if (!f) return Value::str("");
  succeed();
  std::string data = read_bytes(f->fd, n);
  size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  return Value::str(std::move(data));
}

// FWrite(nHandle, cBuffer[, nBytes]): answers the bytes written.
Value fn_fwrite(Call& c) {
  std::shared_ptr<OpenFile> f;
  Value buffer = c.arg(2);
  const std::string& text = buffer.as_str();
  int64_t n = static_cast<int64_t>(text.size());
  if (!buffer.is_str() || !handle_arg(c, f) || !opt_int(c, 3, n, n)) return raise_args_of("FWRITE", c);
  if (n < 0) return raise_args_of("FWRITE", c, err::arg_value);
  if (!f) return Value::integer(0);
  succeed();
  size_t want = std::min(static_cast<size_t>(n), text.size()), done = 0;
  while (done < want) {
    ssize_t r;
    {
      Unlocked wait;
      r = ::write(f->fd, text.data() + done, want - done);
    }
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      fail_errno(r < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(r);
  }
  return Value::integer(static_cast<int64_t>(done));
}

// FSeek(nHandle, nOffset[, nOrigin]): origin 0 the start, 1 the current
// position, 2 the end; answers the new position, -1 when the seek fails.
Value fn_fseek(Call& c) {
  std::shared_ptr<OpenFile> f;
  int64_t offset = 0, origin = 0;
  if (!handle_arg(c, f) || !c.arg(2).is_num() || !opt_int(c, 2, 0, offset) || !opt_int(c, 3, 0, origin))
    return raise_args_of("FSEEK", c);
  if (origin < 0 || origin > 2) return raise_args_of("FSEEK", c, err::arg_value);
  if (!f) return Value::integer(-1);
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t pos = ::lseek(f->fd, static_cast<off_t>(offset), whence[origin]);
  if (pos < 0) {
    fail_errno(errno);
    return Value::integer(-1);
  }
  succeed();
  return Value::integer(static_cast<int64_t>(pos));
}

// FSize(nHandle): the file's size; the position stays. 0 for a bad handle.
Value fn_fsize(Call& c) {
  std::shared_ptr<OpenFile> f;
  if (!handle_arg(c, f)) return raise_args_of("FSIZE", c);
  if (!f) return Value::integer(0);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    fail_errno(errno);
    return Value::integer(0);
  }
  succeed();
  return Value::integer(static_cast<int64_t>(st.st_size));
}

Value fn_fclose(Call& c) {
  if (!c.arg(1).is_num()) return raise_args_of("FCLOSE", c);
  std::shared_ptr<OpenFile> f = handles().remove(c.arg(1).as_int());
  if (!f) {
    fail_code(kInvalidHandle);
    return Value::logical(false);
  }
  succeed();
  return Value::logical(true);
}

// FErase(cName): 0 when erased, -1 otherwise. A directory is not erased.
Value fn_ferase(Call& c) {
  Value name = c.arg(1);
  if (!name.is_str()) return raise_args_of("FERASE", c);
  if (refused("FERASE", name)) return Value::integer(-1);
  std::string path = resolve_path(name.as_str());
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fail_code(kAccessDenied);
    return Value::integer(-1);
  }
  if (::unlink(path.c_str()) != 0) {
    fail_name(errno, path);
    return Value::integer(-1);
  }
  succeed();
  return Value::integer(0);
}

// FRename(cOld, cNew): 0 when renamed, -1 otherwise. An existing file of the
// new name is not replaced (except the file itself, for a change of case).
Value fn_frename(Call& c) {
  Value from = c.arg(1), to = c.arg(2);
  if (!from.is_str() || !to.is_str()) return raise_args_of("FRENAME", c);
  if (refused("FRENAME", from) || refused("FRENAME", to)) return Value::integer(-1);
  std::string src = resolve_path(from.as_str());
  std::string dst = resolve_path(to.as_str(), "", true);
  struct stat s1, s2;
  if (::lstat(src.c_str(), &s1) != 0) {
    fail_name(errno, src);
    return Value::integer(-1);
  }
  if (::lstat(dst.c_str(), &s2) == 0) {
    if (s1.st_dev != s2.st_dev || s1.st_ino != s2.st_ino) {
      fail_errno(EEXIST);
      return Value::integer(-1);
    }
    // The file itself under another case: the new name takes the caller's spelling.
    std::string wanted = with_slashes(to.as_str());
    size_t a = dst.rfind('/'), b = wanted.rfind('/');
    dst = (a == std::string::npos ? std::string() : dst.substr(0, a + 1)) +
          (b == std::string::npos ? wanted : wanted.substr(b + 1));
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    fail_name(errno, dst);
    return Value::integer(-1);
  }
  succeed();
  return Value::integer(0);
}

// FError([nNew]): the code of the last file operation of this thread, 0 after
// a success; a number given replaces it.
Value fn_ferror(Call& c) {
  int old = t_ferror;
  if (c.arg(1).is_num()) t_ferror = static_cast<int>(c.arg(1).as_int());
  return Value::integer(old);
}

// Which entries a listing takes: directories, hidden and system entries are
// left out unless the attribute text asks for them.
struct Selection {
  bool dirs = false, hidden = false, system = false;
};

Selection parse_selection(const std::string& attr) {
  Selection s;
  for (char ch : attr) {
    switch (ch) {
      case 'D': case 'd': s.dirs = true; break;
      case 'H': case 'h': s.hidden = true; break;
      case 'S': case 's': s.system = true; break;
      default: break;
    }
  }
  return s;
}

struct Found {
  std::string name;
  struct stat st;
  bool dir, hidden, system, readonly;
};

// The entries matching a mask: its last component (wildcards allowed) matched
// without regard to case in the directory that the rest names (resolved). A mask
// ending in a separator lists that directory; an empty mask the default one.
std::vector<Found> scan(const std::string& mask_in, Selection sel, bool first_only) {
  std::string mask = with_slashes(mask_in);
  size_t slash = mask.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  if (pattern.empty()) pattern.assign(1, '*');
  std::string base = resolve_path(dir.empty() ? std::string(".") : dir);
  if (!base.empty() && base.back() != '/') base += '/';
  std::vector<Found> out;
  DIR* d = ::opendir(base.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !wildcard_match(pattern, name)) continue;
    Found f;
    f.name = name;
    std::string full = base + name;
    if (::stat(full.c_str(), &f.st) != 0 && ::lstat(full.c_str(), &f.st) != 0) continue;
    f.dir = S_ISDIR(f.st.st_mode);
    f.hidden = name[0] == '.';
    f.system = !f.dir && !S_ISREG(f.st.st_mode) && !S_ISLNK(f.st.st_mode);
    f.readonly = (f.st.st_mode & S_IWUSR) == 0;
    if ((f.dir && !sel.dirs) || (f.hidden && !sel.hidden) || (f.system && !sel.system)) continue;
    out.push_back(std::move(f));
    if (first_only) break;
  }
  ::closedir(d);
  return out;
}

// File(cMask[, cAttr]): whether an entry matches. A name ending in a separator
// names that directory itself, found only when cAttr asks for directories.
Value fn_file(Call& c) {
  Value mask = c.arg(1), attr = c.arg(2);
  if (!mask.is_str() || !(attr.is_nil() || attr.is_str())) return raise_args_of("FILE", c);
  if (refused("FILE", mask)) return Value::logical(false);
  Selection sel = parse_selection(attr.as_str());
  std::string m = with_slashes(mask.as_str());
  if (m.empty()) return Value::logical(false);
  if (m.back() == '/') return Value::logical(sel.dirs && directory_exists(m));
  return Value::logical(!scan(m, sel, true).empty());
}

// ShellLinkResolve(cName): the target of a shell link. Links are files of our
// own small format: the first line is exactly kLinkMagic, the second the target
// path as written (lines end in LF or CR LF); at most kMaxLinkBytes long. The
// answer is that path, unresolved, so a link to a link is followed one level
// only; "" for a missing file, one that is not such a link, or an empty target.
constexpr std::string_view kLinkMagic = "CVN-SHELL-LINK 1";
constexpr std::streamoff kMaxLinkBytes = 4096;

std::string link_line(std::string_view text, size_t* at) {
  const size_t end = text.find('\n', *at);
  std::string line(text.substr(*at, end == std::string_view::npos ? std::string_view::npos : end - *at));
  *at = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

Value fn_shelllinkresolve(Call& c) {
  const Value name = c.arg(1);
  if (!name.is_str()) return raise_args_of("SHELLLINKRESOLVE", c);
  if (refused("SHELLLINKRESOLVE", name)) return Value::str("");
  const std::string path = resolve_path(name.as_str());
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (path.empty() || !in) return Value::str("");
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxLinkBytes) return Value::str("");
  std::string text(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return Value::str("");
  size_t at = 0;
  if (link_line(text, &at) != kLinkMagic) return Value::str("");
  const std::string target = link_line(text, &at);
  if (!valid_file_name(target)) return Value::str("");
  return Value::str(target);
}

std::string attr_text(const Found& f) {
  std::string a;
  if (f.readonly) a += 'R';
  if (f.hidden) a += 'H';
  if (f.system) a += 'S';
  if (f.dir) a += 'D';
  a += 'A';
  return a;
}

// Directory([cMask[, cAttr]]): {name, size, date, time, attributes} for every
// matching entry, sorted by name without regard to case.
Value fn_directory(Call& c) {
  Value mask = c.arg(1), attr = c.arg(2);
  if (!(mask.is_nil() || mask.is_str()) || !(attr.is_nil() || attr.is_str())) return raise_args_of("DIRECTORY", c);
  if (refused("DIRECTORY", mask)) return Value::array();
  std::vector<Found> found = scan(mask.as_str(), parse_selection(attr.as_str()), false);
  std::vector<std::pair<std::string, size_t>> order;  // (upper-case name, index)
  order.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) order.emplace_back(upper(found[i].name), i);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : found[a.second].name < found[b.second].name;
  });
  std::vector<Value> rows;
  rows.reserve(found.size());
  for (const auto& [key, index] : order) {
    const Found& f = found[index];
    std::tm tm{};
    time_t t = f.st.st_mtime;
    localtime_r(&t, &tm);
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    rows.push_back(Value::array({Value::str(f.name), Value::integer(f.dir ? 0 : static_cast<int64_t>(f.st.st_size)),
                                 Value::date(Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)),
                                 Value::str(hms), Value::str(attr_text(f))}));
  }
  return Value::array(std::move(rows));
}

// CurDir(): the default directory when one is set, else the process's current one.
Value fn_curdir(Call&) { return Value::str(default_directory()); }

}  // namespace

void register_file_functions() {
  define_builtin("FOPEN", fn_fopen, 2);
  define_builtin("FCREATE", fn_fcreate, 2);
  define_builtin("FREAD", fn_fread, 3);
  define_builtin("FREADSTR", fn_freadstr, 2);
  define_builtin("FWRITE", fn_fwrite, 3);
  define_builtin("FSEEK", fn_fseek, 3);
  define_builtin("FSIZE", fn_fsize, 1);
  define_builtin("FCLOSE", fn_fclose, 1);
  define_builtin("FERASE", fn_ferase, 1);
  define_builtin("FRENAME", fn_frename, 2);
  define_builtin("FERROR", fn_ferror, 1);
  define_builtin("FILE", fn_file, 2);
  define_builtin("DIRECTORY", fn_directory, 2);
  define_builtin("CURDIR", fn_curdir, 1);
  define_builtin("SHELLLINKRESOLVE", fn_shelllinkresolve, 1);
}

int create_new_file(std::string_view name) {
  // Resolved as a name to create: an existing entry that differs only in case
  // comes back in its own spelling, so O_EXCL refuses it too.
  std::string path = resolve_path(name, "", true);
  if (path.empty() || path.find('\0') != std::string::npos) {
    fail_code(kInvalidName);
    return kInvalidName;
  }
  int fd = open_descriptor(path, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    int err = errno;
    fail_name(err, path);
    return t_ferror;
  }
  ::close(fd);
  succeed();
  return 0;
}

long create_first_new_file(std::string_view dir_in, const std::function<std::string(size_t)>& candidate,
                           size_t count) {
  constexpr int kFileExists = 80;
  std::string dir = dir_in.empty() ? default_directory() : resolve_path(dir_in);
  if (dir.empty()) {
    fail_code(kInvalidName);
    return -1;
  }
  if (dir.back() != '/') dir += '/';
  std::unordered_set<std::string> taken;
  {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
      fail_name(errno, dir);
      return -1;
    }
    while (const dirent* e = ::readdir(d)) taken.insert(upper(e->d_name));
    ::closedir(d);
  }
  for (size_t i = 0; i < count; ++i) {
    const std::string name = candidate(i);
    if (!valid_file_name(name) || name.find('/') != std::string::npos || taken.count(upper(name))) continue;
    int fd = open_descriptor(dir + name, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      ::close(fd);
      succeed();
      return static_cast<long>(i);
    }
    if (errno != EEXIST) {
      fail_name(errno, dir + name);
      return -1;
    }
    // Made by another process since the directory was read: the next name.
  }
  fail_code(kFileExists);
  return -1;
}

}  // namespace cvn
