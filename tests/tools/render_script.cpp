// Runs a fixed script of console operations through the terminal renderer, for a
// terminal of the given size, and writes for each operation the bytes the terminal
// would get and the cells it should then show. Near the end the terminal shrinks below
// the screen twice and grows back, each time repainted as after the resize signal.
// tests/xterm/check_render.js feeds them to a terminal emulator and compares.
//
//   render_script 16|true COLUMNSxROWS OUTPUT
//
// Each frame in OUTPUT: u32 byte count, u16 columns and u16 rows of the terminal (the
// size it has when the bytes arrive; all little-endian), the bytes, the 4000 cell
// bytes, the cursor's screen column and row, 1 when the cursor is shown, and 1 when
// cells drawn by the terminal's own colours count as 0x07 (after RestoreVideoMode).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/effects.h"
#include "platform/dos_names.h"
#include "platform/linux/renderer.h"

namespace {

TerminalView View;
OutputBuffer Out;
FILE* Dump;
bool Restored = false;

void WriteFrame() {
  uint32_t length = static_cast<uint32_t>(Out.Length);
  uint8_t header[8] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                       uint8_t(length >> 24), uint8_t(View.Columns), uint8_t(View.Columns >> 8),
                       uint8_t(View.Rows), uint8_t(View.Rows >> 8)};
  uint8_t tail[4] = {Console.CursorX, Console.CursorY,
                     uint8_t(Console.Cursor != CursorShape::Hidden), uint8_t(Restored)};
  std::fwrite(header, 1, sizeof header, Dump);
  std::fwrite(Out.Bytes, 1, Out.Length, Dump);
  std::fwrite(Console.ScreenCells, 1, ScreenBytes, Dump);
  std::fwrite(tail, 1, 4, Dump);
  Out.Length = 0;
}

void Show(const ScreenState& screen, Refresh kind) {
  RenderScreen(View, screen, kind, Out);
  WriteFrame();
}

void RestoreMode(uint8_t blankAttribute) {
  RenderRestoredMode(View, blankAttribute, Out);
  Restored = true;
  WriteFrame();
}

void Bell() { AppendOutput(Out, "\a", 1); }
void Sleep(uint32_t) {}
bool KeyReady() { return false; }
KeyCode TakeKey() { return 13; }
void AwaitKey() {}
bool AwaitKeyFor(uint32_t) { return true; }
std::string_view OwnPath() { return "C:\\ZEF\\ZEFAPP.EXE"; }
std::string_view CommandLine() { return "C:\\ZEF>zefapp"; }
bool WindowsPresent() { return false; }
[[noreturn]] void Leave(uint8_t code, std::string_view) { std::exit(code); }

void Start() {
  Device = ConsoleDevice{Show,        Bell,    Sleep,       KeyReady,       TakeKey, AwaitKey,
                         RestoreMode, OwnPath, CommandLine, WindowsPresent, Leave, AwaitKeyFor};
  StartConsole();
}

// Every byte value in every attribute, a screen at a time.
void EveryByteInEveryAttribute() {
  static uint8_t image[ScreenBytes];
  for (int first = 0; first < 65536; first += ScreenColumns * ScreenRows) {
    for (int cell = 0; cell < ScreenColumns * ScreenRows; ++cell) {
      int n = (first + cell) % 65536;
      image[cell * 2] = static_cast<uint8_t>(n & 0xFF);
      image[cell * 2 + 1] = static_cast<uint8_t>(n >> 8);
    }
    ShowImage(image);
  }
}

void WritingWrappingAndScrolling() {
  SetAttribute(0x07);
  ClearWindow();
  for (int row = 1; row <= ScreenRows; ++row) {
    MoveCursor(1, row);
    SetAttribute(static_cast<uint8_t>(row * 9));
    PutText("Row " + std::to_string(row) + std::string(static_cast<size_t>(row), '\xDB'));
  }
  MoveCursor(70, 24);
  SetAttribute(0x4E);
  PutText(std::string(100, '\xB1') + "\a wrapped past the bottom");
  PutLine();
  MoveCursor(78, 25);
  PutText("end");  // the bottom-right cell, then a scroll
  for (int column : {80, 79, 1, 40, 5, 12, 11, 13, 60}) {
    MoveCursor(column, 3);
    SetForeground(static_cast<uint8_t>(column % 32));
    PutText("x\b\by");
  }
}

void SnapshotAndWindow() {
  SaveScreen();
  SetAttribute(0x1F);
  ClearWindow();
  PutText("a screen in between");
  RestoreScreen();
  SetTextWindow(10, 5, 50, 15);
  SetAttribute(0x2A);
  ClearWindow();
  for (int line = 0; line < 14; ++line) {
    PutText("window line " + std::to_string(line));
    PutLine();
  }
  MoveCursor(5, 3);
  ClearLineEnd();
  ShowCursor();
  MoveCursor(7, 7);
  PutText("\x01\x02\x7F");
  HideCursor();
  SetTextWindow(1, 1, 80, 25);
}

// The terminal resized to COLUMNSxROWS, and the screen repainted for its new size.
void Resize(int columns, int rows) {
  View.Columns = columns;
  View.Rows = rows;
  RenderRepaint(View, ConsoleScreen(), Out);
  WriteFrame();
}

// Drawing while the terminal is smaller than the screen, one column and one row short
// and much smaller: text across its right edge and below its bottom, the cursor shown
// outside it and inside, the last column written and then a move back.
void ShrunkAndGrownAgain(int columns, int rows) {
  const int shrunk[2][2] = {{ScreenColumns - 1, ScreenRows - 1}, {40, 10}};
  for (const auto& size : shrunk) {
    int width = size[0], height = size[1];
    Resize(width, height);
    SetAttribute(0x1E);
    MoveCursor(width - 3, 2);
    PutText("across the edge");
    ShowCursor();
    MoveCursor(width, height + 1);
    PutText("below");
    MoveCursor(width, 3);
    SetAttribute(0x5F);
    PutText("!");
    MoveCursor(width - 1, 4);
    PutText("ok");
    MoveCursor(2, height);
    HideCursor();
  }
  Resize(columns, rows);
  ShowCursor();
  MoveCursor(ScreenColumns, ScreenRows);
  PutText("\xDB");  // the bottom-right cell of the screen
  HideCursor();
}

void AfterRestoredMode() {
  RestoreVideoMode();
  SetAttribute(0x0C);
  PutText("after the mode was restored");
  MoveCursor(1, 3);
  SetAttribute(0x07);
  PutText("grey again");
}

}  // namespace

int main(int argc, char** argv) {
  int columns = 0, rows = 0;
  if (argc != 4 || (std::strcmp(argv[1], "16") != 0 && std::strcmp(argv[1], "true") != 0) ||
      std::sscanf(argv[2], "%dx%d", &columns, &rows) != 2 || columns < ScreenColumns ||
      rows < ScreenRows || columns > 9999 || rows > 9999) {
    std::fprintf(stderr, "usage: render_script 16|true COLUMNSxROWS OUTPUT (at least 80x25)\n");
    return 2;
  }
  View.Colours = std::strcmp(argv[1], "true") == 0 ? ColourForm::TrueColour : ColourForm::Sixteen;
  View.Columns = columns;
  View.Rows = rows;
  Dump = std::fopen(argv[3], "wb");
  if (!Dump) return 2;
  Start();
  EveryByteInEveryAttribute();
  WritingWrappingAndScrolling();
  SnapshotAndWindow();
  ShrunkAndGrownAgain(columns, rows);
  AfterRestoredMode();
  return std::fclose(Dump) == 0 ? 0 : 1;
}
