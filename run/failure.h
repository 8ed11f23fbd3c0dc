#pragma once
// How the program ends, and the rule for a failed console or file operation.
#include <cstdint>
#include <source_location>
#include <string>

// The result of the last file operation: 0, or the DOS error number of its failure.
extern uint16_t IoResult;

// Ends the program with this exit code; with a failure's error line when one is given.
[[noreturn]] void EndProgram(uint8_t exitCode, std::string_view errorLine = {});

// Called at once after every console write and every file operation: returns only when
// the operation succeeded, otherwise ends the program with the run-time error line and
// the error number as exit code.
void CheckIo(std::source_location where = std::source_location::current());

// "Runtime error 005 at 1A2B:0042." with its line end. The location is four hex digits
// naming the source file and four giving the line.
std::string RuntimeErrorLine(uint16_t errorNumber, std::source_location where);
