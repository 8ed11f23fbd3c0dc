#include "fuzz/null_device.h"

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/device.h"

static void NoShow(Refresh) {}
static void NoBell() {}
static void NoSleep(uint32_t) {}
static bool NoKey() { return false; }
static KeyCode EnterKey() { return PlainKey(13); }
static void NoWait() {}
static void NoRestore() {}
static std::string_view FixedPath() { return "C:\\ZEF\\ZEFAPP.EXE"; }
static bool NotWindows() { return false; }
static void AbortLeave(uint8_t, std::string_view) { std::abort(); }

void InstallNullDevice() {
  Device = ConsoleDevice{NoShow,    NoBell,    NoSleep,   NoKey,    EnterKey,
                         NoWait,    NoRestore, FixedPath, NotWindows, AbortLeave};
  Console = ConsoleState{};
  for (int cell = 0; cell < ScreenBytes; cell += 2) {
    Console.ScreenCells[cell] = ' ';
    Console.ScreenCells[cell + 1] = 0x07;
  }
  Console.CursorX = 1;
  Console.CursorY = 1;
  StartConsole();
}
