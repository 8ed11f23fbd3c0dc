#pragma once
// Low-level terminal handling: the controlling terminal, its size, raw mode, writing
// every byte, and giving the terminal back as it was found.
#include <csignal>
#include <cstddef>
#include <termios.h>

struct TtyRecord {
  int Fd;
  termios Found;               // the settings as the user had them
  bool SettingsSaved;
  volatile sig_atomic_t Restored;  // set once given back, so a second restore does nothing
};

extern TtyRecord Tty;

// Opens /dev/tty for reading and writing; false when there is no controlling terminal.
bool OpenTty();
// False when the size is not known.
bool TtySize(int& columns, int& rows);
// Saves the settings found, then: no echo, no line buffering, no signals or flow control
// from keys, no translation of input or output, 8-bit characters, reads of one byte.
bool EnterRawMode();
// Writes all of it, going on after interruptions and partial writes; false when the
// terminal went away (or refused the bytes).
bool WriteAllToTty(const char* bytes, size_t length);
// Async-signal-safe: the restore bytes with the cursor at the given screen position,
// then the settings found. Only the first call after EnterRawMode does anything.
void RestoreTty(int cursorX, int cursorY);

// ---- The window size, when the program asked for another ----
// Asks the terminal to take the given size (xterm's window operation CSI 8;rows;cols t,
// which many terminals ignore). The size found is owed from then on: RestoreTty gives
// it back with the rest (a size of 0 is unknown and cannot be given back).
void AskTtySize(int columns, int rows, int foundColumns, int foundRows);
// After a stop gave the size back: asks for the size of AskTtySize again.
void AskTtySizeAgain();
// Async-signal-safe: the bytes that ask for the size found, when it is owed (at most 32;
// it is then no longer owed), else nothing. Returns the length.
int FormatSizeGiveBack(char* out);
// Gives the size found back at once, when it is owed.
void GiveBackTtySize();
