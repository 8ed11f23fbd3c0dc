/*
 * Points the entries of the device table at stubs that return at once, then resets the console and
 * starts it over them. A caller that wants output replaces single entries after this call, since
 * the call overwrites the whole table.
 */
#include "fuzz/null_device.h"

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/device.h"

static void NoShow(const ScreenState&, Refresh) {}
static void NoBell() {}
static void NoSleep(uint32_t) {}
static bool NoKey() { return false; }
static KeyCode EnterKey() { return PlainKey(13); }
static void NoWait() {}
static void NoRestore(uint8_t) {}
static std::string_view FixedPath() { return "C:\\ZEF\\ZEFAPP.EXE"; }
static std::string_view NoCommandLine() { return ""; }
static bool NotWindows() { return false; }
// An abort ends the process, which libFuzzer reports as a crash.
static void AbortLeave(uint8_t, std::string_view) { std::abort(); }
static bool KeyAtOnce(uint32_t) { return true; }

void InstallNullDevice() {
  Device = ConsoleDevice{NoShow,    NoBell,    NoSleep,       NoKey,      EnterKey,  NoWait,
                         NoRestore, FixedPath, NoCommandLine, NotWindows, AbortLeave, KeyAtOnce};
  Console = ConsoleState{};
  StartConsole();  // a blank screen in 0x07, the cursor at (1, 2)
}
