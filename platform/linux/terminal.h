#pragma once
// The user's terminal as the console device. StartDevice (platform/device.h) takes over
// the controlling terminal, installs it as the Device and draws the screen at start.
// When there is no controlling terminal, it is smaller than 80x25 (after asking it to
// grow), TERM is dumb, or it draws box characters two columns wide, it leaves the
// terminal as found, says so in one line on standard error and ends the program with
// TerminalRefusedExitCode.
constexpr int TerminalRefusedExitCode = 69;
