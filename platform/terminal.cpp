// The user's terminal as the console device: the screen through the renderer, keys
// through the key decoder into the type-ahead, pauses on the monotonic clock.
#include "platform/terminal.h"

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

#include "console/console.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/signals.h"
#include "platform/tty.h"
#include "platform/type_ahead.h"
#include "run/failure.h"

namespace {

struct TerminalRecord {
  TerminalView View;
  OutputBuffer Out;  // the next write: a queued bell, then a frame
  KeyDecoder Decoder;
  TypeAhead Keys;
  PauseSchedule Schedule;
  int64_t LastByteAt;
  char OwnPath[64];
  bool InsideWindows;
};

TerminalRecord Terminal;

constexpr int64_t Millisecond = 1'000'000;
constexpr int64_t EscapeWait = EscapeWaitMilliseconds * Millisecond;

void ActOnSignals();
void EndBySignal(int signal);
int BytesToRead();
ssize_t ReadKeyBytes();

// ---- Writing ---------------------------------------------------------------------------

// A terminal that went away ends the program as its hangup would.
[[noreturn]] void TerminalGone() {
  Tty.Restored = 1;  // nothing left to give back to
  EndProgram(128 + SIGHUP);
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

void GiveBackTerminal() { RestoreTty(Console.CursorX, Console.CursorY); }

// ---- Signals, on the main path ---------------------------------------------------------

void NoteTerminalHeight() {
  int columns = 0, rows = 0;
  Terminal.View.ShortRows = TtySize(columns, rows) && rows < ScreenRows ? rows : 0;
}

void TakeBackTerminal() {
  if (!EnterRawMode()) TerminalGone();
  AppendOutput(Terminal.Out, AutoWrapOff, sizeof AutoWrapOff - 1);
  RenderRepaint(Terminal.View, Console, Terminal.Out);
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
    NoteTerminalHeight();
    RenderRepaint(Terminal.View, Console, Terminal.Out);
    WriteOut();
  }
}

// SIGINT from outside is the operating system's break request.
uint8_t ExitCodeOfSignal(int signal) {
  return signal == SIGINT ? 255 : static_cast<uint8_t>(128 + signal);
}

void EndBySignal(int signal) {
  Signals.Ending = 0;
  EndProgram(ExitCodeOfSignal(signal));
}

// ---- Reading keys ------------------------------------------------------------------------

void KeyDecoded(KeyCode key) { PushKey(Terminal.Keys, key); }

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

void Show(Refresh kind) {
  RenderConsole(Terminal.View, Console, kind, Terminal.Out);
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

void RestoreMode() {
  RenderRestoredMode(Terminal.View, Console.StartAttribute, Terminal.Out);
  WriteOut();
}

std::string_view OwnPath() { return Terminal.OwnPath; }
bool InsideWindows() { return Terminal.InsideWindows; }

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

// ---- Start -------------------------------------------------------------------------------

[[noreturn]] void Refuse(const char* reason) {
  std::fprintf(stderr, "zefapp needs %s.\n", reason);
  std::exit(TerminalRefusedExitCode);
}

bool BigEnough() {
  int columns = 0, rows = 0;
  return TtySize(columns, rows) && columns >= ScreenColumns && rows >= ScreenRows;
}

// Asks the terminal to grow to at least 80x25 (xterm's window operation, which many
// terminals ignore) and gives it a moment.
bool GrowTerminal() {
  if (BigEnough()) return true;
  int columns = 0, rows = 0;
  TtySize(columns, rows);
  char request[32];
  int length = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt",
                             rows > ScreenRows ? rows : ScreenRows,
                             columns > ScreenColumns ? columns : ScreenColumns);
  WriteAllToTty(request, static_cast<size_t>(length));
  for (int tries = 0; tries < 15; ++tries) {
    usleep(10000);
    if (BigEnough()) return true;
  }
  return false;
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

bool DetectWindows() {
  return FileMentionsMicrosoft("/proc/sys/kernel/osrelease") ||
         access("/proc/sys/fs/binfmt_misc/WSLInterop", F_OK) == 0;
}

const char* LastName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void NameTheProgram(char* directory, size_t directorySize, char* program, size_t programSize) {
  if (!getcwd(directory, directorySize)) directory[0] = 0;
  ssize_t length = readlink("/proc/self/exe", program, programSize - 1);
  program[length > 0 ? length : 0] = 0;
  if (length <= 0) std::snprintf(program, programSize, "zefapp");
}

void DrawScreenAtStart() {
  char directory[4096], program[4096];
  NameTheProgram(directory, sizeof directory, program, sizeof program);
  DrawStartScreen(LastName(directory), LastName(program));
  std::snprintf(Terminal.OwnPath, sizeof Terminal.OwnPath, "%s",
                DosOwnPath(LastName(directory), LastName(program)).c_str());
}

void InstallDevice() {
  Device = ConsoleDevice{Show, Bell, Sleep, KeyReady, TakeKey, AwaitKey, RestoreMode,
                         OwnPath, InsideWindows, Leave};
}

}  // namespace

void StartTerminalDevice() {
  if (!OpenTty()) Refuse("a terminal to run in, and found none (no /dev/tty)");
  if (!GrowTerminal()) Refuse("a terminal of at least 80 columns and 25 rows");
  if (!InstallSignalHandlers()) Refuse("signal handlers, and could not install them");
  if (!EnterRawMode()) Refuse("a terminal that can be put in raw mode");
  Terminal.View.Colours = ChooseColours();
  Terminal.View.RawBytes = LocaleTakesCp437();
  Terminal.InsideWindows = DetectWindows();
  StartKeyDecoder(Terminal.Decoder, KeyDecoded);
  DrawScreenAtStart();
  InstallDevice();
  AppendOutput(Terminal.Out, AutoWrapOff, sizeof AutoWrapOff - 1);
  RenderRepaint(Terminal.View, Console, Terminal.Out);
  WriteOut();
}
