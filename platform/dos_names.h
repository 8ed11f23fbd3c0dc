#pragma once
// How the program stands as a DOS program in the current directory: the directory's
// name, the DOS forms of it and of the program file's name, its own path, and the
// command line it was started with.
#include <string>
#include <string_view>

// Letters, digits and the signs DOS allows in names, upper-cased, at most 8 of them.
std::string DosForm(std::string_view name);

// C:\DIR\NAME.EXE, or C:\NAME.EXE when the directory's DOS form is empty (the root).
std::string DosOwnPath(std::string_view directoryName, std::string_view programName);

// The DOS prompt of that directory followed by the program's name as typed, in lower
// case: C:\ZEF>zefapp, or C:\>zefapp at the root.
std::string DosCommandLine(std::string_view directoryName, std::string_view programName);

// What follows the last "/" of a path: the whole path when there is none.
const char* LastPathName(const char* path);

// The last name of the current directory's path, however long the path is; empty at the
// root, and where it cannot be found (a removed directory, an unreadable parent of a
// path too long for getcwd).
std::string CurrentDirectoryName();
