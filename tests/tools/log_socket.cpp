// A stand-in for the host's log socket in the tests: binds a Unix datagram socket at the
// path given and writes each message it receives, with a line end, to standard output,
// until it is killed. Once bound it creates READY_FILE, so that a test knows when to go.
//
//   log_socket SOCKET READY_FILE > messages
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argumentCount, char** arguments) {
  if (argumentCount != 3) {
    std::fprintf(stderr, "usage: log_socket SOCKET READY_FILE\n");
    return 2;
  }
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", arguments[1]);
  unlink(arguments[1]);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("log_socket");
    return 1;
  }
  chmod(arguments[1], 0666);
  std::fclose(std::fopen(arguments[2], "w"));
  char message[4096];
  for (;;) {
    ssize_t length = recv(fd, message, sizeof message, 0);
    if (length < 0) continue;
    std::fwrite(message, 1, static_cast<size_t>(length), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}
