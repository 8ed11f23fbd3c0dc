// The terminal device on a real pseudo-terminal: the program runs in a child process
// whose controlling terminal is the pty, and the test stands on the other side of it,
// reading what is shown and typing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

struct Child {
  pid_t Pid;
  int Master;
  int Slave;   // kept open by the test, to look at the terminal settings
  int Report;  // the child's standard output
  termios Found;  // the pty's settings before the program took it over
};

// Starts body in a child whose controlling terminal is a fresh 80x25 pty, on the
// terminal device. The child's standard output is a pipe: what Leave writes there.
Child StartOnPty(void (*body)()) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  Child child{};
  EXPECT_EQ(openpty(&child.Master, &child.Slave, nullptr, nullptr, &size), 0);
  tcgetattr(child.Slave, &child.Found);
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  child.Pid = fork();
  if (child.Pid == 0) {
    setsid();
    ioctl(child.Slave, TIOCSCTTY, 0);
    dup2(report[1], STDOUT_FILENO);
    StartTerminalDevice();
    StartConsole();
    body();
    _exit(99);
  }
  close(report[1]);
  child.Report = report[0];
  return child;
}

// Reads what the child shows, so that its writes never block.
struct Drain {
  std::atomic<bool> Stop{false};
  std::string Shown;
  std::thread Reader;
  explicit Drain(int master) : Reader([this, master] {
    char bytes[4096];
    while (!Stop) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      ssize_t count = read(master, bytes, sizeof bytes);
      if (count <= 0) break;
      Shown.append(bytes, static_cast<size_t>(count));
    }
  }) {}
  ~Drain() {
    Stop = true;
    Reader.join();
  }
};

std::string ReadAll(int fd) {
  std::string text;
  char bytes[256];
  for (ssize_t count; (count = read(fd, bytes, sizeof bytes)) > 0;) text.append(bytes, count);
  return text;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

constexpr int SchedulePauses = 200;
constexpr uint32_t SchedulePause = 10;

// Pauses with drawing between them, as a scene does; reports the wall time taken over
// the sum of the pauses.
void PausesWithDrawing() {
  int64_t start = MonotonicNanoseconds();
  for (int i = 0; i < SchedulePauses; ++i) {
    MoveCursor(1, 1 + i % 25);
    SetAttribute(static_cast<uint8_t>(i));
    PutText(std::string(80, static_cast<char>('A' + i % 26)));
    Pause(SchedulePause);
  }
  double ratio = double(MonotonicNanoseconds() - start) / (SchedulePauses * SchedulePause * 1e6);
  Device.Leave(0, std::to_string(ratio));
}

TEST(TerminalDeviceTest, ARunOfPausesKeepsItsSchedule) {
  Child child = StartOnPty(PausesWithDrawing);
  Drain drain(child.Master);
  double ratio = std::stod(ReadAll(child.Report));
  EXPECT_EQ(ExitCode(child.Pid), 0);
  EXPECT_NEAR(ratio, 1.0, 0.005);
}

void WaitForRawMode(const Child& child) {
  for (int tries = 0; tries < 200; ++tries) {
    termios settings;
    tcgetattr(child.Slave, &settings);
    if (!(settings.c_lflag & ICANON)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

constexpr int PasteBytes = 10000;

// Sleeps while a paste arrives, then takes every key of it.
void TakeAPaste() {
  Pause(300);
  int keys = 0;
  while (KeyWaiting()) {
    if (GetKey() != 'p') break;
    ++keys;
    if (!KeyWaiting()) Pause(50);  // the kernel hands over the rest as room is made
  }
  Device.Leave(0, std::to_string(keys));
}

TEST(TerminalDeviceTest, ALongPasteWaitsWholeInTheTypeAhead) {
  Child child = StartOnPty(TakeAPaste);
  Drain drain(child.Master);
  WaitForRawMode(child);  // a cooked terminal would cut the paste to one line's worth
  std::thread typist([&] {
    std::string paste(PasteBytes, 'p');
    for (size_t at = 0; at < paste.size();) {
      ssize_t count = write(child.Master, paste.data() + at, paste.size() - at);
      if (count <= 0) break;
      at += static_cast<size_t>(count);
    }
  });
  std::string keys = ReadAll(child.Report);
  typist.join();
  EXPECT_EQ(ExitCode(child.Pid), 0);
  EXPECT_EQ(keys, std::to_string(PasteBytes));
}

void PauseLong() { Pause(20000); }

TEST(TerminalDeviceTest, SignalsGiveTheTerminalBackAsFound) {
  struct Case {
    int Signal;
    int ExitCode;
  };
  for (Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 255},
                 Case{SIGSEGV, 1000 + SIGSEGV}, Case{SIGUSR1, 1000 + SIGUSR1},
                 Case{SIGALRM, 1000 + SIGALRM}, Case{SIGRTMIN + 1, 1000 + SIGRTMIN + 1}}) {
    Child child = StartOnPty(PauseLong);
    auto drain = std::make_unique<Drain>(child.Master);
    WaitForRawMode(child);
    termios running;
    tcgetattr(child.Slave, &running);
    EXPECT_FALSE(running.c_lflag & ECHO) << c.Signal;
    kill(child.Pid, c.Signal);
    EXPECT_EQ(ExitCode(child.Pid), c.ExitCode) << c.Signal;
    EXPECT_EQ(ReadAll(child.Report), "") << c.Signal;
    termios after;
    tcgetattr(child.Slave, &after);
    EXPECT_TRUE(SameSettings(child.Found, after)) << c.Signal;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(drain->Shown.find("\x1b[?7h"), std::string::npos) << c.Signal;
    drain.reset();
    close(child.Master), close(child.Slave), close(child.Report);
  }
}

// Takes every key after a pause, reporting the ones that are not plain letters.
void TakeEveryKey() {
  Pause(1000);
  std::string keys;
  while (KeyWaiting()) {
    uint8_t key = GetKey();
    if (key != 'a' && key != 'b') keys += std::to_string(key) + ",";
    if (!KeyWaiting()) Pause(100);
  }
  Device.Leave(0, keys);
}

// A sequence cut at the moment the type-ahead fills is finished once there is room
// again: the rest of it waited in the kernel, so the quiet meanwhile is no Esc timeout.
TEST(TerminalDeviceTest, ASequenceCutWhenTheTypeAheadFillsStaysWhole) {
  Child child = StartOnPty(TakeEveryKey);
  Drain drain(child.Master);
  WaitForRawMode(child);
  std::string bytes = std::string(998, 'a') + "\x1b\x1b[A" + std::string(50, 'b');
  ASSERT_EQ(write(child.Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadAll(child.Report), "27,0,72,");
  EXPECT_EQ(ExitCode(child.Pid), 0);
}

}  // namespace
