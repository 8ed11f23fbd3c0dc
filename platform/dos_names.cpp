#include "platform/dos_names.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/glyphs.h"

static bool AllowedInDosName(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("_-!#$%&'()@^{}~", c) != nullptr);
}

std::string DosForm(std::string_view name) {
  std::string form;
  for (unsigned char c : name) {
    if (form.size() == 8) break;
    if (!AllowedInDosName(c)) continue;
    form += UpperCaseLetter(static_cast<char>(c));
  }
  return form;
}

std::string DosOwnPath(std::string_view directoryName, std::string_view programName) {
  std::string directory = DosForm(directoryName);
  std::string path = "C:\\";
  if (!directory.empty()) path += directory + "\\";
  return path + DosForm(programName) + ".EXE";
}

static std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string DosCommandLine(std::string_view directoryName, std::string_view programName) {
  return "C:\\" + DosForm(directoryName) + ">" + LowerCase(DosForm(programName));
}

// The name "." has in "..": the entry there that is the same directory by device and
// inode. Each entry is looked up itself, for the inode number a directory listing gives
// for a mount point is that of the directory under the mount. Only ".." must be readable.
static std::string NameInParent() {
  struct stat self;
  if (stat(".", &self) != 0) return "";
  int parentFd = open("..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return "";
  DIR* parent = fdopendir(parentFd);
  if (!parent) {
    close(parentFd);
    return "";
  }
  std::string name;
  while (dirent* entry = readdir(parent)) {
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat candidate;
    if (fstatat(parentFd, entry->d_name, &candidate, AT_SYMLINK_NOFOLLOW) == 0 &&
        candidate.st_dev == self.st_dev && candidate.st_ino == self.st_ino) {
      name = entry->d_name;
      break;
    }
  }
  closedir(parent);
  return name;
}

const char* LastPathName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::string CurrentDirectoryName() {
  char path[PATH_MAX];
  if (getcwd(path, sizeof path)) return LastPathName(path);
  // A path longer than any buffer the kernel fills; its last name is all that is needed.
  if (errno == ERANGE || errno == ENAMETOOLONG) return NameInParent();
  return "";
}
