// The terminal as the program's device, running: frames through the renderer, the bell,
// pauses on the monotonic clock, keys from the type-ahead, the restored video mode, the
// program's names; and the record that every file of the device shares.
#include "platform/linux/terminal_device.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/linux/environment.h"
#include "platform/linux/key_input.h"
#include "platform/linux/leaving.h"
#include "platform/linux/output.h"
#include "platform/linux/stops.h"
#include "platform/linux/terminal_record.h"
#include "platform/linux/tty.h"
#include "platform/type_ahead.h"

TerminalRecord Terminal;

namespace {

// Reads key bytes until the deadline (INT64_MAX: none), with forKey only until a key is
// in the type-ahead.
void WaitUntil(int64_t deadline, bool forKey) {
  for (;;) {
    ActOnSignals();
    int64_t now = MonotonicNanoseconds();
    FinishEscapeIfDue(now);
    if ((forKey && Terminal.Keys.Count > 0) || now >= deadline) return;
    WaitOnce(now, deadline);
  }
}

// True when a key came before the deadline.
bool WaitForKeyInTypeAhead(int64_t deadline = INT64_MAX) {
  if (Terminal.Keys.Count > 0) return true;
  WaitUntil(deadline, true);
  LoosenSchedule(Terminal.Schedule);
  return Terminal.Keys.Count > 0;
}

// The cursor is given back where the screen last showed it. The terminal's size is asked
// before every frame: a window that shrank before its SIGWINCH came (or whose SIGWINCH
// waits) is never drawn past its last row, which would scroll a line into its history.
void Show(const ScreenState& screen, Refresh kind) {
  NoteTerminalSize();
  Terminal.Screen = screen;
  Tty.CursorX = screen.CursorX;
  Tty.CursorY = screen.CursorY;
  RenderScreen(Terminal.View, screen, kind, Terminal.Out);
  WriteOut();
  ActOnSignals();
}

void Bell() { AppendOutput(Terminal.Out, "\a", 1); }

void Sleep(uint32_t milliseconds) {
  int64_t deadline = NextPauseDeadline(Terminal.Schedule, MonotonicNanoseconds(), milliseconds);
  WaitUntil(deadline, false);
}

bool KeyReady() {
  ActOnSignals();
  WaitOnce(MonotonicNanoseconds(), 0);
  FinishEscapeIfDue(MonotonicNanoseconds());
  return Terminal.Keys.Count > 0;
}

KeyCode TakeKey() {
  WaitForKeyInTypeAhead();
  return PopKey(Terminal.Keys);
}

void AwaitKey() { WaitForKeyInTypeAhead(); }

bool AwaitKeyFor(uint32_t milliseconds) {
  return WaitForKeyInTypeAhead(MonotonicNanoseconds() + static_cast<int64_t>(milliseconds) * 1'000'000);
}

void RestoreMode(uint8_t blankAttribute) {
  NoteTerminalSize();
  RenderRestoredMode(Terminal.View, blankAttribute, Terminal.Out);
  WriteOutObeyingSignals();
}

std::string_view OwnPath() { return Terminal.OwnPath; }
std::string_view CommandLine() { return Terminal.CommandLine; }

}  // namespace

void InstallTerminalDevice() {
  Device = ConsoleDevice{Show,    Bell,        Sleep,          KeyReady, TakeKey, AwaitKey,
                         RestoreMode, OwnPath, CommandLine, WindowsUnderneath, Leave, AwaitKeyFor};
}
