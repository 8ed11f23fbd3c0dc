#pragma once
// How the program ends on the terminal: the terminal given back, the error line on
// standard output, the exit code. An end from outside (an ending signal, the terminal
// gone) removes an unfinished application file first and writes no error line.
#include <cstdint>
#include <string_view>

// The device's Leave: gives the terminal back, writes the error line (an ending signal
// that comes while it waits for room ends the program by that signal instead).
[[noreturn]] void Leave(uint8_t exitCode, std::string_view errorLine);
[[noreturn]] void EndFromOutside(uint8_t exitCode);
// A terminal that went away ends the program as its hangup would.
[[noreturn]] void TerminalGone();
// The exit code of an ending signal: SIGINT from outside is the operating system's break
// request (255), the rest 128 + the signal's number.
uint8_t ExitCodeOfSignal(int signal);
