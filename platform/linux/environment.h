#pragma once
// What the environment says of the terminal and of the machine: the terminal TERM names
// and what stands between it and the program (GNU screen, tmux), the colours that reach
// it, the locale's character set, a terminal known to take the request to grow wrongly,
// and Windows underneath.
#include <cstddef>
#include <cstdint>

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
// The character set the locale names. Only it is looked at; the program itself keeps
// to the C locale. A locale this host does not have is known by its name's codeset
// (de_AT.UTF-8, as a caller's over ssh); the codeset found is copied for the refusal's
// line. Called over a line with no locale variable set at all, the caller did not say,
// and UTF-8 is taken (what a terminal that reaches a board over ssh speaks).
enum class LocaleCharacters : uint8_t { Utf8, Cp437, Other };
LocaleCharacters CharactersOfLocale(char* codeset, size_t size);
// A terminal of the boards (SyncTERM and the like) by its TERM: it speaks code page 437
// in 16 colours whatever the locale (which it does not send), and is 80x25 when the pty
// says nothing of its size. TERM=ansi counts only called over a line: at a local prompt
// it names a terminal of this machine.
bool BoardTerminal();
// Windows runs underneath as the Windows Subsystem for Linux.
bool WindowsUnderneath();
