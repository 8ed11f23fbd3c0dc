// The prompt takeover: the command that started the program is brought back onto its
// row and rubbed out again, leaving the bare DOS prompt with the cursor behind it.
// The command's columns come from arithmetic on the program's own path alone; the
// screen is never read.
#include <string>
#include <string_view>

#include "call/call.h"
#include "console/console.h"
#include "platform/glyphs.h"
#include "state/record.h"

namespace {

// The own path and its parts, as the split leaves them.
struct OwnPathParts {
  std::string OwnPath;        // at most 255 characters
  std::string Path;           // the own path cut to 79 characters
  std::string DirectoryPart;  // up to and including the last backslash or colon
  std::string NamePart;       // up to the first "."
  std::string ExtensionPart;  // from that "." on
  int N = 0;                  // length of the name part
};

OwnPathParts Parts;

std::string Cut(std::string_view text, size_t capacity) {
  return std::string(text.substr(0, capacity));
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = UpperCaseLetter(c);
  return text;
}

int OwnPathLength() { return static_cast<int>(Cut(Device.OwnPath(), 255).size()); }

}  // namespace

void SplitOwnPath() {
  Parts.OwnPath = Cut(Device.OwnPath(), 255);
  Parts.Path = Cut(Parts.OwnPath, 79);
  size_t separator = Parts.Path.find_last_of("\\:");
  size_t restStart = separator == std::string::npos ? 0 : separator + 1;
  Parts.DirectoryPart = Cut(std::string_view(Parts.Path).substr(0, restStart), 67);
  std::string_view rest = std::string_view(Parts.Path).substr(restStart);
  size_t dot = rest.find('.');
  Parts.NamePart = Cut(rest.substr(0, dot), 8);
  Parts.ExtensionPart = dot == std::string_view::npos ? "" : Cut(rest.substr(dot), 4);
  Parts.N = static_cast<int>(Parts.NamePart.size());
}

void FindDriveRoot() {
  std::string root = Cut(Parts.DirectoryPart, 3);
  Applicant.InSubdirectory = root == Parts.DirectoryPart ? 0 : 1;
  Applicant.DriveRoot = UpperCased(root);
}

// The column right after the typed name: a subdirectory's prompt is as long as the
// directory part, a root's prompt one longer, and the path adds the name and a
// four-character extension.
static int EndColumn(int L, int x0) {
  return Applicant.InSubdirectory == 0 ? L + x0 - 3 : L + x0 - 4;
}

// Backspacing over the name, right to left, one character every 100 ms.
static void RubOutName() {
  int x = CursorColumn() - 1;
  for (int i = 0; i < Parts.N; ++i) {
    MoveCursor(x, CursorRow());
    PutChar(' ');
    PutChar('\b');
    Pause(100);
    --x;
  }
}

void TakeOverPrompt() {
  int x0 = CursorColumn();
  int y0 = CursorRow();
  SplitOwnPath();
  FindDriveRoot();
  int L = OwnPathLength();
  MoveCursor(EndColumn(L, x0), y0 - 1);
  PutText(std::string(19, ' '));
  ShowCursor();
  MoveCursor(EndColumn(L, x0), y0 - 1);
  Pause(700);
  SplitOwnPath();
  FindDriveRoot();
  RubOutName();
  Pause(110);
}
