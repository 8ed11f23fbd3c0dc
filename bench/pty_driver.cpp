// zefbench-pty: runs a command in a pseudo-terminal of 80x25, the way a user's terminal
// would hold it, and measures it.
//
//   zefbench-pty [--keys FILE] [--cwd DIR] [--output FILE] [--read-log FILE]
//                [--quiet-limit SECONDS] [--true-colour] -- COMMAND [ARGS...]
//   zefbench-pty --self-check
//     a shell in the terminal must see 80x25, the terminal type and the typed keys.
//
// The terminal is xterm-256color in a UTF-8 locale, without true colour unless told
// (--true-colour sets COLORTERM=truecolor). The keys of
// FILE are written at once, right after the start, as keys typed ahead (one write, so
// that an escape sequence never straddles the key decoder's Esc timeout). Everything
// the command sends is read and counted; the only thing answered is where the cursor
// is (CSI 6n), as a terminal that draws every character one column wide would: the
// n-th question gets column n of row 1. Prints key=value
// lines: wall time, time to the first byte, bytes and reads, processor time, peak
// resident memory and how the command ended. The read log gets one line per read: the
// milliseconds since the start and the bytes read so far.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string KeysPath;
  std::string Directory;
  std::string OutputPath;
  std::string ReadLogPath;
  int QuietLimitSeconds = 60;
  bool TrueColour = false;
  std::vector<char*> Command;
  std::string* Captured = nullptr;  // when set, what the command sends is kept here
};

struct Measurement {
  double WallMs = 0;
  double FirstByteMs = -1;
  uint64_t Bytes = 0;
  uint64_t Reads = 0;
  bool Stalled = false;
  int Status = 0;
  rusage Usage{};
};

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
  std::fclose(file);
  return true;
}

// ---------------------------------------------------------------- the child

// The terminal as found by a program started from a shell, minus the line discipline's
// own work: no echo of the typed-ahead keys and no CR to NL translation before the
// program has switched to raw mode itself.
void PrepareTerminal(int slave) {
  termios settings;
  if (tcgetattr(slave, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
  }
}

[[noreturn]] void StartChild(int slave, const Options& options) {
  if (login_tty(slave) != 0) _exit(126);
  if (!options.Directory.empty() && chdir(options.Directory.c_str()) != 0) _exit(126);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  if (options.TrueColour) setenv("COLORTERM", "truecolor", 1);
  else unsetenv("COLORTERM");
  execvp(options.Command[0], options.Command.data());
  _exit(127);
}

// ---------------------------------------------------------------- the terminal side

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Answers each CSI 6n in what was read (a question may be cut between two reads).
struct CursorQuestions {
  std::string Tail;  // the last three bytes read: too few to hold a whole question
  int Asked = 0;
};

void AnswerCursorQuestions(int master, CursorQuestions& questions, const char* bytes, size_t length) {
  static const std::string question = "\x1b[6n";
  std::string seen = questions.Tail + std::string(bytes, length);
  for (size_t at = seen.find(question); at != std::string::npos; at = seen.find(question, at + 1)) {
    std::string answer = "\x1b[1;" + std::to_string(++questions.Asked) + "R";
    if (!WriteAll(master, answer)) std::fprintf(stderr, "zefbench-pty: answer not written\n");
  }
  questions.Tail = seen.substr(seen.size() >= question.size() ? seen.size() - question.size() + 1 : 0);
}

// Reads until the last holder of the terminal's other side is gone, or until the
// command has been quiet for too long.
void ReadUntilClosed(int master, Clock::time_point start, const Options& options,
                     std::FILE* output, std::FILE* readLog, Measurement& result) {
  char buffer[65536];
  CursorQuestions questions;
  auto lastOutput = Clock::now();
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    int polled = poll(&ready, 1, 1000);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      if (MillisecondsSince(lastOutput) > options.QuietLimitSeconds * 1000.0) {
        result.Stalled = true;
        return;
      }
      continue;
    }
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EIO: every descriptor of the other side is closed
    double at = MillisecondsSince(start);
    if (result.FirstByteMs < 0) result.FirstByteMs = at;
    lastOutput = Clock::now();
    result.Bytes += static_cast<uint64_t>(got);
    if (readLog) std::fprintf(readLog, "%.3f %llu\n", at, static_cast<unsigned long long>(result.Bytes));
    ++result.Reads;
    if (output) std::fwrite(buffer, 1, static_cast<size_t>(got), output);
    if (options.Captured) options.Captured->append(buffer, static_cast<size_t>(got));
    AnswerCursorQuestions(master, questions, buffer, static_cast<size_t>(got));
  }
}

bool Run(const Options& options, const std::string& keys, Measurement& result) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  PrepareTerminal(slave);
  std::FILE* output = options.OutputPath.empty() ? nullptr : std::fopen(options.OutputPath.c_str(), "wb");
  std::FILE* readLog = options.ReadLogPath.empty() ? nullptr : std::fopen(options.ReadLogPath.c_str(), "w");
  auto start = Clock::now();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(master);
    StartChild(slave, options);
  }
  close(slave);
  if (!keys.empty() && !WriteAll(master, keys)) std::fprintf(stderr, "zefbench-pty: keys not written\n");
  ReadUntilClosed(master, start, options, output, readLog, result);
  if (result.Stalled) kill(child, SIGTERM);
  while (wait4(child, &result.Status, 0, &result.Usage) < 0 && errno == EINTR) {
  }
  result.WallMs = MillisecondsSince(start);
  if (output) std::fclose(output);
  if (readLog) std::fclose(readLog);
  close(master);
  return true;
}

// ---------------------------------------------------------------- report

double Milliseconds(const timeval& time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; }

void Report(const Measurement& result) {
  std::printf("wall_ms=%.3f\nfirst_byte_ms=%.3f\n", result.WallMs, result.FirstByteMs);
  std::printf("bytes=%llu\nreads=%llu\n", static_cast<unsigned long long>(result.Bytes),
              static_cast<unsigned long long>(result.Reads));
  std::printf("user_ms=%.3f\nsystem_ms=%.3f\nmax_rss_kib=%ld\n", Milliseconds(result.Usage.ru_utime),
              Milliseconds(result.Usage.ru_stime), result.Usage.ru_maxrss);
  std::printf("stalled=%d\n", result.Stalled ? 1 : 0);
  if (WIFEXITED(result.Status)) std::printf("exit_code=%d\n", WEXITSTATUS(result.Status));
  else if (WIFSIGNALED(result.Status)) std::printf("signal=%d\n", WTERMSIG(result.Status));
}

// ---------------------------------------------------------------- self-check

int SelfCheck() {
  static char shell[] = "/bin/sh", dashC[] = "-c";
  static char script[] = "stty size; echo \"$TERM\"; dd bs=1 count=5 2>/dev/null";
  std::string captured;
  Options options;
  options.Command = {shell, dashC, script, nullptr};
  options.Captured = &captured;
  options.QuietLimitSeconds = 5;
  Measurement result;
  bool ran = Run(options, "ab\x1b[B", result);
  bool good = ran && !result.Stalled && captured.find("25 80") != std::string::npos &&
              captured.find("xterm-256color") != std::string::npos &&
              captured.find("ab\x1b[B") != std::string::npos;
  std::printf("self-check: %s\n", good ? "ok" : "FAILED");
  if (!good) std::printf("the shell sent: %s\n", captured.c_str());
  return good ? 0 : 1;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string option = argv[i];
    if (option == "--true-colour") {
      options.TrueColour = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (option == "--keys") options.KeysPath = value;
    else if (option == "--cwd") options.Directory = value;
    else if (option == "--output") options.OutputPath = value;
    else if (option == "--read-log") options.ReadLogPath = value;
    else if (option == "--quiet-limit") options.QuietLimitSeconds = std::atoi(value.c_str());
    else return false;
  }
  for (++i; i < argc; ++i) options.Command.push_back(argv[i]);
  options.Command.push_back(nullptr);
  return options.Command.size() > 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--self-check") == 0) return SelfCheck();
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: zefbench-pty [--keys FILE] [--cwd DIR] [--output FILE] [--read-log FILE]\n"
                         "                    [--quiet-limit SECONDS] [--true-colour] -- COMMAND [ARGS...]\n"
                         "       zefbench-pty --self-check\n");
    return 2;
  }
  std::string keys;
  if (!options.KeysPath.empty() && !ReadWholeFile(options.KeysPath, keys)) {
    std::perror(options.KeysPath.c_str());
    return 2;
  }
  Measurement result;
  if (!Run(options, keys, result)) {
    std::perror("zefbench-pty");
    return 2;
  }
  Report(result);
  return 0;
}
