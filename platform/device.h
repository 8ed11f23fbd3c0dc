#pragma once
// The seam under the console. The console operations (console/console.h) keep the
// screen, window, cursor and attribute in the global Console record; a device makes a
// screen, a keyboard and a clock out of them. There are two devices: the user's
// terminal (platform/terminal.cpp) and the test console (tests/support/), and the
// scenes never know which one they run on.
#include <cstdint>
#include <string_view>

// A key as the PC keyboard reports it: the character in the low byte, the scan code in
// the high byte. A character of 0 marks an extended key (an arrow, a function key, Alt
// with a letter); its scan code is then what GetKey hands out on the next call.
using KeyCode = uint16_t;
constexpr KeyCode PlainKey(uint8_t character) { return character; }
constexpr KeyCode ExtendedKey(uint8_t scanCode) { return static_cast<KeyCode>(scanCode << 8); }

enum class Refresh : uint8_t {
  Cells,        // show the cells that changed, the cursor and its shape
  WholeScreen,  // a whole-screen copy: all of it must appear in one step
};

struct ConsoleDevice {
  // Make the screen show Console.ScreenCells and the cursor, before returning.
  void (*Show)(Refresh kind);
  void (*Bell)();
  // Block for this many milliseconds; keys typed meanwhile go to the type-ahead.
  void (*Sleep)(uint32_t milliseconds);
  bool (*KeyReady)();
  // Block until a key is in the type-ahead, then take the oldest one.
  KeyCode (*TakeKey)();
  // Block until a key is in the type-ahead; take nothing.
  void (*AwaitKey)();
  // The terminal side of RestoreVideoMode: the screen cleared in the mode's own
  // colours, the cursor home in its default shape.
  void (*RestoreMode)();
  // The program's own full path in its DOS form, for example C:\ZEF\ZEFAPP.EXE.
  std::string_view (*OwnPath)();
  bool (*InsideWindows)();
  // End the program: the screen left as it is, the run-time error line (if any) on
  // standard output, the exit code to the operating system. Never returns.
  void (*Leave)(uint8_t exitCode, std::string_view errorLine);
};

extern ConsoleDevice Device;
