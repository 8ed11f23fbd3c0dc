#pragma once
// The host's log: one line at a time, under the program's name (syslog on Linux, where
// journald keeps it; nothing in a web page).
#include <string>
#include <string_view>

void WriteLogLine(std::string_view line, bool warning);

#ifdef ZEF_FILE_FAULTS
// The tests' copy of the program's library writes no log: the lines are kept here, each
// with a line end, for the tests to read.
extern std::string LoggedLines;
#endif
