#pragma once
// Low-level terminal handling: the controlling terminal, its size, raw mode, writing
// without ever being stuck in a write, and giving the terminal back as it was found.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <termios.h>

struct TtyRecord {
  int Fd;                      // non-blocking: a terminal that stops reading never holds a write
  termios Found;               // the settings as the user had them: at start, after each stop
  bool SettingsSaved;
  volatile sig_atomic_t Restored;        // set once given back, so a second restore does nothing
  volatile sig_atomic_t WaitingForRoom;  // a write waits for a terminal that takes nothing
  // Where the cursor is put when the terminal is given back: where the screen last
  // showed it (0 before anything was shown).
  volatile sig_atomic_t CursorX, CursorY;
  // The cursor style the terminal had at start (its DECSCUSR number), given back once
  // the show has set its own; 0, the terminal's default, when it did not say.
  volatile sig_atomic_t CursorStyle;
  // The alternate screen is on (the message that waits for a larger window): the
  // give-back leaves it, which brings back the screen and the cursor as found.
  volatile sig_atomic_t OnAlternateScreen;
};

extern TtyRecord Tty;

// Opens /dev/tty for reading and writing; false when there is no controlling terminal.
bool OpenTty();
// False when the size is not known.
bool TtySize(int& columns, int& rows);
// Saves the settings found, then: no echo, no line buffering, no signals or flow control
// from keys, no translation of input or output, 8-bit characters, reads of one byte.
// The settings are read again each time the terminal was given back (after a stop, as
// less and vim do): what the user changed meanwhile with stty is what the end gives
// back. While the program still holds the terminal (stopped by SIGSTOP, which gave no
// word before) they are the ones found before.
bool EnterRawMode();

enum class TtyWriteEnd : uint8_t {
  Written,   // all of it
  Gone,      // the terminal went away (or refused the bytes)
  Woken,     // wakeFd became readable while the terminal took nothing
  TimedOut,  // the deadline came while the terminal took nothing
};

// Writes as much as the terminal takes and waits for room for the rest, until all of it
// is written, wakeFd (-1: none) is readable or the deadline (MonotonicNanoseconds,
// INT64_MAX: none) passes; written counts the bytes that went out. Async-signal-safe.
TtyWriteEnd WriteToTty(const char* bytes, size_t length, size_t& written, int wakeFd,
                       int64_t deadline);
// Throws away what was written but has not reached the terminal yet: a frame given up
// while the terminal took nothing. Async-signal-safe.
void DiscardQueuedOutput();

// Async-signal-safe: the restore bytes with the cursor at Tty.CursorX and CursorY, as
// far as the terminal takes them within a short wait; then the settings found, and what
// was typed but not read is thrown away, so that it never reaches the shell. Only the
// first call after EnterRawMode does anything.
void RestoreTty();
// The screen of the message that waits for a larger window: the alternate screen,
// entered with the cursor saved; left cleared, so that on a terminal without one the
// message goes all the same, with the cursor back where it was.
inline constexpr char MessageScreenOn[] = "\x1b" "7\x1b[?1049h";
inline constexpr char MessageScreenOff[] = "\x1b[2J\x1b[?1049l\x1b" "8";

// Async-signal-safe: the bytes RestoreTty sends, every block that undoes what the program
// changed on the terminal (at most 128): CAN first, which ends a sequence that a frame
// given up cut in half, the alternate screen left when it is on, then the restore bytes
// with the cursor at the given screen position and the cursor style found, then the
// window size when one is owed. Returns the length.
size_t FormatGiveBack(char* out, int cursorX, int cursorY);

// ---- The window size, when the program asked for another ----
// The requests below are handed back as bytes (at most 32, returning their length) for
// the caller to write, so that an ending signal is obeyed while they wait for room.
// The bytes that ask the terminal to take the given size (xterm's window operation
// CSI 8;rows;cols t, which many terminals ignore). The size found is owed from then on:
// RestoreTty gives it back with the rest (a size of 0 is unknown and cannot be given
// back).
int AskTtySize(char* out, int columns, int rows, int foundColumns, int foundRows);
// After a stop gave the size back: the request of AskTtySize again, while the size is
// still the program's to give back.
int AskTtySizeAgain(char* out);
// Async-signal-safe: the bytes that ask for the size found, when it is owed (it is then
// no longer owed), else nothing.
int FormatSizeGiveBack(char* out);
// The size found given back for good, when it is owed: the terminal did not grow in
// time, so whatever size it takes from now on is the user's, not asked again after a
// stop and not given back at the end.
int SettleTtySize(char* out);
