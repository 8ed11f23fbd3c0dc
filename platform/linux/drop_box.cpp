// A board's drop box and its nodes. The directory is opened once, as a path only (a
// drop box may be writable but not readable), and every file of the board is made
// relative to it. A node is an exclusive lock held on an empty file in it,
// .node-K.lock, which the kernel lets go of when the process ends however it ends, so
// a crashed call never keeps a node taken.
#include "platform/linux/drop_box.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/linux/posix_errors.h"

DropBoxRecord DropBox = {-1, -1, {}};

uint16_t UseDropBox(const char* path) {
  int fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorOfErrno(errno);
  if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    int error = errno;
    close(fd);
    return DosErrorOfErrno(error);
  }
  DropBox.Fd = fd;
  return 0;
}

std::string_view DropBoxFileName() { return DropBox.SavedName; }

// Opened for reading only: a lock needs no more, and the file stays empty.
int TakeNode(int nodes) {
  for (int node = 1; node <= nodes; ++node) {
    char name[32];
    std::snprintf(name, sizeof name, ".node-%d.lock", node);
    int fd = openat(DropBox.Fd, name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -DosErrorOfErrno(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      DropBox.NodeFd = fd;  // held until the process ends
      return node;
    }
    int error = errno;
    close(fd);
    if (error != EWOULDBLOCK) return -DosErrorOfErrno(error);
  }
  return 0;
}

void LeaveDropBox() {
  if (DropBox.NodeFd >= 0) close(DropBox.NodeFd);
  if (DropBox.Fd >= 0) close(DropBox.Fd);
  DropBox.NodeFd = DropBox.Fd = -1;
  DropBox.SavedName[0] = 0;
}
