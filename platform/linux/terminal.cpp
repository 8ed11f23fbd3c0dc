// The user's terminal as the console device: the screen through the renderer, keys
// through the key decoder into the type-ahead, pauses on the monotonic clock.
#include "platform/linux/terminal.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/renderer.h"
#include "platform/linux/signals.h"
#include "platform/linux/tty.h"
#include "platform/linux/window_message.h"
#include "platform/type_ahead.h"

namespace {

// What the terminal answered while the start asked it about its cursor: where it stood
// before the probe, before its glyph and after it, and its style.
constexpr int ProbeReportCount = 3;

struct CursorReports {
  bool Asked;
  int Count;
  int Row[ProbeReportCount], Column[ProbeReportCount];
};

struct TerminalRecord {
  TerminalView View;
  // The screen as last handed over, drawn again whole on a resize and after a stop;
  // there is none before the first frame (View.Started).
  ScreenState Screen;
  OutputBuffer Out;  // the next write: a queued bell, then a frame
  KeyDecoder Decoder;
  TypeAhead Keys;
  PauseSchedule Schedule;
  int64_t LastByteAt;
  CursorReports Reports;
  bool WaitingForWindow;  // the message that asks for a larger window is up
  char OwnPath[64];
  char CommandLine[64];
};

TerminalRecord Terminal;

constexpr int64_t Millisecond = 1'000'000;
constexpr int64_t EscapeWait = EscapeWaitMilliseconds * Millisecond;
// How long the start waits for the terminal to say where its cursor is. A terminal on
// this machine answers within a millisecond, one over ssh within a network round trip;
// one that never answers costs the start this much once.
constexpr int64_t CursorReportWait = 200 * Millisecond;

void ActOnSignals();
[[noreturn]] void EndFromOutside(uint8_t exitCode);
void EndBySignal(int signal);
int BytesToRead();
ssize_t ReadKeyBytes();

// ---- Writing ---------------------------------------------------------------------------

// A terminal that went away ends the program as its hangup would.
[[noreturn]] void TerminalGone() {
  Tty.Restored = 1;  // nothing left to give back to
  EndFromOutside(128 + SIGHUP);
}

// A frame that the terminal does not take is waited for however long it takes (a paused
// pane goes on where it was when it is resumed), but not past an ending signal or a
// stop: the frame is then given up. True when it was.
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

// What is queued of a frame given up is thrown away, so that the give-back finds room at
// once; a stop repaints everything once continued, the given-up frame with it.
void WriteOut() {
  bool givenUp = WriteFrame();
  Terminal.Out.Length = 0;
  if (!givenUp) return;
  DiscardQueuedOutput();
  ActOnSignals();
}

void GiveBackTerminal() { RestoreTty(); }

void DrawWindowMessage();

// Everything drawn again from the screen last handed over, once there is one, or the
// message that waits for a larger window while it is up: the bytes join the next write.
void Repaint() {
  if (Terminal.View.Started) RenderRepaint(Terminal.View, Terminal.Screen, Terminal.Out);
  else if (Terminal.WaitingForWindow) DrawWindowMessage();
}

// The bytes written at once, as every write: an ending signal is obeyed while they wait.
void Send(const char* bytes, size_t length) {
  AppendOutput(Terminal.Out, bytes, length);
  WriteOut();
}

// ---- Signals, on the main path ---------------------------------------------------------

// The renderer draws for the terminal's own size; a size the terminal does not give
// leaves the last one known, and false.
bool NoteTerminalSize() {
  int columns = 0, rows = 0;
  if (!TtySize(columns, rows) || columns <= 0 || rows <= 0) return false;
  Terminal.View.Columns = columns;
  Terminal.View.Rows = rows;
  return true;
}

// A resize while the program was stopped signalled the shell, not the program.
void TakeBackTerminal() {
  if (!EnterRawMode()) TerminalGone();
  char request[32];
  AppendOutput(Terminal.Out, request, static_cast<size_t>(AskTtySizeAgain(request)));
  NoteTerminalSize();  // the size may have changed while stopped; a regrow comes as a resize
  Repaint();
  WriteOut();
}

// Keys typed before the stop stay the show's: what the type-ahead has room for is read
// before the give-back throws away the rest of what waits.
void TakeWaitingKeys() {
  while (BytesToRead() > 0 && ReadKeyBytes() > 0) {
  }
}

void Suspend() {
  TakeWaitingKeys();
  GiveBackTerminal();
  int64_t stoppedAt = MonotonicNanoseconds();
  StopWithDefaultAction();
  Signals.Continued = 0;
  ShiftSchedule(Terminal.Schedule, MonotonicNanoseconds() - stoppedAt);
  TakeBackTerminal();
}

void ActOnSignals() {
  if (Signals.Ending) EndBySignal(Signals.Ending);
  if (Signals.Stopping) {
    Signals.Stopping = 0;
    Suspend();
  }
  if (Signals.Continued) {  // stopped by SIGSTOP, which gave us no word before
    Signals.Continued = 0;
    TakeBackTerminal();
  }
  if (Signals.Resized) {
    Signals.Resized = 0;
    NoteTerminalSize();
    Repaint();
    WriteOut();
  }
}

// SIGINT from outside is the operating system's break request.
uint8_t ExitCodeOfSignal(int signal) {
  return signal == SIGINT ? 255 : static_cast<uint8_t>(128 + signal);
}

void EndBySignal(int signal) {
  Signals.Ending = 0;
  EndFromOutside(ExitCodeOfSignal(signal));
}

// ---- Reading keys ------------------------------------------------------------------------

void KeyDecoded(KeyCode key) { PushKey(Terminal.Keys, key); }

// Only while the start asks: a style reported later, or typed, changes nothing.
void CursorStyleReported(int style) {
  if (!Terminal.Reports.Asked) return;
  Tty.CursorStyle = style;
  Terminal.View.DefaultCursorStyle = style;
}

void CursorReported(int row, int column) {
  CursorReports& reports = Terminal.Reports;
  if (!reports.Asked || reports.Count == ProbeReportCount) return;  // unasked, or Shift-F3
  reports.Row[reports.Count] = row;
  reports.Column[reports.Count++] = column;
}

// From the start, and again with nothing held once the keys typed while the message that
// waits for a larger window was up are dropped.
void StartDecoder() {
  StartKeyDecoder(Terminal.Decoder, KeyDecoded, CursorReported,
                  Terminal.View.RawBytes ? TypedText::Cp437 : TypedText::Utf8, CursorStyleReported);
}

// Room for the keys of what may be read now: a byte gives at most two keys, and the
// decoder may hold back a sequence that a timeout turns into more.
int BytesToRead() {
  int room = (TypeAheadRoom(Terminal.Keys) - KeyDecoderHeldBytes) / 2;
  return room < 0 ? 0 : room > 512 ? 512 : room;
}

// The bytes read: 0 when none were waiting.
ssize_t ReadKeyBytes() {
  uint8_t bytes[512];
  ssize_t count = read(Tty.Fd, bytes, static_cast<size_t>(BytesToRead()));
  if (count == 0) TerminalGone();
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return 0;
    TerminalGone();
  }
  for (ssize_t i = 0; i < count; ++i) FeedKeyByte(Terminal.Decoder, bytes[i]);
  Terminal.LastByteAt = MonotonicNanoseconds();
  return count;
}

// Quiet on the line counts only while it is being read: with the type-ahead full the
// rest of a sequence may already be waiting unread in the kernel.
void FinishEscapeIfDue(int64_t now) {
  if (!KeyDecoderWaiting(Terminal.Decoder)) return;
  if (BytesToRead() == 0) {
    Terminal.LastByteAt = now;
    return;
  }
  if (now - Terminal.LastByteAt >= EscapeWait) FeedKeyTimeout(Terminal.Decoder);
}

// The kernel lets a wait run over by a thousandth of its length (5 ms on a 5 s pause),
// so a long wait stops short by a little more than that and the next, short one ends
// on the deadline.
timespec WaitLength(int64_t now, int64_t wakeAt) {
  int64_t left = wakeAt - now;
  if (left < 0) left = 0;
  if (left > 2 * Millisecond) left -= left / 512 + Millisecond / 4;
  return {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

// One wait: until wakeAt (INT64_MAX: no limit), a key byte or a signal.
void WaitOnce(int64_t now, int64_t wakeAt) {
  bool room = BytesToRead() > 0;
  if (room && KeyDecoderWaiting(Terminal.Decoder) && Terminal.LastByteAt + EscapeWait < wakeAt)
    wakeAt = Terminal.LastByteAt + EscapeWait;
  pollfd fds[2] = {{Signals.WakeFd, POLLIN, 0}, {room ? Tty.Fd : -1, POLLIN, 0}};
  timespec length = WaitLength(now, wakeAt);
  int ready = ppoll(fds, 2, wakeAt == INT64_MAX ? nullptr : &length, nullptr);
  if (ready <= 0) return;
  if (fds[0].revents) EmptyWakePipe();
  if (fds[1].revents) ReadKeyBytes();
}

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

// ---- The device --------------------------------------------------------------------------

// The cursor is given back where the screen last showed it.
void Show(const ScreenState& screen, Refresh kind) {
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
  return WaitForKeyInTypeAhead(MonotonicNanoseconds() + static_cast<int64_t>(milliseconds) * Millisecond);
}

void RestoreMode(uint8_t blankAttribute) {
  RenderRestoredMode(Terminal.View, blankAttribute, Terminal.Out);
  WriteOut();
}

std::string_view OwnPath() { return Terminal.OwnPath; }
std::string_view CommandLine() { return Terminal.CommandLine; }

// Standard output may be a pipe that nobody reads, or the terminal while it takes
// nothing: each write waits for room first, and an ending signal ends the wait. False
// when one did.
bool WriteErrorLine(std::string_view line) {
  while (!line.empty()) {
    pollfd fds[2] = {{STDOUT_FILENO, POLLOUT, 0}, {Signals.WakeFd, POLLIN, 0}};
    int ready = ppoll(fds, 2, nullptr, nullptr);
    if (fds[1].revents) EmptyWakePipe();
    if (Signals.Ending) return false;
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0 || !fds[0].revents) continue;
    ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return true;  // nowhere to go: lost, as on DOS
    line.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

[[noreturn]] void Leave(uint8_t exitCode, std::string_view errorLine) {
  GiveBackTerminal();
  if (!WriteErrorLine(errorLine)) exitCode = ExitCodeOfSignal(Signals.Ending);
  NoteProgramEnding(exitCode, nullptr);
  std::exit(exitCode);
}

// A signal or a terminal that went away ends the program as the program's own end
// does, without an error line: an unfinished application file goes first.
void EndFromOutside(uint8_t exitCode) {
  AbandonApplicationFile();
  Leave(exitCode, {});
}

// ---- Start -------------------------------------------------------------------------------

// Ends the program before it took over the terminal: one line on standard error.
[[noreturn]] void Refuse(const char* reason, const char* line) {
  std::fprintf(stderr, "%s\n", line);
  NoteProgramEnding(TerminalRefusedExitCode, reason);
  std::exit(TerminalRefusedExitCode);
}

// The same once it took the terminal: what the start changed is given back (the
// message's screen, the size it asked for, the settings), nothing else is sent, and
// what was typed meanwhile is thrown away.
[[noreturn]] void RefuseTaken(const char* reason, const char* line) {
  if (Tty.OnAlternateScreen) {
    AppendOutput(Terminal.Out, MessageScreenOff, sizeof MessageScreenOff - 1);
    AppendOutput(Terminal.Out, "\x1b[?25h", 6);
  }
  char size[32];
  Send(size, static_cast<size_t>(SettleTtySize(size)));
  tcsetattr(Tty.Fd, TCSANOW, &Tty.Found);
  tcflush(Tty.Fd, TCIFLUSH);
  Tty.Restored = 1;
  Tty.OnAlternateScreen = 0;
  Refuse(reason, line);
}

// TERM=dumb declares a terminal that cannot move its cursor (an editor's shell buffer,
// a log). Unset or unknown, TERM is taken as ANSI.
bool TerminalIsDumb() {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "dumb") == 0;
}

bool TermIs(const char* name) {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, name) == 0;
}

// TERM is the name given or a variant of it (screen.xterm-256color, tmux-256color).
bool TermIsKindOf(const char* name) {
  const char* term = std::getenv("TERM");
  size_t length = std::strlen(name);
  return term && std::strncmp(term, name, length) == 0 &&
         (term[length] == 0 || term[length] == '.' || term[length] == '-');
}

// GNU screen, with its own TERM (screen, screen.xterm-256color); STY names its session.
bool InsideGnuScreen() { return std::getenv("STY") && TermIsKindOf("screen"); }
// tmux, whose TERM is tmux-256color or screen.
bool InsideTmux() {
  return std::getenv("TMUX") && (TermIsKindOf("tmux") || TermIsKindOf("screen"));
}

// ---- Asking the terminal about its cursor --------------------------------------------------
// Box, block and shade characters have an "ambiguous" width in Unicode: a terminal set
// for East Asian text draws them two columns wide, and every screen of the show falls
// apart. The terminal is asked where its cursor is before and after one of them, and,
// beside it, for the style of its cursor, which is given back at the end. The glyph is
// rubbed out once the answers are in, so that nothing of it stays on the terminal or
// goes into its scrollback when the show clears the screen.

// Reads keys (into the type-ahead, as ever) until every report came or the wait is
// over. With the type-ahead full, answers queued behind the keys cannot be read before
// the show takes some: there is no use waiting.
void AwaitCursorReports(int64_t deadline) {
  for (;;) {
    ActOnSignals();
    int64_t now = MonotonicNanoseconds();
    FinishEscapeIfDue(now);
    bool allIn = Terminal.Reports.Count == ProbeReportCount;
    if (allIn || now >= deadline || BytesToRead() == 0) return;
    WaitOnce(now, deadline);
  }
}

// DECRQSS for the cursor style (DCS $ q SP q ST). Not on the Linux console, which takes
// no strings and would show it, nor inside GNU screen, which hands a string's text on to
// the terminal around it, where it would show.
bool AsksCursorStyle() { return !TermIs("linux") && !InsideGnuScreen(); }

// The cursor saved; its place reported; the style asked for; its place again; the
// glyph; its place once more; the cursor back where it was found. The answer to the
// style comes before the last report, so a terminal that answers costs no wait.
void SendProbe() {
  AppendOutput(Terminal.Out, "\x1b" "7\x1b[6n", 6);
  if (AsksCursorStyle()) AppendOutput(Terminal.Out, "\x1bP$q q\x1b\\", 8);
  AppendOutput(Terminal.Out, "\x1b[6n", 4);
  char glyph[3];
  int glyphLength = GlyphBytes(Terminal.View, 0xCD, glyph);  // the frames' double line
  AppendOutput(Terminal.Out, glyph, static_cast<size_t>(glyphLength));
  AppendOutput(Terminal.Out, "\x1b[6n\x1b" "8", 6);
  Terminal.Reports = CursorReports{true, 0, {}, {}};
  WriteOut();
}

// The cells the probe's output covered, from where the cursor was found; only the
// glyph's where the terminal did not say.
int ProbedCells() {
  const CursorReports& r = Terminal.Reports;
  if (r.Count < ProbeReportCount) return 1;
  if (r.Row[2] != r.Row[0]) return 2;  // wrapped at the right edge: the glyph's two at most
  return r.Column[2] > r.Column[0] ? r.Column[2] - r.Column[0] : 1;
}

// The probe, its answers awaited, the glyph rubbed out. True when the glyph moved the
// cursor two columns; no answer in time, or one that says something else (the cursor at
// the right edge, say), is taken as narrow.
bool DrawsBoxGlyphsWide() {
  SendProbe();
  AwaitCursorReports(MonotonicNanoseconds() + CursorReportWait);
  CursorReports& r = Terminal.Reports;
  r.Asked = false;
  char rubOut[16];
  Send(rubOut, static_cast<size_t>(std::snprintf(rubOut, sizeof rubOut, "\x1b[%dX", ProbedCells())));
  return r.Count == ProbeReportCount && r.Row[2] == r.Row[1] && r.Column[2] == r.Column[1] + 2;
}

[[noreturn]] void RefuseWideGlyphs() {
  RefuseTaken("wide glyphs",
      "zefapp needs a terminal that draws box and block characters one column wide; this one "
      "draws them two (East Asian ambiguous width set to wide): set that option to narrow "
      "(in xterm, leave out -cjk_width) and start it again.");
}

// ---- A window too small --------------------------------------------------------------------
// A window smaller than 80x25 is asked to grow (xterm's window operation, which many
// terminals ignore) and given a moment to. Where it stays smaller, a message says what
// the show needs and waits, in the terminal's own colours on its alternate screen, until
// the window is made larger; then the screen as found comes back and the show starts.

bool WindowLargeEnough() {
  return Terminal.View.Columns >= ScreenColumns && Terminal.View.Rows >= ScreenRows;
}

// Konsole sets the pty to the size asked for and keeps showing the window it had, so
// that the top rows of the show are hidden; it says who it is in KONSOLE_VERSION.
bool TakesTheGrowRequestWrongly() { return std::getenv("KONSOLE_VERSION") != nullptr; }

// How long a terminal asked to grow has to do so before the message shows.
constexpr int64_t GrowWait = 150 * Millisecond;
constexpr int64_t GrowCheckEvery = 10 * Millisecond;

// Asks the terminal to grow to at least 80x25 and waits a moment for it (keys typed
// meanwhile are the show's). Where it grew, the size found is given back at the end;
// where it did not, at once: one that grows late must not stay grown, and a size the
// user gives it from then on is the user's.
void AskToGrow() {
  int columns = Terminal.View.Columns, rows = Terminal.View.Rows;
  char request[32];
  Send(request, static_cast<size_t>(AskTtySize(request, columns > ScreenColumns ? columns : ScreenColumns,
                                               rows > ScreenRows ? rows : ScreenRows, columns, rows)));
  for (int64_t deadline = MonotonicNanoseconds() + GrowWait;;) {
    ActOnSignals();
    NoteTerminalSize();
    int64_t now = MonotonicNanoseconds();
    if (WindowLargeEnough() || now >= deadline) break;
    WaitOnce(now, now + GrowCheckEvery < deadline ? now + GrowCheckEvery : deadline);
  }
  if (!WindowLargeEnough()) Send(request, static_cast<size_t>(SettleTtySize(request)));
}

void FormatTooSmall(char* line, size_t size) {
  std::snprintf(line, size,
                "zefapp needs a terminal of at least 80 columns and 25 rows; this one is %dx%d: "
                "make the window at least 80x25 and start it again.",
                Terminal.View.Columns, Terminal.View.Rows);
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

// Esc, q and Ctrl-C leave the message.
bool LeavesTheWait(KeyCode key) {
  return key == PlainKey(27) || key == PlainKey('q') || key == PlainKey('Q') || key == PlainKey(3);
}

// Keys typed while the message is up are not the show's: leaving keys end the program
// with the refusal, the rest are dropped.
void TakeKeysWhileWaiting() {
  while (Terminal.Keys.Count > 0) {
    if (!LeavesTheWait(PopKey(Terminal.Keys))) continue;
    char line[256];
    FormatTooSmall(line, sizeof line);
    RefuseTaken("window too small", line);
  }
}

// Until the window is at least 80x25, redrawn on every resize; what was typed while it
// was up, read or not, goes with it.
void AwaitLargeEnoughWindow() {
  Terminal.WaitingForWindow = true;
  Repaint();
  WriteOut();
  for (;;) {
    ActOnSignals();  // a resize draws the message again
    int64_t now = MonotonicNanoseconds();
    FinishEscapeIfDue(now);
    TakeKeysWhileWaiting();
    if (WindowLargeEnough()) break;
    WaitOnce(now, INT64_MAX);
  }
  Terminal.WaitingForWindow = false;
  tcflush(Tty.Fd, TCIFLUSH);
  StartDecoder();
  Send(MessageScreenOff, sizeof MessageScreenOff - 1);
  Tty.OnAlternateScreen = 0;
}

// A window of at least 80x25, its size in the view. One that gives no size cannot be
// waited for: nothing would tell when it is large enough.
void TakeLargeEnoughWindow() {
  NoteTerminalSize();
  if (!WindowLargeEnough() && !TakesTheGrowRequestWrongly()) AskToGrow();
  if (Terminal.View.Columns == 0 || Terminal.View.Rows == 0)
    RefuseTaken("no window size",
                "zefapp needs a terminal of at least 80 columns and 25 rows; this one gives no "
                "size: set it (stty cols 80 rows 25) and start it again.");
  if (!WindowLargeEnough()) AwaitLargeEnoughWindow();
  if (!NoteTerminalSize()) TerminalGone();  // it had one a moment ago: it went away
}

// ---- Colours and characters ----------------------------------------------------------------

// The exact VGA palette where the terminal says it takes 24-bit colour, unless what
// stands between would lose colours: the Linux console folds it into 8 (brown turns
// red), GNU screen 4 drops it, and tmux brings it down to the colours of the terminal
// around it, which for one of 8 colours turns dark grey into black. The 16 colours get
// through all of them.
ColourForm ChooseColours() {
  const char* colourTerm = std::getenv("COLORTERM");
  bool trueColour = colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                   std::strcmp(colourTerm, "24bit") == 0);
  bool between = TermIs("linux") || InsideGnuScreen() || InsideTmux();
  return trueColour && !between ? ColourForm::TrueColour : ColourForm::Sixteen;
}

// Only the character set is looked at; the program itself keeps to the C locale.
bool LocaleTakesCp437() {
  if (!std::setlocale(LC_CTYPE, "")) return false;
  const char* codeset = nl_langinfo(CODESET);
  bool cp437 = strcasecmp(codeset, "IBM437") == 0 || strcasecmp(codeset, "CP437") == 0;
  std::setlocale(LC_CTYPE, "C");
  return cp437;
}

bool FileMentionsMicrosoft(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256] = {};
  ssize_t count = read(fd, text, sizeof text - 1);
  close(fd);
  return count > 0 && strcasestr(text, "microsoft") != nullptr;
}

// Windows runs underneath as the Windows Subsystem for Linux: its kernel names
// Microsoft, or its interop with Windows programs is registered.
bool WindowsPresent() {
  return FileMentionsMicrosoft("/proc/sys/kernel/osrelease") ||
         access("/proc/sys/fs/binfmt_misc/WSLInterop", F_OK) == 0;
}

void NameTheProgram(char* program, size_t programSize) {
  ssize_t length = readlink("/proc/self/exe", program, programSize - 1);
  program[length > 0 ? length : 0] = 0;
  if (length <= 0) std::snprintf(program, programSize, "zefapp");
}

// The program stands as a DOS program in the current directory: its own path, and the
// command line typed at that directory's prompt.
void NameTheProgramAtStart() {
  char program[4096];
  NameTheProgram(program, sizeof program);
  std::string directory = CurrentDirectoryName();
  std::snprintf(Terminal.OwnPath, sizeof Terminal.OwnPath, "%s",
                DosOwnPath(directory, LastPathName(program)).c_str());
  std::snprintf(Terminal.CommandLine, sizeof Terminal.CommandLine, "%s",
                DosCommandLine(directory, LastPathName(program)).c_str());
}

void InstallDevice() {
  Device = ConsoleDevice{Show,    Bell,        Sleep,          KeyReady, TakeKey, AwaitKey,
                         RestoreMode, OwnPath, CommandLine, WindowsPresent, Leave, AwaitKeyFor};
}

}  // namespace

// The keys typed before and during the start wait in the type-ahead.
void StartDevice() {
  if (!OpenTty()) Refuse("no terminal", "zefapp needs a terminal to run in, and found none (no /dev/tty).");
  if (TerminalIsDumb())
    Refuse("dumb terminal", "zefapp needs a terminal that can move its cursor, and TERM=dumb says this one "
           "cannot: start it in a terminal window.");
  if (!InstallSignalHandlers()) Refuse("signals", "zefapp needs signal handlers, and could not install them.");
  if (!EnterRawMode()) {
    if (Tty.SettingsSaved) tcsetattr(Tty.Fd, TCSANOW, &Tty.Found);
    Refuse("raw mode", "zefapp needs a terminal that can be put in raw mode.");
  }
  Terminal.View.Colours = ChooseColours();
  Terminal.View.RawBytes = LocaleTakesCp437();
  StartDecoder();
  InstallDevice();  // a terminal that goes away from here on ends the program through it
  if (DrawsBoxGlyphsWide()) RefuseWideGlyphs();
  TakeLargeEnoughWindow();
  NameTheProgramAtStart();
}
