// zefbench-rusage: runs a command as its parent would and notes what it cost.
//
//   zefbench-rusage FILE -- COMMAND [ARGS...]
//
// Runs COMMAND (its standard streams and terminal are this program's), waits for it and
// appends one line to FILE: its pid, wall, user and system milliseconds, peak resident
// memory in KiB and how it ended ("exit N" or "signal N"). The times and the memory are
// the command's own and those of every descendant it waited for (wait4's rusage).
// SIGTERM, SIGHUP and SIGINT are passed on to the command. Exits as the command did.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

pid_t Child = 0;
void PassOn(int signal) {
  if (Child > 0) kill(Child, signal);
}

double Milliseconds(const timeval& time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: zefbench-rusage FILE -- COMMAND [ARGS...]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  Child = fork();
  if (Child < 0) return 126;
  if (Child == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  struct sigaction passOn {};
  passOn.sa_handler = PassOn;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &passOn, nullptr);
  int status = 0;
  rusage usage{};
  while (wait4(Child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::string ended = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
  char line[256];
  int length = std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f %ld %s\n", static_cast<int>(Child), wallMs,
                             Milliseconds(usage.ru_utime), Milliseconds(usage.ru_stime), usage.ru_maxrss,
                             ended.c_str());
  // One write to a file opened for appending: the lines of processes ending together
  // never mix.
  int file = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0 || write(file, line, static_cast<size_t>(length)) != length) std::perror(argv[1]);
  if (file >= 0) close(file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
