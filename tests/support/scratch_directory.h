#pragma once
// A fresh, empty current directory for one test, and reading back what was written
// there. EnterScratchDirectory chdirs into a new mkdtemp directory; LeaveScratchDirectory
// goes back and removes it with everything in it.
#include <string>
#include <vector>

void EnterScratchDirectory();
void LeaveScratchDirectory();
// The scratch directory's absolute path.
std::string ScratchPath();

// The whole file, byte for byte; "<missing>" when it cannot be read.
std::string FileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const std::string& bytes);
// Every entry of the current directory but "." and "..", sorted.
std::vector<std::string> DirectoryEntries(const std::string& directory = ".");
bool IsSymbolicLink(const std::string& name);
