#pragma once
// The user's terminal as the console device.

// Takes over the controlling terminal and installs it as the Device; draws the screen
// at start. When there is no controlling terminal, or it is smaller than 80x25, it
// changes nothing, says so on standard error and ends the program with
// TerminalRefusedExitCode.
void StartTerminalDevice();

constexpr int TerminalRefusedExitCode = 69;
