#pragma once
// The process itself, for a program that callers reach over a line: what it keeps of
// the environment it is given, and no core dump of what they typed.
#include <string_view>

// Every environment variable whose name keep refuses is dropped.
void KeepOnlyEnvironment(bool (*keep)(std::string_view name));

// No core file and no ptrace by other processes of this user (the answers are
// personal): RLIMIT_CORE 0, and not dumpable.
void ForbidCoreDumps();
