#pragma once
// What the environment says of the terminal and of the machine: the terminal TERM names
// and what stands between it and the program (GNU screen, tmux), the colours that reach
// it, the locale's character set, a terminal known to take the request to grow wrongly,
// and Windows underneath.
#include "platform/linux/renderer.h"

// TERM=dumb declares a terminal that cannot move its cursor (an editor's shell buffer,
// a log). Unset or unknown, TERM is taken as ANSI.
bool TerminalIsDumb();
// TERM=linux: the Linux console.
bool OnTheLinuxConsole();
// GNU screen, with its own TERM (screen, screen.xterm-256color); STY names its session.
bool InsideGnuScreen();
// tmux, whose TERM is tmux-256color or screen.
bool InsideTmux();
// Konsole sets the pty to the size asked for and keeps showing the window it had, so
// that the top rows of the show are hidden; it says who it is in KONSOLE_VERSION.
bool TakesTheGrowRequestWrongly();

// The exact VGA palette where the terminal says it takes 24-bit colour, unless what
// stands between would lose colours; else the 16 colours.
ColourForm ChooseColours();
// The locale's character set is code page 437: cells go as its bytes, and typed bytes
// are its characters. Only the character set is looked at; the program itself keeps to
// the C locale.
bool LocaleTakesCp437();
// Windows runs underneath as the Windows Subsystem for Linux.
bool WindowsUnderneath();
