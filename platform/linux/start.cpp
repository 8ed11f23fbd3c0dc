// The start of the terminal device: StartDevice (platform/device.h), the list of steps
// that take over the controlling terminal, each after the steps it needs.
#include <cstdio>
#include <termios.h>

#include "platform/device.h"
#include "platform/linux/environment.h"
#include "platform/linux/key_input.h"
#include "platform/linux/probe.h"
#include "platform/linux/program_names.h"
#include "platform/linux/refusal.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_device.h"
#include "platform/linux/terminal_record.h"
#include "platform/linux/tty.h"
#include "platform/linux/window_wait.h"

namespace {

void OpenTerminalOrRefuse() {
  if (!OpenTty()) Refuse("no terminal", "zefapp needs a terminal to run in, and found none (no /dev/tty).");
  if (TerminalIsDumb())
    Refuse("dumb terminal", "zefapp needs a terminal that can move its cursor, and TERM=dumb says this one "
           "cannot: start it in a terminal window.");
}

void InstallSignalHandlersOrRefuse() {
  if (!InstallSignalHandlers()) Refuse("signals", "zefapp needs signal handlers, and could not install them.");
}

void EnterRawModeOrRefuse() {
  if (EnterRawMode()) return;
  if (Tty.SettingsSaved) tcsetattr(Tty.Fd, TCSANOW, &Tty.Found);
  Refuse("raw mode", "zefapp needs a terminal that can be put in raw mode.");
}

// The show draws with box, block and shade characters: a terminal that takes neither
// UTF-8 nor code page 437 shows garbage for them (LANG=C, a Latin-1 locale).
void RefuseOtherCharacterSets() {
  char codeset[64];
  if (BoardTerminal() || CharactersOfLocale(codeset, sizeof codeset) != LocaleCharacters::Other) return;
  char reason[96], line[320];
  std::snprintf(reason, sizeof reason, "locale %s", codeset);
  std::snprintf(line, sizeof line,
                "zefapp needs a terminal that shows UTF-8 (or takes code page 437 bytes), and the "
                "locale's character set is %s: set LANG=C.UTF-8 (or another UTF-8 locale) and "
                "start it again.",
                codeset);
  Refuse(reason, line);
}

// How cells go out and typed bytes come in: the colours that reach the terminal, and
// the character set (a board's terminal takes code page 437 whatever the locale).
void ChooseCharactersAndColours() {
  Terminal.View.Colours = ChooseColours();
  char codeset[64];
  Terminal.View.RawBytes = BoardTerminal() || CharactersOfLocale(codeset, sizeof codeset) == LocaleCharacters::Cp437;
}

[[noreturn]] void RefuseWideGlyphs() {
  RefuseTaken("wide glyphs",
      "zefapp needs a terminal that draws box and block characters one column wide; this one "
      "draws them two (East Asian ambiguous width set to wide): set that option to narrow "
      "(in xterm, leave out -cjk_width) and start it again.");
}

}  // namespace

// Each step needs those before it: the terminal, before anything is sent to it; its
// character set, before anything of it is changed; the
// signal handlers before raw mode, so that every end from then on gives the terminal
// back; raw mode before the questions, so that their answers are not echoed; the
// character set before the key input and the probe's glyph; the key input before
// anything is waited for. The keys typed before and during the start wait in the
// type-ahead; the device is the console's once the terminal can show the show.
void StartDevice() {
  OpenTerminalOrRefuse();
  RefuseOtherCharacterSets();
  InstallSignalHandlersOrRefuse();
  EnterRawModeOrRefuse();
  ChooseCharactersAndColours();
  StartKeyInput(Terminal.View.RawBytes ? TypedText::Cp437 : TypedText::Utf8);
  if (DrawsBoxGlyphsWide()) RefuseWideGlyphs();
  TakeLargeEnoughWindow();
  NameTheProgram();
  InstallTerminalDevice();
}
