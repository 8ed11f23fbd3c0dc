// The application file on POSIX calls.
//
// The writer's create / close / append / close steps all act on a new file beside the
// real one, opened O_EXCL under a unique hidden name in the current directory. Only
// CommitApplicationFile touches the real name: it flushes the new file to disk and
// renames it over the old one. Every failure removes the new file at once, so a run
// that ends on a failure leaves the directory as it found it.
//
// The directory is opened once and every later call is made relative to it, so the
// file cannot land anywhere else even if the current directory changes meanwhile. It is
// opened as a path only (O_PATH), which needs no read permission: a directory this user
// may write but not list (a drop box) takes the file like any other.
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/failure.h"

// ---------------------------------------------------------------------------------
// State. The signal handler reads DirectoryFd, TemporaryName and TemporaryExists.

static volatile sig_atomic_t DirectoryFd = -1;
static volatile sig_atomic_t TemporaryExists = 0;
static char TemporaryName[NAME_MAX + 1];
static char RealName[NAME_MAX + 1];
static int FileFd = -1;
static unsigned TemporaryCounter = 0;

// ---------------------------------------------------------------------------------
// DOS error numbers.

static uint16_t DosError(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ELOOP: case EEXIST: return 5;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case EROFS: return 150;
    default: return 162;
  }
}

// A failed step removes what was begun, then reports.
static void Fail(int error) {
  AbandonApplicationFile();
  IoResult = DosError(error);
}

// ---------------------------------------------------------------------------------
// System calls, each with its place in the fault seam.

enum class FileCall { Open, Write, Fsync, Close, Rename };

#ifdef ZEF_FILE_FAULTS
FileFaultsRecord FileFaults;

// The Nth call of its kind fails with the fault's errno.
static bool CountedFault(InjectedFault& fault, int& count) {
  ++count;
  if (fault.Nth == 0 || count != fault.Nth) return false;
  errno = fault.Errno;
  return true;
}

// True when the tests asked this call to fail; errno then holds the fault's errno.
static bool Injected(FileCall call) {
  FileFaultsRecord& f = FileFaults;
  switch (call) {
    case FileCall::Open: return CountedFault(f.Open, f.Opens);
    case FileCall::Write: return CountedFault(f.Write, f.Writes);
    case FileCall::Fsync: return CountedFault(f.Fsync, f.Fsyncs);
    case FileCall::Close: return CountedFault(f.Close, f.Closes);
    case FileCall::Rename: return CountedFault(f.Rename, f.Renames);
  }
  return false;
}
#else
// The program itself: every call is made.
static constexpr bool Injected(FileCall) { return false; }
#endif

static int OpenAt(const char* name, int flags, mode_t mode = 0) {
  if (Injected(FileCall::Open)) return -1;
  int fd;
  do fd = openat(DirectoryFd, name, flags | O_CLOEXEC | O_NOFOLLOW, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Returns the bytes stored, 0 when none could be (a full disk), -1 on an error.
static ssize_t WriteSome(int fd, const char* data, size_t size) {
  if (Injected(FileCall::Write)) return errno == 0 ? 0 : -1;
  ssize_t written;
  do written = write(fd, data, size);
  while (written < 0 && errno == EINTR);
  return written;
}

static int SyncFile(int fd) {
  if (Injected(FileCall::Fsync)) return -1;
  return fsync(fd);
}

static int CloseFile(int fd) {
  // The descriptor is gone either way; only the report is faked.
  int result = close(fd);
  if (Injected(FileCall::Close)) return -1;
  return result;
}

static int RenameToRealName() {
  if (Injected(FileCall::Rename)) return -1;
  return renameat(DirectoryFd, TemporaryName, DirectoryFd, RealName);
}

// ---------------------------------------------------------------------------------
// Names.

static bool UnsafeInName(unsigned char c) {
  return c == '/' || c == '\\' || c == ':' || c < 32 || c == 127;
}

std::string RealFileName(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name)
    if (UnsafeInName(static_cast<unsigned char>(c))) c = '_';
  return name;
}

static bool SetNames(std::string_view dosName) {
  std::string name = RealFileName(dosName);
  if (name.size() >= sizeof RealName) return false;
  name.copy(RealName, name.size());
  RealName[name.size()] = '\0';
  return true;
}

static bool SameRealName(std::string_view dosName) { return RealFileName(dosName) == RealName; }

// ---------------------------------------------------------------------------------
// The file that is there already.

// In a sticky directory (like /tmp) only the owner of a name, the directory's owner or
// root may rename over it; anyone else's rename fails with EPERM, which is known before
// the file is written. Root is taken to hold that right (CAP_FOWNER); a root that does
// not is still refused by the rename itself, the old file left as it was.
static bool StickyDirectoryKeepsOut(const struct stat& existing) {
  struct stat directory;
  if (fstat(DirectoryFd, &directory) != 0 || (directory.st_mode & S_ISVTX) == 0) return false;
  uid_t self = geteuid();
  return self != 0 && existing.st_uid != self && directory.st_uid != self;
}

// 0 when the real name may be replaced, else the errno that refuses it. mode gets the
// permission bits of an existing regular file, for the new file to keep.
static int RefusalOfExistingFile(mode_t& mode) {
  struct stat existing;
  if (fstatat(DirectoryFd, RealName, &existing, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;
  if (StickyDirectoryKeepsOut(existing)) return EPERM;
  if (S_ISLNK(existing.st_mode)) return 0;  // the link itself is replaced
  if (S_ISDIR(existing.st_mode)) return EISDIR;
  if (!S_ISREG(existing.st_mode)) return EACCES;
  // DOS's read-only attribute held for every user: no write bit refuses even root.
  if ((existing.st_mode & 0222) == 0) return EACCES;
  if (faccessat(DirectoryFd, RealName, W_OK, AT_EACCESS) != 0) return errno;
  mode = existing.st_mode & 0777;
  return 0;
}

// ---------------------------------------------------------------------------------
// The new file.

static bool OpenDirectory() {
  if (Injected(FileCall::Open)) return false;
  int fd;
  do fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  DirectoryFd = fd;
  return fd >= 0;
}

// A hidden name of its own beside the real one; O_EXCL never takes over another file.
static int CreateTemporaryFile() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int length = std::snprintf(TemporaryName, sizeof TemporaryName, ".%s.%ld-%u.tmp", RealName,
                               static_cast<long>(getpid()), ++TemporaryCounter);
    if (length < 0 || length >= static_cast<int>(sizeof TemporaryName)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    int fd = OpenAt(TemporaryName, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      TemporaryExists = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void CreateApplicationFile(std::string_view dosName) {
  AbandonApplicationFile();
  IoResult = 0;
  if (dosName.empty()) return Fail(ENOENT);
  if (!SetNames(dosName)) return Fail(ENAMETOOLONG);
  if (!OpenDirectory()) return Fail(errno);
  // Refused before anything is written; the permission bits are taken at the commit.
  mode_t mode = 0;
  if (int refusal = RefusalOfExistingFile(mode)) return Fail(refusal);
  FileFd = CreateTemporaryFile();
  if (FileFd < 0) return Fail(errno);
}

void AppendApplicationFile(std::string_view dosName) {
  IoResult = 0;
  // Appending continues the file this run created; any other name is not there yet.
  if (!TemporaryExists || FileFd >= 0 || !SameRealName(dosName)) return Fail(ENOENT);
  FileFd = OpenAt(TemporaryName, O_WRONLY | O_APPEND);
  if (FileFd < 0) return Fail(errno);
}

void WriteApplicationBytes(std::string_view bytes) {
  IoResult = 0;
  if (FileFd < 0) return Fail(EBADF);
  while (!bytes.empty()) {
    ssize_t written = WriteSome(FileFd, bytes.data(), bytes.size());
    if (written < 0) return Fail(errno);
    if (written == 0) return Fail(ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void CloseApplicationFile() {
  IoResult = 0;
  if (FileFd < 0) return Fail(EBADF);
  int fd = FileFd;
  FileFd = -1;
  if (CloseFile(fd) != 0) return Fail(errno);
}

// The data and the permission bits reach the disk before the name does, so a crash
// leaves either the old file or the complete new one. The old file's bits are set only
// now that the file is complete: they may leave its owner no write permission (another
// user's file that this user may write through its group or other bits).
static bool FlushTemporaryFile(mode_t mode) {
  int fd = OpenAt(TemporaryName, O_WRONLY);
  if (fd < 0) return false;
  if ((mode != 0 && fchmod(fd, mode) != 0) || SyncFile(fd) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  return CloseFile(fd) == 0;
}

// The rename is on disk once the directory is. The directory descriptor holds a path
// only, so the flush needs one opened for reading, which a drop box does not allow; the
// file is in place either way, so nothing here is a failure of the application file.
static void FlushDirectory() {
  int fd = OpenAt(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void CommitApplicationFile() {
  IoResult = 0;
  if (!TemporaryExists || FileFd >= 0) return Fail(EBADF);
  // Checked again: the file may have been made read-only while the sections were written.
  mode_t mode = 0;
  if (int refusal = RefusalOfExistingFile(mode)) return Fail(refusal);
  if (!FlushTemporaryFile(mode)) return Fail(errno);
  if (RenameToRealName() != 0) return Fail(errno);
  TemporaryExists = 0;
  FlushDirectory();
  AbandonApplicationFile();
}

void AbandonApplicationFile() {
  if (FileFd >= 0) close(FileFd);
  FileFd = -1;
  RemoveUnfinishedFileNow();
  if (DirectoryFd >= 0) close(DirectoryFd);
  DirectoryFd = -1;
}

void RemoveUnfinishedFileNow() {
  if (!TemporaryExists) return;
  int savedErrno = errno;
  unlinkat(DirectoryFd, TemporaryName, 0);
  TemporaryExists = 0;
  errno = savedErrno;
}
