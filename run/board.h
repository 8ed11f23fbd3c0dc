#pragma once
// The board around the show, for a program that sshd or a telnet daemon starts for each
// caller (--drop-box): the process made safe, the drop box checked before the caller
// types anything, the key waits limited, and one line in the host's log per call.
#include <cstdint>
#include <string>
#include <string_view>

// Before the device starts; nothing when the program is not a board. A drop box that a
// file cannot be written into ends the program here with the run-time error line that
// the failed write would have ended it with.
void StartBoard();

// After the console started: a board's key waits end in the idle line drop.
void LimitKeyWaits();

// The names of the environment a board keeps: what sshd or the telnet daemon passes of
// the caller's terminal, and the caller's address.
bool CallerMayPass(std::string_view name);

// The call's line in the host's log, at the program's end (DeviceStart.Ending).
void LogCall(uint8_t exitCode, const char* refusal);

// "node 3 from 192.0.2.7: saved 20261224-231502-AB-ZEF.APP after 312 s".
std::string CallLogLine(uint8_t exitCode, const char* refusal, int64_t endedAt);
