// How the program ends on the terminal: the give-back, the error line on standard
// output, the exit code, and the end that comes from outside.
#include "platform/linux/leaving.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/linux/signals.h"
#include "platform/linux/tty.h"

namespace {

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

}  // namespace

uint8_t ExitCodeOfSignal(int signal) {
  return signal == SIGINT ? 255 : static_cast<uint8_t>(128 + signal);
}

void Leave(uint8_t exitCode, std::string_view errorLine) {
  RestoreTty();
  if (!WriteErrorLine(errorLine)) exitCode = ExitCodeOfSignal(Signals.Ending);
  NoteProgramEnding(exitCode, nullptr);
  std::exit(exitCode);
}

// As the program's own end does, without an error line: an unfinished application file
// goes first.
void EndFromOutside(uint8_t exitCode) {
  AbandonApplicationFile();
  Leave(exitCode, {});
}

void TerminalGone() {
  Tty.Restored = 1;  // nothing left to give back to
  EndFromOutside(128 + SIGHUP);
}
