#pragma once
// The application file on the DOS file calls' terms: create (or truncate), open for
// appending, write, close. Each call returns 0, or the DOS error number of its failure
// (platform/dos_errors.h). Each platform makes the calls its own way: on Linux on POSIX
// calls (platform/linux/posix_file.cpp), in a browser in memory and then as a download
// (platform/browser/download_file.cpp); the name on disk is the same for both
// (platform/real_file_name.cpp).
//
// The file is written only in the current directory, and never in place: the sections
// go to a new file beside it, which CommitApplicationFile flushes and renames over the
// old one in one step once every write has succeeded. Until then an earlier file of
// that name stays exactly as it was.
//
// The real name on disk is the DOS name with every "/", "\", ":" and control code
// replaced by "_", so that no name can reach another directory. A symbolic link of
// that name is replaced, never written through. An existing file of that name without
// write permission for this user, or without any write bit, is refused with error 5; so
// is another user's file in a sticky directory (like /tmp), which this user may not
// rename over: both at the create, before anything is written. A file that replaces
// another takes its permission bits once it is complete. A directory this user may
// write but not read (a drop box) takes the file.
#include <cstdint>
#include <string>
#include <string_view>

[[nodiscard]] uint16_t CreateApplicationFile(std::string_view dosName);
[[nodiscard]] uint16_t AppendApplicationFile(std::string_view dosName);
[[nodiscard]] uint16_t WriteApplicationBytes(std::string_view bytes);
[[nodiscard]] uint16_t CloseApplicationFile();
[[nodiscard]] uint16_t CommitApplicationFile();

// Removes an unfinished file, for a run that ends before CommitApplicationFile.
void AbandonApplicationFile();

// The same for a signal handler: async-signal-safe, it only unlinks the unfinished file.
void RemoveUnfinishedFileNow();

// The name the file gets on disk for a DOS name.
std::string RealFileName(std::string_view dosName);

#ifdef ZEF_FILE_FAULTS
// A seam for the tests, compiled only into the tests' copy of the program's library
// (ZEF_FILE_FAULTS): the Nth call of a kind (counted from 1 since the record was
// last cleared) fails with the given errno instead of being made. For Write an Errno
// of 0 makes that write store nothing, as on a full disk. Opens count every open the
// layer makes: the directory, the new file, each reopening for appending, the one for
// the final flush and, once the file is in place, the directory's for its own flush.
struct InjectedFault {
  int Nth = 0;  // 0: never
  int Errno = 0;
};

struct FileFaultsRecord {
  InjectedFault Open, Write, Fsync, Rename, Close;
  int Opens = 0, Writes = 0, Fsyncs = 0, Renames = 0, Closes = 0;
};

extern FileFaultsRecord FileFaults;
#endif
