#pragma once
// The user's terminal as the program's device (the terminal device). StartDevice
// (platform/device.h) takes over the controlling terminal, installs it as the Device and
// draws the screen at start. When there is no controlling terminal, TERM is dumb, it
// draws box characters two columns wide or gives no size, it leaves the terminal as
// found, says so in one line on standard error and ends the program with
// TerminalRefusedExitCode. One smaller than 80x25 (after asking it to grow) shows a
// message until it is made larger; leaving from there with Esc, q or Ctrl-C is the same
// refusal.
constexpr int TerminalRefusedExitCode = 69;
