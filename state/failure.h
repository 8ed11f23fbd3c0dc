#pragma once
// How the program ends, and the rule for a failed console or file operation.
#include <cstdint>
#include <string>
#include <string_view>

// A place in the source, as the compiler names it where a call stands.
struct SourcePlace {
  const char* File;
  unsigned Line;
  static constexpr SourcePlace Here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// The result of the last file operation: 0, or the DOS error number of its failure.
extern uint16_t IoResult;

// Ends the program with this exit code; with a failure's error line when one is given.
[[noreturn]] void EndProgram(uint8_t exitCode, std::string_view errorLine = {});

// Called at once after every console write and every file operation: returns only when
// the operation succeeded, otherwise ends the program with the run-time error line and
// the error number as exit code.
void CheckIo(SourcePlace where = SourcePlace::Here());

// "Runtime error 005 at 1A2B:0042." with its line end. The location is four hex digits
// naming the source file and four giving the line.
std::string RuntimeErrorLine(uint16_t errorNumber, SourcePlace where);
