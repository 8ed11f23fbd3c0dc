// What the environment says of the terminal and of the machine: TERM and the
// multiplexers between, the colours, the locale's character set, Konsole, Windows.
#include "platform/linux/environment.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include "platform/device.h"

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
  if (BoardTerminal()) return ColourForm::Sixteen;
  const char* colourTerm = std::getenv("COLORTERM");
  bool trueColour = colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                   std::strcmp(colourTerm, "24bit") == 0);
  bool between = OnTheLinuxConsole() || InsideGnuScreen() || InsideTmux();
  return trueColour && !between ? ColourForm::TrueColour : ColourForm::Sixteen;
}

namespace {

// The locale variable setlocale reads for the character set: LC_ALL, LC_CTYPE, LANG,
// the first one set and not empty.
const char* CharacterLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

// "UTF-8", "utf8" and "Utf_8" alike: letters and digits only, in lower case.
void Simplify(const char* codeset, char* out, size_t size) {
  size_t length = 0;
  for (const char* c = codeset; *c && length + 1 < size; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c)))
      out[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  out[length] = 0;
}

LocaleCharacters CharactersOfCodeset(const char* codeset) {
  char simple[32];
  Simplify(codeset, simple, sizeof simple);
  if (std::strcmp(simple, "utf8") == 0) return LocaleCharacters::Utf8;
  if (std::strcmp(simple, "ibm437") == 0 || std::strcmp(simple, "cp437") == 0)
    return LocaleCharacters::Cp437;
  return LocaleCharacters::Other;
}

// A codeset named by the caller's environment goes into a line on standard error and
// the log: only the characters of codeset names pass, the rest become "?".
void Copy(const char* text, char* out, size_t size) {
  size_t length = 0;
  for (const char* c = text; *c && length + 1 < size && length < 32; ++c)
    out[length++] = std::isalnum(static_cast<unsigned char>(*c)) || std::strchr("._-@", *c) ? *c : '?';
  out[length] = 0;
}

// language_TERRITORY.CODESET@modifier: the codeset, or "" where the name has none.
void CodesetOfName(const char* name, char* codeset, size_t size) {
  const char* dot = std::strchr(name, '.');
  char found[64] = {};
  size_t length = 0;
  if (dot)
    for (const char* c = dot + 1; *c && *c != '@' && length + 1 < sizeof found; ++c) found[length++] = *c;
  Copy(found, codeset, size);
}


}  // namespace

LocaleCharacters CharactersOfLocale(char* codeset, size_t size) {
  const char* name = CharacterLocaleName();
  if (!name && DeviceStart.OverALine) {
    Copy("UTF-8", codeset, size);
    return LocaleCharacters::Utf8;
  }
  if (std::setlocale(LC_CTYPE, "")) {
    Copy(nl_langinfo(CODESET), codeset, size);
    std::setlocale(LC_CTYPE, "C");
  } else {
    CodesetOfName(name ? name : "", codeset, size);
    if (!*codeset) Copy(name ? name : "C", codeset, size);  // no codeset: say the name
  }
  return CharactersOfCodeset(codeset);
}

bool BoardTerminal() {
  return TermIs("syncterm") || TermIs("ansi-bbs") || TermIs("pcansi") ||
         (DeviceStart.OverALine && TermIs("ansi"));
}

// Its kernel names Microsoft, or its interop with Windows programs is registered.
bool WindowsUnderneath() {
  return FileMentionsMicrosoft("/proc/sys/kernel/osrelease") ||
         access("/proc/sys/fs/binfmt_misc/WSLInterop", F_OK) == 0;
}
