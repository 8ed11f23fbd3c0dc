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
#include "platform/type_ahead.h"

namespace {

// The cursor positions the terminal reported while the start asked for them.
struct CursorReports {
  bool Asked;
  int Count;
  int Row[2], Column[2];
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

// Everything drawn again from the screen last handed over, once there is one: the
// bytes join the next write.
void Repaint() {
  if (Terminal.View.Started) RenderRepaint(Terminal.View, Terminal.Screen, Terminal.Out);
}

// ---- Signals, on the main path ---------------------------------------------------------

// The renderer draws for the terminal's own size; a size the terminal does not give
// leaves the last one known.
void NoteTerminalSize() {
  int columns = 0, rows = 0;
  if (!TtySize(columns, rows) || columns <= 0 || rows <= 0) return;
  Terminal.View.Columns = columns;
  Terminal.View.Rows = rows;
}

// A resize while the program was stopped signalled the shell, not the program.
void TakeBackTerminal() {
  if (!EnterRawMode()) TerminalGone();
  AskTtySizeAgain();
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

void CursorReported(int row, int column) {
  CursorReports& reports = Terminal.Reports;
  if (!reports.Asked || reports.Count == 2) return;  // unasked, or Shift-F3
  reports.Row[reports.Count] = row;
  reports.Column[reports.Count++] = column;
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

// Reads key bytes until the deadline, or with forKey until a key is in the type-ahead.
void WaitUntil(int64_t deadline, bool forKey) {
  for (;;) {
    ActOnSignals();
    int64_t now = MonotonicNanoseconds();
    FinishEscapeIfDue(now);
    if (forKey ? Terminal.Keys.Count > 0 : now >= deadline) return;
    WaitOnce(now, forKey ? INT64_MAX : deadline);
  }
}

void WaitForKeyInTypeAhead() {
  if (Terminal.Keys.Count > 0) return;
  WaitUntil(0, true);
  LoosenSchedule(Terminal.Schedule);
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
[[noreturn]] void Refuse(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::exit(TerminalRefusedExitCode);
}

// The same once it took the terminal's settings: they and its size are given back, and
// nothing else is sent.
[[noreturn]] void RefuseTaken(const char* line) {
  GiveBackTtySize();
  if (Tty.SettingsSaved) tcsetattr(Tty.Fd, TCSANOW, &Tty.Found);
  Tty.Restored = 1;
  Refuse(line);
}

// TERM=dumb declares a terminal that cannot move its cursor (an editor's shell buffer,
// a log). Unset or unknown, TERM is taken as ANSI.
bool TerminalIsDumb() {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "dumb") == 0;
}

bool BigEnough() {
  int columns = 0, rows = 0;
  return TtySize(columns, rows) && columns >= ScreenColumns && rows >= ScreenRows;
}

// Asks the terminal to grow to at least 80x25 (xterm's window operation, which many
// terminals ignore) and gives it a moment. Where it grew, the size found is given back
// at the end; where it did not grow enough, at once (a terminal that grows late must
// not stay grown). Leaves the size found in columns and rows.
bool GrowTerminal(int& columns, int& rows) {
  if (!TtySize(columns, rows)) columns = rows = 0;
  if (columns >= ScreenColumns && rows >= ScreenRows) return true;
  AskTtySize(columns > ScreenColumns ? columns : ScreenColumns,
             rows > ScreenRows ? rows : ScreenRows, columns, rows);
  for (int tries = 0; tries < 15; ++tries) {
    usleep(10000);
    if (BigEnough()) return true;
  }
  GiveBackTtySize();
  return false;
}

[[noreturn]] void RefuseTooSmall(int columns, int rows) {
  char line[256];
  if (columns == 0 || rows == 0)
    std::snprintf(line, sizeof line,
                  "zefapp needs a terminal of at least 80 columns and 25 rows; this one gives "
                  "no size: set it (stty cols 80 rows 25) and start it again.");
  else
    std::snprintf(line, sizeof line,
                  "zefapp needs a terminal of at least 80 columns and 25 rows; this one is "
                  "%dx%d: make the window at least 80x25 and start it again.",
                  columns, rows);
  Refuse(line);
}

// ---- Ambiguous width ---------------------------------------------------------------------
// Box, block and shade characters have an "ambiguous" width in Unicode: a terminal set
// for East Asian text draws them two columns wide, and every screen of the show falls
// apart. The terminal is asked where its cursor is before and after one of them.

// Reads keys (into the type-ahead, as ever) until both reports came or the wait is over.
// With the type-ahead full, answers queued behind the keys cannot be read before the
// show takes some: there is no use waiting.
void AwaitCursorReports(int64_t deadline) {
  for (;;) {
    int64_t now = MonotonicNanoseconds();
    FinishEscapeIfDue(now);
    if (Terminal.Reports.Count == 2 || now >= deadline || BytesToRead() == 0) return;
    WaitOnce(now, deadline);
  }
}

// True when the glyph moved the cursor two columns. No answer in time, or one that
// says something else (the cursor at the right edge, say), is taken as narrow.
bool DrawsBoxGlyphsWide() {
  char glyph[3];
  int glyphLength = GlyphBytes(Terminal.View, 0xCD, glyph);  // the frames' double line
  AppendOutput(Terminal.Out, "\x1b[6n", 4);
  AppendOutput(Terminal.Out, glyph, static_cast<size_t>(glyphLength));
  AppendOutput(Terminal.Out, "\x1b[6n", 4);
  Terminal.Reports = CursorReports{true, 0, {}, {}};
  WriteOut();
  AwaitCursorReports(MonotonicNanoseconds() + CursorReportWait);
  CursorReports& r = Terminal.Reports;
  r.Asked = false;
  return r.Count == 2 && r.Row[1] == r.Row[0] && r.Column[1] == r.Column[0] + 2;
}

// The glyph rubbed out, the cursor back where it was found.
void RubOutWideGlyph() {
  char bytes[48];
  int length = std::snprintf(bytes, sizeof bytes, "\x1b[%d;%dH\x1b[2X", Terminal.Reports.Row[0],
                             Terminal.Reports.Column[0]);
  WriteAllToTty(bytes, static_cast<size_t>(length));
}

void RefuseWideGlyphs() {
  RubOutWideGlyph();
  RefuseTaken(
      "zefapp needs a terminal that draws box and block characters one column wide; this one "
      "draws them two (East Asian ambiguous width set to wide): set that option to narrow "
      "(in xterm, leave out -cjk_width) and start it again.");
}

ColourForm ChooseColours() {
  const char* colourTerm = std::getenv("COLORTERM");
  const char* term = std::getenv("TERM");
  bool trueColour = colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                   std::strcmp(colourTerm, "24bit") == 0);
  bool linuxConsole = term && std::strcmp(term, "linux") == 0;
  return trueColour && !linuxConsole ? ColourForm::TrueColour : ColourForm::Sixteen;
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
                         RestoreMode, OwnPath, CommandLine, WindowsPresent, Leave};
}

}  // namespace

// The keys typed before and during the start wait in the type-ahead.
void StartDevice() {
  if (!OpenTty()) Refuse("zefapp needs a terminal to run in, and found none (no /dev/tty).");
  if (TerminalIsDumb())
    Refuse("zefapp needs a terminal that can move its cursor, and TERM=dumb says this one "
           "cannot: start it in a terminal window.");
  if (!InstallSignalHandlers()) Refuse("zefapp needs signal handlers, and could not install them.");
  int columns, rows;
  if (!GrowTerminal(columns, rows)) RefuseTooSmall(columns, rows);
  if (!EnterRawMode()) RefuseTaken("zefapp needs a terminal that can be put in raw mode.");
  Terminal.View.Colours = ChooseColours();
  Terminal.View.RawBytes = LocaleTakesCp437();
  StartKeyDecoder(Terminal.Decoder, KeyDecoded, CursorReported,
                  Terminal.View.RawBytes ? TypedText::Cp437 : TypedText::Utf8);
  InstallDevice();  // a terminal that goes away from here on ends the program through it
  if (DrawsBoxGlyphsWide()) RefuseWideGlyphs();
  NameTheProgramAtStart();
  NoteTerminalSize();
}
