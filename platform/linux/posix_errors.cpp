// The POSIX errors of the file calls as DOS reported them: a missing file 2, a missing
// directory 3, no descriptor left 4, any refusal 5, a full disk 101, a read-only file
// system 150 (write-protected), and anything else 162.
#include "platform/linux/posix_errors.h"

#include <cerrno>

#include "platform/dos_errors.h"

uint16_t DosErrorOfErrno(int error) {
  switch (error) {
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR: return DosError::PathNotFound;
    case EMFILE: case ENFILE: return DosError::TooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: case ELOOP: case EEXIST: return DosError::AccessDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return DosError::DiskWriteError;
    case EROFS: return DosError::WriteProtected;
    default: return DosError::HardwareFailure;
  }
}
