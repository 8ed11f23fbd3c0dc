// board_relay: a TCP relay on 127.0.0.1 that holds every chunk for a while in each
// direction, as a long line would, and can keep what reaches the caller.
//
//   board_relay PORT_FILE TARGET_PORT DELAY_MS [CAPTURE_PREFIX]
//
// Listens on a free port of 127.0.0.1 and writes its number to PORT_FILE once it
// listens. Each connection is relayed to TARGET_PORT on 127.0.0.1 by a process of its
// own; a chunk read on one side is written to the other DELAY_MS after it was read, in
// order, so a round trip takes twice DELAY_MS more. With CAPTURE_PREFIX, the bytes sent
// towards the caller on connection N (1, 2, ...) are kept in CAPTURE_PREFIX.N. Ends on
// SIGTERM, and its connections' processes with it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
  Clock::time_point Due;
  std::string Bytes;
};

// One direction of a connection: what was read from From, waiting for its time to be
// written to To.
struct Direction {
  int From = -1, To = -1;
  std::deque<Chunk> Held;
  bool ReadEnded = false;
  std::FILE* Capture = nullptr;
};

volatile sig_atomic_t Stopping = 0;
void OnTerm(int) { Stopping = 1; }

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

int ConnectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Writes every held chunk whose time has come; false once the other side is gone.
bool WriteDue(Direction& direction) {
  auto now = Clock::now();
  while (!direction.Held.empty() && direction.Held.front().Due <= now) {
    if (!WriteAll(direction.To, direction.Held.front().Bytes)) return false;
    if (direction.Capture) {
      std::fwrite(direction.Held.front().Bytes.data(), 1, direction.Held.front().Bytes.size(), direction.Capture);
      std::fflush(direction.Capture);
    }
    direction.Held.pop_front();
  }
  if (direction.ReadEnded && direction.Held.empty()) shutdown(direction.To, SHUT_WR);
  return true;
}

int MillisecondsUntilDue(const Direction* directions) {
  int wait = 1000;
  for (int i = 0; i < 2; ++i) {
    if (directions[i].Held.empty()) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(directions[i].Held.front().Due - Clock::now());
    wait = std::min(wait, std::max(0, static_cast<int>(left.count()) + 1));
  }
  return wait;
}

// Relays one connection until both directions have ended.
void Relay(int caller, int board, int delayMs, std::FILE* capture) {
  Direction directions[2];
  directions[0].From = caller, directions[0].To = board;
  directions[1].From = board, directions[1].To = caller, directions[1].Capture = capture;
  char buffer[65536];
  while (!Stopping && !(directions[0].ReadEnded && directions[0].Held.empty() &&
                        directions[1].ReadEnded && directions[1].Held.empty())) {
    pollfd ready[2];
    for (int i = 0; i < 2; ++i) ready[i] = {directions[i].From, static_cast<short>(directions[i].ReadEnded ? 0 : POLLIN), 0};
    int polled = poll(ready, 2, MillisecondsUntilDue(directions));
    if (polled < 0 && errno != EINTR) return;
    for (int i = 0; i < 2 && polled > 0; ++i) {
      if (!(ready[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(directions[i].From, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        directions[i].ReadEnded = true;
        continue;
      }
      directions[i].Held.push_back({Clock::now() + std::chrono::milliseconds(delayMs),
                                    std::string(buffer, static_cast<size_t>(got))});
    }
    for (auto& direction : directions)
      if (!WriteDue(direction)) return;
  }
}

int Listen(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 256) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: board_relay PORT_FILE TARGET_PORT DELAY_MS [CAPTURE_PREFIX]\n");
    return 2;
  }
  int targetPort = std::atoi(argv[2]), delayMs = std::atoi(argv[3]), port = 0;
  struct sigaction term {};
  term.sa_handler = OnTerm;
  sigaction(SIGTERM, &term, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int listener = Listen(port);
  if (listener < 0) {
    std::perror("board_relay: listen");
    return 1;
  }
  std::FILE* portFile = std::fopen(argv[1], "w");
  if (!portFile || std::fprintf(portFile, "%d\n", port) < 0 || std::fclose(portFile) != 0) return 1;
  std::vector<pid_t> relays;
  int connections = 0;
  while (!Stopping) {
    int caller = accept(listener, nullptr, nullptr);
    for (pid_t ended; (ended = waitpid(-1, nullptr, WNOHANG)) > 0;)
      relays.erase(std::remove(relays.begin(), relays.end(), ended), relays.end());
    if (caller < 0) continue;
    ++connections;
    pid_t relay = fork();
    if (relay == 0) {
      close(listener);
      int one = 1;
      setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      int board = ConnectTo(targetPort);
      if (board < 0) _exit(1);
      std::FILE* capture = nullptr;
      if (argc == 5) capture = std::fopen((std::string(argv[4]) + "." + std::to_string(connections)).c_str(), "wb");
      Relay(caller, board, delayMs, capture);
      if (capture) std::fclose(capture);
      _exit(0);
    }
    close(caller);
    if (relay > 0) relays.push_back(relay);
  }
  for (pid_t relay : relays) kill(relay, SIGTERM);
  while (wait(nullptr) > 0) {
  }
  return 0;
}
