// What the environment says of the terminal and of the machine: TERM and the
// multiplexers between, the colours, the locale's character set, Konsole, Windows.
#include "platform/linux/environment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

namespace {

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

bool FileMentionsMicrosoft(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256] = {};
  ssize_t count = read(fd, text, sizeof text - 1);
  close(fd);
  return count > 0 && strcasestr(text, "microsoft") != nullptr;
}

}  // namespace

bool TerminalIsDumb() { return TermIs("dumb"); }

bool OnTheLinuxConsole() { return TermIs("linux"); }

bool InsideGnuScreen() { return std::getenv("STY") && TermIsKindOf("screen"); }

bool InsideTmux() {
  return std::getenv("TMUX") && (TermIsKindOf("tmux") || TermIsKindOf("screen"));
}

bool TakesTheGrowRequestWrongly() { return std::getenv("KONSOLE_VERSION") != nullptr; }

// The Linux console folds 24-bit colour into 8 (brown turns red), GNU screen 4 drops it,
// and tmux brings it down to the colours of the terminal around it, which for one of 8
// colours turns dark grey into black. The 16 colours get through all of them.
ColourForm ChooseColours() {
  const char* colourTerm = std::getenv("COLORTERM");
  bool trueColour = colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                   std::strcmp(colourTerm, "24bit") == 0);
  bool between = OnTheLinuxConsole() || InsideGnuScreen() || InsideTmux();
  return trueColour && !between ? ColourForm::TrueColour : ColourForm::Sixteen;
}

bool LocaleTakesCp437() {
  if (!std::setlocale(LC_CTYPE, "")) return false;
  const char* codeset = nl_langinfo(CODESET);
  bool cp437 = strcasecmp(codeset, "IBM437") == 0 || strcasecmp(codeset, "CP437") == 0;
  std::setlocale(LC_CTYPE, "C");
  return cp437;
}

// Its kernel names Microsoft, or its interop with Windows programs is registered.
bool WindowsUnderneath() {
  return FileMentionsMicrosoft("/proc/sys/kernel/osrelease") ||
         access("/proc/sys/fs/binfmt_misc/WSLInterop", F_OK) == 0;
}
