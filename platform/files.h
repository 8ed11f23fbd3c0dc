#pragma once
// The application file on the DOS file calls' terms: create (or truncate), open for
// appending, write, close. Each call leaves 0 or a DOS error number in IoResult
// (run/failure.h); the caller follows it with CheckIo.
//
// The file is written only in the current directory, and never in place: the sections
// go to a new file beside it, which CommitApplicationFile puts in place in one step
// once every write has succeeded.
#include <string_view>

void CreateApplicationFile(std::string_view dosName);
void AppendApplicationFile(std::string_view dosName);
void WriteApplicationBytes(std::string_view bytes);
void CloseApplicationFile();
void CommitApplicationFile();

// Removes an unfinished file, for a run that ends before CommitApplicationFile.
void AbandonApplicationFile();
