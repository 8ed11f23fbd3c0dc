// What goes to the terminal: the write of a frame, given up for an ending signal or a
// stop; the terminal's size; the repaint of the screen last shown or of the message that
// asks for a larger window.
#include "platform/linux/output.h"

#include <climits>
#include <cstdio>

#include "platform/linux/leaving.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal_record.h"
#include "platform/linux/tty.h"
#include "platform/linux/window_message.h"

namespace {

// True when the frame was given up.
bool WriteFrame() {
  const OutputBuffer& out = Terminal.Out;
  for (size_t at = 0;;) {
    size_t written = 0;
    TtyWriteEnd end =
        WriteToTty(out.Bytes + at, out.Length - at, written, Signals.WakeFd, INT64_MAX);
    at += written;
    if (end == TtyWriteEnd::Written) return false;
    if (end == TtyWriteEnd::Gone) TerminalGone();
    EmptyWakePipe();
    if (Signals.Ending || Signals.Stopping) return true;
  }
}

// Centred, in the terminal's own colours, the cursor hidden; on the alternate screen,
// so that the screen found comes back as it was (and where a terminal has none, the
// message is cleared away all the same).
void DrawWindowMessage() {
  OutputBuffer& out = Terminal.Out;
  if (!Tty.OnAlternateScreen) AppendOutput(out, MessageScreenOn, sizeof MessageScreenOn - 1);
  Tty.OnAlternateScreen = 1;
  const char clear[] = "\x1b[?25l\x1b[0m\x1b[2J";
  AppendOutput(out, clear, sizeof clear - 1);
  WindowMessage message;
  LayOutWindowMessage(Terminal.View.Columns, Terminal.View.Rows, message);
  for (int i = 0; i < message.Count; ++i) {
    const WindowMessageLine& line = message.Lines[i];
    char move[24];
    AppendOutput(out, move, static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[%d;%dH",
                                                              line.Row, line.Column)));
    AppendOutput(out, line.Text, static_cast<size_t>(line.Length));
  }
}

}  // namespace

bool WriteOut() {
  bool givenUp = WriteFrame();
  Terminal.Out.Length = 0;
  if (givenUp) DiscardQueuedOutput();
  return givenUp;
}

bool NoteTerminalSize() {
  int columns = 0, rows = 0;
  if (!TtySize(columns, rows) || columns <= 0 || rows <= 0) return false;
  Terminal.View.Columns = columns;
  Terminal.View.Rows = rows;
  return true;
}

void Repaint() {
  if (Terminal.View.Started) RenderRepaint(Terminal.View, Terminal.Screen, Terminal.Out);
  else if (Terminal.WaitingForWindow) DrawWindowMessage();
}
