#pragma once
// A small terminal of 80x25 cells, written apart from the renderer to replay its output:
// it knows only the sequences a terminal of the xterm kind gives them, auto-wrap off.
// Anything it does not know, a move off the screen or a line feed that would scroll
// marks the replay as broken.
#include <cstddef>
#include <cstdint>

constexpr int TerminalColumns = 80;
constexpr int TerminalRows = 25;
constexpr int DefaultColour = -1;  // the terminal's own colours, after SGR 0 or a clear

struct TerminalCell {
  uint32_t CodePoint;  // 0: never written since the terminal started
  int Foreground, Background;  // VGA colour numbers, or DefaultColour
  bool Blink;
};

struct TerminalScreen {
  TerminalCell Cells[TerminalColumns * TerminalRows];
  int CursorX, CursorY;  // 1-based
  bool CursorVisible;
  int CursorStyle;  // the DECSCUSR number, -1 before any
  bool Synchronized;
  int Foreground, Background;
  bool Blink;
  bool RawBytes;  // cells arrive as single bytes, not UTF-8
  bool Broken;
  const char* Why;
  // An unfinished sequence or character across writes.
  unsigned char Pending[64];
  size_t PendingLength;
};

// A terminal of unknown content, cursor and pen.
void StartTerminalScreen(TerminalScreen& screen, bool rawBytes);
void FeedTerminal(TerminalScreen& screen, const char* bytes, size_t length);
const TerminalCell& CellAt(const TerminalScreen& screen, int x, int y);
