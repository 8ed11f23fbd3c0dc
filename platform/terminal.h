#pragma once
// The user's terminal as the console device.

// Takes over the controlling terminal and installs it as the Device; draws the screen
// at start. When there is no controlling terminal, it is smaller than 80x25 (after
// asking it to grow), TERM is dumb, or it draws box characters two columns wide, it
// leaves the terminal as found, says so in one line on standard error and ends the
// program with TerminalRefusedExitCode.
void StartTerminalDevice();

constexpr int TerminalRefusedExitCode = 69;
