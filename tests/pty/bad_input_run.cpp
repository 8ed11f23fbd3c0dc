// A whole run of the real program on an 80x25 pseudo-terminal, fed bad input at every key
// read: replies and reports that terminals send unasked, invalid UTF-8, random bytes and
// a paste of 10,000 bytes into the line editor. None of it may move the menu or land in
// an answer; the answers in the application file must be exactly the typed parts of the
// paste, each cut at its question's limit; the run must come to its end.
//
//   bad_input_run PROGRAM
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/bad_input.h"

namespace {

const char* Program;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- What is sent ----------------------------------------------------------------------

// Random bytes beyond the limit of an answer: none of them may act there, so Enter,
// Backspace and the Esc that could begin a sequence are left out.
std::string RandomIgnoredBytes(std::mt19937& random, size_t count) {
  std::string bytes;
  while (bytes.size() < count) {
    char b = static_cast<char>(random() & 0xFF);
    if (b != '\r' && b != '\b' && b != 0x7F && b != 0x1B) bytes += b;
  }
  return bytes;
}

// The limits of the run's answers: eleven personal questions, then the distro
// questionnaire's six lines.
const int Limits[] = {30, 30, 79, 2, 3, 3, 8, 8, 30, 79, 79, 75, 75, 75, 75, 75, 75};
constexpr int AnswerCount = sizeof Limits / sizeof Limits[0];
constexpr int HandleAbbreviation = 3;
constexpr size_t PasteBytes = 10000;

struct Paste {
  std::string Bytes;
  std::vector<std::string> Answers;
};

// One line per answer, each far past its limit; the handle abbreviation's line is two
// letters and then random bytes. What follows the last line is unasked sequences only,
// for the key read after NO CARRIER. Bracketed, as a terminal may send a paste.
Paste MakePaste() {
  Paste paste;
  std::mt19937 random(1995);
  int turn = 0;
  paste.Bytes = "\x1b[200~";
  for (int i = 0; i < AnswerCount; ++i) {
    NoisyLine line = MakeNoisyLine(i, 540, turn);
    if (i == HandleAbbreviation) line = NoisyLine{"zq" + RandomIgnoredBytes(random, 540), "zq"};
    if (i == 0) line = NoisyLine{"Zx\x7f" + line.Bytes, "Z" + line.Typed};  // Backspace still edits
    paste.Bytes += line.Bytes + "\r";
    std::string answer = line.Typed.substr(0, Limits[i]);
    if (i == HandleAbbreviation) answer = "ZQ";
    paste.Answers.push_back(answer);
  }
  const std::string end = "\x1b[201~";
  for (int i = 0; paste.Bytes.size() + end.size() < PasteBytes; ++i) {
    std::string next = UnaskedSequences[i % UnaskedSequences.size()];
    if (paste.Bytes.size() + next.size() + end.size() > PasteBytes) next = "\x1b[O";
    // A one-character literal assigned here draws a false -Wrestrict warning from GCC 12.
    if (paste.Bytes.size() + next.size() + end.size() > PasteBytes) next = std::string(1, '\x80');
    paste.Bytes += next;
  }
  paste.Bytes += end;
  return paste;
}

// Typed ahead at the start: the splash takes P and waits for one more key, P again;
// then four Downs and Enter choose DiSTRo. Had any byte of the sequences between them
// leaked, the splash would have taken it instead, and the menu would have gone on to
// LoGoFF.
std::string SplashAndMenuKeys() {
  std::string keys;
  int next = 0;
  auto noise = [&] {
    std::string bytes;
    for (int i = 0; i < 5; ++i) bytes += UnaskedSequences[next++ % UnaskedSequences.size()];
    return bytes + InvalidUtf8[next % InvalidUtf8.size()];
  };
  keys += noise() + "P" + noise() + "P";
  for (int i = 0; i < 4; ++i) keys += noise() + "\x1b[B";
  keys += noise() + "\r" + noise();
  return keys;
}

// ---- The terminal side -------------------------------------------------------------------

struct Call {
  pid_t Pid = -1;
  int Master = -1;
  int Slave = -1;  // kept open to look at the settings and the unread input
  termios Found{};  // the settings the program finds
  std::filesystem::path Directory;
  std::mutex Lock;
  std::string Shown;
  std::atomic<bool> Stop{false};
  std::thread Reader;
};

void StartProgram(Call& run) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ASSERT_EQ(openpty(&run.Master, &run.Slave, nullptr, nullptr, &size), 0);
  // As a program started from a shell finds it, but without the line discipline's work
  // on the keys typed ahead before the program takes the terminal.
  termios settings;
  tcgetattr(run.Slave, &settings);
  cfmakeraw(&settings);
  tcsetattr(run.Slave, TCSANOW, &settings);
  tcgetattr(run.Slave, &run.Found);
  fcntl(run.Master, F_SETFL, O_NONBLOCK);  // so that a program gone never blocks the typist
  run.Pid = fork();
  if (run.Pid == 0) {
    close(run.Master);
    if (login_tty(dup(run.Slave)) != 0 || chdir(run.Directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLORTERM");
    execl(Program, Program, static_cast<char*>(nullptr));
    _exit(127);
  }
  run.Reader = std::thread([&run] {
    char bytes[65536];
    while (!run.Stop) {
      pollfd fd{run.Master, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      ssize_t count = read(run.Master, bytes, sizeof bytes);
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (count <= 0) break;
      std::lock_guard<std::mutex> hold(run.Lock);
      run.Shown.append(bytes, static_cast<size_t>(count));
    }
  });
}

// Looks without reaping, so that the exit code stays to be read.
bool Running(const Call& run) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(run.Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// Writes everything, however long the program leaves it unread, while it runs.
void Type(const Call& run, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    ssize_t count = write(run.Master, bytes.data() + at, bytes.size() - at);
    if (count > 0) {
      at += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EINTR) return;
    if (!Running(run)) return;
    pollfd fd{run.Master, POLLOUT, 0};
    poll(&fd, 1, 50);
  }
}

size_t ShownLength(Call& run) {
  std::lock_guard<std::mutex> hold(run.Lock);
  return run.Shown.size();
}

bool Shows(Call& run, const std::string& text, size_t from = 0) {
  std::lock_guard<std::mutex> hold(run.Lock);
  return run.Shown.find(text, from) != std::string::npos;
}

int UnreadInput(const Call& run) {
  int count = 0;
  ioctl(run.Slave, FIONREAD, &count);
  return count;
}

// Polls, with a limit far beyond any run, so that a hang fails instead of stalling.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = 900s) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(20ms))
    if (condition()) return true;
  return false;
}

// What has been shown once nothing more came for a while: on a busy machine the frame
// after NO CARRIER, the line under it, may still be on its way to the reader.
size_t SettledLength(Call& run) {
  size_t length = ShownLength(run);
  WaitFor([&] {
    std::this_thread::sleep_for(300ms);
    size_t now = ShownLength(run);
    return std::exchange(length, now) == now;
  }, 60s);
  return length;
}

int ExitCode(const Call& run) {
  int status = 0;
  if (!WaitFor([&] { return waitpid(run.Pid, &status, WNOHANG) == run.Pid; })) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

void Finish(Call& run) {
  if (run.Pid > 0 && Running(run)) kill(run.Pid, SIGKILL), waitpid(run.Pid, nullptr, 0);
  run.Stop = true;
  if (run.Reader.joinable()) run.Reader.join();
  close(run.Master);
  close(run.Slave);
}

std::vector<std::string> FileLines(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<std::string> lines;
  std::string all = text.str();
  for (size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(all.substr(at, end - at));
  return lines;
}

// The answers of DISTRO.APP: the personal section's eleven, then the distro six, each
// behind its 24-character label.
std::vector<std::string> DistroFileAnswers(const std::filesystem::path& path) {
  std::vector<std::string> lines = FileLines(path), answers;
  for (size_t i = 0; i < lines.size(); ++i) {
    bool personal = i >= 2 && i < 13, distro = i >= 16 && i < 22;
    if ((personal || distro) && lines[i].size() >= 24) answers.push_back(lines[i].substr(24));
  }
  return answers;
}

TEST(BadInputRun, NothingOfItLandsAndTheRunEnds) {
  Call run;
  run.Directory = std::filesystem::temp_directory_path() / ("zefapp-bad-input-" + std::to_string(getpid()));
  std::filesystem::create_directories(run.Directory);
  StartProgram(run);
  Paste paste = MakePaste();
  ASSERT_EQ(paste.Bytes.size(), PasteBytes);

  std::thread typist([&] {
    Type(run, SplashAndMenuKeys());
    if (WaitFor([&] { return Shows(run, "*real* name?") || !Running(run); })) Type(run, paste.Bytes);
  });
  bool dropped = WaitFor([&] { return Shows(run, "NO CARRIER") || !Running(run); });
  typist.join();
  EXPECT_TRUE(dropped && Running(run)) << "the call never reached NO CARRIER";

  // Everything typed has been read and decoded, and what followed the last answer was
  // sequences alone: the program still waits for its key. A leaked key would have it
  // clear the screen at once; a moment of quiet shows it did not.
  EXPECT_TRUE(WaitFor([&] { return UnreadInput(run) == 0; }));
  size_t before = SettledLength(run);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Running(run));
  EXPECT_EQ(ShownLength(run), before) << "something after the last answer acted as a key";

  // Random bytes at the last key read: the first key among them ends the call.
  std::mt19937 random(2026);
  std::string noise;
  for (int i = 0; i < 1000; ++i) noise += static_cast<char>(random() & 0xFF);
  Type(run, noise);
  EXPECT_EQ(ExitCode(run), 0);
  EXPECT_TRUE(WaitFor([&] { return Shows(run, "Da ZEF 'online' Application Generator", before); }, 30s));
  termios after;
  tcgetattr(run.Slave, &after);
  EXPECT_TRUE(after.c_lflag == run.Found.c_lflag && after.c_iflag == run.Found.c_iflag &&
              after.c_oflag == run.Found.c_oflag && after.c_cflag == run.Found.c_cflag);
  Finish(run);

  EXPECT_EQ(DistroFileAnswers(run.Directory / "DISTRO.APP"), paste.Answers);
  std::filesystem::remove_all(run.Directory);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bad_input_run PROGRAM\n");
    return 2;
  }
  static std::string program = std::filesystem::absolute(argv[1]).string();
  Program = program.c_str();
  return RUN_ALL_TESTS();
}
